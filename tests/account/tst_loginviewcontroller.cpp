/*
 * Exercises the login screen through the LoginScreen fixture against scripted account and forum
 * peers. Each test shows the Login scene, types with enter(), and taps with tap(), which waits for
 * one handled reply. The tests cover length checks and the encoded POST, each reply code and the
 * transport failures. An accepted login stores uid, name and password, then logs in at the forum
 * through a shared hidden web view before MainView replaces the stack. Further tests cover
 * keyboard-only and accessibility use, escaped Chinese names, accepted replies with missing lines,
 * password recovery and two logins in flight.
 */
#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include "account/AccountClient.h"
#include "account/ForumLogin.h"
#include "account/LoginStore.h"
#include "account/LoginViewController.h"
#include "platform/ui/TabBarController.h"
#include "support/PageText.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

using account::LoginViewController;
using testsupport::ScreenFixture;

namespace {

const QString kWrong = QStringLiteral("密码错误！");
const QString kUnknown = QStringLiteral("该用户未注册！");
const QString kSent = QStringLiteral("密码已成功发送至您的注册手机号，请注意查收！");
const QString kRecoveryFailed = QStringLiteral("找回密码失败，请稍候重试！");
const QString kIncomplete = QStringLiteral("需要完善信息！");
const QString kNoServer = QStringLiteral("服务器连接失败，请稍候重试！");
// The one toast for any failed length check; no request is sent.
const QString kBadInput = QStringLiteral("输入信息有误!");
// Shown first on every sent login, so expected lists put it before any result toast.
const QString kLoggingIn = QStringLiteral("登录中...");
const QString kDone = QStringLiteral("登录成功！");

struct LoginScreen : ScreenFixture {
    // Gone once the main interface has replaced the stack.
    QPointer<LoginViewController> login;
    // show() returns the scene's controller; a QPointer lets the tests see it destroyed when the
    // stack is replaced.
    LoginScreen() { login = static_cast<LoginViewController*>(show("Login")); }
    void enter(const QString& user, const QString& password) {
        login->userNameField->setText(user);
        login->passwordField->setText(password);
    }
    // Taps and waits until the reply has been handled. The count is the spy's: an accepted
    // login's screen goes with the old stack, perhaps between two reads of the wait.
    void tap(platform::Button* button) {
        // The spy holds the raw pointer because the QPointer may be cleared before the wait
        // finishes.
        QSignalSpy handled(login.data(), &LoginViewController::replyHandled);
        button->tap();
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);
    }
    bool spinnerTurning() const { return !login->aiv->isHidden() && login->aiv->isAnimating(); }
    bool spinnerGone() const { return login->aiv->isHidden() && !login->aiv->isAnimating(); }
};

}  // namespace

class TestLoginViewController : public QObject {
    Q_OBJECT
private slots:
    void init() {
        testsupport::clearStoredLogin();
        account::setPostTimeoutInterval(5.0);
    }
    void cleanup() { testsupport::clearStoredLogin(); }

    void screenAsLoaded() {
        LoginScreen s;
        QVERIFY(!s.nav->isNavigationBarHidden());
        QCOMPARE(s.nav->navigationBar()->titleText(), QStringLiteral("登录"));
        QVERIFY(s.login->aiv->isHidden());
        QVERIFY(!s.login->webView);  // no web engine until the forum login is needed
        QVERIFY(s.login->passwordField->isSecureTextEntry());
    }

