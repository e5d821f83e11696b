#include <QProcess>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "peers/HttpStandIn.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlSession.h"
#include "platform/foundation/UrlTransfer.h"

using namespace platform;

namespace {

class Ignore : public UrlTransferDelegate {
public:
    void URLSession_task_didCompleteWithError(UrlTransferSession*, UrlTransferTask*,
                                              const UrlTransferError*) override {}
};

// The child: a login (a data task), a speed-test download and an avatar load (a blocking
// load on a thread of its own) all in flight, then the process quits when the parent says.
int child(const QString& url) {
    UrlRequest request;
    request.url = QUrl(url);
    auto login = UrlSession::shared().dataTask(request, [](const UrlResponse&) {});
    login->resume();
    auto session = UrlTransferSession::sessionWithDelegate(std::make_shared<Ignore>());
    session->downloadTaskWithRequest(request)->resume();
    session->finishTasksAndInvalidate();
    std::thread([request] { UrlSession::sendSynchronousRequest(request); }).detach();
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

// The child with an application: blocking loads on workers that finish only after the
// application has gone, and workers handing results to the main thread without pause (with
// and without waiting) while it quits and goes. It says "gone" once the application is
// destroyed and exits 0 when every worker has come through.
int childWithApplication(const QString& url) {
    std::mutex mutex;
    std::condition_variable wake;
    int running = 0;
    std::atomic<bool> stop{false};
    auto start = [&](std::function<void()> work) {
        {
            std::lock_guard lock(mutex);
            ++running;
        }
        detachNewThread([&, work] {
            work();
            std::lock_guard lock(mutex);
            --running;
            wake.notify_all();
        });
    };
    {
        int argc = 1;
        char name[] = "child";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        UrlRequest request;
        request.url = QUrl(url);
        for (const bool wait : {false, true})
            start([request, wait] {
                UrlSession::sendSynchronousRequest(request);
                performOnMainThread([] { std::abort(); }, wait);  // the application is gone
            });
        // Each waits for its own calls now and then, so the queue stays short.
        for (int i = 0; i < 2; ++i)
            start([&stop] {
                while (!stop) {
                    performOnMainThread([] {});
                    performOnMainThread([] {}, true);
                }
            });
        std::thread([] {
            std::string line;
            std::getline(std::cin, line);
            performOnMainThread([] { QCoreApplication::quit(); });
        }).detach();
        app.exec();
    }
    std::cout << "gone" << std::endl;
    stop = true;
    std::unique_lock lock(mutex);
    return wake.wait_for(lock, std::chrono::seconds(20), [&] { return running == 0; }) ? 0 : 1;
}

}  // namespace

class TestQuitDuringLoads : public QObject {
    Q_OBJECT
    peers::HttpStandIn m_http;
    std::atomic<int> m_held{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;

    // The child ends by itself, with status 0 and nothing on stderr.
    static void checkCleanExit(QProcess& p) {
        QVERIFY(p.waitForFinished(30000));
        const QByteArray errors = p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(errors.isEmpty(), errors.constData());
    }

private slots:
    void initTestCase() {
        // Every request gets a body that trickles on until the client goes away.
        m_http.server().Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            ++m_held;
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                if (!sink.write("x", 1)) return false;
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stopping; });
                return !m_stopping;
            });
        });
        QVERIFY(m_http.start() > 0);
    }
    void cleanupTestCase() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_http.stop();
    }

    // Quitting while requests are inside libcurl: a clean exit, and libcurl's global state
    // is not torn down under them.
    void quittingDuringLoadsDoesNotCrash() {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {"--child", QString::fromStdString(m_http.baseUrl()) + "/hold"});
        QVERIFY(p.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(m_held.load(), 3, 20000);
        p.write("quit\n");
        p.closeWriteChannel();
        checkCleanExit(p);
    }

    // An application that quits while workers finish blocking loads and hand results over:
    // no worker touches the destroyed application, none waits for ever, nothing runs late.
    void quittingWhileWorkersHandOverIsSafe() {
        m_held = 0;
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {"--child-app", QString::fromStdString(m_http.baseUrl()) + "/hold"});
        QVERIFY(p.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(m_held.load(), 2, 20000);
        p.write("quit\n");
        p.closeWriteChannel();
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).contains("gone"), 20000);
        // Only now do the loads end.
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        checkCleanExit(p);
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return child(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--child-app") == 0)
        return childWithApplication(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestQuitDuringLoads test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quitduringloads.moc"
