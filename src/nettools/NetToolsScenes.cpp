/*
 * Registers the "Network" scene with the storyboard as a factory that makes a WIFIViewController.
 */
#include "nettools/NetToolsScenes.h"

#include "nettools/WIFIViewController.h"
#include "platform/ui/Storyboard.h"

namespace nettools {

void registerScenes(platform::Storyboard& board) {
    board.registerScene("Network", [] { return new WIFIViewController; });
}

}  // namespace nettools
