/*
 * Drives IPCViewController, inside a window and a navigation stack, against two loopback peers
 * started once for the whole run. The TesterDevice records each command it receives and replies as
 * scripted; the RtspCamera serves the streams that the device's stream replies point at. Each test
 * builds a Screen and puts the app on or off the tester's network by setting the saved SSID and
 * posting did-become-active. It then taps buttons and compares the alerts shown, the commands the
 * device recorded and the labels. init resets the replies, credentials and recorded commands
 * before each test, so tests share the peers but no command history.
 */
#include <QAccessible>
#include <QApplication>
#include <QtTest>
#include <memory>

#include "app/MainStoryboard.h"
#include "ipctester/IPCViewController.h"
#include "peers/RtspCamera.h"
#include "peers/TesterDevice.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Wifi.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StyledAlertView.h"
#include "platform/ui/Window.h"
#include "support/FreePort.h"
#include "support/TestApp.h"

using namespace platform;
using ipctester::IPCViewController;
using Commands = QStringList;
// Lets QFETCH in ssidRule carry a list of interfaces through a QTest data column.
Q_DECLARE_METATYPE(QList<platform::wifi::InterfaceInfo>)

namespace {

// Shown when 登录IPC is tapped off the tester's network; kJoin is the same notice for other actions
// off it, and kLoginFirst is for direction and stream actions on it before login.
const QString kJoinToLogin = "请先打开系统WiFi设置界面，然后连接到测试仪，再回到这里点击登录IPC！";
const QString kJoin = "请先打开系统WiFi设置界面，然后连接到测试仪！";
const QString kLoginFirst = "请先登录IPC！";

using testsupport::alertMessages;

// The pixels of the view that are not black, its background.
int litPixels(QWidget* view) {
    // grab() renders the widget as it is now drawn, so a stopped player whose last frame is still
    // painted would count as lit.
    const QImage img = view->grab().toImage();
    // A pixel counts when its gray level is above 40 on the 0 to 255 scale; a pure black pixel is
    // 0 and never counts.
    int lit = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) > 40) ++lit;
    return lit;
}

void dismissAlerts() {
    // Plain alerts close on their 确定 action and styled ones on their close button; processing
    // events afterwards lets the closings take effect before the next check.
    for (auto* a : AlertController::visibleAlerts()) a->tapAction("确定");
    for (auto* a : StyledAlertView::visibleAlerts()) a->tapButton(a->closeButtonTitle());
    QCoreApplication::processEvents();
}

StyledAlertView* loginDialog() {
    const auto list = StyledAlertView::visibleAlerts();
    // The newest styled alert is taken as the login dialog; null when none is shown, so callers
    // can test whether tapping opened one.
    return list.isEmpty() ? nullptr : list.last();
}

void becomeActiveOn(const std::optional<QString>& ssid) {
    // The controller reads the network name only when the app becomes active, so the setting alone
    // changes nothing until the post; std::nullopt means no network at all.
    settings().wifiSsid = ssid;
    Application::shared()->postDidBecomeActive();
}

QStringList deviceLabels(IPCViewController* vc) {
    // Same order as kBareDevice and kFilledDevice, so whole lists can be compared entry by entry.
    return {vc->labelDHCP->text(),     vc->labelIP->text(),       vc->labelGateway->text(),
            vc->labelMask->text(),     vc->labelMAC->text(),      vc->labelModel->text(),
            vc->labelFirmware->text(), vc->labelHardware->text(), vc->labelSerialNumber->text()};
}

// Prefixes only: the labels before login, after leaving the network, after Stop, or when an Info
// reply cannot be read.
const QStringList kBareDevice = {"DHCP：", "IP地址：",   "网关：",     "掩码：",  "MAC：",
                                 "型号：", "固件版本：", "硬件版本：", "序列号："};
// The labels after a login, when the device sends its own Info reply.
const QStringList kFilledDevice = {"DHCP：On",
                                   "IP地址：203.0.113.64",
                                   "网关：203.0.113.1",
                                   "掩码：255.255.255.0",
                                   "MAC：00:1A:2B:3C:4D:5E",
                                   "型号：KVT-IPC200",
                                   "固件版本：V2.1.3",
                                   "硬件版本：V1.0",
                                   "序列号：KVT20160312001"};

// The tester screen pushed on a navigation stack in a phone window.
struct Screen {
    // Owned by the Screen, so the whole view hierarchy goes away when the Screen leaves scope.
    Window window;
    NavigationController* nav = nullptr;
    IPCViewController* vc = nullptr;

    explicit Screen(bool afterActivation = false) {
        window.makeKeyAndVisible();
        // The window's own activation counts as the app becoming active; let it pass first.
        if (afterActivation) (void)QTest::qWaitForWindowActive(&window);
        // Raw pointers; Screen never deletes nav or vc itself.
        nav = new NavigationController(testsupport::titledScreen("工具"));
        window.setRootViewController(nav);
        vc = new IPCViewController;
        // Pushing without animation makes vc the top controller at once, so its buttons can be
        // used as soon as the constructor returns.
        nav->pushViewController(vc, false);
    }
    // Clears every alert a test left open, so none is counted by alertMessages() in the next test.
    ~Screen() { dismissAlerts(); }

