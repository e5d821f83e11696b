#include "calculators/LensMath.h"

#include <cmath>
#include <numbers>

namespace calculators {

float decimalValue(const QString& text) {
    return text.toFloat();
}

int32_t wholeDegrees(double degrees) {
    return int32_t(std::ceil(float(degrees)));
}

namespace {
double fullAngle(float size, float focal, double k) {
    const double x = size * 17.6 * k * 0.5 / focal;
    const double a = std::atan(x) * 180 / std::numbers::pi;
    return a + a;
}
}  // namespace

LensAngles lensAngles(float size, float focal, float scale) {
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

LensLayout lensLayout(const QRectF& turnedFrame) {
    LensLayout l;
    l.cameraHeight = float(turnedFrame.height());
    l.cameraWidth = l.cameraHeight / 3 * 4;
    l.columnWidth = float(turnedFrame.width()) - l.cameraWidth;
    l.unit = l.cameraHeight / 18;
    l.textSize = l.unit / 3 * 2;
    return l;
}

namespace {
float halfTan(int32_t degrees) {
    const float half = float(degrees) * 0.5f / 180;
    return std::tan(float(half * std::numbers::pi));
}
}  // namespace

LensSize lensSize(int32_t horizontal, int32_t vertical, float W, float H) {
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
