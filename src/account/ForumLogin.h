#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class WebView;
}

namespace account {

// The hidden forum login that follows every login, profile completion and password change,
// owned in one place: its web view, the login session it was started in and the gate of its
// cookies. The view keeps the forum's cookies in a store of its own; each goes on to the store
// all web views share only while that session goes on. A cookie that comes after a sign-out
// thus stays out, whatever has started since (the next user's forum login included). A login
// of an ended session is not stopped (the engine may be past stopping it anyway): it runs out
// in its own store, which goes with its view once its load has ended.
class ForumLogin : public QObject {
    Q_OBJECT
public:
    // The forum login of the app's window, made at the first need; it goes with the window.
    static ForumLogin* shared();
    ~ForumLogin() override;

    // Loads the forum login page with `username` and `password` into the hidden view of the
    // session going on, made at the first need (the first web view starts the web engine).
    // `finished` runs once the page has loaded, if that session still goes on and `context`
    // (when given) is still there; the view goes with `context` (once its load has ended). A
    // later start in the same session takes the view over, with its own `context` and
    // `finished`. Returns the view; it never shows.
    platform::WebView* start(const std::optional<QString>& username,
                             const std::optional<QString>& password, QObject* context = nullptr,
                             std::function<void()> finished = {});

    // The hidden view of the session going on; null when it has none.
    platform::WebView* webView() const;
    // Forum logins of ended sessions whose loads have not ended yet.
    int endedLoginsRunning() const;

private:
    explicit ForumLogin(QObject* parent);
    platform::WebView* makeView(quint64 session);
    void loadEnded(platform::WebView* view, bool ok);
    // The view of the session going on is no one's any more (its session ended, its screen
    // went): it goes now, or once its load has ended.
    void retire();

    // A view that goes once its load has ended, and the session of its login.
    struct Retired {
        QPointer<platform::WebView> view;
        quint64 session;
    };

    QPointer<platform::WebView> m_view;  // of m_session
    quint64 m_session = 0;
    QPointer<QObject> m_context;
    bool m_hasContext = false;
    QMetaObject::Connection m_contextGone;
    std::function<void()> m_finished;
    QList<Retired> m_retired;
};

}  // namespace account
