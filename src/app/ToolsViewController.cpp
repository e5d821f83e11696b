/*
 * The Tools tab: three rows whose segue names are the ones the main storyboard registers from
 * "Tools".
 */
#include "app/ToolsViewController.h"

#include <QLayout>

#include "app/SegueList.h"
#include "platform/ui/NavigationController.h"

namespace app {

ToolsViewController::ToolsViewController() {
    setTitle(QStringLiteral("工具"));
}

void ToolsViewController::loadView() {
    auto* v = new QWidget;
    setView(v);
    addSegueRows(this, v,
                 {{"网络摄像机测试", "showIPCTester"},
                  {"镜头模拟", "showLens"},
                  {"存储计算", "showStorage"}});
}

void ToolsViewController::viewDidLayoutSubviews() {
    // The list keeps a phone's width, centred in a wider window.
    view()->layout()->setContentsMargins(QMargins(0, topLayoutLength(), 0, bottomLayoutLength()) +
                                         columnMargins());
}

void ToolsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // More hides the navigation bar while it shows, so this brings it back.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    // The tab container's navigation item shows this tab's title.
    if (auto* parent = parentViewController()) parent->navigationItem()->setTitle(title());
}

}  // namespace app
