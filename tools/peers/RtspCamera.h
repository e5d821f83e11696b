#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

// GLib and GStreamer types, kept out of the users' includes.
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GSource GSource;
typedef struct _GstRTSPServer GstRTSPServer;

namespace peers {

// An IP camera's own streams over RTSP, served by GStreamer's RTSP server from a moving test
// picture at 25 frames a second, a keyframe every 25 frames. Paths:
//   "/h264", "/h265", "/mjpeg"     video alone, at size()
//   "/h264-pcma", "/h264-aac"      H.264 with a G.711 A-law or an AAC audio track, at size()
//   "/main", "/sub"                the tester's two streams: testerStream() at mainSize() and
//                                  subSize()
// Each client gets a pipeline of its own. The settings take effect at the next start().
class RtspCamera {
public:
    enum class Stream { H264, H265, Mjpeg, H264Pcma, H264Aac };
    enum class Auth { None, Basic, Digest };
    struct Size {
        int width = 0;
        int height = 0;
    };

    RtspCamera();
    ~RtspCamera();
    RtspCamera(const RtspCamera&) = delete;
    RtspCamera& operator=(const RtspCamera&) = delete;

    // "/h264" and so on; the name without its slash is the one streamNamed() takes.
    static std::string path(Stream stream);
    static std::optional<Stream> streamNamed(const std::string& name);

    // The size of the codec paths; 160 x 120 unless set.
    void setSize(Size size) { m_size = size; }
    Size size() const { return m_size; }
    // What "/main" and "/sub" serve; H.264 at 320 x 240 and 160 x 120 unless set.
    void setTesterStreams(Stream stream, Size main, Size sub);
    Stream testerStream() const { return m_testerStream; }
    Size mainSize() const { return m_mainSize; }
    Size subSize() const { return m_subSize; }
    // A login on every path: without it, or with a wrong one, requests are answered 401 with
    // a challenge of the given scheme. Auth::None (the default) serves everyone.
    void setAuth(Auth auth, const std::string& user, const std::string& password);
    Auth auth() const { return m_auth; }
    // Only interleaved TCP transport: a SETUP asking for UDP is refused (461), as some cameras
    // do.
    void setTcpOnly(bool on) { m_tcpOnly = on; }

    // Binds (port 0: a free one) and serves on a thread of its own. Returns the port, or -1.
    int start(const std::string& address = "127.0.0.1", int port = 0);
    // Closes every client connection and session at once, frees the port and returns once the
    // server thread and the clients' pipelines are gone.
    void stop();
    bool running() const { return m_thread.joinable(); }
    // A camera that hangs, while running: it answers no request and sends no picture or
    // sound, and every connection stays open (new ones are let in by the system and wait).
    // False, or stop(), lets it go on.
    void setStalled(bool on);
    bool stalled() const;
    int port() const { return m_port; }
    // "rtsp://127.0.0.1:PORT"
    std::string baseUrl() const;
    // baseUrl() + path, with "user:password@" (percent-encoded) when a login is set: the
    // address a camera's owner would give.
    std::string url(const std::string& path = {}) const;

    // Since start(): RTSP connections accepted, and PLAY requests that succeeded.
    int clientsConnected() const;
    int playRequests() const;
    // Now: RTSP connections open, sessions (a session lives from SETUP to TEARDOWN, to the end
    // of a TCP client's connection or to its time-out) and clients' pipelines.
    int openClients() const;
    int sessions() const;  // while running
    int pipelines() const;

    struct State;

private:
    std::string url(const std::string& path, bool withLogin) const;
    void release();

    Size m_size{160, 120};
    Stream m_testerStream = Stream::H264;
    Size m_mainSize{320, 240};
    Size m_subSize{160, 120};
    Auth m_auth = Auth::None;
    std::string m_user;
    std::string m_password;
    bool m_tcpOnly = false;

    std::string m_address;
    int m_port = -1;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GstRTSPServer* m_server = nullptr;
    GSource* m_listener = nullptr;
    GSource* m_sessionTimeouts = nullptr;
    std::thread m_thread;
    // Shared with the server's signal handlers, which GStreamer may call after a stop.
    std::shared_ptr<State> m_state;
};

}  // namespace peers
