#pragma once

#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/ui/WebEngine.h"

namespace platform {

class WebView;
class WebScrollView;

// What a screen hears from its web view. Every callback runs on the main thread.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked for every request, main frame or not, before it loads; false keeps the page
    // from loading it.
    virtual bool webView_shouldStartLoadWithRequest_navigationType(WebView* webView,
                                                                   const QUrl& url,
                                                                   WebViewNavigationType type) {
        Q_UNUSED(webView);
        Q_UNUSED(url);
        Q_UNUSED(type);
        return true;
    }
    virtual void webViewDidStartLoad(WebView* webView) { Q_UNUSED(webView); }
    virtual void webViewDidFinishLoad(WebView* webView) { Q_UNUSED(webView); }
    virtual void webView_didFailLoadWithError(WebView* webView, const QString& error) {
        Q_UNUSED(webView);
        Q_UNUSED(error);
    }
};

// A browser view over Qt WebEngine. All web views share one persistent profile, so they
// share one cookie store and one HTTP cache (see WebDataStore). The first one made loads the
// engine (see WebEngine).
// A page's alert(), confirm(), prompt() and before-unload question show as the app's own
// alert over the screen the view shows in: titled "提示", the page's message as plain text
// (never the page's address), "确定" and, where there is a choice, "取消"; the script gets
// what the user chooses. A view that shows in no screen (the hidden forum logins), or lies
// outside what its screen shows (a page scrolled out of a paging view), answers none: it
// refuses each at once and shows nothing.
class WebView : public QWidget, private WebEnginePageClient {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    // A view whose cookies stay in a store of its own, in memory, while it lives (its HTTP
    // cache too, which WebDataStore's emptying neither touches nor waits for): none joins
    // the shared store unless `cookieAdded`, which hears each one its store takes (in its
    // Set-Cookie form, on the main thread), passes it on with WebDataStore::setCookie.
    explicit WebView(std::function<void(const QByteArray& cookie)> cookieAdded,
                     QWidget* parent = nullptr);
    ~WebView() override;

    // Held weakly: a delegate that is a QObject and goes away is no longer called.
    void setDelegate(WebViewDelegate* delegate);
    WebViewDelegate* delegate() const;

    void loadRequest(const QUrl& url);
    void loadHTMLString(const QString& html, const QUrl& baseUrl);
    // Loads the current request again, also one that has not shown yet.
    void reload();
    void stopLoading();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const { return m_loading; }
    // A load was asked for or is under way and has not finished.
    bool isBusy() const { return m_busy; }

    // The address of the page shown now.
    QUrl url() const;
    // The address of the main-frame request the view is on: the page shown, or the one asked
    // for last while it loads or after it failed. Empty before the first request.
    QUrl requestUrl() const { return m_request; }
    // "document.title" as the page last reported it.
    QString title() const;
    // Runs script in the page; the result arrives later on the main thread.
    void stringByEvaluatingJavaScriptFromString(const QString& script,
                                                std::function<void(const QVariant&)> result);
    // The page's text content, for tests and plain pages.
    void toPlainText(std::function<void(const QString&)> result) const;

    // The engine's own widget, which takes the page's input.
    QWidget* engineView() const;
    // The page's scroll view: its offsets, its delegate, the pull past the top.
    WebScrollView* scrollView() const { return m_scrollView; }

signals:
    void didStartLoad();
    void didFinishLoad();
    void didFailLoad(const QString& error);
    void loadProgress(int percent);
    void titleChanged(const QString& title);

protected:
    void hideEvent(QHideEvent* e) override;

private:
    // Puts the page (and the engine's widget) into the view.
    void setUpPage(WebEnginePage* page);
    // Answers the page's open question "no" and takes its alert away.
    void endPageDialog();
    bool engineAcceptsNavigation(const QUrl& url, WebViewNavigationType type,
                                 bool isMainFrame) override;
    void engineLoadStarted() override;
    void engineLoadFinished(bool ok) override;
    void engineLoadProgress(int percent) override;
    void engineTitleChanged(const QString& title) override;
    void engineUrlChanged(const QUrl& url) override;
    void engineScrollPositionChanged(const QPointF& position) override;
    bool engineJavaScriptDialog(WebDialogKind kind, const QString& message,
                                const QString& defaultText,
                                std::function<void(bool, const QString&)> answer) override;
    void loadEnded(bool ok, const QString& error);

    WebScrollView* m_scrollView;
    std::unique_ptr<WebEnginePage> m_page;
    WebViewDelegate* m_delegate = nullptr;
    QUrl m_request;
    QPointer<QObject> m_delegateObject;
    QPointer<QObject> m_pageDialog;  // the page's question on screen now
    std::function<void(bool, const QString&)> m_pageDialogAnswer;
    bool m_delegateIsObject = false;
    bool m_loading = false;
    bool m_busy = false;
    bool m_closing = false;
    bool m_refused = false;
    bool m_swallowEnd = false;
};

// The web data all web views share: the cookie store, kept under $XDG_DATA_HOME/talvor/,
// and the HTTP cache, kept in memory.
class WebDataStore {
public:
    // Empties the cookie store.
    static void removeAllCookies();
    // Puts a cookie (in its Set-Cookie form) into the store, as `origin` would set it.
    static void setCookie(const QByteArray& cookie, const QUrl& origin);
    // Empties the HTTP cache, once no web view is loading.
    static void removeAllCachedResponses();
    static QString storagePath();
};

}  // namespace platform
