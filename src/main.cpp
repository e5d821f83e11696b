/*
 * Starts the program through the platform's application main, handing it factories for the app
 * delegate and the main storyboard.
 */
#include "app/AppDelegate.h"
#include "app/MainStoryboard.h"
#include "platform/ui/ApplicationMain.h"

int main(int argc, char** argv) {
    return platform::applicationMain(
        argc, argv, [] { return new app::AppDelegate; }, [] { return app::makeMainStoryboard(); });
}
