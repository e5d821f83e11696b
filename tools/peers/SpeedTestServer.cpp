#include "peers/SpeedTestServer.h"

#include <sys/socket.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kChunk = 16 * 1024;

// A block of noise the body repeats: a picture's bytes, as far as a speed test can tell.
const std::vector<char>& noise() {
    static const std::vector<char> block = [] {
        std::vector<char> b(256 * 1024);
        std::mt19937 gen(4000);
        for (auto& c : b) c = char(gen() & 0xff);
        b[0] = char(0xff);  // a JPEG's start marker
        b[1] = char(0xd8);
        return b;
    }();
    return block;
}

// Sleeps until `bytes` at `rate` KB/s have had their time since `start`.
void pace(Clock::time_point start, long long bytes, int rate) {
    if (rate <= 0) return;
    const auto due = start + std::chrono::microseconds(bytes * 1000000ll / (rate * 1024ll));
    std::this_thread::sleep_until(due);
}

}  // namespace

SpeedTestServer::SpeedTestServer() {
    mount(m_http.server());
}

SpeedTestServer::~SpeedTestServer() {
    stop();
}

int SpeedTestServer::start(const std::string& address, int port) {
    const int bound = m_http.start(address, port);
    // A stop() before the listener runs would be lost, and its join would wait for ever.
    while (bound > 0 && !m_http.server().is_running()) std::this_thread::yield();
    return bound;
}

void SpeedTestServer::stop() {
    m_http.stop();
}

std::string SpeedTestServer::lastUploadPath() const {
    std::lock_guard lock(m_mutex);
    return m_lastUploadPath;
}

std::string SpeedTestServer::lastDownloadPath() const {
    std::lock_guard lock(m_mutex);
    return m_lastDownloadPath;
}

void SpeedTestServer::mount(httplib::Server& server) {
    // Small socket buffers, so that what a client counts as sent has reached this server
    // rather than a buffer on the way.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        int buffer = 64 * 1024;
        setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
        setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
    });

    server.Get(R"(.*/random4000x4000\.jpg)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   ++m_downloads;
                   {
                       std::lock_guard lock(m_mutex);
                       m_lastDownloadPath = req.path;
                   }
                   const long long size = m_bodySize;
                   const auto start = Clock::now();
                   res.set_content_provider(
                       size_t(size), "image/jpeg",
                       [this, start](size_t offset, size_t length, httplib::DataSink& sink) {
                           const auto& block = noise();
                           const size_t at = offset % block.size();
                           // At low rates smaller pieces, about 20 ms' worth, so the body trickles
                           // evenly.
                           const int rate = m_rate;
                           const size_t piece =
                               rate > 0 ? std::max<size_t>(64, size_t(rate) * 1024 / 50) : kChunk;
                           const size_t n = std::min({length, kChunk, piece, block.size() - at});
                           pace(start, (long long)(offset + n), rate);
                           return sink.write(block.data() + at, n);
                       });
               });

    server.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& content) {
        {
            std::lock_guard lock(m_mutex);
            m_lastUploadPath = req.path;
        }
        const auto start = Clock::now();
        long long received = 0;
        bool allOnes = true;
        const bool complete = content([&](const char* data, size_t length) {
            for (size_t i = 0; i < length && allOnes; ++i) allOnes = data[i] == '1';
            received += (long long)length;
            pace(start, received, m_rate);
            return true;
        });
        if (complete) {
            m_lastUploadSize = received;
            m_lastUploadAllOnes = allOnes;
            ++m_uploads;
        }
        res.set_content("size=" + std::to_string(received), "text/plain");
    });
}

}  // namespace peers
