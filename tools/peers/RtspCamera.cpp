/*
 * Runs a GStreamer RTSP server that plays the part of a camera. It has one mount per Stream value
 * plus "/main" and "/sub" for the tester stream, all fed from test video and, on two streams, test
 * audio. start builds the server on its own GMainContext and runs that context's loop on a named
 * thread. stop, working on that thread, drops clients and sessions and quits the loop, then frees
 * everything and waits for the pipelines to end. Signal handlers reach one shared State, which
 * counts connections, PLAY requests and open clients and lists live media, so setStalled can close
 * their valves and block the server thread.
 */
#include "peers/RtspCamera.h"

#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <pthread.h>

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

namespace peers {

// Shared by the camera object and the GStreamer callbacks. start replaces it, so the counters
// restart, while handlers still holding the old one keep it alive.
struct RtspCamera::State {
    // connected only grows, open goes up and down with connections, and played counts PLAY
    // requests.
    std::atomic<int> connected{0};
    std::atomic<int> played{0};
    std::atomic<int> open{0};
    // Guards media and stalled; changed is signalled when either of them changes.
    std::mutex mutex;
    std::condition_variable changed;
    // The clients' pipelines; each leaves this list as it goes away.
    std::vector<GstRTSPMedia*> media;
    bool stalled = false;
};

namespace {

using State = RtspCamera::State;
using StateRef = std::shared_ptr<State>;

// The role a login grants: the right to open every path.
constexpr const char* kRole = "viewer";

void initGStreamer() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Called without arguments, once per process, whatever the number of cameras.
        gst_init(nullptr, nullptr);
        // GStreamer's tasks and the server's media run on GLib's shared thread pools, which
        // would keep idle threads for 15 s: a test that counts the process's threads after a
        // stop then sees them end within a second.
        g_thread_pool_set_max_unused_threads(0);
    });
}

// Every connected handler holds the state until GStreamer disconnects it.
gpointer holdState(const StateRef& state) {
    // Each connected handler owns a heap copy of the shared_ptr; dropState frees it when GLib
    // drops the handler, so State outlives the camera while handlers may still run.
    return new StateRef(state);
}
void dropState(gpointer data, GClosure*) {
    delete static_cast<StateRef*>(data);
}
State& stateOf(gpointer data) {
    return **static_cast<StateRef*>(data);
}

template <typename Handler>
void connectHeld(gpointer instance, const char* signal, Handler handler, const StateRef& state) {
    // dropState is given as the destroy notify, so the held copy goes away when the handler is
    // disconnected or its instance is finalized.
    g_signal_connect_data(instance, signal, G_CALLBACK(handler), holdState(state), dropState,
                          GConnectFlags(0));
}

void onClientClosed(GstRTSPClient*, gpointer data) {
    --stateOf(data).open;
}

void onPlayRequest(GstRTSPClient*, GstRTSPContext*, gpointer data) {
    ++stateOf(data).played;
}

// The per-client handlers are connected here, and each holds its own copy of the state.
void onClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer data) {
    const StateRef& state = *static_cast<StateRef*>(data);
    ++state->connected;
    ++state->open;
    connectHeld(client, "closed", onClientClosed, state);
    connectHeld(client, "play-request", onPlayRequest, state);
}

// The valves in front of the payloaders: closed, no picture or sound leaves the camera.
void setValves(GstRTSPMedia* media, bool closed) {
    // Both this call and gst_bin_get_by_name return references, which are released here. A media
    // without audio has no stall1 and is skipped.
    GstElement* bin = gst_rtsp_media_get_element(media);
    if (!bin) return;
    for (const char* name : {"stall0", "stall1"}) {
        if (GstElement* valve = gst_bin_get_by_name(GST_BIN(bin), name)) {
            g_object_set(valve, "drop", gboolean(closed), nullptr);
            gst_object_unref(valve);
        }
    }
    gst_object_unref(bin);
}

