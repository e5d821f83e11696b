/*
 * Sends an account action and hands its reply to showToast with the session, user name and
 * password captured at sending, so later edits or sign-outs cannot mix in.
 */
#include "account/LoginFormController.h"

#include "account/LoginStore.h"

namespace account {

void LoginFormController::send(const char* pattern, const QList<std::optional<QString>>& values) {
    const SentLogin sent{store::session(), m_username, m_password};
    m_sent.send(pattern, values, this, [this, sent](const CodedReply& reply) {
        if (store::sessionGoesOn(sent.session)) {
            m_result = reply.text;
            m_resultArray = reply.lines;
            m_replyTo = sent;
            showToast();
        }
        ++m_repliesHandled;
        emit replyHandled();
    });
}

}  // namespace account
