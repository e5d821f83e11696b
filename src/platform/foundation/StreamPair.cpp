/*
 * Connects a pair of TCP streams over one shared non-blocking socket that a StreamConnection owns
 * on the main thread. getStreamsToHost builds the connection, which holds both streams weakly
 * while each stream holds it strongly. Opening a stream starts the lookup and connect. Socket
 * notifiers then turn readability, writability and failure into events posted through
 * RunLoop::main() in each stream's mode, and Stream::deliver hands them to a delegate held through
 * a weak token. Scheduled streams are kept alive by a static list until removed, a failure closes
 * and removes both sides, and the descriptor closes once neither side is open.
 */
#include "platform/foundation/StreamPair.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace platform {

namespace {
// The run loop's hold on scheduled streams.
std::vector<std::shared_ptr<Stream>>& scheduledStreams() {
    // Strong references; a stream leaves only through removeFromRunLoop, which may drop its last
    // reference.
    static std::vector<std::shared_ptr<Stream>> list;
    return list;
}
}  // namespace

namespace detail {

// The socket both streams of a pair share. Lives on the main thread.
class StreamConnection : public QObject {
public:
    // Moves Idle, Resolving, Connecting, Open; Failed and Closed are final, and fail ignores any
    // call once either is reached.
    enum class State { Idle, Resolving, Connecting, Open, Failed, Closed };

    StreamConnection(const QString& host, int port) : m_host(host), m_port(port) {}
    ~StreamConnection() override { closeSocket(); }

    // Weak so the connection never keeps its streams alive; a side whose stream is gone counts as
    // closed in sideClosed.
    std::weak_ptr<Stream> input, output;
    State state = State::Idle;
    // The errno passed to fail, 0 until then.
    int error = 0;
    // Set when a peek returns 0 bytes, the peer's orderly shutdown; only the input side reports it
    // as AtEnd.
    bool atEnd = false;

    // Both the literal and the lookup path pass through Resolving, because connectTo accepts only
    // that state.
    void start() {
        if (state != State::Idle) return;
        QHostAddress literal;
        if (literal.setAddress(m_host)) {
            state = State::Resolving;
            // Keep events asynchronous even when nothing needs resolving.
            QTimer::singleShot(0, this, [this, literal] { connectTo(literal); });
            return;
        }
        state = State::Resolving;
        // The state check drops a late lookup result once the connection has failed; only the
        // first address is tried.
        QHostInfo::lookupHost(m_host, this, [this](const QHostInfo& info) {
            if (state != State::Resolving) return;
            if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
                fail(EHOSTUNREACH);
                return;
            }
            connectTo(info.addresses().first());
        });
    }

    // Would-block also returns -1, while recv's 0 at the end returns 0; a real error is reported
    // by fail on a later turn of the event loop, not inside the caller's read.
    qint64 read(char* buffer, qint64 maxLength) {
        if (state != State::Open || m_fd < 0 || maxLength <= 0) return -1;
        const ssize_t n = ::recv(m_fd, buffer, size_t(maxLength), MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            const int err = errno;
            QTimer::singleShot(0, this, [this, err] { fail(err); });
            return -1;
        }
        // The next bytes (or the end) are announced by a fresh event, as after every read.
        if (m_readNotifier) m_readNotifier->setEnabled(true);
        return n < 0 ? -1 : qint64(n);
    }

