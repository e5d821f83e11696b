#include "platform/ui/FocusChain.h"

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

}  // namespace platform
