#include "platform/foundation/UrlTransfer.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

#include "platform/foundation/Curl.h"

namespace platform {

namespace {

std::atomic<int> gLiveSessions{0};

// tcpi_state values of a socket that carries no connection (the kernel's TCP states).
constexpr quint8 kTcpSynSent = 2, kTcpClose = 7;

// What the curl callbacks of one transfer share.
struct Transfer {
    UrlTransferSession* session;
    UrlTransferTask* task;
    UrlTransferDelegate* delegate;
    const Curl* lib;
    CURL* curl = nullptr;
    QTemporaryFile* file = nullptr;
    const QByteArray* body = nullptr;
    qint64 readOffset = 0;
    qint64 written = 0;
    curl_off_t lastSent = 0;
    // Upload: the sockets curl opened and has not closed, and how their bytes are counted.
    std::vector<curl_socket_t> sockets{};
    bool countAcked = false;  // the kernel tells what the receiver acknowledged
    qint64 ackedOffset = -1;  // acknowledged bytes that are not body (SYN, request head)
};

// Upload sockets: a body counts as sent once the receiver has acknowledged it, not when
// curl hands it to the kernel, whose send buffer (megabytes) would otherwise fill at memory
// speed and read as bandwidth. Where the kernel cannot say what is acknowledged, a small
// send buffer keeps what is handed over close to what is on the wire.
int onSockopt(void* user, curl_socket_t fd, curlsocktype purpose) {
    auto* t = static_cast<Transfer*>(user);
    if (purpose != CURLSOCKTYPE_IPCXN || t->task->kind() != UrlTransferTask::Kind::Upload)
        return CURL_SOCKOPT_OK;
    t->sockets.push_back(fd);
    tcp_info info{};
    socklen_t length = sizeof info;
    t->countAcked = getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
                    length >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked;
    if (!t->countAcked) {
        const int sendBuffer = 64 * 1024, notSent = 16 * 1024;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &notSent, sizeof notSent);
    }
    return CURL_SOCKOPT_OK;
}

int onCloseSocket(void* user, curl_socket_t fd) {
    auto* t = static_cast<Transfer*>(user);
    std::erase(t->sockets, fd);
    return close(fd);
}

// The body bytes the receiver has acknowledged, of the `ulnow` curl has handed over; ulnow
// itself where the kernel does not say.
curl_off_t bodyAcknowledged(Transfer* t, curl_off_t ulnow) {
    if (!t->countAcked || ulnow <= 0) return ulnow;
    for (curl_socket_t fd : t->sockets) {
        tcp_info info{};
        socklen_t length = sizeof info;
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) continue;
        if (info.tcpi_state == kTcpSynSent || info.tcpi_state == kTcpClose) continue;
        const qint64 acked = qint64(info.tcpi_bytes_acked);
        if (t->ackedOffset < 0) {
            // Everything the socket carried so far is acknowledged or still queued; what of
            // it is not body came first and stays the same from here on.
            int queued = 0;
            if (ioctl(fd, SIOCOUTQ, &queued) != 0) return ulnow;
            t->ackedOffset = std::max<qint64>(0, acked + queued - qint64(ulnow));
        }
        return std::clamp<curl_off_t>(acked - t->ackedOffset, 0, ulnow);
    }
    return t->lastSent;  // no connected socket: nothing more is known to have arrived
}

void reportSent(Transfer* t, curl_off_t sentNow, curl_off_t ultotal) {
    if (sentNow <= t->lastSent) return;
    const curl_off_t sent = sentNow - t->lastSent;
    t->lastSent = sentNow;
    t->delegate->URLSession_task_didSendBodyData_totalBytesSent_totalBytesExpectedToSend(
        t->session, t->task, qint64(sent), qint64(sentNow),
        qint64(ultotal > 0 ? ultotal : t->body->size()));
}

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->task->isCancelled()) return 0;
    if (t->task->kind() != UrlTransferTask::Kind::Download) return n;  // the reply is dropped
    if (t->file) t->file->write(data, qint64(n));
    t->written += qint64(n);
    curl_off_t expected = -1;
    t->lib->easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    t->delegate->URLSession_downloadTask_didWriteData_totalBytesWritten_totalBytesExpectedToWrite(
        t->session, t->task, qint64(n), t->written, qint64(expected));
    return t->task->isCancelled() ? 0 : n;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (t->task->isCancelled()) return CURL_READFUNC_ABORT;
    const qint64 left = t->body->size() - t->readOffset;
    const qint64 n = std::min<qint64>(left, qint64(size * count));
    if (n > 0) memcpy(buffer, t->body->constData() + t->readOffset, size_t(n));
    t->readOffset += n;
    return size_t(n);
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (t->task->isCancelled()) return 1;
    if (t->task->kind() == UrlTransferTask::Kind::Upload)
        reportSent(t, bodyAcknowledged(t, ulnow), ultotal);
    return t->task->isCancelled() ? 1 : 0;
}

}  // namespace

void UrlTransferTask::resume() {
    if (m_resumed.exchange(true)) return;
    if (auto session = m_session.lock()) session->wake();
}

std::shared_ptr<UrlTransferSession> UrlTransferSession::sessionWithDelegate(
    std::shared_ptr<UrlTransferDelegate> delegate) {
    std::shared_ptr<UrlTransferSession> s(new UrlTransferSession);
    s->m_delegate = std::move(delegate);
    return s;
}

UrlTransferSession::~UrlTransferSession() = default;

int UrlTransferSession::liveSessionCount() {
    return gLiveSessions.load();
}

