/*
 * Drives the stream pair over real loopback TCP against a peers::TesterDevice that is started once
 * for the whole class. Client opens both streams on the main run loop, writes one command and logs
 * every event it receives. The tests then check the device's command log, the reply bytes, the
 * order of events, the stream status, run-loop scheduling and the process's count of open
 * descriptors. init resets the device's replies and its command log before each test, so every
 * test starts from the default replies.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QtTest>

#include "peers/TesterDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/StreamPair.h"

using namespace platform;

namespace {

// Counts the entries in /proc/self/fd. Tests compare the count before and after a connection to
// show that its socket was released.
int openDescriptors() {
    return int(QDir("/proc/self/fd").entryList(QDir::Files).size());
}

// A free port nobody listens on: bound once, then given back.
int refusedPort() {
    // Binding to port 0 lets the kernel pick a free loopback port. getsockname reads it back and
    // closing the socket frees it again, so a connect to that port is refused unless something
    // else takes it in the meantime.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// One command on one connection, as the tester screen sends it; records what comes back.
struct Client : StreamDelegate {
    std::shared_ptr<InputStream> in;
    std::shared_ptr<OutputStream> out;
    // Holds one entry per event, "in:" or "out:" plus the kind of event, in the order the events
    // arrived.
    QStringList events;
    // Each element is the result of one read call, so its size shows how much a single
    // HasBytesAvailable event took.
    QList<QByteArray> reads;
    bool ended = false;

    // The command is written right after open(), while the input is still Opening (as
    // commandOutReplyInThenEnd checks), so nothing here waits for OpenCompleted.
    void send(int port, const QByteArray& command) {
        getStreamsToHost("127.0.0.1", port, &in, &out);
        for (Stream* s : {static_cast<Stream*>(in.get()), static_cast<Stream*>(out.get())}) {
            s->setDelegate(this);
            s->scheduleInRunLoop(RunLoop::main(), RunLoopMode::Default);
        }
        in->open();
        out->open();
        out->write(command.constData(), command.size());
    }

    void stream_handleEvent(Stream* s, StreamEvent e) override {
        const QString side = s->isInput() ? "in:" : "out:";
        switch (e) {
            case StreamEvent::OpenCompleted:
                events << side + "open";
                break;
            case StreamEvent::HasBytesAvailable: {
                events << side + "bytes";
                char buf[1024];
                // Reads at most 1024 bytes per event, so a longer reply arrives over several
                // events; readTakesAtMost1024Bytes relies on this.
                const qint64 n = static_cast<InputStream*>(s)->read(buf, sizeof buf);
                if (n > 0) reads << QByteArray(buf, n);
                break;
            }
            case StreamEvent::HasSpaceAvailable:
                events << side + "space";
                break;
            case StreamEvent::ErrorOccurred:
                events << side + "error";
                break;
            // An end on either side closes and unschedules both streams, and the partner is
            // fetched before s is closed. Closing both sides is what releases the descriptor in
            // commandOutReplyInThenEnd.
            case StreamEvent::EndEncountered: {
                events << side + "end";
                ended = true;
                auto other = s->partner();
                s->close();
                s->removeFromRunLoop(RunLoop::main(), RunLoopMode::Default);
                other->close();
                other->removeFromRunLoop(RunLoop::main(), RunLoopMode::Default);
                break;
            }
            case StreamEvent::None:
                break;
        }
    }
    // Joins all the reads, so the result does not depend on how the reply was split.
    QByteArray received() const { return reads.join(); }
};

}  // namespace

class TestStreamPair : public QObject {
    Q_OBJECT
    peers::TesterDevice device;
    int port = -1;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Port 0 makes the device listen on a port it picks itself, and start returns that port.
        port = device.start("127.0.0.1", 0);
        QVERIFY(port > 0);
    }
    void cleanupTestCase() { device.stop(); }
    void init() {
        // Resets both replies to their defaults and empties the command log, so no test sees
        // another test's replies or commands.
        device.setReply("Info", std::nullopt);
        device.setReply("login", std::nullopt);
        device.clearCommands();
    }

    void commandOutReplyInThenEnd() {
        const int before = openDescriptors();
        Client c;
        c.send(port, "Info");
        QCOMPARE(c.in->streamStatus(), StreamStatus::Opening);
        QTRY_VERIFY(c.ended);
        QCOMPARE(device.commands(), std::vector<std::string>{"Info"});
        QCOMPARE(c.received(), QByteArray::fromStdString(peers::TesterDevice::infoEnvelope(
                                   peers::TesterDevice::defaultInfoJson())));
        QVERIFY(c.events.contains("in:open"));
        QVERIFY(c.events.contains("out:open"));
        QCOMPARE(c.events.last(), QString("in:end"));
        QVERIFY(c.events.indexOf("in:bytes") < c.events.indexOf("in:end"));
        QCOMPARE(c.in->streamStatus(), StreamStatus::Closed);
        QVERIFY(!c.in->isScheduled());
        QCOMPARE(openDescriptors(), before);  // closing both sides lets the socket go
    }

    void readTakesAtMost1024Bytes() {
        QVERIFY(device.applyScript("info-1500"));
        Client c;
        c.send(port, "Info");
        QTRY_VERIFY(c.ended);
        // A 1500-byte reply cannot fit in one 1024-byte read, so at least two reads come, for
        // example 1024 and then 476. Each read must stay within the buffer, and together they must
        // total 1500.
        QVERIFY(c.reads.size() >= 2);
        for (const QByteArray& r : c.reads) QVERIFY(r.size() <= 1024);
        QCOMPARE(c.received().size(), 1500);
    }

    void connectionsAreIndependent() {
        // The true field makes the device hold the login reply until release(). This keeps the
        // first connection open while the second one is served in full.
        device.setReply("login", peers::TesterDevice::Reply{{"Ok"}, true});
        Client held, quick;
        held.send(port, "User=admin/Password=80697");
        // Waits until the device has taken the login command before the second connection starts,
        // so the order of the two connections is fixed.
        QTRY_COMPARE(device.commands().size(), size_t(1));
        quick.send(port, "Info");
        QTRY_VERIFY(quick.ended);
        QVERIFY(!held.ended);
        QCOMPARE(held.in->streamStatus(), StreamStatus::Open);
        device.release();
        QTRY_VERIFY(held.ended);
        QCOMPARE(held.received(), QByteArray("Ok"));
        QVERIFY(quick.received().startsWith("KVTIPC-INFO-1{"));
    }

    void refusedConnectionIsReportedAndReleased() {
        const int before = openDescriptors();
        std::weak_ptr<InputStream> weakIn;
        {
            // The scope ends the Client, so weakIn can then show whether anything else still holds
            // the failed stream.
            Client c;
            c.send(refusedPort(), "Info");
            weakIn = c.in;
            QTRY_VERIFY(c.events.contains("in:error"));
            QVERIFY(c.events.contains("out:error"));
            // Errors are not ends, so the delegate closes nothing here. Even so, the stream leaves
            // the run loop by itself, and a write to the failed output returns -1.
            QVERIFY(!c.ended);
            QTRY_VERIFY(!c.in->isScheduled());
            QCOMPARE(c.out->write("x", 1), qint64(-1));
        }
        // Nobody holds the failed pair any more, and its descriptor is gone.
        QVERIFY(weakIn.expired());
        QCOMPARE(openDescriptors(), before);
    }

    void endWithoutDelegateStillCloses() {
        const int before = openDescriptors();
        std::weak_ptr<InputStream> weakIn;
        {
            auto c = std::make_unique<Client>();
            c->send(port, "Stop");
            weakIn = c->in;
            // Only the run loop holds the pair now. weakIn is still live right after this point
            // and expires only once the device's end has been handled and the pair has closed.
            c.reset();  // the delegate and its references go; the run loop keeps the pair
        }
        QVERIFY(!weakIn.expired());
        QTRY_VERIFY(weakIn.expired());
        QTRY_COMPARE(device.openConnections(), 0);
        QTRY_COMPARE(openDescriptors(), before);
    }

    void eventsWaitWhileTracking() {
        // With tracking on, the main run loop holds back stream events, so processEvents below
        // delivers none until tracking is turned off again.
        RunLoop::main()->setTracking(true);
        Client c;
        c.send(port, "Info");
        QTRY_COMPARE(device.commands().size(), size_t(1));
        // The device has answered and closed its side: the reply lies in our socket, held back.
        QTRY_COMPARE(device.openConnections(), 0);
        QCoreApplication::processEvents();
        QVERIFY(c.events.isEmpty());
        RunLoop::main()->setTracking(false);
        QTRY_VERIFY(c.ended);
        QVERIFY(!c.reads.isEmpty());
    }
};

// The QTRY_ macros spin the Qt event loop, which needs the core application that this macro
// creates.
QTEST_GUILESS_MAIN(TestStreamPair)
#include "tst_streampair.moc"
