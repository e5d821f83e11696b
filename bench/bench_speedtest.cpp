// The speed test against the shaped test server: the download and upload speeds a whole run
// reports, beside the shaped rate. Aim: within 3 % for both.
//   bench_speedtest [--phase MS] [RATE_KBPS ...]   (defaults: 15000 ms; 1000 3000 5000)
// Against peers of the settings (TALVOR_HOST, TALVOR_ACCOUNT_PORT, TALVOR_SPEEDTEST_CONFIG)
// instead of the stand-ins, printing one "result DOWNLOAD UPLOAD" line (KB/s) per run:
//   bench_speedtest --settings [--phase MS] [--runs N]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "nettools/SpeedTestView.h"
#include "peers/HttpStandIn.h"
#include "peers/SpeedTestDirectory.h"
#include "peers/SpeedTestServer.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UrlTransfer.h"

namespace {

// Runs the event loop until done() or the deadline, asleep in it between two looks.
bool waitFor(const std::function<bool()>& done, int ms) {
    if (done()) return true;
    QEventLoop loop;
    QTimer look, deadline;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(50);
    deadline.setSingleShot(true);
    deadline.start(ms);
    loop.exec();
    return done();
}

bool idle(nettools::SpeedTestView& view) {
    return view.button()->title() == QStringLiteral("开始测试");
}

// One whole run of the real view; false if it did not end in time.
bool runOnce(nettools::SpeedTestView& view, qint64 phase) {
    view.button()->tap();
    const bool finished = waitFor([&] { return idle(view); }, int(phase * 2 + 30000));
    if (!finished) view.button()->tap();
    waitFor([] { return platform::UrlTransferSession::liveSessionCount() == 0; }, 10000);
    return finished;
}

int runAgainstSettings(QApplication& app, qint64 phase, int runs) {
    QString error;
    if (!platform::settings().parse(QStringList{app.applicationFilePath()}, &error)) {
        std::fprintf(stderr, "bench_speedtest: %s\n", qPrintable(error));
        return 1;
    }
    nettools::SpeedTestView::setPhaseMilliseconds(phase);
    nettools::SpeedTestView view(QRectF(0, 0, 375, 555));
    for (int i = 0; i < runs; ++i) {
        if (!runOnce(view, phase)) {
            std::printf("result - -\n");
            continue;
        }
        std::printf("result %s %s\n", qPrintable(view.downloadSpeed()),
                    qPrintable(view.uploadSpeed()));
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 phase = nettools::SpeedTestView::kPhaseMilliseconds;
    QList<int> rates;
    bool fromSettings = false;
    int runs = 1;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--phase" && i + 1 < args.size()) {
            phase = args[++i].toLongLong();
        } else if (args[i] == "--runs" && i + 1 < args.size()) {
            runs = args[++i].toInt();
        } else if (args[i] == "--settings") {
            fromSettings = true;
        } else {
            rates << args[i].toInt();
        }
    }
    if (fromSettings) return runAgainstSettings(app, phase, runs);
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
        if (!runOnce(view, phase)) {
            std::printf("%8d  (the run did not finish)\n", rate);
            allClose = false;
            continue;
        }
        const double down = view.downloadSpeed().toDouble(), up = view.uploadSpeed().toDouble();
        const double rd = down / rate, ru = up / rate;
        std::printf("%8d %10.0f %8.3f %10.0f %8.3f\n", rate, down, rd, up, ru);
        std::fflush(stdout);
        allClose = allClose && std::abs(rd - 1) <= 0.03 && std::abs(ru - 1) <= 0.03;
    }
    std::printf("%s\n", allClose ? "all within 3 %" : "NOT all within 3 %");
    server.stop();
    account.stop();
    return allClose ? 0 : 2;
}
