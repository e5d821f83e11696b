#pragma once

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "account/AccountClient.h"
#include "account/AccountForm.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UrlSession.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ViewController.h"

namespace app {
class UIToast;
}

namespace account {

// The first step of a new account: a mobile number, an SMS code sent to it, and the pair
// verified by the account service; then on to the profile screen.
class RegisterViewController : public platform::ViewController {
    Q_OBJECT
public:
    // The resend countdown's tick, 1.0 s; tests shorten it.
    static double countDownInterval();
    static void setCountDownInterval(double seconds);

    RegisterViewController();
    ~RegisterViewController() override;

    // Actions wired in the storyboard.
    void getIdentfyCode();
    void showInfoView();
    void hideKeybord();
    void textFieldDoneEditing(platform::TextField* sender);

    // The reply handler, on the main thread.
    void showToast();
    // One tick of the resend countdown.
    void countDown();

    // Outlets.
    QPointer<platform::TextField> phoneNumberField;
    QPointer<platform::TextField> identfyField;
    QPointer<platform::Button> getIdentfyCodeButton;
    QPointer<platform::Button> sureButton;

    QString phoneNumber() const { return m_phoneNumber; }
    QString identfyCode() const { return m_identfyCode; }
    QString urlStr() const { return m_sent.urlStr; }
    QString result() const { return m_result; }
    QStringList resultArray() const { return m_resultArray; }
    platform::Timer* timer() const { return m_timer; }
    int timeout() const { return m_timeout; }
    // Replies handled so far, whatever they held.
    int repliesHandled() const { return m_repliesHandled; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a reply code shows and leads to.
    struct ReplyOutcome {
        const char* code;
        const char* toast;
        enum Next { Nothing, LeadOn, AskAgain, CountDown } next;
        int seconds;  // of the countdown
    };
    static const ReplyOutcome* outcomeOf(const QString& code);
    // A reply that comes when the screen has gone: its toast, and a verified number stored
    // unless the login session it was sent in (`asked`) has ended.
    static void answerWithoutScreen(const CodedReply& reply, const QString& phoneNumber,
                                    quint64 asked);

    void send(const char* pattern, const QList<std::optional<QString>>& values);
    void startCountDown(int seconds);
    void storePhoneNumberAndLeadOn(const QString& phoneNumber);

    QString m_phoneNumber;
    QString m_replyPhoneNumber;  // the number the reply being handled was sent for
    quint64 m_replySession = 0;  // and the login session it was sent in
    QString m_identfyCode;
    SentAction m_sent;
    QString m_result;
    QStringList m_resultArray;
    app::UIToast* m_toast = nullptr;
    form::TypingPlace m_typing;  // where a refusal puts the typing back
    QPointer<platform::Timer> m_timer;
    qint32 m_timeout = 0;
    int m_repliesHandled = 0;
};

}  // namespace account
