#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "peers/HttpStandIn.h"

namespace peers {

// A test server of the speed test: GET ".../random4000x4000.jpg" sends a large generated
// body, and a POST to any other path is read and thrown away. Both can be held to a rate, so
// that a test run has a known truth.
class SpeedTestServer {
public:
    static constexpr long long kDefaultBodySize = 32ll * 1024 * 1024;

    SpeedTestServer();
    ~SpeedTestServer();

    // Loopback only; port 0 takes a free one. Returns the port, or -1.
    int start(const std::string& address = "127.0.0.1", int port = 0);
    void stop();
    int port() const { return m_http.port(); }
    std::string baseUrl() const { return m_http.baseUrl(); }
    // The url a server list names for this server: its upload address.
    std::string uploadUrl() const { return baseUrl() + "/speedtest/upload.php"; }

    // KB/s (1 KB = 1024 bytes) for each download and each upload; 0: as fast as it goes.
    void setRateKBps(int rate) { m_rate = rate; }
    int rateKBps() const { return m_rate; }
    void setBodySize(long long bytes) { m_bodySize = bytes; }

    int downloadsStarted() const { return m_downloads; }
    int uploadsReceived() const { return m_uploads; }  // bodies read to their end
    long long lastUploadSize() const { return m_lastUploadSize; }
    bool lastUploadAllOnes() const { return m_lastUploadAllOnes; }
    std::string lastUploadPath() const;
    std::string lastDownloadPath() const;

private:
    void mount(httplib::Server& server);

    HttpStandIn m_http;
    std::atomic<int> m_rate{0};
    std::atomic<long long> m_bodySize{kDefaultBodySize};
    std::atomic<int> m_downloads{0};
    std::atomic<int> m_uploads{0};
    std::atomic<long long> m_lastUploadSize{0};
    std::atomic<bool> m_lastUploadAllOnes{false};
    mutable std::mutex m_mutex;
    std::string m_lastUploadPath, m_lastDownloadPath;
};

}  // namespace peers
