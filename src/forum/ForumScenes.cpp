#include "forum/ForumScenes.h"

#include "platform/ui/PlaceholderViewController.h"
#include "platform/ui/Storyboard.h"

namespace forum {

void registerScenes(platform::Storyboard& board) {
    board.registerScene(
        "Forum", [] { return new platform::PlaceholderViewController(QStringLiteral("论坛")); });
}

}  // namespace forum
