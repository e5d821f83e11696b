#include "app/MoreViewController.h"

#include <QLayout>

#include "app/SegueList.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace app {

MoreViewController::MoreViewController() {
    setTitle(QStringLiteral("更多"));
}

void MoreViewController::loadView() {
    auto* v = new QWidget;
    setView(v);
    addSegueRows(this, v, {{"关于", "showAbout"}});
}

void MoreViewController::viewDidLayoutSubviews() {
    // No navigation bar over this page: the list starts below the status bar. It keeps a
    // phone's width, centred in a wider window.
    view()->layout()->setContentsMargins(
        QMargins(0, platform::Window::currentStatusBarHeight() + 12, 0, 49) + columnMargins());
}

void MoreViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (auto* nav = navigationController()) {
        nav->setInteractivePopGestureEnabled(false);
        nav->setNavigationBarHidden(true, false);
    }
}

void MoreViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (auto* nav = navigationController()) nav->setInteractivePopGestureEnabled(true);
    // The title a pushed screen's back button shows.
    if (auto* parent = parentViewController()) parent->setTitle(QStringLiteral("更多"));
}

}  // namespace app
