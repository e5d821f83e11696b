#include "platform/ui/FocusChain.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QWidget>

#include "platform/ui/ViewController.h"

namespace platform {

bool isOnScreen(const QWidget* w) {
    QRect r = w->rect();
    for (const QWidget* c = w; !c->isWindow(); c = c->parentWidget()) {
        if (!c->parentWidget()) return false;
        // A screen scrolls whatever its content holds into its frame: all of it counts.
        if (auto* screen = ViewController::ofView(c); screen && screen->maximumContentOffset() > 0)
            r = screen->frame();
        else
            r.translate(c->pos());
        r &= c->parentWidget()->rect();
        if (r.isEmpty()) return false;
    }
    return !r.isEmpty();
}

namespace {

QWidget* deepestFocusProxy(QWidget* w) {
    QWidget* proxy = nullptr;
    for (QWidget* p = w->focusProxy(); p; p = p->focusProxy()) proxy = p;
    return proxy;
}

bool isTabStop(QWidget* window, QWidget* from, QWidget* test, bool next) {
    QWidget* proxy = deepestFocusProxy(test);
    QWidget* taker = proxy ? proxy : test;
    if (!taker->isEnabled() || (taker->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) return false;
    // A compound widget is entered once, from the side its proxy lies on.
    if (proxy && (next ? proxy->isAncestorOf(test) : test->isAncestorOf(proxy))) return false;
    if (proxy == from) return false;
    return test->window() == window && test->isVisibleTo(window) && test->isEnabled() &&
           isOnScreen(test);
}

}  // namespace

QWidget* nextTabStop(QWidget* window, QWidget* from, bool next) {
    QWidget* f = from ? from : window;
    for (QWidget* test = next ? f->nextInFocusChain() : f->previousInFocusChain();
         test && test != f; test = next ? test->nextInFocusChain() : test->previousInFocusChain())
        if (isTabStop(window, f, test, next)) return test;
    return nullptr;
}

bool focusUnlessPlaced(QWidget* to, QWidget* screen) {
    if (!to || !screen) return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = screen->window()->focusWidget();
    if (focus && !focus->isWindow() && focus != screen) return to->hasFocus();
    to->setFocus(Qt::OtherFocusReason);
    return to->hasFocus();
}

namespace {

// Follows the user's last input and the widget it put the focus on.
class FocusRingWatch : public QObject {
public:
    bool keyboard = true;  // before any input, focus moved by code is shown
    QPointer<QWidget> ringed;
    QPointer<QWidget> focused;                      // the widget the last focus-in went to
    Qt::FocusReason reason = Qt::OtherFocusReason;  // why it went there

    static FocusRingWatch& instance() {
        static auto* watch = [] {
            auto* w = new FocusRingWatch;
            w->setParent(qApp);
            qApp->installEventFilter(w);
            return w;
        }();
        return *watch;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress:
                if (!isModifier(static_cast<QKeyEvent*>(e)->key())) keyboard = true;
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::TouchBegin:
            case QEvent::TabletPress:
                keyboard = false;
                break;
            // Qt Quick items get focus events too: `o` is only compared, never called, until
            // it is known to be the focus widget (or the one that was).
            case QEvent::FocusIn:
                if (QWidget* w = QApplication::focusWidget(); w && static_cast<QObject*>(w) == o) {
                    focused = w;
                    reason = static_cast<QFocusEvent*>(e)->reason();
                    focusIn(w, static_cast<QFocusEvent*>(e));
                }
                break;
            case QEvent::FocusOut:
                if (focused && static_cast<QObject*>(focused.data()) == o) mark(focused);
                break;
            default:
                break;
        }
        return false;
    }

private:
    static bool isModifier(int key) {
        return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
               key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
    }

    void focusIn(QWidget* w, QFocusEvent* e) {
        switch (e->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                ringed = w;
                break;
            case Qt::MouseFocusReason:
                ringed = nullptr;
                break;
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason:
                // The focus comes back as it was; on a control it was not on, as code puts it.
                if (ringed != w) ringed = keyboard ? w : nullptr;
                break;
            default:
                ringed = keyboard ? w : nullptr;
                break;
        }
        mark(w);
    }

    // Style sheets select on the property; they read it again only when polished.
    void mark(QWidget* w) {
        const bool shows = showsFocusRing(w);
        if (w->property("focusRing").toBool() == shows) return;
        w->setProperty("focusRing", shows);
        if (w->style()->inherits("QStyleSheetStyle")) {
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
        w->update();
    }
};

}  // namespace

void watchFocusRings() {
    FocusRingWatch::instance();
}

bool focusCameBackWithItsWindow() {
    const FocusRingWatch& watch = FocusRingWatch::instance();
    QWidget* focus = QApplication::focusWidget();
    return focus && watch.focused == focus &&
           (watch.reason == Qt::ActiveWindowFocusReason || watch.reason == Qt::PopupFocusReason);
}

bool showsFocusRing(const QWidget* w) {
    if (!w || !w->hasFocus() || ViewController::ofView(w)) return false;
    return FocusRingWatch::instance().ringed == w;
}

}  // namespace platform
