/*
 * Three tests run the login store, the login screen and the guide screen while every keychain call
 * fails, and check the toasts shown, the user defaults written and what the test peers received.
 * init and cleanup clear the stored login, so defaults written by one test never reach the next.
 * The dead bus address is set by the main macro at the end.
 */
#include <QtTest>

#include "account/LoginStore.h"
#include "account/LoginViewController.h"
#include "app/GuideViewController.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

// Login and start-up when the secure store refuses: this program runs with a session bus
// address that leads nowhere, so every keychain call fails, as on a desktop without a Secret
// Service (or with the prompt cancelled).
using testsupport::ScreenFixture;

namespace {
// Compared whole against the toast list, so any other toast fails the test.
const QString kNotStored = QStringLiteral("无法保存密码，下次启动需要重新登录");
const QString kFailed = QStringLiteral("自动登录失败，请重新登录！");
}  // namespace

class TestRefusingKeychain : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::clearStoredLogin(); }
    void cleanup() { testsupport::clearStoredLogin(); }

    void storeLoginReportsTheRefusal() {
        ScreenFixture s;
        int calls = 0;
        bool stored = true;
        account::store::storeLogin(account::store::session(), "7", QStringLiteral("demo"),
                                   "demo123", &s.window, [&](bool ok) {
                                       ++calls;
                                       stored = ok;
                                   });
        QCOMPARE(calls, 0);  // answers later, never inside the call
        // Spins the event loop until the callback has run once; the refusal arrives as ok false.
        QTRY_COMPARE(calls, 1);
        QVERIFY(!stored);
        QCOMPARE(s.toasts->texts, QStringList{kNotStored});
        auto& d = platform::UserDefaults::standard();
        // The refusal withholds only "logged"; uid and username are still written.
        QVERIFY(d.stringForKey("logged").isNull());
        QCOMPARE(d.stringForKey("uid"), QStringLiteral("7"));
        QCOMPARE(d.stringForKey("username"), QStringLiteral("demo"));
    }

    void aLoginGoesOnAndSaysOnce() {
        ScreenFixture s;
        // A "logged" left from before does not outlive a password the store refused.
        platform::UserDefaults::standard().setObject("logged", "true");
        auto* login = static_cast<account::LoginViewController*>(s.show("Login"));
        login->userNameField->setText("demo");
        login->passwordField->setText("demo123");
        login->loginButton()->tap();
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("MainView"), 15000);
        // Exactly one notice, though the login passes through the store.
        QCOMPARE(s.toasts->texts.count(kNotStored), 1);
        QVERIFY(s.toasts->texts.contains(QStringLiteral("登录成功！")));
        // The login succeeded and the forum peer saw "demo", yet nothing marks it as remembered.
        QVERIFY(!account::store::isLogged());
        QCOMPARE(s.peers.forum.loggedInUsers(), std::vector<std::string>{"demo"});
    }

    void startUpIsDrawnAndAsksForAManualLogin() {
        auto& d = platform::UserDefaults::standard();
        d.setObject("logged", "true");
        d.setObject("uid", "1");
        d.setObject("username", "demo");
        // Written out before the fixture exists, so the guide starts with a remembered login.
        d.synchronize();
        ScreenFixture s;
        bool loopRan = false;
        QTimer::singleShot(0, [&loopRan] { loopRan = true; });
        auto* guide = static_cast<app::GuideViewController*>(s.show("GuideView"));
        // The zero-delay timer has not fired yet, so the guide and its spinner are up before the
        // event loop turns once.
        QVERIFY(!loopRan);
        QVERIFY(guide->view()->isVisible());
        QVERIFY(guide->aiv->isAnimating());
        QTRY_COMPARE_WITH_TIMEOUT(s.toasts->texts, QStringList{kFailed}, 10000);
        // The automatic login fails without sending anything to the accounts peer.
        QVERIFY(s.peers.accounts.requests().empty());
        QTRY_VERIFY_WITH_TIMEOUT(!guide->loginAndRegister->isHidden(), 5000);
        QCOMPARE(s.topScene(), QStringLiteral("GuideView"));
    }
};

TALVOR_WEB_TEST_MAIN_AFTER(TestRefusingKeychain,
                           qputenv("DBUS_SESSION_BUS_ADDRESS",
                                   "unix:path=/nonexistent/talvor-no-session-bus"))
#include "tst_refusingkeychain.moc"
