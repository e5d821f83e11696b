/*
 * Shows one forum page in a web view and sends thread links to a post viewer instead of loading
 * them in place. loadView builds the page view, and viewDidLoad sets the title and loads nsUrl.
 * The navigation callback stores each requested address in url before it performs the segue, so
 * prepareForSegue can hand that address on.
 */
#include "forum/AboutMeViewController.h"

#include <QUrl>

#include "forum/ForumPageView.h"
#include "forum/ViewPostController.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/Storyboard.h"

namespace forum {

AboutMeViewController::AboutMeViewController() = default;

AboutMeViewController::~AboutMeViewController() {
    // Deleting the page here removes it while this controller, its delegate, still exists.
    delete webView.data();
}

void AboutMeViewController::loadView() {
    setView(makePageView(this, webView));
}

void AboutMeViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(nsTitle);
    webView->setDelegate(this);
    webView->loadRequest(QUrl(nsUrl));
}

void AboutMeViewController::viewDidLayoutSubviews() {
    layoutPage(this, webView);
}

void AboutMeViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The page is the screen's content: it takes the keys without a click first.
    if (webView) platform::focusUnlessPlaced(webView->engineView(), view());
}

bool AboutMeViewController::webView_shouldStartLoadWithRequest_navigationType(
    platform::WebView*, const QUrl& request, platform::WebViewNavigationType) {
    url = request.toString(QUrl::FullyEncoded);
    if (url.contains(QLatin1String("mod=viewthread"))) {
        performSegue(QStringLiteral("ViewPosts"), this);
        return false;
    }
    return true;
}

void AboutMeViewController::prepareForSegue(platform::StoryboardSegue& segue, QObject*) {
    // Any segue whose destination is a post viewer receives the last requested address, whatever
    // its identifier.
    if (auto* post = qobject_cast<ViewPostController*>(segue.destinationViewController()))
        post->nsUrl = url;
}

}  // namespace forum
