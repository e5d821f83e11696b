#pragma once

// The app's main storyboard in a phone window, on top of the account service and forum
// stand-ins, with stored login values cleared before and after.
#include <QProcessEnvironment>
#include <QTcpServer>
#include <memory>

#include "account/LoginStore.h"
#include "app/MainStoryboard.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "support/AccountPeers.h"
#include "support/ToastSpy.h"

namespace testsupport {

inline bool haveSecretService() {
    return QProcessEnvironment::systemEnvironment().contains("DBUS_SESSION_BUS_ADDRESS");
}

inline void clearStoredLogin() {
    platform::UserDefaults::standard().removePersistentDomain();
    platform::UserDefaults::standard().reload();
    if (haveSecretService())
        platform::Keychain::remove(QString::fromLatin1(account::store::kPasswordItem));
}

// A loopback port with nothing listening on it.
inline int closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int port = s.serverPort();
    s.close();
    return port;
}

class ScreenFixture {
public:
    // `scene` is shown as the root of the navigation stack; nothing loads until show().
    ScreenFixture() : board(app::makeMainStoryboard()) {
        platform::Storyboard::setMain(board.get());
        window.makeKeyAndVisible();
        toasts = std::make_unique<ToastSpy>(&window);
    }
    ~ScreenFixture() {
        toasts.reset();
        platform::Storyboard::setMain(nullptr);
    }

    platform::ViewController* show(const QString& scene) {
        auto* vc = board->instantiateViewControllerWithIdentifier(scene);
        nav = new platform::NavigationController(vc);
        window.setRootViewController(nav);
        return vc;
    }
    QString topScene() const {
        auto* top = nav ? nav->topViewController() : nullptr;
        return top ? top->storyboardIdentifier() : QString();
    }

    AccountPeers peers;
    std::unique_ptr<platform::Storyboard> board;
    platform::Window window;
    platform::NavigationController* nav = nullptr;
    std::unique_ptr<ToastSpy> toasts;
};

}  // namespace testsupport
