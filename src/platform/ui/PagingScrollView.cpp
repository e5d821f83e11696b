#include "platform/ui/PagingScrollView.h"

#include <QMouseEvent>
#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
constexpr double kDragThreshold = 3.0;
// Past an end the content follows the finger at half speed, as a rubber band does.
constexpr double kRubberBand = 0.5;
// A flick faster than this (points per ms) turns the page even short of the middle.
constexpr double kFlickVelocity = 0.5;

double rubber(double v, double max) {
    if (v < 0) return v * kRubberBand;
    if (v > max) return max + (v - max) * kRubberBand;
    return v;
}
}  // namespace

PagingScrollView::PagingScrollView(QWidget* parent)
    : QWidget(parent), m_content(new QWidget(this)) {
    setAttribute(Qt::WA_StyledBackground, false);
    m_animation.setDuration(kAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applyOffset(v.toPointF()); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        applyOffset(m_animation.endValue().toPointF());
        if (m_delegate) m_delegate->scrollViewDidEndScrollingAnimation(this);
    });
}

PagingScrollView::~PagingScrollView() {
    m_animation.stop();
    m_delegate = nullptr;
    if (m_dragging) RunLoop::main()->setTracking(false);
}

void PagingScrollView::setContentSize(const QSizeF& size) {
    m_contentSize = size;
    m_content->setGeometry(int(std::lround(-m_offset.x())), int(std::lround(-m_offset.y())),
                           int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void PagingScrollView::setShowsHorizontalScrollIndicator(bool on) {
    m_hIndicator = on;
}

void PagingScrollView::setBackgroundColor(const QColor& c) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
}

QPointF PagingScrollView::maxOffset() const {
    return QPointF(std::max(0.0, m_contentSize.width() - width()),
                   std::max(0.0, m_contentSize.height() - height()));
}

QPointF PagingScrollView::clamped(const QPointF& p) const {
    const QPointF m = maxOffset();
    return QPointF(std::clamp(p.x(), 0.0, m.x()), std::clamp(p.y(), 0.0, m.y()));
}

void PagingScrollView::setContentOffset(const QPointF& offset, bool animated) {
    m_animation.stop();
    if (!animated) {
        applyOffset(offset);
        return;
    }
    if (offset == m_offset) return;  // nothing moves, nothing to tell
    m_animation.setStartValue(m_offset);
    m_animation.setEndValue(offset);
    m_animation.start();
}

void PagingScrollView::applyOffset(const QPointF& offset) {
    if (offset == m_offset) return;
    m_offset = offset;
    m_content->move(int(std::lround(-offset.x())), int(std::lround(-offset.y())));
    if (m_delegate) m_delegate->scrollViewDidScroll(this);
}

void PagingScrollView::panBegan(const QPointF& pos) {
    // A touch stops a scroll under way; if it lifts without dragging, the scroll goes on.
    m_interruptedTarget.reset();
    if (isAnimating()) m_interruptedTarget = m_animation.endValue().toPointF();
    m_animation.stop();
    m_panStart = m_lastPos = pos;
    m_offsetAtPanStart = m_offset;
    m_velocity = QPointF();
    m_lastMove.start();
    m_dragging = false;
    m_tracking = true;
}

void PagingScrollView::panMoved(const QPointF& pos) {
    if (!m_tracking) return;
    const QPointF delta = pos - m_panStart;
    if (!m_dragging) {
        if (std::hypot(delta.x(), delta.y()) < kDragThreshold) return;
        m_dragging = true;
        // The run loop tracks while a drag is under way, not for a mere touch.
        RunLoop::main()->setTracking(true);
        if (m_delegate) m_delegate->scrollViewWillBeginDragging(this);
    }
    const qint64 dt = std::max<qint64>(1, m_lastMove.restart());
    m_velocity = (pos - m_lastPos) / double(dt);
    m_lastPos = pos;
    QPointF target = m_offsetAtPanStart - delta;
    const QPointF m = maxOffset();
    // Only axes with room to scroll move.
    if (m_contentSize.width() <= width()) target.setX(m_offset.x());
    if (m_contentSize.height() <= height()) target.setY(m_offset.y());
    if (m_bounces) {
        target = QPointF(rubber(target.x(), m.x()), rubber(target.y(), m.y()));
    } else {
        target = clamped(target);
    }
    applyOffset(target);
}

void PagingScrollView::panEnded(const QPointF& pos) {
    if (!m_tracking) return;
    if (pos != m_lastPos) panMoved(pos);
    const bool dragged = m_dragging;
    m_dragging = false;
    m_tracking = false;
    if (!dragged) {
        // Not left between two pages.
        if (m_interruptedTarget) setContentOffset(*m_interruptedTarget, true);
        m_interruptedTarget.reset();
        return;
    }
    m_interruptedTarget.reset();
    RunLoop::main()->setTracking(false);
    QPointF target = clamped(m_offset);
    if (m_paging) {
        auto settle = [](double offset, double start, double page, double velocity, double max) {
            if (page <= 0) return 0.0;
            double index = std::round(offset / page);
            const double startIndex = std::round(start / page);
            if (index == startIndex && std::abs(velocity) > kFlickVelocity)
                index += velocity < 0 ? 1 : -1;  // finger moving left shows the next page
            return std::clamp(index * page, 0.0, max);
        };
        const QPointF m = maxOffset();
        target =
            QPointF(settle(m_offset.x(), m_offsetAtPanStart.x(), width(), m_velocity.x(), m.x()),
                    settle(m_offset.y(), m_offsetAtPanStart.y(), height(), m_velocity.y(), m.y()));
    }
    setContentOffset(target, true);
}

void PagingScrollView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) panBegan(e->position());
}

void PagingScrollView::mouseMoveEvent(QMouseEvent* e) {
    panMoved(e->position());
}

void PagingScrollView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) panEnded(e->position());
}

void PagingScrollView::resizeEvent(QResizeEvent*) {
    setContentSize(m_contentSize);
}

}  // namespace platform
