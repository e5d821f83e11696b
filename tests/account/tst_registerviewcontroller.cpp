/*
 * Tests the registration screen's get-code and verify actions against a scripted account peer,
 * with the run loop and timers under test control. The RegisterScreen fixture registers two simple
 * scenes: InfoView, which notes the stored phone number when it is made, and Below, a screen to
 * return to. It then shows Register either alone or pushed over Below. Its tap helper presses a
 * button with the run loop in tracking mode, waits until the controller has handled one more
 * reply, and then hooks the countdown timer so each tick is recorded. Tests cover input length
 * checks, URL encoding, the reply-code table, transport failures, the countdown's ticks, and
 * replies that arrive after the screen has gone or a sign-out has begun.
 */
#include <QtTest>

#include "account/AccountClient.h"
#include "account/LoginStore.h"
#include "account/RegisterViewController.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ScreenFixture.h"
#include "support/TestApp.h"
#include "support/WebTestMain.h"

using account::RegisterViewController;
using testsupport::ScreenFixture;

namespace {

// The code request's number check and the verification's number check show two different messages,
// and the tests tell them apart.
const QString kBadNumberForCode = QStringLiteral("请输入正确的手机号码！");
const QString kBadNumber = QStringLiteral("请输入正确的手机号！");
const QString kBadCode = QStringLiteral("请输入正确的验证码！");
const QString kVerified = QStringLiteral("验证成功！");
const QString kRegistered = QStringLiteral("该手机号已注册！");
const QString kSent = QStringLiteral("验证码已发送至您的手机，请注意查收！");
const QString kSendFailed = QStringLiteral("获取验证码失败，请稍候重试！");
const QString kVerifiedEarlier = QStringLiteral("该手机好已验证，需要完善信息！");
const QString kNoServer = QStringLiteral("服务器连接失败，请稍候重试！");
const QString kFailed = QStringLiteral("验证失败！");
const QString kMismatch = QStringLiteral("验证码与手机号不匹配！");
const QString kGetCode = QStringLiteral("获取验证码");
const QString kMobile = QStringLiteral("13912345678");

// Builds the title the get-code button shows during a countdown with n seconds left.
QString secondsLeft(int n) {
    return QStringLiteral("%1秒后重新发送").arg(n);
}

// One tick of the countdown as the screen showed it.
struct Tick {
    // The controller's remaining count at the moment of the tick.
    int timeout;
    QString title;
    // Whether the get-code button accepted touches at that tick.
    bool touches;
};

struct RegisterScreen : ScreenFixture {
    RegisterViewController* reg = nullptr;
    // The phone number stored at the moment the profile screen was made (null: not made).
    QString phoneAtSegue;
    std::vector<Tick> ticks;

    explicit RegisterScreen(bool onTopOfAnother = false) {
        // The factory records the stored number at the moment the profile screen is made. A test
        // can then tell which number a reply stored before that screen opened.
        board->registerScene("InfoView", [this] {
            phoneAtSegue = account::store::phoneNumber();
            return testsupport::titledScreen(QStringLiteral("完善信息"));
        });
        board->registerScene("Below",
                             [] { return testsupport::titledScreen(QStringLiteral("下面")); });
        if (onTopOfAnother) {
            // With onTopOfAnother, Register is pushed over Below without animation, so it has a
            // back button that leads to Below.
            show("Below");
            reg = static_cast<RegisterViewController*>(
                board->instantiateViewControllerWithIdentifier("Register"));
            nav->pushViewController(reg, false);
        } else {
            reg = static_cast<RegisterViewController*>(show("Register"));
        }
    }
    platform::Button* codeButton() const { return reg->getIdentfyCodeButton; }
    void enter(const QString& phone, const QString& code = QString()) {
        // A code left out is passed as a null QString, so the code field is set to an empty value.
        reg->phoneNumberField->setText(phone);
        reg->identfyField->setText(code);
    }
    // Taps and waits until the reply has been handled. Meanwhile the run loop tracks, as
    // during a drag, so countdown ticks wait and none goes unrecorded.
    void tap(platform::Button* button) {
        const int before = reg->repliesHandled();
        platform::RunLoop::main()->setTracking(true);
        button->tap();
        // Waits up to 10 s for exactly one more handled reply. recordTicks runs while tracking is
        // still on, so no tick can fire before its connection is made.
        QTRY_COMPARE_WITH_TIMEOUT(reg->repliesHandled(), before + 1, 10000);
        recordTicks();
        platform::RunLoop::main()->setTracking(false);
    }
    void tapGetCode() { tap(codeButton()); }
    void tapSure() { tap(reg->sureButton); }
    // Records every tick of a countdown not recorded yet.
    void recordTicks() {
        // A timer already connected is skipped, so each tick is recorded once. No timer at all
        // means no countdown has started.
        if (!reg->timer() || reg->timer() == recorded) return;
        recorded = reg->timer();
        QObject::connect(reg->timer(), &platform::Timer::fired, reg, [this] {
            ticks.push_back(
                {reg->timeout(), codeButton()->title(), codeButton()->isUserInteractionEnabled()});
        });
    }
    // This is a QPointer, so it becomes null when the timer is deleted, and the next timer then
    // gets connected.
    QPointer<platform::Timer> recorded;
    int runningTimers() const {
        int n = 0;
        // Counts the valid timers among the controller's children. A stopped countdown therefore
        // does not count, even if its object still exists.
        for (auto* t : reg->findChildren<platform::Timer*>()) n += t->isValid();
        return n;
    }
};

}  // namespace