// A weak-reference notify, called as the media is finalized. It removes the pointer, wakes stop's
// wait, and frees the state copy the weak reference held.
void onPipelineGone(gpointer data, GObject* media) {
    auto* state = static_cast<StateRef*>(data);
    {
        std::lock_guard<std::mutex> lock((*state)->mutex);
        auto& list = (*state)->media;
        // The pointer is only compared, never used, since the object is going away.
        list.erase(std::remove(list.begin(), list.end(), reinterpret_cast<GstRTSPMedia*>(media)),
                   list.end());
    }
    (*state)->changed.notify_all();
    delete state;
}

void onMediaConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data) {
    const StateRef& state = *static_cast<StateRef*>(data);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // Done under the lock, so a concurrent setStalled either finds this media in the list or
        // the media starts with the current stalled value.
        state->media.push_back(media);
        setValves(media, state->stalled);
    }
    // The media leaves the list only when its object is finalized, which is what stop waits for.
    g_object_weak_ref(G_OBJECT(media), onPipelineGone, holdState(state));
}

// Runs on the server's thread: while the camera is stalled, that thread answers no one.
gboolean holdWhileStalled(gpointer data) {
    State& state = stateOf(data);
    std::unique_lock<std::mutex> lock(state.mutex);
    // This blocks the whole main loop, so the server answers no client until stalled is cleared.
    // Returning G_SOURCE_REMOVE makes the call one-shot.
    state.changed.wait(lock, [&] { return !state.stalled; });
    return G_SOURCE_REMOVE;
}
void dropHeldState(gpointer data) {
    delete static_cast<StateRef*>(data);
}

// About what a camera spends on its size: 5 Mbit/s at 1920 x 1080, 1 Mbit/s at 704 x 576.
int bitrateKbps(RtspCamera::Size size) {
    // width*height/400. For 1920x1080, 2073600/400 is 5184 kbps; for 704x576 it is 1013 kbps;
    // 320x240 gives 192, which is raised to the 256 floor.
    return std::max(256, size.width * size.height / 400);
}

// The bin is wrapped in parentheses for the media factory. The payloaders are named pay0 and pay1
// as rtsp-server expects, and the stall valves sit just before them.
std::string launchLine(RtspCamera::Stream stream, RtspCamera::Size size) {
    using Stream = RtspCamera::Stream;
    // Scrolling colour bars: every frame differs from the one before, and none is black.
    const std::string picture =
        "videotestsrc is-live=true pattern=smpte horizontal-speed=2 ! video/x-raw,format=I420,"
        "width=" +
        std::to_string(size.width) + ",height=" + std::to_string(size.height) + ",framerate=25/1";
    // Used only by the x264 and x265 encoders; the JPEG path sets no bitrate.
    const std::string rate = std::to_string(bitrateKbps(size));
    std::string video;
    switch (stream) {
        case Stream::H265:
            video = picture +
                    " ! x265enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
                    "bitrate=" +
                    rate + " ! valve name=stall0 ! rtph265pay name=pay0 pt=96 config-interval=-1";
            break;
        case Stream::Mjpeg:
            // jpegenc wants the conversion in front of it, or the media never gets ready.
            video = picture +
                    " ! videoconvert ! video/x-raw,format=I420 ! jpegenc ! valve name=stall0 ! "
                    "rtpjpegpay name=pay0 pt=26";
            break;
        // The three H.264 variants share the video branch and differ only in their audio.
        case Stream::H264:
        case Stream::H264Pcma:
        case Stream::H264Aac:
            video = picture +
                    " ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
                    "bitrate=" +
                    rate + " ! valve name=stall0 ! rtph264pay name=pay0 pt=96 config-interval=-1";
            break;
    }
    const std::string tone = " audiotestsrc is-live=true wave=sine volume=0.1 ";
    std::string audio;
    // 8 kHz mono with 160 samples per buffer, so each A-law packet holds 20 ms.
    if (stream == Stream::H264Pcma)
        audio = tone +
                "samplesperbuffer=160 ! audio/x-raw,format=S16LE,rate=8000,channels=1 ! alawenc "
                "! valve name=stall1 ! rtppcmapay name=pay1 pt=8";
    else if (stream == Stream::H264Aac)
        audio = tone +
                "! audio/x-raw,format=S16LE,rate=16000,channels=1 ! voaacenc ! valve name=stall1 ! "
                "rtpmp4gpay "
                "name=pay1 pt=97";
    // audio starts with a space, so it forms a separate chain inside the same bin.
    return "( " + video + audio + " )";
}

