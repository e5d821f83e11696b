/*
 * Drives the ping service end to end. Each test starts a run against a loopback or prepared host,
 * records every item the callback handler receives together with its arrival time, and compares
 * the order of statuses and the sizes of the kept lists with what the run must produce. The Run
 * recorder's onItem hook lets a test act from inside the handler: cancel, delete the service,
 * inject a datagram into the engine or turn on main-loop tracking, which checks reentrancy and how
 * timers behave while tracking. Tests that need ICMP or the prepared network skip through the
 * PINGTEST_REQUIRE macros. cleanup turns tracking off after every test.
 */
#include <QElapsedTimer>
#include <QtTest>
#include <memory>

#include "PingTestNetwork.h"
#include "nettools/QVDPingServices.h"
#include "platform/foundation/RunLoop.h"

using namespace nettools;

namespace {

// The pause between requests, shortened so that a run of four takes a fraction of a second.
constexpr double kPause = 0.05;

// Everything the handler was given, with the time of each call.
struct Run {
    // One handler call: the item, the list passed with it (absent for the starting item in these
    // runs), and the milliseconds since the Run was made.
    struct Call {
        QVDPingItem item;
        std::optional<QList<QVDPingItem>> items;
        qint64 atMs;
    };
    QList<Call> calls;
    QElapsedTimer clock;
    // Runs after the call has been recorded, so inside it calls.size() already counts the current
    // item.
    std::function<void(const QVDPingItem&)> onItem;

    // The clock starts with the Run, so atMs values count from the start of the test body.
    Run() { clock.start(); }
    QVDPingServices::CallbackHandler handler() {
        // The lambda captures this, so the Run must outlive every service given this handler; each
        // test declares its Run before the owner object, so the services are destroyed first.
        return [this](const QVDPingItem& item, const std::optional<QList<QVDPingItem>>& items) {
            calls.append({item, items, clock.elapsed()});
            if (onItem) onItem(item);
        };
    }
    QList<qint64> statuses() const {
        QList<qint64> s;
        for (const Call& c : calls) s << c.item.status;
        return s;
    }
    QList<int> listSizes() const {
        QList<int> s;
        // -1 marks a call made without a list, which keeps it apart from an empty list.
        for (const Call& c : calls) s << (c.items ? int(c.items->size()) : -1);
        return s;
    }
    bool finished() const {
        // A run counts as over once its last recorded item is the finishing one; the QTRY waits
        // below poll this.
        return !calls.isEmpty() && calls.last().item.status == QVDPingItemStatusFinished;
    }
};

// Sets the short pause and the recording handler before any start, so a test can still change
// limits and then call startPing itself.
QVDPingServices* makeServices(const QString& address, Run& run, QObject* parent) {
    auto* services = new QVDPingServices(address, parent);
    services->setRepingInterval(kPause);
    services->setCallbackHandler(run.handler());
    return services;
}

}  // namespace

class TestQVDPingServices : public QObject {
    Q_OBJECT
    std::unique_ptr<pingtest::TestNetwork> m_network;

private slots:
    void initTestCase() { m_network = std::make_unique<pingtest::TestNetwork>(55); }
    void cleanupTestCase() { m_network.reset(); }
    // Several tests switch tracking on from inside the handler; turning it off here keeps a failed
    // test from holding back events in the tests after it.
    void cleanup() { platform::RunLoop::main()->setTracking(false); }

    void defaults() {
        QVDPingServices services(QStringLiteral("127.0.0.1"));
        // Defaults: a 500 ms time-out, four requests, a one-second pause, and an engine for the
        // same address with no family preference that reports to the service itself.
        QCOMPARE(services.timeoutMilliseconds(), 500.0);
        QCOMPARE(services.maximumPingTimes(), qint64(4));
        QCOMPARE(services.repingInterval(), 1.0);
        QCOMPARE(services.address(), QStringLiteral("127.0.0.1"));
        QCOMPARE(services.simplePing()->hostName(), QStringLiteral("127.0.0.1"));
        QCOMPARE(services.simplePing()->addressStyle(), QVSimplePingAddressStyleAny);
        QCOMPARE(services.simplePing()->delegate(), &services);
        int calls = 0;
        services.setCallbackHandler([&](const QVDPingItem&, const auto&) { ++calls; });
        services.cancel();  // nothing started, nothing to end
        QCOMPARE(calls, 0);
    }

