#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ipctester/IPCViewController.h"
#include "peers/TesterDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/FreePort.h"
#include "support/TestApp.h"

using namespace platform;
using ipctester::IPCViewController;
using Chunks = std::vector<std::string>;
Q_DECLARE_METATYPE(Chunks)

namespace {

const QString kBindFailed = "端口绑定失败，无法获取信息！";
const QString kBareVoltage = "设备当前电压：";
const QString kBareCurrent = "设备当前电流：";

using testsupport::alertMessages;

struct Screen {
    Window window;
    NavigationController* nav = nullptr;
    IPCViewController* vc = nullptr;

    Screen() {
        window.makeKeyAndVisible();
        nav = new NavigationController(testsupport::titledScreen("工具"));
        window.setRootViewController(nav);
        vc = new IPCViewController;
        nav->pushViewController(vc, false);
        settings().wifiSsid = QString("KVT-IPCTEST-lab");
        Application::shared()->postDidBecomeActive();
    }
    ~Screen() {
        for (auto* a : AlertController::visibleAlerts()) a->tapAction("确定");
        QCoreApplication::processEvents();
    }
    QStringList labels() const { return {vc->labelVoltage->text(), vc->labelElectricity->text()}; }
};

// A report connection from another loopback address, as a stranger on the network would
// open one.
int connectFrom(const char* source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The other end has closed (or reset) the connection.
bool closedByPeer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char buf[64];
    return ::recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0;
}

std::string padded(const std::string& head, size_t size) {
    // {"Voltage":12,"Current":1,"Pad":"xxx…"} of exactly `size` bytes.
    const std::string open = head + ",\"Pad\":\"";
    return open + std::string(size - open.size() - 2, 'x') + "\"}";
}

}  // namespace

class TestReportChannel : public QObject {
    Q_OBJECT
    peers::TesterDevice device;

