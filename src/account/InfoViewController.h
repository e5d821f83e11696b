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

// Ends a registration: a user name and password for the verified phone number, then the
// login values stored, the forum logged in and the main interface.
class InfoViewController : public platform::ViewController, public platform::WebViewDelegate {
    Q_OBJECT
public:
    InfoViewController();
    ~InfoViewController() override;

    // Actions wired in the storyboard.
    void infoComplete();
    void hideKeybord();
    void textFieldDoneEditing(platform::TextField* sender);

    // The reply handler, on the main thread.
    void showToast();

    void webViewDidStartLoad(platform::WebView* webView) override;
    void webViewDidFinishLoad(platform::WebView* webView) override;

    // Outlets. The web view is made when the forum login starts: it only carries the login
    // cookie, and the first web view starts the whole browser engine.
    QPointer<platform::TextField> userNameField;
    QPointer<platform::TextField> passwordField;
    QPointer<platform::TextField> passwordAgainField;
    QPointer<platform::WebView> webViewLogin;
    QPointer<platform::ActivityIndicator> aiv;

    platform::Button* completeButton() const { return m_completeButton; }
    QString username() const { return m_username; }
    QString urlStr() const { return m_urlStr; }
    QString result() const { return m_result; }
    QStringList resultArray() const { return m_resultArray; }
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
    void loginToForum(const QString& username, const QString& password);

    SentLogin m_replyTo;  // the request whose reply is being handled
    QString m_username;
    QString m_password;
    QString m_passwordAgain;
    QString m_urlStr;
    QUrl m_url;
    platform::UrlRequest m_request;
    platform::UrlSession* m_session = nullptr;
    std::shared_ptr<platform::DataTask> m_dataTask;
    QString m_result;
    QStringList m_resultArray;
    app::UIToast* m_toast = nullptr;
    int m_repliesHandled = 0;
    form::TypingPlace m_typing;  // where a refusal puts the typing back

    QPointer<platform::Button> m_completeButton;
};

}  // namespace account
