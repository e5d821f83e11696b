#include "forum/AboutMeViewController.h"

#include <QEvent>
#include <QUrl>

#include "forum/ViewPostController.h"
#include "platform/ui/Storyboard.h"

namespace forum {

AboutMeViewController::AboutMeViewController() = default;

AboutMeViewController::~AboutMeViewController() {
    delete webView.data();
}

void AboutMeViewController::loadView() {
    auto* v = new QWidget;
    v->setAutoFillBackground(true);
    setView(v);
    webView = new platform::WebView(v);
    webView->setObjectName(QStringLiteral("webView"));
    v->installEventFilter(this);
    layoutWebView();
}

void AboutMeViewController::layoutWebView() {
    if (!webView) return;
    const int top = topLayoutLength();
    webView->setGeometry(0, top, view()->width(), qMax(0, view()->height() - top));
}

bool AboutMeViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::Resize) layoutWebView();
    return ViewController::eventFilter(watched, event);
}

void AboutMeViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(nsTitle);
    webView->setDelegate(this);
    webView->loadRequest(QUrl(nsUrl));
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
    if (auto* post = qobject_cast<ViewPostController*>(segue.destinationViewController()))
        post->nsUrl = url;
}

}  // namespace forum