    void lengthsAreCheckedByByteCount_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        // The rows pin which lengths pass: fewer than four counted units in the name, or under six
        // in the password, are refused.
        QTest::newRow("three letters") << "abc"
                                       << "123456" << false;
        QTest::newRow("five-character password") << "abcd"
                                                 << "12345" << false;
        QTest::newRow("empty fields") << ""
                                      << "" << false;
        // U+4E00 plus two letters is refused, while 张三 below is sent, so Chinese characters do not
        // all count alike.
        QTest::newRow("U+4E00 and two letters") << QString(QChar(0x4E00)) + "ab"
                                                << "123456" << false;
        QTest::newRow("four letters, six characters") << "abcd"
                                                      << "123456" << true;
        QTest::newRow("two chinese characters") << QString::fromUtf8("张三") << "123456" << true;
    }
    void lengthsAreCheckedByByteCount() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, sent);
        LoginScreen s;
        s.enter(user, password);
        if (!sent) {
            s.login->loginButton()->tap();
            QCOMPARE(s.toasts->texts, QStringList{kBadInput});
            QVERIFY(s.login->aiv->isHidden());
            QCOMPARE(s.peers.accounts.requestCount("login"), 0);
            return;
        }
        s.tap(s.login->loginButton());
        QCOMPARE(s.peers.accounts.requestCount("login"), 1);
        // Neither passing name is registered at the peer, so the reply is kUnknown after
        // kLoggingIn.
        QCOMPARE(s.toasts->texts, (QStringList{kLoggingIn, kUnknown}));
    }

    void requestIsAnEncodedPost() {
        LoginScreen s;
        // &, =, space and + all need escaping in a query string.
        s.enter("a&b=c", "my pass+1");
        s.tap(s.login->loginButton());
        const auto req = s.peers.accounts.requests().back();
        QCOMPARE(req.method, std::string("POST"));
        // The fields go into the query of the POST target, with a space as %20 rather than +.
        QCOMPARE(
            req.target,
            std::string("/KVTWebApp/app?action=login&username=a%26b%3Dc&password=my%20pass%2B1"));
        QCOMPARE(req.param("username"), std::string("a&b=c"));
        QCOMPARE(req.param("password"), std::string("my pass+1"));
    }

    void replies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("toast");  // null: none
        QTest::addColumn<bool>("spinnerStops");
        QTest::newRow("400009") << QByteArray("400009") << kWrong << true;
        QTest::newRow("400010 with lines") << QByteArray("400010\nx") << kUnknown << true;
        QTest::newRow("400013") << QByteArray("400013\n") << kIncomplete << true;
        // The recovery codes show their toasts here but leave the login spinner turning.
        QTest::newRow("400011 leaves the spinner") << QByteArray("400011") << kSent << false;
        QTest::newRow("400012 leaves the spinner")
            << QByteArray("400012") << kRecoveryFailed << false;
        QTest::newRow("000000 from the server") << QByteArray("000000") << kNoServer << true;
        QTest::newRow("CR-LF") << QByteArray("400009\r\n") << QString() << false;
        QTest::newRow("leading blank") << QByteArray(" 400009") << QString() << false;
        QTest::newRow("unknown code") << QByteArray("400014") << QString() << false;
        QTest::newRow("empty") << QByteArray("") << QString() << false;
        QTest::newRow("not UTF-8") << QByteArray("400009\n\xff\xfe") << QString() << false;
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\x80", 4) << QString() << false;
        // A 4 MiB body of '7' gives no toast and the spinner keeps turning.
        QTest::newRow("huge") << QByteArray(4 << 20, '7') << QString() << false;
    }
    void replies() {
        QFETCH(QByteArray, body);
        QFETCH(QString, toast);
        QFETCH(bool, spinnerStops);
        LoginScreen s;
        s.peers.accounts.scriptReply("login", {body.toStdString(), 0});
        // demo/demo123 is a working login, but the scripted body overrides the peer's real answer.
        s.enter("demo", "demo123");
        s.tap(s.login->loginButton());
        QStringList expected{kLoggingIn};
        if (!toast.isNull()) expected << toast;
        QCOMPARE(s.toasts->texts, expected);
        QVERIFY(spinnerStops ? s.spinnerGone() : s.spinnerTurning());
        // Nothing but 400008 stores anything, and nothing leads on.
        QVERIFY(platform::UserDefaults::standard().stringForKey("logged").isNull());
        QCOMPARE(s.topScene(), QStringLiteral("Login"));
    }

    void transportFailures_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("time-out") << false;
        QTest::newRow("refused") << true;
    }
    void transportFailures() {
        QFETCH(bool, refused);
        LoginScreen s;
        account::setPostTimeoutInterval(0.3);
        if (refused)
            platform::settings().accountPort = testsupport::closedPort();
        else
            s.peers.accounts.scriptReply("login", {"400008\n1\ndemo", 3000});
        s.enter("demo", "demo123");
        s.tap(s.login->loginButton());
        QCOMPARE(s.toasts->texts, (QStringList{kLoggingIn, kNoServer}));
        QVERIFY(s.spinnerGone());
        QCOMPARE(s.login->resultArray(), (QStringList{"000000", ""}));
        QCOMPARE(s.login->result(), QStringLiteral("000000"));
    }

    void acceptedLoginStoresLogsInAtTheForumAndLeadsOn() {
        LoginScreen s;
        s.peers.forum.holdLoginPage(true);
        s.enter("demo", "demo123");
        s.tap(s.login->loginButton());
        auto& d = platform::UserDefaults::standard();
        // uid and name are stored at once, before the forum login or "logged".
        QCOMPARE(d.stringForKey("uid"),
                 QString::number(*s.peers.accounts.uidOf(peers::AccountService::kDemoUser)));
        QCOMPARE(d.stringForKey("username"), QStringLiteral("demo"));
        // "logged" once the store has the password, which it answers without blocking.
        if (testsupport::haveSecretService()) {
            QTRY_COMPARE(d.stringForKey("logged"), QStringLiteral("true"));
            QCOMPARE(account::store::password().value_or(QString()), QStringLiteral("demo123"));
        }
        // Still waiting for the forum page: spinner turning, no success, no segue.
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.forum.loginPageRequests(), 1, 10000);
        QVERIFY(s.login->webView);
        QCOMPARE(s.login->webView.data(), account::ForumLogin::shared()->webView());
        // The forum page loads in a view the user never sees.
        QVERIFY(s.login->webView->isHidden());
        QVERIFY(s.spinnerTurning());
        // No kDone toast until the forum login has finished.
        QCOMPARE(s.toasts->texts, QStringList{kLoggingIn});
        QCOMPARE(s.topScene(), QStringLiteral("Login"));

        s.peers.forum.holdLoginPage(false);
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("MainView"), 15000);
        // kDone follows only once the forum login is done and MainView is on top.
        QCOMPARE(s.toasts->texts, (QStringList{kLoggingIn, kDone}));
        QTRY_VERIFY(!s.login);  // the login screen went with the old stack
        QCOMPARE(s.peers.forum.loggedInUsers(), std::vector<std::string>{"demo"});
        // The hidden view went with the screen that needed it; the cookie stays.
        QTRY_VERIFY(!account::ForumLogin::shared()->webView());

        // The forum's cookie is in the store every web view shares.
        platform::WebView other;
        // The spy is connected before the load starts, so a fast finish is not missed.
        QSignalSpy loaded(&other, &platform::WebView::didFinishLoad);
        // A separate web view sees the forum user, which shows that the login cookie sits in
        // shared storage.
        other.loadRequest(QUrl(account::forumServerRoot() + "/forum/home.php?mod=space&mobile=2"));
        QVERIFY(loaded.wait(15000));
        QVERIFY(testsupport::pageText(&other).contains(QStringLiteral("当前用户：demo")));
    }

    // Only the keyboard: Tab through the fields, type, Return on 登录; into the main
    // interface, which has no way back to this screen.
    void keyboardOnlyLogin() {
        LoginScreen s;
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        auto focus = [] { return QApplication::focusWidget(); };
        // The window's first stop has the keyboard when it becomes active.
        QCOMPARE(focus(), s.login->userNameField.data());
        QTest::keyClicks(focus(), "demo");
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), s.login->passwordField.data());
        QTest::keyClicks(focus(), "demo123");
        QTest::keyClick(focus(), Qt::Key_Tab);
        // The second Tab lands on the login button, and Return presses it.
        QCOMPARE(focus(), s.login->loginButton());
        QTest::keyClick(focus(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.accounts.requestCount("login"), 1, 10000);
        QCOMPARE(s.peers.accounts.requests().back().param("password"), std::string("demo123"));
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("MainView"), 15000);
        // A single controller on the stack means MainView replaced the stack instead of being
        // pushed.
        QCOMPARE(s.nav->viewControllers().size(), 1);
        QVERIFY(!s.nav->navigationBar()->isBackButtonVisible());
        QVERIFY(!s.nav->performInteractivePop());
    }

    void accessibilityPressLogsIn() {
        LoginScreen s;
        s.enter("demo", "wrong-password");
        // The button must expose an action interface for assistive tools to press it.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(s.login->loginButton());
        QVERIFY(iface && iface->actionInterface());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("登录"));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(s.login->passwordField)->text(QAccessible::Name),
            QStringLiteral("密码"));
        QSignalSpy handled(s.login.data(), &LoginViewController::replyHandled);
        // Pressing through accessibility sends the login the same way as a tap.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);
        QCOMPARE(s.toasts->texts, (QStringList{kLoggingIn, kWrong}));
    }

    void escapedChineseNameIsDecodedStoredAndSentToTheForum() {
        LoginScreen s;
        const std::string name = "张三";
        s.peers.accounts.addUser(name, "zhangsan1");
        s.enter(QString::fromStdString(name), "zhangsan1");
        s.tap(s.login->loginButton());
        QCOMPARE(s.login->resultArray().value(2), QStringLiteral("\\u5f20\\u4e09"));
        QCOMPARE(platform::UserDefaults::standard().stringForKey("username"),
                 QString::fromStdString(name));
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("MainView"), 15000);
        QCOMPARE(s.peers.forum.loggedInUsers(), std::vector<std::string>{name});
    }

    void incompleteAcceptedReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("storedName");  // null: not stored
        QTest::addColumn<bool>("leadsOn");
        // A 400008 without a uid is handled as a failed connection: kNoServer, spinner hidden,
        // nothing logged.
        QTest::newRow("no uid") << QByteArray("400008") << QString() << false;
        QTest::newRow("no name line: the typed name")
            << QByteArray("400008\n777") << "demo" << true;
        // A name ending in a lone backslash is not decoded and nothing is stored under "username",
        // but the login still goes on.
        QTest::newRow("name the decoding rejects")
            << QByteArray("400008\n777\nab\\") << QString() << true;
    }
    void incompleteAcceptedReplies() {
        QFETCH(QByteArray, body);
        QFETCH(QString, storedName);
        QFETCH(bool, leadsOn);
        LoginScreen s;
        s.peers.accounts.scriptReply("login", {body.toStdString(), 0});
        s.enter("demo", "demo123");
        s.tap(s.login->loginButton());
        auto& d = platform::UserDefaults::standard();
        // A null storedName compares equal only to a key that was never written.
        QCOMPARE(d.stringForKey("username"), storedName);
        if (!leadsOn) {
            QCOMPARE(s.toasts->texts, (QStringList{kLoggingIn, kNoServer}));
            QVERIFY(s.spinnerGone());
            QVERIFY(d.stringForKey("logged").isNull());
            return;
        }
        QCOMPARE(d.stringForKey("uid"), QStringLiteral("777"));
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("MainView"), 15000);
        // The forum gets the name that was typed when there is none to store.
        QCOMPARE(s.peers.forum.loggedInUsers(), std::vector<std::string>{"demo"});
    }

    void passwordRecovery_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("requests");
        // A name this short is refused locally with its own toast, and no request is sent.
        QTest::newRow("three letters") << "abc" << QStringLiteral("用户名不存在") << 0;
        QTest::newRow("registered") << "demo" << kSent << 1;
        QTest::newRow("not registered") << "nobody" << kRecoveryFailed << 1;
    }
    void passwordRecovery() {
        QFETCH(QString, user);
        QFETCH(QString, toast);
        QFETCH(int, requests);
        LoginScreen s;
        s.enter(user, "whatever-the-password");
        // Only rows that send a request have a reply to wait for.
        if (requests)
            s.tap(s.login->findPasswordButton());
        else
            s.login->findPasswordButton()->tap();
        QCOMPARE(s.toasts->texts, QStringList{toast});
        QCOMPARE(s.peers.accounts.requestCount("forgetpassword"), requests);
        // Recovery leaves the spinner hidden in every case, unlike the recovery codes on the login
        // path.
        QVERIFY(s.login->aiv->isHidden());
        if (requests) {
            const auto req = s.peers.accounts.requests().back();
            QCOMPARE(req.method, std::string("POST"));
            // A recovery request never carries the typed password.
            QVERIFY(!req.params.count("password"));
        }
    }

    void recoveryTransportFailureLeavesTheSpinnerHidden() {
        LoginScreen s;
        platform::settings().accountPort = testsupport::closedPort();
        // An empty password does not block recovery.
        s.enter("demo", "");
        s.tap(s.login->findPasswordButton());
        QCOMPARE(s.toasts->texts, QStringList{kNoServer});
        QVERIFY(s.spinnerGone());
    }

    void aRequestLeftRunningIsHandledWhenItComes() {
        LoginScreen s;
        // Whichever request takes the slow reply, both passwords are wrong.
        s.peers.accounts.scriptReply("login", {"400009", 300});
        QSignalSpy handled(s.login.data(), &LoginViewController::replyHandled);
        s.enter("demo", "wrong-password-1");
        s.login->loginButton()->tap();
        s.enter("demo", "wrong-password-2");
        s.login->loginButton()->tap();
        // Two handled replies: the second tap did not cancel the first request.
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 2, 10000);
        QCOMPARE(s.toasts->texts.count(kWrong), 2);
        QVERIFY(s.spinnerGone());
    }

    // Two logins in flight: each reply stores the password its own request carried, not the
    // one the field held when the other was sent.
    void eachReplyStoresThePasswordItWasSentWith() {
        // Skipped because the password can only be read back from a Secret Service.
        if (!testsupport::haveSecretService()) QSKIP("needs the Secret Service (scripts/test)");
        LoginScreen s;
        // The first request to arrive is accepted, late; the other is refused at once.
        s.peers.accounts.scriptReply("login", {"400008\n7\ndemo", 300});
        s.peers.accounts.scriptReply("login", {"400009", 0});
        QSignalSpy handled(s.login.data(), &LoginViewController::replyHandled);
        s.enter("demo", "first-password");
        s.login->loginButton()->tap();
        s.enter("demo", "second-password");
        s.login->loginButton()->tap();
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 2, 10000);
        const auto sent = s.peers.accounts.requests();
        QCOMPARE(sent.size(), size_t(2));
        // front() is the first request to arrive, the one the accepted script answered.
        const QString accepted = QString::fromStdString(sent.front().param("password"));
        // The stored password is the one that request carried, even though the refused one was
        // handled first.
        QCOMPARE(account::store::password(), std::optional<QString>(accepted));
        // uid 7 comes from the accepted script's second line.
        QCOMPARE(account::store::uid(), QStringLiteral("7"));
    }
};

TALVOR_WEB_TEST_MAIN(TestLoginViewController)
#include "tst_loginviewcontroller.moc"
