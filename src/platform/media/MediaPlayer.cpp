#include "platform/media/MediaPlayer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/media/RtspSource.h"
#include "platform/media/Vlc.h"

namespace platform {

namespace {

libvlc_instance_t* sharedInstance() {
    // One instance for the process: making one loads the plugin cache, which is slow.
    static libvlc_instance_t* instance = []() -> libvlc_instance_t* {
        const Vlc* vlc = Vlc::library();
        if (!vlc) return nullptr;
        // Bilinear scaling: the pictures shrink to the view's size, where bicubic costs more
        // and shows no better.
        const char* args[] = {"--no-audio", "--aout=dummy",          "--no-xlib",
                              "--quiet",    "--no-video-title-show", "--swscale-mode=1"};
        return vlc->new_instance(int(sizeof args / sizeof *args), args);
    }();
    return instance;
}

// The pictures, shared by libVLC's video thread and the view that paints them. libVLC draws
// into one buffer while the view may paint the other; a new picture swaps them.
struct FrameStore {
    std::mutex mutex;
    std::vector<uchar> buffers[2];
    int width = 0, height = 0, pitch = 0;
    int front = -1;        // the buffer shown; -1: no picture
    bool drawing = false;  // libVLC has a new picture in the other buffer
    QSize shape;     // the stream's visible size in square pixels; empty until libVLC knows it
    QSize viewSize;  // the view's size in device pixels
    std::atomic<bool> repaintPending{false};
};

class FrameView : public QWidget {
public:
    FrameView(std::shared_ptr<FrameStore> store, QWidget* parent)
        : QWidget(parent), m_store(std::move(store)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        m_store->viewSize = size() * devicePixelRatioF();
        lower();
        show();  // a child made after its parent was shown would stay hidden
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void resizeEvent(QResizeEvent*) override {
        std::lock_guard lock(m_store->mutex);
        m_store->viewSize = size() * devicePixelRatioF();
    }
    void paintEvent(QPaintEvent*) override {
        std::lock_guard lock(m_store->mutex);
        const FrameStore& s = *m_store;
        if (s.front < 0) return;
        // libVLC has scaled the visible picture, without its padding, to the buffer; it is
        // drawn in the stream's shape, which the buffer's size may only approach.
        const QImage image(s.buffers[s.front].data(), s.width, s.height, s.pitch,
                           QImage::Format_RGB32);
        const QSize shape = s.shape.isEmpty() ? image.size() : s.shape;
        const QSize size = shape.scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                           size);
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image);
    }

private:
    std::shared_ptr<FrameStore> m_store;
};

// The size to have libVLC scale a picture of `offered` pixels to: the largest of its shape
// that fits the view, never larger than offered; even sides, which the scaler prefers.
QSize pictureSize(QSize offered, QSize view) {
    QSize size = offered;
    if (!view.isEmpty() && (offered.width() > view.width() || offered.height() > view.height()))
        size = offered.scaled(view, Qt::KeepAspectRatio);
    return QSize(qMax(2, size.width() & ~1), qMax(2, size.height() & ~1));
}

}  // namespace

struct MediaPlayer::Core {
    libvlc_media_player_t* player = nullptr;
    std::shared_ptr<FrameStore> store = std::make_shared<FrameStore>();
    std::atomic<quint64> frames{0};
    std::atomic<quint64> plays{0};  // play() calls; a stop clears only what it stopped
    std::atomic<bool> active{false};

    std::mutex mutex;  // guards media and view
    std::shared_ptr<Media> media;
    QPointer<QWidget> view;
    // Held while libVLC changes media, starts or stops, so that a stop carried out late
    // cannot stop a later start. stop() never takes it: it is called on the main thread.
    std::mutex control;

    ~Core() {
        if (!player) return;
        if (media && media->source()) {
            media->source()->interrupt();
            media->source()->join();
        }
        Vlc::library()->media_player_release(player);  // stops first
    }

