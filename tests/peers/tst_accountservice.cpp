#include <QtTest>

#include "account/AccountClient.h"
#include "platform/foundation/UrlSession.h"
#include "support/AccountPeers.h"

using testsupport::AccountPeers;

namespace {

// Sends one account action to the stand-in, as the app builds it, and returns the body.
QString call(const char* pattern, const QList<std::optional<QString>>& values,
             const QByteArray& method = "POST") {
    // Builds the request the same way the app does. accountUrlString fills the pattern, the result
    // is encoded as Latin-1, and the call waits at most 5 seconds.
    platform::UrlRequest r;
    r.url = QUrl::fromEncoded(account::accountUrlString(pattern, values).toLatin1());
    r.method = method;
    r.timeoutInterval = 5;
    const auto response = platform::UrlSession::sendSynchronousRequest(r);
    // A transport failure becomes "<failed>", which never matches any expected reply.
    return response.transportOk ? QString::fromUtf8(response.body) : QStringLiteral("<failed>");
}

// Scans the console from the newest line backwards, so the code returned is the one sent last. The
// offset 18 is the length of "verification code ". If no line matches, the result is an empty
// string.
QString codeFromConsole(const AccountPeers& p) {
    for (auto it = p.console.rbegin(); it != p.console.rend(); ++it) {
        const auto at = it->find("verification code ");
        if (at != std::string::npos) return QString::fromStdString(it->substr(at + 18));
    }
    return {};
}

}  // namespace

class TestAccountService : public QObject {
    Q_OBJECT
private slots:
    void registrationProfileAndLogin() {
        AccountPeers p;
        QVERIFY(p.ok());
        const QString mobile = "13912345678";
        // A three-digit number and the demo mobile get different replies than a fresh number.
        QCOMPARE(call(account::kGetCodePattern, {QString("123")}), QString("400002"));
        QCOMPARE(call(account::kGetCodePattern, {QString(peers::AccountService::kDemoMobile)}),
                 QString("400000"));
        QCOMPARE(call(account::kIdentifyPattern, {mobile, QString("000000")}), QString("400004"));
        QCOMPARE(call(account::kIdentifyPattern,
                      {QString(peers::AccountService::kDemoMobile), QString("000000")}),
                 QString("400000"));
        // A code is good for the number it was sent to only.
        const QString other = "13987654321";
        QCOMPARE(call(account::kGetCodePattern, {other}), QString("400001"));
        const QString otherCode = codeFromConsole(p);
        QCOMPARE(call(account::kGetCodePattern, {mobile}), QString("400001"));
        const QString code = codeFromConsole(p);
        QCOMPARE(code.size(), 6);
        QVERIFY(p.console.back().find(mobile.toStdString()) != std::string::npos);
        QCOMPARE(code.toStdString(), p.accounts.smsCodeFor(mobile.toStdString()).value_or(""));
        // Codes are random, so the two numbers' codes may match; this check only runs when they
        // differ.
        if (otherCode != code)
            QCOMPARE(call(account::kIdentifyPattern, {mobile, otherCode}), QString("400005"));
        // Picks a six-digit guess that cannot equal the real code.
        const QString wrong = code == "111111" ? "222222" : "111111";
        // The guess is skipped if it happens to be the other number's code, since that would give
        // the other-number reply instead.
        if (wrong != otherCode)
            QCOMPARE(call(account::kIdentifyPattern, {mobile, wrong}), QString("400004"));
        QCOMPARE(call(account::kIdentifyPattern, {mobile, code}), QString("400003"));
        // A successful check uses up the code.
        QVERIFY(!p.accounts.smsCodeFor(mobile.toStdString()));
        // Verified, no profile yet.
        QCOMPARE(call(account::kIdentifyPattern, {mobile, code}), QString("400013"));
        QCOMPARE(call(account::kGetCodePattern, {mobile}), QString("400013"));
        QCOMPARE(call(account::kLoginPattern, {mobile, QString("x")}), QString("400013"));
        QCOMPARE(call(account::kInfoPattern, {mobile, QString("demo"), QString("secret1")}),
                 QString("400014"));
        // A non-ASCII name containing & and = checks that the url builder escapes query values.
        const QString name = QString::fromUtf8("李四&=");
        const QString info = call(account::kInfoPattern, {mobile, name, QString("secret 1")});
        QVERIFY2(info.startsWith("400006\n"), qPrintable(info));
        // Skips "400006\n", which is seven characters, leaving the uid.
        const QString uid = info.mid(7);
        QCOMPARE(call(account::kIdentifyPattern, {mobile, code}), QString("400000"));
        QCOMPARE(call(account::kGetCodePattern, {mobile}), QString("400000"));
        QCOMPARE(call(account::kLoginPattern, {name, QString("secret 1")}),
                 "400008\n" + uid + "\n\\u674e\\u56db&=");
        QCOMPARE(call(account::kLoginPattern, {name, QString("secret 2")}), QString("400009"));
        QCOMPARE(call(account::kLoginPattern, {QString("nobody"), QString("x")}),
                 QString("400010"));
        QCOMPARE(call(account::kForgetPasswordPattern, {name}), QString("400011"));
        QCOMPARE(call(account::kForgetPasswordPattern, {QString("nobody")}), QString("400012"));
        QCOMPARE(call(account::kAlterPasswordPattern, {uid, QString("newpass")}, "GET"),
                 QString("400017"));
        QCOMPARE(call(account::kLoginPattern, {name, QString("newpass")}, "GET").left(6),
                 QString("400008"));
        QCOMPARE(call(account::kCreditPattern, {uid}, "GET"), QString("0"));
        const int demoUid = *p.accounts.uidOf(peers::AccountService::kDemoUser);
        QCOMPARE(call(account::kCreditPattern, {QString::number(demoUid)}, "GET"), QString("120"));
        // The console never carries a password.
        for (const auto& line : p.console) {
            QVERIFY(line.find("secret") == std::string::npos);
            QVERIFY(line.find("newpass") == std::string::npos);
        }
    }

