/*
 * Puts a plain white widget into a graphics scene through a proxy and, on each resize, gives it
 * this view's size with width and height swapped and turns it a quarter turn, so the content fills
 * the view sideways. Both scene rects are pinned to the view's own size, so nothing scrolls, and
 * mapFromContent maps through the proxy's turn.
 */
#include "platform/ui/QuarterTurnView.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>

namespace platform {

QuarterTurnView::QuarterTurnView(QWidget* parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(Qt::white);
    setScene(m_scene);
    m_content = new QWidget;
    m_content->setAutoFillBackground(true);
    QPalette pal = m_content->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_content->setPalette(pal);
    m_proxy = m_scene->addWidget(m_content);
}

QuarterTurnView::~QuarterTurnView() = default;

QPointF QuarterTurnView::mapFromContent(const QPointF& p) const {
    return mapFromScene(m_proxy->mapToScene(p));
}

void QuarterTurnView::resizeEvent(QResizeEvent* e) {
    QGraphicsView::resizeEvent(e);
    const int w = width(), h = height();
    // In a 400×800 view the content is 800×400, and content point (800, 400) lands on (400 − 400,
    // 800) = (0, 800), the bottom-left corner.
    m_proxy->resize(h, w);
    // Content (x, y) lands on (w − y, x): its top edge on this view's right edge.
    m_proxy->setTransform(QTransform().translate(w, 0).rotate(90));
    m_scene->setSceneRect(0, 0, w, h);
    setSceneRect(0, 0, w, h);
}

}  // namespace platform
