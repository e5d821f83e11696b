#include "platform/ui/WebScrollView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "platform/ui/WebEngine.h"

namespace platform {

namespace {
// A press that moves less than this is still a click.
constexpr double kDragThreshold = 3.0;
// A wheel's notch (120 units of angle) pulls or scrolls this far.
constexpr double kWheelStep = 50.0 / 120;
// How hard the pull resists: the larger, the less it resists.
constexpr double kResistance = 0.55;

QPointF wheelDelta(const QWheelEvent* e) {
    if (!e->pixelDelta().isNull()) return QPointF(e->pixelDelta());
    return QPointF(e->angleDelta()) * kWheelStep;
}
}  // namespace

WebScrollView::WebScrollView(QWidget* parent) : ScrollView(parent) {
    // What shows above a page pulled down.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xd8, 0xd8, 0xd8));
    setPalette(pal);
    m_spring.setDuration(kSpringMs);
    m_spring.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_spring, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setShown(v.toDouble()); });
    connect(&m_spring, &QVariantAnimation::finished, this, [this] {
        setShown(0);
        tellDidEndScrollingAnimation();
    });
    m_wheelIdle.setSingleShot(true);
    m_wheelIdle.setInterval(kWheelIdleMs);
    connect(&m_wheelIdle, &QTimer::timeout, this, &WebScrollView::springBack);
}

WebScrollView::~WebScrollView() {
    m_spring.stop();
    dropDelegate();
}

void WebScrollView::setEngineView(QWidget* view, WebEnginePage* page) {
    m_view = view;
    m_engine = page;
    m_viewObject = view;
    view->setParent(this);
    view->setGeometry(rect());
    // The engine puts its input widget inside the view when it first renders.
    view->installEventFilter(this);
    watchFocusProxy();
}

void WebScrollView::setPagePosition(const QPointF& position) {
    m_page = position;
    report();
}

QPointF WebScrollView::contentOffset() const {
    return m_page - QPointF(0, m_shown);
}

double WebScrollView::resisted(double raw, double height) {
    const double d = std::max(1.0, height);
    if (raw <= 0) return 0;
    return d * (1 - 1 / (raw * kResistance / d + 1));
}

double WebScrollView::unresisted(double shown, double height) {
    const double d = std::max(1.0, height);
    if (shown <= 0) return 0;
    if (shown >= d) shown = d * 0.999;
    return d / kResistance * (1 / (1 - shown / d) - 1);
}

double WebScrollView::rawPull() const {
    return unresisted(m_shown, height());
}

void WebScrollView::watchFocusProxy() {
    QWidget* proxy = m_view ? m_view->focusProxy() : nullptr;
    if (proxy == m_proxy) return;
    if (m_proxy) m_proxy->removeEventFilter(this);
    m_proxy = proxy;
    m_proxyObject = proxy;
    if (proxy) proxy->installEventFilter(this);
}

bool WebScrollView::isEditing() const {
    // The engine turns input methods on for its input widget while an editable element of
    // the page (a text field, a text area, editable content) has the focus.
    if (!m_proxy || !m_proxy->hasFocus()) return false;
    return m_proxy->testAttribute(Qt::WA_InputMethodEnabled) ||
           m_proxy->inputMethodQuery(Qt::ImEnabled).toBool();
}

bool WebScrollView::event(QEvent* e) {
    // The engine hands back keys the page left unused to the view's parent, this view:
    // Escape from the page's form ends here too.
    if (e->type() == QEvent::KeyPress && isEditing()) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier) {
            e->accept();
            return true;
        }
    }
    return ScrollView::event(e);
}

bool WebScrollView::atTop() const {
    return m_page.y() < 1;
}

bool WebScrollView::pageHasHorizontalRoom() const {
    return m_view && m_engine->contentsSize().width() > m_view->width() + 1;
}

void WebScrollView::report() {
    const QPointF offset = contentOffset();
    if (offset == m_reported) return;
    m_reported = offset;
    tellDidScroll();
}

void WebScrollView::setShown(double shown) {
    m_shown = std::max(0.0, shown);
    if (m_view) m_view->move(0, int(std::lround(m_shown)));
    report();
}

void WebScrollView::pullTo(double raw) {
    m_spring.stop();
    setShown(resisted(raw, height()));
}

void WebScrollView::springBack() {
    m_wheelIdle.stop();
    if (m_press == Press::Pulling) return;  // the button is still down
    if (m_shown <= 0) {
        setShown(0);
        return;
    }
    if (isSpringingBack()) return;
    m_spring.setStartValue(m_shown);
    m_spring.setEndValue(0.0);
    m_spring.start();
}

