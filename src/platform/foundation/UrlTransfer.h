#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/foundation/UrlSession.h"

namespace platform {

class UrlTransferSession;
class UrlTransferTask;

// How a transfer ended when it did not finish: nullptr in the completion means it finished
// (whatever the HTTP status).
struct UrlTransferError {
    bool cancelled = false;
    QString text;
};

// The callbacks of a transfer session. They all run on the session's delegate thread, one
// at a time and in order; a callback may cancel its task or start other sessions.
class UrlTransferDelegate {
public:
    virtual ~UrlTransferDelegate() = default;
    // Download: bytesWritten is what this call wrote.
    virtual void URLSession_downloadTask_didWriteData_totalBytesWritten_totalBytesExpectedToWrite(
        UrlTransferSession* /*session*/, UrlTransferTask* /*task*/, qint64 /*bytesWritten*/,
        qint64 /*totalBytesWritten*/, qint64 /*totalBytesExpectedToWrite*/) {}
    // The downloaded body lies in `location` only for the length of this call.
    virtual void URLSession_downloadTask_didFinishDownloadingToURL(UrlTransferSession* /*session*/,
                                                                   UrlTransferTask* /*task*/,
                                                                   const QString& /*location*/) {}
    // Upload: bytesSent is what went out since the previous call.
    virtual void URLSession_task_didSendBodyData_totalBytesSent_totalBytesExpectedToSend(
        UrlTransferSession* /*session*/, UrlTransferTask* /*task*/, qint64 /*bytesSent*/,
        qint64 /*totalBytesSent*/, qint64 /*totalBytesExpectedToSend*/) {}
    // Every end: finished (error nullptr), failed or cancelled.
    virtual void URLSession_task_didCompleteWithError(UrlTransferSession* session,
                                                      UrlTransferTask* task,
                                                      const UrlTransferError* error) = 0;
};

class UrlTransferTask {
public:
    enum class Kind { Download, Upload };
    Kind kind() const { return m_kind; }
    const UrlRequest& request() const { return m_request; }
    // Queues the task on its session's delegate thread (once).
    void resume();
    // Safe from any thread, also from the task's own callbacks.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    long statusCode() const { return m_statusCode; }

private:
    friend class UrlTransferSession;
    Kind m_kind = Kind::Download;
    UrlRequest m_request;
    QByteArray m_body;
    std::weak_ptr<UrlTransferSession> m_session;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_resumed{false};
    std::atomic<long> m_statusCode{0};
};

// A session of its own for transfers over libcurl, with a delegate thread that runs its
// tasks one after another and calls the delegate. The session keeps its delegate until it is
// invalidated; after finishTasksAndInvalidate the thread ends once the queued tasks are done.
class UrlTransferSession : public std::enable_shared_from_this<UrlTransferSession> {
public:
    static std::shared_ptr<UrlTransferSession> sessionWithDelegate(
        std::shared_ptr<UrlTransferDelegate> delegate);
    ~UrlTransferSession();

    // GET of request.url; the body goes to a temporary file that is removed after
    // didFinishDownloadingToURL.
    std::shared_ptr<UrlTransferTask> downloadTaskWithRequest(const UrlRequest& request);
    // POST of `body` to request.url; the reply is not kept.
    std::shared_ptr<UrlTransferTask> uploadTaskWithRequest(const UrlRequest& request,
                                                           const QByteArray& body);

    void finishTasksAndInvalidate();
    void invalidateAndCancel();
    bool isInvalidated() const { return m_invalidated; }

    // Sessions whose delegate thread has not yet ended (tests wait for 0).
    static int liveSessionCount();
    void wake();  // a task was resumed

private:
    UrlTransferSession() = default;
    void run();
    void perform(UrlTransferTask& task);

    std::shared_ptr<UrlTransferDelegate> m_delegate;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<UrlTransferTask>> m_queue;
    std::shared_ptr<UrlTransferTask> m_running;
    std::atomic<bool> m_invalidated{false};
    bool m_threadStarted = false;
};

}  // namespace platform
