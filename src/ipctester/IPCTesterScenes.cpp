#include "ipctester/IPCTesterScenes.h"

#include "platform/ui/PlaceholderViewController.h"
#include "platform/ui/Storyboard.h"

namespace ipctester {

void registerScenes(platform::Storyboard& board) {
    board.registerScene("IPCTester", [] { return new platform::PlaceholderViewController(QStringLiteral("IPCTester")); });
}

}  // namespace ipctester
