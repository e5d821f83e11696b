#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

namespace platform {

struct UrlRequest {
    QUrl url;
    QByteArray method = "GET";
    double timeoutInterval = 60.0;  // seconds, the platform's default for a plain load
    QByteArray body;
};

struct UrlResponse {
    bool transportOk = false;  // false: no connection, refused, timed out, cancelled
    long statusCode = 0;       // informative only; the app never looks at it
    QByteArray body;
    QString errorText;  // curl's description on a transport failure
};

// One request in flight. Its completion runs on the session's callback thread.
class DataTask : public std::enable_shared_from_this<DataTask> {
public:
    void resume();
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

private:
    friend class UrlSession;
    UrlRequest m_request;
    std::function<void(const UrlResponse&)> m_completion;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_started{false};
};

// HTTP over libcurl. Bodies are kept in memory up to kMaxBodyBytes; a larger one is a failed
// load, so a peer cannot make the app hold whatever it sends.
class UrlSession {
public:
    static constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;

    static UrlSession& shared();

    // A task that runs the request on a worker thread once resumed.
    std::shared_ptr<DataTask> dataTask(UrlRequest request,
                                       std::function<void(const UrlResponse&)> completion);

    // A blocking load, for worker threads.
    static UrlResponse sendSynchronousRequest(const UrlRequest& request,
                                              const std::atomic<bool>* cancelled = nullptr);
};

}  // namespace platform
