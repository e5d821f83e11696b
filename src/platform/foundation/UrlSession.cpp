/*
 * Performs HTTP requests through libcurl, reached as Curl::library(), with one easy handle per
 * request. sendSynchronousRequest blocks its caller; DataTask::resume runs it on a detached thread
 * and calls the completion on that thread. Bodies are capped at kMaxBodyBytes, and a cancel flag
 * is polled through curl's progress callback.
 */
#include "platform/foundation/UrlSession.h"

#include <thread>

#include "platform/foundation/Curl.h"

namespace platform {

namespace {

struct Body {
    QByteArray bytes;
    bool tooLarge = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    // The subtraction cannot go negative because the body never exceeds the cap; with 10 bytes of
    // room left, a 12-byte chunk is refused as a whole.
    if (n > size_t(UrlSession::kMaxBodyBytes - body->bytes.size())) {
        body->tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    body->bytes.append(data, qsizetype(n));
    return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* cancelled = static_cast<const std::atomic<bool>*>(user);
    // A nonzero return makes curl abort the transfer; a null flag never cancels.
    return cancelled && cancelled->load() ? 1 : 0;
}

}  // namespace

UrlSession& UrlSession::shared() {
    static UrlSession session;
    return session;
}

UrlResponse UrlSession::sendSynchronousRequest(const UrlRequest& request,
                                               const std::atomic<bool>* cancelled) {
    UrlResponse response;
    const Curl* lib = Curl::library();
    CURL* curl = lib ? lib->easy_init() : nullptr;
    if (!curl) {
        response.errorText =
            lib ? QStringLiteral("no curl handle") : QStringLiteral("libcurl unavailable");
        return response;
    }
    const QByteArray url = request.url.toEncoded();
    lib->easy_setopt(curl, CURLOPT_URL, url.constData());
    // Needed for use from worker threads, where curl must not rely on signals for its timeouts.
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    Body body;
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // A declared length over the cap fails before any of the body is read.
    lib->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxBodyBytes));
    // No proxy is used for any host.
    lib->easy_setopt(curl, CURLOPT_NOPROXY, "*");
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.timeoutInterval > 0)
        lib->easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeoutInterval * 1000.0));
    // Progress reporting must be on, or the cancel callback is never called.
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, cancelled);
    if (request.method == "POST") {
        lib->easy_setopt(curl, CURLOPT_POST, 1L);
        lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        // The size is set first so the body may hold zero bytes; curl copies it, so it need not
        // outlive this call.
        lib->easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    } else if (request.method != "GET") {
        lib->easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    const CURLcode code = lib->easy_perform(curl);
    // Transport success only: an HTTP error status still arrives here, with its code in
    // statusCode.
    if (code == CURLE_OK) {
        response.transportOk = true;
        response.body = std::move(body.bytes);
        lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
    } else if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.errorText =
            QStringLiteral("response body larger than %1 bytes").arg(kMaxBodyBytes);
    } else {
        response.errorText = QString::fromUtf8(lib->easy_strerror(code));
    }
    lib->easy_cleanup(curl);
    return response;
}

std::shared_ptr<DataTask> UrlSession::dataTask(UrlRequest request,
                                               std::function<void(const UrlResponse&)> completion) {
    auto task = std::make_shared<DataTask>();
    task->m_request = std::move(request);
    task->m_completion = std::move(completion);
    return task;
}

void DataTask::resume() {
    // exchange makes any second resume a no-op, even from another thread.
    if (m_started.exchange(true)) return;
    // The worker keeps the task alive until its completion has run.
    std::thread([this, self = shared_from_this()] {
        const UrlResponse response = UrlSession::sendSynchronousRequest(m_request, &m_cancelled);
        if (m_completion) m_completion(response);
    }).detach();
}

}  // namespace platform
