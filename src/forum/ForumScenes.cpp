/*
 * Registers the forum screens with a storyboard by name, each paired with a lambda that returns a
 * new controller.
 */
#include "forum/ForumScenes.h"

#include "forum/AboutMeViewController.h"
#include "forum/ForumViewController.h"
#include "forum/ViewPostController.h"
#include "platform/ui/Storyboard.h"

namespace forum {

void registerScenes(platform::Storyboard& board) {
    board.registerScene("Forum", [] { return new ForumViewController; });
    board.registerScene("ViewPost", [] { return new ViewPostController; });
    board.registerScene("AboutMe", [] { return new AboutMeViewController; });
}

}  // namespace forum
