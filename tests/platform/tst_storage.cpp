/*
 * Checks the three stores the program keeps between runs: user defaults written to a file and read
 * back after a reload, passwords in the keychain through the session bus, and settings taken from
 * options and environment variables. Settings also builds the server base addresses from a host
 * and ports, and those tests check the port and bracket rules of the host part.
 */
#include <QProcessEnvironment>
#include <QtTest>

#include "platform/foundation/Keychain.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

using namespace platform;

class TestStorage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Test mode sends standard paths to a test location, so these tests never touch the real
        // defaults file; the reload makes the shared defaults read from there.
        QStandardPaths::setTestModeEnabled(true);
        UserDefaults::standard().reload();
    }

    void defaultsRoundTripAndDomainRemoval() {
        auto& d = UserDefaults::standard();
        d.setObject("logged", "true");
        d.setObject("uid", "42");
        // synchronize writes the file; the reload below drops what is in memory and reads it
        // again, so the values checked come from disk.
        QVERIFY(d.synchronize());
        QVERIFY(QFile::exists(d.filePath()));
        d.reload();  // as after a restart
        QCOMPARE(d.stringForKey("logged"), QString("true"));
        // A key never set gives a null string, not an empty one.
        QVERIFY(d.stringForKey("missing").isNull());
        d.removePersistentDomain();
        QVERIFY(!QFile::exists(d.filePath()));
        // After the domain is removed, with its file, a reload finds neither key.
        d.reload();
        QVERIFY(d.stringForKey("logged").isNull());
        QVERIFY(d.stringForKey("uid").isNull());
    }

    void keychainRoundTrip() {
        // The keychain is reached through the session bus, so without one the test is skipped
        // rather than failed.
        if (!QProcessEnvironment::systemEnvironment().contains("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus: scripts/test runs this inside dbus-run-session");
        const QString secret = QString::fromUtf8("p@ss wörd&=密码");
        QVERIFY(Keychain::setPassword("password", secret));
        QCOMPARE(Keychain::password("password").value_or(QString()), secret);
        // Setting the same key again replaces the password.
        QVERIFY(Keychain::setPassword("password", "second"));
        QCOMPARE(Keychain::password("password").value_or(QString()), QString("second"));
        QVERIFY(Keychain::remove("password"));
        // After removal the lookup gives an empty optional, not an empty string.
        QVERIFY(!Keychain::password("password").has_value());
    }

    void settingsOptionWinsOverEnvironment() {
        qputenv("TALVOR_TESTER_HOST", "127.0.0.2");
        qputenv("TALVOR_ACCOUNT_PORT", "9000");
        Settings s;
        // An option given both as two words and in the name=value form. The tester host option
        // overrides its environment variable; the account port keeps the environment's 9000,
        // having no option.
        QVERIFY(s.parse({"--tester-host", "127.0.0.3", "--forum-port=8081"}));
        QCOMPARE(s.testerHost, QString("127.0.0.3"));
        QCOMPARE(s.accountPort, 9000);
        QCOMPARE(s.forumBase(), QString("http://127.0.0.1:8081/forum/"));
        QCOMPARE(s.accountBase(), QString("http://127.0.0.1:9000/KVTWebApp/"));
        QCOMPARE(s.cameraUser, QString("admin"));
        QVERIFY(!s.wifiSsid.has_value());
        QString error;
        // A port that is not a number fails the parse, and the message names the option.
        QVERIFY(!s.parse({"--tester-port", "x"}, &error));
        QVERIFY(error.contains("--tester-port"));
        qunsetenv("TALVOR_TESTER_HOST");
        qunsetenv("TALVOR_ACCOUNT_PORT");
    }

    void serverAddressesBracketAnIPv6Host_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("forumPort");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("forum");
        QTest::addColumn<QString>("speedtest");
        QTest::newRow("IPv4") << "127.0.0.1" << 8081 << "http://127.0.0.1:9000/KVTWebApp/"
                              << "http://127.0.0.1:8081/forum/"
                              << "http://127.0.0.1:9000/speedtest-config.php";
        QTest::newRow("::1") << "::1" << 8081 << "http://[::1]:9000/KVTWebApp/"
                             << "http://[::1]:8081/forum/"
                             << "http://[::1]:9000/speedtest-config.php";
        // Port 80 is left out of the forum address, while the account port stays in.
        QTest::newRow("::1, forum on 80") << "::1" << 80 << "http://[::1]:9000/KVTWebApp/"
                                          << "http://[::1]/forum/"
                                          << "http://[::1]:9000/speedtest-config.php";
        QTest::newRow("name") << "localhost" << 80 << "http://localhost:9000/KVTWebApp/"
                              << "http://localhost/forum/"
                              << "http://localhost:9000/speedtest-config.php";
        // A host already in brackets is not bracketed twice.
        QTest::newRow("[::1], in brackets already")
            << "[::1]" << 8081 << "http://[::1]:9000/KVTWebApp/"
            << "http://[::1]:8081/forum/"
            << "http://[::1]:9000/speedtest-config.php";
    }
    void serverAddressesBracketAnIPv6Host() {
        QFETCH(QString, host);
        QFETCH(int, forumPort);
        Settings s;
        QVERIFY(s.parse({"--host", host}));
        // Set after parsing, these fields replace the parsed ports.
        s.accountPort = 9000;
        s.forumPort = forumPort;
        QFETCH(QString, account);
        QFETCH(QString, forum);
        QFETCH(QString, speedtest);
        QCOMPARE(s.accountBase(), account);
        QCOMPARE(s.forumBase(), forum);
        QCOMPARE(s.speedtestConfigUrl(), speedtest);
        // Each parses back to the host it was made from.
        QString bare = host;
        // QUrl::host gives an IPv6 host without its brackets, so they are stripped before
        // comparing.
        if (bare.startsWith(u'[') && bare.endsWith(u']')) bare = bare.mid(1, bare.size() - 2);
        for (const QString& url : {account, forum, speedtest}) QCOMPARE(QUrl(url).host(), bare);
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
