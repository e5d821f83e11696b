/*
 * Tests the low-level ICMP echo engine in two layers. Pure checks cover the payload text, the
 * packet layout, the checksum and reply validation against hand-built datagrams. Live runs on
 * loopback or a prepared network follow the delegate reports in order. The Recorder delegate logs
 * each report as a word in events, keeps its arguments, and can send one standard packet as soon
 * as the engine reports its start. A shared engine whose next sequence is 1 backs the validation
 * tables. Live tests inject datagrams through handleReceivedData and use main-loop tracking to
 * hold resolution back. The last test checks that making a test network removes namespaces left by
 * processes that have gone.
 */
#include <fcntl.h>

#include <QtTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "PingTestNetwork.h"
#include "nettools/QVSimplePing.h"
#include "platform/foundation/RunLoop.h"

using namespace nettools;

namespace {

// Collects the engine's reports in order.
struct Recorder : QVSimplePingDelegate {
    // Arguments of one reply report; timeElapsed is in seconds, as the loopback test bounds it
    // below 0.5.
    struct Reply {
        QByteArray packet;
        qint64 timeToLive;
        quint16 sequenceNumber;
        double timeElapsed;
    };
    QStringList events;
    // The address bytes given with the start report, later compared with the engine's hostAddress.
    QByteArray startAddress;
    // Only the latest failure is kept.
    platform::Error error;
    QList<quint16> sent;
    // Each failed send with the sequence number it used and its error, in the order reported.
    QList<std::pair<quint16, platform::Error>> sendFailures;
    QList<Reply> replies;
    QList<QByteArray> unexpected;
    // Sends the standard packet as soon as the engine is ready.
    bool sendOnStart = true;

    void qv_simplePing_didStartWithAddress(QVSimplePing* pinger,
                                           const QByteArray& address) override {
        events << "start";
        startAddress = address;
        // The engine accepts a send from inside its own start report; echoOnLoopback relies on
        // this for its first packet.
        if (sendOnStart) pinger->sendPacket(pinger->packetWithPingData());
    }
    void qv_simplePing_didFailWithError(QVSimplePing*, const platform::Error& e) override {
        events << "fail";
        error = e;
    }
    void qv_simplePing_didSendPacket_sequenceNumber(QVSimplePing*, const QByteArray&,
                                                    quint16 sequenceNumber) override {
        events << "sent";
        sent << sequenceNumber;
    }
    void qv_simplePing_didFailToSendPacket_sequenceNumber_error(QVSimplePing*, const QByteArray&,
                                                                quint16 sequenceNumber,
                                                                const platform::Error& e) override {
        events << "sendFailed";
        sendFailures.append({sequenceNumber, e});
    }
    void qv_simplePing_didReceivePingResponsePacket_timeToLive_sequenceNumber_timeElapsed(
        QVSimplePing*, const QByteArray& packet, qint64 timeToLive, quint16 sequenceNumber,
        double timeElapsed) override {
        events << "reply";
        replies.append({packet, timeToLive, sequenceNumber, timeElapsed});
    }
    void qv_simplePing_didReceiveUnexpectedPacket(QVSimplePing*,
                                                  const QByteArray& packet) override {
        events << "unexpected";
        unexpected << packet;
    }
};

// Builds a byte array from small ints, each truncated to one byte, so expected values read as
// plain numbers.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b.append(char(v));
    return b;
}

// An IPv4 datagram as a raw socket reads it: header (of headerWords 32-bit words) and an echo
// reply with a correct checksum.
QByteArray ipv4Reply(quint16 identifier, quint16 sequence, int headerWords = 5, int ttl = 57) {
    // The ICMP part is a type-0 echo reply made by the engine's own builder with its checksum
    // filled in, so each row alters only the field it means to break.
    QByteArray icmp = QVSimplePing::pingPacketWithType(0, QVSimplePing::pingPayload(sequence), true,
                                                       identifier, sequence);
    QByteArray header(headerWords * 4, '\0');
    // Byte 0 holds version 4 in the high nibble and the header length in 32-bit words in the low
    // one; byte 8 is the time to live and byte 9 the protocol, where 1 is ICMP.
    header[0] = char(0x40 | headerWords);
    header[8] = char(ttl);
    header[9] = 1;
    return header + icmp;
}

