#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>

// The numbers of the lens simulator, apart from any view: the field-of-view formula, the
// layout of the turned screen, the lens rectangle and the frames of the zoom view.
namespace calculators {

// The phone camera's own field of view, as its half-angle tangents (tan 30°, tan 23°).
inline constexpr float kPhoneHalfTanHorizontal = 0.57735026f;
inline constexpr float kPhoneHalfTanVertical = 0.42447484f;

// A picker value: the single-precision number read from its decimal text.
float decimalValue(const QString& text);

// An angle in whole degrees: taken to single precision first, then rounded up, so a value a
// hair above a whole number that single precision cannot tell from it stays that number.
int32_t wholeDegrees(double degrees);

struct LensAngles {
    int32_t horizontal = 0;
    int32_t vertical = 0;
};

// Field of view of a sensor of `size` inches behind a lens of `focal` mm, for the picture's
// aspect `scale` (width over height).
LensAngles lensAngles(float size, float focal, float scale);

// 0 none, 1 horizontal, 2 vertical, 3 both above the phone camera's 60 × 46 degrees.
int32_t lensWarningType(int32_t horizontal, int32_t vertical);

// The screen's measures, from the root view's frame read after the quarter turn.
struct LensLayout {
    float cameraWidth = 0;   // W
    float cameraHeight = 0;  // H
    float columnWidth = 0;   // C
    float unit = 0;          // t
    float textSize = 0;
};
LensLayout lensLayout(const QRectF& turnedFrame);

struct LensSize {
    float width = 0;
    float height = 0;
};
// The lens rectangle's size for whole-degree angles over a camera area of W × H.
LensSize lensSize(int32_t horizontal, int32_t vertical, float W, float H);
// That size centred in the camera area.
QRectF lensRect(const LensSize& lens, float W, float H);

// The zoom view: the overlay's rectangle (filling the width or the height), the camera
// area's frame enlarged or shrunk by 1/q, and the preview's frame inside it.
struct ZoomFrames {
    QRectF overlayRect;
    QRectF cameraFrame;
    QRectF previewFrame;
    float q = 1;
};
ZoomFrames zoomFrames(const LensSize& lens, float W, float H);

}  // namespace calculators
