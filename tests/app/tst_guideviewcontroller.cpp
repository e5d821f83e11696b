/*
 * Drives the guide screen through a ScreenFixture and checks both ways it goes on. A user with no
 * stored login sees the 登录 and 注册 buttons after about two seconds. A returning user with a stored
 * password is logged in automatically, first at the account peer and then at the forum, and ends
 * on MainView. GuideScreen starts a clock as it shows the screen and reads the spinner and buttons
 * through a QPointer, because the guide disappears once the main interface replaces the stack.
 * storeReturningUser writes the settings and keychain entries these flows read, and init and
 * cleanup clear them so that no row leaks stored login state.
 */
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

#include "account/ForumLogin.h"
#include "account/LoginStore.h"
#include "app/GuideViewController.h"
#include "platform/ui/Colors.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

using app::GuideViewController;
using testsupport::ScreenFixture;

namespace {

// This is the exact toast text expected after each failed automatic login. Tests compare the whole
// toast list, so an extra toast also fails.
const QString kFailed = QStringLiteral("自动登录失败，请重新登录！");

struct GuideScreen : ScreenFixture {
    // Gone once the main interface has replaced the stack.
    QPointer<GuideViewController> guide;
    // The clock starts just before show, so elapsed times count from the screen's appearance.
    QElapsedTimer clock;
    void start() {
        clock.start();
        guide = static_cast<GuideViewController*>(show("GuideView"));
    }
    // Each reads the guide only while it is there: waits call them between event-loop runs.
    bool spinnerTurning() const {
        // The spinner counts as turning only when it is shown and animating. A spinner that is
        // hidden but animating matches neither this nor spinnerGone.
        return guide && !guide->aiv->isHidden() && guide->aiv->isAnimating();
    }
    bool spinnerGone() const {
        return guide && guide->aiv->isHidden() && !guide->aiv->isAnimating();
    }
    bool buttonsShown() const { return guide && !guide->loginAndRegister->isHidden(); }
};

// The default "true" makes a returning user. The keychain write needs the Secret Service, which is
// why the automatic-login tests skip without it.
void storeReturningUser(const QString& logged = "true") {
    auto& d = platform::UserDefaults::standard();
    d.setObject("logged", logged);
    // uid 1 is checked later, to show that the automatic login does not overwrite it.
    d.setObject("uid", "1");
    d.setObject("username", "demo");
    d.synchronize();
    QVERIFY(platform::Keychain::setPassword("password", "demo123"));
}

}  // namespace

