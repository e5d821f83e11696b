/*
 * Checks the tracker that sits between a web view and the page behind it. The view's delegate is
 * the tracker, and the tracker hands each load callback on to the page's proxy delegate while
 * reporting progress to the page's progress delegate. Page records both streams. A load that
 * finishes and a load that fails must each end at 1 after rising from 0. A refused load must
 * produce nothing past the question. A separate case checks that the progress bar view stays on
 * its parent's bottom edge and animates towards its target.
 */
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include "platform/ui/WebViewProgress.h"
#include "support/AccountPeers.h"
#include "support/WebTestMain.h"

using namespace platform;

namespace {

// The page behind the tracker: what reaches it, and what it answers.
class Page : public QObject, public WebViewDelegate, public WebViewProgressDelegate {
public:
    // Names of the forwarded callbacks, in the order they arrived.
    QStringList calls;
    // Every progress value reported, in order.
    QList<float> progress;
    bool allow = true;
    // The answer given here is what the tracker passes back to the view, so setting allow to false
    // refuses the load.
    bool webView_shouldStartLoadWithRequest_navigationType(WebView*, const QUrl&,
                                                           WebViewNavigationType) override {
        calls << "should";
        return allow;
    }
    void webViewDidStartLoad(WebView*) override { calls << "start"; }
    void webViewDidFinishLoad(WebView*) override { calls << "finish"; }
    void webView_didFailLoadWithError(WebView*, const QString&) override { calls << "fail"; }
    void webViewProgress_updateProgress(WebViewProgress*, float p) override { progress << p; }
};

// A loopback port with nothing listening on it.
int closedPort() {
    // Port 0 makes the system pick a free port. The server is destroyed on return, so a connection
    // to that port is refused and the load fails.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}  // namespace

class TestWebViewProgress : public QObject {
    Q_OBJECT
private slots:
    void passesEveryCallOnAndReportsToOne_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("last");
        QTest::newRow("loaded") << "/forum/provisions.html"
                                << "finish";
        // "closed" is not a path: it tells the test to load from a port with nothing listening, so
        // the load ends in a failure.
        QTest::newRow("failed") << "closed"
                                << "fail";
    }

    void passesEveryCallOnAndReportsToOne() {
        QFETCH(QString, path);
        QFETCH(QString, last);
        testsupport::AccountPeers peers;
        peers.forum.terms().setPieceDelay(10);
        const QString url = path == "closed"
                                ? QString("http://127.0.0.1:%1/").arg(closedPort())
                                : QString::fromStdString(peers.forumHttp.baseUrl()) + path;
        Page page;
        WebViewProgress tracker;
        // The page is set as both of the tracker's delegates, and the tracker as the view's
        // delegate, so every view callback passes through the tracker first.
        tracker.setWebViewProxyDelegate(&page);
        tracker.setProgressDelegate(&page);
        WebView view;
        view.setDelegate(&tracker);
        view.loadRequest(QUrl(url));
        // Waits up to 20 s for the row's final callback.
        QTRY_VERIFY_WITH_TIMEOUT(page.calls.contains(last), 20000);
        // The should-start question comes before anything else, in both rows.
        QCOMPARE(page.calls.first(), QString("should"));
        QVERIFY(page.calls.contains("start"));
        QCOMPARE(page.calls.last(), last);
        // Progress must begin at 0, end at 1 and never go down, whether the load finished or
        // failed.
        QCOMPARE(page.progress.first(), 0.0f);
        QCOMPARE(page.progress.last(), 1.0f);
        QVERIFY(std::is_sorted(page.progress.begin(), page.progress.end()));
        QCOMPARE(tracker.progress(), 1.0f);
    }

    void refusedLoadIsThePageChoice() {
        testsupport::AccountPeers peers;
        Page page;
        page.allow = false;
        WebViewProgress tracker;
        tracker.setWebViewProxyDelegate(&page);
        tracker.setProgressDelegate(&page);
        WebView view;
        view.setDelegate(&tracker);
        view.loadRequest(
            QUrl(QString::fromStdString(peers.forumHttp.baseUrl()) + "/forum/provisions.html"));
        QTRY_VERIFY(page.calls.contains("should"));
        // Gives any late callback 300 ms to arrive before the check.
        QTest::qWait(300);  // nothing may follow a refused request
        // A refused request gets no start, finish or fail, and no progress at all.
        QCOMPARE(page.calls, QStringList({"should"}));
        QVERIFY(page.progress.isEmpty());
    }

    void barKeepsToTheBottomAndFills() {
        QWidget navBar;
        navBar.resize(375, 64);
        navBar.show();  // a hidden widget hears of its resizes only when shown
        // The bar is the bottom 2 points of a 64-high bar: 64 − 2 = 62.
        WebViewProgressView bar(QRect(0, 62, 375, 2), &navBar);
        QCOMPARE(bar.geometry(), QRect(0, 62, 375, 2));
        // After a resize to 44 high, the bar moves to 44 − 2 = 42 and takes the new width of 320.
        navBar.resize(320, 44);
        QCOMPARE(bar.geometry(), QRect(0, 42, 320, 2));

        // Without animation, the shown value jumps to the target at once.
        bar.setProgress(0.5f, false);
        QCOMPARE(bar.shownProgress(), 0.5);
        // With animation, progress() holds the target at once while the shown value still lags
        // below it and catches up over time.
        bar.setProgress(0.75f, true);
        QCOMPARE(bar.progress(), 0.75f);
        QVERIFY(bar.shownProgress() < 0.75);
        QTRY_COMPARE(bar.shownProgress(), 0.75);
        bar.setProgress(1.0f, true);
        QTRY_COMPARE(bar.shownProgress(), 1.0);
        // Once full, the bar fades out to opacity 0.
        QTRY_COMPARE(bar.barOpacity(), 0.0);
        // A new load shows the bar again from its start.
        bar.setProgress(0.0f, false);
        QCOMPARE(bar.shownProgress(), 0.0);
        QCOMPARE(bar.barOpacity(), 1.0);
    }
};

TALVOR_WEB_TEST_MAIN(TestWebViewProgress)
#include "tst_webviewprogress.moc"