    // Scripted replies for an action are used up in the order they were added. After that the real
    // service answers, and requestCount counts all three requests.
    void scriptedRepliesComeInOrderThenTheServiceAnswers() {
        AccountPeers p;
        p.accounts.scriptReply("login", {"400009\r\n", 0});
        p.accounts.scriptReply("login", {std::string("\xff\xfe", 2), 0});
        QCOMPARE(call(account::kLoginPattern, {QString("demo"), QString("demo123")}),
                 QString("400009\r\n"));
        platform::UrlRequest r;
        r.url = QUrl::fromEncoded(
            account::accountUrlString(account::kLoginPattern, {QString("demo"), QString("x")})
                .toLatin1());
        r.method = "POST";
        // Sent directly instead of through call(), so the scripted bytes are compared as raw bytes
        // without UTF-8 decoding.
        QCOMPARE(platform::UrlSession::sendSynchronousRequest(r).body, QByteArray("\xff\xfe"));
        QVERIFY(call(account::kLoginPattern, {QString("demo"), QString("demo123")})
                    .startsWith("400008\n"));
        QCOMPARE(p.accounts.requestCount("login"), 3);
    }

    void delayedReplyOutlastsTheTimeOut() {
        AccountPeers p;
        p.accounts.scriptReply("getcode", {"400001", 2000});
        platform::UrlRequest r;
        r.url = QUrl::fromEncoded(
            account::accountUrlString(account::kGetCodePattern, {QString("13900000000")})
                .toLatin1());
        r.method = "POST";
        // The 0.2 timeout is far shorter than the scripted delay, so the request must fail at the
        // transport level.
        r.timeoutInterval = 0.2;
        const auto response = platform::UrlSession::sendSynchronousRequest(r);
        QVERIFY(!response.transportOk);
    }

    // A wrong password still gets a page back, but an error page, and no user is recorded. Only
    // the correct password adds "demo" to the logged-in users.
    void forumLoginSetsACookieForKnownUsersOnly() {
        AccountPeers p;
        platform::UrlRequest r;
        r.url = account::forumLoginUrl(QString("demo"), QString("wrong"));
        auto response = platform::UrlSession::sendSynchronousRequest(r);
        QVERIFY(response.transportOk);
        QVERIFY(QString::fromUtf8(response.body).contains(QStringLiteral("登录失败")));
        QVERIFY(p.forum.loggedInUsers().empty());
        r.url = account::forumLoginUrl(QString("demo"), QString("demo123"));
        response = platform::UrlSession::sendSynchronousRequest(r);
        QVERIFY(QString::fromUtf8(response.body).contains(QStringLiteral("当前用户：demo")));
        QCOMPARE(p.forum.loggedInUsers(), std::vector<std::string>{"demo"});
    }
};

// Guiless main: these tests only make HTTP calls and need no widgets.
QTEST_GUILESS_MAIN(TestAccountService)
#include "tst_accountservice.moc"
