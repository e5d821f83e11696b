#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QtTest>

#include "nettools/SpeedTestView.h"
#include "peers/HttpStandIn.h"
#include "peers/SpeedTestDirectory.h"
#include "peers/SpeedTestServer.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UrlTransfer.h"
#include "support/TestApp.h"

using namespace nettools;

namespace {
const QString kStart = QStringLiteral("开始测试");
const QString kStop = QStringLiteral("停止测试");
const QRegularExpression kSpeedLine(QStringLiteral("^\\d+ KB/s$"));
const QRegularExpression kMsLine(QStringLiteral("^\\d+ ms$"));
constexpr int kPhaseMs = 1000;  // the product's 15 s, shortened

// ICMP echo sockets, which the latency needs: unprivileged ones (net.ipv4.ping_group_range)
// or, with the privilege, raw ones, as the echo engine falls back to.
bool icmpAvailable() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0) fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
}  // namespace

class TestSpeedTestView : public QObject {
    Q_OBJECT
    peers::HttpStandIn m_account;
    peers::SpeedTestDirectory m_directory;
    peers::SpeedTestServer m_server;
    SpeedTestView* m_view = nullptr;

    void tap() { m_view->button()->tap(); }
    QString title() const { return m_view->button()->title(); }
    // Points the server list at `url` alone.
    void listOnly(const QString& url) {
        m_directory.setServers({{"China Telecom", "121.4", "31.2", url.toStdString()}});
    }
    QString serverUrl() const { return QString::fromStdString(m_server.uploadUrl()); }
    // A url whose host can be pinged (no port) but where nothing listens.
    static QString pingableUrl() { return QStringLiteral("http://127.0.0.1/speedtest/upload.php"); }

private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        m_directory.mount(m_account.server());
        QVERIFY(m_account.start() > 0);
        QVERIFY(m_server.start() > 0);
        platform::settings().host = "127.0.0.1";
        platform::settings().accountPort = m_account.port();
        platform::settings().speedtestConfig.clear();
        SpeedTestView::setPhaseMilliseconds(kPhaseMs);
    }
    void init() {
        m_directory.setClient("China Telecom", "121.47", "31.23");
        m_directory.setServersStatus(0);
        m_directory.setConfigStatus(0);
        listOnly(serverUrl());
        m_server.setRateKBps(2000);
        m_view = new SpeedTestView(QRectF(0, 0, 375, 555));
        m_view->show();
    }
    void cleanup() {
        if (title() == kStop) tap();
        delete m_view;
        m_view = nullptr;
        // Late work of the runs ends on its own; wait for it so tests stay apart.
        QTRY_COMPARE_WITH_TIMEOUT(SpeedTestView::runningSelections(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(platform::UrlTransferSession::liveSessionCount(), 0, 10000);
    }
    void cleanupTestCase() {
        m_server.stop();
        m_account.stop();
    }

    void idleLook() {
        QCOMPARE(title(), kStart);
        QCOMPARE(m_view->speed(), QString("0"));
        QCOMPARE(m_view->labelDelay()->text(), QString());
        QVERIFY(!SpeedTestView::isBlinking(m_view->viewdelay()));
        QCOMPARE(m_view->flag(), 0);
    }

    void aWholeRunShowsAllThreeResults() {
        const int uploadsBefore = m_server.uploadsReceived();
        tap();
        QCOMPARE(title(), kStop);
        QVERIFY(SpeedTestView::isBlinking(m_view->viewdelay()));
        // The server's url carries a port, which the ping cannot resolve.
        QTRY_COMPARE(m_view->labelDelay()->text(), QString(">500 ms"));
        QCOMPARE(m_view->urlServer(), serverUrl());
        QCOMPARE(m_view->isp(), QString("Telecom"));
        QTRY_COMPARE(m_view->flag(), 1);
        QVERIFY(SpeedTestView::isBlinking(m_view->viewDownload()));
        QVERIFY(!SpeedTestView::isBlinking(m_view->viewdelay()));
        QTRY_VERIFY(m_view->speed() != "0");  // the needle moves
        QTRY_COMPARE(m_view->flag(), 2);
        QVERIFY(m_view->labelDownload()->text().contains(kSpeedLine));
        QTRY_VERIFY(SpeedTestView::isBlinking(m_view->viewUpload()));  // posted after flag 2
        QTRY_COMPARE_WITH_TIMEOUT(title(), kStart, 10000);
        QVERIFY(m_view->labelUpload()->text().contains(kSpeedLine));
        QCOMPARE(m_view->speed(), QString("0"));
        QVERIFY(!SpeedTestView::isBlinking(m_view->viewUpload()));
        QCOMPARE(m_view->flag(), 2);  // stays after a run
        // What the test server saw.
        QVERIFY(QString::fromStdString(m_server.lastDownloadPath())
                    .endsWith("/speedtest/random4000x4000.jpg"));
        QVERIFY(m_server.uploadsReceived() > uploadsBefore);
        QCOMPARE(m_server.lastUploadSize(), 1048576ll);
        QVERIFY(m_server.lastUploadAllOnes());
        QCOMPARE(QString::fromStdString(m_server.lastUploadPath()),
                 QString("/speedtest/upload.php"));
        // The speeds are about the shaped rate (the benchmark measures how close).
        const int down = m_view->downloadSpeed().toInt(), up = m_view->uploadSpeed().toInt();
        QVERIFY2(down > 1000 && down < 3000, qPrintable(m_view->downloadSpeed()));
        QVERIFY2(up > 1000 && up < 3000, qPrintable(m_view->uploadSpeed()));
    }

    void latencyOfAPingableHost() {
        if (!icmpAvailable()) QSKIP("no ICMP echo sockets here");
        listOnly(pingableUrl());
        tap();
        QTRY_VERIFY_WITH_TIMEOUT(m_view->isPinging(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->labelDelay()->text().isEmpty(), 10000);
        const QString line = m_view->labelDelay()->text();
        QVERIFY2(line.contains(kMsLine), qPrintable(line));
        QVERIFY(line.split(' ').first().toInt() <= 500);
        // Nothing listens behind that url: the download tries again and again until Stop.
        QCOMPARE(m_view->flag(), 1);
        QVERIFY(SpeedTestView::isBlinking(m_view->viewDownload()));
        tap();
        QCOMPARE(title(), kStart);
        QTRY_COMPARE(platform::UrlTransferSession::liveSessionCount(), 0);
        // No sample, nothing to show (unless something answers on port 80 of this host).
        const QString down = m_view->labelDownload()->text();
        QVERIFY2(down.isEmpty() || down.contains(kSpeedLine), qPrintable(down));
        QCOMPARE(m_view->labelUpload()->text(), QString());
        QCOMPARE(m_view->flag(), 1);  // the upload never started
    }

    void stopDuringTheLatency() {
        if (!icmpAvailable()) QSKIP("no ICMP echo sockets here");
        listOnly(pingableUrl());
        tap();
        QTRY_VERIFY_WITH_TIMEOUT(m_view->isPinging(), 5000);
        tap();
        QVERIFY(!m_view->isPinging());
        QCOMPARE(title(), kStart);
        const QString line = m_view->labelDelay()->text();
        QVERIFY2(line.contains(kMsLine) || line == ">500 ms", qPrintable(line));
        QCOMPARE(m_view->flag(), 0);  // no download
        QCOMPARE(platform::UrlTransferSession::liveSessionCount(), 0);
        QCOMPARE(m_view->labelDownload()->text(), QString());
        QVERIFY(!SpeedTestView::isBlinking(m_view->viewdelay()));
    }

    void stopDuringTheSelection() {
        tap();
        tap();  // before the selection hands over
        QCOMPARE(title(), kStart);
        QVERIFY(!SpeedTestView::isBlinking(m_view->viewdelay()));
        // The selection still hands over; the latency runs and shows, and the run ends.
        QTRY_COMPARE(m_view->labelDelay()->text(), QString(">500 ms"));
        QTRY_COMPARE(SpeedTestView::runningSelections(), 0);
        QCOMPARE(m_view->flag(), 0);
        QCOMPARE(platform::UrlTransferSession::liveSessionCount(), 0);
    }

    void stopDuringTheDownload() {
        SpeedTestView::setPhaseMilliseconds(10000);
        m_server.setRateKBps(300);
        const int uploads = m_server.uploadsReceived();
        tap();
        QTRY_COMPARE(m_view->flag(), 1);
        QTRY_VERIFY(m_view->speed() != "0");
        tap();
        QCOMPARE(title(), kStart);
        QCOMPARE(m_view->speed(), QString("0"));
        QVERIFY(!SpeedTestView::isBlinking(m_view->viewDownload()));
        // The transfer's next progress ends it, and its end shows the download line.
        QTRY_VERIFY(m_view->labelDownload()->text().contains(kSpeedLine));
        QTRY_COMPARE(platform::UrlTransferSession::liveSessionCount(), 0);
        QCOMPARE(m_view->flag(), 1);
        QCOMPARE(m_server.uploadsReceived(), uploads);
        QCOMPARE(m_view->labelUpload()->text(), QString());
        QCOMPARE(m_view->speed(), QString("0"));
        SpeedTestView::setPhaseMilliseconds(kPhaseMs);
    }

    void stopDuringTheUpload() {
        // Long enough that a loaded machine still taps Stop inside the upload phase.
        SpeedTestView::setPhaseMilliseconds(2000);
        tap();
        QTRY_COMPARE_WITH_TIMEOUT(m_view->flag(), 2, 10000);
        SpeedTestView::setPhaseMilliseconds(kPhaseMs);
        QTRY_VERIFY(SpeedTestView::isBlinking(m_view->viewUpload()));  // posted after flag 2
        QTRY_VERIFY(m_view->speed() != "0");  // a first upload sample
        tap();
        QCOMPARE(title(), kStart);
        QVERIFY(!SpeedTestView::isBlinking(m_view->viewUpload()));
        QTRY_VERIFY(m_view->labelUpload()->text().contains(kSpeedLine));
        QTRY_COMPARE(platform::UrlTransferSession::liveSessionCount(), 0);
        QCOMPARE(title(), kStart);
    }

    void aNewRunIsNotDisturbedByTheOneBefore() {
        SpeedTestView::setPhaseMilliseconds(10000);
        m_server.setRateKBps(300);
        tap();
        QTRY_COMPARE(m_view->flag(), 1);
        QTRY_VERIFY(m_view->speed() != "0");
        const quint64 first = m_view->runNumber();
        tap();  // Stop: the download is still under way
        // The next run cannot get past its selection, so anything that shows up now would
        // come from the run before.
        m_directory.setServersStatus(500);
        tap();
        QCOMPARE(title(), kStop);
        QVERIFY(m_view->runNumber() != first);
        QTRY_COMPARE(platform::UrlTransferSession::liveSessionCount(), 0);
        QTRY_COMPARE(SpeedTestView::runningSelections(), 0);
        QCOMPARE(m_view->labelDelay()->text(), QString());
        QCOMPARE(m_view->labelDownload()->text(), QString());
        QCOMPARE(m_view->labelUpload()->text(), QString());
        QCOMPARE(m_view->speed(), QString("0"));
        QCOMPARE(m_view->flag(), 0);
        QCOMPARE(title(), kStop);  // still selecting, as a failed server list leaves it
        QVERIFY(SpeedTestView::isBlinking(m_view->viewdelay()));
        QVERIFY(!SpeedTestView::isBlinking(m_view->viewDownload()));
        SpeedTestView::setPhaseMilliseconds(kPhaseMs);
    }

    void aLatePingOfAStoppedRunIsDropped() {
        if (!icmpAvailable()) QSKIP("no ICMP echo sockets here");
        listOnly(pingableUrl());
        tap();
        tap();  // stopped while selecting: the latency still runs after the hand-over
        QTRY_VERIFY_WITH_TIMEOUT(m_view->isPinging(), 5000);
        m_directory.setServersStatus(500);
        tap();  // a new run, stuck in its selection
        QVERIFY(!m_view->isPinging());
        QTRY_COMPARE(SpeedTestView::runningSelections(), 0);
        QCOMPARE(m_view->labelDelay()->text(), QString());
        QCOMPARE(m_view->flag(), 0);
    }

    void noServerChosenEndsTheRun() {
        listOnly(QString());
        m_directory.setServers({{"China Unicom", "121.4", "31.2", serverUrl().toStdString()}});
        tap();
        QTRY_COMPARE(title(), kStart);
        QCOMPARE(m_view->urlServer(), QString());
        QCOMPARE(m_view->labelDelay()->text(), QString());
        QVERIFY(!SpeedTestView::isBlinking(m_view->viewdelay()));
        QCOMPARE(m_view->flag(), 0);
        QCOMPARE(platform::UrlTransferSession::liveSessionCount(), 0);
    }

    void anUnreadableServerListKeepsSelecting() {
        m_directory.setServersStatus(500);
        tap();
        QTRY_COMPARE(SpeedTestView::runningSelections(), 0);
        QCOMPARE(title(), kStop);
        QVERIFY(SpeedTestView::isBlinking(m_view->viewdelay()));
        tap();
        QCOMPARE(title(), kStart);
        QVERIFY(!SpeedTestView::isBlinking(m_view->viewdelay()));
    }

    void anUnreadableConfigurationKeepsTheRunBefore() {
        m_directory.setClient("China Mobile", "113.26", "23.13");
        m_directory.setServers({{"China Mobile", "113.2", "23.1", serverUrl().toStdString()},
                                {"China Telecom", "113.2", "23.1", "http://127.0.0.1:9/x"}});
        m_directory.setServersStatus(500);  // stop the first run after its selection
        tap();
        QTRY_COMPARE(SpeedTestView::runningSelections(), 0);
        QCOMPARE(m_view->isp(), QString("Mobile"));
        tap();
        m_directory.setConfigStatus(500);
        m_directory.setServersStatus(0);
        tap();
        QTRY_VERIFY(!m_view->labelDelay()->text().isEmpty());
        QCOMPARE(m_view->isp(), QString("Mobile"));
        QCOMPARE(m_view->urlServer(), serverUrl());
    }
};

QTEST_MAIN(TestSpeedTestView)
#include "tst_speedtestview.moc"