void addMount(GstRTSPMountPoints* mounts, const std::string& path, RtspCamera::Stream stream,
              RtspCamera::Size size, bool login, bool tcpOnly, const StateRef& state) {
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, launchLine(stream, size).c_str());
    // With tcpOnly, clients may only use TCP transport.
    if (tcpOnly) gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_TCP);
    // Grants kRole the rights to access and construct this media; with an auth object installed, a
    // client whose token lacks that role is refused.
    if (login)
        gst_rtsp_media_factory_add_role(factory, kRole, GST_RTSP_PERM_MEDIA_FACTORY_ACCESS,
                                        G_TYPE_BOOLEAN, TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT,
                                        G_TYPE_BOOLEAN, TRUE, nullptr);
    connectHeld(factory, "media-configure", onMediaConfigure, state);
    // After this the mount points hold the factory, and no unref follows here.
    gst_rtsp_mount_points_add_factory(mounts, path.c_str(), factory);  // takes the reference
}

GstRTSPFilterResult removeClient(GstRTSPServer*, GstRTSPClient*, gpointer) {
    // Used with the client filter in stop to drop every client.
    return GST_RTSP_FILTER_REMOVE;
}

GstRTSPFilterResult removeSession(GstRTSPSessionPool*, GstRTSPSession*, gpointer) {
    return GST_RTSP_FILTER_REMOVE;
}

// Sessions of clients that went away without a word end after the usual time-out.
gboolean removeExpiredSessions(GstRTSPSessionPool* pool, gpointer) {
    // Removes the sessions that have timed out; G_SOURCE_CONTINUE keeps the watch attached.
    gst_rtsp_session_pool_cleanup(pool);
    return G_SOURCE_CONTINUE;
}

}  // namespace

// A state exists before start, so the counters and pipelines() work at once.
RtspCamera::RtspCamera() : m_state(std::make_shared<State>()) {}

RtspCamera::~RtspCamera() {
    stop();
}

std::string RtspCamera::path(Stream stream) {
    switch (stream) {
        case Stream::H264:
            return "/h264";
        case Stream::H265:
            return "/h265";
        case Stream::Mjpeg:
            return "/mjpeg";
        case Stream::H264Pcma:
            return "/h264-pcma";
        case Stream::H264Aac:
            return "/h264-aac";
    }
    // Reached only for a value outside the enum; it gives an empty path.
    return {};
}

// Takes the path without its slash, e.g. "h264-aac" gives H264Aac; any other name gives nullopt.
std::optional<RtspCamera::Stream> RtspCamera::streamNamed(const std::string& name) {
    for (Stream s : {Stream::H264, Stream::H265, Stream::Mjpeg, Stream::H264Pcma, Stream::H264Aac})
        if (path(s) == "/" + name) return s;
    return std::nullopt;
}

// Read by start, so this takes effect on the next start.
void RtspCamera::setTesterStreams(Stream stream, Size main, Size sub) {
    m_testerStream = stream;
    m_mainSize = main;
    m_subSize = sub;
}

void RtspCamera::setAuth(Auth auth, const std::string& user, const std::string& password) {
    m_auth = auth;
    m_user = user;
    m_password = password;
}

