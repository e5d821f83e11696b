/*
 * Named colours as fresh QColor values built from floating-point RGB components. Each is opaque
 * except clear(), which is fully transparent black, and rgb(), whose alpha the caller chooses.
 */
#pragma once

#include <QColor>

namespace platform {

// The platform's named colours, by their RGB components.
namespace colors {
inline QColor blue() { return QColor::fromRgbF(0, 0, 1); }
inline QColor white() { return QColor::fromRgbF(1, 1, 1); }
inline QColor black() { return QColor::fromRgbF(0, 0, 0); }
inline QColor gray() { return QColor::fromRgbF(0.5, 0.5, 0.5); }
// Two thirds per channel, so lightGray is lighter than gray (0.5) and darkGray (one third) is
// darker.
inline QColor lightGray() { return QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3); }
inline QColor darkGray() { return QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3); }
inline QColor red() { return QColor::fromRgbF(1, 0, 0); }
inline QColor green() { return QColor::fromRgbF(0, 1, 0); }
inline QColor orange() { return QColor::fromRgbF(1, 0.5, 0); }
inline QColor clear() { return QColor(0, 0, 0, 0); }
inline QColor rgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(r, g, b, a); }
}  // namespace colors

}  // namespace platform
