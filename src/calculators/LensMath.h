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

// The screen's measures in a frame of any shape. The turned phone's frame (667 × 375) gives
// the camera area the whole height (H, W = 4H/3) and the column the rest, as laid out for it;
// a frame too narrow for that shrinks the camera area, and a portrait one puts the column
// under it, whichever leaves the larger camera area. The column's units stop growing at a
// picker row's height and its text at the width of its longest title, the controls then
// centred in the column.
struct LensLayout {
    float cameraWidth = 0;   // W
    float cameraHeight = 0;  // H
    float columnWidth = 0;   // C
    float unit = 0;          // t
    float textSize = 0;
    QPointF cameraOrigin;  // the camera area's top-left corner in the frame
    QRectF column;         // the column's white background
    QRectF controls;       // its titles, pickers and results: 18 units high

    QRectF cameraArea() const { return {cameraOrigin, QSizeF(cameraWidth, cameraHeight)}; }
    // Units `from` to `from + count` of the controls.
    QRectF controlRow(int from, int count) const {
        return {controls.x(), controls.y() + from * double(unit), controls.width(),
                count * double(unit)};
    }
};
inline constexpr float kLensMinColumnWidth = 160;
inline constexpr float kLensMinColumnHeight = 18 * 16;
inline constexpr float kLensMaxUnit = 26;
inline constexpr float kLensMaxControlsWidth = 375;
LensLayout lensLayout(const QRectF& frame);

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
