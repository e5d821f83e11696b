/*
 * Makes pixel-sized system fonts and measures one-line text with them.
 */
#include "platform/ui/TextMeasure.h"

#include <QApplication>
#include <QFontMetricsF>

namespace platform {

QFont systemFont(double points) {
    QFont f = QApplication::font();
    // Rounds half up, never below 1 pixel: 11.6 gives 12, 0.2 gives 1.
    f.setPixelSize(std::max(1, int(points + 0.5)));
    return f;
}

QSizeF sizeOfText(const QString& text, const QFont& font) {
    const QFontMetricsF m(font);
    return QSizeF(m.horizontalAdvance(text), m.height());
}

}  // namespace platform
