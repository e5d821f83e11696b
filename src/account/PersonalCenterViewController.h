#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <optional>

#include "platform/foundation/UrlSession.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StyledAlertView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace account {

// The user title of a credit: the first of the eight bands that holds it, upper bounds
// inclusive.
QString creditTitle(int credit);

// The credit label's text for a credit reply: the body as UTF-8 text, unchanged; nothing
// when the load failed or the body is no UTF-8.
std::optional<QString> creditText(const platform::UrlResponse& response);

// The forum addresses of the user's own pages.
QString myCollectionUrl();
QString myThemeUrl();
QString myReplyUrl();
QString myBlacklistUrl(const std::optional<QString>& uid);

// The logged-in user's own screen: avatar, name, credit and title, the user's forum pages,
// the password change and the sign-out.
class PersonalCenterViewController : public platform::ViewController {
    Q_OBJECT
public:
    PersonalCenterViewController();

    // Actions, each sent with the tapped control.
    void myCollection(QObject* sender);
    void myTheme(QObject* sender);
    void myReply(QObject* sender);
    void myBlacklist(QObject* sender);
    void alterPassword(QObject* sender);
    void signOut(QObject* sender);

    void prepareForSegue(platform::StoryboardSegue& segue, QObject* sender) override;
    void creatAlertWithMessage(const QString& message);

    // Outlets and properties.
    QPointer<platform::ImageView> imageViewHead;
    QPointer<platform::Label> labelID;
    QPointer<platform::Label> labelTitle;
    QPointer<platform::Label> labelGold;
    QPointer<platform::WebView> webView;  // ForumLogin's, after a password change
    QString nsUrl;
    QString nsTitle;

    // The controls that send the actions.
    platform::Button* button(const QString& title) const;
    // The open password dialog, if any.
    platform::StyledAlertView* passwordDialog() const { return m_passwordDialog; }
    // Times the background load has handed its last values over; tests wait on it.
    int userDataLoads() const { return m_userDataLoads; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;

private:
    void setAvatar(const QImage& image);
    void setCredit(const std::optional<QString>& text);
    void openOwnPage(const QString& title, const QString& url);
    void checkPasswordChange(platform::StyledAlertView::CheckAnswer answer);
    void sendPasswordChange(const QString& newPassword,
                            platform::StyledAlertView::CheckAnswer answer);
    void passwordChangeAnswered(quint64 asked, qint64 number, const QString& newPassword,
                                platform::StyledAlertView::CheckAnswer answer);
    void signOutConfirmed();

    QPointer<platform::StyledAlertView> m_passwordDialog;
    int m_userDataLoads = 0;
};

}  // namespace account
