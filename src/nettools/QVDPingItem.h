#pragma once

#include <QList>
#include <QString>

namespace nettools {

// What one event of a ping run was.
enum QVDPingItemStatus : qint64 {
    QVDPingItemStatusStarted = 0,
    QVDPingItemStatusSendFailed = 1,
    QVDPingItemStatusReplied = 2,
    QVDPingItemStatusUnexpectedPacket = 3,
    QVDPingItemStatusTimedOut = 4,
    QVDPingItemStatusError = 5,
    QVDPingItemStatusFinished = 6,
};

// One event of a ping run, as the ping service reports it. Fields a status does not use stay
// 0 or null.
class QVDPingItem {
public:
    QString originalAddress;
    QString IPAddress;
    quint64 dateBytesLength = 0;
    double timeMilliseconds = 0;
    qint64 timeToLive = 0;
    qint64 ICMPSequence = 0;
    QVDPingItemStatus status = QVDPingItemStatusStarted;

    // Worded like a command-line ping's output line for this event.
    QString description() const;

    // "--- host ping statistics ---" and the transmitted/received/loss line over a run's items.
    static QString statisticsWithPingItems(const QList<QVDPingItem>& pingItems);
};

}  // namespace nettools
