#pragma once

#include <QPointer>

#include "account/AccountForm.h"
#include "account/LoginFormController.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace app {
class UIToast;
}

namespace account {

// Ends a registration: a user name and password for the verified phone number, then the
// login values stored, the forum logged in and the main interface.
class InfoViewController : public LoginFormController {
    Q_OBJECT
public:
    InfoViewController();

    // Actions wired in the storyboard.
    void infoComplete();
    void hideKeybord();
    void textFieldDoneEditing(platform::TextField* sender);

    // The reply handler, on the main thread.
    void showToast() override;
    // The forum login's page has loaded (ForumLogin tells).
    void webViewDidFinishLoad(platform::WebView* webView);

    // Outlets. The web view is ForumLogin's, once the forum login has started.
    QPointer<platform::TextField> userNameField;
    QPointer<platform::TextField> passwordField;
    QPointer<platform::TextField> passwordAgainField;
    QPointer<platform::WebView> webViewLogin;
    QPointer<platform::ActivityIndicator> aiv;

    platform::Button* completeButton() const { return m_completeButton; }
    QString username() const { return m_username; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopSpinner();
    void loginToForum(const QString& username, const QString& password);

    QString m_passwordAgain;
    app::UIToast* m_toast = nullptr;
    form::TypingPlace m_typing;  // where a refusal puts the typing back

    QPointer<platform::Button> m_completeButton;
};

}  // namespace account
