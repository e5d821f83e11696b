// Stores a login as the app leaves it after a successful one, so the next start logs in by
// itself: "logged", "uid" and "username" in the user defaults, the password in the secure
// store. For the logged-in start of bench/startup.
//   bench_store_login USERNAME PASSWORD
#include <QCoreApplication>
#include <cstdio>

#include "account/LoginStore.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("talvor"));
    QCoreApplication::setApplicationName(QStringLiteral("talvor"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_store_login USERNAME PASSWORD\n");
        return 2;
    }
    namespace store = account::store;
    if (!platform::Keychain::setPassword(QString::fromLatin1(store::kPasswordItem),
                                         QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "bench_store_login: the secure store refused the password\n");
        return 1;
    }
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(QString::fromLatin1(store::kLogged), QStringLiteral("true"));
    defaults.setObject(QString::fromLatin1(store::kUid), QStringLiteral("1"));
    defaults.setObject(QString::fromLatin1(store::kUsername), QString::fromLocal8Bit(argv[1]));
    return defaults.synchronize() ? 0 : 1;
}
