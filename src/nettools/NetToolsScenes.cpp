#include "nettools/NetToolsScenes.h"

#include "platform/ui/PlaceholderViewController.h"
#include "platform/ui/Storyboard.h"

namespace nettools {

void registerScenes(platform::Storyboard& board) {
    board.registerScene("Network", [] { return new platform::PlaceholderViewController(QStringLiteral("Network")); });
}

}  // namespace nettools
