/*
 * Runs a relay between the app and the session bus on a thread of its own. start() listens on a
 * fresh socket in a private temporary directory and repoints DBUS_SESSION_BUS_ADDRESS at it. Each
 * accepted app connection is paired with a new upstream connection. run() polls every pair and
 * copies the bytes both ways. While held, the bus's end is not read. While writes are held, whole
 * item-creation calls are set aside until release. hold(), holdWrites() and release() only change
 * atomic flags and write to a wake pipe, so the blocked poll loop rebuilds its poll set and
 * notices the change.
 */
#include "support/SlowBus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

// The address of "unix:path=…" or "unix:abstract=…", the first of a list.
bool parseAddress(const std::string& address, std::string* where, bool* abstract) {
    for (const char* key : {"unix:path=", "unix:abstract="}) {
        // Only the first key found is used. The value runs up to the next ',' or ';', or to the
        // end of the string.
        const size_t at = address.find(key);
        if (at == std::string::npos) continue;
        const size_t start = at + std::strlen(key);
        const size_t end = address.find_first_of(",;", start);
        *where = address.substr(start, end == std::string::npos ? end : end - start);
        *abstract = std::strcmp(key, "unix:abstract=") == 0;
        return !where->empty();
    }
    return false;
}

sockaddr_un unixAddress(const std::string& where, bool abstract, socklen_t* length) {
    // An abstract address starts with a NUL byte, and the length counts it. The copy is capped two
    // bytes short of sun_path to leave room for that byte.
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const size_t n = std::min(where.size(), sizeof(a.sun_path) - 2);
    std::memcpy(a.sun_path + (abstract ? 1 : 0), where.data(), n);
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + n + (abstract ? 1 : 0));
    return a;
}

bool writeAll(int to, const char* data, size_t n) {
    for (size_t sent = 0; sent < n;) {
        const ssize_t m = ::write(to, data + sent, n - sent);
        // A zero or failed write counts as the peer having gone.
        if (m <= 0) return false;
        sent += size_t(m);
    }
    return true;
}

// Moves what `from` has to `to`; false when either end has gone.
bool pass(int from, int to) {
    char buf[65536];
    const ssize_t n = ::read(from, buf, sizeof buf);
    if (n <= 0) return false;
    return writeAll(to, buf, size_t(n));
}

uint32_t readU32(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    // A first byte of 'B' marks a big-endian D-Bus message; otherwise the value is read
    // little-endian.
    if (b[0] == 'B')
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The length of the D-Bus message at the start of `b`, or 0 while it is not whole: the fixed
// 16 bytes, the header fields padded to 8, then the body.
size_t wholeMessage(const std::string& b) {
    if (b.size() < 16) return 0;
    const size_t fields = readU32(b, 12);
    // For example, 13 bytes of header fields pad to 16, and with a 20-byte body the total is 16 +
    // 16 + 20 = 52.
    const size_t total = 16 + ((fields + 7) & ~size_t(7)) + readU32(b, 4);
    return b.size() >= total ? total : 0;
}

// A method call whose header names the Secret Service's item creation.
bool createsItem(const std::string& message) {
    // A type byte of 1 is a method call. The check looks for the name anywhere in the header
    // fields.
    if (message.size() < 16 || message[1] != 1) return false;
    const size_t fields = readU32(message, 12);
    return message.substr(16, fields).find("CreateItem") != std::string::npos;
}

}  // namespace

SlowBus::~SlowBus() {
    if (!started()) return;
    // The stop flag plus the wake byte break the thread out of poll. It is joined before closing
    // the descriptors it uses.
    m_stop = true;
    wake();
    if (m_thread.joinable()) m_thread.join();
    for (const Link& l : m_links) {
        ::close(l.app);
        ::close(l.bus);
    }
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    ::unlink((m_dir + "/bus").c_str());
    ::rmdir(m_dir.c_str());
}

bool SlowBus::start() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Without a unix session bus address there is nothing to relay to. m_listen then stays -1, so
    // started() is false and the destructor does nothing.
    if (!address || !parseAddress(address, &m_upstream, &m_abstract)) return false;
    char dir[] = "/tmp/talvor-slowbus-XXXXXX";
    if (!::mkdtemp(dir)) return false;
    m_dir = dir;
    const std::string path = m_dir + "/bus";
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    const sockaddr_un a = unixAddress(path, false, &length);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<const sockaddr*>(&a), length) != 0 ||
        ::listen(m_listen, 16) != 0 || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (m_listen >= 0) ::close(m_listen);
        m_listen = -1;
        return false;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
    m_thread = std::thread([this] { run(); });
    return true;
}