std::shared_ptr<UrlTransferTask> UrlTransferSession::downloadTaskWithRequest(
    const UrlRequest& request) {
    auto task = std::make_shared<UrlTransferTask>();
    task->m_kind = UrlTransferTask::Kind::Download;
    task->m_request = request;
    task->m_session = weak_from_this();
    std::lock_guard lock(m_mutex);
    m_queue.push_back(task);
    return task;
}

std::shared_ptr<UrlTransferTask> UrlTransferSession::uploadTaskWithRequest(
    const UrlRequest& request, const QByteArray& body) {
    auto task = std::make_shared<UrlTransferTask>();
    task->m_kind = UrlTransferTask::Kind::Upload;
    task->m_request = request;
    task->m_body = body;
    task->m_session = weak_from_this();
    std::lock_guard lock(m_mutex);
    m_queue.push_back(task);
    return task;
}

void UrlTransferSession::wake() {
    std::unique_lock lock(m_mutex);
    if (!m_threadStarted && !m_invalidated) {
        m_threadStarted = true;
        ++gLiveSessions;
        // The thread keeps the session, and with it the delegate, alive until it ends.
        std::thread([self = shared_from_this()] { self->run(); }).detach();
    }
    m_wake.notify_all();
}

void UrlTransferSession::finishTasksAndInvalidate() {
    std::lock_guard lock(m_mutex);
    m_invalidated = true;
    m_wake.notify_all();
}

void UrlTransferSession::invalidateAndCancel() {
    std::lock_guard lock(m_mutex);
    m_invalidated = true;
    for (auto& t : m_queue) t->cancel();
    if (m_running) m_running->cancel();
    m_wake.notify_all();
}

void UrlTransferSession::run() {
    for (;;) {
        std::shared_ptr<UrlTransferTask> task;
        {
            std::unique_lock lock(m_mutex);
            auto ready = [this] {
                for (auto& t : m_queue)
                    if (t->m_resumed) return true;
                return m_invalidated.load();
            };
            m_wake.wait(lock, ready);
            for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
                if ((*it)->m_resumed || (m_invalidated && (*it)->isCancelled())) {
                    task = *it;
                    m_queue.erase(it);
                    break;
                }
            }
            if (!task) {
                // Invalidated: tasks never resumed are dropped, and the thread ends.
                m_queue.clear();
                break;
            }
            m_running = task;
        }
        perform(*task);
        std::lock_guard lock(m_mutex);
        m_running.reset();
    }
    std::shared_ptr<UrlTransferDelegate> delegate;
    {
        std::lock_guard lock(m_mutex);
        delegate = std::move(m_delegate);
    }
    delegate.reset();
    --gLiveSessions;
}

void UrlTransferSession::perform(UrlTransferTask& task) {
    const Curl* lib = Curl::library();
    Transfer t{this, &task, m_delegate.get(), lib};
    UrlTransferError error;
    bool failed = false;
    if (task.isCancelled()) {
        error.cancelled = true;
        error.text = QStringLiteral("cancelled");
        m_delegate->URLSession_task_didCompleteWithError(this, &task, &error);
        return;
    }
    CURL* curl = lib ? lib->easy_init() : nullptr;
    if (!curl) {
        error.text = lib ? QStringLiteral("no curl handle") : QStringLiteral("libcurl unavailable");
        m_delegate->URLSession_task_didCompleteWithError(this, &task, &error);
        return;
    }
    t.curl = curl;
    QTemporaryFile file;
    if (task.kind() == UrlTransferTask::Kind::Download && file.open()) t.file = &file;

    const QByteArray url = task.request().url.toEncoded();
    lib->easy_setopt(curl, CURLOPT_URL, url.constData());
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_NOPROXY, "*");
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, onWrite);
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // A request's time-out is an idle time-out, as on the phone: a transfer that keeps
    // moving may take longer.
    const double timeout = task.request().timeoutInterval;
    if (timeout > 0) {
        lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeout * 1000.0));
        lib->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        lib->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(timeout + 0.5)));
    }
    curl_slist* headers = nullptr;
    if (task.kind() == UrlTransferTask::Kind::Upload) {
        t.body = &task.m_body;
        lib->easy_setopt(curl, CURLOPT_POST, 1L);
        lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(task.m_body.size()));
        lib->easy_setopt(curl, CURLOPT_READFUNCTION, onRead);
        lib->easy_setopt(curl, CURLOPT_READDATA, &t);
        lib->easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, onSockopt);
        lib->easy_setopt(curl, CURLOPT_SOCKOPTDATA, &t);
        lib->easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
        lib->easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &t);
        // The body goes out at once, without waiting for "100 Continue".
        headers = lib->slist_append(headers, "Expect:");
        lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }

    const CURLcode code = lib->easy_perform(curl);
    // The last acknowledgements may arrive after curl's last progress call; the connection
    // is still open here.
    if (code == CURLE_OK && task.kind() == UrlTransferTask::Kind::Upload && !task.isCancelled()) {
        curl_off_t ulnow = 0;
        lib->easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &ulnow);
        reportSent(&t, bodyAcknowledged(&t, ulnow), curl_off_t(task.m_body.size()));
    }
    long status = 0;
    lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    task.m_statusCode = status;
    if (code != CURLE_OK) {
        failed = true;
        error.cancelled = task.isCancelled();
        error.text = error.cancelled ? QStringLiteral("cancelled")
                                     : QString::fromUtf8(lib->easy_strerror(code));
    }
    lib->easy_cleanup(curl);
    if (headers) lib->slist_free_all(headers);

    if (!failed && task.kind() == UrlTransferTask::Kind::Download) {
        if (t.file) t.file->flush();
        m_delegate->URLSession_downloadTask_didFinishDownloadingToURL(
            this, &task, t.file ? t.file->fileName() : QString());
    }
    m_delegate->URLSession_task_didCompleteWithError(this, &task, failed ? &error : nullptr);
}

}  // namespace platform
