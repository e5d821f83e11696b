// The talvor-camera module: the platform's cameras (platform/media/Camera.h) on
// Qt Multimedia. Loaded by the program when cameras are first asked for.
#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include "platform/media/Camera.h"

namespace {

using platform::CameraInfo;

// Wraps one Qt camera, feeding each valid video frame to the picture callback as a QImage.
class Stream : public platform::CameraStream {
public:
    // The connection's context object is m_camera, so the lambda runs in the camera's thread and
    // is dropped when the camera is destroyed.
    Stream(const QCameraDevice& device, std::function<void(const QImage&)> picture)
        : m_camera(device) {
        m_capture.setVideoSink(&m_sink);
        m_capture.setCamera(&m_camera);
        // The sink may report from the decoder's thread; the picture is taken on the main
        // thread, where the camera lives.
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_camera,
                         [picture = std::move(picture)](const QVideoFrame& frame) {
                             if (frame.isValid() && picture) picture(frame.toImage());
                         });
    }
    // Stopping here ends frame delivery before the members are torn down.
    ~Stream() override { m_camera.stop(); }

    // Picks the largest frame area; for photos, 4:3 formats win first. Example with photo set:
    // given 1920x1080 and 1440x1080, 1440*3 == 1080*4, so 1440x1080 wins despite its smaller area.
    // Without photo, 1920x1080 wins.
    void choosePictureSize(bool photo) override {
        const auto formats = m_camera.cameraDevice().videoFormats();
        if (formats.isEmpty()) return;
        auto better = [photo](const QCameraFormat& a, const QCameraFormat& b) {
            const QSize ra = a.resolution(), rb = b.resolution();
            if (photo) {
                const bool qa = ra.width() * 3 == ra.height() * 4,
                           qb = rb.width() * 3 == rb.height() * 4;
                if (qa != qb) return qa;
            }
            // The areas are computed in 64 bits so that large resolutions cannot overflow int.
            return qint64(ra.width()) * ra.height() > qint64(rb.width()) * rb.height();
        };
        // The comparison is strict, so among formats of equal rank the earliest listed one stays
        // chosen.
        QCameraFormat best = formats.first();
        for (const auto& f : formats)
            if (better(f, best)) best = f;
        m_camera.setCameraFormat(best);
    }
    void start() override { m_camera.start(); }
    void stop() override { m_camera.stop(); }

private:
    // Declared so that the camera goes first, then the sink it feeds, then the session.
    QMediaCaptureSession m_capture;
    QVideoSink m_sink;
    QCamera m_camera;
};

class Cameras : public platform::Cameras {
public:
    // Lists the video inputs with their id, description and facing. An unspecified position leaves
    // facing at CameraInfo's default.
    QList<CameraInfo> videoInputs() override {
        QList<CameraInfo> out;
        for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
            CameraInfo info;
            info.id = d.id();
            info.description = d.description();
            switch (d.position()) {
                case QCameraDevice::FrontFace:
                    info.facing = CameraInfo::Facing::Front;
                    break;
                case QCameraDevice::BackFace:
                    info.facing = CameraInfo::Facing::Back;
                    break;
                case QCameraDevice::UnspecifiedPosition:
                    break;
            }
            out << info;
        }
        return out;
    }

    // Looks the id up among the current inputs and returns a new, unstarted Stream, or nullptr
    // when no device has that id.
    platform::CameraStream* open(const QByteArray& id,
                                 std::function<void(const QImage&)> picture) override {
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            if (d.id() == id) return new Stream(d, std::move(picture));
        return nullptr;
    }
};

}  // namespace

// Exported with C linkage so the program can resolve the factory by name when it loads the module.
extern "C" Q_DECL_EXPORT platform::Cameras* talvor_create_cameras() {
    return new Cameras;
}
