#include "app/UIToast.h"

#include <QPointer>

#include "app/UIRotateViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Window.h"

namespace app {

double UIToast::holdSeconds(float tiemInterval) {
    const float t = std::max(tiemInterval, kMinimumSeconds);
    // Whole nanoseconds, computed in single precision.
    const auto ns = static_cast<qint64>((t - 1.0f) * 1000000000.0f);
    return double(ns) / 1e9;
}

void UIToast::showToast(const QString& text, float tiemInterval) {
    showToast(text, tiemInterval, QString());
}

void UIToast::showToast(const QString& text, float tiemInterval, const QString& backGroundRes) {
    if (text.isNull() || tiemInterval <= 0) return;
    platform::Window* window = platform::Window::keyWindow();
    if (!window) return;

    // The controller lives until its view has gone: removed at the end of the fade-out, or
    // taken down with the window. Nothing inside an animation owns it, since the animations
    // belong to the view.
    auto* controller = new UIRotateViewController;
    controller->setShowText(text, backGroundRes);
    QPointer<UIRotateViewController> c = controller;
    QPointer<QWidget> v = controller->view();
    QObject::connect(v, &QObject::destroyed, controller, &QObject::deleteLater);
    v->setParent(window->rootView());
    v->show();
    v->raise();
    platform::setAlpha(v, 0);
    const double hold = holdSeconds(tiemInterval);
    platform::animateAlpha(v, kFadeSeconds, 1, [c, v, hold](bool) {
        platform::dispatchAfter(hold, [c, v] {
            if (!v) return;
            platform::animateAlpha(v, kFadeSeconds, 0, [c, v](bool) {
                if (v) {
                    v->hide();
                    v->setParent(nullptr);
                }
                if (c) {
                    c->viewDidDisappear(false);
                    c->deleteLater();
                }
            });
        });
    });
}

}  // namespace app
