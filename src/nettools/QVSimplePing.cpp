/*
 * Resolves a host name, opens an ICMP echo socket for the chosen address, sends numbered echo
 * requests and matches incoming datagrams against them, reporting each step to a delegate. start
 * hands the name to a HostResolver, hostResolutionDone picks the first address the address style
 * allows, and startWithHostAddress opens a datagram ICMP socket (raw when refused) wrapped in a
 * SocketSource whose readiness calls readData. packetWithPingData and sendPacket build and send
 * the request for the next sequence number and stamp the send time. readData passes each datagram
 * to handleReceivedData, which checks family, checksum, identifier and sequence window before
 * reporting a reply with its elapsed time. Failures stop the engine before the delegate is told,
 * and stop clears the address so start may run again.
 */
#include "nettools/QVSimplePing.h"

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/foundation/HostResolver.h"
#include "platform/foundation/SocketSource.h"

namespace nettools {

namespace {

constexpr quint8 kEchoRequest4 = 8;
constexpr quint8 kEchoReply4 = 0;
constexpr quint8 kEchoRequest6 = 128;
constexpr quint8 kEchoReply6 = 129;
// Type, code, checksum, identifier and sequence number occupy these eight bytes; the identifier
// sits at offset 4 and the sequence number at offset 6, both big-endian.
constexpr int kIcmpHeaderSize = 8;
constexpr int kPayloadSize = 56;

// Caller guarantees offset + 1 is inside `bytes`; each validator checks the length before calling.
quint16 readBigEndian16(const QByteArray& bytes, qsizetype offset) {
    return quint16((quint8(bytes[offset]) << 8) | quint8(bytes[offset + 1]));
}

// Nanosecond differences may be negative, which the float sum absorbs: from 1.9 s to 2.1 s gives 1
// + (-0.8) = 0.2.
double secondsBetween(const timespec& from, const timespec& to) {
    return double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) / 1e9;
}

timespec clockNow(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now;
}

// Datagram ICMP sockets bind their echo identifier like a port: ask for the engine's own, so
// the wire carries it, and take what the kernel gives when that one is in use.
quint16 bindIdentifier(int fd, int family, quint16 wanted) {
    // The first bind asks for `wanted`. When it fails (that identifier already bound), the second
    // bind uses port 0 so the kernel chooses one, and getsockname then reads back what is really
    // in use.
    sockaddr_storage local{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&local);
        a->sin_family = AF_INET;
        a->sin_port = htons(wanted);
        length = sizeof(sockaddr_in);
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&local);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(wanted);
        length = sizeof(sockaddr_in6);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), length) != 0) {
        if (family == AF_INET)
            reinterpret_cast<sockaddr_in*>(&local)->sin_port = 0;
        else
            reinterpret_cast<sockaddr_in6*>(&local)->sin6_port = 0;
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), length);
    }
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof(bound);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) return wanted;
    const quint16 port = family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port;
    // A zero port or a failed getsockname falls back to `wanted`, so the caller always gets a
    // usable identifier.
    return port ? ntohs(port) : wanted;
}

}  // namespace

// Sums 16-bit words in memory order, so the result can be stored back with memcpy without
// swapping. An odd trailing byte is copied into the low-address half of a zeroed word, as if
// padded with a zero byte.
quint16 icmpChecksum(const void* buffer, size_t length) {
    const auto* bytes = static_cast<const quint8*>(buffer);
    quint32 sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2) {
        quint16 word;
        std::memcpy(&word, bytes + i, 2);
        sum += word;
    }
    if (i < length) {
        quint16 word = 0;
        std::memcpy(&word, bytes + i, 1);
        sum += word;
    }
    // Two folds are needed because the first can carry again: a sum of 0x1FFFE folds to 0x1 +
    // 0xFFFE = 0xFFFF, the second fold adds 0, and the complement is 0x0000.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += (sum >> 16);
    return quint16(~sum);
}

QVSimplePing::QVSimplePing(const QString& hostName, QObject* parent)
    : QObject(parent), m_hostName(hostName) {
    // Random per engine; it stays the wire identifier unless a datagram socket is bound to another
    // one.
    m_identifier = quint16(QRandomGenerator::system()->generate() & 0xFFFF);
    m_wireIdentifier = m_identifier;
}

QVSimplePing::~QVSimplePing() {
    stop();
}

quint8 QVSimplePing::hostAddressFamily() const {
    // Fewer than 16 bytes cannot hold a socket address, so a stopped engine (empty address)
    // reports AF_UNSPEC.
    if (m_hostAddress.size() < 16) return AF_UNSPEC;
    sa_family_t family;
    std::memcpy(&family, m_hostAddress.constData() + offsetof(sockaddr, sa_family), sizeof(family));
    return quint8(family);
}