int RtspCamera::start(const std::string& address, int port) {
    // While running, start changes nothing and returns the current port.
    if (running()) return m_port;
    initGStreamer();
    // A fresh State each start, so counts and media lists do not carry over.
    m_state = std::make_shared<State>();
    m_address = address;
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    m_server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(m_server, address.c_str());
    // Port 0 becomes service "0", so the system picks a port, which is read back after binding.
    gst_rtsp_server_set_service(m_server, std::to_string(port).c_str());
    // Clients are served on the server's own thread: a stop then finds no request half done
    // on another one.
    GstRTSPThreadPool* threads = gst_rtsp_server_get_thread_pool(m_server);
    // With zero pool threads, clients are handled in the server's own context on m_thread.
    gst_rtsp_thread_pool_set_max_threads(threads, 0);
    g_object_unref(threads);

    const bool login = m_auth != Auth::None;
    if (login) {
        GstRTSPAuth* auth = gst_rtsp_auth_new();
        // Every login gets a token with kRole, the role each mount grants.
        GstRTSPToken* token =
            gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, kRole, nullptr);
        if (m_auth == Auth::Digest) {
            gst_rtsp_auth_add_digest(auth, m_user.c_str(), m_password.c_str(), token);
            gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_DIGEST);
        } else {
            // make_basic builds the encoded credential string from user and password; it is freed
            // after being registered.
            gchar* basic = gst_rtsp_auth_make_basic(m_user.c_str(), m_password.c_str());
            gst_rtsp_auth_add_basic(auth, basic, token);
            g_free(basic);
            gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_BASIC);
        }
        gst_rtsp_token_unref(token);
        // Once set, each request must carry the configured login.
        gst_rtsp_server_set_auth(m_server, auth);
        g_object_unref(auth);
    }

    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(m_server);
    for (Stream s : {Stream::H264, Stream::H265, Stream::Mjpeg, Stream::H264Pcma, Stream::H264Aac})
        addMount(mounts, path(s), s, m_size, login, m_tcpOnly, m_state);
    addMount(mounts, "/main", m_testerStream, m_mainSize, login, m_tcpOnly, m_state);
    addMount(mounts, "/sub", m_testerStream, m_subSize, login, m_tcpOnly, m_state);
    g_object_unref(mounts);
    connectHeld(m_server, "client-connected", onClientConnected, m_state);

    GError* error = nullptr;
    // Binds the socket here. On failure everything built so far is released and -1 is returned,
    // with m_port reset to -1.
    m_listener = gst_rtsp_server_create_source(m_server, nullptr, &error);
    if (!m_listener) {
        if (error) g_error_free(error);
        release();
        return -1;
    }
    g_source_attach(m_listener, m_context);
    // The real port, which matters when port 0 was asked for.
    m_port = gst_rtsp_server_get_bound_port(m_server);
    GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(m_server);
    // The watch fires when sessions in the pool may have expired; its callback removes them.
    m_sessionTimeouts = gst_rtsp_session_pool_create_watch(pool);
    g_object_unref(pool);
    g_source_set_callback(m_sessionTimeouts, G_SOURCE_FUNC(removeExpiredSessions), nullptr,
                          nullptr);
    g_source_attach(m_sessionTimeouts, m_context);

    // The thread captures the raw context and loop pointers rather than this.
    m_thread = std::thread([context = m_context, loop = m_loop] {
        // Named, so that a test counting its own threads can tell this one apart.
        pthread_setname_np(pthread_self(), "rtsp-camera");
        // Sources that GStreamer makes for "the thread's context" land here too, never in the
        // default context that Qt's event loop runs.
        g_main_context_push_thread_default(context);
        // Runs until stop's job quits the loop.
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    return m_port;
}

void RtspCamera::setStalled(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Does nothing if the state is unchanged, and turning the stall on is ignored while not
        // running.
        if (m_state->stalled == on || (on && !running())) return;
        m_state->stalled = on;
        // Opens or closes the valves of every pipeline that exists now; onMediaConfigure covers
        // later ones.
        for (GstRTSPMedia* media : m_state->media) setValves(media, on);
    }
    // Wakes holdWhileStalled when turning off, so the server thread serves again.
    m_state->changed.notify_all();
    // Queues the blocking callback at high priority on the server's context, ahead of pending
    // client work.
    if (on)
        g_main_context_invoke_full(m_context, G_PRIORITY_HIGH, holdWhileStalled, holdState(m_state),
                                   dropHeldState);
}

