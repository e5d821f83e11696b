#pragma once

#include <QPointer>
#include <optional>

#include "platform/ui/Controls.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace app {

// The first screen: logs a returning user in again (account service, then forum) and leads
// into the main interface, or shows the login and register buttons.
class GuideViewController : public platform::ViewController {
    Q_OBJECT
public:
    // How long after loading (or after a failed automatic login) the buttons appear.
    static constexpr double kButtonsDelaySeconds = 2.0;

    GuideViewController();

    void login();
    void showLoginAndRegister();

    // The forum login's page has loaded (account::ForumLogin tells).
    void webViewDidFinishLoad(platform::WebView* webView);

    // Storyboard outlets. The forum login's view is account::ForumLogin's, made when the forum
    // login is first needed.
    QPointer<platform::WebView> webViewLogin;
    QPointer<platform::StackView> loginAndRegister;
    QPointer<platform::ActivityIndicator> aiv;

    platform::Button* loginButton() const { return m_loginButton; }
    platform::Button* registerButton() const { return m_registerButton; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;

private:
    void continueLogin(const QString& username, const std::optional<QString>& password);
    void automaticLoginDidFinish(qint64 number, const QString& username, const QString& password);
    void automaticLoginFailed();

    QPointer<platform::Button> m_loginButton;
    QPointer<platform::Button> m_registerButton;
    QPointer<platform::Label> m_nameLabel;
};

}  // namespace app