void QVSimplePing::start() {
    Q_ASSERT(!m_host && m_hostAddress.isEmpty());
    // A second start while resolving or running is ignored in release builds; call stop first.
    if (m_host || !m_hostAddress.isEmpty()) return;
    auto* host = new platform::HostResolver(m_hostName, this);
    m_host = host;
    platform::StreamError streamError;
    const bool started = host->start(
        [this](platform::HostResolver* resolver, const platform::StreamError& error) {
            Q_ASSERT(resolver == m_host);
            // A callback from a resolver that has since been replaced or cleared is dropped.
            if (resolver != m_host) return;
            if (error.domain != platform::StreamErrorDomain::None) {
                didFailWithHostStreamError(error);
            } else {
                hostResolutionDone();
            }
        },
        &streamError);
    // A resolver that cannot even start is reported at once, from inside start.
    if (!started) didFailWithHostStreamError(streamError);
}

void QVSimplePing::hostResolutionDone() {
    bool taken = false;
    if (m_host && m_host->hasBeenResolved()) {
        // Entries shorter than a socket address, or IPv6 entries shorter than sockaddr_in6, are
        // skipped. m_IPAddress is overwritten for each readable entry, so after a failed search
        // stop (through didFailWithError) clears the text of the last rejected one.
        for (const QByteArray& entry : m_host->addresses()) {
            if (entry.size() < 16) continue;
            sa_family_t family;
            std::memcpy(&family, entry.constData() + offsetof(sockaddr, sa_family), sizeof(family));
            char text[INET6_ADDRSTRLEN] = {};
            if (family == AF_INET) {
                inet_ntop(AF_INET, entry.constData() + offsetof(sockaddr_in, sin_addr), text,
                          sizeof(text));
            } else if (family == AF_INET6 && entry.size() >= qsizetype(sizeof(sockaddr_in6))) {
                inet_ntop(AF_INET6, entry.constData() + offsetof(sockaddr_in6, sin6_addr), text,
                          sizeof(text));
            } else {
                continue;
            }
            m_IPAddress = QString::fromLatin1(text);
            const bool allowed = family == AF_INET ? m_addressStyle != QVSimplePingAddressStyleIPv6
                                                   : m_addressStyle != QVSimplePingAddressStyleIPv4;
            if (allowed) {
                m_hostAddress = entry;
                taken = true;
                break;
            }
        }
    }
    // The resolver is released before the socket opens, whichever way the search ended.
    stopHostResolution();
    if (taken) {
        startWithHostAddress();
    } else {
        didFailWithError(platform::Error::netServices(platform::NetServicesErrorHostNotFound));
    }
}

void QVSimplePing::startWithHostAddress() {
    const int family = hostAddressFamily();
    const int protocol = family == AF_INET ? int(IPPROTO_ICMP) : int(IPPROTO_ICMPV6);
    int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    // errno is saved at once, because the fallback socket call overwrites it.
    int err = errno;
    m_rawSocket = false;
    if (fd < 0 && (err == EACCES || err == EPERM)) {
        // Datagram ICMP sockets are closed to this group (net.ipv4.ping_group_range); a raw
        // socket works where the process may open one.
        fd = ::socket(family, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
        if (fd >= 0) {
            m_rawSocket = true;
        } else if (errno != EACCES && errno != EPERM) {
            err = errno;
        }
    }
    if (fd < 0) {
        didFailWithError(platform::Error::posix(err));
        return;
    }
    const int on = 1;
    // Kernel arrival stamps keep the event loop's wake-up out of the measured time.
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
    if (m_rawSocket) {
        m_wireIdentifier = m_identifier;
        // A raw socket sees all ICMP traffic of the host; only echo replies concern us.
        if (family == AF_INET) {
            icmp_filter filter{};
            // Set bits in the IPv4 filter block their type, so clearing only the echo-reply bit
            // lets nothing else through.
            filter.data = ~(1U << ICMP_ECHOREPLY);
            setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof(filter));
        } else {
            icmp6_filter filter;
            ICMP6_FILTER_SETBLOCKALL(&filter);
            ICMP6_FILTER_SETPASS(ICMP6_ECHO_REPLY, &filter);
            setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof(filter));
        }
    } else {
        // Only IPv4 asks for the TTL as control data; an IPv6 reply is reported with 0.
        if (family == AF_INET) setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof(on));
        m_wireIdentifier = bindIdentifier(fd, family, m_identifier);
    }
    // Reports are sent only after m_socket is set, so a delegate that sends a packet in
    // didStartWithAddress finds a valid socket.
    m_socket = new platform::SocketSource(
        fd,
        [this](platform::SocketSource* source) {
            Q_ASSERT(source == m_socket);
            if (source != m_socket) return;
            readData();
        },
        this);
    if (m_delegate) m_delegate->qv_simplePing_didStartWithAddress(this, m_hostAddress);
}

