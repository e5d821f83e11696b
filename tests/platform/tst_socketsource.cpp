/*
 * Checks that socket sources, host lookups and delayed performs report on the main run loop, and
 * how the loop's tracking mode holds their reports. Each socket test sends real datagrams over
 * loopback through UdpPair and reads them in the callback with readOne. While tracking is on,
 * reports wait; turning it off delivers what waited at once, before setTracking returns, unless
 * the source was invalidated or the lookup cancelled first. cleanup turns tracking off after every
 * test, so that a test that fails while holding cannot hold the next one's reports.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>

#include "platform/foundation/HostResolver.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SocketSource.h"

using namespace platform;

namespace {
// A bound UDP socket on loopback and a sender aimed at it.
struct UdpPair {
    int receiver = -1;
    int sender = -1;
    sockaddr_in address{};
    UdpPair() {
        // Non-blocking, so that a read in a callback with nothing waiting returns at once instead
        // of stalling the run loop.
        receiver = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sender = ::socket(AF_INET, SOCK_DGRAM, 0);
        address.sin_family = AF_INET;
        // The port is left at zero, so bind lets the system pick a free one; getsockname then
        // writes the chosen port back into address, which send uses as the destination.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
    }
    // Only the sender is closed here: the receiver goes to a SocketSource, and
    // invalidationClosesTheDescriptor expects invalidation to close it.
    ~UdpPair() { ::close(sender); }
    void send(const char* text) {
        ::sendto(sender, text, strlen(text), 0, reinterpret_cast<sockaddr*>(&address),
                 sizeof(address));
    }
};

// Reads one datagram of up to 64 bytes, the rest of a longer one being dropped by recv; nothing
// waiting or an error gives an empty array.
QByteArray readOne(int fd) {
    char buffer[64];
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}
}  // namespace

class TestSocketSource : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { RunLoop::main()->setTracking(false); }

    void reportsEachDatagram() {
        UdpPair udp;
        QList<QByteArray> read;
        SocketSource source(udp.receiver,
                            [&](SocketSource* s) { read << readOne(s->descriptor()); });
        udp.send("one");
        udp.send("two");
        // Two datagrams stay two reports, each reading one, so the list keeps their order.
        QTRY_COMPARE(read, QList<QByteArray>({"one", "two"}));
    }

    void heldWhileTrackingThenDeliveredOnce() {
        UdpPair udp;
        int reports = 0;
        QList<QByteArray> read;
        SocketSource source(udp.receiver, [&](SocketSource* s) {
            ++reports;
            read << readOne(s->descriptor());
        });
        RunLoop::main()->setTracking(true);
        udp.send("held");
        QTest::qWait(100);
        QCOMPARE(reports, 0);
        RunLoop::main()->setTracking(false);
        // Checked with no wait after setTracking(false): the held report is delivered inside that
        // call, and only once.
        QCOMPARE(reports, 1);
        QCOMPARE(read, QList<QByteArray>({"held"}));
    }

    void invalidationClosesTheDescriptor() {
        UdpPair udp;
        const int fd = udp.receiver;
        int reports = 0;
        auto* source = new SocketSource(fd, [&](SocketSource* s) {
            ++reports;
            s->invalidate();  // inside the callback
            // The source deletes itself from its own callback, so the pointer below is never used
            // again.
            delete s;
        });
        udp.send("x");
        QTRY_COMPARE(reports, 1);
        // A closed descriptor makes fcntl fail with EBADF, which shows the invalidation closed it.
        QCOMPARE(fcntl(fd, F_GETFD), -1);
        QCOMPARE(errno, EBADF);
        Q_UNUSED(source);
    }

    void invalidatedWhileHeldIsNotReported() {
        UdpPair udp;
        int reports = 0;
        SocketSource source(udp.receiver, [&](SocketSource*) { ++reports; });
        RunLoop::main()->setTracking(true);
        udp.send("x");
        QTest::qWait(50);
        source.invalidate();
        // The datagram was already waiting when the source was invalidated, yet ending tracking
        // must not report it.
        QVERIFY(!source.isValid());
        RunLoop::main()->setTracking(false);
        QCOMPARE(reports, 0);
    }

    void resolvesOnTheMainLoop() {
        HostResolver resolver(QStringLiteral("127.0.0.1"));
        // Set to an error beforehand, so that a None domain afterwards can only come from the
        // callback.
        StreamError result{StreamErrorDomain::Posix, -1};
        bool onMain = false;
        int calls = 0;
        QVERIFY(resolver.start([&](HostResolver*, const StreamError& e) {
            ++calls;
            result = e;
            onMain = isMainThread();
        }));
        QTRY_COMPARE(calls, 1);
        QVERIFY(onMain);
        QCOMPARE(result.domain, StreamErrorDomain::None);
        QVERIFY(resolver.hasBeenResolved());
        // A numeric IPv4 literal resolves to exactly one address, stored as the raw bytes of a
        // sockaddr_in.
        QCOMPARE(resolver.addresses().size(), 1);
        const QByteArray a = resolver.addresses().first();
        QCOMPARE(a.size(), int(sizeof(sockaddr_in)));
        QCOMPARE(reinterpret_cast<const sockaddr_in*>(a.constData())->sin_family,
                 sa_family_t(AF_INET));
    }

    void resolutionHeldWhileTrackingAndCancellable() {
        HostResolver held(QStringLiteral("::1"));
        HostResolver cancelled(QStringLiteral("::1"));
        QStringList log;
        RunLoop::main()->setTracking(true);
        held.start([&](HostResolver*, const StreamError&) { log << "held"; });
        cancelled.start([&](HostResolver*, const StreamError&) { log << "cancelled"; });
        QTest::qWait(100);
        QVERIFY(log.isEmpty());
        // Cancelled while its report is still held: only the other one may come when tracking
        // ends.
        cancelled.cancel();
        RunLoop::main()->setTracking(false);
        QCOMPARE(log, QStringList({"held"}));
        // The extra wait shows the cancelled report was dropped, not just delivered later.
        QTest::qWait(50);
        QCOMPARE(log, QStringList({"held"}));
    }

    void lookupErrorCarriesItsNumber() {
        // An empty name fails inside the resolver, without asking any name server.
        HostResolver resolver{QString()};
        StreamError result;
        bool done = false;
        resolver.start([&](HostResolver*, const StreamError& e) {
            result = e;
            done = true;
        });
        QTRY_VERIFY(done);
        QCOMPARE(result.domain, StreamErrorDomain::AddressLookup);
        QVERIFY(result.error != 0);
        QVERIFY(!resolver.hasBeenResolved());
    }

    void withdrawnPerformStaysWithdrawnWhileHeld() {
        // A delayed perform whose time comes during tracking can still be withdrawn until it runs.
        QObject target;
        int fired = 0;
        RunLoop::main()->setTracking(true);
        performAfterDelay(
            &target, 0.01, [&] { ++fired; }, RunLoopMode::Default);
        // 60 ms is well past the 10 ms delay, so the perform is due but held by tracking when it
        // is withdrawn.
        QTest::qWait(60);
        cancelPreviousPerformRequests(&target);
        RunLoop::main()->setTracking(false);
        QCOMPARE(fired, 0);
        // A new perform on the same target still fires, once, after the earlier withdrawal.
        performAfterDelay(
            &target, 0.01, [&] { ++fired; }, RunLoopMode::Default);
        QTRY_COMPARE(fired, 1);
    }
};

QTEST_GUILESS_MAIN(TestSocketSource)
#include "tst_socketsource.moc"
