#pragma once

namespace platform {
class Storyboard;
}

namespace nettools {

// The scenes of this folder and the segues among them.
void registerScenes(platform::Storyboard& board);

}  // namespace nettools
