#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace platform {

class CameraStream;

enum class MediaType { Video };

// Which way a camera looks. A desktop camera does not say (Qt reports no position for it);
// it looks away from the user at the scene, so it counts as a back camera.
enum class CaptureDevicePosition { Unspecified, Back, Front };

// One camera of the machine.
class CaptureDevice {
public:
    CaptureDevice() = default;

    // The cameras in the platform's order.
    static QList<CaptureDevice> devicesWithMediaType(MediaType type);

    bool isNull() const { return m_id.isEmpty(); }
    CaptureDevicePosition position() const { return m_position; }
    QString uniqueID() const { return QString::fromLatin1(m_id); }
    QString localizedName() const { return m_name; }
    QByteArray id() const { return m_id; }

private:
    QByteArray m_id;
    QString m_name;
    CaptureDevicePosition m_position = CaptureDevicePosition::Unspecified;
};

// A camera as the input of a capture session.
class CaptureDeviceInput {
public:
    // Null, with `error` set, when the device cannot be opened.
    static std::shared_ptr<CaptureDeviceInput> deviceInputWithDevice(const CaptureDevice& device,
                                                                     QString* error = nullptr);
    const CaptureDevice& device() const { return m_device; }

private:
    explicit CaptureDeviceInput(const CaptureDevice& device) : m_device(device) {}
    CaptureDevice m_device;
};

enum class CaptureSessionPreset { Photo, High };

// Runs cameras and hands their pictures to preview layers. Camera failures are not reported:
// the preview then simply shows no picture.
class CaptureSession : public QObject {
    Q_OBJECT
public:
    explicit CaptureSession(QObject* parent = nullptr);
    ~CaptureSession() override;

    void setSessionPreset(CaptureSessionPreset preset);
    CaptureSessionPreset sessionPreset() const { return m_preset; }

    // One camera per session.
    bool canAddInput(const CaptureDeviceInput* input) const;
    void addInput(const std::shared_ptr<CaptureDeviceInput>& input);
    QList<std::shared_ptr<CaptureDeviceInput>> inputs() const { return m_inputs; }

    void startRunning();
    void stopRunning();
    bool isRunning() const { return m_running; }

signals:
    // Each new picture of the camera.
    void pictureChanged(const QImage& picture);

private:
    void applyPreset();
    std::unique_ptr<CameraStream> m_camera;
    QList<std::shared_ptr<CaptureDeviceInput>> m_inputs;
    CaptureSessionPreset m_preset = CaptureSessionPreset::High;
    bool m_running = false;
};

enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

// The orientation the picture is meant for. A desktop camera does not turn with the device,
// so its picture shows upright as it comes, whatever the orientation.
enum class VideoOrientation { Portrait, PortraitUpsideDown, LandscapeRight, LandscapeLeft };

// The live picture of a session. Shows nothing (lets what lies below show) until a picture
// arrives.
class VideoPreviewLayer : public QWidget {
    Q_OBJECT
public:
    explicit VideoPreviewLayer(CaptureSession* session, QWidget* parent = nullptr);

    CaptureSession* session() const { return m_session; }
    void setVideoGravity(VideoGravity gravity);
    VideoGravity videoGravity() const { return m_gravity; }
    void setVideoOrientation(VideoOrientation orientation);
    VideoOrientation videoOrientation() const { return m_orientation; }

    QImage currentFrame() const { return m_frame; }
    // Where the picture is drawn for a picture of `frameSize`, in this view's coordinates.
    QRectF pictureRect(const QSizeF& frameSize) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void takeFrame(const QImage& frame);
    QPointer<CaptureSession> m_session;
    VideoGravity m_gravity = VideoGravity::ResizeAspect;
    VideoOrientation m_orientation = VideoOrientation::Portrait;
    QImage m_frame;
};

}  // namespace platform
