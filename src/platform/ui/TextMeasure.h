#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

namespace platform {

// The system font at a size in points (one point is one pixel of the window).
QFont systemFont(double points);

// The size of `text` set on one line, unwrapped: its advance and the font's line height.
QSizeF sizeOfText(const QString& text, const QFont& font);

}  // namespace platform