class TestGuideViewController : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::clearStoredLogin(); }
    void cleanup() { testsupport::clearStoredLogin(); }

    void notLoggedInShowsTheButtonsAfterTwoSeconds_data() {
        // A null string leaves the key unset. The "True" row, with a capital letter, is expected
        // to behave like a user who is not logged in.
        QTest::addColumn<QString>("logged");  // null: missing
        QTest::newRow("first start") << QString();
        QTest::newRow("capital T") << "True";
    }
    void notLoggedInShowsTheButtonsAfterTwoSeconds() {
        QFETCH(QString, logged);
        // isNull rather than isEmpty is what tells the missing-key row apart.
        if (!logged.isNull()) {
            platform::UserDefaults::standard().setObject("logged", logged);
            platform::UserDefaults::standard().synchronize();
        }
        GuideScreen s;
        s.start();
        QVERIFY(!s.buttonsShown());
        QVERIFY(s.spinnerGone());
        QVERIFY(s.nav->isNavigationBarHidden());
        QTRY_VERIFY_WITH_TIMEOUT(s.buttonsShown(), 5000);
        // 1900 ms rather than 2000 leaves a margin for timer granularity while still proving the
        // delay.
        QVERIFY(s.clock.elapsed() >= 1900);
        QCOMPARE(s.toasts->texts, QStringList());
        // A user who is not logged in sends nothing to the account service.
        QVERIFY(s.peers.accounts.requests().empty());
        QVERIFY(s.spinnerGone());
        QVERIFY(!s.guide->webViewLogin);  // nobody to log in at the forum: no web engine
    }

    void barStyleAndButtons() {
        GuideScreen s;
        s.start();
        auto* bar = s.nav->navigationBar();
        QCOMPARE(bar->barTintColor(), platform::colors::blue());
        QCOMPARE(bar->tintColor(), platform::colors::white());
        QCOMPARE(bar->titleTextColor(), platform::colors::white());
        QTRY_VERIFY_WITH_TIMEOUT(s.buttonsShown(), 5000);
        // The tap pushes Login. The navigation bar, hidden on the guide, shows there and hides
        // again after popping back.
        s.guide->loginButton()->tap();
        QCOMPARE(s.topScene(), QStringLiteral("Login"));
        QVERIFY(!s.nav->isNavigationBarHidden());
        s.nav->popViewControllerAnimated(false);
        QVERIFY(s.nav->isNavigationBarHidden());
        s.guide->registerButton()->tap();
        QCOMPARE(s.topScene(), QStringLiteral("Register"));
    }

    void automaticLoginLeadsIntoTheMainInterface_data() {
        // Empty means the account peer answers with its own login reply; otherwise the scripted
        // body replaces that reply.
        QTest::addColumn<QByteArray>("scripted");  // empty: the service's own answer
        QTest::newRow("service's coded reply") << QByteArray();
        // A body of just 400008, with nothing around it, must lead into the main interface as
        // well.
        QTest::newRow("bare 400008") << QByteArray("400008");
    }
    void automaticLoginLeadsIntoTheMainInterface() {
        QFETCH(QByteArray, scripted);
        if (!testsupport::haveSecretService())
            QSKIP("needs the Secret Service: scripts/test runs this inside dbus-run-session");
        storeReturningUser();
        GuideScreen s;
        if (!scripted.isEmpty()) s.peers.accounts.scriptReply("login", {scripted.toStdString(), 0});
        // Holding the forum's login page keeps the flow at its forum step, so the state between
        // the two logins can be checked.
        s.peers.forum.holdLoginPage(true);
        s.start();
        QVERIFY(s.spinnerTurning());
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.forum.loginPageRequests(), 1, 10000);
        QVERIFY(s.guide->webViewLogin);
        // The guide's web view is the shared ForumLogin's and is kept hidden. The first test shows
        // it stays null when nobody logs in.
        QCOMPARE(s.guide->webViewLogin.data(), account::ForumLogin::shared()->webView());
        QVERIFY(s.guide->webViewLogin->isHidden());
        const auto req = s.peers.accounts.requests().at(0);
        QCOMPARE(req.method, std::string("GET"));
        // The credentials travel as query parameters of a GET, exactly as storeReturningUser
        // stored them.
        QCOMPARE(req.target,
                 std::string("/KVTWebApp/app?action=login&username=demo&password=demo123"));
        QVERIFY(s.spinnerTurning());
        QCOMPARE(s.topScene(), QStringLiteral("GuideView"));
        // Releasing the page lets the forum login finish, and the main interface then replaces the
        // stack.
        s.peers.forum.holdLoginPage(false);
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("MainView"), 15000);
        QCOMPARE(s.toasts->texts, QStringList());
        // QTRY is used because the QPointer may only clear after further event-loop runs.
        QTRY_VERIFY(!s.guide);  // the guide went with the old stack
        QCOMPARE(s.peers.forum.loggedInUsers(), std::vector<std::string>{"demo"});
        // The automatic login writes nothing, even though the service knows another uid.
        QCOMPARE(platform::UserDefaults::standard().stringForKey("uid"), QStringLiteral("1"));
        QCOMPARE(platform::UserDefaults::standard().stringForKey("username"),
                 QStringLiteral("demo"));
    }

    void failedAutomaticLogin_data() {
        QTest::addColumn<QByteArray>("scripted");
        QTest::addColumn<bool>("refused");
        // Only the first row waits out the two seconds; in the other rows that wait would only
        // repeat it.
        QTest::addColumn<bool>("waitForButtons");  // once is enough to see the 2.0 s
        QTest::newRow("wrong password") << QByteArray("400009") << false << true;
        QTest::newRow("not registered") << QByteArray("400010\n") << false << false;
        QTest::newRow("empty body") << QByteArray("") << false << false;
        // Both "ok 400008" and 400008 followed by byte 0xff fail, although a bare 400008 leads in.
        // Text around the digits is therefore not accepted.
        QTest::newRow("letters") << QByteArray("ok 400008") << false << false;
        QTest::newRow("not UTF-8") << QByteArray("400008\xff") << false << false;
        QTest::newRow("no connection") << QByteArray() << true << false;
    }
    void failedAutomaticLogin() {
        QFETCH(QByteArray, scripted);
        QFETCH(bool, refused);
        QFETCH(bool, waitForButtons);
        if (!testsupport::haveSecretService())
            QSKIP("needs the Secret Service: scripts/test runs this inside dbus-run-session");
        storeReturningUser();
        GuideScreen s;
        // closedPort gives a port with no listener, so the connection is refused rather than
        // answered.
        if (refused)
            platform::settings().accountPort = testsupport::closedPort();
        else
            s.peers.accounts.scriptReply("login", {scripted.toStdString(), 0});
        s.start();
        // The list must hold the failure text exactly once, within ten seconds of the start.
        QTRY_COMPARE_WITH_TIMEOUT(s.toasts->texts, QStringList{kFailed}, 10000);
        QElapsedTimer sinceToast;
        sinceToast.start();
        QVERIFY(s.spinnerGone());
        // After a failure the buttons still wait: they are hidden at the moment the toast appears.
        QVERIFY(!s.buttonsShown());
        if (waitForButtons) {
            QTRY_VERIFY_WITH_TIMEOUT(s.buttonsShown(), 5000);
            QVERIFY(sinceToast.elapsed() >= 1900);
        }
        // A failed account login never reaches the forum.
        QCOMPARE(s.peers.forum.loginPageRequests(), 0);
        QCOMPARE(s.topScene(), QStringLiteral("GuideView"));
        // The stored values stay for the next start to try again.
        QVERIFY(account::store::isLogged());
        QCOMPARE(account::store::password().value_or(QString()), QStringLiteral("demo123"));
    }

    // The store is asked without blocking: the screen is up and the event loop free before
    // it answers.
    void startUpDoesNotWaitForTheStore() {
        if (!testsupport::haveSecretService())
            QSKIP("needs the Secret Service: scripts/test runs this inside dbus-run-session");
        storeReturningUser();
        GuideScreen s;
        s.peers.forum.holdLoginPage(true);
        bool loopRan = false;
        // A zero-delay timer runs only when something spins the event loop, so it stays false
        // through a start that does not block.
        QTimer::singleShot(0, [&loopRan] { loopRan = true; });
        s.start();
        QVERIFY(!loopRan);  // no local event loop ran inside the start
        QVERIFY(s.guide->view()->isVisible());
        QVERIFY(s.spinnerTurning());
        // The account request has not gone out when start returns, because the keychain answer
        // arrives later.
        QVERIFY(s.peers.accounts.requests().empty());
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.accounts.requests().size(), size_t(1), 10000);
        QCOMPARE(s.peers.accounts.requests().at(0).param("password"), std::string("demo123"));
        s.peers.forum.holdLoginPage(false);
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("MainView"), 15000);
        // After the replacement the stack holds only MainView, with nothing under it.
        QCOMPARE(s.nav->viewControllers().size(), 1);
    }

    // Only the keyboard: Tab to 登录, Space opens the login screen; the accessibility press
    // on 注册 opens the register screen.
    void keyboardAndAccessibility() {
        GuideScreen s;
        s.start();
        // Key events go to the active window, so the test waits for activation first.
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QTRY_VERIFY_WITH_TIMEOUT(s.buttonsShown(), 5000);
        // One Tab from the window lands on 登录, so it is first in the focus chain.
        QTest::keyClick(&s.window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.guide->loginButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(s.topScene(), QStringLiteral("Login"));
        s.nav->popViewControllerAnimated(false);
        QAccessibleInterface* iface =
            QAccessible::queryAccessibleInterface(s.guide->registerButton());
        QVERIFY(iface && iface->actionInterface());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("注册"));
        // The accessibility press must act like a tap and push the register screen.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(s.topScene(), QStringLiteral("Register"));
    }

    // No password is written to the keychain here, so the lookup comes back empty. The screen
    // gives up before any network request and shows the same failure toast.
    void loggedWithoutStoredPasswordAsksForAManualLogin() {
        auto& d = platform::UserDefaults::standard();
        d.setObject("logged", "true");
        d.setObject("username", "demo");
        d.synchronize();
        GuideScreen s;
        s.start();
        QTRY_COMPARE_WITH_TIMEOUT(s.toasts->texts, QStringList{kFailed}, 10000);
        QVERIFY(s.peers.accounts.requests().empty());
    }
};

TALVOR_WEB_TEST_MAIN(TestGuideViewController)
#include "tst_guideviewcontroller.moc"
