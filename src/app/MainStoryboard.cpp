/*
 * Builds the app's storyboard. Each scene is a factory lambda registered under an identifier, with
 * "Root" as the initial scene, and the feature modules add their own scenes to the same board.
 * Each segue then ties a source scene and an identifier to a destination scene. Factories that
 * capture the board call back into it to build their children, so the board must outlive every
 * scene it builds. The board is made with new and handed to the caller.
 */
#include "app/MainStoryboard.h"

#include "account/AccountScenes.h"
#include "app/AboutAPPViewController.h"
#include "app/GuideViewController.h"
#include "app/ListencesViewController.h"
#include "app/MoreViewController.h"
#include "app/ToolsViewController.h"
#include "calculators/CalculatorScenes.h"
#include "forum/ForumScenes.h"
#include "ipctester/IPCTesterScenes.h"
#include "nettools/NetToolsScenes.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"

using platform::SegueKind;
using platform::Storyboard;

namespace app {

platform::Storyboard* makeMainStoryboard() {
    auto* board = new Storyboard;

    // The guide screen sits in the navigation controller that every later screen is pushed on.
    board->registerScene("Root", [board] {
        // The guide screen is built together with its navigation controller, each time this scene
        // is instantiated.
        return new platform::NavigationController(
            board->instantiateViewControllerWithIdentifier("GuideView"));
    });
    board->setInitialScene("Root");
    board->registerScene("GuideView", [] { return new GuideViewController; });

    // The tab interface: 论坛, 工具, 网络, 更多.
    board->registerScene("MainView", [board] {
        auto* tabs = new platform::TabBarController;
        QList<platform::ViewController*> children;
        // The order of this table is the order of the tabs.
        const struct {
            const char* scene;
            const char* title;
            const char* icon;
        } items[] = {{"Forum", "论坛", ":/images/tab_forum.svg"},
                     {"Tools", "工具", ":/images/tab_tools.svg"},
                     {"Network", "网络", ":/images/tab_network.svg"},
                     {"More", "更多", ":/images/tab_more.svg"}};
        for (const auto& item : items) {
            // The lookup runs only when this factory runs, so a scene such as Forum may be
            // registered after MainView, as long as it exists before MainView is first
            // instantiated.
            auto* vc = board->instantiateViewControllerWithIdentifier(item.scene);
            vc->tabBarItem().title = QString::fromUtf8(item.title);
            vc->tabBarItem().imageName = QString::fromUtf8(item.icon);
            children << vc;
        }
        tabs->setViewControllers(children);
        return tabs;
    });
    board->registerScene("Tools", [] { return new ToolsViewController; });
    board->registerScene("More", [] { return new MoreViewController; });
    board->registerScene("About", [] { return new AboutAPPViewController; });
    board->registerScene("Terms", [] { return new ListencesViewController; });

    // Each module adds its scenes to this same board. Segues below name scenes such as Login,
    // InfoView and ViewPost, which are not registered above.
    account::registerScenes(*board);
    forum::registerScenes(*board);
    ipctester::registerScenes(*board);
    nettools::registerScenes(*board);
    calculators::registerScenes(*board);

    // The main interface is the root of the session: nothing leads back to the guide or login.
    board->registerSegue("GuideView", "MainView", "MainView", SegueKind::Replace);
    // Segues given no kind take the board's default.
    board->registerSegue("GuideView", "showLogin", "Login");
    board->registerSegue("GuideView", "showRegister", "Register");
    board->registerSegue("Login", "MainView", "MainView", SegueKind::Replace);
    board->registerSegue("Register", "InfoView", "InfoView");
    board->registerSegue("InfoView", "MainView", "MainView", SegueKind::Replace);
    // The identifier and the destination differ here: callers perform "ViewPosts", and the scene
    // built is "ViewPost".
    board->registerSegue("Forum", "ViewPosts", "ViewPost");
    board->registerSegue("Forum", "PersonalCenter", "PersonalCenter");
    // These identifiers match the segue names of the Tools rows, and "showAbout" matches the More
    // row, because addSegueRows performs each row's segue by that name.
    board->registerSegue("Tools", "showIPCTester", "IPCTester");
    board->registerSegue("Tools", "showLens", "LensSimulation");
    board->registerSegue("Tools", "showStorage", "Storage");
    board->registerSegue("More", "showAbout", "About");
    board->registerSegue("About", "showTerms", "Terms");
    board->registerSegue("PersonalCenter", "AboutMe", "AboutMe");
    board->registerSegue("AboutMe", "ViewPosts", "ViewPost");
    return board;
}

}  // namespace app
