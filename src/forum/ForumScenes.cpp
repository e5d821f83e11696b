#include "forum/ForumScenes.h"

#include "forum/AboutMeViewController.h"
#include "forum/ViewPostController.h"
#include "platform/ui/PlaceholderViewController.h"
#include "platform/ui/Storyboard.h"

namespace forum {

void registerScenes(platform::Storyboard& board) {
    board.registerScene(
        "Forum", [] { return new platform::PlaceholderViewController(QStringLiteral("论坛")); });
    board.registerScene("ViewPost", [] { return new ViewPostController; });
    board.registerScene("AboutMe", [] { return new AboutMeViewController; });
}

}  // namespace forum
