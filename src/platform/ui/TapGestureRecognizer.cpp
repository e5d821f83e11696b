#include "platform/ui/TapGestureRecognizer.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>

namespace platform {

namespace {
// A finger that moves farther than this is dragging, not tapping.
constexpr double kSlop = 10;
}  // namespace

TapGestureRecognizer::TapGestureRecognizer(std::function<void()> action, QObject* parent)
    : QObject(parent), m_action(std::move(action)) {}

void TapGestureRecognizer::addToView(QWidget* view) {
    if (m_view) m_view->removeEventFilter(this);
    m_view = view;
    if (!view) return;
    setParent(view);
    view->installEventFilter(this);
    if (view->focusPolicy() == Qt::NoFocus) view->setFocusPolicy(Qt::TabFocus);
}

bool TapGestureRecognizer::eventFilter(QObject* o, QEvent* e) {
    if (o != m_view) return QObject::eventFilter(o, e);
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(e);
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
            return m_tracking;
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton || !m_tracking) return false;
            m_tracking = false;
            const bool inPlace = QLineF(m_start, me->position()).length() <= kSlop &&
                                 m_view->rect().contains(me->position().toPoint());
            if (inPlace) {
                QPointer<TapGestureRecognizer> self(this);
                emit recognized();
                if (self && m_action) m_action();  // last: the action may end the view
            }
            return true;
        }
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(e);
            const int k = ke->key();
            if (k != Qt::Key_Space && k != Qt::Key_Return && k != Qt::Key_Enter) return false;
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
