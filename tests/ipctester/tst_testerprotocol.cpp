/*
 * Tests the tester protocol's pure helpers with data-driven rows: cutting a reply envelope down to
 * its JSON object, turning JSON values into display text, the device table's keys and captions,
 * mapping login replies to outcomes and alert texts, building the login command, accepting stream
 * URLs, recognising the tester's Wi-Fi and choosing the SSID among interfaces. The last test sets
 * the Wi-Fi SSID in settings and checks that it replaces the machine's interfaces. Test mode keeps
 * those settings apart from the user's own.
 */
#include <QtTest>

#include "ipctester/TesterProtocol.h"
#include "peers/TesterDevice.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Wifi.h"

using namespace ipctester;
using namespace platform;

// Lets QTest store std::optional<QString> in the data columns used by streamUrls and
// testerNetwork.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Wraps a JSON body in the device's info envelope; the info rows pair it with a leading count of
// 13.
QByteArray info(const std::string& json) {
    return QByteArray::fromStdString(peers::TesterDevice::infoEnvelope(json));
}
}  // namespace

class TestTesterProtocol : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void envelope_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("leading");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("dhcp");

        // 13 + "{}"-less bodies: length decides before any parsing.
        QTest::newRow("info 16 units: too short")
            << QByteArray("ABCDEFGHIJKLMEND") << 13 << false << QString();
        // Of 17 units, 13 are cut at the front and 3 at the end, which leaves just "1", and that
        // is not a JSON object. The row above, with 16 units, leaves nothing at all.
        QTest::newRow("info 17 units: one unit kept, not JSON")
            << QByteArray("ABCDEFGHIJKLM1END") << 13 << false << QString();
        // The Chinese character counts as one unit even though it takes three bytes, so this row
        // still leaves exactly one unit.
        QTest::newRow("info 17 units with a Chinese unit")
            << QByteArray("ABCDEFGHIJKLM中END") << 13 << false << QString();
        // Stream replies drop 15 units at the front, so 18 units leave nothing and 19 units leave
        // only "{".
        QTest::newRow("stream 18 units: too short")
            << QByteArray("ABCDEFGHIJKLMNOEND") << 15 << false << QString();
        QTest::newRow("stream 19 units: cut, not JSON")
            << QByteArray("ABCDEFGHIJKLMNO{END") << 15 << false << QString();
        QTest::newRow("info object") << info(R"({"DHCP":"On"})") << 13 << true << "On";
        QTest::newRow("stream object")
            << QByteArray::fromStdString(peers::TesterDevice::streamEnvelope(R"({"DHCP":"x"})"))
            << 15 << true << "x";
        // The 13 closing braces and the last three brackets are all cut away unread, so they
        // cannot spoil the object that sits between them.
        QTest::newRow("dropped ends are not examined")
            << QByteArray(13, '}') + R"({"DHCP":1}]]])" << 13 << true << "1";
        // Each of the 13 leading characters takes three UTF-8 bytes but only one UTF-16 unit.
        // Cutting by bytes would land inside them, so the cut has to run on the decoded text, and
        // the three trailing characters are removed the same way.
        QTest::newRow("cut counts UTF-16 units, not bytes")
            << QString(13, QChar(0x4E2D)).toUtf8() + R"({"DHCP":2}尾尾尾)" << 13 << true << "2";
        // The explicit size keeps every byte past the embedded NUL. The control and format marks
        // that remain around the object after the cut are trimmed, which leaves only the object to
        // parse.
        QTest::newRow("controls and format marks trimmed")
            << QByteArray(
                   "ABCDEFGHIJKLM\t\xe2\x80\x8b\r\n{\"DHCP\":\"a\"}\x00\n\xef\xbb\xbf"
                   "END",
                   13 + 5 + 12 + 6 + 3)
            << 13 << true << "a";
        // Plain spaces are left in place, and the JSON parser skips them itself.
        QTest::newRow("spaces are not trimmed but JSON allows them")
            << info(R"(  {"DHCP":"b"}  )") << 13 << true << "b";
        // A valid JSON array is still rejected, because only an object is accepted.
        QTest::newRow("top-level array") << info(R"([{"DHCP":"On"}])") << 13 << false << QString();
        // Invalid or cut UTF-8 inside the body causes the whole reply to be rejected, not just
        // that one value.
        QTest::newRow("not UTF-8") << info("{\"DHCP\":\"\xff\"}") << 13 << false << QString();
        QTest::newRow("truncated UTF-8 sequence")
            << info("{\"DHCP\":\"\xe4\xb8\"}") << 13 << false << QString();
        QTest::newRow("broken JSON") << info(R"({"DHCP":)") << 13 << false << QString();
    }

    void envelope() {
        QFETCH(QByteArray, reply);
        QFETCH(int, leading);
        QFETCH(bool, parsed);
        QFETCH(QString, dhcp);
        // cutEnvelope returns an empty optional for every rejected reply. Otherwise it returns the
        // object, whose DHCP value is compared as text.
        const auto json = cutEnvelope(reply, leading);
        QCOMPARE(json.has_value(), parsed);
        if (parsed) QCOMPARE(valueText(*json, "DHCP"), dhcp);
    }

    void valueTexts_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << R"({"V":"12 V"})"
                              << "12 V";
        QTest::newRow("integer") << R"({"V":3})"
                                 << "3";
        QTest::newRow("decimal") << R"({"V":12.5})"
                                 << "12.5";
        QTest::newRow("negative") << R"({"V":-0.25})"
                                  << "-0.25";
        // Large whole numbers come out as full digits, with no exponent and no ".0".
        QTest::newRow("whole number with trailing zeros") << R"({"V":1000000000000000})"
                                                          << "1000000000000000";
        QTest::newRow("negative whole number") << R"({"V":-120})"
                                               << "-120";
        // A missing key gives "(null)", which differs from the "null" produced by a JSON null
        // below.
        QTest::newRow("missing") << R"({"W":1})"
                                 << "(null)";
        QTest::newRow("empty text") << R"({"V":""})"
                                    << "";
        QTest::newRow("null") << R"({"V":null})"
                              << "null";
        QTest::newRow("bool") << R"({"V":true})"
                              << "true";
        // Arrays come back as compact JSON text.
        QTest::newRow("array") << R"({"V":[1,"a"]})"
                               << R"([1,"a"])";
    }

    void valueTexts() {
        QFETCH(QString, json);
        QFETCH(QString, text);
        const auto object = QJsonDocument::fromJson(json.toUtf8()).object();
        QCOMPARE(valueText(object, "V"), text);
    }

    void deviceTableOrderAndCaptions() {
        QStringList keys, captions;
        // Each caption is read as UTF-8 bytes. The order of deviceFields is compared as it stands,
        // and every caption ends with a full-width colon.
        for (const auto& f : deviceFields()) {
            keys << f.key;
            captions << QString::fromUtf8(f.caption);
        }
        QCOMPARE(keys, QStringList({"DHCP", "IpAddr", "Gateway", "Mask", "Mac", "Model", "Firmware",
                                    "Hardware", "SN"}));
        QCOMPARE(captions, QStringList({"DHCP：", "IP地址：", "网关：", "掩码：", "MAC：", "型号：",
                                        "固件版本：", "硬件版本：", "序列号："}));
    }

    void loginCodes_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("alert");
        // "Ok" anywhere in the reply gives LoggedIn before any error code is examined. The match
        // is case-sensitive, as the "ok" row shows.
        QTest::newRow("Ok") << QByteArray("Ok") << int(LoginOutcome::LoggedIn) << "";
        QTest::newRow("Ok inside")
            << QByteArray("Login Ok\r\n") << int(LoginOutcome::LoggedIn) << "";
        QTest::newRow("Ok wins over -201")
            << QByteArray("-201 Ok") << int(LoginOutcome::LoggedIn) << "";
        QTest::newRow("-11") << QByteArray("-11") << int(LoginOutcome::SystemError)
                             << "系统内部错误！";
        // Codes win by a fixed rank, not by position: -11 beats -201, and -201 beats -202,
        // wherever they appear in the reply.
        QTest::newRow("-11 before -201")
            << QByteArray("-201-11") << int(LoginOutcome::SystemError) << "系统内部错误！";
        QTest::newRow("-201") << QByteArray("-201") << int(LoginOutcome::BadCredentials)
                              << "账户或密码错误！";
        QTest::newRow("-201 before -202")
            << QByteArray("-202/-201") << int(LoginOutcome::BadCredentials) << "账户或密码错误！";
        QTest::newRow("-202") << QByteArray("-202") << int(LoginOutcome::BadFormat)
                              << "格式错误，无法解析账户或密码！";
        QTest::newRow("-301") << QByteArray("-301") << int(LoginOutcome::NoCamera)
                              << "搜索不到IPC！";
        // Both Unknown and LoggedIn have an empty alert text.
        QTest::newRow("lower-case ok") << QByteArray("ok") << int(LoginOutcome::Unknown) << "";
        QTest::newRow("nothing known") << QByteArray("-999") << int(LoginOutcome::Unknown) << "";
        // A reply that is not wholly valid UTF-8 gives Unknown even though it begins with Ok. This
        // holds whether the problem is a bad byte, a cut sequence or an overlong one.
        QTest::newRow("not UTF-8") << QByteArray("Ok\xff") << int(LoginOutcome::Unknown) << "";
        QTest::newRow("cut UTF-8 at the end")
            << QByteArray("Ok\xc3") << int(LoginOutcome::Unknown) << "";
        QTest::newRow("overlong UTF-8")
            << QByteArray("Ok\xc0\xaf") << int(LoginOutcome::Unknown) << "";
    }

    void loginCodes() {
        QFETCH(QByteArray, reply);
        QFETCH(int, outcome);
        QFETCH(QString, alert);
        // decodeUtf8 runs first, so the outcome depends only on the decoded text.
        const auto o = loginOutcome(decodeUtf8(reply));
        QCOMPARE(int(o), outcome);
        QCOMPARE(loginAlertText(o), alert);
    }

    void loginCommandIsVerbatim() {
        // Nothing is escaped: separators inside the user name or password go out as they are, as
        // the third case shows.
        QCOMPARE(loginCommand("admin", "80697"), QString("User=admin/Password=80697"));
        QCOMPARE(loginCommand("", ""), QString("User=/Password="));
        QCOMPARE(loginCommand("a/b", "p=q"), QString("User=a/b/Password=p=q"));
    }

    void streamUrls_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<QString>>("url");
        const std::optional<QString> none;
        auto row = [](const char* name, const QByteArray& json, std::optional<QString> url) {
            QTest::newRow(name) << json << url;
        };
        // Only rtsp, rtsps, http and https are accepted, in any letter case, and the URL must name
        // a host.
        row("rtsp", "{\"Url\":\"rtsp://127.0.0.1:554/sub\"}", "rtsp://127.0.0.1:554/sub");
        row("rtsps", "{\"Url\":\"rtsps://127.0.0.1/main\"}", "rtsps://127.0.0.1/main");
        row("http", "{\"Url\":\"http://127.0.0.1:8554/sub\"}", "http://127.0.0.1:8554/sub");
        row("https upper case", "{\"Url\":\"HTTPS://127.0.0.1/m\"}", "HTTPS://127.0.0.1/m");
        row("missing", "{\"Resolution\":\"640x360\"}", none);
        // A Url that is not a string, or that is empty, gives no URL, just like a missing one.
        row("number", "{\"Url\":5}", none);
        row("empty", "{\"Url\":\"\"}", none);
        row("file", "{\"Url\":\"file:///etc/passwd\"}", none);
        row("bare path", "{\"Url\":\"/dev/video0\"}", none);
        row("screen", "{\"Url\":\"screen://\"}", none);
        row("other access", "{\"Url\":\"smb://127.0.0.1/share/x.mp4\"}", none);
        // A single slash leaves no host, so even an http URL is refused.
        row("no host", "{\"Url\":\"http:/sub\"}", none);
    }

    void streamUrls() {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<QString>, url);
        QCOMPARE(streamUrl(QJsonDocument::fromJson(json).object()), url);
    }

    void testerNetwork_data() {
        QTest::addColumn<std::optional<QString>>("ssid");
        QTest::addColumn<bool>("tester");
        QTest::newRow("none") << std::optional<QString>() << false;
        QTest::newRow("exact") << std::optional<QString>("KVT-IPCTEST") << true;
        // The marker may appear anywhere in the SSID but must match in upper case. An absent SSID
        // never counts as the tester network.
        QTest::newRow("marker in the middle")
            << std::optional<QString>("my-KVT-IPCTEST-01") << true;
        QTest::newRow("lower case") << std::optional<QString>("kvt-ipctest") << false;
        QTest::newRow("other") << std::optional<QString>("HomeWiFi") << false;
    }

    void testerNetwork() {
        QFETCH(std::optional<QString>, ssid);
        QFETCH(bool, tester);
        QCOMPARE(isTesterNetwork(ssid), tester);
    }

    void lastInterfaceDecides() {
        const std::optional<QString> before("old");
        // With no interfaces, the previous SSID is kept. Otherwise the last interface decides,
        // even when it has no SSID: wlan0 on the tester network and wlan1 on Home gives Home,
        // while wlan1 with no SSID gives no SSID at all.
        QCOMPARE(decideSsid({}, before), before);
        QCOMPARE(decideSsid({{"wlan0", "KVT-IPCTEST-1"}, {"wlan1", "Home"}}, before),
                 std::optional<QString>("Home"));
        QCOMPARE(decideSsid({{"wlan0", "KVT-IPCTEST-1"}, {"wlan1", std::nullopt}}, before),
                 std::optional<QString>());
        QCOMPARE(decideSsid({{"wlan0", std::nullopt}, {"wlan1", "KVT-IPCTEST-1"}}, before),
                 std::optional<QString>("KVT-IPCTEST-1"));
    }

    void wifiSettingStandsInForTheInterfaces() {
        // Drops any interface list that was set for testing, so supportedInterfaces goes by the
        // settings and the machine.
        wifi::setInterfacesForTesting(std::nullopt);
        settings().wifiSsid = QString("KVT-IPCTEST-demo");
        // A set wifiSsid makes exactly one interface appear, and that interface's SSID is the
        // setting.
        const QStringList names = wifi::supportedInterfaces();
        QCOMPARE(names.size(), 1);
        QCOMPARE(wifi::currentSsid(names[0]), std::optional<QString>("KVT-IPCTEST-demo"));
        // An empty setting yields no SSID; value(0) would give an empty name if the list were
        // empty.
        settings().wifiSsid = QString();
        QCOMPARE(wifi::currentSsid(wifi::supportedInterfaces().value(0)), std::optional<QString>());
        // reset() unsets the value so that the machine's real interfaces answer again, which also
        // leaves the settings as this test found them.
        settings().wifiSsid.reset();
        // Unset, the machine's wireless interfaces answer; loopback never is one.
        QVERIFY(!wifi::supportedInterfaces().contains("lo"));
    }
};

// No application object is created, and none of these tests waits on an event loop.
QTEST_APPLESS_MAIN(TestTesterProtocol)
#include "tst_testerprotocol.moc"