class TestRegisterViewController : public QObject {
    Q_OBJECT
private slots:
    // Checks the one-second default before init sets the interval anyway.
    void initTestCase() { QCOMPARE(RegisterViewController::countDownInterval(), 1.0); }
    void init() {
        testsupport::clearStoredLogin();
        // The post time-out and countdown interval are reset for each test, because some tests
        // shorten them.
        account::setPostTimeoutInterval(5.0);
        RegisterViewController::setCountDownInterval(1.0);
        platform::RunLoop::main()->setTracking(false);  // should a failed tap have left it on
    }
    void cleanup() { testsupport::clearStoredLogin(); }

    void screenAsLoaded() {
        RegisterScreen s(true);
        QVERIFY(!s.nav->isNavigationBarHidden());
        QCOMPARE(s.nav->navigationBar()->titleText(), QStringLiteral("注册"));
        QVERIFY(s.nav->navigationBar()->isBackButtonVisible());
        // Before any code request there is no timer and the count is 0.
        QVERIFY(!s.reg->timer());
        QCOMPARE(s.reg->timeout(), 0);
        QCOMPARE(s.codeButton()->title(), kGetCode);
        QVERIFY(s.codeButton()->isUserInteractionEnabled());
        s.nav->navigationBar()->tapBackButton();
        QCOMPARE(s.topScene(), QStringLiteral("Below"));
    }

