#include <QtTest>

#include "account/AccountClient.h"
#include "platform/foundation/Settings.h"

using namespace account;
using platform::UrlResponse;

// Registers UrlResponse as a metatype so that QTest::addColumn and QFETCH can carry whole
// responses as row data.
Q_DECLARE_METATYPE(platform::UrlResponse)

namespace {
// A successful load with transport ok, status 200 and the given bytes as body, which is what the
// reply helpers read.
UrlResponse body(const QByteArray& bytes) {
    UrlResponse r;
    r.transportOk = true;
    r.statusCode = 200;
    r.body = bytes;
    return r;
}
// A default-constructed response; the tables read it as a failed load, giving 000000 plus a line
// feed as coded text and 0 as a number.
UrlResponse transportError() {
    return UrlResponse{};
}
}  // namespace

class TestAccountClient : public QObject {
    Q_OBJECT
private slots:
    // Unreserved characters (letters, digits, - . _ ~) pass through, and everything else becomes
    // %XX with upper-case hex, including '+', '/', '%' and each UTF-8 byte of non-ASCII text. For
    // example, each of the two Chinese characters becomes three escaped bytes, six in all.
    void percentEncoding_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("ampersand and equals") << "a&b=c"
                                              << "a%26b%3Dc";
        QTest::newRow("chinese") << QString::fromUtf8("中文") << "%E4%B8%AD%E6%96%87";
        QTest::newRow("space") << "my pass"
                               << "my%20pass";
        QTest::newRow("plus, slash, query") << "a+b/c?d#e"
                                            << "a%2Bb%2Fc%3Fd%23e";
        QTest::newRow("unreserved") << "AZaz09-._~"
                                    << "AZaz09-._~";
        QTest::newRow("percent") << "100%"
                                 << "100%25";
        QTest::newRow("empty") << ""
                               << "";
    }
    void percentEncoding() {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(percentEncode(value), encoded);
    }

    void urlsKeepTheirEncodingOnTheWire() {
        platform::settings().host = "127.0.0.1";
        platform::settings().accountPort = 8080;
        platform::settings().forumPort = 80;
        // Each value is encoded before it goes into the pattern, so '&' and '=' in the user name
        // cannot start a new query parameter, and the password's space and '+' become %20 and %2B.
        const QString s = accountUrlString(kLoginPattern, {QString("a&b=c"), QString("p w+")});
        QCOMPARE(s, QString("http://127.0.0.1:8080/KVTWebApp/app?action=login&username=a%26b%3Dc"
                            "&password=p%20w%2B"));
        // Parsing with QUrl and encoding again gives the same bytes, so QUrl neither decodes the
        // %XX sequences nor escapes them a second time.
        QCOMPARE(QUrl::fromEncoded(s.toLatin1()).toEncoded(), s.toLatin1());
        // A missing value goes in as "(null)", as the format inserts it.
        QCOMPARE(accountUrlString(kCreditPattern, {std::nullopt}),
                 QString("http://127.0.0.1:8080/KVTWebApp/getCredit?action=getGold&uid=(null)"));
        // The forum login URL is a QUrl whose encoded form holds the UTF-8 escapes of the name and
        // %26 for the password's '&'. With forumPort 80, no port appears after the host.
        QCOMPARE(
            forumLoginUrl(QString::fromUtf8("张三"), QString("x&y")).toEncoded(),
            QByteArray("http://127.0.0.1/forum/member.php?mod=logging&action=login&loginsubmit="
                       "yes&loginfield=username&username=%E5%BC%A0%E4%B8%89&password=x%26y"
                       "&quickforward=yes"));
        // Any other forum port does show, here as :8081 after the host.
        platform::settings().forumPort = 8081;
        QVERIFY(forumLoginUrl(QString("a"), QString("b"))
                    .toString()
                    .startsWith("http://127.0.0.1:8081/forum/member.php?"));
    }

    // A host with a scope ("%1") goes in once, as it is; nothing inside it is formatted.
    void hostsWithAPercentAreNotFormattedTwice() {
        // The settings outlive the test, so the host and both ports are saved here and written
        // back at the end.
        auto& s = platform::settings();
        const QString host = s.host;
        const int accountPort = s.accountPort, forumPort = s.forumPort;
        s.host = "fe80::1%1";
        s.accountPort = 8080;
        s.forumPort = 8081;
        // An IPv6 host goes inside brackets, and its '%1' scope stays literal in every root and
        // base URL rather than being replaced as a format argument.
        QCOMPARE(accountServerRoot(), QString("http://[fe80::1%1]:8080"));
        QCOMPARE(forumServerRoot(), QString("http://[fe80::1%1]:8081"));
        QCOMPARE(s.accountBase(), QString("http://[fe80::1%1]:8080/KVTWebApp/"));
        QCOMPARE(s.forumBase(), QString("http://[fe80::1%1]:8081/forum/"));
        // With speedtestConfig cleared, the config URL is built from the account root, port 8080
        // here.
        s.speedtestConfig.clear();
        QCOMPARE(s.speedtestConfigUrl(), QString("http://[fe80::1%1]:8080/speedtest-config.php"));
        s.host = host;
        s.accountPort = accountPort;
        s.forumPort = forumPort;
    }

    // Lines are split on '\n' alone, so a trailing line feed yields an empty last line and a CR
    // stays on its line. An empty body gives one empty line. Bytes that are not valid UTF-8,
    // including a sequence cut short, give a null text and no lines.
    void codedReplies_data() {
        QTest::addColumn<UrlResponse>("response");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("login accepted")
            << body("400008\n10001\n\\u5f20") << "400008\n10001\n\\u5f20"
            << QStringList{"400008", "10001", "\\u5f20"};
        QTest::newRow("bare code") << body("400009") << "400009" << QStringList{"400009"};
        QTest::newRow("trailing line feed") << body("400010\n") << "400010\n"
                                            << QStringList{"400010", ""};
        QTest::newRow("CR-LF keeps the CR") << body("400009\r\n") << "400009\r\n"
                                            << QStringList{"400009\r", ""};
        QTest::newRow("empty body") << body("") << "" << QStringList{""};
        QTest::newRow("transport error") << transportError() << "000000\n"
                                         << QStringList{"000000", ""};
        QTest::newRow("not UTF-8") << body("\xff\xfe\x34\x30") << QString() << QStringList{};
        QTest::newRow("truncated UTF-8")
            << body("400008\n1\n\xe5\xbc") << QString() << QStringList{};
    }
    void codedReplies() {
        QFETCH(UrlResponse, response);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        const CodedReply reply = makeCodedReply(response);
        QCOMPARE(reply.text, text);
        // QString comparison counts null and empty as equal, so nullness is checked on its own:
        // the UTF-8 rows need a null text, while the empty body needs an empty one.
        QCOMPARE(reply.text.isNull(), text.isNull());
        QCOMPARE(reply.lines, lines);
    }

    // Reading skips leading blanks and line feeds, takes an optional sign, and stops at the first
    // non-digit. Letters, an empty or failed body, or invalid UTF-8 anywhere (as in "12\xff") give
    // 0. Past 64 bits the value clamps to LLONG_MAX, and the int form clamps to the int range, so
    // -99999999999 stays as it is in 64 bits but becomes INT_MIN.
    void numberReplies_data() {
        QTest::addColumn<UrlResponse>("response");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<int>("int32");
        QTest::newRow("coded reply") << body("400008\n10001\ndemo") << qint64(400008) << 400008;
        QTest::newRow("bare") << body("400008") << qint64(400008) << 400008;
        QTest::newRow("letters") << body("abc") << qint64(0) << 0;
        QTest::newRow("empty") << body("") << qint64(0) << 0;
        QTest::newRow("failed load") << transportError() << qint64(0) << 0;
        QTest::newRow("minus five") << body("-5") << qint64(-5) << -5;
        QTest::newRow("leading blanks, sign") << body("  \n+42x") << qint64(42) << 42;
        QTest::newRow("not UTF-8") << body("12\xff") << qint64(0) << 0;
        QTest::newRow("too big") << body("99999999999999999999") << qint64(LLONG_MAX) << INT_MAX;
        QTest::newRow("too small") << body("-99999999999") << qint64(-99999999999) << INT_MIN;
    }
    void numberReplies() {
        QFETCH(UrlResponse, response);
        QFETCH(qint64, number);
        QFETCH(int, int32);
        QCOMPARE(numberValue(response), number);
        QCOMPARE(intValue(response), int32);
    }

    void replaceUnicode_data() {
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<QString>("decoded");  // null: rejected
        QTest::newRow("chinese") << "\\u5f20\\u4e09" << QString::fromUtf8("张三");
        QTest::newRow("upper-case hex") << "\\u5F20x" << QString::fromUtf8("张x");
        QTest::newRow("ascii") << "demo_user"
                               << "demo_user";
        QTest::newRow("double quote") << "a\"b"
                                      << "a\"b";
        QTest::newRow("plist escapes") << "a\\tb\\\\c"
                                       << "a\tb\\c";
        QTest::newRow("escaped CR-LF text") << "a\\\\r\\\\nb"
                                            << "a\nb";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("trailing backslash") << "abc\\" << QString();
        QTest::newRow("escaped quote") << "a\\\"b" << QString();
    }
    void replaceUnicode() {
        QFETCH(QString, escaped);
        QFETCH(QString, decoded);
        const auto out = account::replaceUnicode(escaped);
        QCOMPARE(out.has_value(), !decoded.isNull());
        if (out) QCOMPARE(*out, decoded);
    }

    // Each ASCII or Latin-1 character counts one and each character above U+4E00 counts two, but
    // U+4E00 itself counts one; empty and null both give 0.
    void byteCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("three ascii") << "abc" << 3;
        QTest::newRow("two chinese") << QString::fromUtf8("中文") << 4;
        QTest::newRow("U+4E00") << QString(QChar(0x4E00)) << 1;
        QTest::newRow("U+4E00 and two letters") << QString(QChar(0x4E00)) + "ab" << 3;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("null") << QString() << 0;
        QTest::newRow("latin-1") << QString::fromUtf8("é") << 1;
    }
    void byteCount() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(lengthOfBytes(text), count);
    }
};

// No QApplication is created, since none of these helpers is shown needing one.
QTEST_APPLESS_MAIN(TestAccountClient)
#include "tst_accountclient.moc"
