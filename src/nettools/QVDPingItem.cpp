/*
 * Produces the text forms of ping events: description() words one event like a command-line ping
 * line, and statisticsWithPingItems sums a run's items into transmitted, received and loss
 * figures.
 */
#include "nettools/QVDPingItem.h"

#include <algorithm>

namespace nettools {

namespace {
// "%@" of a missing text.
QString orNull(const QString& text) {
    // Only a null string becomes "(null)"; an empty, non-null string stays empty.
    return text.isNull() ? QStringLiteral("(null)") : text;
}
}  // namespace

QString QVDPingItem::description() const {
    switch (status) {
        case QVDPingItemStatusStarted:
            return QStringLiteral("PING %1 (%2): %3 data bytes")
                .arg(orNull(originalAddress), orNull(IPAddress), QString::number(dateBytesLength));
        case QVDPingItemStatusSendFailed:
            return QStringLiteral("Fail to send packet to %1: icmp_seq=%2")
                .arg(orNull(IPAddress), QString::number(ICMPSequence));
        case QVDPingItemStatusReplied:
            return QStringLiteral("%1 bytes from %2: icmp_seq=%3 ttl=%4 time=%5 ms")
                .arg(QString::number(dateBytesLength), orNull(IPAddress),
                     QString::number(ICMPSequence), QString::number(timeToLive),
                     QString::number(timeMilliseconds, 'f', 3));
        case QVDPingItemStatusUnexpectedPacket:
            return QStringLiteral("Receive unexpected packet from %1: icmp_seq=%2")
                .arg(orNull(IPAddress), QString::number(ICMPSequence));
        case QVDPingItemStatusTimedOut:
            return QStringLiteral("Request timeout for icmp_seq %1").arg(ICMPSequence);
        case QVDPingItemStatusError:
            return QStringLiteral("Can not ping to %1").arg(orNull(originalAddress));
        // Finished, and any other value, prints the object's address in hex.
        default:
            return QStringLiteral("<QVDPingItem: 0x%1>").arg(quintptr(this), 0, 16);
    }
}

// Items other than Error and Finished count as transmitted; only Replied counts as received. With
// the service's list [Replied, TimedOut, Replied, Finished], that is 3 transmitted and 2 received,
// giving 33.3% loss. The host comes from the first item, or "(null)" for an empty list.
QString QVDPingItem::statisticsWithPingItems(const QList<QVDPingItem>& pingItems) {
    const QString host = pingItems.isEmpty() ? QString() : pingItems.first().originalAddress;
    qint64 transmitted = 0;
    qint64 received = 0;
    for (const QVDPingItem& item : pingItems) {
        if (item.status != QVDPingItemStatusError && item.status != QVDPingItemStatusFinished)
            ++transmitted;
        if (item.status == QVDPingItemStatusReplied) ++received;
    }
    const double loss =
        double(transmitted - received) / double(std::max<qint64>(transmitted, 1)) * 100.0;
    QString text = QStringLiteral("--- %1 ping statistics ---\n").arg(orNull(host));
    text += QStringLiteral("%1 packets transmitted, %2 packets received, %3% packet loss\n")
                .arg(QString::number(transmitted), QString::number(received),
                     QString::number(loss, 'f', 1));
    // A whole loss drops its ".0", so 50.0% prints as 50% and 0.0% as 0%.
    text.replace(QStringLiteral(".0%"), QStringLiteral("%"));
    return text;
}

}  // namespace nettools
