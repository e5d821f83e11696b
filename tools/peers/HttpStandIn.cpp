/*
 * Owns one httplib server, binds it to an address and runs its accept loop on a thread of its own.
 * Routes are added through server(). start returns the bound port, and stop ends the loop and
 * joins the thread; the destructor calls stop.
 */
#include "peers/HttpStandIn.h"

#include <chrono>

namespace peers {

HttpStandIn::HttpStandIn() : m_server(std::make_unique<httplib::Server>()) {}

HttpStandIn::~HttpStandIn() { stop(); }

int HttpStandIn::start(const std::string& address, int port) {
    m_address = address;
    if (port == 0) {
        // With port 0 the library picks a free port and returns it, or -1.
        m_port = m_server->bind_to_any_port(address);
    } else {
        // A fixed port is reported as given when the bind succeeds.
        m_port = m_server->bind_to_port(address, port) ? port : -1;
    }
    if (m_port < 0) return -1;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Serving before returning: a stop() that came before the loop started would never end it.
    for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Returns after at most about two seconds even if the loop has not yet reported running.
    return m_port;
}

void HttpStandIn::stop() {
    // The loop must be told to stop first, or the join below would wait on a thread still serving.
    if (m_server) m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

std::string HttpStandIn::baseUrl() const {
    return "http://" + m_address + ":" + std::to_string(m_port);
}

}  // namespace peers
