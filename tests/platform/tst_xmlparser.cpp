#include <QtTest>

#include "peers/HttpStandIn.h"
#include "platform/foundation/XmlParser.h"
#include "support/TestApp.h"

using namespace platform;

namespace {
class Log : public XmlParserDelegate {
public:
    QStringList events;
    void parser_didStartElement_namespaceURI_qualifiedName_attributes(
        XmlParser*, const QString& name, const QString&, const QString&,
        const QHash<QString, QString>& attributes) override {
        // Keys are sorted because a QHash has no fixed order; for example, <b y="2" z="&amp;"/>
        // logs as "b y=2 z=&".
        QStringList keys = attributes.keys();
        keys.sort();
        QString e = name;
        for (const QString& k : keys) e += " " + k + "=" + attributes.value(k);
        events << e;
        // Aborts from inside the callback, which needs parser to have been set beforehand.
        if (abortAt == name) parser->abortParsing();
    }
    void parserDidEndDocument(XmlParser*) override { events << "end"; }
    void parser_parseErrorOccurred(XmlParser*, const QString&) override { events << "error"; }
    // The name of the element at which to abort.
    QString abortAt;
    XmlParser* parser = nullptr;
};
}  // namespace

class TestXmlParser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::isolatePaths(); }

    void documents_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("nested with attributes")
            << QByteArray("<?xml version=\"1.0\"?><a x=\"1\"><b y=\"2\" z=\"&amp;\"/></a>")
            << QStringList{"a x=1", "b y=2 z=&", "end"};
        // Prefixed names stay as written, and the xmlns declaration is reported as an ordinary
        // attribute.
        QTest::newRow("prefixes are kept") << QByteArray("<n:a xmlns:n=\"u\" n:v=\"3\"/>")
                                           << QStringList{"n:a n:v=3 xmlns:n=u", "end"};
        // The elements read before the break are still reported, and the log then ends in an error
        // with no end.
        QTest::newRow("broken after an element")
            << QByteArray("<a><b/><c") << QStringList{"a", "b", "error"};
        QTest::newRow("not xml") << QByteArray("hello") << QStringList{"error"};
        QTest::newRow("empty") << QByteArray() << QStringList{"error"};
    }
    void documents() {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, events);
        XmlParser parser(xml);
        Log log;
        parser.setDelegate(&log);
        // Each row expects parse() to return true only when its events end in "end".
        QCOMPARE(parser.parse(), events.last() == "end");
        QCOMPARE(log.events, events);
    }

    void abortStopsWithoutEnd() {
        XmlParser parser(QByteArray("<a><b/><c/></a>"));
        Log log;
        log.abortAt = "b";
        log.parser = &parser;
        parser.setDelegate(&log);
        // The abort at b means c is never reported. The parse counts as failed and is logged as an
        // error.
        QVERIFY(!parser.parse());
        QCOMPARE(log.events, (QStringList{"a", "b", "error"}));
    }

    void loadsFromAUrl() {
        peers::HttpStandIn http;
        http.server().Get("/doc.xml", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<client isp=\"x\"/>", "application/xml");
        });
        QVERIFY(http.start() > 0);
        while (!http.server().is_running()) std::this_thread::yield();
        const QString base = QString::fromStdString(http.baseUrl());
        XmlParser parser(QUrl(base + "/doc.xml"));
        Log log;
        parser.setDelegate(&log);
        QVERIFY(parser.parse());
        QCOMPARE(log.events, (QStringList{"client isp=x", "end"}));

        const int port = http.port();
        // Once stopped, nothing listens on the port, so the fetch fails and the delegate gets one
        // error and no elements.
        http.stop();
        XmlParser gone(QUrl(QStringLiteral("http://127.0.0.1:%1/doc.xml").arg(port)));
        Log none;
        gone.setDelegate(&none);
        QVERIFY(!gone.parse());
        QCOMPARE(none.events, QStringList{"error"});
    }
};

QTEST_GUILESS_MAIN(TestXmlParser)
#include "tst_xmlparser.moc"
