#include "nettools/SpeedTestRun.h"

#include <QDateTime>
#include <algorithm>
#include <climits>

#include "nettools/SpeedTestView.h"
#include "platform/foundation/RunLoop.h"

namespace nettools {

namespace run {

QString hostForUrl(const QString& urlServer) {
    if (urlServer.size() <= 7) return QString();
    const qsizetype slash = urlServer.indexOf(QLatin1Char('/'), 7);
    return slash < 0 ? urlServer.mid(7) : urlServer.mid(7, slash - 7);
}

QString downloadUrlFor(const QString& urlServer) {
    if (hostForUrl(urlServer).isEmpty()) return QString();
    const qsizetype slash = urlServer.indexOf(QLatin1Char('/'), 7);
    // A url without a path: the file sits at the host's root.
    const QString directory = slash < 0
                                  ? urlServer + QLatin1Char('/')
                                  : urlServer.left(urlServer.lastIndexOf(QLatin1Char('/')) + 1);
    return directory + QStringLiteral("random4000x4000.jpg");
}

QByteArray uploadBody() {
    QByteArray body(32, '1');
    while (body.size() < 1024000) body += body;
    return body;
}

void LatencyTally::addReply(double timeMilliseconds) {
    // Clamped before the conversion, and the sum saturates: any reply time is defined, and a
    // long one still reads as over the cap.
    const double clamped = timeMilliseconds > 0 ? std::min(timeMilliseconds, kMaxReplyMs) : 0.0;
    ++count;
    delayTime = int(std::min<qint64>(qint64(clamped) + delayTime, INT_MAX));
}

QString LatencyTally::finish() {
    if (count < 1) return QStringLiteral(">500 ms");
    delayTime = int(std::min<qint64>(qint64(delayTime) / count + 1, INT_MAX));
    if (delayTime > kLatencyCapMs) return QStringLiteral(">500 ms");
    return QStringLiteral("%1 ms").arg(delayTime);
}

qint64 speedKBps(qint64 totalSize, qint64 totalTime) {
    if (totalTime <= 0) return 0;
    return ((totalSize / totalTime) * 1000) / 1024;
}

Sample takeSample(PhaseCounters& c, qint64 n, qint64 now, qint64 phaseMs,
                  const std::function<qint64()>& clock) {
    c.totalSize += n;
    c.runTime = now - c.startTime;
    if (c.runTime < kSampleMs) return {};
    // One read-modify-write, so that a Stop between the read and the write is never lost.
    const qint64 total = c.totalTime.fetch_add(c.runTime) + c.runTime;
    if (total >= phaseMs + 1) return {SampleAction::Cancel, 0};
    Sample s{SampleAction::Show, speedKBps(c.totalSize, total)};
    c.startTime = clock();
    return s;
}

qint64 wallClockMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace run

namespace {

// Runs fn with the view on the main thread, only while the run is still the view's.
void onView(const std::shared_ptr<SpeedTestRun>& r, std::function<void(SpeedTestView*)> fn,
            bool wait) {
    platform::performOnMainThread(
        [r, fn = std::move(fn)] {
            if (r->view && r->isCurrent()) fn(r->view);
        },
        wait);
}

void startTransfer(const std::shared_ptr<SpeedTestRun>& r, bool upload) {
    if (!r->isCurrent()) return;
    const QString url = upload ? r->urlServer : run::downloadUrlFor(r->urlServer);
    if (run::hostForUrl(r->urlServer).isEmpty() || url.isEmpty()) return;
    platform::UrlRequest request;
    request.url = QUrl(url);
    auto session =
        platform::UrlTransferSession::sessionWithDelegate(std::make_shared<SpeedTestTransfer>(r));
    std::shared_ptr<platform::UrlTransferTask> task;
    if (upload) {
        request.method = "POST";
        request.timeoutInterval = run::kUploadTimeout;
        static const QByteArray body = run::uploadBody();
        task = session->uploadTaskWithRequest(request, body);
    } else {
        request.timeoutInterval = run::kDownloadTimeout;
        task = session->downloadTaskWithRequest(request);
    }
    // The mark is set when a phase starts; a transfer started again keeps it, so the time
    // between two transfers counts along with their bytes.
    if (r->markPending) {
        r->markPending = false;
        r->counters.startTime = run::wallClockMs();
    }
    task->resume();
    session->finishTasksAndInvalidate();
}

}  // namespace

void SpeedTestTransfer::downloadtest(const std::shared_ptr<SpeedTestRun>& r) {
    startTransfer(r, false);
}

void SpeedTestTransfer::uploadTest(const std::shared_ptr<SpeedTestRun>& r) {
    startTransfer(r, true);
}

void SpeedTestTransfer::progress(platform::UrlTransferTask* task, qint64 n, bool upload) {
    if (!m_run->isCurrent()) {  // a newer run has started: this one's work ends here
        task->cancel();
        return;
    }
    const run::Sample s =
        run::takeSample(m_run->counters, n, run::wallClockMs(), m_run->phaseMs, run::wallClockMs);
    if (s.action == run::SampleAction::Cancel) {
        task->cancel();
        return;
    }
    if (s.action != run::SampleAction::Show) return;
    const QString text = QString::number(s.speed);
    (upload ? m_run->uploadSpeed : m_run->downloadSpeed) = text;
    auto r = m_run;
    onView(
        r,
        [r, text](SpeedTestView* view) {
            if (!r->cancel) view->handleSpeed(text);
        },
        false);
}

void SpeedTestTransfer::
    URLSession_downloadTask_didWriteData_totalBytesWritten_totalBytesExpectedToWrite(
        platform::UrlTransferSession*, platform::UrlTransferTask* task, qint64 bytesWritten, qint64,
        qint64) {
    progress(task, bytesWritten, false);
}

void SpeedTestTransfer::URLSession_downloadTask_didFinishDownloadingToURL(
    platform::UrlTransferSession*, platform::UrlTransferTask*, const QString&) {
    // The file is thrown away.
}

void SpeedTestTransfer::URLSession_task_didSendBodyData_totalBytesSent_totalBytesExpectedToSend(
    platform::UrlTransferSession*, platform::UrlTransferTask* task, qint64 bytesSent, qint64,
    qint64) {
    progress(task, bytesSent, true);
}

void SpeedTestTransfer::URLSession_task_didCompleteWithError(platform::UrlTransferSession*,
                                                             platform::UrlTransferTask*,
                                                             const platform::UrlTransferError*) {
    auto r = m_run;
    if (!r->isCurrent()) return;
    if (!run::phaseIsOver(r->counters.totalTime, r->phaseMs)) {
        // Ended early (through, failed, any status): the phase goes on with a new transfer.
        startTransfer(r, r->flag == 2);
        return;
    }
    if (r->flag == 1) {
        onView(
            r,
            [r](SpeedTestView* view) {
                if (!r->downloadSpeed.isEmpty()) view->m_downloadSpeed = r->downloadSpeed;
                if (r->downloadSpeed.isEmpty()) {
                    SpeedTestView::removeAllAnimations(view->viewDownload());
                } else {
                    view->showDownloadSpeed();
                }
            },
            true);
        if (r->cancel) return;
        onView(
            r, [](SpeedTestView* view) { view->handleSpeed(QStringLiteral("0")); }, false);
        r->flag = 2;
        r->counters.totalTime = 0;
        r->counters.totalSize = 0;
        r->markPending = true;
        // Stop writes cancel before totalTime: seeing it now means its totalTime may have
        // been overwritten just above, so it is written again.
        if (r->cancel) r->counters.totalTime = run::stoppedTime(r->phaseMs);
        onView(
            r, [](SpeedTestView* view) { view->showUploadAnimation(); }, true);
        uploadTest(r);
        return;
    }
    onView(
        r,
        [r](SpeedTestView* view) {
            if (!r->uploadSpeed.isEmpty()) view->m_uploadSpeed = r->uploadSpeed;
            if (r->uploadSpeed.isEmpty()) {
                SpeedTestView::removeAllAnimations(view->viewUpload());
            } else {
                view->showUploadSpeed();
            }
            view->stopTodo();
        },
        true);
}

}  // namespace nettools
