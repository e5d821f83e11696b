/*
 * Controls the forum tab. On load it builds a SlideTabview sized to the main screen minus the tab
 * bar and refits it on each layout pass. It hides the navigation bar when it appears. The tab view
 * writes nsUrl before performing "ViewPosts", and prepareForSegue then copies that address to the
 * post viewer, so the address flows tab view, this controller, post viewer.
 */
#include "forum/ForumViewController.h"

#include "forum/SlideTabview.h"
#include "forum/ViewPostController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace forum {

ForumViewController::ForumViewController(QObject* parent) : ViewController(parent) {}

void ForumViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    initSlideTabView(kTabCount);
}

QRectF ForumViewController::tabViewFrame() const {
    QRectF bounds = platform::Window::mainScreenBounds();
    // Without a tab bar, or without its bar widget, the full screen height is used.
    if (auto* tabs = tabBarController(); tabs && tabs->tabBar())
        bounds.setHeight(bounds.height() - tabs->tabBar()->height());
    return bounds;
}

void ForumViewController::initSlideTabView(qint64 count) {
    slideTabView = new SlideTabview(tabViewFrame(), count, view());
    setViewFollowsFrame(slideTabView);
}

void ForumViewController::viewDidLayoutSubviews() {
    // The window may change its size; the tab view follows it.
    if (slideTabView) slideTabView->setGeometry(tabViewFrame().toRect());
}

void ForumViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (auto* nav = navigationController(); nav && !nav->isNavigationBarHidden())
        nav->setNavigationBarHidden(true, false);
}

void ForumViewController::prepareForSegue(platform::StoryboardSegue& segue, QObject* sender) {
    ViewController::prepareForSegue(segue, sender);
    // Other identifiers get only the base handling and no address.
    if (segue.identifier() != QLatin1String("ViewPosts")) return;
    if (auto* post = qobject_cast<ViewPostController*>(segue.destinationViewController()))
        post->nsUrl = nsUrl;
}

}  // namespace forum
