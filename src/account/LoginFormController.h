#pragma once

#include <QStringList>

#include "account/AccountClient.h"
#include "platform/ui/ViewController.h"

namespace account {

// What the login and profile-completion screens share: a user name and password sent to the
// account service, whose reply logs the user in. Each reply is handled for the values its
// request was sent with, and not at all once the login session it was sent in has ended.
class LoginFormController : public platform::ViewController {
    Q_OBJECT
public:
    // The reply handler, on the main thread.
    virtual void showToast() = 0;

    QString urlStr() const { return m_sent.urlStr; }
    QString result() const { return m_result; }
    QStringList resultArray() const { return m_resultArray; }
    // Replies handled so far, whatever they held.
    int repliesHandled() const { return m_repliesHandled; }

signals:
    // After each reply has been handled; the screen may be gone right after.
    void replyHandled();

protected:
    // Sends the action with `m_username` and `m_password` as they are now. A task still
    // running is left to finish; its reply is handled when it comes.
    void send(const char* pattern, const QList<std::optional<QString>>& values);

    QString m_username;
    QString m_password;
    SentLogin m_replyTo;  // the request whose reply is being handled
    SentAction m_sent;
    QString m_result;
    QStringList m_resultArray;

private:
    int m_repliesHandled = 0;
};

}  // namespace account
