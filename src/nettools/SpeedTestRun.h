#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/foundation/UrlTransfer.h"

namespace nettools {

class SpeedTestView;

// The arithmetic of a speed-test run, apart from the view so tests can call it.
namespace run {

constexpr qint64 kSampleMs = 301;  // a sample needs more than 300 ms since the mark
constexpr int kLatencyCapMs = 500;
constexpr double kMaxReplyMs = 3600.0 * 1000.0;  // a reply time beyond this counts as this
constexpr double kUploadTimeout = 5.0;           // seconds
constexpr double kDownloadTimeout = 60.0;
constexpr int kUploadBodyLength = 1048576;

// The host part of a server url: from just after "http://" to the next "/" (or the end);
// a port stays part of it. Empty when the url holds no host.
QString hostForUrl(const QString& urlServer);
// The download file in the directory of the server's url.
QString downloadUrlFor(const QString& urlServer);
// 32 digits "1", doubled while shorter than 1,024,000: 1,048,576 bytes.
QByteArray uploadBody();

// The latency column: whole-ms reply times summed, then averaged plus one.
struct LatencyTally {
    int count = 0;
    int delayTime = 0;
    void reset() { count = delayTime = 0; }
    void addReply(double timeMilliseconds);
    // Finishes the phase (delayTime becomes the average + 1) and returns the line.
    QString finish();
};

// Speed in whole KB/s: ((size ÷ time) × 1000) ÷ 1024, integer divisions.
qint64 speedKBps(qint64 totalSize, qint64 totalTime);

enum class SampleAction { None, Cancel, Show };
struct Sample {
    SampleAction action = SampleAction::None;
    qint64 speed = 0;
};

// The counters of the transfer phase that runs.
struct PhaseCounters {
    std::atomic<qint64> totalTime{0};
    qint64 totalSize = 0;
    qint64 startTime = 0;
    qint64 runTime = 0;
};

// One progress callback of n bytes at `now` (ms since 1970); `clock` is read again for the
// new mark. phaseMs is the phase length (15000).
Sample takeSample(PhaseCounters& c, qint64 n, qint64 now, qint64 phaseMs,
                  const std::function<qint64()>& clock);
// At a transfer's end: has the phase gathered its time?
inline bool phaseIsOver(qint64 totalTime, qint64 phaseMs) {
    return totalTime > phaseMs - 1;
}
// What Stop writes into totalTime: beyond any phase end.
inline qint64 stoppedTime(qint64 phaseMs) {
    return phaseMs + 1000;
}

qint64 wallClockMs();

}  // namespace run

// The state of one run, shared by the threads that serve it. Each Start makes a new one, so
// late work of an older run only ever touches its own; whatever it hands to the main thread
// is dropped there unless its run is still the view's.
struct SpeedTestRun {
    quint64 number = 0;
    QPointer<SpeedTestView> view;                         // read on the main thread only
    std::shared_ptr<std::atomic<quint64>> currentNumber;  // the view's run; 0 once it is gone
    qint64 phaseMs = 15000;
    QString urlServer;  // set on the main thread before any transfer

    std::atomic<bool> cancel{false};
    std::atomic<int> flag{0};
    run::PhaseCounters counters;
    bool markPending = true;  // the phase's first transfer sets the mark
    // The last sampled speed of each phase of this run; empty until sampled.
    QString downloadSpeed, uploadSpeed;
    run::LatencyTally latency;

    bool isCurrent() const { return currentNumber && currentNumber->load() == number; }
};

// The delegate of one transfer session: samples progress and ends or restarts the phase.
class SpeedTestTransfer : public platform::UrlTransferDelegate {
public:
    explicit SpeedTestTransfer(std::shared_ptr<SpeedTestRun> run) : m_run(std::move(run)) {}

    // Start, or start again, a phase's transfer on the calling thread; each returns once the
    // transfer is started (nothing starts without a server).
    static void downloadtest(const std::shared_ptr<SpeedTestRun>& run);
    static void uploadTest(const std::shared_ptr<SpeedTestRun>& run);

    void URLSession_downloadTask_didWriteData_totalBytesWritten_totalBytesExpectedToWrite(
        platform::UrlTransferSession* session, platform::UrlTransferTask* task, qint64 bytesWritten,
        qint64 totalBytesWritten, qint64 totalBytesExpectedToWrite) override;
    void URLSession_downloadTask_didFinishDownloadingToURL(platform::UrlTransferSession* session,
                                                           platform::UrlTransferTask* task,
                                                           const QString& location) override;
    void URLSession_task_didSendBodyData_totalBytesSent_totalBytesExpectedToSend(
        platform::UrlTransferSession* session, platform::UrlTransferTask* task, qint64 bytesSent,
        qint64 totalBytesSent, qint64 totalBytesExpectedToSend) override;
    void URLSession_task_didCompleteWithError(platform::UrlTransferSession* session,
                                              platform::UrlTransferTask* task,
                                              const platform::UrlTransferError* error) override;

private:
    void progress(platform::UrlTransferTask* task, qint64 n, bool upload);
    std::shared_ptr<SpeedTestRun> m_run;
};

}  // namespace nettools
