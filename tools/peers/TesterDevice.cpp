/*
 * Stands in for a tester device on a TCP port. A serve thread accepts connections and gives each
 * one a worker thread that reads one command, records it, and looks up its reply: first in the
 * scripts set by verb, otherwise from built-in answers. A reply can be held until release() is
 * called. After "StartVC", the worker also opens a connection back to a loopback address and sends
 * report chunks. stop() wakes the serve thread through a pipe, releases held replies and joins
 * every thread. One mutex guards settings, scripts, commands and the worker list.
 */
#include "peers/TesterDevice.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace peers {

namespace {
const char kInfoPrefix[] = "KVTIPC-INFO-1";      // 13 characters
const char kStreamPrefix[] = "KVTIPC-STREAM-1";  // 15 characters
const char kSuffix[] = "END";                    // 3 characters

// Loops because send may write only part of the bytes. MSG_NOSIGNAL makes a peer that has closed
// give an error instead of SIGPIPE. Returns false on an error or a zero-byte send.
bool sendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}
}  // namespace

TesterDevice::TesterDevice() = default;

TesterDevice::~TesterDevice() {
    stop();
}

// For example, infoEnvelope("{}") is the 13-character prefix, then "{}\r\n", then "END": 20
// characters.
std::string TesterDevice::infoEnvelope(const std::string& json) {
    // The device ends its JSON with a line break inside the envelope.
    return kInfoPrefix + json + "\r\n" + kSuffix;
}

std::string TesterDevice::streamEnvelope(const std::string& json) {
    return kStreamPrefix + json + "\r\n" + kSuffix;
}

std::string TesterDevice::defaultInfoJson() {
    return R"({"DHCP":"On","IpAddr":"203.0.113.64","Gateway":"203.0.113.1",)"
           R"("Mask":"255.255.255.0","Mac":"00:1A:2B:3C:4D:5E","Model":"KVT-IPC200",)"
           R"("Firmware":"V2.1.3","Hardware":"V1.0","SN":"KVT20160312001"})";
}

int TesterDevice::start(const std::string& address, int port) {
    // A second start() while running keeps the current socket and returns its port.
    if (m_listen >= 0) return m_port;
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) return -1;
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    // The wake pipe is made here, so it exists only while listening; stop() writes to it to end
    // serve()'s poll.
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1 ||
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 ||
        ::listen(m_listen, 64) < 0 || ::pipe2(m_wake, O_CLOEXEC) < 0) {
        ::close(m_listen);
        m_listen = -1;
        return -1;
    }
    // With port 0 the system chooses the port, so it is read back from the bound socket.
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Reset so that serve() and its workers run again after a stop.
    m_stopping = false;
    m_thread = std::thread([this] { serve(); });
    return m_port;
}

void TesterDevice::stop() {
    if (m_listen < 0) return;
    m_stopping = true;
    if (m_wake[1] >= 0) (void)!::write(m_wake[1], "x", 1);
    // The serve thread is joined first, so no new worker can be added after the list is swapped
    // out below.
    if (m_thread.joinable()) m_thread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Raising the release count, together with m_stopping, wakes workers that are waiting on a
        // held reply, so the joins below can finish.
        ++m_releaseCount;
    }
    m_released.notify_all();
    std::vector<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (auto& w : workers) w.thread.join();
    ::close(m_listen);
    m_listen = -1;
    for (int& fd : m_wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void TesterDevice::setCredentials(const std::string& user, const std::string& password) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_user = user;
    m_password = password;
}

void TesterDevice::setStreamUrlBase(const std::string& base) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streamBase = base;
}

// nullopt removes the script, so the verb goes back to its built-in reply.
void TesterDevice::setReply(const std::string& verb, std::optional<Reply> reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (reply)
        m_scripts[verb] = *reply;
    else
        m_scripts.erase(verb);
}

void TesterDevice::setReportPort(int port) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reportPort = port;
}

void TesterDevice::setReportHost(const std::string& host) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reportHost = host;
}

// nullopt means no report connection after StartVC. An empty vector still connects but sends
// nothing.
void TesterDevice::setReports(std::optional<std::vector<std::string>> chunks) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reports = std::move(chunks);
}

