#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Whether an address is a camera's own RTSP stream, which our libVLC cannot open itself.
bool isRtspAddress(const std::string& url);

// Bytes handed from one writer thread to one reader thread. The writer waits while the reader
// is far behind; close() ends both waits at once.
class ByteQueue {
public:
    // False once closed.
    bool push(const uint8_t* data, size_t size);
    // Waits for bytes; 0 once the writer has finished and all is read, or once closed.
    size_t pop(uint8_t* out, size_t size);
    void finish();
    void close();

private:
    static constexpr size_t kLimit = 8 << 20;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint8_t> m_bytes;
    size_t m_read = 0;
    bool m_finished = false;
    bool m_closed = false;
};

// An RTSP stream brought to libVLC as a byte stream it can demultiplex: libavformat is the
// RTSP client (UDP, falling back to TCP inside the RTSP connection; Basic or Digest login from
// the address) and copies the video, as it comes, into MPEG-TS (H.264, H.265) or multipart
// JPEG (Motion JPEG). Nothing is decoded here. The callbacks are libVLC's for a media made by
// libvlc_media_new_callbacks, with the source as opaque; each open is one RTSP session on a
// thread of its own.
class RtspSource {
public:
    explicit RtspSource(std::string url);
    ~RtspSource();
    RtspSource(const RtspSource&) = delete;
    RtspSource& operator=(const RtspSource&) = delete;

    static int open(void* opaque, void** datap, uint64_t* sizep);
    static ssize_t read(void* opaque, unsigned char* buf, size_t len);
    static void close(void* opaque);

    // Lets the next open start a session. Called before each play.
    void arm();
    // Ends every session at once: libVLC's reads see the end, libavformat's waits are cut
    // short. libVLC's read cannot be interrupted, so this comes before stopping the player.
    // Sessions opened after it end at once until arm().
    void interrupt();
    // Waits for the threads of the interrupted sessions.
    void join();

    struct Session;

private:
    std::string m_url;
    std::mutex m_mutex;
    bool m_armed = false;
    std::vector<std::shared_ptr<Session>> m_sessions;
};

}  // namespace platform
