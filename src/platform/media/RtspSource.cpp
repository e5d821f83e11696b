#include "platform/media/RtspSource.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "platform/media/AvFormat.h"

namespace platform {

bool isRtspAddress(const std::string& url) {
    auto starts = [&](const char* scheme) {
        const size_t n = std::strlen(scheme);
        return url.size() > n && std::equal(scheme, scheme + n, url.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    return starts("rtsp://") || starts("rtsps://");
}

// ---- ByteQueue

bool ByteQueue::push(const uint8_t* data, size_t size) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_closed || m_bytes.size() - m_read < kLimit; });
    if (m_closed) return false;
    if (m_read > 0 && m_read * 2 >= m_bytes.size()) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + ptrdiff_t(m_read));
        m_read = 0;
    }
    m_bytes.insert(m_bytes.end(), data, data + size);
    m_changed.notify_all();
    return true;
}

size_t ByteQueue::pop(uint8_t* out, size_t size) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_closed || m_finished || m_read < m_bytes.size(); });
    const size_t n = m_closed ? 0 : std::min(size, m_bytes.size() - m_read);
    if (n == 0) return 0;  // closed, or finished and all read
    std::memcpy(out, m_bytes.data() + m_read, n);
    m_read += n;
    m_changed.notify_all();
    return n;
}

void ByteQueue::finish() {
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

void ByteQueue::close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

// ---- Session

struct RtspSource::Session {
    // A stream that flows ends at its next packet, and its camera hears the TEARDOWN: a
    // camera serves only a few sessions, and one left behind holds its place for a minute.
    // A camera that sends nothing is cut off after this grace.
    static constexpr auto kGrace = std::chrono::milliseconds(300);

    ByteQueue queue;
    std::atomic<bool> stopping{false};
    std::atomic<std::chrono::steady_clock::rep> cutOff{0};  // 0: not stopping
    std::mutex joinMutex;
    std::thread thread;

    void start(const std::string& url) {
        thread = std::thread([this, url] {
            relay(url);
            queue.finish();
        });
    }
    void interrupt() {
        auto none = std::chrono::steady_clock::rep(0);
        cutOff.compare_exchange_strong(
            none, (std::chrono::steady_clock::now() + kGrace).time_since_epoch().count());
        stopping = true;
        queue.close();
    }
    void join() {
        std::lock_guard lock(joinMutex);
        if (thread.joinable()) thread.join();
    }

    static int interrupted(void* opaque) {
        auto* session = static_cast<Session*>(opaque);
        const auto cutOff = session->cutOff.load();
        return cutOff && std::chrono::steady_clock::now().time_since_epoch().count() >= cutOff;
    }
    static int write(void* opaque, uint8_t* buf, int size) {
        return static_cast<Session*>(opaque)->queue.push(buf, size_t(size)) ? size : AVERROR_EXIT;
    }

    void relay(const std::string& url);
};

namespace {

// The output side of a relay: a muxer writing into the session's queue.
struct Output {
    const AvFormat* av;
    AVFormatContext* context = nullptr;
    AVIOContext* io = nullptr;

    ~Output() {
        if (io) {
            av->freep(&io->buffer);
            av->avio_context_free(&io);
        }
        if (context) av->free_context(context);
    }
};

}  // namespace

void RtspSource::Session::relay(const std::string& url) {
    const AvFormat* av = AvFormat::library();
    if (!av) return;
    AVFormatContext* in = av->alloc_context();
    if (!in) return;
    in->interrupt_callback = {&Session::interrupted, this};
    AVDictionary* options = nullptr;
    // UDP first, as cameras prefer; TCP inside the RTSP connection where the camera refuses
    // UDP, or where no UDP packet comes through within the time-out (a firewall between), which
    // also bounds every wait on the camera's replies.
    av->dict_set(&options, "rtsp_transport", "udp+tcp", 0);
    av->dict_set(&options, "timeout", "3000000", 0);  // microseconds
    // The audio track a camera may add is never set up: only the picture is shown.
    av->dict_set(&options, "allowed_media_types", "video", 0);
    const int opened = av->open_input(&in, url.c_str(), nullptr, &options);
    av->dict_free(&options);
    if (opened < 0) return;  // frees `in`
    struct InputCloser {
        const AvFormat* av;
        AVFormatContext** in;
        ~InputCloser() { av->close_input(in); }
    } closeInput{av, &in};

    int video = -1;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVCodecID codec = in->streams[i]->codecpar->codec_id;
        if (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC || codec == AV_CODEC_ID_MJPEG) {
            video = int(i);
            break;
        }
    }
    if (video < 0) return;
    AVStream* source = in->streams[video];
    const bool jpeg = source->codecpar->codec_id == AV_CODEC_ID_MJPEG;
    // The SDP carries what H.264 and H.265 need; the probe would cost most of a second.
    // Motion JPEG says its picture size only in its frames.
    if (jpeg) {
        in->fps_probe_size = 1;  // its size is in its first frame: no rate to wait for
        if (av->find_stream_info(in, nullptr) < 0) return;
    }

    // MPEG-TS cannot carry Motion JPEG; libVLC's mjpeg demuxer reads multipart JPEG.
    Output out{av};
    if (av->alloc_output_context2(&out.context, nullptr, jpeg ? "mpjpeg" : "mpegts", nullptr) < 0)
        return;
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av->malloc(kBufferSize));
    if (!buffer) return;
    out.io =
        av->avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &Session::write, nullptr);
    if (!out.io) {
        av->freep(&buffer);
        return;
    }
    out.context->pb = out.io;
    // Every packet goes to the reader as it comes, and with no added mux delay: a live picture.
    out.context->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    out.context->max_delay = 0;
    AVStream* target = av->new_stream(out.context, nullptr);
    if (!target || av->parameters_copy(target->codecpar, source->codecpar) < 0) return;
    target->codecpar->codec_tag = 0;
    target->time_base = source->time_base;
    if (av->write_header(out.context, nullptr) < 0) return;

    // RTP carries a picture in as many packets as it has slices (and its parameter sets
    // beside), which libavformat hands on one by one with the picture's time; libVLC would
    // take each for a picture. The parts of one picture are joined until the next begins.
    AVPacket* packet = av->packet_alloc();
    AVPacket* picture = av->packet_alloc();
    int64_t lastDts = AV_NOPTS_VALUE;
    auto send = [&]() -> bool {
        // RTP gives presentation times only; the muxer wants rising decoding times.
        if (picture->dts == AV_NOPTS_VALUE) picture->dts = picture->pts;
        if (picture->dts == AV_NOPTS_VALUE && lastDts != AV_NOPTS_VALUE) picture->dts = lastDts + 1;
        if (lastDts != AV_NOPTS_VALUE && picture->dts <= lastDts) picture->dts = lastDts + 1;
        if (picture->pts == AV_NOPTS_VALUE || picture->pts < picture->dts)
            picture->pts = picture->dts;
        lastDts = picture->dts;
        av->packet_rescale_ts(picture, source->time_base, target->time_base);
        picture->stream_index = 0;
        picture->pos = -1;
        const int written = av->write_frame(out.context, picture);
        av->packet_unref(picture);
        return written >= 0;
    };
    while (packet && picture && !stopping && av->read_frame(in, packet) >= 0) {
        if (packet->stream_index != video) {
            av->packet_unref(packet);
            continue;
        }
        if (!jpeg && picture->size > 0 && packet->pts == picture->pts &&
            packet->pts != AV_NOPTS_VALUE) {
            const int at = picture->size;
            const bool grown = av->grow_packet(picture, packet->size) >= 0;
            if (grown) std::memcpy(picture->data + at, packet->data, size_t(packet->size));
            picture->flags |= packet->flags & AV_PKT_FLAG_KEY;
            av->packet_unref(packet);
            if (!grown) break;
            continue;
        }
        if (picture->size > 0 && !send()) break;
        av->packet_move_ref(picture, packet);
    }
    av->packet_free(&picture);
    av->packet_free(&packet);
}

