// Round-trip times of the app's echo engine against the system's ping, on loopback, side by
// side: blocks of echoes from each in turn, 10 ms apart. Prints the medians and their ratio;
// the aim is that ours lies within 50 µs of the system ping's median.
//
//   bench_ping [HOST (127.0.0.1 or ::1)] [ECHOES per tool, 200]
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "nettools/QVSimplePing.h"

using namespace nettools;

namespace {

// The echoes per tool are split into this many blocks, engine then system ping in turn, so each
// block gets count / kBlocks echoes: 200 gives four blocks of 50.
constexpr int kBlocks = 4;
// Used both as the engine's wait after each reply, int(0.01 * 1000) = 10 ms, and as ping's -i
// argument "0.01".
constexpr double kIntervalS = 0.01;

// Takes a copy so sorting leaves the caller's list alone. Empty gives 0. {3,1,2,4} sorts to
// 1,2,3,4, and n = 4 is even, giving (2+3)/2 = 2.5.
double median(QList<double> v) {
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Sends `count` echoes through the engine, one after each reply plus the interval.
struct EngineRun : QVSimplePingDelegate {
    QVSimplePing ping;
    int count;
    QList<double> ms;
    QString failure;
    // Per-echo watchdog: armed by send, stopped by each reply; if it fires, it records the failure
    // and ends the run.
    QTimer guard;
    // run() blocks in this nested loop. Each failure callback, the watchdog and the last reply
    // quit it.
    QEventLoop loop;

    EngineRun(const QString& host, int n) : ping(host), count(n) {
        // The delegate is set before start so that didStartWithAddress reaches send and begins the
        // chain of echoes.
        ping.setDelegate(this);
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            failure = "no reply within 1 s";
            loop.quit();
        });
    }
    void send() {
        guard.start(1000);
        ping.sendPacket(ping.packetWithPingData());
    }
    void qv_simplePing_didStartWithAddress(QVSimplePing*, const QByteArray&) override { send(); }
    void qv_simplePing_didFailWithError(QVSimplePing*, const platform::Error& e) override {
        failure = e.description();
        loop.quit();
    }
    void qv_simplePing_didFailToSendPacket_sequenceNumber_error(QVSimplePing*, const QByteArray&,
                                                                quint16,
                                                                const platform::Error& e) override {
        failure = e.description();
        loop.quit();
    }
    // elapsed is in seconds and is stored as milliseconds. The next echo is sent only 10 ms after
    // this reply, so exactly one echo is ever outstanding.
    void qv_simplePing_didReceivePingResponsePacket_timeToLive_sequenceNumber_timeElapsed(
        QVSimplePing*, const QByteArray&, qint64, quint16, double elapsed) override {
        guard.stop();
        ms << elapsed * 1000.0;
        if (ms.size() == count) {
            loop.quit();
            return;
        }
        QTimer::singleShot(int(kIntervalS * 1000), [this] { send(); });
    }
    // Without a failure the loop ends only once ms holds count values; after a failure ms may be
    // shorter.
    QList<double> run() {
        ping.start();
        loop.exec();
        ping.stop();
        return ms;
    }
};

// -n skips name lookup, -c gives the count and -i the interval. Waits up to 60 s, then collects
// every "time=X ms" from stdout. If none is found, stderr becomes the failure text.
QList<double> systemPing(const QString& host, int count, QString* failure) {
    QProcess p;
    p.start(QStringLiteral("ping"),
            {"-n", "-c", QString::number(count), "-i", QString::number(kIntervalS), host});
    if (!p.waitForFinished(60000)) {
        *failure = "ping did not finish";
        return {};
    }
    QList<double> ms;
    // Static, so it is compiled once for all the blocks.
    static const QRegularExpression time(QStringLiteral("time=([0-9.]+) ms"));
    auto it = time.globalMatch(QString::fromLocal8Bit(p.readAllStandardOutput()));
    while (it.hasNext()) ms << it.next().captured(1).toDouble();
    if (ms.isEmpty()) *failure = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString host = args.value(1, QStringLiteral("127.0.0.1"));
    if (host != "127.0.0.1" && host != "::1") {
        std::fprintf(stderr, "bench_ping measures loopback only: 127.0.0.1 or ::1\n");
        return 2;
    }
    // At least kBlocks, so each block sends one echo or more. The remainder is dropped: 202 gives
    // 4 × 50 = 200 echoes.
    const int count = std::max(kBlocks, args.value(2, QStringLiteral("200")).toInt());
    QList<double> ours, theirs;
    bool raw = false;
    for (int block = 0; block < kBlocks; ++block) {
        EngineRun run(host, count / kBlocks);
        ours += run.run();
        // Reports "raw" if any block's engine used a raw socket.
        raw = raw || run.ping.usesRawSocket();
        if (!run.failure.isEmpty()) {
            std::fprintf(stderr, "engine: %s\n", qPrintable(run.failure));
            return 1;
        }
        QString failure;
        theirs += systemPing(host, count / kBlocks, &failure);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "system ping: %s\n", qPrintable(failure));
            return 1;
        }
    }
    const double a = median(ours), b = median(theirs);
    std::printf("host %s, %lld echoes each, engine socket: %s\n", qPrintable(host),
                qlonglong(ours.size()), raw ? "raw" : "datagram");
    std::printf("engine median      %.3f ms (min %.3f, max %.3f)\n", a,
                *std::min_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()));
    std::printf("system ping median %.3f ms (min %.3f, max %.3f)\n", b,
                *std::min_element(theirs.begin(), theirs.end()),
                *std::max_element(theirs.begin(), theirs.end()));
    // The medians are in ms, so the difference is times 1000 for µs. For example, 0.080 against
    // 0.050 prints +30.0 us and ratio 1.60, within 50 us since 0.030 ≤ 0.050.
    std::printf("difference %+.1f us, ratio %.2f -> %s\n", (a - b) * 1000.0, b > 0 ? a / b : 0.0,
                std::abs(a - b) <= 0.050 ? "within 50 us" : "NOT within 50 us");
    return 0;
}
