#include "platform/ui/WebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "platform/ui/WebScrollView.h"

namespace platform {

namespace {
// The engine can leave a load hanging for good when the memory cache is emptied while that
// load is under way, so the cache is emptied once no web view is loading.
QSet<WebView*> gViews;
bool gClearPending = false;

void clearCacheWhenIdle() {
    if (!gClearPending) return;
    for (WebView* v : std::as_const(gViews))
        if (v->isBusy()) return;
    gClearPending = false;
    WebDataStore::profile()->clearHttpCache();
}
}  // namespace

class WebViewPage : public QWebEnginePage {
public:
    WebViewPage(WebView* owner) : QWebEnginePage(WebDataStore::profile(), owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        WebViewNavigationType t = WebViewNavigationType::Other;
        switch (type) {
            case NavigationTypeLinkClicked:
                t = WebViewNavigationType::LinkClicked;
                break;
            case NavigationTypeFormSubmitted:
                t = WebViewNavigationType::FormSubmitted;
                break;
            case NavigationTypeBackForward:
                t = WebViewNavigationType::BackForward;
                break;
            case NavigationTypeReload:
                t = WebViewNavigationType::Reload;
                break;
            default:
                break;
        }
        const bool accepted = m_owner->askDelegate(url, t);
        // The engine still reports a start and a failure for a main-frame request turned
        // down here; the web view keeps both from its delegate.
        if (isMainFrame) m_owner->m_refused = !accepted;
        if (isMainFrame && accepted) {
            m_owner->m_request = url;
            m_owner->m_busy = true;
        }
        return accepted;
    }

    // The engine would print every console message with the page's address, and the forum
    // login's address carries the password; the app writes no log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    WebView* m_owner;
};

WebView::WebView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollView = new WebScrollView(this);
    layout->addWidget(m_scrollView);
    m_view = new QWebEngineView(m_scrollView);
    m_view->setPage(new WebViewPage(this));
    m_scrollView->setEngineView(m_view);
    QWebEnginePage* page = m_view->page();
    connect(page, &QWebEnginePage::loadStarted, this, &WebView::loadStarted);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_busy = false;
        loadEnded(ok, {});
        clearCacheWhenIdle();
    });
    gViews.insert(this);
    connect(page, &QWebEnginePage::loadProgress, this, &WebView::loadProgress);
    connect(page, &QWebEnginePage::titleChanged, this, &WebView::titleChanged);
    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (!url.isEmpty()) m_request = url;  // redirects and history steps
    });
}

WebView::~WebView() {
    m_closing = true;
    gViews.remove(this);
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { clearCacheWhenIdle(); }, Qt::QueuedConnection);
    // The page has to go before the profile it belongs to, and the view before its page.
    QWebEnginePage* page = m_view->page();
    delete m_view;
    delete page;
}

void WebView::setDelegate(WebViewDelegate* delegate) {
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

WebViewDelegate* WebView::delegate() const {
    if (m_delegateIsObject && !m_delegateObject) return nullptr;
    return m_delegate;
}

bool WebView::askDelegate(const QUrl& url, WebViewNavigationType type) {
    if (auto* d = delegate())
        return d->webView_shouldStartLoadWithRequest_navigationType(this, url, type);
    return true;
}

void WebView::loadStarted() {
    if (m_refused) {
        m_refused = false;
        m_swallowEnd = true;
        return;
    }
    m_loading = true;
    emit didStartLoad();
    if (auto* d = delegate()) d->webViewDidStartLoad(this);
}

void WebView::loadEnded(bool ok, const QString& error) {
    if (m_swallowEnd) {
        m_swallowEnd = false;
        if (!ok) return;
    }
    if (!m_loading) return;
    m_loading = false;
    if (ok) {
        emit didFinishLoad();
        if (auto* d = delegate()) d->webViewDidFinishLoad(this);
    } else {
        const QString text = error.isEmpty() ? QStringLiteral("load failed") : error;
        emit didFailLoad(text);
        if (auto* d = delegate()) d->webView_didFailLoadWithError(this, text);
    }
}

void WebView::loadRequest(const QUrl& url) {
    m_request = url;
    m_busy = true;
    m_view->load(url);
}

void WebView::loadHTMLString(const QString& html, const QUrl& baseUrl) {
    m_request = baseUrl;
    m_busy = true;
    m_view->setHtml(html, baseUrl);
}

void WebView::reload() {
    // The engine reloads only a page that has shown; a first load still under way or failed
    // before it showed starts again.
    if (m_view->history()->count() == 0 && !m_request.isEmpty()) {
        loadRequest(m_request);
        return;
    }
    m_busy = true;
    // While the cache is to be emptied the page comes from the server, not from the cache.
    if (gClearPending)
        m_view->triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
    else
        m_view->reload();
}
void WebView::stopLoading() {
    m_view->stop();
}
void WebView::goBack() {
    m_view->back();
}
void WebView::goForward() {
    m_view->forward();
}
bool WebView::canGoBack() const {
    return m_view->history()->canGoBack();
}
bool WebView::canGoForward() const {
    return m_view->history()->canGoForward();
}
QUrl WebView::url() const {
    return m_view->url();
}
QString WebView::title() const {
    return m_view->page()->title();
}

void WebView::stringByEvaluatingJavaScriptFromString(const QString& script,
                                                     std::function<void(const QVariant&)> result) {
    // A page that goes answers what is still pending, with nothing; by then the screen that
    // asked may be half gone, so those answers are dropped.
    QPointer<WebView> self(this);
    m_view->page()->runJavaScript(script, [self, result](const QVariant& v) {
        if (result && self && !self->m_closing) result(v);
    });
}

void WebView::toPlainText(std::function<void(const QString&)> result) const {
    QPointer<const WebView> self(this);
    m_view->page()->toPlainText([self, result](const QString& text) {
        if (result && self && !self->m_closing) result(text);
    });
}

QString WebDataStore::storagePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/talvor");
}

QWebEngineProfile* WebDataStore::profile() {
    static QPointer<QWebEngineProfile> shared;
    if (!shared) {
        const QString base = storagePath();
        QDir().mkpath(base);
        shared = new QWebEngineProfile(QStringLiteral("talvor"), QCoreApplication::instance());
        shared->setPersistentStoragePath(base + QStringLiteral("/web"));
        shared->setCachePath(base + QStringLiteral("/web-cache"));
        // The forum login's address carries the password, and a disk cache would keep it
        // in the clear; the cache lives in memory, the cookies on disk.
        shared->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        shared->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    return shared;
}

void WebDataStore::removeAllCookies() {
    profile()->cookieStore()->deleteAllCookies();
}

void WebDataStore::removeAllCachedResponses() {
    gClearPending = true;
    // Not at once: a load that the caller starts right after (a refresh) would otherwise run
    // into the engine's clearing and may never finish. That load counts as busy, bypasses
    // the cache, and the cache is emptied when it is over.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { clearCacheWhenIdle(); }, Qt::QueuedConnection);
}

}  // namespace platform
