/*
 * Table test for PropertyList::parseQuotedString. It checks the text parsed from a document
 * holding one quoted string, allowing spaces and comments around it, and checks which documents it
 * rejects. A null expected QString means the parser must return no value. An empty QString, as in
 * the empty-string row, is a real result. Rows cover \U escapes of up to four hex digits, C
 * escapes, octal escapes, backslash-quote and other escaped characters. They also cover raw UTF-8,
 * and rejection of unterminated, trailing or non-UTF-8 input.
 */
#include <QtTest>

#include "platform/foundation/PropertyList.h"

using platform::PropertyList;

class TestPropertyList : public QObject {
    Q_OBJECT
private slots:
    void quotedStrings_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("text");  // null: rejected
        QTest::newRow("plain") << QByteArray("\"abc\"") << "abc";
        QTest::newRow("U escape") << QByteArray("\"\\U5f20\\U4E09\"") << QString::fromUtf8("张三");
        // \U reads as many hex digits as there are: 41 gives A, and z stays text.
        QTest::newRow("short U escape") << QByteArray("\"\\U41z\"") << "Az";
        // Only four digits are read: 0041 gives A, and the fifth digit 1 is plain text.
        QTest::newRow("U escape stops at four") << QByteArray("\"\\U00411\"") << "A1";
        QTest::newRow("U without digits") << QByteArray("\"\\Ux\"") << "Ux";
        QTest::newRow("C escapes")
            << QByteArray("\"\\a\\b\\f\\n\\r\\t\\v\"") << QString("\a\b\f\n\r\t\v");
        // Octal takes three digits: \101 is A and \061 is 1, and the 9 after it is plain text.
        QTest::newRow("octal") << QByteArray("\"\\101\\0619\"") << "A19";
        QTest::newRow("quote and backslash") << QByteArray("\"\\\"\\\\\"") << "\"\\";
        QTest::newRow("other escape") << QByteArray("\"\\q\"") << "q";
        QTest::newRow("UTF-8 inside") << QByteArray("\"中\"") << QString::fromUtf8("中");
        QTest::newRow("space and comments") << QByteArray(" /* c */ \"x\" // end\n") << "x";
        QTest::newRow("empty string") << QByteArray("\"\"") << "";
        QTest::newRow("unterminated") << QByteArray("\"abc") << QString();
        QTest::newRow("ends in backslash") << QByteArray("\"abc\\\"") << QString();
        QTest::newRow("junk after") << QByteArray("\"a\"b\"") << QString();
        QTest::newRow("not quoted") << QByteArray("abc") << QString();
        QTest::newRow("empty document") << QByteArray("") << QString();
        QTest::newRow("open comment") << QByteArray("\"a\" /*") << QString();
        QTest::newRow("not UTF-8") << QByteArray("\"\xff\"") << QString();
    }
    void quotedStrings() {
        QFETCH(QByteArray, document);
        QFETCH(QString, text);
        const auto out = PropertyList::parseQuotedString(document);
        // Compares against isNull, not isEmpty, so the empty-string row must parse while null rows
        // must fail.
        QCOMPARE(out.has_value(), !text.isNull());
        if (out) QCOMPARE(*out, text);
    }
};

QTEST_APPLESS_MAIN(TestPropertyList)
#include "tst_propertylist.moc"
