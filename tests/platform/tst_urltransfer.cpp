/*
 * Checks UrlTransferSession's delegate callbacks against a local speed-test server and against raw
 * loopback sockets that stall or close early. Most tests build a shared Recorder, create a session
 * with it, make one download or upload task, resume it, call finishTasksAndInvalidate and then
 * wait for the single completion callback. Recorder adds up per-callback byte counts under its
 * mutex and keeps failure and cancellation in atomics, so the test thread can poll while callbacks
 * run on another thread. cleanup waits until no session is alive. Tests that change the server's
 * body size or rate set it back at their end.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpServer>
#include <QtTest>
#include <atomic>
#include <mutex>

#include "peers/SpeedTestServer.h"
#include "platform/foundation/UrlTransfer.h"
#include "support/TestApp.h"

using namespace platform;

namespace {

// Records what a session tells its delegate, from the delegate thread.
class Recorder : public UrlTransferDelegate {
public:
    // Guards written, sent, lastTotal and thread: callbacks change them on the delegate thread
    // while sum reads them on the test thread.
    std::mutex mutex;
    // One entry per callback, holding the bytes moved in that call, so the sum is the total moved
    // and the size is the number of reports.
    std::vector<qint64> written, sent;
    // Running total from the latest progress callback, upload or download; the finished-download
    // check compares the file size with it.
    qint64 lastTotal = 0;
    bool finishedToFile = false;
    bool fileExisted = false;
    // Incremented once per completion callback; every test expects exactly one, or none for a task
    // never resumed.
    std::atomic<int> completions{0};
    std::atomic<bool> failed{false}, cancelled{false};
    qint64 cancelAfter = -1;  // cancel the task from its callback once this much has moved
    // Thread of the latest download progress callback, compared with the test thread.
    std::thread::id thread;

    void URLSession_downloadTask_didWriteData_totalBytesWritten_totalBytesExpectedToWrite(
        UrlTransferSession*, UrlTransferTask* task, qint64 n, qint64 total, qint64) override {
        std::lock_guard lock(mutex);
        thread = std::this_thread::get_id();
        written.push_back(n);
        lastTotal = total;
        // Cancelling from inside the callback, once the running total reaches cancelAfter, must
        // still yield a completion flagged as cancelled.
        if (cancelAfter >= 0 && total >= cancelAfter) task->cancel();
    }
    void URLSession_downloadTask_didFinishDownloadingToURL(UrlTransferSession*, UrlTransferTask*,
                                                           const QString& location) override {
        finishedToFile = true;
        // True only when the file at location holds exactly the last reported total.
        // QFileInfo::size gives 0 for a missing file, so that case passes only if the total is 0.
        fileExisted = QFileInfo(location).size() == lastTotal;
    }
    void URLSession_task_didSendBodyData_totalBytesSent_totalBytesExpectedToSend(
        UrlTransferSession*, UrlTransferTask* task, qint64 n, qint64 total, qint64) override {
        std::lock_guard lock(mutex);
        sent.push_back(n);
        lastTotal = total;
        if (cancelAfter >= 0 && total >= cancelAfter) task->cancel();
    }
    void URLSession_task_didCompleteWithError(UrlTransferSession*, UrlTransferTask*,
                                              const UrlTransferError* error) override {
        // A null error means success; cancelled needs both an error and its cancelled flag, so a
        // time-out or refused connection leaves failed set and cancelled clear.
        failed = error != nullptr;
        cancelled = error && error->cancelled;
        ++completions;
    }
    // Locks while summing, so it can run while callbacks still append.
    qint64 sum(const std::vector<qint64>& v) {
        std::lock_guard lock(mutex);
        qint64 s = 0;
        for (qint64 n : v) s += n;
        return s;
    }
};

}  // namespace

class TestUrlTransfer : public QObject {
    Q_OBJECT
    peers::SpeedTestServer m_server;
    QString m_base;

private slots:
    // The server starts once for all tests; m_base is the prefix for every request path sent to
    // it.
    void initTestCase() {
        testsupport::isolatePaths();
        QVERIFY(m_server.start() > 0);
        m_base = QString::fromStdString(m_server.baseUrl());
    }
    // Polls because a session can outlive its last completion briefly; each test must leave none
    // alive for the next one.
    void cleanup() { QTRY_COMPARE(UrlTransferSession::liveSessionCount(), 0); }

    void downloadReportsEveryWrite() {
        // 300 KiB, 307200 bytes: large enough that more than one write callback is expected.
        m_server.setBodySize(300 * 1024);
        auto rec = std::make_shared<Recorder>();
        auto session = UrlTransferSession::sessionWithDelegate(rec);
        UrlRequest req;
        req.url = QUrl(m_base + "/d/random4000x4000.jpg");
        auto task = session->downloadTaskWithRequest(req);
        task->resume();
        session->finishTasksAndInvalidate();
        QTRY_COMPARE(rec->completions.load(), 1);
        QVERIFY(!rec->failed);
        QCOMPARE(rec->sum(rec->written), qint64(300 * 1024));
        QVERIFY(rec->written.size() > 1);
        QVERIFY(rec->finishedToFile && rec->fileExisted);
        // Callbacks must come from a thread other than the test thread.
        QVERIFY(rec->thread != std::this_thread::get_id());
        QCOMPARE(task->statusCode(), 200L);
        QTRY_VERIFY(session->isInvalidated());
        QTRY_COMPARE(UrlTransferSession::liveSessionCount(), 0);
        // A count of 1 means only this test still holds the recorder.
        QCOMPARE(rec.use_count(), 1L);  // the invalidated session let its delegate go
        m_server.setBodySize(peers::SpeedTestServer::kDefaultBodySize);
    }

    void uploadReportsBytesSent() {
        auto rec = std::make_shared<Recorder>();
        auto session = UrlTransferSession::sessionWithDelegate(rec);
        UrlRequest req;
        req.url = QUrl(m_base + "/speedtest/upload.php");
        req.method = "POST";
        // 1 MiB of '1' bytes, so the server can check both the size and the content it received.
        const QByteArray body(1048576, '1');
        session->uploadTaskWithRequest(req, body)->resume();
        session->finishTasksAndInvalidate();
        QTRY_COMPARE(rec->completions.load(), 1);
        QVERIFY(!rec->failed);
        QCOMPARE(rec->sum(rec->sent), qint64(1048576));
        QCOMPARE(m_server.lastUploadSize(), 1048576ll);
        QVERIFY(m_server.lastUploadAllOnes());
    }

    void aFullSendBufferIsNotCountedAsSent() {
        // A receiver that never reads: its window closes, and the sender's kernel keeps what
        // curl hands it. Only what reached the receiver may count as sent.
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        const int small = 4096;
        // Set on the listener before listen, so the accepted connection gets the small receive
        // buffer and its window fills quickly.
        setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zeroed address has port 0, so bind picks a free port; getsockname below reads it
        // back for the URL.
        socklen_t length = sizeof address;
        QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(listen(listener, 1) == 0);
        QVERIFY(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);

        auto rec = std::make_shared<Recorder>();
        auto session = UrlTransferSession::sessionWithDelegate(rec);
        UrlRequest req;
        req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/u").arg(ntohs(address.sin_port)));
        req.method = "POST";
        req.timeoutInterval = 1.0;  // ends the stalled upload
        session->uploadTaskWithRequest(req, QByteArray(4 << 20, '1'))->resume();
        session->finishTasksAndInvalidate();
        pollfd waiting{listener, POLLIN, 0};
        // Waits up to 10 s for curl to connect; the accepted socket is never read, so the upload
        // stalls.
        QCOMPARE(poll(&waiting, 1, 10000), 1);
        const int receiver = accept(listener, nullptr, nullptr);
        QVERIFY(receiver >= 0);
        // The 1 s time-out must end the stalled upload as a failure, not a cancellation.
        QTRY_COMPARE_WITH_TIMEOUT(rec->completions.load(), 1, 15000);
        QVERIFY(rec->failed && !rec->cancelled);

        int queued = 0;
        // FIONREAD gives every byte queued at the receiver, headers included. Peeking leaves them
        // queued while the header end is found: with 20000 queued and the blank line at 150, the
        // body that arrived is 20000 - 154 = 19846.
        QVERIFY(ioctl(receiver, FIONREAD, &queued) == 0);
        QByteArray head(4096, '\0');
        head.resize(recv(receiver, head.data(), head.size(), MSG_PEEK));
        const qsizetype headEnd = head.indexOf("\r\n\r\n");
        QVERIFY(headEnd > 0);
        const qint64 bodyArrived = queued - (headEnd + 4);
        QVERIFY(bodyArrived > 0);
        // Bytes still held in the sender's kernel buffer must not be reported as sent.
        QVERIFY2(rec->sum(rec->sent) <= bodyArrived,
                 qPrintable(QStringLiteral("%1 reported sent, %2 arrived")
                                .arg(rec->sum(rec->sent))
                                .arg(bodyArrived)));
        QVERIFY(rec->sum(rec->sent) > 0);
        close(receiver);
        close(listener);
    }

    // A server thread reads the whole 4 MiB body, answers with Connection: close and closes. The
    // upload must succeed and its reported total must equal the body size.
    void aServerThatClosesAfterAnsweringGetsTheWholeBodyCounted() {
        // It reads the whole body, answers and closes: the last acknowledgements come with
        // a connection that curl has already closed when the transfer ends.
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(listen(listener, 1) == 0);
        QVERIFY(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        const qint64 size = 4 << 20;
        std::atomic<qint64> bodyRead{-1};
        std::thread server([&] {
            pollfd waiting{listener, POLLIN, 0};
            if (poll(&waiting, 1, 10000) != 1) return;
            const int c = accept(listener, nullptr, nullptr);
            QByteArray in;
            char buffer[65536];
            qsizetype headEnd = -1;
            // Keeps reading until the header end is found and the bytes after it reach size, or
            // until recv returns 0 or an error.
            while (headEnd < 0 || in.size() - (headEnd + 4) < size) {
                const ssize_t n = recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                in.append(buffer, n);
                if (headEnd < 0) headEnd = in.indexOf("\r\n\r\n");
            }
            // Body bytes the server read, compared with size once the thread has joined.
            bodyRead = in.size() - (headEnd + 4);
            const char reply[] =
                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising
            // SIGPIPE in the test process.
            send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
            close(c);
        });
        auto rec = std::make_shared<Recorder>();
        auto session = UrlTransferSession::sessionWithDelegate(rec);
        UrlRequest req;
        req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/u").arg(ntohs(address.sin_port)));
        req.method = "POST";
        session->uploadTaskWithRequest(req, QByteArray(size, '1'))->resume();
        session->finishTasksAndInvalidate();
        QTRY_COMPARE_WITH_TIMEOUT(rec->completions.load(), 1, 15000);
        // Joined before the listener closes and the locals go out of scope, since the thread uses
        // them by reference.
        server.join();
        close(listener);
        QVERIFY(!rec->failed);
        QCOMPARE(bodyRead.load(), size);
        // The reported total must reach the full size even though the connection is closed when
        // the transfer ends.
        QCOMPARE(rec->sum(rec->sent), size);
    }

    void cancelFromACallbackEndsTheTransfer_data() {
        // One row per direction; both go through the same progress-callback cancel.
        QTest::addColumn<bool>("upload");
        QTest::newRow("download") << false;
        QTest::newRow("upload") << true;
    }
    void cancelFromACallbackEndsTheTransfer() {
        QFETCH(bool, upload);
        // The rate limit slows the transfer so the 64 KiB cancel point comes well before the 4 MiB
        // mark checked below.
        m_server.setRateKBps(500);
        auto rec = std::make_shared<Recorder>();
        rec->cancelAfter = 64 * 1024;
        auto session = UrlTransferSession::sessionWithDelegate(rec);
        UrlRequest req;
        req.url = QUrl(m_base + (upload ? "/u" : "/random4000x4000.jpg"));
        if (upload) req.method = "POST";
        auto task = upload ? session->uploadTaskWithRequest(req, QByteArray(4 << 20, '1'))
                           : session->downloadTaskWithRequest(req);
        task->resume();
        session->finishTasksAndInvalidate();
        QTRY_COMPARE(rec->completions.load(), 1);
        QVERIFY(rec->failed && rec->cancelled);
        // The last total stays below 4 MiB, so the transfer ended before it could finish.
        QVERIFY(rec->lastTotal < (4 << 20));
        m_server.setRateKBps(0);
    }

    void refusedConnectionCompletesWithAnError() {
        int port = 0;
        {
            QTcpServer probe;  // a free port, closed again: nothing listens there
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        auto rec = std::make_shared<Recorder>();
        auto session = UrlTransferSession::sessionWithDelegate(rec);
        UrlRequest req;
        req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/random4000x4000.jpg").arg(port));
        session->downloadTaskWithRequest(req)->resume();
        session->finishTasksAndInvalidate();
        QTRY_COMPARE(rec->completions.load(), 1);
        QVERIFY(rec->failed && !rec->cancelled);
    }

    void theTimeOutIsAnIdleTimeOut() {
        // A trickle keeps a transfer alive past its time-out.
        m_server.setRateKBps(2);
        auto rec = std::make_shared<Recorder>();
        auto session = UrlTransferSession::sessionWithDelegate(rec);
        UrlRequest req;
        req.url = QUrl(m_base + "/random4000x4000.jpg");
        req.timeoutInterval = 1.0;
        session->downloadTaskWithRequest(req)->resume();
        session->finishTasksAndInvalidate();
        QTRY_VERIFY_WITH_TIMEOUT(rec->sum(rec->written) > 3 * 1024, 10000);  // > 1.5 s
        QCOMPARE(rec->completions.load(), 0);
        // invalidateAndCancel ends the running task, and its completion reports a cancellation.
        session->invalidateAndCancel();
        QTRY_COMPARE(rec->completions.load(), 1);
        QVERIFY(rec->cancelled);
        m_server.setRateKBps(0);

        // A peer that accepts and never answers: the time-out ends it.
        QTcpServer silent;
        // The kernel accepts the connection, but nothing ever answers, so only the time-out can
        // end the request.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        auto rec2 = std::make_shared<Recorder>();
        auto s2 = UrlTransferSession::sessionWithDelegate(rec2);
        req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()));
        s2->downloadTaskWithRequest(req)->resume();
        s2->finishTasksAndInvalidate();
        QTRY_COMPARE_WITH_TIMEOUT(rec2->completions.load(), 1, 10000);
        QVERIFY(rec2->failed && !rec2->cancelled);
    }

    void aTaskNeverResumedIsDroppedOnInvalidation() {
        auto rec = std::make_shared<Recorder>();
        auto session = UrlTransferSession::sessionWithDelegate(rec);
        UrlRequest req;
        req.url = QUrl(m_base + "/random4000x4000.jpg");
        // Created but never resumed, so no transfer starts.
        session->downloadTaskWithRequest(req);
        session->finishTasksAndInvalidate();
        session.reset();
        // Checked right away with no wait: dropping the session must release the recorder at once,
        // and no completion is ever reported.
        QCOMPARE(rec.use_count(), 1L);
        QCOMPARE(rec->completions.load(), 0);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestUrlTransfer)
#include "tst_urltransfer.moc"
