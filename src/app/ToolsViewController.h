#pragma once

#include "platform/ui/ViewController.h"

namespace app {

// The 工具 tab: a plain list whose rows lead to the three field tools.
class ToolsViewController : public platform::ViewController {
    Q_OBJECT
public:
    ToolsViewController();

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
};

}  // namespace app
