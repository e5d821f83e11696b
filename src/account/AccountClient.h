#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/UrlSession.h"

// The client side of the account web service and the forum login.
namespace account {

// Path and query patterns; each "%@" takes the next value, percent-encoded.
inline constexpr const char* kGetCodePattern = "/KVTWebApp/app?action=getcode&mobile=%@";
inline constexpr const char* kIdentifyPattern = "/KVTWebApp/app?action=identify&mobile=%@&code=%@";
inline constexpr const char* kInfoPattern =
    "/KVTWebApp/app?action=info&mobile=%@&username=%@&password=%@";
inline constexpr const char* kLoginPattern = "/KVTWebApp/app?action=login&username=%@&password=%@";
inline constexpr const char* kForgetPasswordPattern =
    "/KVTWebApp/app?action=forgetpassword&username=%@";
inline constexpr const char* kAlterPasswordPattern =
    "/KVTWebApp/app?action=alterpassword&uid=%@&passwordnew=%@";
inline constexpr const char* kCreditPattern = "/KVTWebApp/getCredit?action=getGold&uid=%@";
inline constexpr const char* kForumLoginPattern =
    "/forum/member.php?mod=logging&action=login&loginsubmit=yes&loginfield=username&username=%@"
    "&password=%@&quickforward=yes";

// The reply the client makes itself when a request fails in transport.
inline constexpr const char* kTransportFailureCode = "000000";

// The UTF-8 bytes of `value`, each written as "%XY" except RFC 3986's unreserved characters.
QString percentEncode(const QString& value);

// `pattern` with each "%@" replaced by the next value, percent-encoded; a missing value goes
// in as "(null)".
QString fillPattern(const QString& pattern, const QList<std::optional<QString>>& values);

// "http://host:port" of the account server, and the forum's "http://host[:port]".
QString accountServerRoot();
QString forumServerRoot();

// Full request addresses.
QString accountUrlString(const char* pattern, const QList<std::optional<QString>>& values);
QUrl forumLoginUrl(const std::optional<QString>& username, const std::optional<QString>& password);

// A coded reply: the text (null when the body is no UTF-8) and its lines split at "\n".
struct CodedReply {
    QString text;
    QStringList lines;
};
CodedReply makeCodedReply(const platform::UrlResponse& response);

// What a login-bound request was sent with: its reply acts on these, not on the fields' later
// values, and on nothing once its login session has ended.
struct SentLogin {
    quint64 session = 0;
    QString username;
    QString password;
};

// The leading signed decimal integer of a body, after leading white space; 0 for a body that
// is no UTF-8 or does not begin with a number, and for a failed load. Saturates on overflow.
qint64 numberValue(const platform::UrlResponse& response);
int intValue(const platform::UrlResponse& response);

// The POST actions' time-out (5.0 s); tests shorten it.
double postTimeoutInterval();
void setPostTimeoutInterval(double seconds);

// A POST with an empty body and the actions' time-out.
platform::UrlRequest postRequest(const QUrl& url);

// Starts a data task on `session`; its reply is made on the session's callback thread and
// handed to `handler` on the main thread, unless `receiver` has gone by then.
std::shared_ptr<platform::DataTask> startCodedAction(
    platform::UrlSession& session, const platform::UrlRequest& request, QObject* receiver,
    std::function<void(const CodedReply&)> handler);

// The last coded action a form screen sent: its address as text and as URL, the request, the
// session and the task.
struct SentAction {
    QString urlStr;
    QUrl url;
    platform::UrlRequest request;
    platform::UrlSession* session = nullptr;
    std::shared_ptr<platform::DataTask> dataTask;

    // Sends the POST action `pattern` with `values` on the shared session, as
    // startCodedAction does. A task still running is left to finish.
    void send(const char* pattern, const QList<std::optional<QString>>& values, QObject* receiver,
              std::function<void(const CodedReply&)> handler);
};

// A blocking GET with the platform's defaults, for worker threads.
platform::UrlResponse loadSynchronously(const QUrl& url);

// Decodes a user name sent with "\uXXXX" escapes; nothing when the text cannot be parsed.
std::optional<QString> replaceUnicode(const QString& escaped);

// The number of non-zero bytes in the UTF-16 form of `text`.
int lengthOfBytes(const QString& text);

}  // namespace account
