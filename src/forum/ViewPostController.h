#pragma once

#include <QPointer>
#include <QString>

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace forum {

// The navigation item's title for a page's "document.title": longer than 10 UTF-16 units,
// its first 8 and "..."; otherwise whole.
QString postTitle(const QString& documentTitle);

// One forum page (a thread, or the new-thread page) in a web view of its own. Every link
// loads inside it; its back button walks the page history before it leaves the screen.
class ViewPostController : public platform::ViewController, public platform::WebViewDelegate {
    Q_OBJECT
public:
    ViewPostController();
    ~ViewPostController() override;

    // Steps back one page, or pops the screen when the page has no history left.
    void back();
    // The bar's back item is this screen's back control.
    bool performBackControl() override {
        back();
        return true;
    }

    // Outlets and properties.
    QPointer<platform::WebView> webView;
    QString nsUrl;  // set by the opening screen before the view loads

    // Finished loads whose title has been set; tests wait on it.
    int titlesSet() const { return m_titlesSet; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void webViewDidFinishLoad(platform::WebView* webView) override;

private:
    int m_titlesSet = 0;
};

}  // namespace forum
