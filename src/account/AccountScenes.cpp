/*
 * Binds the four account scene names to factories, each making a new controller when the
 * storyboard calls it, so the board can build these screens by name.
 */
#include "account/AccountScenes.h"

#include "account/InfoViewController.h"
#include "account/LoginViewController.h"
#include "account/PersonalCenterViewController.h"
#include "account/RegisterViewController.h"
#include "platform/ui/Storyboard.h"

namespace account {

void registerScenes(platform::Storyboard& board) {
    board.registerScene("Login", [] { return new LoginViewController; });
    board.registerScene("Register", [] { return new RegisterViewController; });
    board.registerScene("InfoView", [] { return new InfoViewController; });
    board.registerScene("PersonalCenter", [] { return new PersonalCenterViewController; });
}

}  // namespace account
