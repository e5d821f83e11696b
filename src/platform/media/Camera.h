#pragma once

// The cameras behind capture sessions: Qt Multimedia, built as a module of its own
// (talvor-camera, see foundation/Module.h) and loaded when cameras are first asked for.
// These plain interfaces are all the two sides know of each other.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>

namespace platform {

struct CameraInfo {
    enum class Facing { Unspecified, Front, Back };
    QByteArray id;
    QString description;
    Facing facing = Facing::Unspecified;
};

// One open camera. Deleting it stops it.
class CameraStream {
public:
    virtual ~CameraStream() = default;
    // Photo: the largest 4:3 picture, as a still camera frames it; otherwise the largest.
    virtual void choosePictureSize(bool photo) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class Cameras {
public:
    virtual ~Cameras() = default;
    // The machine's cameras in the platform's order.
    virtual QList<CameraInfo> videoInputs() = 0;
    // Opens camera `id`; `picture` gets each new picture on the main thread. A camera that
    // fails (busy, refused) delivers no picture.
    virtual CameraStream* open(const QByteArray& id,
                               std::function<void(const QImage&)> picture) = 0;

    // The cameras, loaded at the first call; null if the module cannot be loaded (then there
    // are no cameras).
    static Cameras* shared();
};

}  // namespace platform

// The module's one entry point, by this name.
using TalvorCreateCameras = platform::Cameras* (*)();
#define TALVOR_CAMERAS_ENTRY "talvor_create_cameras"
