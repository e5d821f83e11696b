#include "platform/ui/PlaceholderViewController.h"

#include <QVBoxLayout>

#include "platform/ui/Controls.h"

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

}  // namespace platform
