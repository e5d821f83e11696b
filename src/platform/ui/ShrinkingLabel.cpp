/*
 * Fits a label's one line to its width by working out a smaller pixel size each time it paints.
 * The label's own font never changes, so the fit follows every resize. Painting uses the base
 * label whenever no shrinking is needed, and pickerRow makes or refreshes such labels for picker
 * rows.
 */
#include "platform/ui/ShrinkingLabel.h"

#include <QPainter>

namespace platform {

ShrinkingLabel::ShrinkingLabel(QWidget* parent) : Label(parent) {
    m_elides = false;  // it shrinks the font instead
}
ShrinkingLabel::ShrinkingLabel(const QString& text, QWidget* parent) : ShrinkingLabel(parent) {
    setText(text);
}

QFont ShrinkingLabel::fittedFont() const {
    QFont f = font();
    const int avail = contentsRect().width();
    const int wide = QFontMetrics(f).horizontalAdvance(shownText());
    // When there is no room or the text already fits, the unchanged font is returned, and
    // paintEvent takes that as its cue to draw the usual way.
    if (avail <= 0 || wide <= avail) return f;
    const double px = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    // Scale once, then step down for the rounding of glyph widths.
    int size = std::max(1, int(px * avail / wide));
    // A 20 px font measuring 150 px in 100 px of room scales to int(20 × 100 / 150) = 13 px. The
    // loop then drops one pixel at a time while rounding still overflows, never going below 1.
    f.setPixelSize(size);
    while (size > 1 && QFontMetrics(f).horizontalAdvance(shownText()) > avail)
        f.setPixelSize(--size);
    return f;
}

void ShrinkingLabel::paintEvent(QPaintEvent* e) {
    const QFont fitted = fittedFont();
    if (fitted == font()) {
        Label::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setFont(fitted);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

QWidget* ShrinkingLabel::pickerRow(const QString& title, QWidget* reusable, double fontSize) {
    // Any QLabel offered is reused with its own font and alignment; only its text is replaced.
    if (auto* reused = qobject_cast<QLabel*>(reusable)) {
        setPlainText(reused, title);
        return reused;
    }
    auto* label = new ShrinkingLabel(title);
    label->setAlignment(Qt::AlignCenter);
    label->setBackgroundColor(Qt::transparent);
    label->setFontSize(fontSize, true);
    return label;
}

}  // namespace platform
