#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QSizeF>
#include <QTimer>
#include <QVariantAnimation>
#include <optional>

#include "platform/ui/ScrollView.h"

namespace platform {

// A scroll view: subviews go into contentView(), which moves with the content offset. With
// paging on, a drag settles on the nearest page (a whole width or height); dragging past
// either end rubber-bands and springs back. While a finger drags the content, the main run
// loop tracks, holding back default-mode work. On a desktop the wheel scrolls it too: a
// touchpad's pixel scrolling moves the content as a drag does and settles once the fingers
// stop; with paging on, each notch of a mouse wheel turns one page.
class PagingScrollView : public ScrollView {
    Q_OBJECT
public:
    explicit PagingScrollView(QWidget* parent = nullptr);
    ~PagingScrollView() override;

    QWidget* contentView() const { return m_content; }

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF& size);
    QPointF contentOffset() const override { return m_offset; }
    // Animated: eased over 0.3 s, the delegate told at every step. A step that comes late
    // (a busy main thread) and jumps further than half a page is told in steps of at most
    // half a page, so the delegate still hears of every page the scroll passes through.
    void setContentOffset(const QPointF& offset, bool animated = false);

    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool on) { m_paging = on; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool on) { m_bounces = on; }
    // Kept as a setting; indicators are not drawn.
    bool showsHorizontalScrollIndicator() const { return m_hIndicator; }
    void setShowsHorizontalScrollIndicator(bool on);
    void setBackgroundColor(const QColor& c);

    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

    // A finger's pan, in this view's coordinates (mouse events end up here; tests may call
    // them directly).
    void panBegan(const QPointF& pos);
    void panMoved(const QPointF& pos);
    void panEnded(const QPointF& pos);

    static constexpr int kAnimationMs = 300;
    // A wheel scroll ends when no wheel event came for this long.
    static constexpr int kWheelIdleMs = 120;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPointF maxOffset() const;
    QPointF clamped(const QPointF& p) const;
    void applyOffset(const QPointF& offset);
    void animationStep(const QPointF& offset);
    void endWheelScroll();

    QWidget* m_content;
    QSizeF m_contentSize;
    QPointF m_offset;
    bool m_paging = false;
    bool m_bounces = true;
    bool m_hIndicator = true;
    QVariantAnimation m_animation;

    bool m_tracking = false;  // a finger is down
    bool m_dragging = false;  // it has moved far enough to scroll
    QPointF m_panStart;
    QPointF m_offsetAtPanStart;
    QPointF m_lastPos;
    QElapsedTimer m_lastMove;
    QPointF m_velocity;                          // points per ms
    std::optional<QPointF> m_interruptedTarget;  // where a scroll a touch stopped was going

    bool m_wheelScrolling = false;  // a wheel scroll drives the pan above
    QPointF m_wheelPos;
    QPoint m_wheelNotches;  // angle not yet turned into pages
    QTimer m_wheelIdle;
};

}  // namespace platform
