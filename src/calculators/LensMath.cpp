/*
 * Holds the lens simulator's arithmetic, apart from any view. It covers angles from sensor size
 * and focal length, the warning code, the screen split into camera area and column, the lens
 * rectangle relative to the phone camera's view, and the zoom frames. All of it is done in single
 * precision where the code casts to float.
 */
#include "calculators/LensMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace calculators {

float decimalValue(const QString& text) {
    // Text that is empty or not a number reads as 0.
    return text.toFloat();
}

int32_t wholeDegrees(double degrees) {
    // For example, 45.0000001 becomes 45.0f and then 45; ceil of the double alone would give 46.
    return int32_t(std::ceil(float(degrees)));
}

namespace {
double fullAngle(float size, float focal, double k) {
    // x is the tangent of the half-angle, which atan turns into degrees and the return doubles.
    // For example, size 0.333, focal 4 and k 0.8 give x ≈ 0.586, a half-angle of about 30.4° and a
    // full angle of 60.7°, so 61.
    const double x = size * 17.6 * k * 0.5 / focal;
    const double a = std::atan(x) * 180 / std::numbers::pi;
    return a + a;
}
}  // namespace

LensAngles lensAngles(float size, float focal, float scale) {
    // Below 1.5 the factors keep a 4:3 ratio (0.8 : 0.6); above it, 0.87 : 0.49.
    const bool fourThree = scale < 1.5f;
    const double kw = fourThree ? 0.8 : 0.87;
    const double kh = fourThree ? 0.6 : 0.49;
    return {wholeDegrees(fullAngle(size, focal, kw)), wholeDegrees(fullAngle(size, focal, kh))};
}

int32_t lensWarningType(int32_t horizontal, int32_t vertical) {
    int32_t type = 0;
    if (horizontal > 59) type += 1;
    if (vertical > 45) type += 2;
    return type;
}

LensLayout lensLayout(const QRectF& frame) {
    LensLayout l;
    const float fw = float(frame.width()), fh = float(frame.height());
    // beside is the camera height with the column at its side, under with the column below it. At
    // 667 × 375, beside = min(375, 380.25) = 375 and under = min(500.25, 87) = 87, so the camera
    // area is 500 × 375 and the column 167 wide.
    const float beside = std::min(fh, (fw - kLensMinColumnWidth) / 4 * 3);
    const float under = std::min(fw / 4 * 3, fh - kLensMinColumnHeight);
    const bool columnUnder = under > beside;
    // A floor of 1 keeps the camera area positive when the frame is smaller than the minimum
    // column.
    l.cameraHeight = std::max(columnUnder ? under : beside, 1.0f);
    l.cameraWidth = l.cameraHeight / 3 * 4;
    if (columnUnder) {
        l.cameraOrigin = QPointF(double(fw - l.cameraWidth) * 0.5, 0);
        l.column = QRectF(0, double(l.cameraHeight), double(fw), double(fh - l.cameraHeight));
        l.columnWidth = fw;
    } else {
        l.cameraOrigin = QPointF(0, double(fh - l.cameraHeight) * 0.5);
        l.columnWidth = fw - l.cameraWidth;
        l.column = QRectF(double(l.cameraWidth), 0, double(l.columnWidth), double(fh));
    }
    l.cameraOrigin += frame.topLeft();
    l.column.translate(frame.topLeft());
    const float columnHeight = float(l.column.height());
    l.unit = columnHeight / 18;
    double top = l.column.y();
    if (l.unit > kLensMaxUnit) {
        l.unit = kLensMaxUnit;
        // The capped controls are centred vertically. For example, a column 618.75 high gets unit
        // 26 and top moved down by (618.75 − 468) / 2 ≈ 75.4.
        top += double(columnHeight - 18 * l.unit) * 0.5;
    }
    // The longest title, "靶面尺寸（英寸）", is eight characters of the text's size.
    l.textSize = std::min(l.unit / 3 * 2, (l.columnWidth - 8) / 8);
    const float controlsWidth = std::min(l.columnWidth, kLensMaxControlsWidth);
    l.controls = QRectF(l.column.x() + double(l.columnWidth - controlsWidth) * 0.5, top,
                        double(controlsWidth), 18 * double(l.unit));
    return l;
}

namespace {
float halfTan(int32_t degrees) {
    const float half = float(degrees) * 0.5f / 180;
    // For 60°, this gives tan 30° = kPhoneHalfTanHorizontal, so the lens then fills the camera
    // area's width.
    return std::tan(float(half * std::numbers::pi));
}
}  // namespace

LensSize lensSize(int32_t horizontal, int32_t vertical, float W, float H) {
    // The area is scaled by the ratio of tangents. For example, 30° across W = 500 gives 500 ×
    // 0.268 / 0.577 ≈ 232.
    return {W * halfTan(horizontal) / kPhoneHalfTanHorizontal,
            H * halfTan(vertical) / kPhoneHalfTanVertical};
}

QRectF lensRect(const LensSize& lens, float W, float H) {
    return QRectF((W - lens.width) * 0.5f, (H - lens.height) * 0.5f, lens.width, lens.height);
}

ZoomFrames zoomFrames(const LensSize& lens, float W, float H) {
    ZoomFrames z;
    const float rw = lens.width / W;
    const float rh = lens.height / H;
    // q is the larger ratio, so the lens scaled by 1/q touches both edges of one axis. For
    // example, W 500, H 375 and a lens of 250 × 150 give q 0.5, an overlay of 500 × 300 and a
    // camera frame of 1000 × 750.
    if (rw >= rh) {
        const float h = lens.height / rw;
        z.overlayRect = QRectF(0, (H - h) * 0.5f, W, h);
        z.q = rw;
    } else {
        const float w = lens.width / rh;
        z.overlayRect = QRectF((W - w) * 0.5f, 0, w, H);
        z.q = rh;
    }
    const float cw = W / z.q, ch = H / z.q;
    z.cameraFrame = QRectF((W - cw) * 0.5f, (H - ch) * 0.5f, cw, ch);
    z.previewFrame = QRectF(0, 0, cw, ch);
    return z;
}

}  // namespace calculators