// Sequence 3 gives 99 - 3 = 96, right-justified to 28 characters, plus the 28-character suffix,
// making 56 bytes; numbers repeat every 100 sequences.
QByteArray QVSimplePing::pingPayload(quint16 sequenceNumber) {
    const QByteArray text =
        QByteArray::number(99 - (sequenceNumber % 100)).rightJustified(28, ' ') +
        " bottles of beer on the wall";
    Q_ASSERT(text.size() == kPayloadSize);
    return text;
}

QByteArray QVSimplePing::pingPacketWithType(quint8 type, const QByteArray& payload,
                                            bool requiresChecksum, quint16 identifier,
                                            quint16 sequenceNumber) {
    QByteArray packet(kIcmpHeaderSize, '\0');
    packet[0] = char(type);
    packet[1] = 0;
    packet[4] = char(identifier >> 8);
    packet[5] = char(identifier & 0xFF);
    packet[6] = char(sequenceNumber >> 8);
    packet[7] = char(sequenceNumber & 0xFF);
    packet += payload;
    // The checksum is computed with its field still zero and then stored in place, in the same
    // byte order icmpChecksum sums in.
    if (requiresChecksum) {
        const quint16 sum = icmpChecksum(packet.constData(), size_t(packet.size()));
        std::memcpy(packet.data() + 2, &sum, 2);
    }
    return packet;
}

QByteArray QVSimplePing::packetWithPingData(const QByteArray& data) {
    const quint8 family = hostAddressFamily();
    Q_ASSERT(family == AF_INET || family == AF_INET6);
    if (family != AF_INET && family != AF_INET6) return QByteArray();
    // Uses the current m_nextSequenceNumber, so build the packet just before sendPacket, which
    // then advances it.
    const QByteArray payload = data.isNull() ? pingPayload(m_nextSequenceNumber) : data;
    // IPv6 requests go out with a zero checksum field, and validatePing6ResponsePacket checks no
    // checksum either.
    if (family == AF_INET6)
        return pingPacketWithType(kEchoRequest6, payload, false, m_identifier,
                                  m_nextSequenceNumber);
    return pingPacketWithType(kEchoRequest4, payload, true, m_identifier, m_nextSequenceNumber);
}

void QVSimplePing::sendPacket(const QByteArray& packet) {
    // Captured before the increment; the delegate learns the number the packet was built with.
    const quint16 sequenceNumber = m_nextSequenceNumber;
    ssize_t sent = -1;
    int err = 0;
    if (!m_socket || !m_socket->isValid()) {
        err = EBADF;
    } else {
        // Stamped only when a send is attempted; a send without a socket leaves the previous start
        // date.
        m_pingStartDate = clockNow(CLOCK_MONOTONIC);
        errno = 0;
        sent = ::sendto(m_socket->descriptor(), packet.constData(), size_t(packet.size()), 0,
                        reinterpret_cast<const sockaddr*>(m_hostAddress.constData()),
                        socklen_t(m_hostAddress.size()));
        err = sent < 0 ? errno : 0;
    }
    // The number advances even when the send fails. Going from 65535 to 0 sets the wrapped flag,
    // which switches validateSequenceNumber to its window rule for good.
    m_nextSequenceNumber = quint16(m_nextSequenceNumber + 1);
    if (m_nextSequenceNumber == 0) m_nextSequenceNumberHasWrapped = true;

    if (sent == packet.size()) {
        if (m_delegate)
            m_delegate->qv_simplePing_didSendPacket_sequenceNumber(this, packet, sequenceNumber);
    } else {
        // A short send leaves errno at 0, so ENOBUFS stands in as the reported error.
        if (err == 0) err = ENOBUFS;
        if (m_delegate)
            m_delegate->qv_simplePing_didFailToSendPacket_sequenceNumber_error(
                this, packet, sequenceNumber, platform::Error::posix(err));
    }
}

