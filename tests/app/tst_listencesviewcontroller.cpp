/*
 * Opens the terms page from About and checks its load progress, its title, the progress bar placed
 * under the navigation bar, its layout and its keyboard focus. Terms builds each scene. It sets a
 * per-piece delay on the forum peer's terms and segues to the page before the event loop runs. It
 * also records each navigation-item title change and installs a Reports object as the tracker's
 * progress delegate. Reports logs each progress value together with the title at that moment, then
 * passes the call on to the page, so the page still gets every report.
 */
#include <QApplication>
#include <QtTest>

#include "app/ListencesViewController.h"
#include "peers/ForumTerms.h"
#include "platform/ui/WebScrollView.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

using namespace platform;

namespace {

// Stands between the tracker and the page, keeping each report and the page's title then.
class Reports : public QObject, public WebViewProgressDelegate {
public:
    // Holds the page without owning it. Terms declares Reports after the fixture that shows the
    // page, so Reports is destroyed first.
    explicit Reports(app::ListencesViewController* page) : m_page(page) {}
    QList<float> progress;
    QStringList titleAtReport;  // the page's title as each report arrives
    void webViewProgress_updateProgress(WebViewProgress* tracker, float p) override {
        progress << p;
        // The title is read before forwarding, so it shows the page's state just before this
        // report is handled.
        titleAtReport << m_page->title();
        // Forwarding keeps the page's own progress handling in the chain.
        m_page->webViewProgress_updateProgress(tracker, p);
    }

private:
    app::ListencesViewController* m_page;
};

}  // namespace

// The terms page opened from the About page, against the forum stand-in sending its terms in
// pieces.
class TestListencesViewController : public QObject {
    Q_OBJECT

    struct Terms {
        // Declared first so that it is destroyed last, after the connection and the delegate that
        // point into its page.
        testsupport::ScreenFixture f;
        app::ListencesViewController* page = nullptr;
        QStringList titles;
        std::unique_ptr<Reports> reports;
        QObject alive;  // ends the connections below before the members they use
        explicit Terms(int pieceDelayMs) {
            // A delay of 0 sends the terms without pauses. 60 ms spreads the pieces out so that
            // progress has steps between 0 and 1.
            f.peers.forum.terms().setPieceDelay(pieceDelayMs);
            f.show("About");
            // The segue pushes the page at once. If the top is not a terms page, page stays null,
            // and reports and the title connection stay unset.
            f.nav->topViewController()->performSegue("showTerms", nullptr);
            page = qobject_cast<app::ListencesViewController*>(f.nav->topViewController());
            if (!page) return;
            // The load has begun but has reported nothing yet: the event loop has not run.
            titles << page->title();
            // alive is the connection's context. It is destroyed first among the members, so the
            // lambda cannot run on a Terms that is half destroyed.
            QObject::connect(page->navigationItem(), &NavigationItem::changed, &alive,
                             [this] { titles << page->title(); });
            reports = std::make_unique<Reports>(page);
            // The tracker comes from a static accessor, so setting its delegate here reaches the
            // same tracker the page uses.
            app::ListencesViewController::progressTracker()->setProgressDelegate(reports.get());
        }
        // Loaded means the last report is exactly 1.0 and the page shows the forum's terms title.
        // The wait gives up after 20 s.
        bool loaded() {
            return QTest::qWaitFor(
                [&] {
                    return !reports->progress.isEmpty() && reports->progress.last() == 1.0f &&
                           page->title() == QString(peers::ForumTerms::kTitle);
                },
                20000);
        }
    };

private slots:
    void initTestCase() { settings().testerHost = "127.0.0.1"; }
    // Resets the status bar height that the layout test changes, so each later test starts at 0.
    void cleanup() { Window::setStatusBarHeight(0); }

    void loadsWithRisingProgressAndThePageTitle() {
        Terms t(60);
        QVERIFY(t.page);
        QVERIFY(t.page->listencesWebView);
        QCOMPARE(t.page->listencesWebView->delegate(),
                 static_cast<WebViewDelegate*>(app::ListencesViewController::progressTracker()));
        QCOMPARE(app::ListencesViewController::progressTracker()->webViewProxyDelegate(),
                 static_cast<WebViewDelegate*>(t.page));
        QVERIFY(t.loaded());
        const QList<float>& p = t.reports->progress;
        // Progress starts at 0, ends at 1, reaches 1 exactly once and never goes down.
        QCOMPARE(p.first(), 0.0f);
        QCOMPARE(p.last(), 1.0f);
        QCOMPARE(p.count(1.0f), 1);
        QVERIFY2(std::is_sorted(p.begin(), p.end()), qPrintable(QDebug::toString(p)));
        // Pieces arrive apart, so the load reports steps between its start and its end.
        QVERIFY2(std::any_of(p.begin(), p.end(), [](float v) { return v > 0 && v < 1; }),
                 qPrintable(QDebug::toString(p)));
        // Before any event-loop run the title is empty. Afterwards it only ever becomes the
        // forum's title.
        QVERIFY(t.titles.first().isEmpty());
        QVERIFY(t.reports->titleAtReport.first().isEmpty());
        QCOMPARE(t.titles.last(), QString(peers::ForumTerms::kTitle));
        for (const QString& title : t.titles)
            QVERIFY2(title.isEmpty() || title == peers::ForumTerms::kTitle, qPrintable(title));
        QCOMPARE(t.f.nav->navigationBar()->titleText(), QString(peers::ForumTerms::kTitle));
        // The bar's shown progress may reach 1.0 only after more event-loop runs, hence QTRY.
        QTRY_COMPARE(app::ListencesViewController::progressView()->shownProgress(), 1.0);
    }

