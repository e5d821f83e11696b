/*
 * Paints the lens simulator's overlay from two stored values, the lens rectangle and the warning
 * type. showRectLens sets both and schedules a repaint, and paintEvent draws the darkened layer
 * with its clear window, the red centre mark, the rectangle's outline and the texts.
 */
#include "calculators/LensPreview.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace calculators {

QString LensPreview::phoneAngleText() {
    return QStringLiteral("本机水平视角：60˚，垂直视角：46˚。");
}

QString LensPreview::warningText(int32_t type) {
    // The codes are those of lensWarningType.
    switch (type) {
        case 1:
            return QStringLiteral("所选参数的水平视角超出本机的水平视角。");
        case 2:
            return QStringLiteral("所选参数的垂直视角超出本机的水平视角。");
        case 3:
            return QStringLiteral("所选参数的水平视角和垂直视角均超出本机的水平视角。");
        default:
            return {};
    }
}

LensPreview::LensPreview(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toRect());
    // Clear and not opaque: the live picture shows through the lens window.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void LensPreview::showRectLens(const QRectF& rectLens, int32_t with) {
    m_rectLens = rectLens;
    // Codes above 3 leave the earlier type and its warning as they were.
    if (with <= 3) m_type = with;
    update();
}

void LensPreview::paintEvent(QPaintEvent*) {
    const double w = width(), h = height();
    const qreal dpr = devicePixelRatioF();

    // The darkening and its clear window go into a layer of their own: clearing there
    // replaces pixels, which on the view itself would punch through the picture below too.
    QImage shade(QSize(int(std::ceil(w * dpr)), int(std::ceil(h * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    shade.setDevicePixelRatio(dpr);
    shade.fill(Qt::transparent);
    {
        QPainter s(&shade);
        s.setRenderHint(QPainter::Antialiasing);
        s.fillRect(QRectF(0, 0, w, h), QColor::fromRgbF(0, 0, 0, 0.5));
        // normalized handles a rectangle with negative width or height, and the intersection
        // clears only the part inside the widget.
        const QRectF window = m_rectLens.normalized().intersected(QRectF(0, 0, w, h));
        if (!window.isEmpty()) {
            // Source mode writes the transparent colour as is, instead of blending it over the
            // shade.
            s.setCompositionMode(QPainter::CompositionMode_Source);
            s.fillRect(window, Qt::transparent);
        }
    }

    QPainter p(this);
    p.drawImage(QPointF(0, 0), shade);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor red = QColor::fromRgbF(1, 0, 0);
    p.setPen(QPen(red, 1));
    p.setBrush(Qt::NoBrush);
    // The circle's radius is a fortieth of the height, and the cross arms reach 1.5 times it; at
    // height 375 these are about 9.4 and 14.1.
    const float cx = float(w * 0.5), cy = float(h * 0.5), r = float(h / 40);
    p.drawEllipse(QPointF(cx, cy), r, r);
    p.drawLine(QPointF(cx - 1.5 * r, cy), QPointF(cx + 1.5 * r, cy));
    p.drawLine(QPointF(cx, cy - 1.5 * r), QPointF(cx, cy + 1.5 * r));
    // The outline uses the unclipped rectangle, so it may run past the widget's edges.
    p.drawRect(m_rectLens);

    QFont f = font();
    // At height 375 the text is 15 pixels high; the minimum of 1 keeps the size valid for very
    // small heights.
    f.setPixelSize(std::max(1, int(std::lround(h / 25))));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor::fromRgbF(1, 0, 0, 0.5));
    // A rectangle this large means the single-line texts are never wrapped or cut off.
    const QRectF textArea(0, 0, 100000, 100000);
    p.drawText(textArea.translated(10, 5), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               phoneAngleText());
    const QString warning = warningText(m_type);
    if (!warning.isEmpty())
        p.drawText(textArea.translated(10, h / 25 * 24 - 5),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, warning);
}

}  // namespace calculators
