/*
 * Exercises the profile-completion screen shown after registration, using the InfoScreen fixture
 * against scripted account and forum peers. Each test builds a fresh InfoScreen, which stores a
 * verified mobile number, shows a plain screen and pushes InfoView over it. Entries go in through
 * enter(), and complete() taps 完成 and waits for one handled reply. Data-driven tests cover the
 * local input checks in the order they apply, the reply codes and the transport failures. Two
 * flows follow an accepted profile through storage, the hidden forum login and the swap to
 * MainView. init() and cleanup() clear the stored login and reset the post timeout so no row
 * inherits another's state.
 */
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "account/AccountClient.h"
#include "account/ForumLogin.h"
#include "account/InfoViewController.h"
#include "account/LoginStore.h"
#include "support/ScreenFixture.h"
#include "support/TestApp.h"
#include "support/WebTestMain.h"

using account::InfoViewController;
using testsupport::ScreenFixture;

namespace {

// Expected for an empty field or an ASCII space in the name or password; the tab and U+3000 rows
// show that other blanks pass.
const QString kBlank = QStringLiteral("输入信息不能为空且不能包含空格！");
// Expected when the name is too short by the controller's own count or is 11 bytes of decimal
// digits.
const QString kBadName =
    QStringLiteral("用户名不合法（至少包含两个汉子或四个字母，且不能为11位纯数字）！");
const QString kShort = QStringLiteral("密码长度至少为6位！");
const QString kDiffer = QStringLiteral("两次密码不一致！");
const QString kDone = QStringLiteral("完善信息成功,正在拼命加载！");
const QString kFailed = QStringLiteral("完善信息失败！");
const QString kTaken = QStringLiteral("用户名已被使用！");
const QString kNoServer = QStringLiteral("服务器连接失败，请稍候重试！");
// The fixture stores this number in the session and registers it with the peer as verified; every
// sent info request must carry it as "mobile".
const QString kMobile = QStringLiteral("13912345678");

// The profile screen pushed over another, for a number the registration has verified.
struct InfoScreen : ScreenFixture {
    // Owned by the navigation stack once pushed. An accepted profile replaces the stack and
    // destroys it, which is why the forum-login test nulls it.
    InfoViewController* info = nullptr;
    InfoScreen() {
        // The session number and the peer's verified entry must both exist before the controller
        // is made, so that a sent request passes the peer's mobile check.
        account::store::storePhoneNumber(account::store::session(), kMobile);
        peers.accounts.addVerifiedMobile(kMobile.toStdString());
        // A plain titled screen under InfoView, so screenAsLoaded can check that the back button
        // and the interactive pop still refuse to leave.
        board->registerScene("Below",
                             [] { return testsupport::titledScreen(QStringLiteral("注册")); });
        show("Below");
        info = static_cast<InfoViewController*>(
            board->instantiateViewControllerWithIdentifier("InfoView"));
        // Pushed without animation, so InfoView is the top scene as soon as the constructor
        // returns.
        nav->pushViewController(info, false);
    }
    void enter(const QString& user, const QString& password, const QString& again) {
        info->userNameField->setText(user);
        info->passwordField->setText(password);
        info->passwordAgainField->setText(again);
    }
    // Presses 完成 and waits until the reply has been handled. The count is the spy's: an
    // accepted profile's screen goes with the old stack, perhaps between two reads of the wait.
    void complete() {
        // The spy exists before the tap, so a reply handled during the tap is still counted.
        QSignalSpy handled(info, &InfoViewController::replyHandled);
        info->completeButton()->tap();
        // The 10-second ceiling covers the transport rows too, whose post timeout is 0.3 s.
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);
    }
    // Both conditions must hold: a spinner that is visible but stopped, or hidden but animating,
    // fails this and spinnerGone() alike.
    bool spinnerTurning() const { return !info->aiv->isHidden() && info->aiv->isAnimating(); }
    bool spinnerGone() const { return info->aiv->isHidden() && !info->aiv->isAnimating(); }
    bool nothingStored() const {
        auto& d = platform::UserDefaults::standard();
        // The keys must read null, not merely empty; writing an empty string to any of them would
        // fail the check.
        return d.stringForKey("logged").isNull() && d.stringForKey("uid").isNull() &&
               d.stringForKey("username").isNull();
    }
};

}  // namespace

