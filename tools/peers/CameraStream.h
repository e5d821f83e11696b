#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "peers/HttpStandIn.h"

namespace peers {

// The camera's stream behind the tester: Motion JPEG over HTTP (multipart/x-mixed-replace),
// a few small generated pictures in a loop, on every path ("/sub", "/main").
class CameraStream {
public:
    CameraStream();
    ~CameraStream();
    CameraStream(const CameraStream&) = delete;
    CameraStream& operator=(const CameraStream&) = delete;

    // Binds (port 0: a free one) and serves on threads of its own. Returns the port, or -1.
    int start(const std::string& address = "127.0.0.1", int port = 0);
    void stop();
    int port() const { return m_http.port(); }
    std::string baseUrl() const { return m_http.baseUrl(); }
    // Stream connections opened so far.
    int connections() const { return m_connections->load(); }

private:
    HttpStandIn m_http;
    std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> m_connections = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::vector<std::string>> m_frames;
};

}  // namespace peers
