#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "platform/ui/WebView.h"

class QVariantAnimation;

namespace platform {

class WebViewProgress;

// Hears how far a web view's load has come.
class WebViewProgressDelegate {
public:
    virtual ~WebViewProgressDelegate() = default;
    // progress runs from 0 to 1 and never falls back within one load; a load that ends (loaded
    // or failed) reports 1.
    virtual void webViewProgress_updateProgress(WebViewProgress* tracker, float progress) = 0;
};

// A load-progress tracker: it sits in the web view's delegate place, hands every delegate call
// on to a second delegate, and turns the engine's progress steps into fractions.
class WebViewProgress : public QObject, public WebViewDelegate {
    Q_OBJECT
public:
    explicit WebViewProgress(QObject* parent = nullptr);

    // Both are held weakly when they are QObjects.
    void setWebViewProxyDelegate(WebViewDelegate* delegate);
    WebViewDelegate* webViewProxyDelegate() const;
    void setProgressDelegate(WebViewProgressDelegate* delegate);
    WebViewProgressDelegate* progressDelegate() const;

    float progress() const { return m_progress; }

    bool webView_shouldStartLoadWithRequest_navigationType(WebView* webView, const QUrl& url,
                                                           WebViewNavigationType type) override;
    void webViewDidStartLoad(WebView* webView) override;
    void webViewDidFinishLoad(WebView* webView) override;
    void webView_didFailLoadWithError(WebView* webView, const QString& error) override;

private:
    void watch(WebView* webView);
    void engineProgress(int percent);
    void report(float progress);
    void complete();

    WebViewDelegate* m_proxy = nullptr;
    QPointer<QObject> m_proxyObject;
    bool m_proxyIsObject = false;
    WebViewProgressDelegate* m_progressDelegate = nullptr;
    QPointer<QObject> m_progressObject;
    bool m_progressIsObject = false;
    QPointer<WebView> m_watched;
    bool m_loading = false;
    float m_progress = 0;
};

// A thin bar that fills from the left as a load goes on and fades once it is complete. It keeps
// its place along its parent's bottom edge and spans the parent's width as the parent resizes.
class WebViewProgressView : public QWidget {
    Q_OBJECT
public:
    explicit WebViewProgressView(const QRect& frame, QWidget* parent = nullptr);

    void setProgress(float progress, bool animated);
    float progress() const { return m_progress; }
    // The share of the width drawn now (follows progress, through the animation).
    double shownProgress() const { return m_shown; }
    // 1 while the bar shows, down to 0 once a complete load has faded out.
    double barOpacity() const { return m_opacity; }
    void setBarColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QColor m_color;
    float m_progress = 0;
    double m_shown = 0;
    double m_opacity = 1;
    int m_bottomMargin = 0;  // distance from the parent's bottom edge, kept on resize
    int m_widthSlack = 0;    // parent width minus own width, kept on resize
    QVariantAnimation* m_grow;
    QVariantAnimation* m_fade;
};

}  // namespace platform
