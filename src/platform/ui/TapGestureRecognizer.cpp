/*
 * Filters one view's events so that a left press and a release within kSlop of it, inside the
 * view, become a tap, and so does Space, Return or Enter while the view has the focus. Each tap
 * emits recognized before it runs the action. Focus and resize events keep a FocusRing child over
 * the view in step. Nothing is filtered until addToView has run.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/Controls.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {
// A finger that moves farther than this is dragging, not tapping.
constexpr double kSlop = 10;

// The focus ring over a view that draws none of its own (a picture, a camera area): a child
// on top that lets every touch through to the view.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* view) : QWidget(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // Rounded images get a ring that follows their corners; any other view gets a 4-pixel
        // radius.
        auto* round = qobject_cast<ImageView*>(view);
        m_radius = round ? round->cornerRadius() : 4;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintFocusRing(p, QRectF(rect()), m_radius);
    }

private:
    double m_radius;
};
}  // namespace

TapGestureRecognizer::TapGestureRecognizer(std::function<void()> action, QObject* parent)
    : QObject(parent), m_action(std::move(action)) {}

void TapGestureRecognizer::addToView(QWidget* view) {
    // Attaching again detaches from the previous view and drops its ring, so one recogniser
    // filters one view at a time.
    if (m_view) m_view->removeEventFilter(this);
    delete m_ring.data();
    m_view = view;
    if (!view) return;
    setParent(view);
    view->installEventFilter(this);
    watchFocusRings();
    // A whole screen that takes taps (to put the keyboard away) is no Tab stop of its own.
    if (view->focusPolicy() == Qt::NoFocus && !ViewController::ofView(view))
        view->setFocusPolicy(Qt::TabFocus);
}

void TapGestureRecognizer::showFocus() {
    if (!m_view) return;
    const bool focused = showsFocusRing(m_view);
    // No ring is made until the view first shows focus; after that it is hidden, not deleted, when
    // the focus leaves.
    if (!m_ring && !focused) return;
    if (!m_ring) m_ring = new FocusRing(m_view);
    m_ring->setGeometry(m_view->rect());
    m_ring->setVisible(focused);
    if (focused) m_ring->raise();
}

bool TapGestureRecognizer::eventFilter(QObject* o, QEvent* e) {
    if (o != m_view) return QObject::eventFilter(o, e);
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(e);
            // A double-click's press starts tracking again like a press, so a quick second click
            // is a second tap.
            if (me->button() != Qt::LeftButton) return false;
            m_tracking = true;
            m_start = me->position();
            me->accept();
            return true;
        }
        case QEvent::MouseMove:
            if (m_tracking &&
                QLineF(m_start, static_cast<QMouseEvent*>(e)->position()).length() > kSlop)
                m_tracking = false;
            // Moves are swallowed while tracking; once the pointer passes kSlop (say, 12 pixels
            // from the press), tracking ends and later moves reach the view.
            return m_tracking;
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton || !m_tracking) return false;
            m_tracking = false;
            // A release that ends outside the view or beyond kSlop is still swallowed but runs
            // nothing.
            const bool inPlace = QLineF(m_start, me->position()).length() <= kSlop &&
                                 m_view->rect().contains(me->position().toPoint());
            if (inPlace) {
                // A slot of recognized may delete the recogniser; the guard keeps the action from
                // running after that.
                QPointer<TapGestureRecognizer> self(this);
                emit recognized();
                if (self && m_action) m_action();  // last: the action may end the view
            }
            return true;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
            showFocus();
            return false;
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(e);
            const int k = ke->key();
            if (k != Qt::Key_Space && k != Qt::Key_Return && k != Qt::Key_Enter) return false;
            // A held key taps once; its repeats are swallowed so the view never sees them.
            if (!ke->isAutoRepeat()) {
                QPointer<TapGestureRecognizer> self(this);
                emit recognized();
                if (self && m_action) m_action();
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace platform
