#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

#include "platform/foundation/RunLoop.h"

namespace platform {

class Stream;
class InputStream;
class OutputStream;

enum class StreamEvent {
    None,
    OpenCompleted,
    HasBytesAvailable,
    HasSpaceAvailable,
    ErrorOccurred,
    EndEncountered
};

enum class StreamStatus { NotOpen, Opening, Open, AtEnd, Closed, Error };

// Receives a stream's events on the main thread. A stream holds its delegate weakly: a
// delegate that goes away simply stops getting events.
class StreamDelegate {
public:
    StreamDelegate() : m_token(std::make_shared<StreamDelegate*>(this)) {}
    virtual ~StreamDelegate() = default;
    StreamDelegate(const StreamDelegate&) = delete;
    StreamDelegate& operator=(const StreamDelegate&) = delete;

    virtual void stream_handleEvent(Stream* stream, StreamEvent event) = 0;

private:
    friend class Stream;
    std::shared_ptr<StreamDelegate*> m_token;
};

namespace detail {
class StreamConnection;
}

// One side of a TCP connection. While scheduled on the run loop the loop keeps the stream
// alive, as the phone's run loop does, so a connection nobody else holds still gets its end.
class Stream : public std::enable_shared_from_this<Stream> {
public:
    virtual ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void setDelegate(StreamDelegate* delegate);
    StreamDelegate* delegate() const;

    // Only the main run loop exists; events are delivered in `mode` (Default waits while a
    // scroll view is tracking).
    void scheduleInRunLoop(RunLoop* loop, RunLoopMode mode);
    void removeFromRunLoop(RunLoop* loop, RunLoopMode mode);
    bool isScheduled() const { return m_scheduled; }

    void open();
    void close();
    StreamStatus streamStatus() const;
    int streamError() const;  // errno of the failure, 0 when none

    // The other side of the same connection; null once it has gone.
    std::shared_ptr<Stream> partner() const;
    bool isInput() const { return m_input; }

protected:
    Stream(std::shared_ptr<detail::StreamConnection> connection, bool input);
    std::shared_ptr<detail::StreamConnection> m_connection;
    bool m_closed = false;
    bool m_opened = false;

private:
    friend class detail::StreamConnection;
    void deliver(StreamEvent event);
    std::weak_ptr<StreamDelegate*> m_delegate;
    StreamDelegate* m_delegateRaw = nullptr;
    bool m_input;
    bool m_scheduled = false;
    RunLoopMode m_mode = RunLoopMode::Default;
};

class InputStream : public Stream {
public:
    // One non-blocking read of at most maxLength bytes: the count read, 0 at the end, -1 when
    // nothing can be read (not open, or an error).
    qint64 read(char* buffer, qint64 maxLength);
    bool hasBytesAvailable() const;

private:
    friend void getStreamsToHost(const QString&, int, std::shared_ptr<InputStream>*,
                                 std::shared_ptr<OutputStream>*);
    using Stream::Stream;
};

class OutputStream : public Stream {
public:
    // Takes all the bytes: what the socket does not accept yet (or before the connection
    // stands) goes out as soon as it can. Returns the count taken, -1 when closed or failed.
    qint64 write(const char* buffer, qint64 length);

private:
    friend void getStreamsToHost(const QString&, int, std::shared_ptr<InputStream>*,
                                 std::shared_ptr<OutputStream>*);
    using Stream::Stream;
};

// A stream pair to host:port over TCP. Nothing happens until a stream is opened. A connection
// that fails is closed and released by the layer itself after its error event.
void getStreamsToHost(const QString& host, int port, std::shared_ptr<InputStream>* inputStream,
                      std::shared_ptr<OutputStream>* outputStream);

}  // namespace platform