class TestInfoViewController : public QObject {
    Q_OBJECT
private slots:
    void init() {
        testsupport::clearStoredLogin();
        // transportFailures lowers the timeout to 0.3 s, so each test starts again from 5 s.
        account::setPostTimeoutInterval(5.0);
    }
    void cleanup() { testsupport::clearStoredLogin(); }

    void screenAsLoaded() {
        InfoScreen s;
        QCOMPARE(s.nav->navigationBar()->titleText(), QStringLiteral("完善信息"));
        QVERIFY(!s.nav->navigationBar()->isBackButtonVisible());
        // A false return means the swipe-back gesture cannot leave this screen either.
        QVERIFY(!s.nav->performInteractivePop());
        QCOMPARE(s.topScene(), QStringLiteral("InfoView"));
        QVERIFY(s.info->aiv->isHidden());
        QVERIFY(s.info->passwordField->isSecureTextEntry());
        QVERIFY(s.info->passwordAgainField->isSecureTextEntry());
        // The browser engine starts only for the forum login.
        QVERIFY(!s.info->webViewLogin);
    }

    // The checks in their order; entries that pass are sent as typed.
    void inputChecks_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        // A null toast means every check passes and the request goes out unchanged.
        QTest::addColumn<QString>("toast");  // null: sent
        const QString ok = "123456";
        QTest::newRow("empty user name") << "" << ok << ok << kBlank;
        QTest::newRow("blank in the user name") << "ab cd" << ok << ok << kBlank;
        // The password's blank is reported even though "ab" alone would fail the name rule, so the
        // blank check runs over all fields first.
        QTest::newRow("blank in the password before a short name") << "ab"
                                                                   << "12 456"
                                                                   << "12 456" << kBlank;
        QTest::newRow("tab passes") << "ab\tcd" << ok << ok << QString();
        QTest::newRow("full-width blank passes")
            << QString::fromUtf8("ab\u3000c") << ok << ok << QString();
        // Only exactly 11 ASCII digits are refused; the 10- and 12-digit rows pass.
        QTest::newRow("11 ASCII digits") << "13912345678" << ok << ok << kBadName;
        QTest::newRow("10 ASCII digits") << "1391234567" << ok << ok << QString();
        QTest::newRow("12 ASCII digits") << "139123456789" << ok << ok << QString();
        // Five Arabic-Indic digits count 2 each: 11 bytes, all decimal digits.
        QTest::newRow("11 bytes of other digits")
            << QString::fromUtf8("١٢٣٤٥") + "6" << ok << ok << kBadName;
        QTest::newRow("three letters") << "abc" << ok << ok << kBadName;
        QTest::newRow("four letters") << "abcd" << ok << ok << QString();
        QTest::newRow("two Chinese characters")
            << QString::fromUtf8("张三") << ok << ok << QString();
        // Two U+4E00 characters fall short, while 张三 in the next row passes, so the count is not
        // one per character.
        QTest::newRow("U+4E00 twice counts 2") << QString::fromUtf8("一一") << ok << ok << kBadName;
        QTest::newRow("empty password") << "abcd"
                                        << ""
                                        << "" << kShort;
        // Length is checked before the repetition is compared, so a mismatched repetition still
        // reports kShort.
        QTest::newRow("5 characters, repetition differs") << "abcd"
                                                          << "12345"
                                                          << "x" << kShort;
        QTest::newRow("6 characters, repetition differs") << "abcd" << ok << "123457" << kDiffer;
        // The repetition gets no blank check; its space only makes it differ from the password.
        QTest::newRow("blank only in the repetition") << "abcd" << ok << "123 456" << kDiffer;
        // Six UTF-16 units meet the six-character minimum even though they are only three emoji.
        QTest::newRow("6 UTF-16 units in 3 characters")
            << "abcd" << QString::fromUtf8("😀😀😀") << QString::fromUtf8("😀😀😀") << QString();
    }
    void inputChecks() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, toast);
        InfoScreen s;
        // A code the controller does not handle gives no toast and leaves the spinner turning, so
        // passing rows check only the request itself.
        s.peers.accounts.scriptReply("info", {"999999", 0});  // matches no code
        s.enter(user, password, again);
        if (!toast.isNull()) {
            // A refused entry sends nothing and so has no reply to wait for; the tap alone is
            // enough.
            s.info->completeButton()->tap();
            QCOMPARE(s.toasts->texts, QStringList{toast});
            QVERIFY(s.spinnerGone());
            QCOMPARE(s.peers.accounts.requestCount("info"), 0);
            return;
        }
        s.complete();
        QCOMPARE(s.toasts->texts, QStringList());
        QVERIFY(s.spinnerTurning());
        // back() is the most recent request the peer recorded.
        const auto req = s.peers.accounts.requests().back();
        QCOMPARE(req.method, std::string("POST"));
        QCOMPARE(req.param("action"), std::string("info"));
        QCOMPARE(QString::fromStdString(req.param("mobile")), kMobile);
        QCOMPARE(QString::fromStdString(req.param("username")), user);
        QCOMPARE(QString::fromStdString(req.param("password")), password);
    }

    void replies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("toast");  // null: none
        QTest::addColumn<bool>("spinnerStops");
        QTest::newRow("400007") << QByteArray("400007") << kFailed << true;
        QTest::newRow("400014") << QByteArray("400014\n") << kTaken << true;
        QTest::newRow("000000 from the server") << QByteArray("000000") << kNoServer << true;
        // 400006 without a uid line is treated like a lost connection.
        QTest::newRow("400006 without a uid") << QByteArray("400006") << kNoServer << true;
        QTest::newRow("unknown code") << QByteArray("400003") << QString() << false;
        // With CR-LF the code line ends in a carriage return and matches nothing, so there is no
        // toast and the spinner keeps turning.
        QTest::newRow("CR-LF") << QByteArray("400006\r\n1") << QString() << false;
        QTest::newRow("leading blank") << QByteArray(" 400006\n1") << QString() << false;
        QTest::newRow("empty") << QByteArray("") << QString() << false;
        // A body that is not valid UTF-8 gives no toast, even though it starts with a known code.
        QTest::newRow("not UTF-8") << QByteArray("400006\n\xff") << QString() << false;
    }
    void replies() {
        QFETCH(QByteArray, body);
        QFETCH(QString, toast);
        QFETCH(bool, spinnerStops);
        InfoScreen s;
        // A delay of 0 makes the peer answer at once.
        s.peers.accounts.scriptReply("info", {body.toStdString(), 0});
        s.enter("abcd", "123456", "123456");
        s.complete();
        QCOMPARE(s.toasts->texts, toast.isNull() ? QStringList() : QStringList{toast});
        QVERIFY(spinnerStops ? s.spinnerGone() : s.spinnerTurning());
        QVERIFY(s.nothingStored());
        QVERIFY(!s.info->webViewLogin);
        QCOMPARE(s.topScene(), QStringLiteral("InfoView"));
        // The entries stay for another try, and each press sends again.
        QCOMPARE(s.info->userNameField->text(), QStringLiteral("abcd"));
        // The second press sends a new request rather than reusing the first reply.
        s.complete();
        QCOMPARE(s.peers.accounts.requestCount("info"), 2);
    }

    void transportFailures_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("time-out") << false;
        QTest::newRow("refused") << true;
    }
    void transportFailures() {
        QFETCH(bool, refused);
        InfoScreen s;
        // 0.3 s against the peer's 3000 ms delay forces the time-out path.
        account::setPostTimeoutInterval(0.3);
        if (refused)
            platform::settings().accountPort = testsupport::closedPort();
        else
            s.peers.accounts.scriptReply("info", {"400006\n1", 3000});
        s.enter("abcd", "123456", "123456");
        s.complete();
        QCOMPARE(s.toasts->texts, QStringList{kNoServer});
        QVERIFY(s.spinnerGone());
        // Both failures leave the same result as a server reply of "000000", which is why they
        // share the kNoServer toast.
        QCOMPARE(s.info->resultArray(), (QStringList{"000000", ""}));
        QCOMPARE(s.info->result(), QStringLiteral("000000"));
        QVERIFY(s.nothingStored());
    }

    void completedProfileStoresLogsInAtTheForumAndLeadsOn() {
        InfoScreen s;
        // Holding the forum page keeps the controller waiting, so the state in between can be
        // checked.
        s.peers.forum.holdLoginPage(true);
        const QString name = QString::fromUtf8("王五");
        s.enter(name, "wangwu1", "wangwu1");
        s.complete();
        QCOMPARE(s.toasts->texts, QStringList{kDone});
        auto& d = platform::UserDefaults::standard();
        // "logged" follows once the secure store has taken the password.
        QTRY_COMPARE(d.stringForKey("logged"), QStringLiteral("true"));
        // The stored uid is the one the peer gave the newly named account.
        QCOMPARE(d.stringForKey("uid"),
                 QString::number(*s.peers.accounts.uidOf(name.toStdString())));
        QCOMPARE(d.stringForKey("username"), name);
        // The password is only checked when a Secret Service is available to hold it.
        if (testsupport::haveSecretService())
            QCOMPARE(account::store::password().value_or(QString()), QStringLiteral("wangwu1"));
        // The password lives in the credential store only.
        QFile file(d.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw defaults file must not contain the password's text anywhere.
        QVERIFY(!file.readAll().contains("wangwu1"));

        // Still waiting for the forum page: spinner turning, no segue.
        QVERIFY(s.info->webViewLogin);
        // The controller holds the shared ForumLogin's view, which stays hidden.
        QCOMPARE(s.info->webViewLogin.data(), account::ForumLogin::shared()->webView());
        QVERIFY(!s.info->webViewLogin->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.forum.loginPageRequests(), 1, 10000);
        QVERIFY(s.spinnerTurning());
        QCOMPARE(s.topScene(), QStringLiteral("InfoView"));

        // The main interface replaces the stack, and the profile screen goes with it.
        QPointer<InfoViewController> info(s.info);
        // Releasing the page lets the forum login finish, after which MainView replaces the stack.
        s.peers.forum.holdLoginPage(false);
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("MainView"), 15000);
        QTRY_VERIFY(info.isNull());
        // The controller is gone, so the fixture must not touch it again.
        s.info = nullptr;
        // The forum saw exactly one login, under the new name.
        QCOMPARE(s.peers.forum.loggedInUsers(), std::vector<std::string>{name.toStdString()});
        QCOMPARE(s.toasts->texts, QStringList{kDone});
    }

    void takenUserNameLeavesTheEntriesForAnother() {
        InfoScreen s;
        // The demo user already exists at the peer, so the name is reported as taken.
        s.enter(peers::AccountService::kDemoUser, "123456", "123456");
        s.complete();
        QCOMPARE(s.toasts->texts, QStringList{kTaken});
        QVERIFY(s.spinnerGone());
        QCOMPARE(s.info->passwordField->text(), QStringLiteral("123456"));
        // Only the name changes; the password fields kept their text after the failure.
        s.info->userNameField->setText("another");
        s.complete();
        QCOMPARE(s.toasts->texts, (QStringList{kTaken, kDone}));
        QCOMPARE(platform::UserDefaults::standard().stringForKey("username"),
                 QStringLiteral("another"));
        QTRY_COMPARE_WITH_TIMEOUT(s.topScene(), QStringLiteral("MainView"), 15000);
    }
};

TALVOR_WEB_TEST_MAIN(TestInfoViewController)
#include "tst_infoviewcontroller.moc"
