#pragma once

namespace platform {
class Storyboard;
}

namespace forum {

// The scenes of this folder and the segues among them.
void registerScenes(platform::Storyboard& board);

}  // namespace forum
