/*
 * Moves a content widget against a scroll offset and tells the delegate about each change. Mouse
 * drags and touchpad pixel scrolling both go through panBegan, panMoved and panEnded. While the
 * finger is down they move the offset directly, rubber-banded or clamped. On release they settle
 * it with an eased animation, snapping to whole pages when paging is on. Every offset change goes
 * through applyOffset, and each animation frame goes through animationStep. With paging on,
 * mouse-wheel notches skip the pan and turn pages, carrying any leftover angle to the next event.
 */
#include "platform/ui/PagingScrollView.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
// A pan only becomes a drag once the pointer is this far from where it went down; a release before
// that is a tap.
constexpr double kDragThreshold = 3.0;
// Past an end the content follows the finger at half speed, as a rubber band does.
constexpr double kRubberBand = 0.5;
// A flick faster than this (points per ms) turns the page even short of the middle.
constexpr double kFlickVelocity = 0.5;
// A mouse wheel's notch is 120 units of angle; without paging it scrolls this far per unit.
constexpr int kWheelNotch = 120;
// One 120-unit notch scrolls 50 points.
constexpr double kWheelStep = 50.0 / kWheelNotch;

// With max 100, v = 140 gives 120 and v = -20 gives -10; values between 0 and max pass unchanged.
double rubber(double v, double max) {
    if (v < 0) return v * kRubberBand;
    if (v > max) return max + (v - max) * kRubberBand;
    return v;
}
}  // namespace

PagingScrollView::PagingScrollView(QWidget* parent)
    : ScrollView(parent), m_content(new QWidget(this)) {
    setAttribute(Qt::WA_StyledBackground, false);
    m_animation.setDuration(kAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { animationStep(v.toPointF()); });
    m_wheelIdle.setSingleShot(true);
    m_wheelIdle.setInterval(kWheelIdleMs);
    connect(&m_wheelIdle, &QTimer::timeout, this, &PagingScrollView::endWheelScroll);
    // Applies the end value once more before reporting the end, so the offset rests on the target;
    // applyOffset ignores it when the offset is already there.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        animationStep(m_animation.endValue().toPointF());
        tellDidEndScrollingAnimation();
    });
}

// A drag that is still under way turned run-loop tracking on, so it is turned off here.
PagingScrollView::~PagingScrollView() {
    m_animation.stop();
    dropDelegate();
    if (m_dragging) RunLoop::main()->setTracking(false);
}

// The content sits at minus the offset; its size is rounded up so a fractional content size is
// fully covered.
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

// The offset is not clamped here. Stopping first keeps a running animation from overwriting the
// new offset.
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

// The one place where m_offset changes; an unchanged offset tells the delegate nothing.
void PagingScrollView::applyOffset(const QPointF& offset) {
    if (offset == m_offset) return;
    m_offset = offset;
    m_content->move(int(std::lround(-offset.x())), int(std::lround(-offset.y())));
    tellDidScroll();
}

// Example: width 320 gives halfW 160, and a 700-point jump in x takes ceil(700/160) = 5 steps of
// 140. An axis of zero size counts as one step.
void PagingScrollView::animationStep(const QPointF& offset) {
    const QPointF jump = offset - m_offset;
    const double halfW = width() / 2.0, halfH = height() / 2.0;
    const int steps = std::max({1.0, halfW > 0 ? std::ceil(std::abs(jump.x()) / halfW) : 1.0,
                                halfH > 0 ? std::ceil(std::abs(jump.y()) / halfH) : 1.0});
    const QPointF from = m_offset;
    for (int i = 1; i <= steps; ++i) {
        const QPointF next = i == steps ? offset : from + jump * (double(i) / steps);
        applyOffset(next);
        if (m_offset != next) return;  // the delegate moved it elsewhere
    }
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
        tellWillBeginDragging();
    }
    // Velocity comes from the last move only; dt is at least 1 ms, so a repeated event never
    // divides by zero.
    const qint64 dt = std::max<qint64>(1, m_lastMove.restart());
    m_velocity = (pos - m_lastPos) / double(dt);
    m_lastPos = pos;
    // The content moves opposite to the finger, measured from where both stood at the start of the
    // pan.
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
    // The last position is moved in first, so the velocity and offset include it.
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
    // Tracking was only turned on for a drag, so it is only turned off on this path.
    RunLoop::main()->setTracking(false);
    QPointF target = clamped(m_offset);
    if (m_paging) {
        // Example: page 320, start 0, offset 100 rounds to index 0, the start page. A velocity of
        // -0.8 makes it index 1, target 320. At offset 200 the index is already 1, with or without
        // a flick.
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
    if (e->button() != Qt::LeftButton) return;
    // A wheel scroll still driving the pan ends first, so its pan finishes before the press starts
    // a new one.
    if (m_wheelScrolling) endWheelScroll();
    panBegan(e->position());
}

