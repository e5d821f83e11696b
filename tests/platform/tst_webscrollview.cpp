/*
 * Tests WebScrollView's pull past the top of a page and its spring-back, with synthetic wheel and
 * mouse events sent straight to the web engine's focus-proxy widget. Page builds a 375x554 WebView
 * from inline HTML and waits until the load has finished, the input widget exists and two
 * animation frames have run, so that later events reach drawn elements. Offsets, set as the scroll
 * view's delegate, logs every reported content offset: negative y means a pull. The tests check
 * the resistance curve, monotonic pull and spring-back, that clicks still reach the page, that a
 * scrolled page scrolls before it pulls, and that sideways wheels go to an enclosing
 * PagingScrollView.
 */
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include "platform/ui/PagingScrollView.h"
#include "platform/ui/WebScrollView.h"
#include "platform/ui/WebView.h"
#include "support/WebTestMain.h"

using namespace platform;

namespace {

const QUrl kBase("http://127.0.0.1:9/page.html");  // nothing loads from it: pages come inline

const QString kShortPage = QStringLiteral(
    "<html><body style='margin:0'><button id='b' style='width:200px;height:100px' "
    "onclick=\"document.title='clicked'\">go</button></body></html>");
const QString kLongPage = QStringLiteral(
    "<html><head><title>long</title></head><body style='margin:0'>"
    "<div style='height:3000px'>top</div></body></html>");

// Logs each offset the scroll view reports, in order; later checks read pulls and spring-back from
// the sequence.
class Offsets : public ScrollViewDelegate {
public:
    QList<QPointF> seen;
    void scrollViewDidScroll(ScrollView* v) override { seen << v->contentOffset(); }
    double lowest() const {
        // Starting at 0, lowest returns 0 when no offset went above the top, else the most
        // negative y.
        double y = 0;
        for (const QPointF& p : seen) y = std::min(y, p.y());
        return y;
    }
};

// A phone-sized page in a shown window, its input widget ready.
struct Page {
    QWidget window;
    WebView* web;
    Offsets log;
    // In `host` when given (its window is shown), else in a window of its own.
    explicit Page(const QString& html, QWidget* host = nullptr) {
        // With a host, its top-level window is resized and shown and the view becomes the host's
        // child.
        QWidget* top = host ? host->window() : &window;
        top->resize(375, 554);
        web = new WebView(host ? host : &window);
        web->resize(375, 554);
        // Set before loading, so every reported offset is logged.
        web->scrollView()->setDelegate(&log);
        // Created before loadHTMLString, so a fast finish cannot be missed.
        QSignalSpy done(web, &WebView::didFinishLoad);
        web->loadHTMLString(html, kBase);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        QVERIFY(done.wait(15000));
        QTRY_VERIFY(input() != nullptr);
        QVERIFY(painted());
    }
    // Input reaches a page's elements once it has drawn them: two animation frames on.
    bool painted() {
        // The flag is set only after two nested animation frames, and the result of this call is
        // not awaited.
        web->stringByEvaluatingJavaScriptFromString(
            "requestAnimationFrame(() => requestAnimationFrame(() => window.painted = true))", {});
        // Polls for up to 15 s; each poll starts an asynchronous check and waits up to 5 s for its
        // answer. It returns true only once the flag reads true.
        return QTest::qWaitFor(
            [&] {
                QVariant v;
                bool answered = false;
                web->stringByEvaluatingJavaScriptFromString("window.painted === true",
                                                            [&](const QVariant& r) {
                                                                v = r;
                                                                answered = true;
                                                            });
                return QTest::qWaitFor([&] { return answered; }, 5000) && v.toBool();
            },
            15000);
    }
    // The engine view's focus proxy is the widget that receives input.
    QWidget* input() const { return web->engineView()->focusProxy(); }
    void wheel(QPoint angle, QPoint pixels = {}) {
        QWidget* w = input();
        const QPointF pos(w->width() / 2.0, w->height() / 2.0);
        // angleDelta is in eighths of a degree, so 120 is one standard notch; a non-zero pixel
        // delta makes the event look like a touchpad.
        QWheelEvent e(pos, w->mapToGlobal(pos), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    void mouse(QEvent::Type type, QPointF pos) {
        QWidget* w = input();
        const bool down = type != QEvent::MouseButtonRelease;
        // Press and move hold the left button; move sets no triggering button, which makes it a
        // drag. Release holds none.
        QMouseEvent e(type, pos, w->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    QString title() {
        QString t;
        web->stringByEvaluatingJavaScriptFromString("document.title",
                                                    [&](const QVariant& v) { t = v.toString(); });
        (void)QTest::qWaitFor([&] { return !t.isNull(); }, 5000);
        return t;
    }
};

}  // namespace

class TestWebScrollView : public QObject {
    Q_OBJECT
private slots:
    void resistanceGrowsAndInverts() {
        double last = 0;
        // Inputs double each step, so the shown value must keep rising yet stay below the raw
        // input, and unresisted must undo resisted within 1e-6.
        for (double raw : {50.0, 100.0, 200.0, 400.0, 800.0}) {
            const double shown = WebScrollView::resisted(raw, 554);
            QVERIFY(shown > last && shown < raw);
            QVERIFY(shown - last < raw);  // each further point pulls less
            QVERIFY(qAbs(WebScrollView::unresisted(shown, 554) - raw) < 1e-6);
            last = shown;
        }
        QCOMPARE(WebScrollView::resisted(0, 554), 0.0);
    }

    void pullAtTheTopSpringsBackToZero_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("touchpad") << "touchpad";
        QTest::newRow("mouse drag") << "drag";
    }
    void pullAtTheTopSpringsBackToZero() {
        QFETCH(QString, input);
        Page p(kShortPage);
        // Inside the 200x100 button, so a drag that ended as a click would change the title.
        const QPointF start(100, 150);
        if (input == "drag") p.mouse(QEvent::MouseButtonPress, start);
        // Ten steps of input; a drag moves 50 more each step, 500 in all. After every step the
        // engine view must sit lower by the rounded pull distance.
        for (int i = 1; i <= 10; ++i) {
            if (input == "wheel") p.wheel(QPoint(0, 120));
            if (input == "touchpad") p.wheel(QPoint(0, 120), QPoint(0, 50));
            if (input == "drag") p.mouse(QEvent::MouseMove, start + QPointF(0, 50 * i));
            // The page lies lower, by the pulled distance, over the background.
            QCOMPARE(p.web->engineView()->y(),
                     int(std::lround(p.web->scrollView()->pullDistance())));
        }
        QVERIFY2(p.log.lowest() < -100, qPrintable(QString::number(p.log.lowest())));
        QVERIFY(p.log.lowest() > -500);  // resisted: less than the 500 points of input
        // Each logged offset lies below the one before: the pull only deepens while input lasts.
        for (int i = 1; i < p.log.seen.size(); ++i)
            QVERIFY(p.log.seen[i].y() < p.log.seen[i - 1].y());
        // Offsets logged after this count belong to the spring-back.
        const int pulled = p.log.seen.size();
        if (input == "drag") {
            QVERIFY(p.web->scrollView()->isPulling());
            // The release ends the drag; wheel and touchpad input have no release and spring back
            // without one.
            p.mouse(QEvent::MouseButtonRelease, start + QPointF(0, 500));
        }
        QTRY_COMPARE(p.web->scrollView()->contentOffset(), QPointF(0, 0));
        QVERIFY(p.log.seen.size() > pulled + 1);  // it springs back in steps
        // Starts at pulled, so the first spring-back offset is compared with the deepest pulled
        // one.
        for (int i = pulled; i < p.log.seen.size(); ++i)
            QVERIFY(p.log.seen[i].y() > p.log.seen[i - 1].y());
        QCOMPARE(p.log.seen.last(), QPointF(0, 0));
        QCOMPARE(p.web->engineView()->y(), 0);
        QCOMPARE(p.title(), QString());  // the pull never reached the page as a click
    }

    void aClickAtTheTopStillReachesThePage() {
        Page p(kShortPage);
        // At the top with no movement between press and release, the press must reach the button,
        // whose click sets the title.
        p.mouse(QEvent::MouseButtonPress, QPointF(100, 50));
        p.mouse(QEvent::MouseButtonRelease, QPointF(100, 50));
        QTRY_COMPARE(p.title(), QString("clicked"));
        QVERIFY(p.log.seen.isEmpty());
    }

    void aScrolledPageScrollsBeforeItPulls() {
        Page p(kLongPage);
        // Scrolls the 3000-high page 300 down before any wheel input.
        p.web->stringByEvaluatingJavaScriptFromString("window.scrollTo(0, 300)", {});
        QTRY_COMPARE(p.web->scrollView()->contentOffset(), QPointF(0, 300));
        // Upward notches scroll the page itself back to its top, reported on the way...
        for (int i = 0; i < 20 && p.web->scrollView()->contentOffset().y() > 0; ++i) {
            const double before = p.web->scrollView()->contentOffset().y();
            p.wheel(QPoint(0, 120));
            QVERIFY(QTest::qWaitFor(
                [&] { return p.web->scrollView()->contentOffset().y() < before; }, 5000));
            QVERIFY(!p.web->scrollView()->isSpringingBack());
        }
        QCOMPARE(p.web->scrollView()->contentOffset(), QPointF(0, 0));
        QVERIFY(p.log.seen.size() > 2);
        // No offset went negative: the page scrolled without pulling.
        for (const QPointF& seen : p.log.seen) QVERIFY(seen.y() >= 0);
        // ...and only then pull it down.
        for (int i = 0; i < 3; ++i) p.wheel(QPoint(0, 120));
        // Checked straight after the third notch: once at the top, the pull begins at once.
        QVERIFY(p.web->scrollView()->contentOffset().y() < 0);
        QTRY_COMPARE(p.web->scrollView()->contentOffset(), QPointF(0, 0));
    }

    void aSidewaysWheelTurnsTheEnclosingPages() {
        QWidget window;
        window.resize(375, 554);
        PagingScrollView pager(&window);
        pager.resize(375, 554);
        // Twice the view's width with paging on: two pages, the second at x 375.
        pager.setContentSize(QSizeF(750, 554));
        pager.setPagingEnabled(true);
        Page p(kShortPage, pager.contentView());
        // Three sideways notches with pixel deltas must move the pager off 0, and it then settles
        // exactly on the second page.
        for (int i = 0; i < 3; ++i) p.wheel(QPoint(-120, 0), QPoint(-40, 0));
        QVERIFY(pager.contentOffset().x() > 0);
        QTRY_COMPARE(pager.contentOffset(), QPointF(375, 0));
        QVERIFY(p.log.seen.isEmpty());  // the page did not move
    }
};

TALVOR_WEB_TEST_MAIN(TestWebScrollView)
#include "tst_webscrollview.moc"
