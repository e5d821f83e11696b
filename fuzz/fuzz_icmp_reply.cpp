// The ping engine's reply checks. The first bytes choose the engine's state (identifier,
// next sequence number, wrapped, family); the checksum of an IPv4 reply is then made right,
// so the input gets past it to the checks behind.
#include <sys/socket.h>

#include <cstring>

#include "nettools/QVSimplePing.h"

using nettools::QVSimplePing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const quint16 identifier = quint16((data[0] << 8) | data[1]);
    const quint16 next = quint16((data[2] << 8) | data[3]);
    const quint8 flags = data[4];
    QByteArray packet(reinterpret_cast<const char*>(data + 5), qsizetype(size - 5));

    QVSimplePing ping(QStringLiteral("127.0.0.1"));
    ping.setWireIdentifier(identifier);
    ping.setNextSequenceNumber(next);
    ping.setNextSequenceNumberHasWrapped(flags & 1);
    quint16 sequence = 0;
    qint64 ttl = flags >> 2;
    if (flags & 2) {
        (void)ping.validatePing6ResponsePacket(packet, &sequence);
        return 0;
    }
    qsizetype offset = 0;
    if (!packet.isEmpty() && (quint8(packet[0]) >> 4) == 4) {
        qint64 headerTtl = 0;
        offset = QVSimplePing::icmpHeaderOffsetInIPv4Packet(packet, &headerTtl);
    }
    if (offset >= 0 && packet.size() - offset >= 8) {
        char* icmp = packet.data() + offset;
        std::memset(icmp + 2, 0, 2);
        const quint16 sum = nettools::icmpChecksum(icmp, size_t(packet.size() - offset));
        std::memcpy(icmp + 2, &sum, 2);
    }
    (void)ping.validatePing4ResponsePacket(packet, &sequence, &ttl);
    return 0;
}
