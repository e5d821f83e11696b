#include "app/ToolsViewController.h"

#include <QVBoxLayout>

#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"

namespace app {

ToolsViewController::ToolsViewController() {
    setTitle(QStringLiteral("工具"));
}

void ToolsViewController::loadView() {
    auto* v = new QWidget;
    setView(v);
    auto* col = new QVBoxLayout(v);
    col->setSpacing(0);
    const struct {
        const char* title;
        const char* segue;
    } rows[] = {
        {"网络摄像机测试", "showIPCTester"}, {"镜头模拟", "showLens"}, {"存储计算", "showStorage"}};
    for (const auto& row : rows) {
        auto* b = new platform::Button(QString::fromUtf8(row.title), v);
        b->setObjectName(QString::fromLatin1(row.segue));
        b->setTitleColor(Qt::black);
        b->setFontSize(17);
        b->setFixedHeight(44);
        b->setStyleSheet(QStringLiteral("border-bottom:1px solid #dcdcdc;"));
        const QString segue = QString::fromLatin1(row.segue);
        connect(b, &platform::Button::touchUpInside, this,
                [this, segue, b] { performSegue(segue, b); });
        col->addWidget(b);
    }
    col->addStretch();
}

void ToolsViewController::viewDidLayoutSubviews() {
    // The list keeps a phone's width, centred in a wider window.
    view()->layout()->setContentsMargins(QMargins(0, topLayoutLength(), 0, bottomLayoutLength()) +
                                         columnMargins());
}

void ToolsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    if (auto* parent = parentViewController()) parent->navigationItem()->setTitle(title());
}

}  // namespace app