// Recomputes the ICMP checksum after a change. The field is zeroed first because the sum covers
// it, and the result is stored as returned, which the checksum rows show is already in wire order.
void setChecksum(QByteArray& datagram, qsizetype icmpOffset) {
    datagram[icmpOffset + 2] = 0;
    datagram[icmpOffset + 3] = 0;
    const quint16 sum =
        icmpChecksum(datagram.constData() + icmpOffset, size_t(datagram.size() - icmpOffset));
    std::memcpy(datagram.data() + icmpOffset + 2, &sum, 2);
}

}  // namespace

class TestQVSimplePing : public QObject {
    Q_OBJECT
    std::unique_ptr<pingtest::TestNetwork> m_network;
    std::unique_ptr<QVSimplePing> m_ping;  // for the validation tables: sequence 0 sent

private slots:
    void initTestCase() {
        m_network = std::make_unique<pingtest::TestNetwork>(56);
        m_ping = std::make_unique<QVSimplePing>(QStringLiteral("127.0.0.1"));
        // Marking 1 as the next sequence makes 0 count as already sent and 1 as not yet sent in
        // the validation rows.
        m_ping->setNextSequenceNumber(1);
    }
    void cleanupTestCase() {
        m_ping.reset();
        m_network.reset();
    }
    void cleanup() { platform::RunLoop::main()->setTracking(false); }

    void payloadText_data() {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<QByteArray>("number");
        // The number is 99 minus the sequence modulo 100: 5 gives 94, 100 gives 99 again, and
        // 65535 (35 modulo 100) gives 64.
        QTest::newRow("0") << 0 << QByteArray("99");
        QTest::newRow("5") << 5 << QByteArray("94");
        QTest::newRow("99") << 99 << QByteArray("0");
        QTest::newRow("100") << 100 << QByteArray("99");
        QTest::newRow("65535") << 65535 << QByteArray("64");
    }
    void payloadText() {
        QFETCH(int, sequence);
        QFETCH(QByteArray, number);
        const QByteArray payload = QVSimplePing::pingPayload(quint16(sequence));
        QCOMPARE(payload.size(), 56);
        // 28 right-justified characters of number plus the 28-character text make up the 56-byte
        // payload.
        QCOMPARE(payload, number.rightJustified(28, ' ') + " bottles of beer on the wall");

        // An 8-byte header goes in front of the payload: type, code 0, checksum, then identifier
        // and sequence in big-endian order, 64 bytes in all.
        const QByteArray packet =
            QVSimplePing::pingPacketWithType(8, payload, true, 0xBEEF, quint16(sequence));
        QCOMPARE(packet.size(), 64);
        QCOMPARE(quint8(packet[0]), quint8(8));
        QCOMPARE(quint8(packet[1]), quint8(0));
        QCOMPARE(packet.mid(4, 2), bytes({0xBE, 0xEF}));
        QCOMPARE(packet.mid(6, 2), bytes({sequence >> 8, sequence & 0xFF}));
        QCOMPARE(packet.mid(8), payload);
        // A correct checksum makes the whole message sum to zero.
        QCOMPARE(icmpChecksum(packet.constData(), size_t(packet.size())), quint16(0));

        // Passing false leaves the checksum field at zero, which this type-128 packet shows.
        const QByteArray v6 = QVSimplePing::pingPacketWithType(128, payload, false, 0xBEEF, 1);
        QCOMPARE(quint8(v6[0]), quint8(128));
        QCOMPARE(v6.mid(2, 2), bytes({0, 0}));
    }