// The last chunk starts with '-', which makes sendReports() keep the connection open afterwards
// until the app closes it.
std::vector<std::string> TesterDevice::defaultReports() {
    return {R"({"Voltage":12.1,"Current":0.35})", R"({"Voltage":"12.0","Current":"0.36"})", "-"};
}

void TesterDevice::sendReports(uint32_t peerAddress) {
    // Settings are copied under the lock, and the network work below runs without it, so setters
    // and release() are not blocked for seconds.
    std::optional<std::vector<std::string>> chunks;
    std::string host;
    int port = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        chunks = m_reports;
        host = m_reportHost;
        port = m_reportPort;
    }
    if (!chunks) return;
    sockaddr_in addr{};
    // With no host set, the reports go back to the address taken from accept; a zero address (not
    // IPv4) sends nothing.
    if (host.empty()) {
        if (peerAddress == 0) return;
        addr.sin_addr.s_addr = peerAddress;
    } else if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        return;
    }
    // A stand-in never dials out of the machine.
    if ((ntohl(addr.sin_addr.s_addr) >> 24) != 127) return;
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // Only a connect that succeeds is counted here, while m_reportsFinished counts every attempt
    // that got a socket.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        ++m_reportConnections;
        for (size_t i = 0; i < chunks->size() && !m_stopping; ++i) {
            // Apart in time, so each report reaches the app in a receive of its own.
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(40));
            if (!sendAll(fd, (*chunks)[i])) break;
        }
        // Waits up to 5 s, as 50 polls of 100 ms, reading and discarding data until the app closes
        // or an error occurs, so that the app is the side that closes first.
        if (!chunks->empty() && chunks->back().rfind('-', 0) == 0) {
            pollfd p{fd, POLLIN, 0};
            for (int waited = 0; waited < 5000 && !m_stopping; waited += 100) {
                if (::poll(&p, 1, 100) <= 0) continue;
                char buf[256];
                if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
            }
        }
    }
    ::close(fd);
    ++m_reportsFinished;
}

// Each call lets go of every reply held at that moment. A call made before a command was recorded
// does not release that command, because its worker compares against the count it saw then.
void TesterDevice::release() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_releaseCount;
    }
    m_released.notify_all();
}

std::vector<std::string> TesterDevice::commands() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

void TesterDevice::clearCommands() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

// Any other name returns false and leaves the scripts unchanged.
bool TesterDevice::applyScript(const std::string& name) {
    if (name == "info-too-short") {
        // 16 characters: nothing left between the envelope's ends.
        setReply("Info", Reply{{std::string(kInfoPrefix) + kSuffix}});
    } else if (name == "info-not-utf8") {
        setReply("Info", Reply{{infoEnvelope("{\"DHCP\":\"\xff\xfe\"}")}});
    } else if (name == "info-array") {
        setReply("Info", Reply{{infoEnvelope("[" + defaultInfoJson() + "]")}});
    } else if (name == "info-1500") {
        std::string json = defaultInfoJson();
        json.pop_back();
        json += ",\"Pad\":\"";
        // The length of the envelope with an empty pad, so that the pad below makes the whole
        // reply exactly 1500 characters, sent as two 750-character pieces 40 ms apart.
        const size_t fixed = infoEnvelope(json + "\"}").size();
        json += std::string(1500 - fixed, 'x') + "\"}";
        const std::string whole = infoEnvelope(json);
        setReply("Info", Reply{{whole.substr(0, 750), whole.substr(750)}});
    } else if (name == "login-ok-201") {
        setReply("login", Reply{{"Ok -201"}});
    } else {
        return false;
    }
    return true;
}

void TesterDevice::serve() {
    while (!m_stopping) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A failed poll, for example one interrupted by a signal, is retried.
        if (::poll(fds, 2, -1) < 0) continue;
        // Any event on the wake pipe ends the loop, even if a connection is also waiting.
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        // The app's address, kept from the accept: the reports dial back to it even when the
        // app has dropped the command connection as soon as it had its reply.
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int fd =
            ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Kept in network byte order, as sendReports() expects.
        const uint32_t peerAddress = peer.sin_family == AF_INET ? peer.sin_addr.s_addr : 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Finished connections are joined as new ones come, so a long demo keeps no dead threads.
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (!*it->done) {
                ++it;
                continue;
            }
            it->thread.join();
            it = m_workers.erase(it);
        }
        // The flag is shared by the thread and its list entry, so the reaping loop above can see
        // when the worker has finished.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_workers.push_back({std::thread([this, fd, peerAddress, done] {
                                 handle(fd, peerAddress);
                                 *done = true;
                             }),
                             done});
    }
}

