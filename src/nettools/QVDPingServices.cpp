/*
 * Runs repeated pings to one address through a QVSimplePing whose delegate is this object.
 * startPing opens a run; each start callback arms a timeout and sends one packet. The send, reply,
 * timeout and failure callbacks build QVDPingItems and hand them to _handlePingItem, which reports
 * them and schedules a reping, or ends the run through cancel. m_run and m_runOpen let report()
 * notice when the callback handler cancelled, restarted or deleted the service mid-report, so
 * callers stop at once.
 */
#include "nettools/QVDPingServices.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace nettools {

// Starts pinging at once. The parent, when given, owns the returned service.
QVDPingServices* QVDPingServices::startPingAddress(const QString& address,
                                                   CallbackHandler callbackHandler,
                                                   QObject* parent) {
    auto* services = new QVDPingServices(address, parent);
    services->setCallbackHandler(std::move(callbackHandler));
    services->startPing();
    return services;
}

QVDPingServices::QVDPingServices(const QString& address, QObject* parent)
    : QObject(parent), m_address(address) {
    // The pinger is a child of this object, so it goes with it.
    m_simplePing = new QVSimplePing(address, this);
    m_simplePing->setAddressStyle(QVSimplePingAddressStyleAny);
    m_simplePing->setDelegate(this);
    _pingItems.reserve(10);
}

// The delayed timeout and reping timers are withdrawn first, and the pinger is detached before it
// is stopped, so nothing calls back into this object as it is destroyed.
QVDPingServices::~QVDPingServices() {
    withdrawPending();
    m_simplePing->setDelegate(nullptr);
    m_simplePing->stop();
}

// Raising m_run marks a new run, so a report() still running from the previous run returns false.
void QVDPingServices::startPing() {
    _repingTimes = 0;
    _hasStarted = false;
    _pingItems.clear();
    m_runOpen = true;
    ++m_run;
    m_simplePing->start();
}

void QVDPingServices::reping() {
    // Every request resolves anew and uses a fresh socket.
    m_simplePing->stop();
    m_simplePing->start();
}

// The loop walks backward so removeAt cannot shift entries not yet visited. It drops entries whose
// timer was deleted or is no longer valid.
void QVDPingServices::dropFiredTimers() {
    for (qsizetype i = m_repingTimers.size() - 1; i >= 0; --i) {
        platform::Timer* timer = m_repingTimers[i];
        if (timer && timer->isValid()) continue;
        if (timer) timer->deleteLater();
        m_repingTimers.removeAt(i);
    }
}

// Cancels the delayed timeout and invalidates every reping timer, so neither fires after a cancel,
// a failure or destruction.
void QVDPingServices::withdrawPending() {
    platform::cancelPreviousPerformRequests(this);
    for (const QPointer<platform::Timer>& timer : std::as_const(m_repingTimers)) {
        if (!timer) continue;
        timer->invalidate();
        timer->deleteLater();
    }
    m_repingTimers.clear();
}

// Returns true when there is no handler. It returns false when the handler deleted the service,
// closed the run or started a new one, and callers then stop. The local copy keeps the handler
// alive even if it replaces itself.
bool QVDPingServices::report(const QVDPingItem& item, bool withList) {
    if (!m_callbackHandler) return true;
    QPointer<QVDPingServices> self(this);
    const quint64 run = m_run;
    auto handler = m_callbackHandler;  // the handler may replace itself or delete the service
    handler(item, withList ? std::optional<QList<QVDPingItem>>(_pingItems) : std::nullopt);
    // A handler that cancelled (or restarted) the run leaves nothing for this one to do.
    return !self.isNull() && m_runOpen && m_run == run;
}

// Safe to call repeatedly: only the first call on an open run appends and reports Finished.
void QVDPingServices::cancel() {
    withdrawPending();
    m_simplePing->stop();
    // A run reports its end once; cancelling a finished or never started run reports nothing.
    if (!m_runOpen) return;
    m_runOpen = false;
    QVDPingItem item;
    item.status = QVDPingItemStatusFinished;
    _pingItems.append(item);
    report(item, true);
}

// The timed-out sequence is the last one sent. Stopping the pinger keeps a late reply from being
// handled for this request.
void QVDPingServices::_timeoutActionFired() {
    QVDPingItem item;
    item.ICMPSequence = _sequenceNumber;
    item.originalAddress = m_address;
    item.status = QVDPingItemStatusTimedOut;
    m_simplePing->stop();
    _handlePingItem(item);
}

// Only Replied and TimedOut items enter the list; SendFailed and UnexpectedPacket items are
// reported but not recorded. If m_maximumPingTimes were 3, the first two events each schedule a
// reping and the third ends the run with Finished.
void QVDPingServices::_handlePingItem(const QVDPingItem& item) {
    if (item.status == QVDPingItemStatusReplied || item.status == QVDPingItemStatusTimedOut)
        _pingItems.append(item);
    if (_repingTimes < m_maximumPingTimes - 1) {
        if (!report(item, true)) return;
        ++_repingTimes;
        QPointer<QVDPingServices> self(this);
        // Common modes: the pause runs on while a scroll view is dragged.
        auto* timer = platform::Timer::scheduled(
            m_repingInterval, false,
            [self] {
                if (!self) return;
                self->dropFiredTimers();
                self->reping();
            },
            platform::RunLoopMode::Common, this);
        // A fired timer is removed by dropFiredTimers at the next reping.
        m_repingTimers.append(timer);
    } else {
        if (!report(item, true)) return;
        cancel();
    }
}

