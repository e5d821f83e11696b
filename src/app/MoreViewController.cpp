#include "app/MoreViewController.h"

#include <QLayout>

#include "app/SegueList.h"
#include "platform/ui/NavigationController.h"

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
    // The list starts a little below the top bars (the status bar alone once this page has
    // hidden the navigation bar). It keeps a phone's width, centred in a wider window.
    view()->layout()->setContentsMargins(
        QMargins(0, topLayoutLength() + 12, 0, bottomLayoutLength()) + columnMargins());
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