qsizetype QVSimplePing::icmpHeaderOffsetInIPv4Packet(const QByteArray& packet, qint64* timeToLive) {
    if (packet.size() < 20 + kIcmpHeaderSize) return -1;
    // The TTL byte is read before the version check, so *timeToLive may change even when -1 is
    // returned.
    if (timeToLive) *timeToLive = quint8(packet[8]);
    const quint8 versionAndLength = quint8(packet[0]);
    // Example: first byte 0x45 gives version 4 and 5 × 4 = 20 header bytes; options make it
    // longer, up to 60.
    const qsizetype headerLength = (versionAndLength & 0x0F) * 4;
    if ((versionAndLength >> 4) != 4 || headerLength < 20) return -1;
    if (quint8(packet[9]) != IPPROTO_ICMP) return -1;
    if (packet.size() < headerLength + kIcmpHeaderSize) return -1;
    return headerLength;
}

bool QVSimplePing::validateSequenceNumber(quint16 sequenceNumber) const {
    // After a wrap, a number is accepted when it lies less than 120 behind the next one. With next
    // = 5, sequence 65530 gives quint16(5 - 65530) = 11 and passes, while sequence 5 gives 0 and
    // also passes.
    if (m_nextSequenceNumberHasWrapped) return quint16(m_nextSequenceNumber - sequenceNumber) < 120;
    // Before any wrap, only numbers already sent (below the next one) are accepted.
    return sequenceNumber < m_nextSequenceNumber;
}

bool QVSimplePing::validatePing4ResponsePacket(QByteArray& packet, quint16* sequenceNumber,
                                               qint64* timeToLive) {
    // A raw socket hands over the IPv4 header; a datagram socket only the ICMP message, with
    // the time to live from its control data. An echo reply's type byte (0) can't pass for a
    // version-4 header byte, so the first nibble tells the two apart.
    qsizetype offset = 0;
    // The control-data TTL is kept unless an IPv4 header supplies its own.
    qint64 ttl = timeToLive ? *timeToLive : 0;
    if (!packet.isEmpty() && (quint8(packet[0]) >> 4) == 4) {
        offset = icmpHeaderOffsetInIPv4Packet(packet, &ttl);
        if (offset < 0) return false;
    } else if (packet.size() < kIcmpHeaderSize) {
        return false;
    }
    char* icmp = packet.data() + offset;
    const size_t icmpLength = size_t(packet.size() - offset);
    quint16 received;
    // The received checksum is zeroed for the computation and put back afterwards, so the packet
    // handed on is unchanged when the reply is accepted.
    std::memcpy(&received, icmp + 2, 2);
    std::memset(icmp + 2, 0, 2);
    const quint16 computed = icmpChecksum(icmp, icmpLength);
    std::memcpy(icmp + 2, &received, 2);
    if (received != computed) return false;
    if (quint8(icmp[0]) != kEchoReply4 || quint8(icmp[1]) != 0) return false;
    // Compared with m_wireIdentifier, not m_identifier, because a datagram socket carries the
    // bound identifier.
    if (readBigEndian16(packet, offset + 4) != m_wireIdentifier) return false;
    const quint16 sequence = readBigEndian16(packet, offset + 6);
    if (!validateSequenceNumber(sequence)) return false;
    // The IPv4 header is dropped only after every check has passed; a rejected packet keeps its
    // header.
    packet.remove(0, offset);
    if (sequenceNumber) *sequenceNumber = sequence;
    if (timeToLive) *timeToLive = ttl;
    return true;
}

bool QVSimplePing::validatePing6ResponsePacket(QByteArray& packet, quint16* sequenceNumber) {
    if (packet.size() < kIcmpHeaderSize) return false;
    // Over IPv6 the message always starts at offset 0; no IPv6 header is expected.
    if (quint8(packet[0]) != kEchoReply6 || quint8(packet[1]) != 0) return false;
    if (readBigEndian16(packet, 4) != m_wireIdentifier) return false;
    const quint16 sequence = readBigEndian16(packet, 6);
    if (!validateSequenceNumber(sequence)) return false;
    if (sequenceNumber) *sequenceNumber = sequence;
    return true;
}

bool QVSimplePing::validatePingResponsePacket(QByteArray& packet, quint16* sequenceNumber,
                                              qint64* timeToLive) {
    switch (hostAddressFamily()) {
        case AF_INET:
            return validatePing4ResponsePacket(packet, sequenceNumber, timeToLive);
        case AF_INET6:
            if (timeToLive) *timeToLive = 0;
            return validatePing6ResponsePacket(packet, sequenceNumber);
        default:
            Q_ASSERT(false);
            return false;
    }
}

