#pragma once

#include <QPointer>

class QWidget;

namespace platform {
class ViewController;
class WebView;
}  // namespace platform

namespace forum {

// The view of a screen that shows one forum page: `webView` is made inside it and fills it
// below the screen's bars, following its size.
QWidget* makePageView(platform::ViewController* screen, QPointer<platform::WebView>& webView);
// Lays the page out again, for when the bars change without the view changing size.
void layoutPage(platform::ViewController* screen, platform::WebView* webView);

}  // namespace forum