// ---- RtspSource

RtspSource::RtspSource(std::string url) : m_url(std::move(url)) {}

RtspSource::~RtspSource() {
    interrupt();
    join();
}

void RtspSource::arm() {
    std::lock_guard lock(m_mutex);
    m_armed = true;
}

void RtspSource::interrupt() {
    std::lock_guard lock(m_mutex);
    m_armed = false;
    for (const auto& session : m_sessions) session->interrupt();
}

void RtspSource::join() {
    std::vector<std::shared_ptr<Session>> sessions;
    {
        std::lock_guard lock(m_mutex);
        sessions = m_sessions;
    }
    for (const auto& session : sessions) session->join();
}

namespace {
// What libVLC holds between its open and close of the media.
struct Opened {
    RtspSource* source;
    std::shared_ptr<RtspSource::Session> session;
};
}  // namespace

int RtspSource::open(void* opaque, void** datap, uint64_t* sizep) {
    auto* source = static_cast<RtspSource*>(opaque);
    auto session = std::make_shared<Session>();
    {
        std::lock_guard lock(source->m_mutex);
        source->m_sessions.push_back(session);
        if (source->m_armed)
            session->start(source->m_url);
        else
            session->interrupt();  // stopped before libVLC got here: reads end at once
    }
    *datap = new Opened{source, std::move(session)};
    *sizep = UINT64_MAX;
    return 0;
}

ssize_t RtspSource::read(void* opaque, unsigned char* buf, size_t len) {
    return ssize_t(static_cast<Opened*>(opaque)->session->queue.pop(buf, len));
}

void RtspSource::close(void* opaque) {
    std::unique_ptr<Opened> opened(static_cast<Opened*>(opaque));
    opened->session->interrupt();
    opened->session->join();
    RtspSource* source = opened->source;
    std::lock_guard lock(source->m_mutex);
    std::erase(source->m_sessions, opened->session);
}

}  // namespace platform
