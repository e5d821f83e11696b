/*
 * Shows one forum post in a web view. It loads nsUrl when one was set, styles the shared
 * navigation bar, and adds a back item that steps back through the page's history before it pops
 * the screen. Once a page finishes loading, its document.title is read asynchronously, shortened,
 * and set as the navigation title.
 */
#include "forum/ViewPostController.h"

#include <QUrl>

#include "forum/ForumPageView.h"
#include "platform/ui/Colors.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/NavigationController.h"

namespace forum {

// Titles longer than 10 characters keep their first 8 plus "...", so a 12-character title becomes
// 11 characters. A title of exactly 10 characters is kept whole.
QString postTitle(const QString& documentTitle) {
    if (documentTitle.size() > 10) return documentTitle.left(8) + QStringLiteral("...");
    return documentTitle;
}

ViewPostController::ViewPostController() = default;

ViewPostController::~ViewPostController() {
    // The page goes before the screen that is its delegate.
    delete webView.data();
}

void ViewPostController::loadView() {
    setView(makePageView(this, webView));
}

void ViewPostController::viewDidLoad() {
    ViewController::viewDidLoad();
    webView->setDelegate(this);
    // The bar is shared by the whole stack, so every screen above this one keeps the style.
    if (auto* nav = navigationController()) {
        auto* bar = nav->navigationBar();
        bar->setBarTintColor(platform::colors::blue());
        bar->setTintColor(platform::colors::white());
        bar->setTitleTextColor(platform::colors::white());
    }
    // A null nsUrl loads nothing, while an empty but non-null one is still requested.
    if (!nsUrl.isNull()) webView->loadRequest(QUrl(nsUrl));
    platform::BarButtonItem backItem;
    backItem.title = QStringLiteral("返回");
    backItem.imageName = QStringLiteral(":/images/ic_navigate_before_white_36pt.svg");
    backItem.action = [this] { back(); };
    navigationItem()->setLeftBarButtonItems({platform::BarButtonItem::space(-20), backItem});
}

void ViewPostController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The forum tab hides this bar when it appears, so it is shown again here.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

void ViewPostController::viewDidLayoutSubviews() {
    layoutPage(this, webView);
}

void ViewPostController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The page is the screen's content: it takes the keys without a click first.
    if (webView) platform::focusUnlessPlaced(webView->engineView(), view());
}

void ViewPostController::back() {
    // The back item first undoes in-page navigation and leaves the screen only when no page
    // history is left.
    if (webView && webView->canGoBack()) {
        webView->goBack();
        return;
    }
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ViewPostController::webViewDidFinishLoad(platform::WebView* finished) {
    // The script result arrives later, possibly after this screen is gone. In that case the
    // QPointer is null and the callback does nothing.
    QPointer<ViewPostController> self(this);
    finished->stringByEvaluatingJavaScriptFromString(
        QStringLiteral("document.title"), [self](const QVariant& result) {
            if (!self) return;
            self->navigationItem()->setTitle(postTitle(result.toString()));
            ++self->m_titlesSet;
        });
}

}  // namespace forum
