// The speed test against the shaped test server: the download and upload speeds a whole run
// reports, beside the shaped rate. Aim: within 3 % for both.
//   bench_speedtest [--phase MS] [RATE_KBPS ...]   (defaults: 15000 ms; 1000 3000 5000)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "nettools/SpeedTestView.h"
#include "peers/HttpStandIn.h"
#include "peers/SpeedTestDirectory.h"
#include "peers/SpeedTestServer.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UrlTransfer.h"

namespace {

// Runs the event loop until done() or the deadline.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 phase = nettools::SpeedTestView::kPhaseMilliseconds;
    QList<int> rates;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--phase" && i + 1 < args.size()) {
            phase = args[++i].toLongLong();
        } else {
            rates << args[i].toInt();
        }
    }
    if (rates.isEmpty()) rates = {1000, 3000, 5000};

    peers::HttpStandIn account;
    peers::SpeedTestDirectory directory;
    directory.mount(account.server());
    peers::SpeedTestServer server;
    if (account.start() < 0 || server.start() < 0) {
        std::fprintf(stderr, "bench_speedtest: cannot listen on loopback\n");
        return 1;
    }
    directory.setDefaultServers(server.uploadUrl());
    platform::settings().host = "127.0.0.1";
    platform::settings().accountPort = account.port();
    platform::settings().speedtestConfig.clear();
    nettools::SpeedTestView::setPhaseMilliseconds(phase);

    std::printf("phase %lld ms\n%8s %10s %8s %10s %8s\n", (long long)phase, "shaped", "download",
                "ratio", "upload", "ratio");
    bool allClose = true;
    for (int rate : rates) {
        server.setRateKBps(rate);
        nettools::SpeedTestView view(QRectF(0, 0, 375, 555));
        view.button()->tap();
        const bool finished =
            waitFor([&] { return view.button()->title() == QStringLiteral("开始测试"); },
                    int(phase * 2 + 30000));
        if (!finished) {
            std::printf("%8d  (the run did not finish)\n", rate);
            view.button()->tap();
            allClose = false;
            continue;
        }
        const double down = view.downloadSpeed().toDouble(), up = view.uploadSpeed().toDouble();
        const double rd = down / rate, ru = up / rate;
        std::printf("%8d %10.0f %8.3f %10.0f %8.3f\n", rate, down, rd, up, ru);
        std::fflush(stdout);
        allClose = allClose && std::abs(rd - 1) <= 0.03 && std::abs(ru - 1) <= 0.03;
        waitFor([] { return platform::UrlTransferSession::liveSessionCount() == 0; }, 10000);
    }
    std::printf("%s\n", allClose ? "all within 3 %" : "NOT all within 3 %");
    server.stop();
    account.stop();
    return allClose ? 0 : 2;
}
