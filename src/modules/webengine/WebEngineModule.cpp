// The talvor-webengine module: the platform's web engine (platform/ui/WebEngine.h) on
// Qt WebEngine. Loaded by the program when its first web view is made.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkCookie>
#include <QPointer>
#include <QQuickWindow>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <memory>

#include "platform/ui/WebEngine.h"

namespace {

using platform::WebDialogKind;
using platform::WebEnginePageClient;
using platform::WebViewNavigationType;

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, WebEnginePageClient* client)
        : QWebEnginePage(profile), m_client(client) {}

    // The page's view is going: no more calls reach the client. A page with no dialog open
    // goes at once; one whose dialog is still on the stack below answers it "no" and goes
    // once the engine is past it.
    void close() {
        m_client = nullptr;
        if (!m_dialog) {
            delete this;
            return;
        }
        m_closeAfterDialog = true;
        m_dialog->finish(false, {});
    }

protected:
    // The engine's own dialogs are titled with the page's address, and the forum login's
    // address carries the password; the web view shows its own instead, or none.
    void javaScriptAlert(const QUrl&, const QString& msg) override {
        ask(WebDialogKind::Alert, msg, {}, nullptr);
    }
    bool javaScriptConfirm(const QUrl&, const QString& msg) override {
        // The engine asks before-unload questions as a confirm() with a text of its own.
        const bool unload =
            msg == QCoreApplication::translate("QWebEnginePage",
                                               "Are you sure you want to leave this page? "
                                               "Changes that you made may not be saved.");
        return ask(unload ? WebDialogKind::BeforeUnload : WebDialogKind::Confirm,
                   unload ? QString() : msg, {}, nullptr);
    }
    bool javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue,
                          QString* result) override {
        return ask(WebDialogKind::Prompt, msg, defaultValue, result);
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!m_client) return false;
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
        return m_client->engineAcceptsNavigation(url, t, isMainFrame);
    }

    // The engine would print every console message with the page's address, and the forum
    // login's address carries the password; the app writes no log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    // One dialog's answer, shared with the callback the client holds: it may come after the
    // dialog has ended (the page went), and then changes nothing.
    struct Dialog {
        QEventLoop loop;
        bool done = false;
        bool accepted = false;
        QString text;
        void finish(bool ok, const QString& t) {
            if (done) return;
            done = true;
            accepted = ok;
            text = t;
            loop.quit();
        }
    };

    // The engine wants the answer when this returns, so the event loop runs on in here until
    // it comes; the main thread never blocks.
    bool ask(WebDialogKind kind, const QString& message, const QString& defaultText,
             QString* result) {
        if (!m_client || m_dialog) return false;
        auto dialog = std::make_shared<Dialog>();
        std::weak_ptr<Dialog> weak = dialog;
        m_dialog = dialog;
        const bool shown = m_client->engineJavaScriptDialog(
            kind, message, defaultText, [weak](bool accepted, const QString& text) {
                if (auto d = weak.lock()) d->finish(accepted, text);
            });
        if (!shown) dialog->finish(false, {});
        if (!dialog->done) dialog->loop.exec();
        m_dialog.reset();
        if (result && dialog->accepted) *result = dialog->text;
        // Posted from the loop level the engine called in from: deleted only once the engine
        // has returned to it.
        if (m_closeAfterDialog) deleteLater();
        return dialog->accepted;
    }

    WebEnginePageClient* m_client;
    std::shared_ptr<Dialog> m_dialog;
    bool m_closeAfterDialog = false;
};

