#pragma once

#include "platform/ui/ApplicationMain.h"

namespace app {

// Every screen comes from the main storyboard; the delegate has nothing of its own to do.
class AppDelegate : public platform::ApplicationDelegate {
public:
    bool didFinishLaunching() override { return true; }
};

}  // namespace app
