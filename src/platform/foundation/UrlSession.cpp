#include "platform/foundation/UrlSession.h"

#include <curl/curl.h>

#include <thread>

namespace platform {

namespace {

// libcurl's global state is set up once and never torn down: request threads are detached
// and may still be inside libcurl while the process exits.
void ensureCurl() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    Q_UNUSED(done);
}

struct Body {
    QByteArray bytes;
    bool tooLarge = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    if (n > size_t(UrlSession::kMaxBodyBytes - body->bytes.size())) {
        body->tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    body->bytes.append(data, qsizetype(n));
    return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* cancelled = static_cast<const std::atomic<bool>*>(user);
    return cancelled && cancelled->load() ? 1 : 0;
}

}  // namespace

UrlSession& UrlSession::shared() {
    static UrlSession session;
    return session;
}

UrlResponse UrlSession::sendSynchronousRequest(const UrlRequest& request,
                                               const std::atomic<bool>* cancelled) {
    ensureCurl();
    UrlResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.errorText = QStringLiteral("no curl handle");
        return response;
    }
    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    Body body;
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // A declared length over the cap fails before any of the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.timeoutInterval > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeoutInterval * 1000.0));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancelled);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        response.transportOk = true;
        response.body = std::move(body.bytes);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
    } else if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.errorText =
            QStringLiteral("response body larger than %1 bytes").arg(kMaxBodyBytes);
    } else {
        response.errorText = QString::fromUtf8(curl_easy_strerror(code));
    }
    curl_easy_cleanup(curl);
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
    if (m_started.exchange(true)) return;
    // The worker keeps the task alive until its completion has run.
    std::thread([this, self = shared_from_this()] {
        const UrlResponse response = UrlSession::sendSynchronousRequest(m_request, &m_cancelled);
        if (m_completion) m_completion(response);
    }).detach();
}

}  // namespace platform
