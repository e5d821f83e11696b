#include "account/AccountClient.h"

#include <QPointer>
#include <QStringDecoder>
#include <limits>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace account {

namespace {

// In seconds. postRequest copies it into each request as it is built, so a change affects only
// requests built afterwards.
double gPostTimeout = 5.0;

// Strict UTF-8: a body with any invalid sequence gives no text at all.
std::optional<QString> decodeUtf8(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

QString percentEncode(const QString& value) {
    // Qt leaves exactly the unreserved characters as they are and writes upper-case hex.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Each "%@" is replaced, in order, by the next value, percent-encoded. A missing value or an empty
// optional becomes "(null)", and extra values are ignored. For example, "/a?u=%@&p=%@" with {"a
// b"} gives "/a?u=a%20b&p=(null)".
QString fillPattern(const QString& pattern, const QList<std::optional<QString>>& values) {
    QString out;
    qsizetype next = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = pattern.indexOf(QStringLiteral("%@"), from);
        if (at < 0) break;
        out += pattern.mid(from, at - from);
        const std::optional<QString> v = next < values.size() ? values[next] : std::nullopt;
        out += v ? percentEncode(*v) : QStringLiteral("(null)");
        ++next;
        from = at + 2;
    }
    out += pattern.mid(from);
    return out;
}

QString accountServerRoot() {
    const auto& s = platform::settings();
    return QStringLiteral("http://%1:%2").arg(s.urlHost(), QString::number(s.accountPort));
}

QString forumServerRoot() {
    const auto& s = platform::settings();
    // Port 80 is left out of the URL; any other port is written explicitly.
    if (s.forumPort == 80) return QStringLiteral("http://%1").arg(s.urlHost());
    return QStringLiteral("http://%1:%2").arg(s.urlHost(), QString::number(s.forumPort));
}

QString accountUrlString(const char* pattern, const QList<std::optional<QString>>& values) {
    return accountServerRoot() + fillPattern(QString::fromLatin1(pattern), values);
}

QUrl forumLoginUrl(const std::optional<QString>& username, const std::optional<QString>& password) {
    const QString s = forumServerRoot() +
                      fillPattern(QString::fromLatin1(kForumLoginPattern), {username, password});
    // fromEncoded, because the filled values are already percent-encoded and must not be encoded a
    // second time.
    return QUrl::fromEncoded(s.toLatin1());
}

CodedReply makeCodedReply(const platform::UrlResponse& response) {
    CodedReply reply;
    // A transport failure becomes the failure code plus "\n", so lines holds the code and then an
    // empty line.
    if (!response.transportOk) {
        reply.text = QString::fromLatin1(kTransportFailureCode) + u'\n';
    } else if (auto text = decodeUtf8(response.body)) {
        reply.text = text->isNull() ? QStringLiteral("") : *text;
    } else {
        return reply;
    }
    reply.lines = reply.text.split(u'\n');
    return reply;
}

// Skips leading whitespace, takes an optional sign, then reads digits up to the first non-digit
// and ignores the rest. No digits gives 0, so "  -12x" gives -12. Overflow saturates.
qint64 numberValue(const platform::UrlResponse& response) {
    if (!response.transportOk) return 0;
    const auto text = decodeUtf8(response.body);
    if (!text) return 0;
    const QString& s = *text;
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace()) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 value = 0;  // kept negative while reading a negative number, so kMin fits
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        const int d = s[i].unicode() - '0';
        if (negative) {
            if (value < (kMin + d) / 10) return kMin;
            value = value * 10 - d;
        } else {
            // Checked before multiplying. At 922337203685477580, d=7 gives (kMax-7)/10 =
            // 922337203685477580, which is not greater, so value becomes exactly kMax. d=8 gives
            // 922337203685477579, which is exceeded, so kMax is returned.
            if (value > (kMax - d) / 10) return kMax;
            value = value * 10 + d;
        }
    }
    return value;
}

// Saturates to the int range, so 3000000000 gives 2147483647.
int intValue(const platform::UrlResponse& response) {
    const qint64 v = numberValue(response);
    return int(
        std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double postTimeoutInterval() {
    return gPostTimeout;
}
void setPostTimeoutInterval(double seconds) {
    gPostTimeout = seconds;
}

platform::UrlRequest postRequest(const QUrl& url) {
    platform::UrlRequest request;
    request.url = url;
    request.method = "POST";
    request.timeoutInterval = gPostTimeout;
    return request;
}

std::shared_ptr<platform::DataTask> startCodedAction(
    platform::UrlSession& session, const platform::UrlRequest& request, QObject* receiver,
    std::function<void(const CodedReply&)> handler) {
    // Made here, read only on the main thread; the worker merely carries it along.
    auto guard = std::make_shared<QPointer<QObject>>(receiver);
    // The reply is decoded where the session calls back, and only the finished CodedReply crosses
    // to the main thread. If the receiver has been destroyed, the QPointer is null and the handler
    // is skipped.
    auto task = session.dataTask(request, [guard, handler](const platform::UrlResponse& r) {
        CodedReply reply = makeCodedReply(r);
        platform::performOnMainThread([guard, handler, reply] {
            if (*guard && handler) handler(reply);
        });
    });
    // The task is returned after resume so that the caller can hold or cancel it.
    task->resume();
    return task;
}

// Keeps each step on the object: URL string, URL, request, session and task.
void SentAction::send(const char* pattern, const QList<std::optional<QString>>& values,
                      QObject* receiver, std::function<void(const CodedReply&)> handler) {
    urlStr = accountUrlString(pattern, values);
    url = QUrl::fromEncoded(urlStr.toLatin1());
    request = postRequest(url);
    session = &platform::UrlSession::shared();
    dataTask = startCodedAction(*session, request, receiver, std::move(handler));
}

platform::UrlResponse loadSynchronously(const QUrl& url) {
    platform::UrlRequest request;
    request.url = url;
    return platform::UrlSession::sendSynchronousRequest(request);
}

std::optional<QString> replaceUnicode(const QString& escaped) {
    QString s = escaped;
    s.replace(QStringLiteral("\\u"), QStringLiteral("\\U"));
    s.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    s = u'"' + s + u'"';
    std::optional<QString> parsed = platform::PropertyList::parseQuotedString(s.toUtf8());
    if (!parsed) return std::nullopt;
    // The four characters \r\n left after parsing become one newline.
    parsed->replace(QStringLiteral("\\r\\n"), QStringLiteral("\n"));
    return parsed;
}

// Per UTF-16 unit, adds one for a nonzero low byte and one for a nonzero high byte. So 'A' counts
// 1, U+4E2D counts 2, U+0100 counts 1 and NUL counts 0.
int lengthOfBytes(const QString& text) {
    int n = 0;
    for (const QChar c : text) n += ((c.unicode() & 0xFF) != 0) + ((c.unicode() >> 8) != 0);
    return n;
}

}  // namespace account
