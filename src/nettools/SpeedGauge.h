#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <algorithm>
#include <array>

// The speed gauge's numbers, apart from the view that paints them, so they can be checked.
namespace nettools::gauge {

constexpr float kMaxSpeed = 6000.0f;
constexpr double kStartAngle = 3.0 * 3.14159265358979323846 / 4.0;  // where "0" stands

// The lengths derived from the view's size (all 32-bit, as the view keeps them).
struct Geometry {
    float w = 0, h = 0;
    float x = 0, y = 0;  // centre
    float r = 0;         // radius
    float rt = 0;        // r / √2
    float hsl = 0, hss = 0, sh = 0;
    float hslt = 0, hsst = 0, sht = 0;
    float radianForSpeed = 0;
    // Where a page wider than the phone lays the gauge out: its phone-wide column.
    float left = 0, columnWidth = 0;
    // The width the gauge is drawn for (4r): the column's, less in a page too short for it.
    // The scale's text and the track follow it.
    float gaugeWidth = 0;
    // From the bottom of the circle to the top of the start/stop button.
    float buttonGap = 75;

    // A page of any size: the formulas in its phone-wide column (at most `columnWidth` wide,
    // centred), where they fit between the result columns and the page's bottom; in a page
    // too short for them the gauge shrinks, and the button's gap with it, until the scale's top
    // label clears the result columns and the button lies inside the page.
    // halfZeroHeight(fontSize): half the height of "0" in the scale's font of that size.
    template <typename HalfZeroHeight>
    static Geometry forPage(float w, float h, float columnWidth, HalfZeroHeight halfZeroHeight);
};

// The result columns take 16 to 76 points from the top; the start/stop button is 40 high.
constexpr float kColumnsBottom = 76;
constexpr float kButtonHeight = 40;
constexpr float kButtonWidth = 150;
constexpr float kPageMargin = 8;

// How far above the centre the scale's top label ("3000") reaches, and how far below it the
// button ends.
inline float gaugeTop(const Geometry& g, float hh) {
    return g.y - g.r - 3 * hh;
}
inline float buttonBottom(const Geometry& g) {
    return g.y + g.r + g.buttonGap + kButtonHeight;
}

Geometry geometryForRadius(float w, float h, float left, float columnWidth, float r, float y);

template <typename HalfZeroHeight>
Geometry Geometry::forPage(float w, float h, float columnWidth, HalfZeroHeight halfZeroHeight) {
    const float cw = std::min(w, columnWidth);
    const float left = (w - cw) * 0.5f;
    Geometry g = geometryForRadius(w, h, left, cw, cw * 0.25f, h * 0.5f);
    auto fits = [&](const Geometry& c) {
        return gaugeTop(c, halfZeroHeight(c.gaugeWidth / 25)) >= kColumnsBottom + kPageMargin &&
               buttonBottom(c) <= h - kPageMargin;
    };
    if (fits(g)) return g;
    // Smaller by half a point at a time, the gauge and button centred in what is left.
    const float full = cw * 0.25f;
    for (float r = full; r > 1; r -= 0.5f) {
        const float gap = r < full ? 75 * r / full : 75;
        const float hh = halfZeroHeight(4 * r / 25);
        const float block = (r + 3 * hh) + r + gap + kButtonHeight;
        const float space = h - kColumnsBottom - 2 * kPageMargin;
        if (block > space) continue;
        const float y = kColumnsBottom + kPageMargin + (space - block) * 0.5f + r + 3 * hh;
        return geometryForRadius(w, h, left, cw, r, y);
    }
    return geometryForRadius(w, h, left, cw, 1, h * 0.5f);
}

// The seven ticks, in scale order: "0" (3π/4), "1000" (π), "2000", "3000", "4000", "5000",
// "MAX" (π/4).
constexpr int kTickCount = 7;
double tickAngle(int index);
std::array<QPointF, 4> tickCorners(const Geometry& g, int index);

// The scale labels "0" … "5000", "MAX" and then "KB/s" (index 7).
constexpr int kLabelCount = 8;
QString scaleLabelText(int index);
// tw: the label's own width; hh: half the height of "0".
QPointF scaleLabelOrigin(const Geometry& g, int index, float tw, float hh);

struct Needle {
    float theta = 0;
    QPointF tip;                     // T, on the circle
    QPointF normal;                  // n
    std::array<QPointF, 4> polygon;  // M, Q + b·n, M + 4d, Q − b·n
};
Needle needle(const Geometry& g, float floatSpeed);
// The unit normal of a needle from the centre (x, y) to its tip (tx, ty).
QPointF needleNormal(float x, float y, float tx, float ty);

// The leading number of a text (0 when it does not begin with one), capped at kMaxSpeed.
float speedForText(const QString& text);
// The text's leading number as a float, like a phone's string floatValue.
float leadingFloat(const QString& text);

// The value arc runs from kStartAngle to theta, clockwise on screen.
inline double valueArcSweep(float theta) {
    return double(theta) - kStartAngle;
}

// The grouped-table background of the platform.
inline QColor groupTableBackground() {
    return QColor::fromRgbF(239 / 255.0, 239 / 255.0, 244 / 255.0);
}

}  // namespace nettools::gauge
