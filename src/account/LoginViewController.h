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

// Logs in by user name and password, then at the forum, and leads into the main interface;
// also asks the service to send a forgotten password to the registered phone.
class LoginViewController : public LoginFormController {
    Q_OBJECT
public:
    LoginViewController();

    // Actions wired in the storyboard.
    void login();
    void findPassword();
    void textFieldDoneEditing(platform::TextField* sender);
    void hideKeybord();

    // The reply handler, on the main thread.
    void showToast() override;
    // The forum login's page has loaded (ForumLogin tells).
    void webViewDidFinishLoad(platform::WebView* webView);

    // Outlets.
    QPointer<platform::TextField> userNameField;
    QPointer<platform::TextField> passwordField;
    QPointer<platform::WebView> webView;  // ForumLogin's, once the forum login has started
    QPointer<platform::ActivityIndicator> aiv;

    platform::Button* loginButton() const { return m_loginButton; }
    platform::Button* findPasswordButton() const { return m_findPasswordButton; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopSpinner();

    app::UIToast* m_toast = nullptr;
    form::TypingPlace m_typing;  // where a refusal puts the typing back

    QPointer<platform::Button> m_loginButton;
    QPointer<platform::Button> m_findPasswordButton;
};

}  // namespace account
