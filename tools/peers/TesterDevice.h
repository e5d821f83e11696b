#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace peers {

// The IP-camera tester's command port: one command per connection, the reply written in one
// piece, then the connection closes. Replies can be scripted per command for tests and demos.
class TesterDevice {
public:
    // A scripted reply: the pieces go out one after the other (a short pause between them),
    // then the connection closes. With `hold`, nothing goes out until release().
    struct Reply {
        std::vector<std::string> pieces;
        bool hold = false;
    };

    TesterDevice();
    ~TesterDevice();
    TesterDevice(const TesterDevice&) = delete;
    TesterDevice& operator=(const TesterDevice&) = delete;

    // Binds (port 0: a free one) and serves on a thread of its own. Returns the port, or -1.
    int start(const std::string& address = "127.0.0.1", int port = 0);
    void stop();
    int port() const { return m_port; }

    // The camera login the device accepts.
    void setCredentials(const std::string& user, const std::string& password);
    // Where the stream replies point ("SubStream" gets base + "/sub", "MainStream" + "/main").
    void setStreamUrlBase(const std::string& base);
    // Verbs: "login", "Info", "SubStream", "MainStream", "StartVC", "StopVC", "Left", "Up",
    // "Right", "Down", "Stop". A scripted reply stands until cleared with std::nullopt.
    void setReply(const std::string& verb, std::optional<Reply> reply);
    // Sends the replies that were held back.
    void release();
    // When set, every command (the password left out) is printed to stdout.
    void setLogging(bool on) { m_logging = on; }

    // Commands received so far, in arrival order, as sent.
    std::vector<std::string> commands() const;
    void clearCommands();
    // Connections currently open on the device side.
    int openConnections() const { return m_open.load(); }

    // Voltage and current reports: once it has answered "StartVC", the device connects to the
    // app's report port and sends each chunk in one piece, a short pause between them. The
    // host is the commanding client's address unless set; only loopback hosts are dialled.
    // With std::nullopt the device answers "StartVC" but never connects.
    void setReportPort(int port);
    void setReportHost(const std::string& host);
    void setReports(std::optional<std::vector<std::string>> chunks);
    static std::vector<std::string> defaultReports();
    // Report connections made so far.
    int reportConnections() const { return m_reportConnections.load(); }
    // Report connections finished: after a closing "-" chunk, once the app has closed its end
    // (or a few seconds have passed); otherwise once the device has closed its own.
    int reportsFinished() const { return m_reportsFinished.load(); }

    // Named scripts for demos: "info-too-short", "info-not-utf8", "info-array", "info-1500",
    // "login-ok-201". False for an unknown name.
    bool applyScript(const std::string& name);

    // The reply envelopes: 13 (device data) or 15 (stream data) characters before the JSON
    // object and 3 after it.
    static std::string infoEnvelope(const std::string& json);
    static std::string streamEnvelope(const std::string& json);
    static std::string defaultInfoJson();

private:
    void serve();
    // `peerAddress`: the app's IPv4 address in network order, 0 when unknown.
    void handle(int fd, uint32_t peerAddress);
    static std::string verbOf(const std::string& command);
    Reply replyFor(const std::string& command);
    void log(const std::string& command);
    void sendReports(uint32_t peerAddress);

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = -1;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_logging{false};
    std::atomic<int> m_open{0};
    std::atomic<int> m_reportConnections{0};
    std::atomic<int> m_reportsFinished{0};

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    unsigned m_releaseCount = 0;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> m_workers;
    std::vector<std::string> m_commands;
    std::map<std::string, Reply> m_scripts;
    std::string m_user = "admin";
    std::string m_password = "80697";
    std::string m_streamBase = "http://127.0.0.1:8554";
    int m_reportPort = 12346;
    std::string m_reportHost;
    std::optional<std::vector<std::string>> m_reports = defaultReports();
};

}  // namespace peers
