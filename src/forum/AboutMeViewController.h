#pragma once

#include <QPointer>
#include <QString>

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace forum {

// One of the user's own forum pages under the title the personal centre gives it. A thread
// link does not load here: it opens a post viewer, and this page stays where it is.
class AboutMeViewController : public platform::ViewController, public platform::WebViewDelegate {
    Q_OBJECT
    // What the personal centre hands over by name on the segue "AboutMe".
    Q_PROPERTY(QString nsUrl MEMBER nsUrl)
    Q_PROPERTY(QString nsTitle MEMBER nsTitle)
public:
    AboutMeViewController();
    ~AboutMeViewController() override;

    bool webView_shouldStartLoadWithRequest_navigationType(
        platform::WebView* webView, const QUrl& request,
        platform::WebViewNavigationType navigationType) override;
    void prepareForSegue(platform::StoryboardSegue& segue, QObject* sender) override;

    // Outlets and properties.
    QPointer<platform::WebView> webView;
    QString url;      // the last request the page asked to load
    QString nsUrl;    // the page to show, set by the personal centre
    QString nsTitle;  // the screen's title, set by the personal centre

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
};

}  // namespace forum