    // Peeks one byte without consuming it, so the end (0) counts as nothing available.
    bool hasBytesAvailable() const {
        if (state != State::Open || m_fd < 0) return false;
        char c;
        return ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

    // Before Open the bytes only queue in m_pending, and opened flushes them: writing 10 bytes
    // while Connecting returns 10 with 10 bytes pending.
    qint64 write(const char* buffer, qint64 length) {
        if (state == State::Failed || state == State::Closed || length < 0) return -1;
        m_pending.append(buffer, length);
        if (state == State::Open) flush();
        return length;
    }

    // If the connection is already Open because the partner opened it, only this stream is told
    // here; otherwise opened will include it, since m_opened is set before this call.
    void streamOpened(Stream* s) {
        if (state == State::Idle) start();
        if (state == State::Open) {
            auto weak = s->weak_from_this();
            post(s->m_mode, [weak] {
                if (auto st = weak.lock()) st->deliver(StreamEvent::OpenCompleted);
            });
        }
    }

    // Both sides closed (or gone): the descriptor goes at once.
    void sideClosed() {
        auto in = input.lock();
        auto out = output.lock();
        // A failed connection keeps its Failed state rather than becoming Closed.
        if ((!in || in->m_closed) && (!out || out->m_closed)) {
            closeSocket();
            if (state != State::Failed) state = State::Closed;
        }
    }

    // Safe to repeat; it runs from the destructor and the deleter. The notifiers go first, so none
    // is left watching a descriptor after it is closed.
    void closeSocket() {
        delete m_readNotifier;
        m_readNotifier = nullptr;
        delete m_writeNotifier;
        m_writeNotifier = nullptr;
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    template <typename Fn>
    void post(RunLoopMode mode, Fn fn) {
        RunLoop::main()->deliver(mode, this, std::move(fn));
    }

    // A stream that has gone falls back to Default; its posted lambda then finds the weak pointer
    // empty and does nothing.
    RunLoopMode modeOf(const std::shared_ptr<Stream>& s) const {
        return s ? s->m_mode : RunLoopMode::Default;
    }

    void connectTo(const QHostAddress& address) {
        // Drops a connect that arrives after the connection has failed.
        if (state != State::Resolving) return;
        sockaddr_storage ss{};
        socklen_t len = 0;
        if (address.protocol() == QAbstractSocket::IPv6Protocol) {
            auto* a6 = reinterpret_cast<sockaddr_in6*>(&ss);
            a6->sin6_family = AF_INET6;
            // The port goes in network byte order, as does the IPv4 address below.
            a6->sin6_port = htons(quint16(m_port));
            const Q_IPV6ADDR raw = address.toIPv6Address();
            std::copy(raw.c, raw.c + 16, a6->sin6_addr.s6_addr);
            len = sizeof(sockaddr_in6);
        } else {
            auto* a4 = reinterpret_cast<sockaddr_in*>(&ss);
            a4->sin_family = AF_INET;
            a4->sin_port = htons(quint16(m_port));
            a4->sin_addr.s_addr = htonl(address.toIPv4Address());
            len = sizeof(sockaddr_in);
        }
        // Non-blocking, so connect returns EINPROGRESS instead of waiting; the outcome arrives
        // through the write notifier.
        m_fd = ::socket(ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            fail(errno);
            return;
        }
        state = State::Connecting;
        // Created before connect, so even an immediate completion is seen.
        m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { writable(); });
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&ss), len) < 0 && errno != EINPROGRESS) {
            fail(errno);
            return;
        }
        // Completion (even an immediate one) shows as writability.
    }

    // While Connecting, writability means the connect has finished and SO_ERROR tells how (0 on
    // success); once Open it means room to send what is pending.
    void writable() {
        if (state == State::Connecting) {
            int err = 0;
            socklen_t len = sizeof(err);
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) {
                fail(err);
                return;
            }
            opened();
            return;
        }
        flush();
    }

    // OpenCompleted goes only to streams already opened, HasSpaceAvailable only to the output, and
    // flush sends bytes written before the connection stood.
    void opened() {
        state = State::Open;
        m_writeNotifier->setEnabled(false);
        m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { readable(); });
        for (const auto& weak : {input, output}) {
            auto s = weak.lock();
            if (!s || !s->m_opened) continue;
            post(s->m_mode, [weak] {
                if (auto st = weak.lock()) st->deliver(StreamEvent::OpenCompleted);
            });
        }
        if (auto out = output.lock(); out && out->m_opened) {
            std::weak_ptr<Stream> weak = out;
            post(out->m_mode, [weak] {
                if (auto st = weak.lock()) st->deliver(StreamEvent::HasSpaceAvailable);
            });
        }
        flush();
    }

    void readable() {
        // One announcement per read, so a loop held back by tracking is not flooded.
        m_readNotifier->setEnabled(false);
        char c;
        // The peek tells data from the end without consuming anything; the notifier stays off
        // until read re-enables it, and after the end it stays off.
        const ssize_t n = ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                m_readNotifier->setEnabled(true);
                return;
            }
            fail(errno);
            return;
        }
        std::weak_ptr<Stream> weak = input;
        if (n == 0) {
            atEnd = true;
            post(modeOf(input.lock()), [weak] {
                if (auto st = weak.lock()) st->deliver(StreamEvent::EndEncountered);
            });
            return;
        }
        post(modeOf(input.lock()), [weak] {
            if (auto st = weak.lock()) st->deliver(StreamEvent::HasBytesAvailable);
        });
    }

    void flush() {
        // send may take only part: with 3000 bytes pending and 2048 sent, 952 remain and the loop
        // tries again. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
        while (!m_pending.isEmpty() && m_fd >= 0) {
            const ssize_t n =
                ::send(m_fd, m_pending.constData(), size_t(m_pending.size()), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                    m_writeNotifier->setEnabled(true);
                    return;
                }
                fail(errno);
                return;
            }
            m_pending.remove(0, n);
        }
        // The write notifier is switched off once nothing is pending, or it would keep reporting
        // an idle writable socket.
        if (m_writeNotifier) m_writeNotifier->setEnabled(false);
    }

    void fail(int err) {
        // Runs once; pending bytes are dropped, and the error goes only to streams already opened.
        if (state == State::Failed || state == State::Closed) return;
        state = State::Failed;
        error = err;
        m_pending.clear();
        if (m_readNotifier) m_readNotifier->setEnabled(false);
        if (m_writeNotifier) m_writeNotifier->setEnabled(false);
        // The cleanup uses the last opened stream's mode, or Default when none was opened, and is
        // posted after the error events.
        RunLoopMode mode = RunLoopMode::Default;
        for (const auto& weak : {input, output}) {
            auto s = weak.lock();
            if (!s || !s->m_opened) continue;
            mode = s->m_mode;
            post(s->m_mode, [weak] {
                if (auto st = weak.lock()) st->deliver(StreamEvent::ErrorOccurred);
            });
        }
        // After the delegate has heard of it, the failed pair is closed and let go.
        std::weak_ptr<Stream> in = input, out = output;
        post(mode, [in, out] {
            for (const auto& weak : {in, out}) {
                if (auto st = weak.lock()) {
                    st->close();
                    st->removeFromRunLoop(RunLoop::main(), st->m_mode);
                }
            }
        });
    }

    QString m_host;
    int m_port;
    int m_fd = -1;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    // Bytes accepted by write but not yet taken by the socket.
    QByteArray m_pending;
};

}  // namespace detail

