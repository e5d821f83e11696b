#include "account/LoginStore.h"

#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace account::store {

using platform::UserDefaults;

bool isLogged() {
    return UserDefaults::standard().stringForKey(QString::fromLatin1(kLogged)) ==
           QStringLiteral("true");
}

QString uid() {
    return UserDefaults::standard().stringForKey(QString::fromLatin1(kUid));
}

QString username() {
    return UserDefaults::standard().stringForKey(QString::fromLatin1(kUsername));
}

QString phoneNumber() {
    return UserDefaults::standard().stringForKey(QString::fromLatin1(kPhoneNumber));
}

void storePhoneNumber(const QString& phoneNumber) {
    auto& d = UserDefaults::standard();
    d.setObject(QString::fromLatin1(kPhoneNumber), phoneNumber);
    d.synchronize();
}

std::optional<QString> password() {
    return platform::Keychain::password(QString::fromLatin1(kPasswordItem));
}

void storeLogin(const QString& uid, const std::optional<QString>& username,
                const QString& password) {
    auto& d = UserDefaults::standard();
    d.setObject(QString::fromLatin1(kLogged), QStringLiteral("true"));
    d.setObject(QString::fromLatin1(kUid), uid);
    if (username)
        d.setObject(QString::fromLatin1(kUsername), *username);
    else
        d.removeObjectForKey(QString::fromLatin1(kUsername));
    platform::Keychain::setPassword(QString::fromLatin1(kPasswordItem), password);
    d.synchronize();
}

}  // namespace account::store
