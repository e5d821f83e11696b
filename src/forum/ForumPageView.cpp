/*
 * Two helpers shared by the page screens: one builds the container and its web view, the other
 * places the page below the screen's bars.
 */
#include "forum/ForumPageView.h"

#include <QWidget>

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace forum {

void layoutPage(platform::ViewController* screen, platform::WebView* webView) {
    QWidget* view = webView ? webView->parentWidget() : nullptr;
    if (!screen || !view) return;
    const int top = screen->topLayoutLength();
    // The height is clamped at zero. For example, a 600-high view with a top of 64 gives a
    // 536-high page, and a top larger than the view gives 0.
    webView->setGeometry(0, top, view->width(), qMax(0, view->height() - top));
}

QWidget* makePageView(platform::ViewController* screen, QPointer<platform::WebView>& webView) {
    auto* v = new QWidget;
    v->setAutoFillBackground(true);
    webView = new platform::WebView(v);
    webView->setObjectName(QStringLiteral("webView"));
    screen->setViewFollowsFrame(webView);
    return v;
}

}  // namespace forum