    static unsigned format(void** opaque, char* chroma, unsigned* width, unsigned* height,
                           unsigned* pitches, unsigned* lines) {
        auto* core = static_cast<Core*>(*opaque);
        std::memcpy(chroma, "RV32", 4);
        FrameStore& s = *core->store;
        std::lock_guard lock(s.mutex);
        // What libVLC offers is the decoder's padded frame; scaled down here at once, the
        // picture costs a fraction of converting and copying it whole.
        const QSize size = pictureSize(QSize(int(*width), int(*height)), s.viewSize);
        *width = unsigned(size.width());
        *height = unsigned(size.height());
        s.width = size.width();
        s.height = size.height();
        s.pitch = (s.width * 4 + 63) & ~63;
        pitches[0] = unsigned(s.pitch);
        lines[0] = *height;
        for (auto& buffer : s.buffers) buffer.assign(size_t(s.pitch) * s.height, 0);
        s.front = -1;
        s.shape = QSize();
        return 1;
    }
    static void cleanup(void*) {}
    static void* lock(void* opaque, void** planes) {
        FrameStore& s = *static_cast<Core*>(opaque)->store;
        std::lock_guard lock(s.mutex);
        const int back = s.front == 0 ? 1 : 0;
        planes[0] = s.buffers[back].data();
        s.drawing = true;
        return reinterpret_cast<void*>(intptr_t(back));
    }
    static void unlock(void*, void*, void* const*) {}
    static void display(void* opaque, void* picture) {
        auto* core = static_cast<Core*>(opaque);
        bool shapeKnown = false;
        {
            std::lock_guard lock(core->store->mutex);
            // libVLC shows a picture again when the next is late; the view has it already.
            if (!std::exchange(core->store->drawing, false)) return;
            core->store->front = int(reinterpret_cast<intptr_t>(picture));
            shapeKnown = !core->store->shape.isEmpty();
        }
        if (!shapeKnown) core->learnShape();
        core->frames.fetch_add(1);
        // One repaint request at a time is enough; the view paints the latest picture.
        if (core->store->repaintPending.exchange(true)) return;
        core->repaintView();
    }

    // The stream's visible size and pixel shape, from the media's track, which libVLC fills
    // in soon after the first picture.
    void learnShape() {
        std::shared_ptr<Media> m;
        {
            std::lock_guard lock(mutex);
            m = media;
        }
        if (!m) return;
        const Vlc* vlc = Vlc::library();
        libvlc_media_track_t** tracks = nullptr;
        const unsigned count = vlc->media_tracks_get(m->handle(), &tracks);
        QSize shape;
        for (unsigned i = 0; i < count && shape.isEmpty(); ++i) {
            const libvlc_media_track_t* t = tracks[i];
            if (t->i_type != libvlc_track_video || !t->video->i_width || !t->video->i_height)
                continue;
            qint64 w = t->video->i_width;
            if (t->video->i_sar_num && t->video->i_sar_den)
                w = w * t->video->i_sar_num / t->video->i_sar_den;
            shape = QSize(int(std::clamp<qint64>(w, 1, 1 << 16)), int(t->video->i_height));
        }
        if (count) vlc->media_tracks_release(tracks, count);
        if (shape.isEmpty()) return;
        std::lock_guard lock(store->mutex);
        store->shape = shape;
    }

    // From any thread: the view paints what the store holds now. The view is only touched on
    // the main thread, where it lives and dies.
    void repaintView() {
        QPointer<QWidget> v;
        {
            std::lock_guard lock(mutex);
            v = view;
        }
        if (!QCoreApplication::instance()) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [s = store, v] {
                s->repaintPending = false;
                if (v) v->update();
            },
            Qt::QueuedConnection);
    }
};

std::shared_ptr<Media> Media::mediaWithURL(const QString& url) {
    libvlc_instance_t* instance = sharedInstance();
    if (!instance) return nullptr;
    std::shared_ptr<Media> media(new Media);
    const QByteArray address = url.toUtf8();
    if (isRtspAddress(address.toStdString())) {
        media->m_source = std::make_shared<RtspSource>(address.toStdString());
        media->m_media =
            Vlc::library()->media_new_callbacks(instance, &RtspSource::open, &RtspSource::read,
                                                nullptr, &RtspSource::close, media->m_source.get());
    } else {
        media->m_media = Vlc::library()->media_new_location(instance, address.constData());
    }
    if (!media->m_media) return nullptr;
    media->m_url = url;
    return media;
}

Media::~Media() {
    if (m_media) Vlc::library()->media_release(m_media);
}

