#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;
struct libvlc_media_t;

namespace platform {

class RtspSource;

// A media for a network address: options are added before it is handed to a player. RTSP
// addresses (rtsp://, rtsps://) are opened by an RtspSource that feeds libVLC; others by
// libVLC itself.
class Media {
public:
    static std::shared_ptr<Media> mediaWithURL(const QString& url);
    ~Media();
    Media(const Media&) = delete;
    Media& operator=(const Media&) = delete;

    // Starts the analysis and returns at once; nothing waits for its outcome.
    void parse();
    // Each pair becomes one option, name and value joined by "=".
    void addOptions(const QList<QPair<QString, QString>>& options);
    QStringList options() const { return m_options; }
    QString url() const { return m_url; }

    libvlc_media_t* handle() const { return m_media; }
    // Null for the addresses libVLC opens itself.
    RtspSource* source() const { return m_source.get(); }

private:
    Media() = default;
    std::shared_ptr<RtspSource> m_source;  // outlives m_media, which calls into it
    libvlc_media_t* m_media = nullptr;
    QString m_url;
    QStringList m_options;
};

// A libVLC player that decodes into memory and paints its pictures into a view, so it also
// plays offscreen. libVLC scales each picture to about the view's size; the view shows it
// with the stream's own shape. Safe to call from any thread; stop() returns at once and
// stops on a thread of its own.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    void setDrawable(QWidget* view);
    void setMedia(std::shared_ptr<Media> media);
    std::shared_ptr<Media> media() const;
    void play();
    void stop();
    // From play() until stop(), or until the stream has ended or failed.
    bool isPlaying() const;
    // Pictures shown since the player was made.
    quint64 frameCount() const;
    // Whether the view has a picture to show: from the first one until the player has stopped.
    bool hasPicture() const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

}  // namespace platform
