#pragma once

#include <QPointer>

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/WebViewProgress.h"

namespace app {

// The terms page: the forum's "/forum/provisions.html" with a load-progress bar along the
// bottom of the navigation bar, titled with the page's own title as it loads.
class ListencesViewController : public platform::ViewController,
                                public platform::WebViewDelegate,
                                public platform::WebViewProgressDelegate {
    Q_OBJECT
public:
    ListencesViewController();

    QPointer<platform::WebView> listencesWebView;

    void webViewProgress_updateProgress(platform::WebViewProgress* tracker,
                                        float progress) override;

    // The one tracker and bar of the app (the newest terms page's); the bar is null once
    // that page has been left.
    static platform::WebViewProgress* progressTracker();
    static platform::WebViewProgressView* progressView();

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};

}  // namespace app
