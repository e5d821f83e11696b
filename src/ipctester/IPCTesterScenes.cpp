/*
 * Registers the "IPCTester" scene, whose factory makes a new IPCViewController on every call.
 */
#include "ipctester/IPCTesterScenes.h"

#include "ipctester/IPCViewController.h"
#include "platform/ui/Storyboard.h"

namespace ipctester {

void registerScenes(platform::Storyboard& board) {
    board.registerScene("IPCTester", [] { return new IPCViewController; });
}

}  // namespace ipctester
