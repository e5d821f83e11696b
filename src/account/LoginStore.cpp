#include "account/LoginStore.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/UIToast.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace account::store {

using platform::UserDefaults;

namespace {
quint64 gSession = 0;
}  // namespace

quint64 session() {
    return gSession;
}

void endSession() {
    ++gSession;
}

bool sessionGoesOn(quint64 asked) {
    return asked == gSession;
}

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

bool storePhoneNumber(quint64 asked, const QString& phoneNumber) {
    if (!sessionGoesOn(asked)) return false;
    auto& d = UserDefaults::standard();
    d.setObject(QString::fromLatin1(kPhoneNumber), phoneNumber);
    d.synchronize();
    return true;
}

std::optional<QString> password() {
    return platform::Keychain::password(QString::fromLatin1(kPasswordItem));
}

void passwordAsync(QObject* context, std::function<void(std::optional<QString>)> done) {
    platform::Keychain::passwordAsync(QString::fromLatin1(kPasswordItem), context, std::move(done));
}

void storePassword(quint64 asked, const QString& password, QObject* context,
                   std::function<void(bool)> done) {
    // An answer that comes after its session ended stores nothing, not even for the session
    // that has begun since.
    if (!sessionGoesOn(asked)) return;
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    // The application, not the caller, hears the store: the screen that asked may be gone
    // by the time the user answers the keyring's prompt.
    platform::Keychain::setPasswordAsync(
        QString::fromLatin1(kPasswordItem), password, QCoreApplication::instance(),
        [guard, hasContext, done, asked](bool stored) {
            // Signed out meanwhile: nothing is marked. The store takes its calls one at a
            // time, so the sign-out's removal, asked after this write, still follows it.
            if (asked != session()) return;
            auto& defaults = UserDefaults::standard();
            if (stored) {
                defaults.setObject(QString::fromLatin1(kLogged), QStringLiteral("true"));
            } else {
                defaults.removeObjectForKey(QString::fromLatin1(kLogged));
                app::UIToast toast;
                toast.showToast(kPasswordNotStoredText, 2.0f);
            }
            defaults.synchronize();
            if (done && (!hasContext || guard)) done(stored);
        });
}

void storeLogin(quint64 asked, const QString& uid, const std::optional<QString>& username,
                const QString& password, QObject* context, std::function<void(bool)> done) {
    if (!sessionGoesOn(asked)) return;
    auto& d = UserDefaults::standard();
    d.setObject(QString::fromLatin1(kUid), uid);
    if (username)
        d.setObject(QString::fromLatin1(kUsername), *username);
    else
        d.removeObjectForKey(QString::fromLatin1(kUsername));
    d.synchronize();
    storePassword(asked, password, context, std::move(done));
}

}  // namespace account::store