void PagingScrollView::mouseMoveEvent(QMouseEvent* e) {
    panMoved(e->position());
}

void PagingScrollView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) panEnded(e->position());
}

void PagingScrollView::wheelEvent(QWheelEvent* e) {
    const QPointF room = maxOffset();
    const QPoint pixels = e->pixelDelta();
    const QPoint angle = e->angleDelta();
    // Only an axis with room scrolls; the other is left to the views around this one.
    auto keep = [&](QPointF d) {
        if (room.x() <= 0) d.setX(0);
        if (room.y() <= 0) d.setY(0);
        return d;
    };
    const QPointF delta = keep(!pixels.isNull() ? QPointF(pixels) : QPointF(angle) * kWheelStep);
    // The event is left to the views around this one when no axis can move, or when a mouse pan is
    // under way that the wheel did not start.
    if (delta.isNull() || (m_tracking && !m_wheelScrolling)) {
        e->ignore();
        return;
    }
    e->accept();
    if (m_paging && pixels.isNull()) {
        // A notch is a step, not a distance: it turns a page.
        m_wheelNotches += keep(QPointF(angle)).toPoint();
        // Turns count from where a running scroll is heading, so quick notches add pages rather
        // than restarting from mid-way.
        QPointF target = isAnimating() ? m_animation.endValue().toPointF() : m_offset;
        auto turn = [](int& notches, double& at, double page, double max) {
            if (page <= 0) return;
            double index = std::round(at / page);
            // Example: -260 units of angle turn two pages forward and leave -20 for the next
            // event.
            while (std::abs(notches) >= kWheelNotch) {
                index += notches > 0 ? -1 : 1;  // a notch away from the user goes back
                notches += notches > 0 ? -kWheelNotch : kWheelNotch;
            }
            at = std::clamp(index * page, 0.0, max);
        };
        double x = target.x(), y = target.y();
        turn(m_wheelNotches.rx(), x, width(), room.x());
        turn(m_wheelNotches.ry(), y, height(), room.y());
        if (QPointF(x, y) != target) setContentOffset(QPointF(x, y), true);
        return;
    }
    // Pixel scrolling moves the content as a finger would, rubber band and paging included.
    if (!m_wheelScrolling) {
        m_wheelScrolling = true;
        m_wheelPos = QPointF();
        panBegan(m_wheelPos);
    }
    m_wheelPos += delta;
    panMoved(m_wheelPos);
    // The scroll ends on the system's end phase, or after kWheelIdleMs with no wheel event.
    if (e->phase() == Qt::ScrollEnd)
        endWheelScroll();
    else
        m_wheelIdle.start();
}

void PagingScrollView::endWheelScroll() {
    m_wheelIdle.stop();
    // Also runs from the idle timer and from a mouse press, so a second call does nothing.
    if (!m_wheelScrolling) return;
    m_wheelScrolling = false;
    panEnded(m_wheelPos);
}

void PagingScrollView::resizeEvent(QResizeEvent*) {
    // Only repositions and resizes the content widget; the offset is kept as it is.
    setContentSize(m_contentSize);
}

}  // namespace platform
