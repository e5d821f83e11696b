/*
 * Gives the capture API its cameras through the separately loaded camera module, which
 * Cameras::shared loads once. Devices are listed from that module, and a session opens the camera
 * of its single input and re-emits each picture as pictureChanged. VideoPreviewLayer keeps the
 * latest picture and paints it fitted by its gravity. Preset and running state are stored on the
 * session, so setSessionPreset and startRunning may come before or after addInput.
 */
#include "platform/media/CaptureSession.h"

#include <QPainter>

#include "platform/foundation/Module.h"
#include "platform/media/Camera.h"

namespace platform {

Cameras* Cameras::shared() {
    // A function-local static is initialised once even with concurrent callers; a failed load
    // stays null and is not retried.
    static Cameras* const cameras = []() -> Cameras* {
        auto create = reinterpret_cast<TalvorCreateCameras>(
            loadModuleEntry(QStringLiteral("talvor-camera"), TALVOR_CAMERAS_ENTRY, nullptr));
        return create ? create() : nullptr;
    }();
    return cameras;
}

QList<CaptureDevice> CaptureDevice::devicesWithMediaType(MediaType) {
    QList<CaptureDevice> out;
    Cameras* cameras = Cameras::shared();
    if (!cameras) return out;
    for (const CameraInfo& info : cameras->videoInputs()) {
        CaptureDevice d;
        d.m_id = info.id;
        d.m_name = info.description;
        // A desktop camera that does not say which way it looks faces the scene.
        d.m_position = info.facing == CameraInfo::Facing::Front ? CaptureDevicePosition::Front
                       : info.id.isEmpty()                      ? CaptureDevicePosition::Unspecified
                                                                : CaptureDevicePosition::Back;
        out << d;
    }
    return out;
}

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::deviceInputWithDevice(
    const CaptureDevice& device, QString* error) {
    if (device.isNull()) {
        if (error) *error = QStringLiteral("no such camera");
        return nullptr;
    }
    return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(device));
}

CaptureSession::CaptureSession(QObject* parent) : QObject(parent) {}

CaptureSession::~CaptureSession() = default;

void CaptureSession::setSessionPreset(CaptureSessionPreset preset) {
    m_preset = preset;
    applyPreset();
}

bool CaptureSession::canAddInput(const CaptureDeviceInput* input) const {
    // The input is stored before its camera is opened, so a second input is refused even when the
    // first camera never opened.
    return input && m_inputs.isEmpty() && !input->device().isNull();
}

void CaptureSession::addInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    if (!canAddInput(input.get())) return;
    m_inputs << input;
    // The media pipeline is only built for a camera: without one there is nothing to run.
    // A camera that fails (busy, refused) just shows no picture.
    Cameras* cameras = Cameras::shared();
    if (!cameras) return;
    // Guards pictures that arrive after the session is gone; they are then dropped instead of
    // reaching a deleted object.
    QPointer<CaptureSession> self(this);
    m_camera.reset(cameras->open(input->device().id(), [self](const QImage& picture) {
        if (self) emit self->pictureChanged(picture);
    }));
    if (!m_camera) return;
    // Sizes the picture before starting, and starts only if startRunning already came before the
    // camera existed.
    applyPreset();
    if (m_running) m_camera->start();
}

void CaptureSession::applyPreset() {
    if (m_camera) m_camera->choosePictureSize(m_preset == CaptureSessionPreset::Photo);
}

void CaptureSession::startRunning() {
    m_running = true;
    if (m_camera) m_camera->start();
}

void CaptureSession::stopRunning() {
    m_running = false;
    if (m_camera) m_camera->stop();
}

VideoPreviewLayer::VideoPreviewLayer(CaptureSession* session, QWidget* parent)
    : QWidget(parent), m_session(session) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (session)
        connect(session, &CaptureSession::pictureChanged, this, &VideoPreviewLayer::takeFrame);
}

void VideoPreviewLayer::setVideoGravity(VideoGravity gravity) {
    m_gravity = gravity;
    update();
}

void VideoPreviewLayer::setVideoOrientation(VideoOrientation orientation) {
    m_orientation = orientation;
    update();
}

void VideoPreviewLayer::takeFrame(const QImage& frame) {
    m_frame = frame;
    update();
}

QRectF VideoPreviewLayer::pictureRect(const QSizeF& frameSize) const {
    const QRectF area(rect());
    // An empty frame size or Resize gravity fills the whole view, stretching the picture.
    if (frameSize.isEmpty() || m_gravity == VideoGravity::Resize) return area;
    // For a 640x480 frame in a 400x400 view, ResizeAspect gives 400x300 at (0,50);
    // ResizeAspectFill gives about 533x400 at (-67,0), whose overflow is clipped.
    QSizeF s = frameSize.scaled(area.size(), m_gravity == VideoGravity::ResizeAspect
                                                 ? Qt::KeepAspectRatio
                                                 : Qt::KeepAspectRatioByExpanding);
    return QRectF(area.center() - QPointF(s.width() / 2, s.height() / 2), s);
}

void VideoPreviewLayer::paintEvent(QPaintEvent*) {
    if (m_frame.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(pictureRect(m_frame.size()), m_frame);
}

}  // namespace platform
