#pragma once

#include <QPointer>

class QWidget;

namespace platform {
class ViewController;
class WebView;
}  // namespace platform

namespace forum {

// The view of a screen that shows one forum page: `webView` is made inside it and follows the
// screen's frame below its bars.
QWidget* makePageView(platform::ViewController* screen, QPointer<platform::WebView>& webView);
// Lays the page out below the bars: the screen's viewDidLayoutSubviews calls it.
void layoutPage(platform::ViewController* screen, platform::WebView* webView);

}  // namespace forum
