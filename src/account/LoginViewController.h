#pragma once

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "account/AccountClient.h"
#include "account/AccountForm.h"
#include "platform/foundation/UrlSession.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace app {
class UIToast;
}

namespace account {

// Logs in by user name and password, then at the forum, and leads into the main interface;
// also asks the service to send a forgotten password to the registered phone.
class LoginViewController : public platform::ViewController, public platform::WebViewDelegate {
    Q_OBJECT
public:
    LoginViewController();
    ~LoginViewController() override;

    // Actions wired in the storyboard.
    void login();
    void findPassword();
    void textFieldDoneEditing(platform::TextField* sender);
    void hideKeybord();

    // The reply handler, on the main thread.
    void showToast();

    void webViewDidStartLoad(platform::WebView* webView) override;
    void webViewDidFinishLoad(platform::WebView* webView) override;

    // Outlets.
    QPointer<platform::TextField> userNameField;
    QPointer<platform::TextField> passwordField;
    QPointer<platform::WebView> webView;  // made when the forum login is first needed
    QPointer<platform::ActivityIndicator> aiv;

    platform::Button* loginButton() const { return m_loginButton; }
    platform::Button* findPasswordButton() const { return m_findPasswordButton; }
    QString result() const { return m_result; }
    QStringList resultArray() const { return m_resultArray; }
    QString urlStr() const { return m_urlStr; }
    // Replies handled so far, whatever they held.
    int repliesHandled() const { return m_repliesHandled; }

signals:
    // After each reply has been handled; the screen may be gone right after.
    void replyHandled();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void send(const char* pattern, const QList<std::optional<QString>>& values);
    void stopSpinner();
    platform::WebView* forumLoginWebView();

    QString m_username;
    QString m_password;
    SentLogin m_replyTo;  // the request whose reply is being handled
    QString m_urlStr;
    QUrl m_url;
    platform::UrlRequest m_request;
    platform::UrlSession* m_session = nullptr;
    std::shared_ptr<platform::DataTask> m_dataTask;
    QString m_result;
    app::UIToast* m_toast = nullptr;
    QStringList m_resultArray;
    int m_repliesHandled = 0;
    form::TypingPlace m_typing;  // where a refusal puts the typing back

    QPointer<platform::Button> m_loginButton;
    QPointer<platform::Button> m_findPasswordButton;
};

}  // namespace account
