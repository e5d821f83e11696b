#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace peers {

// An HTTP listener on loopback that stand-ins mount their routes on. Several stand-ins can
// share one listener (the account service and the test-server list share a port).
class HttpStandIn {
public:
    HttpStandIn();
    ~HttpStandIn();
    HttpStandIn(const HttpStandIn&) = delete;
    HttpStandIn& operator=(const HttpStandIn&) = delete;

    httplib::Server& server() { return *m_server; }

    // Binds (port 0: a free one) and serves on a thread of its own. Returns the port, or -1.
    int start(const std::string& address = "127.0.0.1", int port = 0);
    void stop();
    int port() const { return m_port; }
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::string m_address;
    int m_port = -1;
};

}  // namespace peers
