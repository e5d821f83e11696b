#pragma once

// The browser engine behind every web view: Qt WebEngine, built as a module of its own
// (talvor-webengine) and loaded when the first web view is made. The engine's libraries would
// otherwise cost every start a good part of its time and memory, also a start that shows no
// web content at all. It draws its pages in software, into the window's own backing store. These
// classes are all the two sides know of each other: plain interfaces, so the module needs nothing
// of the platform library.

#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWidget;

namespace platform {

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, Other };

// What a page's script asks the user: alert(), confirm(), prompt(), or whether to leave a
// page that asks before it unloads.
enum class WebDialogKind { Alert, Confirm, Prompt, BeforeUnload };

// What a page tells the web view that shows it. Every call comes on the main thread.
class WebEnginePageClient {
public:
    // Asked before every request, main frame or not; false keeps it from loading.
    virtual bool engineAcceptsNavigation(const QUrl& url, WebViewNavigationType type,
                                         bool isMainFrame) = 0;
    virtual void engineLoadStarted() = 0;
    virtual void engineLoadFinished(bool ok) = 0;
    virtual void engineLoadProgress(int percent) = 0;
    virtual void engineTitleChanged(const QString& title) = 0;
    // Redirects and history steps.
    virtual void engineUrlChanged(const QUrl& url) = 0;
    virtual void engineScrollPositionChanged(const QPointF& position) = 0;
    // A page's dialog. False refuses it at once: nothing shows and the script hears "no" (an
    // alert simply returns). True means `answer` is called once with the user's choice (and
    // a prompt's text); the script waits until then, or until the page goes.
    virtual bool engineJavaScriptDialog(
        WebDialogKind kind, const QString& message, const QString& defaultText,
        std::function<void(bool accepted, const QString& text)> answer) = 0;

protected:
    ~WebEnginePageClient() = default;
};

// One page and the engine's view of it. Deleting it deletes the view too.
class WebEnginePage {
public:
    virtual ~WebEnginePage() = default;
    // The engine's own widget; the web view places it.
    virtual QWidget* view() const = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void setHtml(const QString& html, const QUrl& baseUrl) = 0;
    virtual void reload(bool bypassCache) = 0;
    virtual void stop() = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    // Pages in the history; 0 until a page has shown.
    virtual int historyCount() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual QSizeF contentsSize() const = 0;
    // The answers come later, on the main thread; a page that goes answers what is still
    // pending, with nothing.
    virtual void runJavaScript(const QString& script,
                               std::function<void(const QVariant&)> result) = 0;
    virtual void toPlainText(std::function<void(const QString&)> result) const = 0;
};

// The engine: one persistent profile for all pages (but those with a store of their own), so
// they share one cookie store and one HTTP cache.
class WebEngine {
public:
    virtual ~WebEngine() = default;
    virtual WebEnginePage* createPage(WebEnginePageClient* client) = 0;
    // A page with a cookie store and an HTTP cache of its own, kept in memory while the page
    // lives: no cookie of its reaches the shared store by itself. Each one its store takes is
    // handed to `cookieAdded` (in its Set-Cookie form) on the main thread.
    virtual WebEnginePage* createPageWithOwnCookies(
        WebEnginePageClient* client, std::function<void(const QByteArray& cookie)> cookieAdded) = 0;
    virtual void clearHttpCache() = 0;
    virtual void deleteAllCookies() = 0;
    // Puts a cookie (in its Set-Cookie form) into the shared store, as `origin` would set it.
    virtual void setCookie(const QByteArray& cookie, const QUrl& origin) = 0;

    // The engine, loaded at the first call, its profile under WebDataStore::storagePath().
    // A missing or broken module ends the program with a message: an install without it
    // cannot show the forum.
    static WebEngine* shared();
};

}  // namespace platform

// The module's one entry point, by this name: the engine with its profile under `storagePath`.
using TalvorCreateWebEngine = platform::WebEngine* (*)(const QString& storagePath);
#define TALVOR_WEB_ENGINE_ENTRY "talvor_create_web_engine"
