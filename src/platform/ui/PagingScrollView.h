#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QSizeF>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

namespace platform {

class PagingScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // Every change of the content offset: drags, bounces and animations.
    virtual void scrollViewDidScroll(PagingScrollView* scrollView) = 0;
    virtual void scrollViewWillBeginDragging(PagingScrollView* scrollView) { Q_UNUSED(scrollView); }
    virtual void scrollViewDidEndScrollingAnimation(PagingScrollView* scrollView) {
        Q_UNUSED(scrollView);
    }
};

// A scroll view: subviews go into contentView(), which moves with the content offset. With
// paging on, a drag settles on the nearest page (a whole width or height); dragging past
// either end rubber-bands and springs back. While a finger drags the content, the main run
// loop tracks, holding back default-mode work.
class PagingScrollView : public QWidget {
    Q_OBJECT
public:
    explicit PagingScrollView(QWidget* parent = nullptr);
    ~PagingScrollView() override;

    QWidget* contentView() const { return m_content; }

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF& size);
    QPointF contentOffset() const { return m_offset; }
    // Animated: eased over 0.3 s, the delegate told at every step.
    void setContentOffset(const QPointF& offset, bool animated = false);

    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool on) { m_paging = on; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool on) { m_bounces = on; }
    // Kept as a setting; indicators are not drawn.
    bool showsHorizontalScrollIndicator() const { return m_hIndicator; }
    void setShowsHorizontalScrollIndicator(bool on);
    void setBackgroundColor(const QColor& c);

    void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }
    ScrollViewDelegate* delegate() const { return m_delegate; }

    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

    // A finger's pan, in this view's coordinates (mouse events end up here; tests may call
    // them directly).
    void panBegan(const QPointF& pos);
    void panMoved(const QPointF& pos);
    void panEnded(const QPointF& pos);

    static constexpr int kAnimationMs = 300;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPointF maxOffset() const;
    QPointF clamped(const QPointF& p) const;
    void applyOffset(const QPointF& offset);

    QWidget* m_content;
    QSizeF m_contentSize;
    QPointF m_offset;
    bool m_paging = false;
    bool m_bounces = true;
    bool m_hIndicator = true;
    ScrollViewDelegate* m_delegate = nullptr;
    QVariantAnimation m_animation;

    bool m_tracking = false;  // a finger is down
    bool m_dragging = false;  // it has moved far enough to scroll
    QPointF m_panStart;
    QPointF m_offsetAtPanStart;
    QPointF m_lastPos;
    QElapsedTimer m_lastMove;
    QPointF m_velocity;                          // points per ms
    std::optional<QPointF> m_interruptedTarget;  // where a scroll a touch stopped was going
};

}  // namespace platform