    // Both actions check UTF-16 lengths only; what passes is sent as typed.
    void inputChecks_data() {
        QTest::addColumn<bool>("verify");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("toast");  // null: sent
        // The emoji is one character but two UTF-16 units. So "😀123456789" is 11 units and passes,
        // while "😀1234567890" is 12 and is refused.
        const QString emoji = QString::fromUtf8("😀");
        // A code request needs a number of exactly 11 units: 10 and 12 are refused, and 11 letters
        // pass. Verification checks the number first, so "139" with "12" gets the number message.
        // After that it needs a 6-unit code, and 5 or 7 are refused.
        QTest::newRow("code: 10 digits") << false << "1391234567"
                                         << "" << kBadNumberForCode;
        QTest::newRow("code: 12 digits") << false << "139123456789"
                                         << "" << kBadNumberForCode;
        QTest::newRow("code: empty") << false << ""
                                     << "" << kBadNumberForCode;
        QTest::newRow("code: 11 digits") << false << kMobile << "" << QString();
        QTest::newRow("code: 11 letters") << false << "abcdefghijk"
                                          << "" << QString();
        QTest::newRow("code: 10 characters, 11 units") << false << emoji + "123456789"
                                                       << "" << QString();
        QTest::newRow("code: 11 characters, 12 units") << false << emoji + "1234567890"
                                                       << "" << kBadNumberForCode;
        QTest::newRow("verify: 10 digits") << true << "1391234567"
                                           << "123456" << kBadNumber;
        QTest::newRow("verify: number before code") << true << "139"
                                                    << "12" << kBadNumber;
        QTest::newRow("verify: 5-character code") << true << kMobile << "12345" << kBadCode;
        QTest::newRow("verify: 7-character code") << true << kMobile << "1234567" << kBadCode;
        QTest::newRow("verify: letters") << true << "abcdefghijk"
                                         << "abcdef" << QString();
        QTest::newRow("verify: digits") << true << kMobile << "123456" << QString();
    }
    void inputChecks() {
        QFETCH(bool, verify);
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, toast);
        RegisterScreen s;
        // A reply that matches no code, so only the request itself shows.
        s.peers.accounts.scriptReply(verify ? "identify" : "getcode", {"999999", 0});
        s.enter(phone, code);
        platform::Button* button = verify ? s.reg->sureButton.data() : s.codeButton();
        const std::string action = verify ? "identify" : "getcode";
        // Refused input is toasted at the moment of the tap, sends nothing, and leaves the
        // get-code button taking touches.
        if (!toast.isNull()) {
            button->tap();
            QCOMPARE(s.toasts->texts, QStringList{toast});
            QVERIFY(s.codeButton()->isUserInteractionEnabled());
            QCOMPARE(s.peers.accounts.requestCount(action), 0);
            return;
        }
        s.tap(button);
        QCOMPARE(s.toasts->texts, QStringList());
        // Accepted input sends the request, and the get-code button then stops taking touches.
        QVERIFY(!s.codeButton()->isUserInteractionEnabled());
        QCOMPARE(s.reg->result(), QStringLiteral("999999"));
        const auto req = s.peers.accounts.requests().back();
        QCOMPARE(req.method, std::string("POST"));
        QCOMPARE(req.param("action"), action);
        QCOMPARE(QString::fromStdString(req.param("mobile")), phone);
        if (verify) QCOMPARE(QString::fromStdString(req.param("code")), code);
    }

    void requestsAreEncoded() {
        RegisterScreen s;
        s.enter("+8613912345", "12 4&6");
        s.tapSure();
        // The parameters travel in the target's query even though the method is POST. "+" is sent
        // as %2B, a space as %20 and "&" as %26.
        QCOMPARE(
            s.peers.accounts.requests().back().target,
            std::string("/KVTWebApp/app?action=identify&mobile=%2B8613912345&code=12%204%266"));
    }

    // Every reply goes through one table, whichever request it answers.
    void replies_data() {
        QTest::addColumn<bool>("verify");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("toast");  // null: none
        QTest::addColumn<bool>("leadsOn");   // the number stored, then the profile screen
        QTest::addColumn<bool>("touches");   // the get-code button takes touches after
        QTest::addColumn<int>("countdown");  // its start, 0: none
        // Only the first line of a reply is read, so "400003\n400000\nx" acts as 400003. Codes
        // 400003 and 400013 store the number and open the profile screen. 400000 lets the button
        // take touches again. 400001 starts a 60-tick countdown and 400002 a 10-tick one.
        QTest::newRow("400003") << true << QByteArray("400003") << kVerified << true << false << 0;
        QTest::newRow("400003, more lines, to a code request")
            << false << QByteArray("400003\n400000\nx") << kVerified << true << false << 0;
        QTest::newRow("400000") << false << QByteArray("400000") << kRegistered << false << true
                                << 0;
        QTest::newRow("400000 to a verification")
            << true << QByteArray("400000\n") << kRegistered << false << true << 0;
        QTest::newRow("400001") << false << QByteArray("400001") << kSent << false << false << 60;
        QTest::newRow("400002") << false << QByteArray("400002") << kSendFailed << false << false
                                << 10;
        QTest::newRow("400013") << false << QByteArray("400013") << kVerifiedEarlier << true
                                << false << 0;
        QTest::newRow("000000 from the server")
            << false << QByteArray("000000") << kNoServer << false << false << 0;
        QTest::newRow("400004") << true << QByteArray("400004") << kFailed << false << false << 0;
        QTest::newRow("400005") << true << QByteArray("400005") << kMismatch << false << false << 0;
        // A leading blank or a trailing CR makes the first line match no code, so neither row gets
        // a toast. A body with bytes that are not UTF-8 leaves resultArray empty.
        QTest::newRow("leading blank")
            << true << QByteArray(" 400003") << QString() << false << false << 0;
        QTest::newRow("CR-LF") << true << QByteArray("400003\r\n") << QString() << false << false
                               << 0;
        QTest::newRow("unknown code")
            << false << QByteArray("400006\n1") << QString() << false << false << 0;
        QTest::newRow("empty") << false << QByteArray("") << QString() << false << false << 0;
        QTest::newRow("not UTF-8")
            << false << QByteArray("400000\n\xff\xfe") << QString() << false << false << 0;
    }
    void replies() {
        QFETCH(bool, verify);
        QFETCH(QByteArray, body);
        QFETCH(QString, toast);
        QFETCH(bool, leadsOn);
        QFETCH(bool, touches);
        QFETCH(int, countdown);
        RegisterScreen s;
        s.peers.accounts.scriptReply(verify ? "identify" : "getcode", {body.toStdString(), 0});
        s.enter(kMobile, "123456");
        verify ? s.tapSure() : s.tapGetCode();
        // Each row's expectations cover the toast, the number seen at segue, the top scene, the
        // stored number, whether the button takes touches, the countdown's start and the number of
        // running timers.
        QCOMPARE(s.toasts->texts, toast.isNull() ? QStringList() : QStringList{toast});
        QCOMPARE(s.phoneAtSegue, leadsOn ? kMobile : QString());
        QCOMPARE(s.topScene(), leadsOn ? QStringLiteral("InfoView") : QStringLiteral("Register"));
        QCOMPARE(account::store::phoneNumber(), leadsOn ? kMobile : QString());
        QCOMPARE(s.codeButton()->isUserInteractionEnabled(), touches);
        QCOMPARE(s.reg->timeout(), countdown);
        QCOMPARE(s.runningTimers(), countdown ? 1 : 0);
        // The title waits for the first tick.
        QCOMPARE(s.codeButton()->title(), kGetCode);
        // Only the row whose body is not UTF-8 contains that byte.
        if (body.contains('\xff')) QVERIFY(s.reg->resultArray().isEmpty());
    }

    void transportFailures_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("time-out") << false;
        QTest::newRow("refused") << true;
    }
    void transportFailures() {
        QFETCH(bool, refused);
        RegisterScreen s;
        // The post time-out is 0.3 s. The time-out row delays its reply by 3000 ms, so the request
        // gives up first.
        account::setPostTimeoutInterval(0.3);
        if (refused)
            platform::settings().accountPort = testsupport::closedPort();
        else
            s.peers.accounts.scriptReply("getcode", {"400001", 3000});
        s.enter(kMobile);
        s.tapGetCode();
        QCOMPARE(s.toasts->texts, QStringList{kNoServer});
        // Both transport failures produce the result array {"000000", ""}. They are handled like a
        // server's own 000000 and show kNoServer.
        QCOMPARE(s.reg->resultArray(), (QStringList{"000000", ""}));
        QCOMPARE(s.reg->result(), QStringLiteral("000000"));
        // No countdown, so the button stays without touches for the life of the screen.
        QVERIFY(!s.codeButton()->isUserInteractionEnabled());
        QVERIFY(!s.reg->timer());
    }

    void countdown_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("start");
        QTest::newRow("code sent") << QByteArray("400001") << 60;
        QTest::newRow("sending failed") << QByteArray("400002") << 10;
    }
    void countdown() {
        QFETCH(QByteArray, body);
        QFETCH(int, start);
        // A 0.03 s interval lets a 60-tick countdown finish in about 1.8 s.
        RegisterViewController::setCountDownInterval(0.03);
        RegisterScreen s;
        s.peers.accounts.scriptReply("getcode", {body.toStdString(), 0});
        s.enter(kMobile);
        s.tapGetCode();
        QCOMPARE(s.reg->timer()->interval(), 0.03);
        QTRY_VERIFY_WITH_TIMEOUT(!s.reg->timer(), 10000);
        // Ticks show counts from start - 1 down to 1 at indices 0 to start - 2, and one last tick
        // restores the title and touches. For example, start 60 gives 59 counting ticks plus the
        // last, 60 in all.
        QCOMPARE(int(s.ticks.size()), start);
        const Tick& first = s.ticks.front();
        QCOMPARE(first.timeout, start - 1);
        QCOMPARE(first.title, secondsLeft(start - 1));
        QVERIFY(!first.touches);
        const Tick& lastCount = s.ticks[start - 2];
        QCOMPARE(lastCount.timeout, 1);
        QCOMPARE(lastCount.title, secondsLeft(1));
        QVERIFY(!lastCount.touches);
        const Tick& end = s.ticks.back();
        QCOMPARE(end.title, kGetCode);
        QVERIFY(end.touches);
        QCOMPARE(s.runningTimers(), 0);

        // A failed verification after the end leaves the button without touches again.
        s.peers.accounts.scriptReply("identify", {"400004", 0});
        s.enter(kMobile, "123456");
        s.tapSure();
        QVERIFY(!s.codeButton()->isUserInteractionEnabled());
        QCOMPARE(s.codeButton()->title(), kGetCode);
    }

    void registeredDuringACountdownThenARestart() {
        RegisterViewController::setCountDownInterval(0.05);
        RegisterScreen s;
        s.peers.accounts.scriptReply("getcode", {"400001", 0});
        s.enter(kMobile, "123456");
        s.tapGetCode();
        QPointer<platform::Timer> first = s.reg->timer();
        QTRY_VERIFY_WITH_TIMEOUT(s.ticks.size() >= 2, 10000);

        s.peers.accounts.scriptReply("identify", {"400000", 0});
        s.tapSure();
        // A 400000 reply during the countdown lets the button take touches again, but it keeps the
        // same timer and the countdown title.
        QVERIFY(s.codeButton()->isUserInteractionEnabled());
        QVERIFY(s.reg->timer() == first);
        QVERIFY(s.codeButton()->title().endsWith(QStringLiteral("秒后重新发送")));

        s.peers.accounts.scriptReply("getcode", {"400001", 0});
        s.ticks.clear();
        // A new code request replaces the timer. The old one is gone or no longer valid, only one
        // runs, and the count starts again from 59.
        s.tapGetCode();
        QVERIFY(s.reg->timer() && s.reg->timer() != first);
        QVERIFY(!first || !first->isValid());
        QCOMPARE(s.runningTimers(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(s.ticks.size() >= 2, 10000);
        QCOMPARE(s.ticks.front().timeout, 59);
        QCOMPARE(s.ticks.front().title, secondsLeft(59));
        QCOMPARE(s.runningTimers(), 1);
    }

    void countdownGoesOnUnderTheProfileScreen() {
        RegisterViewController::setCountDownInterval(0.02);
        RegisterScreen s;
        s.peers.accounts.scriptReply("getcode", {"400001", 0});
        s.enter(kMobile, "123456");
        s.tapGetCode();
        s.peers.accounts.scriptReply("identify", {"400003", 0});
        s.tapSure();
        QCOMPARE(s.topScene(), QStringLiteral("InfoView"));
        // The countdown keeps ticking under InfoView and ends with the default title.
        QTRY_VERIFY_WITH_TIMEOUT(!s.reg->timer(), 10000);
        QCOMPARE(s.ticks.back().title, kGetCode);
        QCOMPARE(s.topScene(), QStringLiteral("InfoView"));
    }

    // A screen left by its back button goes at once, its countdown with it; a verification
    // answered after that still shows its toast and stores the number, but opens nothing.
    void aLeftScreenGoesAndALateReplyStillCounts() {
        RegisterViewController::setCountDownInterval(0.02);
        RegisterScreen s(true);
        QPointer<RegisterViewController> reg = s.reg;
        s.peers.accounts.scriptReply("getcode", {"400001", 0});
        s.enter(kMobile, "123456");
        s.tapGetCode();
        QPointer<platform::Timer> countdown = s.reg->timer();
        QVERIFY(countdown);
        // The verification reply is delayed 300 ms, so the back button is tapped while the request
        // is still in flight.
        s.peers.accounts.scriptReply("identify", {"400003", 300});
        s.reg->sureButton->tap();
        s.nav->navigationBar()->tapBackButton();
        QCOMPARE(s.topScene(), QStringLiteral("Below"));
        // Other events queued beside the deferred delete do not keep the screen.
        QTimer::singleShot(0, [] {});
        // The controller is deleted, and its countdown timer with it.
        QTRY_VERIFY(!reg);
        QVERIFY(!countdown);
        QTRY_VERIFY_WITH_TIMEOUT(s.toasts->texts.contains(kVerified), 10000);
        QCOMPARE(account::store::phoneNumber(), kMobile);
        // No profile screen was made and nothing is presented, yet the late reply still stored the
        // number.
        QVERIFY(s.phoneAtSegue.isNull());
        QCOMPARE(s.topScene(), QStringLiteral("Below"));
        QVERIFY(!s.nav->presentedViewController());
    }

    // Two verifications in flight: the reply that verified one number stores that number and
    // opens the profile screen with it, whatever the field held when the other was sent.
    void eachReplyActsOnTheNumberItWasSentFor() {
        RegisterScreen s;
        const QString other = QStringLiteral("13800138000");
        // The first request to arrive is verified, late; the other fails at once.
        s.peers.accounts.scriptReply("identify", {"400003", 300});
        s.peers.accounts.scriptReply("identify", {"400004", 0});
        s.enter(kMobile, "123456");
        s.reg->sureButton->tap();
        s.enter(other, "654321");
        s.reg->sureButton->tap();
        QTRY_COMPARE_WITH_TIMEOUT(s.reg->repliesHandled(), 2, 10000);
        const auto sent = s.peers.accounts.requests();
        QCOMPARE(sent.size(), size_t(2));
        // The verified number is read from the first request sent. It must be both the stored
        // number and the number seen when the profile screen was made.
        const QString verified = QString::fromStdString(sent.front().param("mobile"));
        QCOMPARE(account::store::phoneNumber(), verified);
        QCOMPARE(s.phoneAtSegue, verified);
        QCOMPARE(s.topScene(), QStringLiteral("InfoView"));
    }

    // A verification answered after a sign-out stores no number in the session that has
    // begun since, whether the screen is still up or has gone: the reply shows its toast, and
    // no profile screen opens.
    void aReplyAfterASignOutStoresNothing_data() {
        QTest::addColumn<bool>("leave");
        QTest::newRow("screen still up") << false;
        QTest::newRow("screen gone") << true;
    }
    void aReplyAfterASignOutStoresNothing() {
        QFETCH(bool, leave);
        RegisterScreen s(true);
        QPointer<RegisterViewController> reg = s.reg;
        // The reply is held for up to 60 s until releaseDelays. The test waits until the request
        // has reached the peer before signing out.
        s.peers.accounts.scriptReply("identify", {"400003", 60000});
        s.enter(kMobile, "123456");
        s.reg->sureButton->tap();
        QTRY_COMPARE_WITH_TIMEOUT(s.peers.accounts.requestCount("identify"), 1, 10000);
        if (leave) {
            s.nav->navigationBar()->tapBackButton();
            QTRY_VERIFY(!reg);
        }
        // As the sign-out begins: the session ends, the defaults go.
        account::store::endSession();
        platform::UserDefaults::standard().removePersistentDomain();
        s.peers.accounts.releaseDelays();
        QTRY_VERIFY_WITH_TIMEOUT(s.toasts->texts.contains(kVerified), 10000);
        // With the screen still up, the late reply is still counted as handled.
        if (!leave) QCOMPARE(reg->repliesHandled(), 1);
        QVERIFY(account::store::phoneNumber().isNull());
        platform::UserDefaults::standard().reload();  // as the next start reads them
        // The number stays null both in memory and after the defaults are read back from disk.
        QVERIFY(account::store::phoneNumber().isNull());
        QVERIFY(s.phoneAtSegue.isNull());
        QCOMPARE(s.topScene(), leave ? QStringLiteral("Below") : QStringLiteral("Register"));
    }

    void aLeftScreenWithoutACountdownGoesAtOnce() {
        // Without a countdown, a screen left by its back button is also deleted.
        RegisterScreen s(true);
        QPointer<RegisterViewController> reg = s.reg;
        s.nav->navigationBar()->tapBackButton();
        QTRY_VERIFY(!reg);
    }
};

TALVOR_WEB_TEST_MAIN(TestRegisterViewController)
#include "tst_registerviewcontroller.moc"