Stream::Stream(std::shared_ptr<detail::StreamConnection> connection, bool input)
    : m_connection(std::move(connection)), m_input(input) {}

Stream::~Stream() {
    // Marked closed first, so sideClosed counts this side as closed while the stream is being
    // destroyed.
    m_closed = true;
    // The partner may still be open; the connection closes once neither side is left.
    m_connection->sideClosed();
}

void Stream::setDelegate(StreamDelegate* delegate) {
    // The token belongs to the delegate; once the delegate is destroyed the weak pointer expires
    // and delegate() returns null instead of the stale raw pointer.
    m_delegateRaw = delegate;
    m_delegate = delegate ? std::weak_ptr<StreamDelegate*>(delegate->m_token)
                          : std::weak_ptr<StreamDelegate*>();
}

StreamDelegate* Stream::delegate() const {
    return m_delegate.expired() ? nullptr : m_delegateRaw;
}

// The loop pointer is not used; rescheduling only changes the mode and never adds a second list
// entry.
void Stream::scheduleInRunLoop(RunLoop*, RunLoopMode mode) {
    m_mode = mode;
    if (m_scheduled) return;
    m_scheduled = true;
    scheduledStreams().push_back(shared_from_this());
}

void Stream::removeFromRunLoop(RunLoop*, RunLoopMode) {
    if (!m_scheduled) return;
    m_scheduled = false;
    auto& list = scheduledStreams();
    // Keep ourselves alive until the erase is over: the list may hold the last reference.
    auto self = shared_from_this();
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
}