class EnginePage : public platform::WebEnginePage {
public:
    EnginePage(QWebEngineProfile* profile, WebEnginePageClient* client)
        : m_view(new QWebEngineView), m_page(new Page(profile, client)) {
        m_view->setPage(m_page);
        QObject::connect(m_page, &QWebEnginePage::loadStarted, m_page,
                         [client] { client->engineLoadStarted(); });
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page,
                         [client](bool ok) { client->engineLoadFinished(ok); });
        QObject::connect(m_page, &QWebEnginePage::loadProgress, m_page,
                         [client](int percent) { client->engineLoadProgress(percent); });
        QObject::connect(m_page, &QWebEnginePage::titleChanged, m_page,
                         [client](const QString& title) { client->engineTitleChanged(title); });
        QObject::connect(m_page, &QWebEnginePage::urlChanged, m_page,
                         [client](const QUrl& url) { client->engineUrlChanged(url); });
        QObject::connect(
            m_page, &QWebEnginePage::scrollPositionChanged, m_page,
            [client](const QPointF& position) { client->engineScrollPositionChanged(position); });
    }

    ~EnginePage() override {
        // The view goes before its page, and the page before the profile it belongs to. No
        // signal reaches the client once this has begun.
        QObject::disconnect(m_page, nullptr, m_page, nullptr);
        delete m_view.data();
        m_page->close();
    }

    QWidget* view() const override { return m_view; }
    QObject* page() const { return m_page; }
    void load(const QUrl& url) override { m_view->load(url); }
    void setHtml(const QString& html, const QUrl& baseUrl) override {
        m_view->setHtml(html, baseUrl);
    }
    void reload(bool bypassCache) override {
        if (bypassCache)
            m_view->triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
        else
            m_view->reload();
    }
    void stop() override { m_view->stop(); }
    void back() override { m_view->back(); }
    void forward() override { m_view->forward(); }
    int historyCount() const override { return m_page->history()->count(); }
    bool canGoBack() const override { return m_page->history()->canGoBack(); }
    bool canGoForward() const override { return m_page->history()->canGoForward(); }
    QUrl url() const override { return m_page->url(); }
    QString title() const override { return m_page->title(); }
    QSizeF contentsSize() const override { return m_page->contentsSize(); }
    void runJavaScript(const QString& script,
                       std::function<void(const QVariant&)> result) override {
        m_page->runJavaScript(script, result);
    }
    void toPlainText(std::function<void(const QString&)> result) const override {
        m_page->toPlainText(result);
    }

private:
    // The web view may delete the engine's widget with itself; the page stays ours.
    QPointer<QWebEngineView> m_view;
    Page* m_page;
};

class Engine : public platform::WebEngine {
public:
    explicit Engine(const QString& storagePath) {
        // Pages are drawn in software, into the window's own (raster) backing store. A view
        // drawn through OpenGL would make Qt destroy the shown top-level window and make it
        // anew for OpenGL composition as the first view joins it: a new native window, a
        // black frame and, without a window manager, the keyboard focus gone. It also spares
        // the engine its GPU set-up. Before the first page, which makes the engine's scene.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QDir().mkpath(storagePath);
        m_profile = new QWebEngineProfile(QStringLiteral("talvor"), QCoreApplication::instance());
        m_profile->setPersistentStoragePath(storagePath + QStringLiteral("/web"));
        m_profile->setCachePath(storagePath + QStringLiteral("/web-cache"));
        // The forum login's address carries the password, and a disk cache would keep it in
        // the clear; the cache lives in memory, the cookies on disk.
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }

    platform::WebEnginePage* createPage(WebEnginePageClient* client) override {
        return new EnginePage(m_profile, client);
    }
    platform::WebEnginePage* createPageWithOwnCookies(
        WebEnginePageClient* client, std::function<void(const QByteArray&)> cookieAdded) override {
        // A profile without a storage name keeps everything in memory. It goes once its
        // page has gone: a profile must outlive its pages.
        auto* own = new QWebEngineProfile(QCoreApplication::instance());
        own->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        QObject::connect(own->cookieStore(), &QWebEngineCookieStore::cookieAdded, own,
                         [cookieAdded](const QNetworkCookie& cookie) {
                             if (cookieAdded) cookieAdded(cookie.toRawForm());
                         });
        auto* page = new EnginePage(own, client);
        QObject::connect(page->page(), &QObject::destroyed, own, &QObject::deleteLater);
        return page;
    }
    void clearHttpCache() override {
        if (m_profile) m_profile->clearHttpCache();
    }
    void deleteAllCookies() override {
        if (m_profile) m_profile->cookieStore()->deleteAllCookies();
    }
    void setCookie(const QByteArray& cookie, const QUrl& origin) override {
        if (!m_profile) return;
        for (const QNetworkCookie& c : QNetworkCookie::parseCookies(cookie))
            m_profile->cookieStore()->setCookie(c, origin);
    }

private:
    QPointer<QWebEngineProfile> m_profile;
};

}  // namespace

extern "C" Q_DECL_EXPORT platform::WebEngine* talvor_create_web_engine(const QString& storagePath) {
    return new Engine(storagePath);
}