    void fourReplies_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("timeToLive");
        QTest::newRow("IPv4") << "127.0.0.1" << qint64(64);
        // Loopback IPv6 replies report no time to live here, so 0 is expected.
        QTest::newRow("IPv6") << "::1" << qint64(0);
    }
    void fourReplies() {
        QFETCH(QString, host);
        QFETCH(qint64, timeToLive);
        PINGTEST_REQUIRE_ICMP();
        Run run;
        QObject owner;
        // The pause is shortened only after the static start has begun the run; the gap check
        // below asks only for at least the short pause.
        auto* services = QVDPingServices::startPingAddress(host, run.handler(), &owner);
        services->setRepingInterval(kPause);
        QTRY_VERIFY(run.finished());
        QCOMPARE(run.statuses(), QList<qint64>({0, 2, 2, 2, 2, 6}));
        // Each list carries every kept item up to and including the current one, so the sizes grow
        // by one per call, and the starting item has none.
        QCOMPARE(run.listSizes(), QList<int>({-1, 1, 2, 3, 4, 5}));

        const QVDPingItem& started = run.calls[0].item;
        QCOMPARE(started.IPAddress, host);
        QCOMPARE(started.originalAddress, host);
        QCOMPARE(started.dateBytesLength, quint64(56));
        QCOMPARE(started.description(), QStringLiteral("PING %1 (%1): 56 data bytes").arg(host));

        // Sequence numbers continue from the engine's counter, so the test takes the first one it
        // sees and expects the next three in order, wrapped through quint16 as a 16-bit counter
        // would wrap.
        const quint16 first = quint16(run.calls[1].item.ICMPSequence);
        for (int i = 1; i <= 4; ++i) {
            const QVDPingItem& reply = run.calls[i].item;
            QCOMPARE(reply.IPAddress, host);
            QCOMPARE(reply.originalAddress, host);
            QCOMPARE(reply.dateBytesLength, quint64(64));
            QCOMPARE(reply.timeToLive, timeToLive);
            QCOMPARE(reply.ICMPSequence, qint64(quint16(first + i - 1)));
            QVERIFY(reply.timeMilliseconds > 0 && reply.timeMilliseconds < 500);
            // Each list is a copy that ends with the item itself.
            QCOMPARE(run.calls[i].items->last().ICMPSequence, reply.ICMPSequence);
            // Replies must be at least one pause apart; 5 ms of slack absorbs timer rounding.
            if (i > 1)
                QVERIFY(run.calls[i].atMs - run.calls[i - 1].atMs >= qint64(kPause * 1000) - 5);
        }
        // The final list ends with the finishing item, whose originalAddress is null; the
        // statistics still name the host, which only the replies carry.
        const QList<QVDPingItem> last = *run.calls[5].items;
        QCOMPARE(last.last().status, QVDPingItemStatusFinished);
        QVERIFY(last.last().originalAddress.isNull());
        QCOMPARE(QVDPingItem::statisticsWithPingItems(last),
                 QStringLiteral("--- %1 ping statistics ---\n4 packets transmitted, 4 packets "
                                "received, 0% packet loss\n")
                     .arg(host));
        // Finished: the engine is stopped and nothing is pending any more.
        QVERIFY(!services->simplePing()->socket());
        // Three pauses pass with no new call, which shows that nothing is sent after the finish.
        QTest::qWait(int(kPause * 3000));
        QCOMPARE(run.calls.size(), 6);
    }

    void singleRequest() {
        PINGTEST_REQUIRE_ICMP();
        Run run;
        QObject owner;
        auto* services = makeServices(QStringLiteral("127.0.0.1"), run, &owner);
        services->setMaximumPingTimes(1);
        services->startPing();
        QTRY_VERIFY(run.finished());
        QCOMPARE(run.statuses(), QList<qint64>({0, 2, 6}));

        // A new run on the same service starts afresh and keeps counting sequence numbers.
        const qint64 sequence = run.calls[1].item.ICMPSequence;
        // Clearing the record leaves the service untouched, so the second run is checked against a
        // clean list.
        run.calls.clear();
        services->startPing();
        QTRY_VERIFY(run.finished());
        QCOMPARE(run.statuses(), QList<qint64>({0, 2, 6}));
        QCOMPARE(run.listSizes(), QList<int>({-1, 1, 2}));
        // The engine's counter is not reset between runs, so the second run's reply follows the
        // first run's by one.
        QCOMPARE(run.calls[1].item.ICMPSequence, sequence + 1);
    }

    void nameThatDoesNotResolve() {
        if (!pingtest::onlyLoopbackRoutes())
            QSKIP(
                "a failing name lookup would ask this machine's name server; it runs only "
                "where no route leaves the machine (scripts/test's namespace)");
        Run run;
        QObject owner;
        QVDPingServices::startPingAddress(QStringLiteral("no-such-host.invalid"), run.handler(),
                                          &owner);
        QTRY_VERIFY(run.finished());
        QCOMPARE(run.statuses(), QList<qint64>({5, 6}));
        // The error item comes with an empty list and the finishing item with a list of one, and
        // no start is reported when the lookup fails.
        QCOMPARE(run.listSizes(), QList<int>({0, 1}));
        QCOMPARE(run.calls[0].item.originalAddress, QStringLiteral("no-such-host.invalid"));
        QCOMPARE(run.calls[0].item.description(),
                 QStringLiteral("Can not ping to no-such-host.invalid"));
        // No address was chosen: the finishing item names the host.
        QCOMPARE(run.calls[1].item.IPAddress, QStringLiteral("no-such-host.invalid"));
        QCOMPARE(run.calls[1].item.originalAddress, QStringLiteral("no-such-host.invalid"));
    }

    void engineFailsAfterSomeReplies() {
        PINGTEST_REQUIRE_ICMP();
        Run run;
        QObject owner;
        auto* services = makeServices(QStringLiteral("127.0.0.1"), run, &owner);
        run.onItem = [&](const QVDPingItem& item) {
            // A 0-byte read on the second request ends the run with 5, then 6.
            if (item.status == QVDPingItemStatusReplied && run.calls.size() == 2) {
                // The zero-delay timer moves the failing read out of the handler call that
                // reported the reply.
                QTimer::singleShot(0, services, [services] {
                    services->simplePing()->handleReceivedData(QByteArray());
                });
            }
        };
        services->startPing();
        QTRY_VERIFY(run.finished());
        QCOMPARE(run.statuses(), QList<qint64>({0, 2, 5, 6}));
        // The error item's list still holds only the one reply, and the finishing item brings it
        // to two: error items are not kept.
        QCOMPARE(run.listSizes(), QList<int>({-1, 1, 1, 2}));
        // After the engine fails, the finishing item still carries the address that had been
        // chosen.
        QCOMPARE(run.calls[3].item.IPAddress, QStringLiteral("127.0.0.1"));
        // No further request follows the engine failure.
        QTest::qWait(int(kPause * 3000));
        QCOMPARE(run.calls.size(), 4);
    }

    void cancelInThePause() {
        PINGTEST_REQUIRE_ICMP();
        Run run;
        QObject owner;
        auto* services = makeServices(QStringLiteral("127.0.0.1"), run, &owner);
        // A 0.3 s pause leaves time to cancel after the first reply and before the next send.
        services->setRepingInterval(0.3);
        services->startPing();
        QTRY_COMPARE(run.calls.size(), 2);
        services->cancel();
        // cancel reports the finishing item before it returns, as these checks run without
        // waiting, and it stops the engine.
        QCOMPARE(run.statuses(), QList<qint64>({0, 2, 6}));
        QCOMPARE(run.listSizes(), QList<int>({-1, 1, 2}));
        QVERIFY(!services->simplePing()->socket());
        // 450 ms outlasts the 0.3 s pause, which shows that the pending re-ping was dropped.
        QTest::qWait(450);
        QCOMPARE(run.calls.size(), 3);
        // The run has ended: a further cancel reports nothing.
        services->cancel();
        QCOMPARE(run.calls.size(), 3);
    }

    void cancelWithARequestOpen() {
        PINGTEST_REQUIRE_ICMP();
        Run run;
        QObject owner;
        auto* services = makeServices(QStringLiteral("127.0.0.1"), run, &owner);
        // The 100 ms time-out would end the request within the 200 ms wait if tracking did not
        // hold it back.
        services->setTimeoutMilliseconds(100);
        // Tracking holds the reply (and the time-out) back, so the request stays open.
        run.onItem = [](const QVDPingItem& item) {
            if (item.status == QVDPingItemStatusStarted)
                platform::RunLoop::main()->setTracking(true);
        };
        services->startPing();
        QTRY_COMPARE(run.calls.size(), 1);
        QTest::qWait(200);
        services->cancel();
        // Tracking is cleared only after cancel, so any held reply or time-out is delivered after
        // the run has ended and must be ignored.
        platform::RunLoop::main()->setTracking(false);
        QTest::qWait(200);
        QCOMPARE(run.statuses(), QList<qint64>({0, 6}));
        // Only the finishing item follows the start, and its list holds just itself.
        QCOMPARE(run.listSizes(), QList<int>({-1, 1}));
    }

    void unexpectedPacketWhileARequestIsOpen() {
        PINGTEST_REQUIRE_ICMP();
        Run run;
        QObject owner;
        auto* services = makeServices(QStringLiteral("127.0.0.1"), run, &owner);
        services->setMaximumPingTimes(2);
        services->setRepingInterval(1.0);  // the real reply must land in the pause
        run.onItem = [&](const QVDPingItem& item) {
            if (item.status != QVDPingItemStatusStarted) return;
            platform::RunLoop::main()->setTracking(true);  // hold the real reply
            QTimer::singleShot(0, services, [services] {
                // The forged 64-byte datagram is read while the real reply is held back, and the
                // service reports it as unexpected.
                services->simplePing()->handleReceivedData(QByteArray(64, '\x45'), 64);
                platform::RunLoop::main()->setTracking(false);
            });
        };
        services->startPing();
        QTRY_VERIFY(run.finished());
        // The stray datagram costs a request and is not kept; the reply that lands in the
        // pause counts as the second request and ends the run.
        QCOMPARE(run.statuses(), QList<qint64>({0, 3, 2, 6}));
        QCOMPARE(run.listSizes(), QList<int>({-1, 0, 1, 2}));
        // The unexpected item carries the sequence of the request that was open, the same one the
        // real reply then answers.
        QCOMPARE(run.calls[1].item.ICMPSequence, run.calls[2].item.ICMPSequence);
        QCOMPARE(run.calls[1].item.IPAddress, QStringLiteral("127.0.0.1"));
    }

    void handlerDeletesTheService_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("deleteAt");
        QTest::addColumn<bool>("cancelAfterFirstReply");
        QTest::addColumn<QList<qint64>>("statuses");
        // deleteAt is compared with each item's status, and the service is deleted as soon as a
        // matching item arrives; statuses is everything the handler sees before the delete stops
        // the run.
        QTest::newRow("on a reply") << "127.0.0.1" << 2 << false << QList<qint64>{0, 2};
        QTest::newRow("on the natural end")
            << "127.0.0.1" << 6 << false << QList<qint64>{0, 2, 2, 2, 2, 6};
        QTest::newRow("on the end by cancel") << "127.0.0.1" << 6 << true << QList<qint64>{0, 2, 6};
        // With ::1 and the IPv4 style the engine fails before any start is reported, and deleting
        // on the error leaves no finishing item.
        QTest::newRow("on an engine error") << "::1" << 5 << false << QList<qint64>{5};
    }
    void handlerDeletesTheService() {
        QFETCH(QString, host);
        QFETCH(int, deleteAt);
        QFETCH(bool, cancelAfterFirstReply);
        QFETCH(QList<qint64>, statuses);
        PINGTEST_REQUIRE_ICMP();
        Run run;
        // No parent here: the handler's delete ends the service, and the QPointer turns null once
        // it runs.
        QPointer<QVDPingServices> services = makeServices(host, run, nullptr);
        // IPv4 only for ::1: the engine fails right after resolution.
        if (deleteAt == 5) services->simplePing()->setAddressStyle(QVSimplePingAddressStyleIPv4);
        run.onItem = [&](const QVDPingItem& item) {
            if (item.status == deleteAt)
                delete services.data();
            else if (cancelAfterFirstReply && item.status == QVDPingItemStatusReplied)
                QTimer::singleShot(0, services, [&] { services->cancel(); });
        };
        services->startPing();
        QTRY_VERIFY(services.isNull());
        // Waiting three pauses after the delete checks that no timer of the deleted service
        // reaches the handler again.
        QTest::qWait(int(kPause * 3000));
        QCOMPARE(run.statuses(), statuses);
    }

    void handlerCancelsTheRun_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QList<qint64>>("statuses");
        // cancelAt is compared with each item's status inside the handler; in every row the
        // finishing item comes right after the item that cancelled.
        QTest::newRow("on the start") << "127.0.0.1" << 0 << QList<qint64>{0, 6};
        QTest::newRow("on a reply") << "127.0.0.1" << 2 << QList<qint64>{0, 2, 6};
        QTest::newRow("on an engine error") << "::1" << 5 << QList<qint64>{5, 6};
    }
    void handlerCancelsTheRun() {
        QFETCH(QString, host);
        QFETCH(int, cancelAt);
        QFETCH(QList<qint64>, statuses);
        PINGTEST_REQUIRE_ICMP();
        Run run;
        QObject owner;
        auto* services = makeServices(host, run, &owner);
        // IPv4 only for ::1: the engine fails right after resolution.
        if (cancelAt == 5) services->simplePing()->setAddressStyle(QVSimplePingAddressStyleIPv4);
        run.onItem = [&](const QVDPingItem& item) {
            if (item.status == cancelAt) services->cancel();
        };
        services->startPing();
        QTRY_VERIFY(run.finished());
        // Nothing is sent or reported once the run is cancelled, whatever reported the item.
        QTest::qWait(int(kPause * 4000));
        QCOMPARE(run.statuses(), statuses);
        // Cancelling from inside the handler still stops the engine: no socket and no pending
        // lookup remain.
        QVERIFY(!services->simplePing()->socket());
        QVERIFY(!services->simplePing()->host());
    }

    void repingTimerRunsWhileTracking() {
        PINGTEST_REQUIRE_ICMP();
        Run run;
        QObject owner;
        auto* services = makeServices(QStringLiteral("127.0.0.1"), run, &owner);
        services->setMaximumPingTimes(2);
        // Tracking starts inside the first reply and stays on until the test clears it.
        run.onItem = [](const QVDPingItem& item) {
            if (item.status == QVDPingItemStatusReplied)
                platform::RunLoop::main()->setTracking(true);
        };
        services->startPing();
        QTRY_COMPARE(run.calls.size(), 2);
        // Start and first reply are recorded, and the open socket shows that the engine has not
        // been restarted yet.
        QVERIFY(services->simplePing()->socket());
        // The common-mode re-ping fires during the drag and restarts the engine; its
        // default-mode resolution waits for the drag to end.
        QTRY_VERIFY(services->simplePing()->host());
        QVERIFY(!services->simplePing()->socket());
        // While tracking, the held resolution reports nothing, so no new item appears.
        QTest::qWait(100);
        QCOMPARE(run.calls.size(), 2);
        // Dropping the hook first keeps the next reply from turning tracking back on.
        run.onItem = nullptr;
        platform::RunLoop::main()->setTracking(false);
        QTRY_VERIFY(run.finished());
        // The held request completes once tracking ends, which gives the second reply and then the
        // finish.
        QCOMPARE(run.statuses(), QList<qint64>({0, 2, 2, 6}));
    }

    void noReplies() {
        // Needs the prepared network, whose silent host never answers.
        PINGTEST_REQUIRE_NETWORK(*m_network);
        Run run;
        QObject owner;
        auto* services = makeServices(m_network->silentHost(), run, &owner);
        services->startPing();
        QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 10000);
        // Every request times out; time-out items are kept, so the lists still grow from 1 to 5.
        QCOMPARE(run.statuses(), QList<qint64>({0, 4, 4, 4, 4, 6}));
        QCOMPARE(run.listSizes(), QList<int>({-1, 1, 2, 3, 4, 5}));
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(run.calls[i].item.originalAddress, m_network->silentHost());
            // A timed-out item names the host it was meant for, but no replying address.
            QVERIFY(run.calls[i].item.IPAddress.isNull());
            QCOMPARE(run.calls[i].item.description(),
                     QStringLiteral("Request timeout for icmp_seq %1")
                         .arg(run.calls[i].item.ICMPSequence));
        }
        // Each time-out comes 0.5 s after its send, each send a pause after the previous item.
        const qint64 gap = run.calls[2].atMs - run.calls[1].atMs;
        // With a 500 ms time-out and a 50 ms pause the gap is about 550 ms; 10 ms of slack below
        // and a ceiling of 1500 ms allow for scheduling.
        QVERIFY2(gap >= 500 + qint64(kPause * 1000) - 10 && gap < 1500,
                 qPrintable(QString::number(gap)));
        // The first time-out cannot come sooner than 500 ms after the run began, less 10 ms of
        // slack.
        QVERIFY(run.calls[1].atMs >= 490);
        QCOMPARE(QVDPingItem::statisticsWithPingItems(*run.calls[5].items),
                 QStringLiteral("--- %1 ping statistics ---\n4 packets transmitted, 0 packets "
                                "received, 100% packet loss\n")
                     .arg(m_network->silentHost()));
    }

    void sendFailures() {
        PINGTEST_REQUIRE_NETWORK(*m_network);
        Run run;
        QObject owner;
        auto* services = makeServices(m_network->unreachableHost(), run, &owner);
        // The short time-out means that a time-out wrongly armed after a failed send would fire
        // inside the 200 ms wait at the end.
        services->setTimeoutMilliseconds(100);
        services->startPing();
        QTRY_VERIFY(run.finished());
        // No time-out follows a failed send; failures are not kept.
        QCOMPARE(run.statuses(), QList<qint64>({0, 1, 1, 1, 1, 6}));
        QCOMPARE(run.listSizes(), QList<int>({-1, 0, 0, 0, 0, 1}));
        // A send failure names the address it tried.
        QCOMPARE(run.calls[1].item.IPAddress, m_network->unreachableHost());
        // Each failed send still uses up a sequence number.
        QCOMPARE(run.calls[2].item.ICMPSequence, run.calls[1].item.ICMPSequence + 1);
        QTest::qWait(200);
        QCOMPARE(run.calls.size(), 6);
    }
};

// A core application supplies the event loop that the timers and sockets need, without a GUI.
QTEST_GUILESS_MAIN(TestQVDPingServices)
#include "tst_qvdpingservices.moc"
