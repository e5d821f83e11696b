#include <QtTest>
#include <atomic>
#include <string>

#include "peers/HttpStandIn.h"
#include "platform/foundation/UrlSession.h"
#include "platform/foundation/UrlTransfer.h"
#include "support/TestApp.h"

using namespace platform;

namespace {

constexpr qint64 kCap = UrlSession::kMaxBodyBytes;

// Counts a download's bytes and keeps nothing, as the speed test does.
class Counter : public UrlTransferDelegate {
public:
    // Atomic, because the test's polling loops read these while the delegate callbacks write them.
    std::atomic<qint64> total{0};
    std::atomic<bool> done{false}, failed{false};
    void URLSession_downloadTask_didWriteData_totalBytesWritten_totalBytesExpectedToWrite(
        UrlTransferSession*, UrlTransferTask*, qint64 n, qint64, qint64) override {
        total += n;
    }
    void URLSession_task_didCompleteWithError(UrlTransferSession*, UrlTransferTask*,
                                              const UrlTransferError* error) override {
        // Set from whether an error came, so a clean end leaves it false.
        failed = error != nullptr;
        done = true;
    }
};

}  // namespace

class TestUrlSession : public QObject {
    Q_OBJECT
    peers::HttpStandIn m_http;
    QString m_base;

private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        // /sized/N: N bytes with their length declared; /chunked/N: N bytes, length unknown.
        m_http.server().Get(
            R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
                // Takes the size from the path; the whole body is built up front, so its length is
                // declared.
                res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
            });
        m_http.server().Get(R"(/chunked/(\d+))", [](const httplib::Request& req,
                                                    httplib::Response& res) {
            const size_t size = std::stoul(req.matches[1]);
            // Sends the body in pieces of up to 256 KiB with no declared length; sent keeps the
            // count across calls. For 600 KiB the pieces are 256, 256 and 88 KiB, and the next
            // call ends the body.
            res.set_chunked_content_provider(
                "text/plain", [size, sent = size_t(0)](size_t, httplib::DataSink& sink) mutable {
                    if (sent >= size) {
                        sink.done();
                        return true;
                    }
                    const std::string chunk(std::min<size_t>(size - sent, 256 * 1024), 'x');
                    sent += chunk.size();
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        QVERIFY(m_http.start() > 0);
        m_base = QString::fromStdString(m_http.baseUrl());
    }
    void cleanupTestCase() { m_http.stop(); }

    void bodiesAreCapped_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("small") << "sized" << qint64(1000) << true;
        QTest::newRow("exactly the cap") << "sized" << kCap << true;
        QTest::newRow("declared over the cap") << "sized" << kCap + 1 << false;
        // At the cap a chunked body still loads: the limit allows exactly kCap bytes.
        QTest::newRow("chunked at the cap") << "chunked" << kCap << true;
        // One byte over fails even though the length is only found while streaming.
        QTest::newRow("chunked over the cap") << "chunked" << kCap + 1 << false;
        QTest::newRow("chunked far over the cap") << "chunked" << 4 * kCap << false;
    }

    void bodiesAreCapped() {
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QFETCH(bool, loaded);
        UrlRequest request;
        request.url = QUrl(m_base + "/" + path + "/" + QString::number(size));
        const UrlResponse r = UrlSession::sendSynchronousRequest(request);
        QCOMPARE(r.transportOk, loaded);
        // A refused body leaves nothing behind, and errorText says why.
        QCOMPARE(r.body.size(), loaded ? size : 0);
        if (!loaded) QVERIFY(!r.errorText.isEmpty());
    }

    // A data task reports the capped body as a failed load too.
    void aDataTaskFailsOverTheCap() {
        std::atomic<int> done{0};
        std::atomic<bool> ok{true};
        UrlRequest request;
        // A chunked body one byte over the cap, so the data task can only learn of the size while
        // loading.
        request.url = QUrl(m_base + "/chunked/" + QString::number(kCap + 1));
        auto task = UrlSession::shared().dataTask(request, [&](const UrlResponse& r) {
            ok = r.transportOk;
            ++done;
        });
        task->resume();
        QTRY_COMPARE_WITH_TIMEOUT(done.load(), 1, 20000);
        QVERIFY(!ok);
    }

    // A download that is only counted is not capped.
    void countedDownloadsAreNotCapped() {
        auto counter = std::make_shared<Counter>();
        auto session = UrlTransferSession::sessionWithDelegate(counter);
        UrlRequest request;
        // 4096 bytes past the cap, all of which must be counted.
        request.url = QUrl(m_base + "/chunked/" + QString::number(kCap + 4096));
        auto task = session->downloadTaskWithRequest(request);
        task->resume();
        // Lets the running task finish before the session is invalidated; once it is done, the
        // live session count drops to zero.
        session->finishTasksAndInvalidate();
        QTRY_VERIFY_WITH_TIMEOUT(counter->done.load(), 20000);
        QVERIFY(!counter->failed);
        // Every byte the server sent reached the delegate, so nothing was cut at the cap.
        QCOMPARE(counter->total.load(), kCap + 4096);
        QTRY_COMPARE(UrlTransferSession::liveSessionCount(), 0);
    }
};

QTEST_MAIN(TestUrlSession)
#include "tst_urlsession.moc"
