#pragma once

#include "platform/ui/ViewController.h"

namespace app {

// The 更多 tab: a list leading to the About page. While it shows, the navigation bar is hidden
// and the back-swipe is off.
class MoreViewController : public platform::ViewController {
    Q_OBJECT
public:
    MoreViewController();

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};

}  // namespace app
