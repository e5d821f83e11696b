#include "app/UIToast.h"

#include <QPointer>
#include <memory>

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

    // The blocks below hold the controller until its view has gone.
    auto controller = std::make_shared<UIRotateViewController>();
    controller->setShowText(text, backGroundRes);
    QPointer<QWidget> v = controller->view();
    v->setParent(window->rootView());
    v->show();
    v->raise();
    platform::setAlpha(v, 0);
    const double hold = holdSeconds(tiemInterval);
    platform::animateAlpha(v, kFadeSeconds, 1, [controller, v, hold](bool) {
        platform::dispatchAfter(hold, [controller, v] {
            if (!v) return;
            platform::animateAlpha(v, kFadeSeconds, 0, [controller, v](bool) {
                // Off its superview now; the view goes with the controller.
                if (v) {
                    v->hide();
                    v->setParent(nullptr);
                }
                controller->viewDidDisappear(false);
            });
        });
    });
}

}  // namespace app
