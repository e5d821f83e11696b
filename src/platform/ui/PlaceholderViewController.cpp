#include "platform/ui/PlaceholderViewController.h"

#include <QVBoxLayout>

#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"

namespace platform {

PlaceholderViewController::PlaceholderViewController(const QString& title, QObject* parent)
    : ViewController(parent) {
    setTitle(title);
    tabBarItem().title = title;
}

void PlaceholderViewController::loadView() {
    auto* v = new QWidget;
    auto* l = new QVBoxLayout(v);
    auto* label = new Label(title(), v);
    label->setAlignment(Qt::AlignCenter);
    label->setFontSize(20);
    l->addWidget(label);
    setView(v);
}

void PlaceholderViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // A pushed screen keeps the way back visible, whatever the screen before it did to the bar.
    if (!tabBarController())
        if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

}  // namespace platform