    // Waits until the newest command connection has been closed by the app.
    bool settle() {
        // Returns false once qWaitFor's default timeout passes. While inputStream is null it keeps
        // waiting, so it only makes sense after some command has been sent.
        return QTest::qWaitFor([this] {
            return vc->inputStream && vc->inputStream->streamStatus() == StreamStatus::Closed;
        });
    }
};

}  // namespace

class TestIPCViewController : public QObject {
    Q_OBJECT
    peers::TesterDevice device;
    peers::RtspCamera camera;  // the camera's own streams, over RTSP as cameras serve them

    QStringList commands() const {
        // The device's recorded std::string commands, converted in the order it received them.
        QStringList out;
        for (const auto& c : device.commands()) out << QString::fromStdString(c);
        return out;
    }

    // On the tester's network and logged in with the defaults, device data shown.
    bool logIn(Screen& s) {
        // Puts the screen on the tester's network first; without that, 登录IPC shows kJoinToLogin
        // instead of the dialog.
        becomeActiveOn(QString("KVT-IPCTEST-lab"));
        s.vc->buttonSearch->tap();
        auto* dialog = loginDialog();
        // Each step returns false instead of failing the test, so callers wrap the whole call in
        // QVERIFY.
        if (!dialog || !dialog->tapButton("确定")) return false;
        // Two commands: the login, and the Info that the controller sends once the login's
        // connection ends.
        if (!QTest::qWaitFor([&] { return commands().size() >= 2; })) return false;
        // Waits for the Info connection to close as well, so the labels are already filled when
        // this returns true.
        return s.settle() && s.vc->isLogin;
    }

private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        platform::configureApplication();
        // Port 0 lets the device pick a free port; the chosen port goes into settings, where the
        // controller looks up the tester.
        const int port = device.start("127.0.0.1", 0);
        QVERIFY(port > 0);
        settings().testerHost = "127.0.0.1";
        settings().testerPort = port;
        // The VI button listens for reports; keep it on loopback, and the device silent there.
        IPCViewController::reportBindAddress = "127.0.0.1";
        settings().reportPort = testsupport::freeLoopbackPort();
        QVERIFY(settings().reportPort > 0);
        // std::nullopt keeps the device from sending any report to the port the VI button listens
        // on.
        device.setReports(std::nullopt);
        // Stream replies point at the camera stand-in; playback starts soon after them.
        QVERIFY(camera.start("127.0.0.1", 0) > 0);
        device.setStreamUrlBase(camera.url());
        // Stream tests wait on playback, so a short delay keeps them quick.
        IPCViewController::playDelayMs = 100;
    }
    void cleanupTestCase() {
        device.stop();
        camera.stop();
    }
    void init() {
        // The braces give an empty optional, the same as std::nullopt, which puts each verb back
        // on the device's own reply. Reply{} is different: a reply with no pieces, as in
        // reportAcknowledgements.
        for (const char* verb : {"login", "Info", "Left", "StartVC", "StopVC", "MainStream"})
            device.setReply(verb, {});
        // The device's credentials match the saved camera user and password, so the dialog's
        // prefilled fields log in.
        device.setCredentials("admin", "80697");
        device.clearCommands();
        settings().wifiSsid.reset();
        settings().cameraUser = "admin";
        settings().cameraPassword = "80697";
        // Drops any interface list that an ssidRule row left behind.
        wifi::setInterfacesForTesting(std::nullopt);
    }

    void reachedFromTheToolsList() {
        // Owns the storyboard, while the controllers it makes live in the window's stack.
        std::unique_ptr<Storyboard> board(app::makeMainStoryboard());
        Window window;
        window.makeKeyAndVisible();
        auto* tools = board->instantiateViewControllerWithIdentifier("Tools");
        auto* nav = new NavigationController(tools);
        window.setRootViewController(nav);
        // The segue pushes the tester screen; it must then be the top controller and of the right
        // type.
        tools->performSegue("showIPCTester", tools);
        auto* vc = qobject_cast<IPCViewController*>(nav->topViewController());
        QVERIFY(vc);
        // The host comes from settings().testerHost as set in initTestCase.
        QCOMPARE(vc->host, QString("127.0.0.1"));
        // The pop gesture is off while this screen is shown and comes back once it is popped, as
        // checked at the end.
        QVERIFY(!nav->isInteractivePopGestureEnabled());
        QVERIFY(vc->aiv->isHidden());
        QCOMPARE(vc->labelTesterName->text(), QString("未连接设备"));
        QCOMPARE(deviceLabels(vc), kBareDevice);
        // Fresh screen: not logged in, connection closed, reports stopped, and no reply type
        // awaited yet.
        QVERIFY(!vc->isLogin && vc->isClosed && vc->isStopVC && vc->intType == 0);

        // The installer's road: back from the WiFi settings, log in with the defaults, see
        // the camera's data, hold a direction and let go.
        becomeActiveOn(QString("KVT-IPCTEST-demo"));
        QCOMPARE(vc->labelTesterName->text(), QString("KVT-IPCTEST-demo"));
        vc->buttonSearch->tap();
        QVERIFY(loginDialog() && loginDialog()->tapButton("确定"));
        QTRY_COMPARE(deviceLabels(vc), kFilledDevice);
        QVERIFY(vc->isLogin);
        // Clears the login traffic so that only the direction's commands are compared.
        device.clearCommands();
        vc->buttonRight->sendTouchDown();
        QTRY_COMPARE(commands(), Commands{"Right/Speed=3"});
        // true means the touch is lifted inside the button, which is what sends Stop.
        vc->buttonRight->sendTouchUp(true);
        QTRY_COMPARE(commands(), Commands({"Right/Speed=3", "Stop"}));
        QVERIFY(alertMessages().isEmpty());
        nav->popViewControllerAnimated(false);
        QVERIFY(nav->isInteractivePopGestureEnabled());
    }

    void guards_data() {
        // The state is set up before the action, and commands are cleared after the setup, so
        // login traffic is not counted.
        QTest::addColumn<int>("state");  // 0 off the network, 1 on it, 2 logged in
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("command");  // what reaches the device, "" nothing
        // Each direction gets three rows: refused off the network, refused before login, and sent
        // once logged in.
        const char* directions[][2] = {{"left", "Left/Speed=3"},
                                       {"up", "Up/Speed=3"},
                                       {"right", "Right/Speed=3"},
                                       {"down", "Down/Speed=3"}};
        for (auto& d : directions) {
            QTest::addRow("off/%s", d[0]) << 0 << d[0] << kJoin << "";
            QTest::addRow("on/%s", d[0]) << 1 << d[0] << kLoginFirst << "";
            QTest::addRow("logged/%s", d[0]) << 2 << d[0] << "" << d[1];
        }
        QTest::newRow("off/login") << 0 << "login" << kJoinToLogin << "";
        // Off the network, a release or Stop neither alerts nor sends anything; Stop only hides
        // the spinner.
        for (const char* a : {"release", "stop"})
            QTest::addRow("off/%s", a) << 0 << a << ""
                                       << "";
        // On the network but not logged in, a bare release is dropped silently, with no
        // kLoginFirst notice.
        QTest::newRow("on/release") << 1 << "release"
                                    << ""
                                    << "";
        QTest::newRow("logged/release") << 2 << "release"
                                        << ""
                                        << "Stop";
        // VI needs the network like the others, but as the on/vi row shows, no login.
        for (const char* a : {"sub", "main", "vi"})
            QTest::addRow("off/%s", a) << 0 << a << kJoin << "";
        for (const char* a : {"sub", "main"})
            QTest::addRow("on/%s", a) << 1 << a << kLoginFirst << "";
        QTest::newRow("logged/sub") << 2 << "sub"
                                    << ""
                                    << "SubStream";
        QTest::newRow("logged/main") << 2 << "main"
                                     << ""
                                     << "MainStream";
        QTest::newRow("on/vi: no login needed, no alert") << 1 << "vi"
                                                          << ""
                                                          << "StartVC";
        // Stop needs only the network; it sends StopVC whether or not the user has logged in.
        QTest::newRow("on/stop without login") << 1 << "stop"
                                               << ""
                                               << "StopVC";
        QTest::newRow("logged/stop") << 2 << "stop"
                                     << ""
                                     << "StopVC";
    }

    void guards() {
        QFETCH(int, state);
        QFETCH(QString, action);
        QFETCH(QString, alert);
        QFETCH(QString, command);
        Screen s;
        if (state == 1) becomeActiveOn(QString("KVT-IPCTEST-lab"));
        // logIn returns false on any failed step, which fails the row here.
        if (state == 2) QVERIFY(logIn(s));
        device.clearCommands();
        auto* vc = s.vc;
        const QMap<QString, Button*> buttons = {
            {"left", vc->buttonLeft},       {"up", vc->buttonUp},
            {"right", vc->buttonRight},     {"down", vc->buttonDown},
            {"login", vc->buttonSearch},    {"sub", vc->buttonSubstream},
            {"main", vc->buttonMainstream}, {"vi", vc->buttonVI},
            {"stop", vc->buttonStop}};
        if (action == "release")
            vc->controlStop();  // a release without its press
        else if (QStringList{"left", "up", "right", "down"}.contains(action))
            buttons[action]->sendTouchDown();
        else
            buttons[action]->tap();
        // Exactly one alert for a refused action, and none for an accepted one.
        QCOMPARE(alertMessages(), alert.isEmpty() ? QStringList() : QStringList{alert});
        if (command.isEmpty()) {
            // A refused action opens no connection at all.
            QCOMPARE(commands(), Commands{});
            // Either no connection was ever made, or the last one has already been closed.
            QVERIFY(!vc->inputStream || vc->inputStream->streamStatus() == StreamStatus::Closed);
        } else {
            QTRY_COMPARE(commands(), Commands{command});
        }
        // The spinner shows only when a stream request is accepted; a refused one leaves it
        // hidden.
        if (action == "sub" || action == "main") QCOMPARE(vc->aiv->isVisible(), alert.isEmpty());
        if (action == "stop") QVERIFY(vc->aiv->isHidden());
        // No action here may leave a login dialog open.
        QVERIFY(StyledAlertView::visibleAlerts().isEmpty());
    }

    // Only the keyboard and the accessibility press, as a user without a mouse works the
    // screen: Space on 登录IPC, Escape on the notice, Escape and Return on the login dialog,
    // a held Space on a direction button.
    void keyboardAndAccessibility() {
        // Waits for the window's own activation first, so the later becomeActiveOn calls are the
        // ones the controller reads.
        Screen s(true);
        auto focus = [] { return QApplication::focusWidget(); };
        becomeActiveOn(std::nullopt);
        // Tab focus reason, as keyboard navigation would give; the key clicks below go to whatever
        // holds focus.
        s.vc->buttonSearch->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focus(), Qt::Key_Space);
        QCOMPARE(alertMessages(), QStringList{kJoinToLogin});
        QTest::keyClick(focus(), Qt::Key_Escape);
        QVERIFY(alertMessages().isEmpty());
        // Closing the notice returns focus to 登录IPC, so the next key reaches that button again.
        QCOMPARE(focus(), s.vc->buttonSearch.data());

        becomeActiveOn(QString("KVT-IPCTEST-lab"));
        // Return on a focused button works like Space and opens the dialog now that the screen is
        // on the network.
        QTest::keyClick(focus(), Qt::Key_Return);
        QVERIFY(loginDialog());
        // The dialog puts focus in its first field, the user name, so Escape and Return below go
        // to the dialog.
        QCOMPARE(focus(), loginDialog()->textFields().first());
        QTest::keyClick(focus(), Qt::Key_Escape);  // closes, sends nothing
        QVERIFY(StyledAlertView::visibleAlerts().isEmpty());
        // Lets any send queued by closing the dialog run before the empty command list is checked.
        QCoreApplication::processEvents();
        QCOMPARE(commands(), Commands{});
        QTest::keyClick(focus(), Qt::Key_Space);
        QVERIFY(loginDialog());
        QTest::keyClick(focus(), Qt::Key_Return);  // 确定 with the defaults
        QVERIFY(StyledAlertView::visibleAlerts().isEmpty());
        QTRY_VERIFY(s.vc->isLogin);
        QVERIFY(s.settle());
        // Clears the login and Info commands so the held key is judged on its own.
        device.clearCommands();

        s.vc->buttonRight->setFocus(Qt::TabFocusReason);
        // Press and release are sent apart, so the device sees the direction while the key is
        // still down, and Stop only after release.
        QTest::keyPress(focus(), Qt::Key_Space);
        QTRY_COMPARE(commands(), Commands{"Right/Speed=3"});
        QTest::keyRelease(focus(), Qt::Key_Space);
        QTRY_COMPARE(commands(), Commands({"Right/Speed=3", "Stop"}));
        QVERIFY(s.settle());

        device.clearCommands();
        // Goes through the accessibility layer, the way a screen reader presses a button, rather
        // than through widget events.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(s.vc->buttonLeft);
        QVERIFY(iface && iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Press and release at once: two connections, whose commands may arrive either way.
        QTRY_COMPARE(commands().size(), 2);
        Commands got = commands();
        got.sort();
        QCOMPARE(got, Commands({"Left/Speed=3", "Stop"}));
        QVERIFY(alertMessages().isEmpty());
    }

    void loginDialogOffersTheDefaults() {
        // Values that differ from the device's credentials, to show the dialog is filled from
        // settings, not hard-coded.
        settings().cameraUser = "installer";
        settings().cameraPassword = "12321";
        Screen s;
        becomeActiveOn(QString("KVT-IPCTEST-lab"));
        s.vc->buttonSearch->tap();
        auto* dialog = loginDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->alertTitle(), QString("登录IPC"));
        QCOMPARE(dialog->subTitle(), QString());
        QCOMPARE(dialog->buttonTitles(), QStringList({"确定", "取消"}));
        QVERIFY(dialog->horizontalButtons());
        // The dialog's custom view is pure blue, given as RGB fractions 0, 0, 1.
        QCOMPARE(dialog->customViewColor(), QColor::fromRgbF(0, 0, 1));
        const auto fields = dialog->textFields();
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields[0]->placeholderText(), QString("用户名"));
        QCOMPARE(fields[1]->placeholderText(), QString("密码"));
        QCOMPARE(fields[0]->text(), QString("installer"));
        QCOMPARE(fields[1]->text(), QString("12321"));
        QVERIFY(fields[0]->isSecureTextEntry() && fields[1]->isSecureTextEntry());

        // 取消 only closes.
        QVERIFY(dialog->tapButton("取消"));
        QVERIFY(StyledAlertView::visibleAlerts().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(commands(), Commands{});
        // Cancel opens no connection, so inputStream is still null.
        QVERIFY(!s.vc->inputStream);

        // Cleared fields go out as they are: both places empty.
        s.vc->buttonSearch->tap();
        dialog = loginDialog();
        QVERIFY(dialog);
        for (auto* f : dialog->textFields()) f->clear();
        QVERIFY(dialog->tapButton("确定"));
        QVERIFY(StyledAlertView::visibleAlerts().isEmpty());
        // Empty fields give User= and Password= with nothing after them; the Info command still
        // follows the login connection.
        QTRY_COMPARE(commands(), Commands({"User=/Password=", "Info"}));
        // The device refuses the empty credentials, and the alert matches the one the -201 row of
        // loginReplies expects.
        QTRY_COMPARE(alertMessages(), QStringList{"账户或密码错误！"});
        QVERIFY(!s.vc->isLogin);
    }

    void loginReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("alert");
        QTest::newRow("Ok") << QByteArray("Ok") << true << "";
        // A reply that contains Ok still logs in, even with an error code beside it.
        QTest::newRow("Ok and -201") << QByteArray("Ok -201") << true << "";
        QTest::newRow("-11") << QByteArray("-11") << false << "系统内部错误！";
        QTest::newRow("-201") << QByteArray("-201") << false << "账户或密码错误！";
        QTest::newRow("-202") << QByteArray("-202") << false << "格式错误，无法解析账户或密码！";
        QTest::newRow("-301") << QByteArray("-301") << false << "搜索不到IPC！";
        // A reply that is not recognised gives neither a login nor an alert.
        QTest::newRow("unknown") << QByteArray("Fail") << false << "";
        // The trailing byte is not valid UTF-8, so this reply does not log in, although it starts
        // with Ok.
        QTest::newRow("not UTF-8") << QByteArray("Ok\xc3") << false << "";
        // An empty array becomes a reply with no pieces, so the device closes the connection
        // without answering.
        QTest::newRow("no reply at all") << QByteArray() << false << "";
    }

    // Whatever the login reply, the end of its connection sends "Info" on a new one.
    void loginReplies() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, loggedIn);
        QFETCH(QString, alert);
        peers::TesterDevice::Reply r;
        // Only a non-empty reply gets a piece; otherwise the Reply stays empty and the device says
        // nothing.
        if (!reply.isEmpty()) r.pieces = {reply.toStdString()};
        device.setReply("login", r);
        Screen s;
        becomeActiveOn(QString("KVT-IPCTEST-lab"));
        s.vc->buttonSearch->tap();
        QVERIFY(loginDialog()->tapButton("确定"));
        // The awaited type is still 0 straight after the tap; it becomes 1 once the login
        // connection has ended and Info has gone out.
        QCOMPARE(s.vc->intType, qint64(0));
        QTRY_COMPARE(commands(), Commands({"User=admin/Password=80697", "Info"}));
        QVERIFY(s.settle());
        QCOMPARE(s.vc->intType, qint64(1));
        QCOMPARE(s.vc->isLogin, loggedIn);
        QCOMPARE(alertMessages(), alert.isEmpty() ? QStringList() : QStringList{alert});
        // Info goes out on every row, so the labels fill even when the login failed.
        QTRY_COMPARE(deviceLabels(s.vc), kFilledDevice);
    }

    void infoReplies_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("labels");
        // The rows with a script set up the device by name through applyScript; the rows with a
        // reply set Info's reply directly.
        QTest::newRow("too short") << "info-too-short" << QByteArray() << kBareDevice;
        QTest::newRow("not UTF-8") << "info-not-utf8" << QByteArray() << kBareDevice;
        QTest::newRow("array") << "info-array" << QByteArray() << kBareDevice;
        QTest::newRow("1,500 bytes in two reads") << "info-1500" << QByteArray() << kBareDevice;
        QStringList noMask = kFilledDevice;
        // A key missing from the Info JSON shows as (null) after its prefix.
        noMask[3] = "掩码：(null)";
        QTest::newRow("no Mask")
            << ""
            << QByteArray::fromStdString(peers::TesterDevice::infoEnvelope(
                   R"({"DHCP":"On","IpAddr":"203.0.113.64","Gateway":"203.0.113.1",)"
                   R"("Mac":"00:1A:2B:3C:4D:5E","Model":"KVT-IPC200",)"
                   R"("Firmware":"V2.1.3","Hardware":"V1.0","SN":"KVT20160312001"})"))
            << noMask;
        // Numbers are shown as decimals, so DHCP 1 reads 1 and Model 200.5 reads 200.5; every
        // absent key, at indices 1 to 4 and 6 to 8, reads (null).
        QStringList numbers = kBareDevice;
        numbers[0] = "DHCP：1";
        numbers[5] = "型号：200.5";
        for (int i : {1, 2, 3, 4, 6, 7, 8}) numbers[i] += "(null)";
        QTest::newRow("numbers in decimal")
            << ""
            << QByteArray::fromStdString(
                   peers::TesterDevice::infoEnvelope(R"({"DHCP":1,"Model":200.5})"))
            << numbers;
    }

    void infoReplies() {
        QFETCH(QString, script);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, labels);
        if (!script.isEmpty()) QVERIFY(device.applyScript(script.toStdString()));
        if (!reply.isEmpty())
            device.setReply("Info", peers::TesterDevice::Reply{{reply.toStdString()}});
        Screen s;
        QVERIFY(logIn(s));
        QCOMPARE(deviceLabels(s.vc), labels);
        // A bad Info reply only leaves labels blank; it never shows an alert.
        QVERIFY(alertMessages().isEmpty());
    }

    void directionPressAndRelease() {
        Screen s;
        QVERIFY(logIn(s));
        device.clearCommands();
        // A reply to a direction is read under the last awaited type, "Info".
        device.setReply("Left",
                        peers::TesterDevice::Reply{
                            {peers::TesterDevice::infoEnvelope(R"({"DHCP":"Off"})")}, true});
        s.vc->buttonLeft->sendTouchDown();
        QTRY_COMPARE(commands(), Commands{"Left/Speed=3"});
        // Keeps the press's stream, since the release replaces vc->inputStream with its own
        // connection.
        auto pressIn = s.vc->inputStream;
        s.vc->buttonLeft->sendTouchUp(true);
        QTRY_COMPARE(commands(), Commands({"Left/Speed=3", "Stop"}));
        QVERIFY(s.vc->inputStream != pressIn);
        // The release's connection ends while the press's is still open; neither touches
        // the other.
        QVERIFY(s.settle());
        QCOMPARE(pressIn->streamStatus(), StreamStatus::Open);
        device.release();
        QTRY_COMPARE(pressIn->streamStatus(), StreamStatus::Closed);
        // The held reply is read as Info: it sets DHCP, and every other label falls to (null)
        // because the envelope has no other keys.
        QCOMPARE(s.vc->labelDHCP->text(), QString("DHCP：Off"));
        QCOMPARE(s.vc->labelIP->text(), QString("IP地址：(null)"));
        // The awaited type is still 1, because direction commands do not change it.
        QCOMPARE(s.vc->intType, qint64(1));
        QCOMPARE(commands(), Commands({"Left/Speed=3", "Stop"}));

        // Sliding off the button and lifting sends no "Stop".
        device.clearCommands();
        s.vc->buttonUp->sendTouchDown();
        // false means the touch is lifted outside the button, so only the press's command reaches
        // the device.
        s.vc->buttonUp->sendTouchUp(false);
        QTRY_COMPARE(commands(), Commands{"Up/Speed=3"});
        QVERIFY(s.settle());
        QCOMPARE(commands(), Commands{"Up/Speed=3"});
        QVERIFY(alertMessages().isEmpty());
    }

    // A typed command sent before the login connection ends takes over the awaited type.
    void lateLoginReplyReadUnderNewType() {
        // The login's Ok is held until release, so another command can be sent while the login
        // connection is still open.
        device.setReply("login", peers::TesterDevice::Reply{{"Ok"}, true});
        Screen s;
        becomeActiveOn(QString("KVT-IPCTEST-lab"));
        s.vc->buttonSearch->tap();
        QVERIFY(loginDialog()->tapButton("确定"));
        QTRY_COMPARE(commands().size(), 1);
        auto loginIn = s.vc->inputStream;
        s.vc->buttonStop->tap();
        // Tapping Stop switches the awaited type to 5 at once, before any reply comes back.
        QCOMPARE(s.vc->intType, qint64(5));
        QTRY_COMPARE(commands(), Commands({"User=admin/Password=80697", "StopVC"}));
        QVERIFY(s.settle());
        device.release();
        QTRY_COMPARE(loginIn->streamStatus(), StreamStatus::Closed);
        // "Ok" was read as the StopVC acknowledgement: no login, and no "Info" follows.
        QVERIFY(!s.vc->isLogin);
        QVERIFY(s.vc->isStopVC);
        QCoreApplication::processEvents();
        QCOMPARE(commands(), Commands({"User=admin/Password=80697", "StopVC"}));
        QCOMPARE(deviceLabels(s.vc), kBareDevice);
    }

    // The report start and stop are acknowledged by any reply; no reply changes nothing.
    void reportAcknowledgements() {
        // A reply whose text the controller has no reason to parse, to show that any content
        // counts as acknowledgement.
        device.setReply("StartVC", peers::TesterDevice::Reply{{"anything at all"}});
        device.setReply("StopVC", peers::TesterDevice::Reply{});
        Screen s;
        becomeActiveOn(QString("KVT-IPCTEST-lab"));
        s.vc->startVC();
        // startVC() sets the awaited type to 4, and a reply to it clears isStopVC.
        QCOMPARE(s.vc->intType, qint64(4));
        QTRY_VERIFY(!s.vc->isStopVC);
        QVERIFY(s.settle());
        s.vc->stopVC();
        QCOMPARE(s.vc->intType, qint64(5));
        QVERIFY(s.settle());
        // A StopVC reply with no pieces leaves isStopVC false, as StartVC set it.
        QVERIFY(!s.vc->isStopVC);
        // Back on the device's own reply, StopVC is acknowledged and isStopVC becomes true again.
        device.setReply("StopVC", std::nullopt);
        s.vc->stopVC();
        QTRY_VERIFY(s.vc->isStopVC);
        QCOMPARE(commands(), Commands({"StartVC", "StopVC", "StopVC"}));
        QVERIFY(alertMessages().isEmpty());
    }

    void streamPlaysInViewPlayUntilTheNextRequestOrStop() {
        Screen s;
        QVERIFY(logIn(s));
        auto& player = *s.vc->mediaplayer;
        s.vc->buttonSubstream->tap();
        // More than two frames means the camera's sub stream is really being decoded; the timeout
        // is long enough for the RTSP setup.
        QTRY_VERIFY_WITH_TIMEOUT(player.frameCount() > 2, 8000);
        QVERIFY(player.isPlaying());
        QCOMPARE(player.media()->url(), QString::fromStdString(camera.url("/sub")));
        // The player gets the stream URL from the tester's reply and an 800 network-caching
        // option.
        QCOMPARE(player.media()->options(), QStringList{"network-caching=800"});

        // The next request stops the old stream before the tester answers.
        const std::string mainUrl = camera.url("/main");
        // The MainStream reply is held, which shows that the old stream is stopped before any
        // answer arrives.
        device.setReply("MainStream",
                        peers::TesterDevice::Reply{
                            {peers::TesterDevice::streamEnvelope(
                                R"({"Resolution":"1920x1080","Url":")" + mainUrl + R"("})")},
                            true});
        s.vc->buttonMainstream->tap();
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
        QTRY_VERIFY(commands().contains("MainStream"));  // a release before it would be lost
        device.release();
        // The stream label changes only once the released reply has been read.
        QTRY_COMPARE(s.vc->labelStream->text(), QString("码流：主码流"));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 5000);
        QCOMPARE(player.media()->url(), QString::fromStdString(mainUrl));
        const quint64 before = player.frameCount();
        // Frames must keep coming after the switch, counted from the value when main playback
        // began.
        QTRY_VERIFY_WITH_TIMEOUT(player.frameCount() > before + 2, 8000);
        QVERIFY(s.settle());
        // After playing, the view shows a picture, so litPixels can tell a drawn frame from a
        // black view.
        QTRY_VERIFY(litPixels(s.vc->viewPlay) > 0);

        // Once stopped, the view shows no picture: the last one would look live.
        s.vc->buttonStop->tap();
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
        // Playback has to stop and the picture has to be dropped, so the view goes back to black.
        QTRY_VERIFY_WITH_TIMEOUT(!player.hasPicture(), 5000);
        QTRY_COMPARE(litPixels(s.vc->viewPlay), 0);
        QVERIFY(s.settle());
    }

    void streamRequestRefusedLeavesThePlayerPlaying() {
        Screen s;
        QVERIFY(logIn(s));
        auto& player = *s.vc->mediaplayer;
        s.vc->buttonSubstream->tap();
        QTRY_VERIFY_WITH_TIMEOUT(player.frameCount() > 0, 8000);
        QVERIFY(s.settle());
        s.vc->buttonStop->tap();  // the spinner goes; the player is stopped too
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
        QVERIFY(s.settle());
        s.vc->buttonSubstream->tap();
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 5000);
        QVERIFY(s.settle());
        // The spinner is hidden by hand so the check after the refused request shows that the
        // refusal did not bring it back.
        s.vc->aiv->stopAnimating();
        s.vc->aiv->hide();
        // A network without the marker, so the next stream request is refused with kJoin.
        becomeActiveOn(QString("HomeNet"));
        s.vc->buttonMainstream->tap();
        QCOMPARE(alertMessages(), QStringList{kJoin});
        QVERIFY(s.vc->aiv->isHidden());
        // 200 ms is twice playDelayMs (100), so any stop or restart the refused request had set
        // off would have happened by now.
        QTest::qWait(200);
        QVERIFY(player.isPlaying());
        dismissAlerts();
    }

    void streamReplyFillsTheStreamLabels_data() {
        QTest::addColumn<bool>("main");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("resolution");
        QTest::newRow("sub") << false << "码流：辅码流"
                             << "分辨率：640x360";
        QTest::newRow("main") << true << "码流：主码流"
                              << "分辨率：1920x1080";
    }

    void streamReplyFillsTheStreamLabels() {
        QFETCH(bool, main);
        QFETCH(QString, stream);
        QFETCH(QString, resolution);
        Screen s;
        QVERIFY(logIn(s));
        (main ? s.vc->buttonMainstream : s.vc->buttonSubstream)->tap();
        // The awaited type is 3 for the main stream and 2 for the sub stream, set at the tap and
        // before any reply.
        QCOMPARE(s.vc->intType, qint64(main ? 3 : 2));
        QVERIFY(s.vc->aiv->isVisible() && s.vc->aiv->isAnimating());
        QTRY_COMPARE(s.vc->labelStream->text(), stream);
        QCOMPARE(s.vc->labelResolution->text(), resolution);
        QVERIFY(s.settle());
        QVERIFY(s.vc->aiv->isAnimating());  // turns until Stop
        s.vc->buttonStop->tap();
        // Stop hides the spinner at once and clears both the stream and device labels, before
        // StopVC is even sent.
        QVERIFY(s.vc->aiv->isHidden() && !s.vc->aiv->isAnimating());
        QCOMPARE(s.vc->labelStream->text(), QString("码流："));
        QCOMPARE(deviceLabels(s.vc), kBareDevice);
        // StopVC follows the stream request on a new connection; once it is acknowledged, isStopVC
        // is true.
        QTRY_COMPARE(commands().last(), QString("StopVC"));
        QVERIFY(s.settle());
        QVERIFY(s.vc->isStopVC);
    }

    void networkIsReadOnlyOnBecomingActive() {
        // Saved before the Screen exists, and Screen(true) lets the window's activation pass, so
        // the controller has not yet read this name.
        settings().wifiSsid = QString("KVT-IPCTEST-lab");
        Screen s(true);
        // Events alone do not make the controller read the saved name; only the post does.
        QCoreApplication::processEvents();
        s.vc->buttonSearch->tap();
        QCOMPARE(alertMessages(), QStringList{kJoinToLogin});
        dismissAlerts();
        s.vc->buttonLeft->sendTouchDown();
        QCOMPARE(alertMessages(), QStringList{kJoin});
        dismissAlerts();
        QCOMPARE(s.vc->labelTesterName->text(), QString("未连接设备"));

        // Posting did-become-active is what makes the controller read the name, after which login
        // is offered.
        Application::shared()->postDidBecomeActive();
        QCOMPARE(s.vc->labelTesterName->text(), QString("KVT-IPCTEST-lab"));
        s.vc->buttonSearch->tap();
        QVERIFY(loginDialog());
        QVERIFY(alertMessages().isEmpty());
    }

    void ssidRule_data() {
        QTest::addColumn<QList<wifi::InterfaceInfo>>("interfaces");
        QTest::addColumn<QString>("shown");
        using I = wifi::InterfaceInfo;
        // The marker may appear anywhere in the name, but the match is case-sensitive, as the
        // lower-case row shows.
        QTest::newRow("marker in the middle")
            << QList<I>{{"wlan0", "Shop-KVT-IPCTEST-07"}} << "Shop-KVT-IPCTEST-07";
        QTest::newRow("lower case") << QList<I>{{"wlan0", "kvt-ipctest-07"}} << "未连接设备";
        // In both two-interface rows the second entry decides, even when it has no network.
        QTest::newRow("second interface decides")
            << QList<I>{{"wlan0", "Home"}, {"wlan1", "KVT-IPCTEST-2"}} << "KVT-IPCTEST-2";
        QTest::newRow("second interface without a network")
            << QList<I>{{"wlan0", "KVT-IPCTEST-1"}, {"wlan1", std::nullopt}} << "未连接设备";
    }

    void ssidRule() {
        QFETCH(QList<wifi::InterfaceInfo>, interfaces);
        QFETCH(QString, shown);
        Screen s;
        // init has cleared wifiSsid, so the interface list is the only source of a network name
        // here.
        wifi::setInterfacesForTesting(interfaces);
        Application::shared()->postDidBecomeActive();
        QCOMPARE(s.vc->labelTesterName->text(), shown);
        s.vc->buttonSearch->tap();
        // The dialog opens only when the label shows a tester network rather than the
        // not-connected text.
        QCOMPARE(loginDialog() != nullptr, shown != "未连接设备");
    }

    void noInterfaceKeepsTheLastName() {
        Screen s;
        becomeActiveOn(QString("KVT-IPCTEST-lab"));
        // An empty interface list gives no name at all, and the controller keeps the one it read
        // before.
        wifi::setInterfacesForTesting(QList<wifi::InterfaceInfo>{});
        Application::shared()->postDidBecomeActive();
        QCOMPARE(s.vc->ssid, std::optional<QString>("KVT-IPCTEST-lab"));
        QCOMPARE(s.vc->labelTesterName->text(), QString("KVT-IPCTEST-lab"));
    }

    void leavingTheNetworkKeepsTheLogin() {
        Screen s;
        QVERIFY(logIn(s));
        QCOMPARE(deviceLabels(s.vc), kFilledDevice);
        // Leaving the network clears the tester name and device labels but keeps isLogin set.
        becomeActiveOn(QString("HomeWiFi"));
        QCOMPARE(s.vc->labelTesterName->text(), QString("未连接设备"));
        QCOMPARE(deviceLabels(s.vc), kBareDevice);
        QVERIFY(s.vc->isLogin);
        // Off the network the Stop button only hides the spinner.
        device.clearCommands();
        // Shows the spinner by hand to check that Stop hides it without sending StopVC off the
        // network.
        s.vc->aiv->show();
        s.vc->buttonStop->tap();
        QVERIFY(s.vc->aiv->isHidden());
        QCOMPARE(commands(), Commands{});
        // Back on it, the directions work without a new login.
        becomeActiveOn(QString("KVT-IPCTEST-lab"));
        // A tap is a press and a release, so it opens two connections, one for the direction and
        // one for Stop.
        s.vc->buttonDown->tap();
        // Two connections at once: the device may see them in either order.
        QTRY_COMPARE(commands().size(), 2);
        QStringList seen = commands();
        seen.sort();
        QCOMPARE(seen, Commands({"Down/Speed=3", "Stop"}));
        QVERIFY(alertMessages().isEmpty());
    }
};

// QTEST_MAIN builds the QApplication that the widgets need; the .moc include is there because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestIPCViewController)
#include "tst_ipcviewcontroller.moc"
