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
    for (const auto& view : std::as_const(m_ended)) delete view.data();
}

platform::WebView* ForumLogin::start(const std::optional<QString>& username,
                                     const std::optional<QString>& password, QObject* context,
                                     std::function<void()> finished) {
    const quint64 session = store::session();
    if (m_view && m_session != session) retire(m_view);
    if (!m_view) m_view = makeView(session);
    m_session = session;
    m_context = context;
    m_hasContext = context != nullptr;
    m_finished = std::move(finished);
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
    for (const auto& view : m_ended) n += view && view->isBusy();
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
    // A login of an ended session: its view goes, and its store with any cookie in it.
    if (view == m_view) m_view = nullptr;
    m_ended.removeAll(view);
    view->deleteLater();
}

void ForumLogin::retire(platform::WebView* view) {
    m_view = nullptr;
    m_context = nullptr;
    m_finished = nullptr;
    if (view->isBusy()) {
        m_ended << view;  // goes when its load ends
        m_ended.removeAll(nullptr);
    } else {
        view->deleteLater();
    }
}

}  // namespace account