void SlowBus::hold() {
    m_held = true;
    wake();
}

void SlowBus::holdWrites() {
    m_writesHeld = true;
    wake();
}

void SlowBus::release() {
    m_writesHeld = false;
    m_held = false;
    wake();
}

bool SlowBus::passFromApp(Link& l) {
    char buf[65536];
    const ssize_t n = ::read(l.app, buf, sizeof buf);
    if (n <= 0) return false;
    std::string in(buf, size_t(n));
    if (!l.begun) {
        // The authentication's lines go on as they come, up to and with "BEGIN\r\n".
        const std::string seen = l.tail + in;
        const size_t at = seen.find("BEGIN\r\n");
        if (at == std::string::npos) {
            // Keeping the last 6 bytes is enough to catch a 7-byte marker cut anywhere.
            l.tail = seen.substr(seen.size() > 6 ? seen.size() - 6 : 0);
            return writeAll(l.bus, in.data(), in.size());
        }
        // seen begins with the tail, so this is where the marker ends within in. For example, with
        // tail "xx\r\nBE" and in "GIN\r\n…", at is 4 and upTo is 4 + 7 − 6 = 5.
        const size_t upTo = at + 7 - l.tail.size();
        if (!writeAll(l.bus, in.data(), upTo)) return false;
        l.begun = true;
        in.erase(0, upTo);
    }
    l.partial += in;
    // Only whole messages are passed on, and a trailing part waits in partial for the next read.
    while (const size_t length = wholeMessage(l.partial)) {
        std::string message = l.partial.substr(0, length);
        l.partial.erase(0, length);
        // Held calls are counted in m_writesWaiting, and later messages go on ahead of them.
        if (m_writesHeld && createsItem(message)) {
            l.heldWrites.push_back(std::move(message));
            ++m_writesWaiting;
            continue;
        }
        if (!writeAll(l.bus, message.data(), message.size())) return false;
    }
    return true;
}

bool SlowBus::sendHeldWrites(Link& l) {
    for (const std::string& message : l.heldWrites)
        if (!writeAll(l.bus, message.data(), message.size())) return false;
    // The count drops only after every held message has been written.
    m_writesWaiting -= int(l.heldWrites.size());
    l.heldWrites.clear();
    return true;
}

void SlowBus::wake() {
    const char c = 0;
    (void)!::write(m_wake[1], &c, 1);
}

int SlowBus::connectUpstream() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    const sockaddr_un a = unixAddress(m_upstream, m_abstract, &length);
    // Returns the connected descriptor, or -1 after closing a socket that would not connect.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), length) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

void SlowBus::run() {
    while (!m_stop) {
        // The listener, the wake pipe, then each link's two ends; the bus's end is not read
        // while held, so its answers wait in the socket.
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // The poll set is rebuilt every pass because the hold changes which events the bus's end
        // asks for.
        for (const Link& l : m_links) {
            fds.push_back({l.app, POLLIN, 0});
            fds.push_back({l.bus, short(m_held ? 0 : POLLIN), 0});
        }
        // A failed poll, for instance one interrupted by a signal, just starts the next pass.
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) continue;
        if (fds[1].revents) {
            char drain[64];
            // Drains every wake byte so the next poll blocks again.
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        std::vector<Link> kept;
        for (size_t i = 0; i < m_links.size(); ++i) {
            Link& l = m_links[i];
            // Links are added only after this loop, so link i's two entries sit at 2 + 2i and 3 +
            // 2i.
            const pollfd& app = fds[2 + 2 * i];
            const pollfd& bus = fds[3 + 2 * i];
            bool open = true;
            // Held writes go out before any new data from the app, so after release they reach the
            // bus first.
            if (!m_writesHeld && !l.heldWrites.empty()) open = sendHeldWrites(l);
            if (open && app.revents) open = passFromApp(l);
            // The hold is checked again because revents can report a hang-up even when no events
            // were asked for, and the hold may have begun since poll returned.
            if (open && bus.revents && !m_held) open = pass(l.bus, l.app);
            // A link with either end gone has both its descriptors closed and is dropped.
            if (open) {
                kept.push_back(l);
            } else {
                ::close(l.app);
                ::close(l.bus);
            }
        }
        m_links = std::move(kept);
        if (fds[0].revents & POLLIN) {
            const int app = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (app < 0) continue;
            const int bus = connectUpstream();
            // An app connection whose upstream connection fails is closed at once.
            if (bus < 0) {
                ::close(app);
                continue;
            }
            Link link;
            link.app = app;
            link.bus = bus;
            m_links.push_back(std::move(link));
        }
    }
}

}  // namespace testsupport
