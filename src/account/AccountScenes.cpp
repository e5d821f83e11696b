#include "account/AccountScenes.h"

#include "account/LoginViewController.h"
#include "account/PersonalCenterViewController.h"
#include "platform/ui/PlaceholderViewController.h"
#include "platform/ui/Storyboard.h"

namespace account {

void registerScenes(platform::Storyboard& board) {
    board.registerScene("Login", [] { return new LoginViewController; });
    board.registerScene(
        "Register", [] { return new platform::PlaceholderViewController(QStringLiteral("注册")); });
    board.registerScene("PersonalCenter", [] { return new PersonalCenterViewController; });
}

}  // namespace account
