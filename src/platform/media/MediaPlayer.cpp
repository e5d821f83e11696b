#include "platform/media/MediaPlayer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/Vlc.h"

namespace platform {

namespace {

libvlc_instance_t* sharedInstance() {
    // One instance for the process: making one loads the plugin cache, which is slow.
    static libvlc_instance_t* instance = []() -> libvlc_instance_t* {
        const Vlc* vlc = Vlc::library();
        if (!vlc) return nullptr;
        const char* args[] = {"--no-audio", "--aout=dummy", "--no-xlib", "--quiet",
                              "--no-video-title-show"};
        return vlc->new_instance(int(sizeof args / sizeof *args), args);
    }();
    return instance;
}

// The latest picture, shared by the decoder side and the view that paints it.
struct FrameStore {
    std::mutex mutex;
    QImage image;
    std::atomic<bool> repaintPending{false};
};

class FrameView : public QWidget {
public:
    FrameView(std::shared_ptr<FrameStore> store, QWidget* parent)
        : QWidget(parent), m_store(std::move(store)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        lower();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QImage image;
        {
            std::lock_guard lock(m_store->mutex);
            image = m_store->image;
        }
        if (image.isNull()) return;
        QPainter p(this);
        const QSize size = image.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                           size);
        p.drawImage(target, image);
    }

private:
    std::shared_ptr<FrameStore> m_store;
};

}  // namespace

struct MediaPlayer::Core {
    libvlc_media_player_t* player = nullptr;
    std::shared_ptr<FrameStore> store = std::make_shared<FrameStore>();
    std::atomic<quint64> frames{0};
    std::atomic<quint64> plays{0};  // play() calls; a stop clears only what it stopped

    std::mutex mutex;  // guards media, view and the decode buffer's shape
    std::shared_ptr<Media> media;
    QPointer<QWidget> view;
    std::vector<uchar> buffer;
    unsigned width = 0, height = 0;

    ~Core() {
        if (player) Vlc::library()->media_player_release(player);  // stops first
    }

    static unsigned format(void** opaque, char* chroma, unsigned* width, unsigned* height,
                           unsigned* pitches, unsigned* lines) {
        auto* core = static_cast<Core*>(*opaque);
        std::memcpy(chroma, "RV32", 4);
        std::lock_guard lock(core->mutex);
        core->width = *width;
        core->height = *height;
        pitches[0] = *width * 4;
        lines[0] = *height;
        core->buffer.assign(size_t(pitches[0]) * lines[0], 0);
        return 1;
    }
    static void cleanup(void*) {}
    static void* lock(void* opaque, void** planes) {
        auto* core = static_cast<Core*>(opaque);
        planes[0] = core->buffer.data();
        return nullptr;
    }
    static void unlock(void*, void*, void* const*) {}
    static void display(void* opaque, void*) {
        auto* core = static_cast<Core*>(opaque);
        {
            QImage image(core->buffer.data(), int(core->width), int(core->height),
                         int(core->width * 4), QImage::Format_RGB32);
            std::lock_guard lock(core->store->mutex);
            core->store->image = image.copy();
        }
        core->frames.fetch_add(1);
        // One repaint request at a time is enough; the view paints the latest picture.
        if (core->store->repaintPending.exchange(true)) return;
        core->repaintView();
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
    libvlc_media_t* m = Vlc::library()->media_new_location(instance, url.toUtf8().constData());
    if (!m) return nullptr;
    std::shared_ptr<Media> media(new Media);
    media->m_media = m;
    media->m_url = url;
    return media;
}

Media::~Media() {
    if (m_media) Vlc::library()->media_release(m_media);
}

void Media::parse() {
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

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::setDrawable(QWidget* view) {
    if (!view) return;
    auto* frame = new FrameView(m_core->store, view);
    std::lock_guard lock(m_core->mutex);
    m_core->view = frame;
}

void MediaPlayer::setMedia(std::shared_ptr<Media> media) {
    if (!m_core->player || !media) return;
    std::lock_guard lock(m_core->mutex);
    Vlc::library()->media_player_set_media(m_core->player, media->handle());
    m_core->media = std::move(media);
}

std::shared_ptr<Media> MediaPlayer::media() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->media;
}

void MediaPlayer::play() {
    if (!m_core->player) return;
    m_core->plays.fetch_add(1);
    Vlc::library()->media_player_play(m_core->player);
}

void MediaPlayer::stop() {
    if (!m_core->player) return;
    // libVLC's stop waits for its threads to wind down; the caller must not. Once stopped,
    // the view shows no picture: the last one would look like a stream still live. A play()
    // that came meanwhile keeps its pictures.
    const quint64 plays = m_core->plays.load();
    std::thread([core = m_core, plays] {
        Vlc::library()->media_player_stop(core->player);
        if (core->plays.load() != plays) return;
        {
            std::lock_guard lock(core->store->mutex);
            core->store->image = QImage();
        }
        core->repaintView();
    }).detach();
}

bool MediaPlayer::hasPicture() const {
    std::lock_guard lock(m_core->store->mutex);
    return !m_core->store->image.isNull();
}

bool MediaPlayer::isPlaying() const {
    return m_core->player && Vlc::library()->media_player_is_playing(m_core->player);
}

quint64 MediaPlayer::frameCount() const {
    return m_core->frames.load();
}

}  // namespace platform
