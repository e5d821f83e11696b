#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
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

    static Geometry forSize(float w, float h);
};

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