// "PTZ/Left" gives "PTZ", "Info" (no slash) gives "Info", and any command starting with "User="
// gives "login".
std::string TesterDevice::verbOf(const std::string& command) {
    if (command.rfind("User=", 0) == 0) return "login";
    return command.substr(0, command.find('/'));
}

TesterDevice::Reply TesterDevice::replyFor(const std::string& command) {
    const std::string verb = verbOf(command);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A script for the verb overrides every built-in answer, including the password check.
    if (auto it = m_scripts.find(verb); it != m_scripts.end()) return it->second;
    if (verb == "login") {
        // "User=%s/Password=%s"
        const std::string sep = "/Password=";
        const size_t at = command.find(sep);
        // A login without the separator is answered "-202".
        if (at == std::string::npos) return {{"-202"}};
        // 5 is the length of "User=". For "User=admin/Password=123", at is 10, so the user is
        // "admin" and the password is "123".
        const std::string user = command.substr(5, at - 5);
        const std::string password = command.substr(at + sep.size());
        return {{(user == m_user && password == m_password) ? "Ok" : "-201"}};
    }
    if (verb == "Info") return {{infoEnvelope(defaultInfoJson())}};
    if (verb == "SubStream")
        return {
            {streamEnvelope(R"({"Resolution":"640x360","Url":")" + m_streamBase + R"(/sub"})")}};
    if (verb == "MainStream")
        return {
            {streamEnvelope(R"({"Resolution":"1920x1080","Url":")" + m_streamBase + R"(/main"})")}};
    if (verb == "StartVC" || verb == "StopVC" || verb == "Left" || verb == "Up" ||
        verb == "Right" || verb == "Down" || verb == "Stop")
        return {{"Ok"}};
    // An empty reply has no pieces, so handle() sends nothing.
    return {};  // unknown: the connection just closes
}

void TesterDevice::log(const std::string& command) {
    if (!m_logging) return;
    std::string shown = command;
    if (verbOf(command) == "login") {
        const size_t at = command.find("/Password=");
        // The password text is cut from the log line; if the separator is missing, the whole
        // command is shown.
        shown = "login " + command.substr(0, at) + " (password withheld)";
    }
    std::printf("tester: %s\n", shown.c_str());
    std::fflush(stdout);
}

void TesterDevice::handle(int fd, uint32_t peerAddress) {
    ++m_open;
    // One command per connection, written by the app in one piece.
    std::string command;
    pollfd p{fd, POLLIN, 0};
    // Waits about 5 s in 100 ms polls, so that stop() is noticed within one poll.
    for (int waited = 0; waited < 5000 && !m_stopping; waited += 100) {
        if (::poll(&p, 1, 100) > 0) {
            char buf[2048];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // Only the first receive is kept, up to 2048 bytes. A peer that closes without sending
            // leaves the command empty, and nothing is recorded.
            if (n > 0) command.assign(buf, size_t(n));
            break;
        }
    }
    if (!command.empty()) {
        unsigned seen = 0;
        {
            // A release that comes once the command is seen lets a held reply go.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands.push_back(command);
            // The count is taken under the same lock that records the command, so a release() made
            // after a test sees the command applies to this reply.
            seen = m_releaseCount;
        }
        log(command);
        Reply reply = replyFor(command);
        if (reply.hold) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Also ends on stop; the send loop below then sends nothing because m_stopping is set.
            m_released.wait(lock, [&] { return m_releaseCount != seen || m_stopping; });
        }
        for (size_t i = 0; i < reply.pieces.size() && !m_stopping; ++i) {
            // Pieces go out 40 ms apart, so each tends to arrive in a receive of its own.
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(40));
            if (!sendAll(fd, reply.pieces[i])) break;
        }
        if (verbOf(command) == "StartVC" && !m_stopping) {
            ::shutdown(fd, SHUT_WR);  // the reply is complete; the app reads its end
            // Runs in this worker thread before the command socket is closed, so m_open still
            // counts the connection while reports are sent.
            sendReports(peerAddress);
        }
    }
    ::close(fd);
    --m_open;
}

}  // namespace peers
