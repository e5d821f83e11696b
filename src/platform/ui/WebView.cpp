#include "platform/ui/WebView.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QSet>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <utility>

#include "platform/ui/Alert.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/WebScrollView.h"

namespace platform {

namespace {
// The engine can leave a load hanging for good when the memory cache is emptied while that
// load is under way, so the cache is emptied once no web view is loading. The views with a
// store of their own have a cache of their own too, and are not waited for.
QSet<WebView*> gViews;
bool gClearPending = false;

void clearCacheWhenIdle() {
    if (!gClearPending) return;
    for (WebView* v : std::as_const(gViews))
        if (v->isBusy()) return;
    gClearPending = false;
    WebEngine::shared()->clearHttpCache();
}
}  // namespace

WebView::WebView(QWidget* parent) : QWidget(parent) {
    setUpPage(WebEngine::shared()->createPage(this));
    gViews.insert(this);
}

WebView::WebView(std::function<void(const QByteArray&)> cookieAdded, QWidget* parent)
    : QWidget(parent) {
    setUpPage(WebEngine::shared()->createPageWithOwnCookies(this, std::move(cookieAdded)));
}

void WebView::setUpPage(WebEnginePage* page) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollView = new WebScrollView(this);
    layout->addWidget(m_scrollView);
    m_page.reset(page);
    m_scrollView->setEngineView(m_page->view(), m_page.get());
}

WebView::~WebView() {
    m_closing = true;
    endPageDialog();  // the page's question goes with the page
    gViews.remove(this);
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { clearCacheWhenIdle(); }, Qt::QueuedConnection);
    // Takes the engine's widget with it, before the scroll view it lies in.
    m_page.reset();
}

QWidget* WebView::engineView() const {
    return m_page->view();
}

bool WebView::engineAcceptsNavigation(const QUrl& url, WebViewNavigationType type,
                                      bool isMainFrame) {
    bool accepted = true;
    if (auto* d = delegate())
        accepted = d->webView_shouldStartLoadWithRequest_navigationType(this, url, type);
    // The engine still reports a start and a failure for a main-frame request turned down
    // here; the web view keeps both from its delegate.
    if (isMainFrame) m_refused = !accepted;
    if (isMainFrame && accepted) {
        m_request = url;
        m_busy = true;
    }
    return accepted;
}

void WebView::engineLoadFinished(bool ok) {
    m_busy = false;
    loadEnded(ok, {});
    clearCacheWhenIdle();
}

void WebView::engineLoadProgress(int percent) {
    emit loadProgress(percent);
}

void WebView::engineTitleChanged(const QString& title) {
    emit titleChanged(title);
}

void WebView::engineUrlChanged(const QUrl& url) {
    if (!url.isEmpty()) m_request = url;  // redirects and history steps
}

void WebView::engineScrollPositionChanged(const QPointF& position) {
    m_scrollView->setPagePosition(position);
}

bool WebView::engineJavaScriptDialog(WebDialogKind kind, const QString& message,
                                     const QString& defaultText,
                                     std::function<void(bool, const QString&)> answer) {
    ViewController* screen = nullptr;
    for (QWidget* w = this; w && !screen; w = w->parentWidget()) screen = ViewController::ofView(w);
    // Only the page the user sees asks: one scrolled out of a paging view is still visible
    // to Qt, and its question would come up over whatever the user looks at.
    if (m_closing || !screen || !isVisible() || !isOnScreen(this)) return false;

    const QString text = kind == WebDialogKind::BeforeUnload
                             ? QStringLiteral("确定要离开此页面吗？您所做的更改可能不会保存。")
                             : message;
    auto* alert = new AlertController(QStringLiteral("提示"), text);
    if (kind == WebDialogKind::Prompt) alert->addTextField(defaultText);
    // Answered once: by a button, or "no" when the alert goes without one.
    auto reply = std::make_shared<std::function<void(bool, const QString&)>>(std::move(answer));
    auto once = [reply](bool accepted, const QString& typed) {
        if (!*reply) return;
        const auto a = std::move(*reply);
        *reply = nullptr;
        a(accepted, typed);
    };
    QPointer<AlertController> self(alert);
    alert->addAction({QStringLiteral("确定"), AlertActionStyle::Default, [once, self] {
                          auto* field = self ? self->textField() : nullptr;
                          once(true, field ? field->text() : QString());
                      }});
    if (kind != WebDialogKind::Alert)
        alert->addAction(
            {QStringLiteral("取消"), AlertActionStyle::Cancel, [once] { once(false, {}); }});
    QObject::connect(alert, &QObject::destroyed, [once] { once(false, {}); });
    screen->presentViewController(alert, true);
    if (!alert->presentingViewController()) {  // no window to show it in
        delete alert;
        return false;
    }
    m_pageDialog = alert;
    m_pageDialogAnswer = once;
    return true;
}

void WebView::endPageDialog() {
    // The page waits in an event loop of its own until it hears; a screen going away (its
    // deletion waits for that loop) must not leave it waiting.
    if (auto answer = std::exchange(m_pageDialogAnswer, nullptr)) answer(false, {});
    if (auto* dialog = qobject_cast<AlertController*>(m_pageDialog.data()))
        dialog->dismissViewController(false);
    m_pageDialog = nullptr;
}

void WebView::hideEvent(QHideEvent* e) {
    // A page no longer shown asks nothing: its screen left or was covered.
    if (!e->spontaneous()) endPageDialog();
    QWidget::hideEvent(e);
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

void WebView::engineLoadStarted() {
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
    m_page->load(url);
}

void WebView::loadHTMLString(const QString& html, const QUrl& baseUrl) {
    m_request = baseUrl;
    m_busy = true;
    m_page->setHtml(html, baseUrl);
}

void WebView::reload() {
    // The engine reloads only a page that has shown; a first load still under way or failed
    // before it showed starts again.
    if (m_page->historyCount() == 0 && !m_request.isEmpty()) {
        loadRequest(m_request);
        return;
    }
    m_busy = true;
    // While the cache is to be emptied the page comes from the server, not from the cache.
    m_page->reload(gClearPending);
}
void WebView::stopLoading() {
    m_page->stop();
}
void WebView::goBack() {
    m_page->back();
}
void WebView::goForward() {
    m_page->forward();
}
bool WebView::canGoBack() const {
    return m_page->canGoBack();
}
bool WebView::canGoForward() const {
    return m_page->canGoForward();
}
QUrl WebView::url() const {
    return m_page->url();
}
QString WebView::title() const {
    return m_page->title();
}

void WebView::stringByEvaluatingJavaScriptFromString(const QString& script,
                                                     std::function<void(const QVariant&)> result) {
    // A page that goes answers what is still pending, with nothing; by then the screen that
    // asked may be half gone, so those answers are dropped.
    QPointer<WebView> self(this);
    m_page->runJavaScript(script, [self, result](const QVariant& v) {
        if (result && self && !self->m_closing) result(v);
    });
}

void WebView::toPlainText(std::function<void(const QString&)> result) const {
    QPointer<const WebView> self(this);
    m_page->toPlainText([self, result](const QString& text) {
        if (result && self && !self->m_closing) result(text);
    });
}

QString WebDataStore::storagePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/talvor");
}

void WebDataStore::removeAllCookies() {
    WebEngine::shared()->deleteAllCookies();
}

void WebDataStore::setCookie(const QByteArray& cookie, const QUrl& origin) {
    WebEngine::shared()->setCookie(cookie, origin);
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