    void checksum_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("wire");
        // RFC 1071's example: the words sum to 0xDDF2, so the checksum is 0x220D.
        QTest::newRow("rfc1071") << bytes({0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7})
                                 << bytes({0x22, 0x0D});
        // A trailing odd byte counts as if followed by zero: 0x0001 + 0xF200 = 0xF201.
        QTest::newRow("odd") << bytes({0x00, 0x01, 0xF2}) << bytes({0x0D, 0xFE});
        // Carries fold back in: 0xFFFF + 0x0001 = 0x1_0000 -> 0x0001 -> 0xFFFE.
        QTest::newRow("carry") << bytes({0xFF, 0xFF, 0x00, 0x01}) << bytes({0xFF, 0xFE});
        // Nothing to sum gives 0, whose complement is 0xFFFF.
        QTest::newRow("empty") << QByteArray() << bytes({0xFF, 0xFF});
    }
    void checksum() {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, wire);
        const quint16 sum = icmpChecksum(data.constData(), size_t(data.size()));
        QByteArray stored(2, '\0');
        // The checksum is stored as returned and compared byte for byte, so the rows check wire
        // order rather than the integer value.
        std::memcpy(stored.data(), &sum, 2);
        QCOMPARE(stored, wire);
    }

    void validateIPv4_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("timeToLive");

        const quint16 id = m_ping->identifier();
        // A sound reply: a default 5-word header, a time to live of 57, and sequence 0, which
        // counts as sent.
        QTest::newRow("reply") << ipv4Reply(id, 0) << true << qint64(57);
        // 27 bytes is one short of a 20-byte header plus the 8-byte ICMP header.
        QTest::newRow("27 bytes") << ipv4Reply(id, 0).left(27) << false << qint64(0);
        QByteArray v6 = ipv4Reply(id, 0);
        // 0x65 puts version 6 in the high nibble.
        v6[0] = char(0x65);
        QTest::newRow("version 6") << v6 << false << qint64(0);
        QByteArray udp = ipv4Reply(id, 0);
        // Protocol 17 is UDP, not ICMP.
        udp[9] = 17;
        QTest::newRow("protocol 17") << udp << false << qint64(0);
        QByteArray shortIcmp = ipv4Reply(id, 0).left(28);
        shortIcmp[0] = char(0x46);  // a 24-byte header leaves 4 bytes for the ICMP header
        QTest::newRow("short ICMP header") << shortIcmp << false << qint64(0);
        QByteArray badSum = ipv4Reply(id, 0);
        // Byte 22 is the low byte of the ICMP checksum field after a 20-byte header; flipping a
        // bit there breaks the sum.
        badSum[22] = char(badSum[22] ^ 0x01);
        QTest::newRow("wrong checksum") << badSum << false << qint64(0);
        QByteArray request = ipv4Reply(id, 0);
        // Type 8 makes it an echo request, and the checksum is recomputed so that only the type is
        // wrong.
        request[20] = 8;
        setChecksum(request, 20);
        QTest::newRow("type 8") << request << false << qint64(0);
        QTest::newRow("foreign identifier")
            << ipv4Reply(quint16(id ^ 0x8001), 0) << false << qint64(0);
        // A 6-word header carries 4 bytes of options, so the ICMP part must be found by the header
        // length and not at a fixed offset.
        QTest::newRow("options") << ipv4Reply(id, 0, 6, 3) << true << qint64(3);
        // 15 words, 60 bytes, is the largest header the 4-bit length field can give.
        QTest::newRow("largest header") << ipv4Reply(id, 0, 15, 9) << true << qint64(9);
        // Sequence 1 is the engine's next number, so a reply to it cannot answer anything sent.
        QTest::newRow("next sequence, not yet sent") << ipv4Reply(id, 1) << false << qint64(0);
        // A Linux datagram socket hands over the ICMP message alone; the time to live then
        // comes from its control data (61 here).
        QTest::newRow("no IPv4 header") << ipv4Reply(id, 0).mid(20) << true << qint64(61);
        QByteArray bareBad = ipv4Reply(id, 0).mid(20);
        // Byte 9 of the bare message lies in the payload, so flipping a bit there breaks only the
        // checksum.
        bareBad[9] = char(bareBad[9] ^ 0x10);
        QTest::newRow("no IPv4 header, wrong checksum") << bareBad << false << qint64(0);
        // 7 bytes cannot hold the 8-byte ICMP header.
        QTest::newRow("no IPv4 header, 7 bytes")
            << ipv4Reply(id, 0).mid(20, 7) << false << qint64(0);
    }
    void validateIPv4() {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, valid);
        QFETCH(qint64, timeToLive);
        QByteArray packet = datagram;
        quint16 sequence = 0xFFFF;
        // The out values start at 0xFFFF and 61 so that a row can see what validation wrote; a
        // bare ICMP message leaves the 61 in place.
        qint64 ttl = 61;
        QCOMPARE(m_ping->validatePing4ResponsePacket(packet, &sequence, &ttl), valid);
        if (valid) {
            QCOMPARE(ttl, timeToLive);
            QCOMPARE(sequence, quint16(0));
            QCOMPARE(packet, datagram.right(64));  // the ICMP message alone
        } else {
            QCOMPARE(packet, datagram);  // nothing removed, the checksum field put back
        }
    }

    void validateIPv6_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("valid");
        const quint16 id = m_ping->identifier();
        const QByteArray reply =
            QVSimplePing::pingPacketWithType(129, QVSimplePing::pingPayload(0), false, id, 0);
        QTest::newRow("reply") << reply << true;
        // 8 bytes is the bare ICMP header; no payload is required.
        QTest::newRow("8 bytes") << reply.left(8) << true;
        QTest::newRow("7 bytes") << reply.left(7) << false;
        QTest::newRow("request") << QVSimplePing::pingPacketWithType(128, QByteArray(), false, id,
                                                                     0)
                                 << false;
        QByteArray code = reply;
        code[1] = 1;
        QTest::newRow("code 1") << code << false;
        QTest::newRow("foreign identifier")
            << QVSimplePing::pingPacketWithType(129, QByteArray(), false, quint16(id ^ 0x8001), 0)
            << false;
        QTest::newRow("not yet sent")
            << QVSimplePing::pingPacketWithType(129, QByteArray(), false, id, 1) << false;
    }
    void validateIPv6() {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, valid);
        QByteArray packet = datagram;
        quint16 sequence = 0xFFFF;
        QCOMPARE(m_ping->validatePing6ResponsePacket(packet, &sequence), valid);
        // The IPv6 path leaves the buffer unchanged, valid or not.
        QCOMPARE(packet, datagram);
        if (valid) QCOMPARE(sequence, quint16(0));
    }

    void sequenceCheck_data() {
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("wrapped");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<bool>("accepted");
        // Before the counter has wrapped, only numbers below next count as sent.
        QTest::newRow("sent before") << 10 << false << 9 << true;
        QTest::newRow("first sent") << 10 << false << 0 << true;
        QTest::newRow("about to be sent") << 10 << false << 10 << false;
        QTest::newRow("later") << 10 << false << 65535 << false;
        // Once the counter has wrapped, a number counts when it lies fewer than 120 steps behind
        // next modulo 65536, next itself included. From 5, 65422 is 119 back and accepted, 65421
        // is 120 back and refused, and 100 lies ahead.
        QTest::newRow("wrapped, 65535") << 5 << true << 65535 << true;
        QTest::newRow("wrapped, 4") << 5 << true << 4 << true;
        QTest::newRow("wrapped, 119 back") << 5 << true << 65422 << true;
        QTest::newRow("wrapped, 120 back") << 5 << true << 65421 << false;
        QTest::newRow("wrapped, 100") << 5 << true << 100 << false;
        QTest::newRow("wrapped, about to be sent") << 5 << true << 5 << true;
    }
    void sequenceCheck() {
        QFETCH(int, next);
        QFETCH(bool, wrapped);
        QFETCH(int, sequence);
        QFETCH(bool, accepted);
        QVSimplePing ping(QStringLiteral("127.0.0.1"));
        ping.setNextSequenceNumber(quint16(next));
        ping.setNextSequenceNumberHasWrapped(wrapped);
        QCOMPARE(ping.validateSequenceNumber(quint16(sequence)), accepted);
    }

    void counterWrapsOnSendWithoutSocket() {
        QVSimplePing ping(QStringLiteral("127.0.0.1"));
        Recorder recorder;
        ping.setDelegate(&recorder);
        QCOMPARE(ping.nextSequenceNumber(), quint16(0));
        ping.setNextSequenceNumber(65535);
        // With no socket the send fails with EBADF, but the counter still advances: 65535 goes to
        // 0 and the wrapped flag is set.
        ping.sendPacket(QByteArray(64, 'x'));
        QCOMPARE(ping.nextSequenceNumber(), quint16(0));
        QVERIFY(ping.nextSequenceNumberHasWrapped());
        QCOMPARE(recorder.sendFailures.size(), 1);
        QCOMPARE(recorder.sendFailures[0].first, quint16(65535));
        QCOMPARE(recorder.sendFailures[0].second, platform::Error::posix(EBADF));
        ping.sendPacket(QByteArray(64, 'x'));
        QCOMPARE(ping.nextSequenceNumber(), quint16(1));
        QVERIFY(ping.nextSequenceNumberHasWrapped());  // never cleared
    }

    void echoOnLoopback_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("family");
        QTest::addColumn<qint64>("timeToLive");
        QTest::newRow("IPv4") << "127.0.0.1" << int(AF_INET) << qint64(64);
        // Loopback IPv6 replies report a time to live of 0 here.
        QTest::newRow("IPv6") << "::1" << int(AF_INET6) << qint64(0);
    }
    void echoOnLoopback() {
        QFETCH(QString, host);
        QFETCH(int, family);
        QFETCH(qint64, timeToLive);
        PINGTEST_REQUIRE_ICMP();
        QVSimplePing ping(host);
        Recorder recorder;
        ping.setDelegate(&recorder);
        ping.start();
        // host() is non-null while the name is being resolved and null once the engine has
        // started.
        QVERIFY(ping.host());
        QTRY_COMPARE(recorder.events, QStringList({"start", "sent", "reply"}));
        // Where datagram ICMP sockets are available, the engine must use them rather than a raw
        // socket.
        if (pingtest::datagramIcmpAvailable()) QVERIFY(!ping.usesRawSocket());
        QCOMPARE(ping.hostAddressFamily(), quint8(family));
        QCOMPARE(recorder.startAddress, ping.hostAddress());
        QCOMPARE(ping.IPAddress(), host);
        QVERIFY(!ping.host());
        QVERIFY(ping.socket());
        const Recorder::Reply reply = recorder.replies.first();
        QCOMPARE(reply.sequenceNumber, quint16(0));
        QCOMPARE(reply.timeToLive, timeToLive);
        QCOMPARE(reply.packet.size(), 64);
        // The reply is handed on as the 64-byte ICMP message with the sequence-0 payload, without
        // any IP header.
        QCOMPARE(reply.packet.mid(8), QVSimplePing::pingPayload(0));
        QVERIFY(reply.timeElapsed > 0 && reply.timeElapsed < 0.5);

        // Stopping closes the socket; a restart goes on counting.
        const int fd = ping.socket()->descriptor();
        ping.stop();
        QVERIFY(!ping.socket());
        QVERIFY(ping.hostAddress().isEmpty());
        QVERIFY(ping.IPAddress().isNull());
        QCOMPARE(ping.hostAddressFamily(), quint8(AF_UNSPEC));
        // fcntl failing on the old descriptor shows that stop closed it rather than only dropping
        // the object.
        QCOMPARE(fcntl(fd, F_GETFD), -1);
        ping.stop();  // harmless when stopped
        ping.start();
        QTRY_COMPARE(recorder.replies.size(), 2);
        // The counter kept going across stop and start, so the second run sends sequence 1.
        QCOMPARE(recorder.sent, QList<quint16>({0, 1}));
        QCOMPARE(recorder.replies[1].sequenceNumber, quint16(1));
        QCOMPARE(recorder.replies[1].packet.mid(8), QVSimplePing::pingPayload(1));
    }

    void craftedDatagramsOnARunningEngine() {
        PINGTEST_REQUIRE_ICMP();
        QVSimplePing ping(QStringLiteral("127.0.0.1"));
        Recorder recorder;
        recorder.sendOnStart = false;
        ping.setDelegate(&recorder);
        ping.start();
        QTRY_COMPARE(recorder.events, QStringList({"start"}));
        ping.sendPacket(ping.packetWithPingData());
        // Before the real reply is read: a foreign reply is unexpected and handed on as read.
        const QByteArray foreign = ipv4Reply(quint16(ping.wireIdentifier() ^ 0x8001), 0);
        // The foreign reply must reach the delegate unaltered, since it is compared with the bytes
        // injected.
        ping.handleReceivedData(foreign, 64);
        QCOMPARE(recorder.unexpected, QList<QByteArray>({foreign}));
        QTRY_COMPARE(recorder.replies.size(), 1);
        // A datagram of 0 bytes stops the engine with EPIPE.
        ping.handleReceivedData(QByteArray());
        // The failure is reported within handleReceivedData itself, and the engine's address and
        // socket are cleared as stop would clear them.
        QCOMPARE(recorder.events.last(), QStringLiteral("fail"));
        QCOMPARE(recorder.error, platform::Error::posix(EPIPE));
        QVERIFY(!ping.socket());
        QVERIFY(ping.hostAddress().isEmpty());
    }

    // The wall clock stepping between the send and the kernel's stamp of the reply does not
    // reach the reply time: it is measured on the monotonic clock.
    void aWallClockStepIsNotAReplyTime() {
        PINGTEST_REQUIRE_ICMP();
        QVSimplePing ping(QStringLiteral("127.0.0.1"));
        Recorder recorder;
        recorder.sendOnStart = false;
        ping.setDelegate(&recorder);
        ping.start();
        QTRY_COMPARE(recorder.events, QStringList({"start"}));
        ping.sendPacket(ping.packetWithPingData());
        timespec stamped{};
        clock_gettime(CLOCK_REALTIME, &stamped);
        // The receive stamp is set an hour ahead on the wall clock; a reply time taken from it
        // would come out near 3600 s.
        stamped.tv_sec += 3600;
        ping.handleReceivedData(ipv4Reply(ping.wireIdentifier(), 0), 64, &stamped);
        // The reply is reported during handleReceivedData, so the count is checked without
        // waiting.
        QCOMPARE(recorder.replies.size(), 1);
        QVERIFY2(recorder.replies[0].timeElapsed >= 0 && recorder.replies[0].timeElapsed < 1.0,
                 QByteArray::number(recorder.replies[0].timeElapsed));
    }

    void customPayload() {
        PINGTEST_REQUIRE_ICMP();
        QVSimplePing ping(QStringLiteral("127.0.0.1"));
        Recorder recorder;
        recorder.sendOnStart = false;
        ping.setDelegate(&recorder);
        ping.start();
        QTRY_COMPARE(recorder.events, QStringList({"start"}));
        const QByteArray packet = ping.packetWithPingData(QByteArray("abc"));
        // A custom payload replaces the standard text: 8 header bytes plus 3 make 11.
        QCOMPARE(packet.size(), 11);
        QCOMPARE(packet.mid(8), QByteArray("abc"));
        QCOMPARE(ping.nextSequenceNumber(), quint16(0));  // building does not advance
        ping.sendPacket(packet);
        QTRY_COMPARE(recorder.replies.size(), 1);
        // The echo brings the same 11 bytes back.
        QCOMPARE(recorder.replies[0].packet.size(), 11);
    }

    void styleWithoutMatchingAddress() {
        QVSimplePing ping(QStringLiteral("::1"));
        Recorder recorder;
        ping.setDelegate(&recorder);
        // The IPv4 style with a name that gives only an IPv6 address leaves no usable address,
        // which fails with host-not-found after resolution.
        ping.setAddressStyle(QVSimplePingAddressStyleIPv4);
        ping.start();
        QTRY_COMPARE(recorder.events, QStringList({"fail"}));
        QCOMPARE(recorder.error,
                 platform::Error::netServices(platform::NetServicesErrorHostNotFound));
        QVERIFY(!ping.host());
        QVERIFY(!ping.socket());
        // A failed start leaves no lookup, no socket and no address behind.
        QVERIFY(ping.IPAddress().isNull());
    }

    void nameThatDoesNotResolve() {
        if (!pingtest::onlyLoopbackRoutes())
            QSKIP(
                "a failing name lookup would ask this machine's name server; it runs only "
                "where no route leaves the machine (scripts/test's namespace)");
        QVSimplePing ping(QStringLiteral("no-such-host.invalid"));
        Recorder recorder;
        ping.setDelegate(&recorder);
        ping.start();
        QTRY_COMPARE(recorder.events, QStringList({"fail"}));
        QCOMPARE(recorder.error.domain, platform::NetServicesErrorDomain);
        QCOMPARE(recorder.error.code, qint64(platform::NetServicesErrorHostLookup));
        QVERIFY(recorder.error.userInfo.contains(platform::AddressLookupFailureKey));
        // The lookup failure carries a nonzero code under AddressLookupFailureKey besides its own
        // domain and code.
        QVERIFY(recorder.error.userInfo.value(platform::AddressLookupFailureKey).toInt() != 0);
        QVERIFY(!ping.host());
    }

    void deletedInsideFailureReport() {
        // The delegate deletes the engine inside its failure report, so the engine must touch none
        // of its own state after that report returns.
        auto* ping = new QVSimplePing(QStringLiteral("::1"));
        struct Deleter : QVSimplePingDelegate {
            bool failed = false;
            void qv_simplePing_didFailWithError(QVSimplePing* p, const platform::Error&) override {
                failed = true;
                delete p;
            }
        } deleter;
        ping->setDelegate(&deleter);
        ping->setAddressStyle(QVSimplePingAddressStyleIPv4);
        ping->start();
        QTRY_VERIFY(deleter.failed);
    }

    void resolutionHeldWhileTracking() {
        QVSimplePing ping(QStringLiteral("::1"));
        Recorder recorder;
        ping.setDelegate(&recorder);
        ping.setAddressStyle(QVSimplePingAddressStyleIPv4);  // fails right after resolution
        // Tracking is on before start, so the resolution result is held back.
        platform::RunLoop::main()->setTracking(true);
        ping.start();
        QTest::qWait(100);
        // 100 ms is ample for a loopback lookup, yet nothing has been reported and the lookup is
        // still pending.
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(ping.host());
        platform::RunLoop::main()->setTracking(false);
        // Clearing tracking delivers the held result at once, so the failure is checked without
        // any wait.
        QCOMPARE(recorder.events, QStringList({"fail"}));
    }

    void sendToUnreachableHost() {
        PINGTEST_REQUIRE_NETWORK(*m_network);
        QVSimplePing ping(m_network->unreachableHost());
        Recorder recorder;
        ping.setDelegate(&recorder);
        ping.start();
        // A failed send is reported without stopping the engine, which keeps its socket and moves
        // on to sequence 1.
        QTRY_COMPARE(recorder.events, QStringList({"start", "sendFailed"}));
        QCOMPARE(recorder.sendFailures[0].first, quint16(0));
        QCOMPARE(recorder.sendFailures[0].second, platform::Error::posix(EHOSTUNREACH));
        QVERIFY(ping.socket());  // still running
        QCOMPARE(ping.nextSequenceNumber(), quint16(1));
    }

    // A run killed before it deleted its namespace leaves it behind; the next run removes it,
    // and only it: the namespace of a run that is still going stays.
    void leftoverNamespacesOfGoneRunsAreRemoved() {
        PINGTEST_REQUIRE_NETWORK(*m_network);
        // Runs the ip tool and counts only a normal exit with status 0 as success.
        auto ip = [](const QStringList& args) {
            QProcess p;
            p.start(QStringLiteral("ip"), args);
            return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit &&
                   p.exitCode() == 0;
        };
        // Matches a namespace against the first word of each line of ip netns list, since a line
        // may carry more after the name.
        auto exists = [](const QString& ns) {
            QProcess p;
            p.start(QStringLiteral("ip"), {"netns", "list"});
            p.waitForFinished(10000);
            for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
                if (QString::fromLocal8Bit(line.trimmed().split(' ').first()) == ns) return true;
            return false;
        };
        QProcess gone;  // a process that has ended: its number names no process now
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        // The process id is read before the process exits; afterwards it names no live process.
        const qint64 gonePid = gone.processId();
        QVERIFY(gone.waitForFinished(10000));
        QProcess running;
        // A sleeping process supplies an id that stays alive for the whole test.
        running.start(QStringLiteral("sleep"), {"infinity"});
        QVERIFY(running.waitForStarted());
        // The leftover name follows the pattern with a dead process id and the live name with a
        // running one, while the foreign name differs only in its prefix and must not match.
        const QString leftover = QStringLiteral("talvor-ping-%1-250").arg(gonePid);
        const QString live = QStringLiteral("talvor-ping-%1-250").arg(running.processId());
        const QString foreign = QStringLiteral("talvor-pingx-%1-250").arg(gonePid);
        // The destructor deletes all three namespaces even when a check returns early; deleting
        // one that is already gone just fails and is ignored.
        struct Removal {
            std::function<bool(const QStringList&)> ip;
            QStringList names;
            ~Removal() {
                for (const QString& ns : names) ip({"netns", "delete", ns});
            }
        } removal{ip, {leftover, live, foreign}};
        for (const QString& ns : removal.names) QVERIFY2(ip({"netns", "add", ns}), qPrintable(ns));

        // Making a network runs the removal of leftover namespaces.
        pingtest::TestNetwork next(57);
        QVERIFY2(next.unavailableReason().isEmpty(), qPrintable(next.unavailableReason()));
        // Only the namespace of the gone process is removed; the live and the foreign ones stay.
        QVERIFY(!exists(leftover));
        QVERIFY(exists(live));
        QVERIFY(exists(foreign));
        // The sleeping process is ended so that it does not outlive the test.
        running.kill();
        running.waitForFinished(10000);
    }
};

// A core application supplies the event loop that resolution, sockets and timers need, without a
// GUI.
QTEST_GUILESS_MAIN(TestQVSimplePing)
#include "tst_qvsimpleping.moc"