void QVDPingServices::qv_simplePing_didStartWithAddress(QVSimplePing* pinger,
                                                        const QByteArray& address) {
    Q_UNUSED(address);
    const QByteArray packet = pinger->packetWithPingData();
    // Started is reported once per run and without the list; each reping reaches this callback
    // again and only re-arms the timeout and sends.
    if (!_hasStarted) {
        QVDPingItem item;
        item.IPAddress = pinger->IPAddress();
        item.originalAddress = m_address;
        // The packet's size less 8 is reported, so a 64-byte packet shows 56.
        item.dateBytesLength = quint64(packet.size() - 8);
        item.status = QVDPingItemStatusStarted;
        _hasStarted = true;
        if (!report(item, false)) return;
    }
    // The delay is given in seconds, so a timeout of 1000 ms arms 1.0 s. Unlike the reping timer,
    // it runs in the default mode only.
    platform::performAfterDelay(
        this, m_timeoutMilliseconds / 1000.0, [this] { _timeoutActionFired(); },
        platform::RunLoopMode::Default);
    pinger->sendPacket(packet);
}

void QVDPingServices::qv_simplePing_didSendPacket_sequenceNumber(QVSimplePing* pinger,
                                                                 const QByteArray& packet,
                                                                 quint16 sequenceNumber) {
    Q_UNUSED(pinger);
    Q_UNUSED(packet);
    // Kept so that timeout and unexpected-packet items can name the last sequence sent.
    _sequenceNumber = sequenceNumber;
}

void QVDPingServices::qv_simplePing_didFailToSendPacket_sequenceNumber_error(
    QVSimplePing* pinger, const QByteArray& packet, quint16 sequenceNumber,
    const platform::Error& error) {
    Q_UNUSED(packet);
    Q_UNUSED(error);
    // The pending timeout is cancelled so it cannot also fire for this request.
    platform::cancelPreviousPerformRequests(this);
    _sequenceNumber = sequenceNumber;
    QVDPingItem item;
    item.ICMPSequence = sequenceNumber;
    item.originalAddress = m_address;
    item.IPAddress = pinger->IPAddress();
    item.status = QVDPingItemStatusSendFailed;
    _handlePingItem(item);
}

void QVDPingServices::
    qv_simplePing_didReceivePingResponsePacket_timeToLive_sequenceNumber_timeElapsed(
        QVSimplePing* pinger, const QByteArray& packet, qint64 timeToLive, quint16 sequenceNumber,
        double timeElapsed) {
    platform::cancelPreviousPerformRequests(this);
    QVDPingItem item;
    item.IPAddress = pinger->IPAddress();
    // Unlike Started, the whole received packet size is reported.
    item.dateBytesLength = quint64(packet.size());
    item.timeToLive = timeToLive;
    // The elapsed time arrives in seconds; 0.0123 becomes 12.3 ms.
    item.timeMilliseconds = timeElapsed * 1000.0;
    item.ICMPSequence = sequenceNumber;
    item.originalAddress = m_address;
    item.status = QVDPingItemStatusReplied;
    _handlePingItem(item);
}

void QVDPingServices::qv_simplePing_didReceiveUnexpectedPacket(QVSimplePing* pinger,
                                                               const QByteArray& packet) {
    Q_UNUSED(packet);
    platform::cancelPreviousPerformRequests(this);
    QVDPingItem item;
    item.ICMPSequence = _sequenceNumber;
    item.originalAddress = m_address;
    item.IPAddress = pinger->IPAddress();
    item.status = QVDPingItemStatusUnexpectedPacket;
    _handlePingItem(item);
}

void QVDPingServices::qv_simplePing_didFailWithError(QVSimplePing* pinger,
                                                     const platform::Error& error) {
    Q_UNUSED(error);
    withdrawPending();
    pinger->stop();
    QVDPingItem failed;
    failed.originalAddress = m_address;
    failed.status = QVDPingItemStatusError;
    // A handler that ended the run here gets no Finished item.
    if (!report(failed, true)) return;
    QVDPingItem finished;
    finished.originalAddress = m_address;
    // Falls back to the host name when no address was resolved.
    finished.IPAddress = pinger->IPAddress().isNull() ? pinger->hostName() : pinger->IPAddress();
    finished.status = QVDPingItemStatusFinished;
    _pingItems.append(finished);
    // The run is closed directly rather than through cancel, so a later cancel() reports nothing
    // more.
    m_runOpen = false;
    report(finished, true);
}

}  // namespace nettools