void WebScrollView::resizeEvent(QResizeEvent*) {
    if (m_view) m_view->setGeometry(0, int(std::lround(m_shown)), width(), height());
}

void WebScrollView::wheelEvent(QWheelEvent* e) {
    // The background above a pulled page takes the wheel as the page would.
    if (!filterWheel(e)) e->ignore();
}

bool WebScrollView::eventFilter(QObject* o, QEvent* e) {
    if (o == m_viewObject.data()) {
        if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished)
            QMetaObject::invokeMethod(this, &WebScrollView::watchFocusProxy, Qt::QueuedConnection);
        return false;
    }
    if (o != m_proxyObject.data() || m_replaying) return false;
    switch (e->type()) {
        case QEvent::Wheel:
            return filterWheel(static_cast<QWheelEvent*>(e));
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return filterMouse(static_cast<QMouseEvent*>(e));
        case QEvent::KeyPress: {
            // The engine keeps Escape for itself; on the desktop it is the screen's back key,
            // so it climbs past the page to the window as any unused key does. While the user
            // types in the page's own form it is the form's: going back would lose the entry.
            auto* ke = static_cast<QKeyEvent*>(e);
            if (ke->key() != Qt::Key_Escape || ke->modifiers() != Qt::NoModifier) return false;
            if (isEditing()) return false;
            e->ignore();
            return true;
        }
        default:
            return false;
    }
}

bool WebScrollView::filterWheel(QWheelEvent* e) {
    const QPointF delta = wheelDelta(e);
    if (std::abs(delta.x()) > std::abs(delta.y())) {
        if (pageHasHorizontalRoom()) return false;
        handToAncestors(e);
        return true;
    }
    const bool pulled = m_shown > 0;
    if (m_press == Press::Pulling) return true;  // the drag holds the page
    const bool pulls = (delta.y() > 0 && (pulled || atTop())) || (delta.y() < 0 && pulled);
    if (!pulls) {
        if (pulled && e->phase() == Qt::ScrollEnd) springBack();
        return pulled;
    }
    const double raw = std::max(0.0, rawPull() + delta.y());
    pullTo(raw);
    if (raw <= 0 || e->phase() == Qt::ScrollEnd)
        springBack();
    else
        m_wheelIdle.start();
    return true;
}

bool WebScrollView::filterMouse(QMouseEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (e->button() != Qt::LeftButton) return false;
            m_pressPos = e->position();
            m_pressGlobal = e->globalPosition();
            m_pressModifiers = e->modifiers();
            if (m_shown > 0) {
                // Caught while it springs back: the page stays in hand.
                m_spring.stop();
                m_wheelIdle.stop();
                m_rawAtPress = rawPull();
                m_press = Press::Pulling;
                return true;
            }
            m_press = atTop() ? Press::Pending : Press::Passed;
            return m_press == Press::Pending;
        case QEvent::MouseMove: {
            const QPointF d = e->position() - m_pressPos;
            if (m_press == Press::Pending) {
                if (std::hypot(d.x(), d.y()) < kDragThreshold) return true;
                if (d.y() > 0 && d.y() >= std::abs(d.x())) {
                    m_press = Press::Pulling;
                    m_rawAtPress = 0;
                } else {
                    replayPress();
                    m_press = Press::Passed;
                    return false;
                }
            }
            if (m_press != Press::Pulling) return false;
            pullTo(std::max(0.0, m_rawAtPress + d.y()));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (e->button() != Qt::LeftButton) return false;
            const Press was = m_press;
            m_press = Press::None;
            if (was == Press::Pending) {
                replayPress();  // a click: the page gets both halves
                return false;
            }
            if (was == Press::Pulling) {
                springBack();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

void WebScrollView::replayPress() {
    if (!m_proxy) return;
    QMouseEvent press(QEvent::MouseButtonPress, m_pressPos, m_pressGlobal, Qt::LeftButton,
                      Qt::LeftButton, m_pressModifiers);
    m_replaying = true;
    QCoreApplication::sendEvent(m_proxy, &press);
    m_replaying = false;
}

void WebScrollView::handToAncestors(QWheelEvent* e) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        QWheelEvent copy(w->mapFromGlobal(e->globalPosition()), e->globalPosition(),
                         e->pixelDelta(), e->angleDelta(), e->buttons(), e->modifiers(), e->phase(),
                         e->inverted(), e->source());
        QCoreApplication::sendEvent(w, &copy);
        if (copy.isAccepted() || w->isWindow()) break;
    }
}

}  // namespace platform
