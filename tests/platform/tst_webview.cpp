/*
 * Tests WebView against local forum peers from AccountPeers. It covers loading while hidden,
 * asking the delegate about each navigation and obeying a refusal, back, forward and reload, a
 * cookie store shared by all views and emptied through WebDataStore, reloading before anything has
 * shown, and keeping page console messages out of Qt's message log. Each test starts its own peers
 * and waits on didFinishLoad with a 15 s limit; Recorder logs delegate callbacks in order and
 * keeps every address it was asked about.
 */
#include <QSignalSpy>
#include <QtTest>

#include "platform/ui/WebView.h"
#include "support/AccountPeers.h"
#include "support/PageText.h"
#include "support/WebTestMain.h"

using namespace platform;

namespace {

// Records what a web view tells its delegate, and turns down addresses holding `refuse`.
class Recorder : public QObject, public WebViewDelegate {
public:
    QStringList log;
    QList<QUrl> asked;
    QString refuse;
    // An empty refuse allows everything; otherwise any address whose text contains it is turned
    // down.
    bool webView_shouldStartLoadWithRequest_navigationType(WebView*, const QUrl& url,
                                                           WebViewNavigationType) override {
        asked << url;
        return refuse.isEmpty() || !url.toString().contains(refuse);
    }
    void webViewDidStartLoad(WebView*) override { log << "start"; }
    void webViewDidFinishLoad(WebView*) override { log << "finish"; }
    void webView_didFailLoadWithError(WebView*, const QString&) override { log << "fail"; }
};

QString plainText(WebView& view) {
    return testsupport::pageText(&view);
}

}  // namespace

class TestWebView : public QObject {
    Q_OBJECT
private slots:
    void hiddenViewLoadsAndTellsItsDelegate() {
        testsupport::AccountPeers peers;
        Recorder rec;
        WebView view;  // never shown
        view.setDelegate(&rec);
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        const QUrl url(QString::fromStdString(peers.forumHttp.baseUrl()) +
                       "/forum/forum.php?mod=forumdisplay&fid=36&mobile=2");
        view.loadRequest(url);
        QVERIFY(finished.wait(15000));
        // Exactly one start and one finish, and no failure, for a view that is never shown.
        QCOMPARE(rec.log, QStringList({"start", "finish"}));
        QVERIFY(!rec.asked.isEmpty());
        // The first address asked about is the one passed to loadRequest.
        QCOMPARE(rec.asked.first(), url);
        QCOMPARE(view.title(), QString("版块 36"));
        QString title;
        // The title also comes back through JavaScript, asynchronously; QTRY_COMPARE polls until
        // the callback has set it.
        view.stringByEvaluatingJavaScriptFromString(
            "document.title", [&](const QVariant& v) { title = v.toString(); });
        QTRY_COMPARE(title, QString("版块 36"));
    }

    void refusedRequestNeverLoads() {
        testsupport::AccountPeers peers;
        Recorder rec;
        WebView view;
        view.setDelegate(&rec);
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        const QString base = QString::fromStdString(peers.forumHttp.baseUrl()) + "/forum/";
        view.loadRequest(QUrl(base + "forum.php?mod=forumdisplay&fid=2&mobile=2"));
        QVERIFY(finished.wait(15000));
        // Cleared after the first load and refuse set before the click, so only the click's events
        // are judged.
        rec.log.clear();
        rec.refuse = "mod=viewthread";
        // A link click inside the page is asked about, with its absolute address.
        view.stringByEvaluatingJavaScriptFromString("document.querySelector('a').click()", {});
        // The address asked about is the resolved absolute one, not the link's relative text.
        QTRY_VERIFY(std::any_of(rec.asked.begin(), rec.asked.end(), [](const QUrl& u) {
            return u.toString().contains("mod=viewthread&tid=104");
        }));
        QTest::qWait(300);  // nothing may follow: no start, no finish, no failure
        QCOMPARE(rec.log, QStringList());
        // The view stays on the listing it loaded first.
        QVERIFY(view.url().toString().contains("fid=2"));
    }

    void historyAndReload() {
        testsupport::AccountPeers peers;
        WebView view;
        // The same spy serves every step: each wait returns on the next didFinishLoad, so each
        // navigation must finish before the history checks run.
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        const QString base = QString::fromStdString(peers.forumHttp.baseUrl()) + "/forum/";
        view.loadRequest(QUrl(base + "forum.php?mod=forumdisplay&fid=36"));
        QVERIFY(finished.wait(15000));
        view.loadRequest(QUrl(base + "provisions.html"));
        QVERIFY(finished.wait(15000));
        QCOMPARE(view.title(), QString("服务条款"));
        QVERIFY(view.canGoBack());
        QVERIFY(!view.canGoForward());
        view.goBack();
        QVERIFY(finished.wait(15000));
        QCOMPARE(view.title(), QString("版块 36"));
        QVERIFY(view.canGoForward());
        view.goForward();
        QVERIFY(finished.wait(15000));
        QCOMPARE(view.title(), QString("服务条款"));
        view.reload();
        QVERIFY(finished.wait(15000));
        QCOMPARE(view.title(), QString("服务条款"));
    }

