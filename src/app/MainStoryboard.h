#pragma once

namespace platform {
class Storyboard;
}

namespace app {

// The main interface: every scene of the app and the segues between them.
platform::Storyboard* makeMainStoryboard();

}  // namespace app