void Stream::open() {
    // A stream opens once, and a closed stream cannot be reopened.
    if (m_opened || m_closed) return;
    m_opened = true;
    m_connection->streamOpened(this);
}

void Stream::close() {
    if (m_closed) return;
    m_closed = true;
    m_connection->sideClosed();
}

StreamStatus Stream::streamStatus() const {
    using S = detail::StreamConnection::State;
    // The stream's own flags come first: a closed stream reports Closed even when its connection
    // failed.
    if (m_closed) return StreamStatus::Closed;
    if (!m_opened) return StreamStatus::NotOpen;
    switch (m_connection->state) {
        case S::Idle:
        case S::Resolving:
        case S::Connecting:
            return StreamStatus::Opening;
        case S::Open:
            return (m_input && m_connection->atEnd) ? StreamStatus::AtEnd : StreamStatus::Open;
        case S::Failed:
            return StreamStatus::Error;
        case S::Closed:
            return StreamStatus::Closed;
    }
    return StreamStatus::Error;
}

int Stream::streamError() const {
    return m_connection->error;
}

std::shared_ptr<Stream> Stream::partner() const {
    return m_input ? m_connection->output.lock() : m_connection->input.lock();
}

void Stream::deliver(StreamEvent event) {
    if (!m_scheduled || m_closed) return;
    // Keeps the stream alive while the delegate or the cleanup below removes it from the list,
    // which may drop the last reference.
    auto self = shared_from_this();
    auto token = m_delegate.lock();
    if (token) {
        (*token)->stream_handleEvent(this, event);
        return;
    }
    // Nobody listens any more: the reply is read away so the end still shows, and a
    // finished or failed connection is let go here.
    if (event == StreamEvent::HasBytesAvailable && m_input) {
        char scratch[1024];
        // One read per event; read re-enables the notifier, so the next chunk or the end comes as
        // another event.
        static_cast<InputStream*>(this)->read(scratch, sizeof scratch);
        return;
    }
    if (event == StreamEvent::EndEncountered || event == StreamEvent::ErrorOccurred) {
        // Both sides are closed and removed from the list, which can release the last references
        // and with them the connection.
        auto other = partner();
        close();
        removeFromRunLoop(RunLoop::main(), m_mode);
        if (other) {
            other->close();
            other->removeFromRunLoop(RunLoop::main(), other->m_mode);
        }
    }
}

qint64 InputStream::read(char* buffer, qint64 maxLength) {
    // Unopened or closed streams return -1 without touching the socket.
    if (m_closed || !m_opened) return -1;
    return m_connection->read(buffer, maxLength);
}

bool InputStream::hasBytesAvailable() const {
    return !m_closed && m_opened && m_connection->hasBytesAvailable();
}

qint64 OutputStream::write(const char* buffer, qint64 length) {
    if (m_closed || !m_opened) return -1;
    return m_connection->write(buffer, length);
}

void getStreamsToHost(const QString& host, int port, std::shared_ptr<InputStream>* inputStream,
                      std::shared_ptr<OutputStream>* outputStream) {
    // The QObject part goes by deleteLater: a stream may drop the last reference from inside
    // one of the connection's own notifier callbacks.
    std::shared_ptr<detail::StreamConnection> connection(new detail::StreamConnection(host, port),
                                                         [](detail::StreamConnection* c) {
                                                             // The descriptor closes at once instead of waiting
                                                             // for the deferred deletion.
                                                             c->closeSocket();
                                                             c->deleteLater();
                                                         });
    // Plain new because the constructors are not public; this function reaches them as a friend,
    // which make_shared cannot.
    std::shared_ptr<InputStream> in(new InputStream(connection, true));
    std::shared_ptr<OutputStream> out(new OutputStream(connection, false));
    connection->input = in;
    connection->output = out;
    if (inputStream) *inputStream = in;
    if (outputStream) *outputStream = out;
}

}  // namespace platform
