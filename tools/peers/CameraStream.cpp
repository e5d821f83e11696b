/*
 * Serves a looping Motion JPEG stream on every path. Three solid-colour 160×120 JPEGs are encoded
 * once at construction and shared, through shared pointers, with each connection's chunked content
 * provider. Each provider call writes one multipart part and then sleeps a frame interval. A
 * shared stopping flag lets stop() end every open stream.
 */
#include "peers/CameraStream.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <chrono>
#include <thread>

namespace peers {

namespace {

constexpr const char* kBoundary = "talvorframe";
constexpr auto kFrameInterval = std::chrono::milliseconds(40);

std::vector<std::string> makeFrames() {
    std::vector<std::string> frames;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (const QColor& colour : colours) {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // A colour that fails to encode is skipped, so the list can hold fewer than three frames,
        // or none.
        if (image.save(&buffer, "JPEG", 80)) frames.emplace_back(bytes.constData(), bytes.size());
    }
    return frames;
}

}  // namespace

CameraStream::CameraStream() : m_frames(std::make_shared<std::vector<std::string>>(makeFrames())) {
    m_http.server().Get(
        R"(/.*)", [stopping = m_stopping, connections = m_connections, frames = m_frames](
                      const httplib::Request&, httplib::Response& res) {
            // With no frames there is nothing to loop over, so the request fails with 500 before
            // the modulo below could use a zero size.
            if (frames->empty()) {
                res.status = 500;
                return;
            }
            connections->fetch_add(1);
            // Position per connection, so each viewer starts at the first frame.
            auto index = std::make_shared<size_t>(0);
            res.set_chunked_content_provider(
                std::string("multipart/x-mixed-replace; boundary=") + kBoundary,
                [stopping, frames, index](size_t, httplib::DataSink& sink) {
                    if (stopping->load() || !sink.is_writable()) return false;
                    // The index modulo the frame count cycles red, green, blue: the fifth call
                    // uses 4 % 3 = 1, green.
                    const std::string& jpeg = (*frames)[(*index)++ % frames->size()];
                    std::string part = std::string("--") + kBoundary +
                                       "\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                       std::to_string(jpeg.size()) + "\r\n\r\n" + jpeg + "\r\n";
                    if (!sink.write(part.data(), part.size())) return false;
                    // A camera's pace; also keeps the stand-in from flooding the player.
                    std::this_thread::sleep_for(kFrameInterval);
                    // Checked again after the sleep, so stop() ends a stream within about one
                    // interval.
                    return !stopping->load();
                });
        });
}

CameraStream::~CameraStream() {
    stop();
}

int CameraStream::start(const std::string& address, int port) {
    *m_stopping = false;
    return m_http.start(address, port);
}

void CameraStream::stop() {
    *m_stopping = true;
    m_http.stop();
}

}  // namespace peers
