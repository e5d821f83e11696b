/*
 * Checks the text a single ping item gives for each status, and the summary built from a list of
 * items, through data-driven rows that each pair an item with the exact expected string. The
 * helper item() fills in a fixed host name, so the rows differ only in status, address and
 * sequence. The rows cover missing addresses, which print as (null), and scoped addresses and
 * percent signs that must come through verbatim. They also cover reply times printed with three
 * decimals and loss percentages with at most one. Nothing here needs an event loop, so the test
 * runs without an application object.
 */
#include <QtTest>

#include "nettools/QVDPingItem.h"

// Registering the type lets QTest::addColumn and QFETCH carry whole items through the data table.
Q_DECLARE_METATYPE(nettools::QVDPingItem)

using namespace nettools;

namespace {
// Builds an item with the shared host name, so each row sets only the fields its text depends on;
// the address defaults to a null string and the sequence to 0.
QVDPingItem item(QVDPingItemStatus status, const QString& ip = QString(), qint64 sequence = 0) {
    QVDPingItem i;
    i.status = status;
    i.originalAddress = QStringLiteral("example.test");
    i.IPAddress = ip;
    i.ICMPSequence = sequence;
    return i;
}
}  // namespace

class TestQVDPingItem : public QObject {
    Q_OBJECT
private slots:
    void description_data() {
        QTest::addColumn<QVDPingItem>("item");
        QTest::addColumn<QString>("text");
        QVDPingItem started = item(QVDPingItemStatusStarted, "127.0.0.1");
        started.dateBytesLength = 56;
        QTest::newRow("0") << started << "PING example.test (127.0.0.1): 56 data bytes";
        QTest::newRow("1") << item(QVDPingItemStatusSendFailed, "::1", 3)
                           << "Fail to send packet to ::1: icmp_seq=3";
        QVDPingItem reply = item(QVDPingItemStatusReplied, "127.0.0.1", 2);
        reply.dateBytesLength = 64;
        reply.timeToLive = 64;
        // The reply time prints with three decimals: 0.04449 rounds to 0.044, and 1234.5678 in the
        // next row rounds to 1234.568.
        reply.timeMilliseconds = 0.04449;
        QTest::newRow("2") << reply << "64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=0.044 ms";
        reply.timeMilliseconds = 1234.5678;
        QTest::newRow("2, slow") << reply
                                 << "64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=1234.568 ms";
        QTest::newRow("3") << item(QVDPingItemStatusUnexpectedPacket, "127.0.0.1", 7)
                           << "Receive unexpected packet from 127.0.0.1: icmp_seq=7";
        QTest::newRow("4") << item(QVDPingItemStatusTimedOut, QString(), 65535)
                           << "Request timeout for icmp_seq 65535";
        QTest::newRow("5") << item(QVDPingItemStatusError) << "Can not ping to example.test";
        // A null IP address prints as (null) rather than as an empty gap.
        QTest::newRow("3 without address") << item(QVDPingItemStatusUnexpectedPacket, QString(), 1)
                                           << "Receive unexpected packet from (null): icmp_seq=1";
        // bare skips the helper, so its originalAddress is null too and the error line prints
        // (null).
        QVDPingItem bare;
        bare.status = QVDPingItemStatusError;
        QTest::newRow("5 without address") << bare << "Can not ping to (null)";
        // A scoped address holds "%1": it is shown as it is, never formatted again.
        const QString scoped = QStringLiteral("fe80::1%1");
        QVDPingItem scopedStart = item(QVDPingItemStatusStarted, scoped);
        scopedStart.originalAddress = scoped;
        scopedStart.dateBytesLength = 56;
        QTest::newRow("0, scoped") << scopedStart << "PING fe80::1%1 (fe80::1%1): 56 data bytes";
        QTest::newRow("1, scoped") << item(QVDPingItemStatusSendFailed, scoped, 3)
                                   << "Fail to send packet to fe80::1%1: icmp_seq=3";
        QVDPingItem scopedReply = item(QVDPingItemStatusReplied, scoped, 2);
        scopedReply.dateBytesLength = 64;
        scopedReply.timeToLive = 64;
        scopedReply.timeMilliseconds = 0.5;
        QTest::newRow("2, scoped")
            << scopedReply << "64 bytes from fe80::1%1: icmp_seq=2 ttl=64 time=0.500 ms";
        QTest::newRow("3, scoped") << item(QVDPingItemStatusUnexpectedPacket, scoped, 7)
                                   << "Receive unexpected packet from fe80::1%1: icmp_seq=7";
        QVDPingItem scopedError = item(QVDPingItemStatusError);
        scopedError.originalAddress = "%1%2";
        QTest::newRow("5, percent signs") << scopedError << "Can not ping to %1%2";
    }
    void description() {
        QFETCH(QVDPingItem, item);
        QFETCH(QString, text);
        QCOMPARE(item.description(), text);
    }

