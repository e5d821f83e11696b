#include "app/MoreViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"

namespace app {

MoreViewController::MoreViewController() {
    setTitle(QStringLiteral("更多"));
}

void MoreViewController::loadView() {
    auto* v = new QWidget;
    setView(v);
    auto* col = new QVBoxLayout(v);
    col->setSpacing(0);
    const struct {
        const char* title;
        const char* segue;
    } rows[] = {{"关于", "showAbout"}};
    for (const auto& row : rows) {
        auto* b = new platform::Button(QString::fromUtf8(row.title), v);
        b->setObjectName(QString::fromLatin1(row.segue));
        b->setTitleColor(Qt::black);
        b->setFontSize(17);
        b->setFixedHeight(44);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setStyleSheet(QStringLiteral("border-bottom:1px solid #dcdcdc;"));
        const QString segue = QString::fromLatin1(row.segue);
        // clicked: a tap, Space on the focused row and the accessibility press all end in it.
        connect(b, &platform::Button::clicked, this, [this, segue, b] { performSegue(segue, b); });
        col->addWidget(b);
    }
    col->addStretch();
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