    QStringList commands() const {
        QStringList out;
        for (const auto& c : device.commands()) out << QString::fromStdString(c);
        return out;
    }

private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        platform::configureApplication();
        const int port = device.start("127.0.0.1", 0);
        QVERIFY(port > 0);
        settings().testerHost = "127.0.0.1";
        settings().testerPort = port;
        IPCViewController::reportBindAddress = "127.0.0.1";
    }
    void cleanupTestCase() { device.stop(); }
    void init() {
        // The counts of running threads below are the process's: none left from before.
        QTRY_COMPARE_WITH_TIMEOUT(platform::detachedThreadsRunning(), 0, 15000);
        settings().reportPort = testsupport::freeLoopbackPort();
        QVERIFY(settings().reportPort > 0);
        device.setReportPort(settings().reportPort);
        device.setReports(peers::TesterDevice::defaultReports());
        device.clearCommands();
        device.setReply("StartVC", std::nullopt);
    }
    void cleanup() {
        device.release();
        // Report threads read the hooks: they are reset once none runs. A thread still
        // running keeps them (its test has failed); what it calls holds only shared state.
        QTRY_COMPARE_WITH_TIMEOUT(platform::detachedThreadsRunning(), 0, 15000);
        IPCViewController::beforeReportSocketOpens = nullptr;
        IPCViewController::afterReportAccept = nullptr;
    }

    // A connection from any address but the tester host's is closed unread; the socket goes
    // on listening and the tester's own reports still arrive.
    void onlyTheTesterMayReport() {
        device.setReply("StartVC", peers::TesterDevice::Reply{{"Ok"}, true});
        Screen s;
        s.vc->buttonVI->tap();
        QTRY_VERIFY(!s.vc->isClosed);
        QTRY_COMPARE(commands(), QStringList{"StartVC"});

        const int stranger = connectFrom("127.0.0.2", settings().reportPort);
        QVERIFY(stranger >= 0);
        const std::string forged = R"({"Voltage":99.9,"Current":9.9})";
        QCOMPARE(::send(stranger, forged.data(), forged.size(), MSG_NOSIGNAL),
                 ssize_t(forged.size()));
        QTRY_VERIFY(closedByPeer(stranger));
        ::close(stranger);
        QCoreApplication::processEvents();
        QCOMPARE(s.labels(), QStringList({kBareVoltage, kBareCurrent}));
        QVERIFY(!s.vc->isClosed);

        device.release();
        QTRY_COMPARE(s.labels(), QStringList({"设备当前电压：12.0 V", "设备当前电流：0.36 A"}));
        QVERIFY(alertMessages().isEmpty());
    }

    // An app that drops the command connection once it has the reply (here: resets it
    // before the reply goes out) still gets the tester's reports on its report port.
    void reportsDialBackAfterTheCommandConnectionIsGone() {
        QTcpServer app;
        QVERIFY(app.listen(QHostAddress::LocalHost, 0));
        device.setReportPort(app.serverPort());
        device.setReply("StartVC", peers::TesterDevice::Reply{{"Ok"}, true});
        const int command = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(settings().testerPort));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(command, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        QCOMPARE(::send(command, "StartVC", 7, MSG_NOSIGNAL), ssize_t(7));
        QTRY_COMPARE(commands(), QStringList{"StartVC"});
        const linger reset{1, 0};
        ::setsockopt(command, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(command);
        device.release();
        QVERIFY(app.waitForNewConnection(5000));
        QTcpSocket* report = app.nextPendingConnection();
        QVERIFY(report);
        QTRY_VERIFY(report->bytesAvailable() > 0);
        QVERIFY(report->readAll().startsWith("{\"Voltage\""));
    }

    // A Stop or leaving the screen while the report thread has made its socket but not yet
    // marked it open: the socket never listens, nothing goes out, and the port is free.
    void stopWhileTheSocketIsMade_data() {
        QTest::addColumn<bool>("leave");
        QTest::newRow("stop button") << false;
        QTest::newRow("leaving the screen") << true;
    }

    void stopWhileTheSocketIsMade() {
        QFETCH(bool, leave);
        Screen s;
        // Shared with the report thread, which may outlive this frame; the first thread only.
        auto reached = std::make_shared<std::atomic<int>>(0);
        QPointer<IPCViewController> vc = s.vc;
        QPointer<NavigationController> nav = s.nav;
        IPCViewController::beforeReportSocketOpens = [reached, vc, nav, leave] {
            if (reached->load() > 0) return;
            platform::performOnMainThread(
                [vc, nav, leave] {
                    if (leave && nav)
                        nav->pushViewController(testsupport::titledScreen("其他"), false);
                    else if (!leave && vc)
                        vc->buttonStop->tap();
                },
                true);
            ++*reached;
        };
        s.vc->buttonVI->tap();
        QTRY_COMPARE(reached->load(), 1);
        QTRY_VERIFY(testsupport::BusyPort(settings().reportPort).fd >= 0);
        QVERIFY(s.vc->isClosed);
        QCoreApplication::processEvents();
        QTRY_COMPARE(commands(), leave ? QStringList{} : QStringList{"StopVC"});
        if (leave) return;

        // The next tap listens again.
        QTRY_VERIFY(s.vc->isStopVC);
        s.vc->buttonVI->tap();
        QTRY_COMPARE(s.labels(), QStringList({"设备当前电压：12.0 V", "设备当前电流：0.36 A"}));
        QVERIFY(alertMessages().isEmpty());
    }

    void reportsShowOnTheLabels_data() {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<QString>("voltage");
        QTest::addColumn<QString>("current");
        const std::string good = R"({"Voltage":12.5,"Current":"0.30"})";
        const std::string other = R"({"Voltage":11,"Current":"0.9"})";
        QTest::newRow("number and text") << Chunks{good, "-"} << "设备当前电压：12.5 V"
                                         << "设备当前电流：0.30 A";
        QTest::newRow("missing current")
            << Chunks{R"({"Voltage":"12"})", "-"} << "设备当前电压：12 V"
            << "设备当前电流：(null) A";
        QTest::newRow("latest wins") << Chunks{good, other, "-"} << "设备当前电压：11 V"
                                     << "设备当前电流：0.9 A";
        QTest::newRow("not json keeps the last")
            << Chunks{good, "Voltage=3", "-"} << "设备当前电压：12.5 V"
            << "设备当前电流：0.30 A";
        QTest::newRow("array keeps the last")
            << Chunks{good, "[1,2]", "-"} << "设备当前电压：12.5 V"
            << "设备当前电流：0.30 A";
        QTest::newRow("not ascii keeps the last")
            << Chunks{good, "{\"Voltage\":\"\xff\xfe\",\"Current\":\"\xc3\xa9\"}", "-"}
            << "设备当前电压：12.5 V"
            << "设备当前电流：0.30 A";
        QTest::newRow("two in one receive keep the last")
            << Chunks{good, other + other, "-"} << "设备当前电压：12.5 V"
            << "设备当前电流：0.30 A";
        QTest::newRow("dash ends whatever follows")
            << Chunks{good, "-" + other, other} << "设备当前电压：12.5 V"
            << "设备当前电流：0.30 A";
        QTest::newRow("closed without a dash") << Chunks{good} << "设备当前电压：12.5 V"
                                               << "设备当前电流：0.30 A";
        QTest::newRow("exactly 1024 bytes")
            << Chunks{padded(R"({"Voltage":24,"Current":2)", 1024), "-"} << "设备当前电压：24 V"
            << "设备当前电流：2 A";
        QTest::newRow("beyond 1024 bytes is cut and changes nothing")
            << Chunks{padded(R"({"Voltage":24,"Current":2)", 1500)} << kBareVoltage << kBareCurrent;
    }

    void reportsShowOnTheLabels() {
        QFETCH(Chunks, chunks);
        QFETCH(QString, voltage);
        QFETCH(QString, current);
        device.setReports(chunks);
        const int finished = device.reportsFinished();
        Screen s;
        s.vc->buttonVI->tap();  // no camera login needed
        QTRY_COMPARE(device.reportsFinished(), finished + 1);
        QTRY_COMPARE(s.labels(), QStringList({voltage, current}));
        QCoreApplication::processEvents();
        QCOMPARE(s.labels(), QStringList({voltage, current}));
        QCOMPARE(commands(), QStringList{"StartVC"});
        QVERIFY(alertMessages().isEmpty());
        QTRY_VERIFY(!s.vc->isStopVC);
        QVERIFY(s.vc->isClosed);

        // Ended by the tester: the button waits for the acknowledged "StopVC".
        s.vc->buttonVI->tap();
        QCoreApplication::processEvents();
        QCOMPARE(commands(), QStringList{"StartVC"});
        s.vc->buttonStop->tap();
        QCOMPARE(s.labels(), QStringList({kBareVoltage, kBareCurrent}));
        QTRY_VERIFY(s.vc->isStopVC);
        QCOMPARE(commands(), QStringList({"StartVC", "StopVC"}));
    }

    // Listening: a second tap does nothing; Stop closes the socket before the tester
    // connects, and the port can be listened on again.
    void stopBeforeTheTesterConnects() {
        device.setReports(std::nullopt);
        Screen s;
        s.vc->buttonVI->tap();
        QTRY_VERIFY(!s.vc->isClosed);
        QTRY_COMPARE(commands(), QStringList{"StartVC"});
        s.vc->buttonVI->tap();
        QTRY_VERIFY(!s.vc->isStopVC);
        QCOMPARE(commands(), QStringList{"StartVC"});
        s.vc->buttonStop->tap();
        QVERIFY(s.vc->isClosed);
        QTRY_VERIFY(s.vc->isStopVC);
        QCOMPARE(commands(), QStringList({"StartVC", "StopVC"}));

        device.setReports(Chunks{R"({"Voltage":5,"Current":1})", "-"});
        s.vc->buttonVI->tap();
        QTRY_COMPARE(s.labels(), QStringList({"设备当前电压：5 V", "设备当前电流：1 A"}));
        QVERIFY(alertMessages().isEmpty());
    }

    // Stop wakes the listening thread; a new tap opens the next socket before the woken
    // thread has closed up. The old thread leaves the new socket alone.
    void aWokenThreadLeavesTheNextSocketAlone() {
        device.setReports(std::nullopt);
        Screen s;
        // Shared with the held thread, which may outlive this frame; let go however the test
        // ends.
        auto calls = std::make_shared<std::atomic<int>>(0);
        auto go = std::make_shared<std::atomic<bool>>(false);
        const auto letGo = qScopeGuard([go] { *go = true; });
        IPCViewController::afterReportAccept = [calls, go] {
            if ((*calls)++ > 0) return;  // the first thread only
            while (!*go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        s.vc->buttonVI->tap();
        QTRY_COMPARE(commands(), QStringList{"StartVC"});
        QTRY_VERIFY(!s.vc->isStopVC);
        s.vc->buttonStop->tap();
        QTRY_COMPARE(calls->load(), 1);
        QTRY_VERIFY(s.vc->isStopVC);

        device.setReports(Chunks{R"({"Voltage":5,"Current":1})", "-"});
        device.setReply("StartVC", peers::TesterDevice::Reply{{"Ok"}, true});
        s.vc->buttonVI->tap();
        QTRY_COMPARE(commands(), QStringList({"StartVC", "StopVC", "StartVC"}));
        QVERIFY(!s.vc->isClosed);
        QCOMPARE(platform::detachedThreadsRunning(), 2);
        *go = true;
        QTRY_COMPARE(platform::detachedThreadsRunning(), 1);
        QVERIFY(!s.vc->isClosed);
        device.release();
        QTRY_COMPARE(s.labels(), QStringList({"设备当前电压：5 V", "设备当前电流：1 A"}));
        QVERIFY(alertMessages().isEmpty());
    }

    void leavingTheScreenClosesTheListeningSocket() {
        device.setReports(std::nullopt);
        Screen s;
        s.vc->buttonVI->tap();
        QTRY_VERIFY(!s.vc->isClosed);
        QTRY_COMPARE(commands(), QStringList{"StartVC"});
        auto listener = s.vc->listener;
        s.nav->pushViewController(testsupport::titledScreen("其他"), false);
        QVERIFY(listener->isClosed);
        // Nothing listens any more (once the thread is out of accept): the port binds again.
        QTRY_VERIFY(testsupport::BusyPort(settings().reportPort).fd >= 0);
    }

    // Reports that arrive after the screen is gone are dropped, and the thread still ends.
    void reportsOutliveTheScreen() {
        const std::string report = R"({"Voltage":7,"Current":1})";
        device.setReports(Chunks{report, report, report, "-"});
        const int finished = device.reportsFinished();
        {
            Screen s;
            s.vc->buttonVI->tap();
            QTRY_COMPARE(s.labels(), QStringList({"设备当前电压：7 V", "设备当前电流：1 A"}));
        }
        QTRY_COMPARE(device.reportsFinished(), finished + 1);
        QCoreApplication::processEvents();
    }

    void portInUse() {
        testsupport::BusyPort busy(settings().reportPort);
        QVERIFY(busy.fd >= 0);
        const int connections = device.reportConnections();
        Screen s;
        s.vc->buttonVI->tap();
        QTRY_COMPARE(alertMessages(), QStringList{kBindFailed});
        QVERIFY(s.vc->isClosed);
        QCoreApplication::processEvents();
        QCOMPARE(commands(), QStringList{});
        QVERIFY(device.reportConnections() == connections);
    }
};

QTEST_MAIN(TestReportChannel)
#include "tst_reportchannel.moc"
