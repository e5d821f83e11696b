#include "forum/ForumScenes.h"

#include "forum/ForumViewController.h"
#include "platform/ui/Storyboard.h"

namespace forum {

void registerScenes(platform::Storyboard& board) {
    board.registerScene("Forum", [] { return new ForumViewController; });
}

}  // namespace forum
