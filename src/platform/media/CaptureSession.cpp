#include "platform/media/CaptureSession.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace platform {

QList<CaptureDevice> CaptureDevice::devicesWithMediaType(MediaType) {
    QList<CaptureDevice> out;
    for (const QCameraDevice& d : QMediaDevices::videoInputs()) out << CaptureDevice(d);
    return out;
}

CaptureDevicePosition CaptureDevice::position() const {
    switch (m_device.position()) {
        case QCameraDevice::FrontFace:
            return CaptureDevicePosition::Front;
        case QCameraDevice::BackFace:
            return CaptureDevicePosition::Back;
        case QCameraDevice::UnspecifiedPosition:
            break;
    }
    return m_device.isNull() ? CaptureDevicePosition::Unspecified : CaptureDevicePosition::Back;
}

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::deviceInputWithDevice(
    const CaptureDevice& device, QString* error) {
    if (device.isNull()) {
        if (error) *error = QStringLiteral("no such camera");
        return nullptr;
    }
    return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(device));
}

CaptureSession::CaptureSession(QObject* parent) : QObject(parent), m_sink(new QVideoSink(this)) {}

CaptureSession::~CaptureSession() {
    if (m_camera) m_camera->stop();
}

void CaptureSession::setSessionPreset(CaptureSessionPreset preset) {
    m_preset = preset;
    applyPreset();
}

bool CaptureSession::canAddInput(const CaptureDeviceInput* input) const {
    return input && m_inputs.isEmpty() && !input->device().isNull();
}

void CaptureSession::addInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    if (!canAddInput(input.get())) return;
    m_inputs << input;
    // The media pipeline is only built for a camera: without one there is nothing to run.
    m_capture = new QMediaCaptureSession(this);
    m_capture->setVideoSink(m_sink);
    m_camera = new QCamera(input->device().cameraDevice(), this);
    // A camera that fails (busy, refused) just shows no picture.
    connect(m_camera, &QCamera::errorOccurred, this, [] {});
    m_capture->setCamera(m_camera);
    applyPreset();
    if (m_running) m_camera->start();
}

void CaptureSession::applyPreset() {
    if (!m_camera) return;
    const auto formats = m_camera->cameraDevice().videoFormats();
    if (formats.isEmpty()) return;
    // Photo: the largest 4:3 picture, as a still camera frames it; High: the largest of all.
    auto better = [this](const QCameraFormat& a, const QCameraFormat& b) {
        const QSize ra = a.resolution(), rb = b.resolution();
        if (m_preset == CaptureSessionPreset::Photo) {
            const bool qa = ra.width() * 3 == ra.height() * 4,
                       qb = rb.width() * 3 == rb.height() * 4;
            if (qa != qb) return qa;
        }
        return qint64(ra.width()) * ra.height() > qint64(rb.width()) * rb.height();
    };
    QCameraFormat best = formats.first();
    for (const auto& f : formats)
        if (better(f, best)) best = f;
    m_camera->setCameraFormat(best);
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
        connect(session->videoSink(), &QVideoSink::videoFrameChanged, this,
                &VideoPreviewLayer::takeFrame);
}

void VideoPreviewLayer::setVideoGravity(VideoGravity gravity) {
    m_gravity = gravity;
    update();
}

void VideoPreviewLayer::setVideoOrientation(VideoOrientation orientation) {
    m_orientation = orientation;
    update();
}

void VideoPreviewLayer::takeFrame(const QVideoFrame& frame) {
    if (!frame.isValid()) return;
    m_frame = frame.toImage();
    update();
}

QRectF VideoPreviewLayer::pictureRect(const QSizeF& frameSize) const {
    const QRectF area(rect());
    if (frameSize.isEmpty() || m_gravity == VideoGravity::Resize) return area;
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
