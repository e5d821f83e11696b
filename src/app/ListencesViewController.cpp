#include "app/ListencesViewController.h"

#include <QVBoxLayout>

#include "platform/foundation/Settings.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/NavigationController.h"

namespace app {

namespace {
QPointer<platform::WebViewProgress> s_tracker;
QPointer<platform::WebViewProgressView> s_bar;
}  // namespace

platform::WebViewProgress* ListencesViewController::progressTracker() {
    return s_tracker;
}
platform::WebViewProgressView* ListencesViewController::progressView() {
    return s_bar;
}

ListencesViewController::ListencesViewController() = default;

void ListencesViewController::loadView() {
    auto* v = new QWidget;
    setView(v);
    auto* col = new QVBoxLayout(v);
    col->setContentsMargins(0, 0, 0, 0);
    listencesWebView = new platform::WebView(v);
    listencesWebView->setObjectName(QStringLiteral("listencesWebView"));
    col->addWidget(listencesWebView);
}

void ListencesViewController::viewDidLayoutSubviews() {
    // The page starts where the navigation bar ends.
    view()->layout()->setContentsMargins(0, topLayoutLength(), 0, 0);
}

void ListencesViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    platform::NavigationController* nav = navigationController();
    if (nav) nav->setNavigationBarHidden(false, false);

    // The tracker lives no longer than the page it reports to.
    delete s_tracker;
    s_tracker = new platform::WebViewProgress(this);
    listencesWebView->setDelegate(s_tracker);
    s_tracker->setWebViewProxyDelegate(this);
    s_tracker->setProgressDelegate(this);

    delete s_bar;
    if (nav) {
        platform::NavigationBar* navBar = nav->navigationBar();
        const QRect bounds = navBar->rect();
        s_bar = new platform::WebViewProgressView(QRect(0, bounds.height() - 2, bounds.width(), 2),
                                                  navBar);
        s_bar->setBarColor(navBar->tintColor());
        s_bar->setProgress(0, true);
        s_bar->raise();
    }

    listencesWebView->loadRequest(
        QUrl(platform::settings().forumBase() + QStringLiteral("provisions.html")));
}

void ListencesViewController::webViewProgress_updateProgress(platform::WebViewProgress*,
                                                             float progress) {
    if (s_bar) s_bar->setProgress(progress, true);
    if (!listencesWebView) return;
    QPointer<ListencesViewController> self(this);
    auto setTitle = [self](const QVariant& v) {
        // A page going away answers what is still pending with no value.
        if (self && v.isValid()) self->setTitle(v.toString());
    };
    listencesWebView->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.title"),
                                                             setTitle);
}

void ListencesViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The page is the screen's content: End and PageDown scroll it without a click first.
    if (listencesWebView) platform::focusUnlessPlaced(listencesWebView->engineView(), view());
}

void ListencesViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // The navigation bar is shared by every later screen; the bar goes with this page.
    delete s_bar;
}

}  // namespace app
