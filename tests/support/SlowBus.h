#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A relay in front of the session bus whose answers can be held back: the real Secret
// Service behind a link that delivers late. start() points DBUS_SESSION_BUS_ADDRESS at the
// relay; call it before anything opens the bus. While held, what the app sends goes on at
// once and the bus acts on it, but nothing the bus sends back arrives until release.
// While writes are held, the app's requests to create an item wait in the relay, and what
// the app sends after them goes on ahead.
class SlowBus {
public:
    SlowBus() = default;
    ~SlowBus();
    SlowBus(const SlowBus&) = delete;
    SlowBus& operator=(const SlowBus&) = delete;

    // False when there is no session bus to stand in front of.
    bool start();
    bool started() const { return m_listen >= 0; }
    void hold();
    void holdWrites();
    // Ends both holds; held writes reach the bus first.
    void release();
    // Writes the relay holds now.
    int writesWaiting() const { return m_writesWaiting; }

private:
    struct Link {
        int app;
        int bus;
        // The app's side, cut into messages once its authentication is over.
        bool begun = false;
        std::string tail;     // the last bytes before BEGIN, for a line cut in two reads
        std::string partial;  // a message not read whole yet
        std::vector<std::string> heldWrites;
    };
    bool passFromApp(Link& l);
    bool sendHeldWrites(Link& l);
    void run();
    void wake();
    int connectUpstream() const;

    std::string m_upstream;  // the bus's socket address
    bool m_abstract = false;
    std::string m_dir;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_writesHeld{false};
    std::atomic<int> m_writesWaiting{0};
    std::atomic<bool> m_stop{false};
    std::vector<Link> m_links;  // the relay thread's own
    std::thread m_thread;
};

}  // namespace testsupport