bool RtspCamera::stalled() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->stalled;
}

void RtspCamera::stop() {
    if (!running()) return;
    // Clears any stall first; otherwise the server thread would stay blocked in holdWhileStalled
    // and never run the job below.
    setStalled(false);
    // job lives on this stack frame; the join below returns only after the loop quit, which
    // happens inside the job's own function.
    struct Job {
        GstRTSPServer* server;
        GSource* listener;
        GSource* sessionTimeouts;
        GMainLoop* loop;
    } job{m_server, m_listener, m_sessionTimeouts, m_loop};
    // On the server's thread, where the clients live: no new ones, then every connection and
    // session ends at once, as when a camera loses power.
    g_main_context_invoke(
        m_context,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            // The listener goes first, so no new client arrives while the others are removed.
            g_source_destroy(job->listener);
            g_source_destroy(job->sessionTimeouts);
            gst_rtsp_server_client_filter(job->server, removeClient, nullptr);
            GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(job->server);
            gst_rtsp_session_pool_filter(pool, removeSession, nullptr);
            g_object_unref(pool);
            // Lets g_main_loop_run return, so the thread ends.
            g_main_loop_quit(job->loop);
            return G_SOURCE_REMOVE;
        },
        &job);
    m_thread.join();
    // Frees the server, sources, loop and context before waiting on the pipelines.
    release();
    // The pipelines end on GStreamer's media threads; wait for them, so that nothing of this
    // camera runs on.
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // Waits up to 10 s for onPipelineGone to empty the list. Past that, it prints the count and
    // returns anyway.
    if (!m_state->changed.wait_for(lock, std::chrono::seconds(10),
                                   [this] { return m_state->media.empty(); }))
        std::fprintf(stderr, "RtspCamera: %zu pipelines still running after stop\n",
                     m_state->media.size());
}

// Each pointer is checked and reset, so this also works after a start that failed halfway.
void RtspCamera::release() {
    if (m_sessionTimeouts) g_source_unref(m_sessionTimeouts);
    if (m_listener) g_source_unref(m_listener);
    m_sessionTimeouts = m_listener = nullptr;
    // The listening socket closes with the last of the server and its source.
    if (m_server) g_object_unref(m_server);
    m_server = nullptr;
    if (m_loop) g_main_loop_unref(m_loop);
    m_loop = nullptr;
    if (m_context) g_main_context_unref(m_context);
    m_context = nullptr;
    m_port = -1;
}

std::string RtspCamera::baseUrl() const {
    // No path and no login part.
    return url({}, false);
}

std::string RtspCamera::url(const std::string& path) const {
    return url(path, m_auth != Auth::None);
}

std::string RtspCamera::url(const std::string& path, bool withLogin) const {
    std::string login;
    if (withLogin)
        login = QByteArray::fromStdString(m_user).toPercentEncoding().toStdString() + ":" +
                QByteArray::fromStdString(m_password).toPercentEncoding().toStdString() + "@";
    const bool v6 = m_address.find(':') != std::string::npos;
    return "rtsp://" + login + (v6 ? "[" + m_address + "]" : m_address) + ":" +
           std::to_string(m_port) + path;
}

int RtspCamera::clientsConnected() const {
    // The counters are atomics, read without the mutex.
    return m_state->connected.load();
}

int RtspCamera::playRequests() const {
    return m_state->played.load();
}

int RtspCamera::openClients() const {
    return m_state->open.load();
}

int RtspCamera::sessions() const {
    // Zero when no server exists, before start or after stop.
    if (!m_server) return 0;
    GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(m_server);
    const int n = int(gst_rtsp_session_pool_get_n_sessions(pool));
    g_object_unref(pool);
    return n;
}

int RtspCamera::pipelines() const {
    // Pipelines still listed, which includes those still ending after a stop.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return int(m_state->media.size());
}

}  // namespace peers