void Media::parse() {
    // libVLC's analysis of an RTSP media would open a second session of its own to the
    // camera; what it would find is known once the picture shows.
    if (m_source) return;
    Vlc::library()->media_parse_with_options(m_media, libvlc_media_parse_network, -1);
}

void Media::addOptions(const QList<QPair<QString, QString>>& options) {
    for (const auto& [name, value] : options) {
        const QString option = name + QLatin1Char('=') + value;
        m_options << option;
        Vlc::library()->media_add_option(m_media, (QLatin1Char(':') + option).toUtf8().constData());
    }
}

MediaPlayer::MediaPlayer(QObject* parent) : QObject(parent), m_core(std::make_shared<Core>()) {
    if (libvlc_instance_t* instance = sharedInstance()) {
        m_core->player = Vlc::library()->media_player_new(instance);
        if (m_core->player) {
            Vlc::library()->video_set_callbacks(m_core->player, &Core::lock, &Core::unlock,
                                                &Core::display, m_core.get());
            Vlc::library()->video_set_format_callbacks(m_core->player, &Core::format,
                                                       &Core::cleanup);
        }
    }
}

MediaPlayer::~MediaPlayer() {
    // Releasing libVLC's player stops its stream and waits for its threads, and an RTSP
    // session winds down as a stop does: the screen that owned the player goes at once.
    if (!m_core->player) return;
    if (const auto m = media(); m && m->source()) m->source()->interrupt();
    std::thread([core = std::move(m_core)]() mutable { core.reset(); }).detach();
}

void MediaPlayer::setDrawable(QWidget* view) {
    if (!view) return;
    auto* frame = new FrameView(m_core->store, view);
    std::lock_guard lock(m_core->mutex);
    m_core->view = frame;
}

void MediaPlayer::setMedia(std::shared_ptr<Media> media) {
    if (!m_core->player || !media) return;
    std::lock_guard control(m_core->control);
    std::shared_ptr<Media> old;
    {
        std::lock_guard lock(m_core->mutex);
        old = m_core->media;
    }
    // libVLC stops the old media here and waits for its read, which only its source can end.
    if (old && old != media && old->source()) {
        old->source()->interrupt();
        old->source()->join();
    }
    Vlc::library()->media_player_set_media(m_core->player, media->handle());
    std::lock_guard lock(m_core->mutex);
    m_core->media = std::move(media);
}

std::shared_ptr<Media> MediaPlayer::media() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->media;
}

void MediaPlayer::play() {
    if (!m_core->player) return;
    std::lock_guard control(m_core->control);
    if (const auto m = media(); m && m->source()) m->source()->arm();
    m_core->plays.fetch_add(1);
    m_core->active = true;
    Vlc::library()->media_player_play(m_core->player);
}

void MediaPlayer::stop() {
    if (!m_core->player) return;
    m_core->active = false;
    // An RTSP media's reads end now: libVLC's stop would otherwise wait on them.
    const std::shared_ptr<Media> stopped = media();
    if (stopped && stopped->source()) stopped->source()->interrupt();
    // libVLC's stop waits for its threads to wind down; the caller must not. Once stopped,
    // the view shows no picture: the last one would look like a stream still live. A play()
    // that came meanwhile is left alone.
    const quint64 plays = m_core->plays.load();
    std::thread([core = m_core, stopped, plays] {
        if (stopped && stopped->source()) stopped->source()->join();
        std::lock_guard control(core->control);
        if (core->plays.load() != plays) return;
        Vlc::library()->media_player_stop(core->player);
        {
            std::lock_guard lock(core->store->mutex);
            core->store->front = -1;
        }
        core->repaintView();
    }).detach();
}

bool MediaPlayer::hasPicture() const {
    std::lock_guard lock(m_core->store->mutex);
    return m_core->store->front >= 0;
}

bool MediaPlayer::isPlaying() const {
    if (!m_core->player || !m_core->active) return false;
    const libvlc_state_t state = Vlc::library()->media_player_get_state(m_core->player);
    return state != libvlc_Ended && state != libvlc_Error;
}

quint64 MediaPlayer::frameCount() const {
    return m_core->frames.load();
}

}  // namespace platform