    void barRunsAlongTheBottomOfTheNavigationBar() {
        Terms t(0);
        WebViewProgressView* bar = app::ListencesViewController::progressView();
        QVERIFY(bar);
        NavigationBar* navBar = t.f.nav->navigationBar();
        QCOMPARE(bar->parentWidget(), navBar);
        const QRect b = navBar->rect();
        // The bar is a 2-pixel strip on the navigation bar's bottom edge. For a bar 64 high and
        // 375 wide, that is QRect(0, 62, 375, 2).
        QCOMPARE(bar->geometry(), QRect(0, b.height() - 2, b.width(), 2));
        QVERIFY(bar->isVisible());
        QVERIFY(t.loaded());
    }

    // The page starts where the navigation bar ends, with no band between them, whatever
    // the status bar takes and however the window is resized; it reaches the window's bottom.
    void pageStartsWhereTheBarEnds_data() {
        QTest::addColumn<int>("statusBar");
        QTest::newRow("desktop") << 0;
        QTest::newRow("a phone's status bar") << int(Window::kPhoneStatusBarHeight);
    }
    void pageStartsWhereTheBarEnds() {
        QFETCH(int, statusBar);
        Window::setStatusBarHeight(statusBar);
        Terms t(0);
        QVERIFY(t.page);
        Window& window = t.f.window;
        NavigationBar* bar = t.f.nav->navigationBar();
        WebView* web = t.page->listencesWebView;
        for (const QSize& size : {Window::kMinimumSize, QSize(900, 700), QSize(375, 667)}) {
            window.resize(size);
            // The bar's height is the status bar plus the standard bar height; on the desktop row
            // that is 0 + kBarHeight.
            QCOMPARE(bar->height(), statusBar + NavigationController::kBarHeight);
            // In window coordinates, the web view's top-left equals the bar's bottom-left, so
            // there is neither a gap nor an overlap.
            QCOMPARE(web->mapTo(&window, QPoint(0, 0)),
                     bar->mapTo(&window, QPoint(0, bar->height())));
            // The web view's bottom-right maps to the window's width and height, so it fills out
            // to the right and bottom edges.
            QCOMPARE(web->mapTo(&window, QPoint(web->width(), web->height())),
                     QPoint(window.width(), window.height()));
        }
        QVERIFY(t.loaded());
    }

    void leavingTakesTheBarAway() {
        Terms t(0);
        QVERIFY(t.loaded());
        QVERIFY(app::ListencesViewController::progressView());
        // Going back removes the bar: the static accessor returns null, and no progress view is
        // left under the navigation bar.
        t.f.nav->navigationBar()->tapBackButton();
        QCOMPARE(t.f.topScene(), QString("About"));
        QVERIFY(!app::ListencesViewController::progressView());
        QVERIFY(t.f.nav->navigationBar()->findChildren<WebViewProgressView*>().isEmpty());
    }

    // The page is the screen's content: PageDown and End move it with no click first.
    void pageTakesTheKeysAsItShows_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("PageDown") << int(Qt::Key_PageDown);
        QTest::newRow("End") << int(Qt::Key_End);
    }
    void pageTakesTheKeysAsItShows() {
        QFETCH(int, key);
        Terms t(0);
        QVERIFY(t.page);
        QVERIFY(QTest::qWaitForWindowActive(&t.f.window));
        QVERIFY(t.loaded());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Focus is on the page's web view or one of its children, so keys reach the page without a
        // click.
        QVERIFY2(t.page->listencesWebView->isAncestorOf(focus), focus->metaObject()->className());
        QCOMPARE(t.page->listencesWebView->scrollView()->contentOffset().y(), 0.0);
        QTest::keyClick(focus, Qt::Key(key));
        // More than 100 px of scrolling shows that the key moved the page by a real amount.
        QTRY_VERIFY_WITH_TIMEOUT(t.page->listencesWebView->scrollView()->contentOffset().y() > 100,
                                 10000);
    }
};

TALVOR_WEB_TEST_MAIN(TestListencesViewController)
#include "tst_listencesviewcontroller.moc"
