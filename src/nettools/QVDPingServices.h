#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "nettools/QVDPingItem.h"
#include "nettools/QVSimplePing.h"

namespace platform {
class Timer;
}

namespace nettools {

// Measures the latency to one host like a command-line ping: maximumPingTimes echo requests,
// one second apart, each with its own time-out; every event goes to the handler as an item.
// Runs on the main loop. The handler may delete the service (the service stops at once).
class QVDPingServices : public QObject, public QVSimplePingDelegate {
    Q_OBJECT
public:
    // The item, then a copy of the run's kept items (no list for the status-0 item).
    using CallbackHandler = std::function<void(const QVDPingItem& item,
                                               const std::optional<QList<QVDPingItem>>& items)>;

    // Creates a service for `address`, sets the handler and starts a run. The caller owns the
    // result (through `parent` or by deleting it) and keeps it to be able to cancel.
    static QVDPingServices* startPingAddress(const QString& address,
                                             CallbackHandler callbackHandler,
                                             QObject* parent = nullptr);

    // initWithAddress:
    explicit QVDPingServices(const QString& address, QObject* parent = nullptr);
    ~QVDPingServices() override;

    QString address() const { return m_address; }
    QVSimplePing* simplePing() const { return m_simplePing; }

    CallbackHandler callbackHandler() const { return m_callbackHandler; }
    void setCallbackHandler(CallbackHandler handler) { m_callbackHandler = std::move(handler); }

    double timeoutMilliseconds() const { return m_timeoutMilliseconds; }
    void setTimeoutMilliseconds(double value) { m_timeoutMilliseconds = value; }
    qint64 maximumPingTimes() const { return m_maximumPingTimes; }
    void setMaximumPingTimes(qint64 value) { m_maximumPingTimes = value; }
    // Pause between an item and the next request, in seconds (1.0; tests shorten it).
    double repingInterval() const { return m_repingInterval; }
    void setRepingInterval(double seconds) { m_repingInterval = seconds; }

    void startPing();
    void reping();
    // Ends the run at once with its status-6 item; does nothing once the run has ended.
    void cancel();

    // QVSimplePingDelegate
    void qv_simplePing_didStartWithAddress(QVSimplePing* pinger,
                                           const QByteArray& address) override;
    void qv_simplePing_didFailWithError(QVSimplePing* pinger,
                                        const platform::Error& error) override;
    void qv_simplePing_didSendPacket_sequenceNumber(QVSimplePing* pinger, const QByteArray& packet,
                                                    quint16 sequenceNumber) override;
    void qv_simplePing_didFailToSendPacket_sequenceNumber_error(
        QVSimplePing* pinger, const QByteArray& packet, quint16 sequenceNumber,
        const platform::Error& error) override;
    void qv_simplePing_didReceivePingResponsePacket_timeToLive_sequenceNumber_timeElapsed(
        QVSimplePing* pinger, const QByteArray& packet, qint64 timeToLive, quint16 sequenceNumber,
        double timeElapsed) override;
    void qv_simplePing_didReceiveUnexpectedPacket(QVSimplePing* pinger,
                                                  const QByteArray& packet) override;

private:
    void _timeoutActionFired();
    void _handlePingItem(const QVDPingItem& item);
    // Calls the handler; false when the handler destroyed the service or ended the run.
    bool report(const QVDPingItem& item, bool withList);
    void withdrawPending();
    void dropFiredTimers();

    QString m_address;
    QVSimplePing* m_simplePing = nullptr;
    CallbackHandler m_callbackHandler;
    double m_timeoutMilliseconds = 500;
    qint64 m_maximumPingTimes = 4;
    double m_repingInterval = 1.0;
    bool m_runOpen = false;  // between startPing and the run's status-6 item
    quint64 m_run = 0;       // counts runs, so a handler's restart is told from its own run
    bool _hasStarted = false;
    qint64 _repingTimes = 0;
    qint64 _sequenceNumber = 0;
    QList<QVDPingItem> _pingItems;
    QList<QPointer<platform::Timer>> m_repingTimers;
};

}  // namespace nettools
