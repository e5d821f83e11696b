#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <ctime>

#include "platform/foundation/Error.h"
#include "platform/foundation/HostResolver.h"
#include "platform/foundation/SocketSource.h"

namespace nettools {

class QVSimplePing;

// Which address families the resolution may choose.
enum QVSimplePingAddressStyle : qint64 {
    QVSimplePingAddressStyleAny = 0,
    QVSimplePingAddressStyleIPv4 = 1,
    QVSimplePingAddressStyleIPv6 = 2,
};

// Reports of the echo engine; every method is optional (does nothing unless overridden).
class QVSimplePingDelegate {
public:
    virtual ~QVSimplePingDelegate() = default;
    // The socket is open; the engine can send. `address` is the chosen socket address.
    virtual void qv_simplePing_didStartWithAddress(QVSimplePing* pinger,
                                                   const QByteArray& address) {
        (void)pinger, (void)address;
    }
    // Resolution, socket creation or a read failed; the engine has already stopped.
    virtual void qv_simplePing_didFailWithError(QVSimplePing* pinger,
                                                const platform::Error& error) {
        (void)pinger, (void)error;
    }
    virtual void qv_simplePing_didSendPacket_sequenceNumber(QVSimplePing* pinger,
                                                            const QByteArray& packet,
                                                            quint16 sequenceNumber) {
        (void)pinger, (void)packet, (void)sequenceNumber;
    }
    // The send failed or was short; the engine keeps running.
    virtual void qv_simplePing_didFailToSendPacket_sequenceNumber_error(
        QVSimplePing* pinger, const QByteArray& packet, quint16 sequenceNumber,
        const platform::Error& error) {
        (void)pinger, (void)packet, (void)sequenceNumber, (void)error;
    }
    // `packet` is the reply's ICMP message (no IPv4 header); timeToLive is 0 over IPv6.
    virtual void qv_simplePing_didReceivePingResponsePacket_timeToLive_sequenceNumber_timeElapsed(
        QVSimplePing* pinger, const QByteArray& packet, qint64 timeToLive, quint16 sequenceNumber,
        double timeElapsed) {
        (void)pinger, (void)packet, (void)timeToLive, (void)sequenceNumber, (void)timeElapsed;
    }
    // A datagram that is not a reply of ours, as read.
    virtual void qv_simplePing_didReceiveUnexpectedPacket(QVSimplePing* pinger,
                                                          const QByteArray& packet) {
        (void)pinger, (void)packet;
    }
};

// The Internet checksum (RFC 1071) over `length` bytes, in the machine's byte order as it is
// stored into the packet.
quint16 icmpChecksum(const void* buffer, size_t length);

// Sends ICMP echo requests to one host and recognises the replies that belong to it. Runs on
// the main loop; resolution and reads are delivered in the default mode.
class QVSimplePing : public QObject {
    Q_OBJECT
public:
    // initWithHostName:
    explicit QVSimplePing(const QString& hostName, QObject* parent = nullptr);
    ~QVSimplePing() override;

    QString hostName() const { return m_hostName; }

    // Not owned; the delegate must outlive the engine or clear itself.
    QVSimplePingDelegate* delegate() const { return m_delegate; }
    void setDelegate(QVSimplePingDelegate* delegate) { m_delegate = delegate; }

    QVSimplePingAddressStyle addressStyle() const { return m_addressStyle; }
    void setAddressStyle(QVSimplePingAddressStyle style) { m_addressStyle = style; }

    // The chosen socket address as the resolver gave it; empty while stopped.
    QByteArray hostAddress() const { return m_hostAddress; }
    // The chosen address in text form; null while stopped.
    QString IPAddress() const { return m_IPAddress; }
    quint8 hostAddressFamily() const;

    quint16 identifier() const { return m_identifier; }
    quint16 nextSequenceNumber() const { return m_nextSequenceNumber; }
    void setNextSequenceNumber(quint16 value) { m_nextSequenceNumber = value; }
    bool nextSequenceNumberHasWrapped() const { return m_nextSequenceNumberHasWrapped; }
    void setNextSequenceNumberHasWrapped(bool value) { m_nextSequenceNumberHasWrapped = value; }

    platform::HostResolver* host() const { return m_host; }
    platform::SocketSource* socket() const { return m_socket; }

    void start();
    void stop();

    // The echo request for nextSequenceNumber; a null payload means the standard 56-byte text.
    QByteArray packetWithPingData(const QByteArray& data = QByteArray());
    void sendPacket(const QByteArray& packet);

    // Reply checks, public so that crafted datagrams can be fed to them. On success the
    // sequence number and the time to live are given back and an IPv4 reply loses its IPv4
    // header. For a datagram without IPv4 header (a Linux datagram socket's), *timeToLive
    // brings in the time to live from the socket's control data.
    bool validatePingResponsePacket(QByteArray& packet, quint16* sequenceNumber,
                                    qint64* timeToLive);
    bool validatePing4ResponsePacket(QByteArray& packet, quint16* sequenceNumber,
                                     qint64* timeToLive);
    bool validatePing6ResponsePacket(QByteArray& packet, quint16* sequenceNumber);
    bool validateSequenceNumber(quint16 sequenceNumber) const;

    // Offset of the ICMP message in an IPv4 datagram (-1 when there is none) and its TTL byte.
    static qsizetype icmpHeaderOffsetInIPv4Packet(const QByteArray& packet, qint64* timeToLive);
    static QByteArray pingPacketWithType(quint8 type, const QByteArray& payload,
                                         bool requiresChecksum, quint16 identifier,
                                         quint16 sequenceNumber);
    // The 56-byte payload text for a sequence number.
    static QByteArray pingPayload(quint16 sequenceNumber);

    // Handles one datagram as read (readData after recvfrom): validation and reports. Public so
    // that tests can hand crafted datagrams to the same path the socket uses.
    void handleReceivedData(const QByteArray& datagram, qint64 receivedTimeToLive = 0,
                            const timespec* receivedAt = nullptr);

    // The identifier the replies carry: the engine's own, unless the kernel's datagram socket
    // put its own (the local port) on the wire.
    quint16 wireIdentifier() const { return m_wireIdentifier; }
    // For feeding crafted replies to the checks without a socket (the fuzz target).
    void setWireIdentifier(quint16 identifier) { m_wireIdentifier = identifier; }
    // True when the open socket is a raw one (the fallback where datagram sockets are refused).
    bool usesRawSocket() const { return m_rawSocket; }

private:
    void hostResolutionDone();
    void startWithHostAddress();
    void readData();
    void stopHostResolution();
    void stopSocket();
    void didFailWithError(const platform::Error& error);
    void didFailWithHostStreamError(const platform::StreamError& streamError);

    QString m_hostName;
    QVSimplePingDelegate* m_delegate = nullptr;
    QVSimplePingAddressStyle m_addressStyle = QVSimplePingAddressStyleAny;
    QByteArray m_hostAddress;
    QString m_IPAddress;
    quint16 m_identifier = 0;
    quint16 m_wireIdentifier = 0;
    quint16 m_nextSequenceNumber = 0;
    bool m_nextSequenceNumberHasWrapped = false;
    bool m_rawSocket = false;
    QPointer<platform::HostResolver> m_host;
    QPointer<platform::SocketSource> m_socket;
    // Monotonic moment of the last send attempt.
    timespec m_pingStartDate{};
};

}  // namespace nettools
