/*
 * Computes the speed gauge's drawing numbers without painting. geometryForRadius turns a view size
 * and radius into the derived lengths, and the tick, label and needle functions read that Geometry
 * to place their points around a centre in screen coordinates, where y grows downward and 3π/2 is
 * straight up. leadingFloat and speedForText turn result text into a needle speed.
 */
#include "nettools/SpeedGauge.h"

#include <QRegularExpression>
#include <cmath>

namespace nettools::gauge {

namespace {
constexpr double kPi = 3.14159265358979323846;
const double kSqrt2 = std::sqrt(2.0);
// Divides by √2, which gives the x and y offsets of a length laid along a diagonal tick.
float div2(float v) {
    return float(double(v) / kSqrt2);
}
}  // namespace

Geometry geometryForRadius(float w, float h, float left, float columnWidth, float r, float y) {
    Geometry g;
    g.w = w;
    g.h = h;
    g.x = w * 0.5f;
    g.y = y;
    g.r = r;
    g.rt = div2(g.r);
    // Each tick is sh long and tapers from half-width hsl at the circle to hss at its inner end.
    // For r = 80: sh = 8, hsl ≈ 2.667, hss ≈ 1.333.
    g.sh = g.r / 10.0f;
    g.hsl = g.sh / 3.0f;
    g.hss = g.hsl * 0.5f;
    g.hslt = div2(g.hsl);
    g.hsst = div2(g.hss);
    g.sht = div2(g.sh);
    // The full scale of 6000 spans 3π/2. Starting at 3π/4, a speed of 6000 reaches 9π/4, which is
    // the same direction as π/4 ("MAX").
    g.radianForSpeed = float(3.0 * kPi / 2.0 / 6000.0);
    g.left = left;
    g.columnWidth = columnWidth;
    g.gaugeWidth = 4 * r;
    const float full = columnWidth * 0.25f;
    // The gap shrinks in proportion to a reduced radius. For a column of 320, full is 80, so r =
    // 60 gives 75·60/80 = 56.25.
    g.buttonGap = r < full ? 75 * r / full : 75;
    return g;
}

double tickAngle(int index) {
    static const double angles[kTickCount] = {3 * kPi / 4, kPi, 5 * kPi / 4, 3 * kPi / 2,
                                              7 * kPi / 4, 0.0, kPi / 4};
    // Out-of-range indices clamp to the first or last tick.
    return angles[std::clamp(index, 0, kTickCount - 1)];
}

std::array<QPointF, 4> tickCorners(const Geometry& g, int index) {
    const double x = g.x, y = g.y, r = g.r, rt = g.rt, sh = g.sh, hsl = g.hsl, hss = g.hss;
    const double hslt = g.hslt, hsst = g.hsst, sht = g.sht;
    // Indices outside 0 to 5, negative ones included, fall to the π/4 case. The *t lengths are the
    // diagonal components of sh, hsl and hss.
    switch (index) {
        case 0: {  // 3π/4: only the inner half, its straight side on the radius
            const double bx = x - rt, by = y + rt;
            return {QPointF(bx, by), QPointF(bx - hslt, by - hslt),
                    QPointF(bx + sht - hsst, by - sht - hsst), QPointF(bx + sht, by - sht)};
        }
        case 1: {  // π
            const double bx = x - r;
            return {QPointF(bx, y + hsl), QPointF(bx, y - hsl), QPointF(bx + sh, y - hss),
                    QPointF(bx + sh, y + hss)};
        }
        case 2: {  // 5π/4
            const double bx = x - rt, by = y - rt;
            return {QPointF(bx - hslt, by + hslt), QPointF(bx + hslt, by - hslt),
                    QPointF(bx + sht + hsst, by + sht - hsst),
                    QPointF(bx + sht - hsst, by + sht + hsst)};
        }
        case 3: {  // 3π/2
            const double by = y - r;
            return {QPointF(x - hsl, by), QPointF(x + hsl, by), QPointF(x + hss, by + sh),
                    QPointF(x - hss, by + sh)};
        }
        case 4: {  // 7π/4
            const double bx = x + rt, by = y - rt;
            return {QPointF(bx - hslt, by - hslt), QPointF(bx + hslt, by + hslt),
                    QPointF(bx - sht + hsst, by + sht + hsst),
                    QPointF(bx - sht - hsst, by + sht - hsst)};
        }
        case 5: {  // 0
            const double bx = x + r;
            return {QPointF(bx, y - hsl), QPointF(bx, y + hsl), QPointF(bx - sh, y + hss),
                    QPointF(bx - sh, y - hss)};
        }
        default: {  // π/4: the inner half, mirrored from "0"
            const double bx = x + rt, by = y + rt;
            return {QPointF(bx + hslt, by - hslt), QPointF(bx, by), QPointF(bx - sht, by - sht),
                    QPointF(bx - sht + hsst, by - sht - hsst)};
        }
    }
}

QString scaleLabelText(int index) {
    static const char* texts[kLabelCount] = {"0",    "1000", "2000", "3000",
                                             "4000", "5000", "MAX",  "KB/s"};
    return QString::fromLatin1(texts[std::clamp(index, 0, kLabelCount - 1)]);
}

QPointF scaleLabelOrigin(const Geometry& g, int index, float tw, float hh) {
    const double x = g.x, y = g.y, r = g.r, rt = g.rt;
    switch (index) {
        case 0:
            // Labels left of the centre are shifted by their own width plus hh so they end before
            // the circle. Index 3 is centred horizontally above the top tick.
            return {x - rt - tw - hh, y + rt};
        case 1:
            return {x - r - tw - hh, y - hh};
        case 2:
            return {x - rt - tw - hh, y - rt - 2 * hh};
        case 3:
            return {x - tw / 2, y - r - 3 * hh};
        case 4:
            return {x + rt + hh, y - rt - 2 * hh};
        case 5:
            return {x + r + hh, y - hh};
        case 6:
            return {x + rt + hh, y + rt};
        default:
            // Any index other than 0 to 6 gets this spot, centred below the centre. That is "KB/s"
            // for 7.
            return {x - tw / 2, y + rt - 3 * hh};
    }
}

Needle needle(const Geometry& g, float floatSpeed) {
    Needle n;
    // The speed is not clamped here. For example, 3000 gives 3000·π/4000 + 3π/4 = 3π/2, so the tip
    // is at (x, y − r).
    n.theta = floatSpeed * g.radianForSpeed + float(kStartAngle);
    const float tx = float(g.x + g.r * std::cos(double(n.theta)));
    const float ty = float(g.y + g.r * std::sin(double(n.theta)));
    n.tip = QPointF(tx, ty);
    const QPointF c(g.x, g.y);
    const QPointF m = (c + n.tip) / 2.0;
    const QPointF d = (n.tip - m) / 5.0;
    const QPointF q = m + d;
    const double b = 2.0 * g.sh / 3.0;
    n.normal = needleNormal(g.x, g.y, tx, ty);
    // A kite along the needle from its midpoint m to 4/5 of the way to the tip, widest at q, one
    // fifth past m, with half-width b = 2sh/3.
    n.polygon = {m, q + b * n.normal, m + 4.0 * d, q - b * n.normal};
    return n;
}

QPointF needleNormal(float x, float y, float tx, float ty) {
    // No division where the needle stands exactly upright or flat.
    if (tx == x) return QPointF(-1, 0);
    if (ty == y) return QPointF(0, -1);
    // (1, k)/len is perpendicular to (tx − x, ty − y), because 1·dx + k·dy = dx − dx = 0.
    const double k = (double(tx) - x) / (double(y) - ty);
    const double len = std::sqrt(1.0 + k * k);
    return QPointF(1.0 / len, k / len);
}

float leadingFloat(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const auto match = number.match(text);
    if (!match.hasMatch()) return 0.0f;
    bool ok = false;
    // Trimmed because the match includes any leading whitespace.
    const double v = match.captured(0).trimmed().toDouble(&ok);
    // An overflowing exponent such as "1e999" gives infinity, which reads as 0.
    if (!ok || !std::isfinite(v)) return 0.0f;
    return float(v);
}

float speedForText(const QString& text) {
    // Only the top is capped, so a negative leading number passes through unchanged.
    return std::min(leadingFloat(text), kMaxSpeed);
}

}  // namespace nettools::gauge
