/*
 * Takes one step up the responder chain. A controller is tested before a widget, and null or any
 * other object ends the chain.
 */
#include "platform/ui/Responder.h"

#include <QWidget>

#include "platform/ui/ViewController.h"

namespace platform {

QObject* nextResponder(QObject* responder) {
    if (!responder) return nullptr;
    if (auto* vc = qobject_cast<ViewController*>(responder)) {
        // A controller whose view is not loaded has no view to climb from, so it goes to its
        // parent controller.
        if (vc->isViewLoaded())
            if (QWidget* above = vc->view()->parentWidget()) return above;
        return vc->parentViewController();
    }
    if (auto* view = qobject_cast<QWidget*>(responder)) {
        if (auto* owner = ViewController::ofView(view)) return owner;
        return view->parentWidget();
    }
    return nullptr;
}

}  // namespace platform