    void cookiesAreSharedAndCanBeEmptied() {
        testsupport::AccountPeers peers;
        const QString base = QString::fromStdString(peers.forumHttp.baseUrl()) + "/forum/";
        WebView login;
        QSignalSpy loginDone(&login, &WebView::didFinishLoad);
        // A login made in one view; the second view below must see its result.
        login.loadRequest(QUrl(base +
                               "member.php?mod=logging&action=login&loginsubmit=yes&loginfield="
                               "username&username=demo&password=demo123&quickforward=yes"));
        QVERIFY(loginDone.wait(15000));

        WebView other;  // a second view sees the same cookie store
        QSignalSpy otherDone(&other, &WebView::didFinishLoad);
        other.loadRequest(QUrl(base + "home.php?mod=space"));
        QVERIFY(otherDone.wait(15000));
        // On failure, prints the page text that was read.
        QVERIFY2(plainText(other).contains("当前用户：demo"), qPrintable(plainText(other)));

        WebDataStore::removeAllCookies();
        // Cached responses go too, so a reload cannot be answered from the cache.
        WebDataStore::removeAllCachedResponses();
        // The lambda runs on every retry: reload, wait for the finish, then look for the expected
        // text, until it appears or 15 s pass.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                other.reload();
                if (!otherDone.wait(15000)) return false;
                return plainText(other).contains("您还未登录");
            }(),
            15000);
    }

    void reloadBeforeTheFirstPageShowsAsksAgain() {
        testsupport::AccountPeers peers;
        // The peer holds back the login page's answer, so the request is counted but nothing can
        // show.
        peers.forum.holdLoginPage(true);
        WebView view;
        QVERIFY(view.requestUrl().isEmpty());
        const QUrl url(QString::fromStdString(peers.forumHttp.baseUrl()) +
                       "/forum/member.php?mod=logging&action=login");
        view.loadRequest(url);
        QTRY_COMPARE(peers.forum.loginPageRequests(), 1);
        QCOMPARE(view.requestUrl(), url);
        QVERIFY(view.url().isEmpty());  // nothing has shown yet
        // With nothing shown yet, reload must send requestUrl again, raising the count to 2.
        view.reload();
        QTRY_COMPARE(peers.forum.loginPageRequests(), 2);
        // Created after the reload and before the hold is released, so it sees only the finish
        // that the release allows.
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        peers.forum.holdLoginPage(false);
        QVERIFY(finished.wait(15000));
        QCOMPARE(view.requestUrl(), url);
    }

    void consoleMessagesNeverReachTheLog() {
        // Static so that the capture-less lambda, which must convert to a plain QtMessageHandler
        // pointer, can still reach them.
        static QStringList logged;
        static QtMessageHandler previous = nullptr;
        logged.clear();
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                // Logs the source file and the message, then passes everything on to the previous
                // handler.
                logged << QString::fromUtf8(context.file ? context.file : "") + u' ' + message;
                if (previous) previous(type, context, message);
            });
        WebView view;
        QSignalSpy finished(&view, &WebView::didFinishLoad);
        // The forum login's address holds the password; a page's messages name its address.
        view.loadHTMLString(
            "<html><body><script>console.log('at ' + location.href); nosuch();</script>"
            "</body></html>",
            QUrl("http://127.0.0.1:9/forum/member.php?username=demo&password=SeCrEt77"));
        QVERIFY(finished.wait(15000));
        QVariant done;
        // The value 1 shows that the script ran; the 200 ms wait after it gives late messages time
        // to arrive before the old handler returns.
        view.stringByEvaluatingJavaScriptFromString("console.error(location.href); 1",
                                                    [&](const QVariant& v) { done = v; });
        QTRY_COMPARE(done, QVariant(1));
        QTest::qWait(200);
        qInstallMessageHandler(previous);
        // No logged line may contain the secret from the page's address.
        for (const QString& line : logged) QVERIFY2(!line.contains("SeCrEt77"), qPrintable(line));
    }
};

TALVOR_WEB_TEST_MAIN(TestWebView)
#include "tst_webview.moc"
