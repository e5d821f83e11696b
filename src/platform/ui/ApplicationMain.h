#pragma once

#include <functional>

namespace platform {

class Storyboard;

// What the app is told about its life. The Talvor delegate does nothing of its own.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching() { return true; }
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void didBecomeActive() {}
    virtual void willTerminate() {}
};

// Sets up the application, reads the settings (--help lists them), builds the main
// storyboard, shows its initial scene in the window and runs the event loop.
int applicationMain(int argc, char** argv, std::function<ApplicationDelegate*()> makeDelegate,
                    std::function<Storyboard*()> makeStoryboard);

// The parts of start-up that tests share with the program: fonts, application names, the
// application as assistive technology sees it (its shown windows only).
void configureApplication();
// The window icon (the program sets it once its window is up).
void setApplicationIcon();

// Keeps a normal start silent: Qt WebEngine's context dump is off unless a logging rule of
// the user's (QT_LOGGING_RULES, a rules file) asks for it. Before the application exists.
void quietStartupLogging();

}  // namespace platform
