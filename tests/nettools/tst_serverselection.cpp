#include <QtTest>

#include "nettools/ServerSelection.h"
#include "peers/HttpStandIn.h"
#include "peers/SpeedTestDirectory.h"
#include "platform/foundation/Settings.h"
#include "support/TestApp.h"

using namespace nettools;

namespace {
// Substitutes the arguments as raw attribute text, so callers can also pass empty or non-numeric
// positions; lon and lat default to "0".
QByteArray config(const QString& isp, const QString& lon = "0", const QString& lat = "0") {
    return QStringLiteral("<settings><client isp=\"%1\" lon=\"%2\" lat=\"%3\"/></settings>")
        .arg(isp, lon, lat)
        .toUtf8();
}
}  // namespace

class TestServerSelection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::isolatePaths(); }

    // Matching depends on case: "China Telecom" and "chinatelecom" both give Telecom, but "CHINA
    // TELECOM" falls to Other. When two provider words appear, Telecom and Unicom each win over
    // Mobile whatever their order in the string, so "mobile unicom" gives Unicom.
    void normalisesTheProvider_data() {
        QTest::addColumn<QString>("isp");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("telecom") << "China Telecom"
                                 << "Telecom";
        QTest::newRow("lower telecom") << "chinatelecom"
                                       << "Telecom";
        QTest::newRow("telecom before mobile") << "Telecom Mobile"
                                               << "Telecom";
        QTest::newRow("unicom") << "China Unicom"
                                << "Unicom";
        QTest::newRow("unicom before mobile") << "mobile unicom"
                                              << "Unicom";
        QTest::newRow("mobile") << "China Mobile"
                                << "Mobile";
        QTest::newRow("capitals only") << "CHINA TELECOM"
                                       << "Other";
        QTest::newRow("empty") << ""
                               << "Other";
    }
    void normalisesTheProvider() {
        QFETCH(QString, isp);
        QFETCH(QString, normalised);
        QCOMPARE(normalizeIsp(isp), normalised);
    }

    // The first column is an already normalised provider. A sponsor qualifies when it names the
    // same provider, in either spelling, while Other accepts any sponsor and an empty provider
    // accepts none.
    void matchesSponsors_data() {
        QTest::addColumn<QString>("isp");
        QTest::addColumn<QString>("sponsor");
        QTest::addColumn<bool>("qualifies");
        QTest::newRow("Telecom/Telecom") << "Telecom"
                                         << "China Telecom SH" << true;
        QTest::newRow("Telecom/telecom") << "Telecom"
                                         << "chinatelecom" << true;
        QTest::newRow("Telecom/Unicom") << "Telecom"
                                        << "China Unicom" << false;
        QTest::newRow("Unicom/Unicom") << "Unicom"
                                       << "China Unicom" << true;
        QTest::newRow("Mobile/Mobile") << "Mobile"
                                       << "China Mobile GZ" << true;
        QTest::newRow("Other takes any") << "Other"
                                         << "Anyone" << true;
        QTest::newRow("no provider yet") << ""
                                         << "China Telecom" << false;
    }
    void matchesSponsors() {
        QFETCH(QString, isp);
        QFETCH(QString, sponsor);
        QFETCH(bool, qualifies);
        QCOMPARE(sponsorQualifies(isp, sponsor), qualifies);
    }

    // Distances are measured from (0, 0). One degree along the equator and one along the meridian
    // both give 111.3195 km within 1e-3, which is one degree of arc on a sphere of radius about
    // 6378.137 km.
    void distance_data() {
        QTest::addColumn<float>("lon2");
        QTest::addColumn<float>("lat2");
        QTest::addColumn<double>("km");
        QTest::newRow("one degree east") << 1.0f << 0.0f << 111.3195;
        QTest::newRow("one degree north") << 0.0f << 1.0f << 111.3195;
        QTest::newRow("same place") << 0.0f << 0.0f << 0.0;
    }
    void distance() {
        QFETCH(float, lon2);
        QFETCH(float, lat2);
        QFETCH(double, km);
        QVERIFY(std::abs(getDistanceWith(0, 0, lon2, lat2) - km) < 1e-3);
    }

    // The Unicom server is nearest at 0.1° but fails the sponsor check. Telecom A lies 3° away,
    // and B and C lie 1° away each, so the chosen distance is 111.3195 km.
    void choosesTheNearestQualifyingServer() {
        ServerSelection s;
        const QByteArray servers =
            "<settings><servers>"
            "<server sponsor=\"China Unicom\" lon=\"0.1\" lat=\"0\" url=\"http://u/x\"/>"
            "<server sponsor=\"China Telecom A\" lon=\"3\" lat=\"0\" url=\"http://a/x\"/>"
            "<server sponsor=\"China Telecom B\" lon=\"1\" lat=\"0\" url=\"http://b/x\"/>"
            "<server sponsor=\"China Telecom C\" lon=\"0\" lat=\"1\" url=\"http://c/x\"/>"
            "</servers></settings>";
        QVERIFY(s.speedTestWithData(config("China Telecom"), servers));
        QCOMPARE(s.values().isp, QString("Telecom"));
        // B and C lie equally far: the first listed stays.
        QCOMPARE(s.values().urlServer, QString("http://b/x"));
        QVERIFY(std::abs(s.values().dis - 111.3195f) < 1e-3);
        // sponsor reports the last server element parsed, not the chosen one, so sponsor and
        // urlServer can name different servers.
        QCOMPARE(s.values().sponsor, QString("China Telecom C"));  // the last element read
    }

    void neverChoosesTenThousandKilometresOrMore() {
        ServerSelection s;
        // Antipodes: about 20,037 km.
        QVERIFY(s.speedTestWithData(
            config("Other", "0", "0"),
            "<s><server sponsor=\"x\" lon=\"180\" lat=\"0\" url=\"http://far/x\"/></s>"));
        // An empty urlServer means nothing was chosen, yet the call returned true: the result
        // reports whether parsing succeeded, not whether a server was selected.
        QCOMPARE(s.values().urlServer, QString());
    }

    // An empty lon and a non-numeric lat both read as 0, and so does a server without position
    // attributes. That gives a distance of 0, which is still accepted.
    void missingPositionCountsAsZero() {
        ServerSelection s;
        QVERIFY(s.speedTestWithData(config("Other", "", "x"),
                                    "<s><server sponsor=\"x\" url=\"http://zero/x\"/></s>"));
        QCOMPARE(s.values().lon, 0.0f);
        QCOMPARE(s.values().lat, 0.0f);
        QCOMPARE(s.values().dis, 0.0f);
        QCOMPARE(s.values().urlServer, QString("http://zero/x"));
    }

    // Constructing from SelectionValues seeds the result. The unreadable configuration leaves isp
    // and lon untouched. With isp still Mobile, the Telecom sponsor does not qualify, so urlServer
    // keeps its old value while the call still returns true.
    void keepsWhatTheRunBeforeFound() {
        SelectionValues before;
        before.isp = "Mobile";
        before.urlServer = "http://old/x";
        before.lon = 10;
        ServerSelection s(before);
        // An unreadable configuration and no qualifying server.
        QVERIFY(s.speedTestWithData("not xml <",
                                    "<s><server sponsor=\"Telecom\" url=\"http://t/x\"/></s>"));
        QCOMPARE(s.values().isp, QString("Mobile"));
        QCOMPARE(s.values().lon, 10.0f);
        QCOMPARE(s.values().urlServer, QString("http://old/x"));
    }

    // A truncated server list makes the call return false, but nothing chosen before the error is
    // rolled back.
    void aBrokenServerListDoesNotHandOver() {
        ServerSelection s;
        QVERIFY(!s.speedTestWithData(config("Other"),
                                     "<s><server sponsor=\"x\" url=\"http://first/x\"/><broken"));
        // Servers read before the error have already set the url.
        QCOMPARE(s.values().urlServer, QString("http://first/x"));
    }

    void readsBothDocumentsFromTheStandIns() {
        peers::HttpStandIn http;
        peers::SpeedTestDirectory directory;
        directory.mount(http.server());
        QVERIFY(http.start() > 0);
        directory.setClient("China Mobile", "113.26", "23.13");
        directory.setDefaultServers("http://127.0.0.1:9/speedtest/upload.php");
        const QString base = QString::fromStdString(http.baseUrl());
        ServerSelection s;
        QVERIFY(s.speedTest(QUrl(base + "/speedtest-config.php"),
                            QUrl(base + "/KVTWebApp/download/servers.xml")));
        QCOMPARE(s.values().isp, QString("Mobile"));
        QCOMPARE(s.values().urlServer, QString("http://127.0.0.1:9/speedtest/upload.php"));
        QCOMPARE(directory.configRequests(), 1);
        QCOMPARE(directory.serversRequests(), 1);

        // With the server list answering status 500, the fetched body cannot be parsed as a list,
        // so a fresh selection reports failure.
        directory.setServersStatus(500);  // a page that is no server list
        ServerSelection failing;
        QVERIFY(!failing.speedTest(QUrl(base + "/speedtest-config.php"),
                                   QUrl(base + "/KVTWebApp/download/servers.xml")));
        http.stop();
    }
};

// Runs without a GUI application; the gauge test uses QTEST_MAIN instead because it renders
// widgets.
QTEST_GUILESS_MAIN(TestServerSelection)
#include "tst_serverselection.moc"