    // A finished item has no line of its own and falls back to the object's default text, which
    // holds its address, so only the prefix is compared.
    void finishedItemHasTheDefaultObjectText() {
        QVDPingItem finished;
        finished.status = QVDPingItemStatusFinished;
        QVERIFY(finished.description().startsWith(QStringLiteral("<QVDPingItem: 0x")));
    }

    void statistics_data() {
        QTest::addColumn<QList<QVDPingItem>>("items");
        QTest::addColumn<QString>("text");
        const QVDPingItem r = item(QVDPingItemStatusReplied);
        const QVDPingItem t = item(QVDPingItemStatusTimedOut);
        QVDPingItem f;
        f.status = QVDPingItemStatusFinished;
        const QString head = QStringLiteral("--- example.test ping statistics ---\n");
        // Transmitted counts the replied and timed-out items and received counts only the replied
        // ones: 4 sent and 3 back leaves 1 of 4 lost, 25%.
        QTest::newRow("three of four") << QList<QVDPingItem>{r, r, t, r, f}
                                       << head +
                                              "4 packets transmitted, 3 packets received, 25% "
                                              "packet loss\n";
        // 7 of 8 lost prints as 87.5% and 2 of 3 prints as 66.7%, so the loss keeps at most one
        // decimal, while 25% and 0% show that no trailing zero is added.
        QTest::newRow("one of eight") << QList<QVDPingItem>{t, t, t, r, t, t, t, t, f}
                                      << head +
                                             "8 packets transmitted, 1 packets received, 87.5% "
                                             "packet loss\n";
        QTest::newRow("all") << QList<QVDPingItem>{r, r, r, r, f}
                             << head +
                                    "4 packets transmitted, 4 packets received, 0% packet loss\n";
        QTest::newRow("one of three") << QList<QVDPingItem>{r, t, t, f}
                                      << head +
                                             "3 packets transmitted, 1 packets received, 66.7% "
                                             "packet loss\n";
        // Errors and the finishing item are not requests; nothing sent means no loss.
        QTest::newRow("engine error") << QList<QVDPingItem>{item(QVDPingItemStatusError), f}
                                      << head +
                                             "0 packets transmitted, 0 packets received, 0% "
                                             "packet loss\n";
        // The header takes the host from the items; the finishing item alone carries none, so it
        // reads (null), as the empty list does below.
        QTest::newRow("cancelled at once")
            << QList<QVDPingItem>{f}
            << "--- (null) ping statistics ---\n0 packets transmitted, 0 packets received, 0% "
               "packet loss\n";
        QVDPingItem scoped = r;
        scoped.originalAddress = "fe80::1%1";
        QTest::newRow("scoped host") << QList<QVDPingItem>{scoped, t, f}
                                     << "--- fe80::1%1 ping statistics ---\n2 packets "
                                        "transmitted, 1 packets received, 50% packet loss\n";
        QTest::newRow("empty") << QList<QVDPingItem>{}
                               << "--- (null) ping statistics ---\n0 packets transmitted, 0 "
                                  "packets received, 0% packet loss\n";
    }
    void statistics() {
        QFETCH(QList<QVDPingItem>, items);
        QFETCH(QString, text);
        QCOMPARE(QVDPingItem::statisticsWithPingItems(items), text);
    }
};

// An app-less main is enough, since these checks call pure functions and post nothing to an event
// loop.
QTEST_APPLESS_MAIN(TestQVDPingItem)
#include "tst_qvdpingitem.moc"