void QVSimplePing::readData() {
    // One datagram per readability report, into a buffer that lives only for this read.
    std::vector<char> buffer(65535);
    sockaddr_storage from{};
    iovec iov{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[256];
    msghdr message{};
    message.msg_name = &from;
    // 128 bytes, the size of the sockaddr_storage it points to.
    message.msg_namelen = 128;
    message.msg_iov = &iov;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    errno = 0;
    const ssize_t n = ::recvmsg(m_socket->descriptor(), &message, 0);
    const int err = errno;
    // These errors leave the engine running; the next readiness report tries again.
    if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)) return;  // spurious wake
    if (n < 0) {
        didFailWithError(platform::Error::posix(err ? err : EPIPE));
        return;
    }
    // A zero-length datagram is treated as a broken socket, as in handleReceivedData.
    if (n == 0) {
        didFailWithError(platform::Error::posix(EPIPE));
        return;
    }
    qint64 ttl = 0;
    timespec stamp{};
    bool stamped = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        // IP_TTL data comes only when IP_RECVTTL was set, that is on IPv4 datagram sockets; a
        // missing TTL stays 0.
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
            int value;
            std::memcpy(&value, CMSG_DATA(c), sizeof(value));
            ttl = value;
        } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            std::memcpy(&stamp, CMSG_DATA(c), sizeof(stamp));
            stamped = true;
        }
    }
    handleReceivedData(QByteArray(buffer.data(), qsizetype(n)), ttl, stamped ? &stamp : nullptr);
}

void QVSimplePing::handleReceivedData(const QByteArray& datagram, qint64 receivedTimeToLive,
                                      const timespec* receivedAt) {
    if (datagram.isEmpty()) {
        didFailWithError(platform::Error::posix(EPIPE));
        return;
    }
    // Validated on a copy because the IPv4 check may strip the header, while an unexpected
    // datagram is reported as it arrived.
    QByteArray packet = datagram;
    quint16 sequenceNumber = 0;
    qint64 timeToLive = receivedTimeToLive;
    if (validatePingResponsePacket(packet, &sequenceNumber, &timeToLive)) {
        // Measured on the monotonic clock, so a step of the wall clock never reaches the time.
        // The kernel stamps arrivals on the wall clock: what the reply waited to be read is
        // taken off; a stamp ahead of now, or before the last send (a reply to an earlier
        // request), counts from the send to now, as the read would.
        double elapsed = secondsBetween(m_pingStartDate, clockNow(CLOCK_MONOTONIC));
        if (receivedAt) {
            // Example: sent at monotonic 10.000, read at 10.050, so elapsed is 0.050. A wall-clock
            // stamp 0.030 before now leaves 0.020. A waited value that is negative or at least
            // 0.050 leaves 0.050.
            const double waited = secondsBetween(*receivedAt, clockNow(CLOCK_REALTIME));
            if (waited > 0 && waited < elapsed) elapsed -= waited;
        }
        if (m_delegate)
            m_delegate
                ->qv_simplePing_didReceivePingResponsePacket_timeToLive_sequenceNumber_timeElapsed(
                    this, packet, timeToLive, sequenceNumber, elapsed);
    } else {
        if (m_delegate) m_delegate->qv_simplePing_didReceiveUnexpectedPacket(this, datagram);
    }
}

void QVSimplePing::stopHostResolution() {
    if (!m_host) return;
    m_host->cancel();
    // Deleted later because this may run inside the resolver's own callback; the QPointer is
    // cleared at once so later callbacks are dropped by the checks in start.
    m_host->deleteLater();
    m_host = nullptr;
}

void QVSimplePing::stopSocket() {
    if (!m_socket) return;
    // The same reason applies here: readData can reach stop from within the SocketSource's read
    // callback.
    m_socket->invalidate();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void QVSimplePing::stop() {
    stopHostResolution();
    stopSocket();
    // Clearing the address is what lets start run again. Sequence numbers, the wrapped flag and
    // the identifier are kept.
    m_hostAddress.clear();
    m_IPAddress = QString();
}

void QVSimplePing::didFailWithError(const platform::Error& error) {
    // Stopped before the delegate hears of it, so the delegate may restart or delete us.
    stop();
    if (m_delegate) m_delegate->qv_simplePing_didFailWithError(this, error);
}

void QVSimplePing::didFailWithHostStreamError(const platform::StreamError& streamError) {
    QVariantMap userInfo;
    // Only address-lookup failures carry the underlying error code, under AddressLookupFailureKey;
    // the reported error is always a host-lookup error.
    if (streamError.domain == platform::StreamErrorDomain::AddressLookup)
        userInfo.insert(platform::AddressLookupFailureKey, streamError.error);
    didFailWithError(platform::Error::netServices(platform::NetServicesErrorHostLookup, userInfo));
}

}  // namespace nettools
