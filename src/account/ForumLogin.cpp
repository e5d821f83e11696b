#include "account/ForumLogin.h"

#include <QCoreApplication>
#include <utility>

#include "account/AccountClient.h"
#include "account/LoginStore.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace account {

namespace {
QPointer<ForumLogin> gShared;
}  // namespace

ForumLogin* ForumLogin::shared() {
    if (!gShared) {
        QObject* owner = platform::Window::keyWindow();
        gShared = new ForumLogin(owner ? owner : QCoreApplication::instance());
    }
    return gShared;
}

ForumLogin::ForumLogin(QObject* parent) : QObject(parent) {}

ForumLogin::~ForumLogin() {
    delete m_view.data();
    for (const Retired& r : std::as_const(m_retired)) delete r.view.data();
}

platform::WebView* ForumLogin::start(const std::optional<QString>& username,
                                     const std::optional<QString>& password, QObject* context,
                                     std::function<void()> finished) {
    const quint64 session = store::session();
    if (m_view && m_session != session) retire();
    if (!m_view) m_view = makeView(session);
    m_session = session;
    disconnect(m_contextGone);
    m_context = context;
    m_hasContext = context != nullptr;
    m_finished = std::move(finished);
    // The view lives no longer than the screen that asked needs it.
    if (context) m_contextGone = connect(context, &QObject::destroyed, this, [this] { retire(); });
    m_view->loadRequest(forumLoginUrl(username, password));
    return m_view;
}

platform::WebView* ForumLogin::makeView(quint64 session) {
    // The gate: the session is the one this view's login was started in, and the cookies
    // come from this view's own store alone.
    auto* view = new platform::WebView([session](const QByteArray& cookie) {
        if (store::sessionGoesOn(session))
            platform::WebDataStore::setCookie(cookie, QUrl(forumServerRoot()));
    });
    view->setObjectName(QStringLiteral("forumLogin"));
    // Only receives the forum's login cookie; it never shows, so it stays out of the window.
    view->resize(platform::Window::kWidth, platform::Window::kHeight);
    connect(view, &platform::WebView::didFinishLoad, this, [this, view] { loadEnded(view, true); });
    connect(view, &platform::WebView::didFailLoad, this, [this, view] { loadEnded(view, false); });
    return view;
}

platform::WebView* ForumLogin::webView() const {
    return store::sessionGoesOn(m_session) ? m_view.data() : nullptr;
}

int ForumLogin::endedLoginsRunning() const {
    int n = m_view && !store::sessionGoesOn(m_session) && m_view->isBusy();
    for (const Retired& r : m_retired)
        n += r.view && !store::sessionGoesOn(r.session) && r.view->isBusy();
    return n;
}

void ForumLogin::loadEnded(platform::WebView* view, bool ok) {
    if (view == m_view && store::sessionGoesOn(m_session)) {
        if (!ok || !m_finished || (m_hasContext && !m_context)) return;
        // The screen may lead on from here and start another login of its own.
        const auto finished = m_finished;
        finished();
        return;
    }
    // A login of an ended session, or one no screen needs any more: its view goes, and its
    // store with any cookie in it.
    if (view == m_view) {
        m_view = nullptr;
        disconnect(m_contextGone);
    }
    m_retired.removeIf([view](const Retired& r) { return !r.view || r.view == view; });
    view->deleteLater();
}

void ForumLogin::retire() {
    disconnect(m_contextGone);
    m_context = nullptr;
    m_finished = nullptr;
    platform::WebView* view = std::exchange(m_view, nullptr);
    if (!view) return;
    if (view->isBusy())
        m_retired.append({view, m_session});  // goes when its load ends
    else
        view->deleteLater();
}

}  // namespace account
