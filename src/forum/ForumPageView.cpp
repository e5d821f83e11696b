#include "forum/ForumPageView.h"

#include <QEvent>
#include <QWidget>

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace forum {

namespace {

// Keeps the page below the bars whenever the view changes size.
class PageLayout : public QObject {
public:
    PageLayout(QWidget* view, platform::ViewController* screen, platform::WebView* page)
        : QObject(view), m_view(view), m_screen(screen), m_page(page) {
        view->installEventFilter(this);
        layout();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_view && event->type() == QEvent::Resize) layout();
        return false;
    }

private:
    void layout() {
        if (m_page && m_screen) layoutPage(m_screen, m_page);
    }

    QWidget* m_view;
    QPointer<platform::ViewController> m_screen;
    QPointer<platform::WebView> m_page;
};

}  // namespace

void layoutPage(platform::ViewController* screen, platform::WebView* webView) {
    QWidget* view = webView ? webView->parentWidget() : nullptr;
    if (!screen || !view) return;
    const int top = screen->topLayoutLength();
    webView->setGeometry(0, top, view->width(), qMax(0, view->height() - top));
}

QWidget* makePageView(platform::ViewController* screen, QPointer<platform::WebView>& webView) {
    auto* v = new QWidget;
    v->setAutoFillBackground(true);
    webView = new platform::WebView(v);
    webView->setObjectName(QStringLiteral("webView"));
    new PageLayout(v, screen, webView);
    return v;
}

}  // namespace forum
