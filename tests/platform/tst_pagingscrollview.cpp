/*
 * Tests PagingScrollView by moving it through offset calls, pan calls, mouse events and wheel
 * events, then checking where the content settles and what the delegate was told. Each test builds
 * a Pager: a 300 by 200 view over 900 by 200 content, so pages start at offsets 0, 300 and 600.
 * Its Offsets delegate logs every reported offset and counts drag starts and finished animations.
 * Several tests also check that a drag puts the main RunLoop into tracking, which holds
 * default-mode work until the drag ends. TestClock replaces the animation timer so that one test
 * decides exactly when frames come.
 */
#include <QAnimationDriver>
#include <QWheelEvent>
#include <QtTest>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/PagingScrollView.h"
#include "support/TestApp.h"

using namespace platform;

namespace {
// Delegate that only records: seen grows by one offset per scroll report, began counts drag
// starts, ended counts finished scrolling animations.
class Offsets : public ScrollViewDelegate {
public:
    QList<QPointF> seen;
    int began = 0, ended = 0;
    void scrollViewDidScroll(ScrollView* v) override { seen << v->contentOffset(); }
    void scrollViewWillBeginDragging(ScrollView*) override { ++began; }
    void scrollViewDidEndScrollingAnimation(ScrollView*) override { ++ended; }
};

// A wheel event as the window system delivers it, at the view's centre.
void wheel(QWidget* w, QPoint pixels, QPoint angle) {
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    // The angle delta is in eighths of a degree, so 120 is one mouse-wheel notch; callers pass a
    // null pixel delta for a plain mouse wheel.
    QWheelEvent e(pos, w->mapToGlobal(pos), pixels, angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

struct Pager {
    PagingScrollView view;
    Offsets log;
    Pager() {
        view.resize(300, 200);
        // Content three views wide gives three pages, and 600 is the largest offset.
        view.setContentSize(QSizeF(900, 200));
        view.setPagingEnabled(true);
        view.setDelegate(&log);
    }
};
}  // namespace

// The animations' clock, moved on by the test alone: a step comes exactly when the test says,
// however busy the machine.
class TestClock : public QAnimationDriver {
public:
    // Installing makes Qt's animations take their time from elapsed() instead of the wall clock;
    // the destructor hands the timing back.
    TestClock() { install(); }
    ~TestClock() override { uninstall(); }
    // advance() makes every running animation step to the new time at once, during this call.
    void moveTo(qint64 ms) {
        m_ms = ms;
        advance();
    }
    qint64 elapsed() const override { return m_ms; }

private:
    qint64 m_ms = 0;
};

class TestPagingScrollView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::isolatePaths(); }

    void contentFollowsTheOffset() {
        Pager p;
        p.view.setContentOffset(QPointF(300, 0));
        // The content view moves opposite to the offset: offset 300 puts it at x -300.
        QCOMPARE(p.view.contentView()->geometry(), QRect(-300, 0, 900, 200));
        QCOMPARE(p.log.seen, QList<QPointF>{QPointF(300, 0)});
        p.view.setContentOffset(QPointF(300, 0));  // no change, no call
        QCOMPARE(p.log.seen.size(), 1);
    }

    void animatedScrollTellsEveryStep() {
        Pager p;
        p.view.setContentOffset(QPointF(600, 0), true);
        QVERIFY(p.view.isAnimating());
        QTRY_COMPARE(p.view.contentOffset(), QPointF(600, 0));
        // More than two reports shows that the steps in between were told, not just the start and
        // the end; the loop checks that they never move backwards.
        QVERIFY(p.log.seen.size() > 2);
        for (int i = 1; i < p.log.seen.size(); ++i)
            QVERIFY(p.log.seen[i].x() >= p.log.seen[i - 1].x());
        QTRY_COMPARE(p.log.ended, 1);
    }

    // The main thread busy for the rest of the animation after its first step: the one late
    // step still tells of a place on each page it passes (the forum's tabs load their pages
    // on such reports).
    void aLateStepStillPassesThroughEachPage() {
        Pager p;
        TestClock clock;
        p.view.setContentOffset(QPointF(600, 0), true);
        QTRY_VERIFY(clock.isRunning());  // the animation has joined the clock
        clock.moveTo(16);                // one frame in: short of the first page's end
        QVERIFY(!p.log.seen.isEmpty());
        QVERIFY(p.log.seen.last().x() < 300);
        const int before = p.log.seen.size();
        // One advance jumps past the end of the animation, so a single late step must cover both
        // the rest of the first page and the whole second page.
        clock.moveTo(PagingScrollView::kAnimationMs + 100);
        QCOMPARE(p.log.ended, 1);
        const QList<QPointF> late = p.log.seen.mid(before);
        QCOMPARE(late.last(), QPointF(600, 0));
        // Besides the final 600, at least one report must fall strictly inside the second page.
        QVERIFY(std::any_of(late.begin(), late.end(),
                            [](const QPointF& o) { return o.x() > 300 && o.x() < 600; }));
    }

    void dragTracksTheRunLoopAndSettlesOnAPage() {
        Pager p;
        bool heldBack = false;
        // Finger at 250, then 150, then 60: 190 pixels to the left in all, which becomes an offset
        // of 190.
        p.view.panBegan(QPointF(250, 100));
        QVERIFY(!RunLoop::main()->isTracking());  // a touch alone does not track
        p.view.panMoved(QPointF(150, 100));
        QVERIFY(RunLoop::main()->isTracking());
        // Default-mode work waits for the drag to end.
        RunLoop::main()->deliver(RunLoopMode::Default, nullptr, [&] { heldBack = true; });
        QVERIFY(!heldBack);
        p.view.panMoved(QPointF(60, 100));
        QCOMPARE(p.view.contentOffset(), QPointF(190, 0));
        QCOMPARE(p.log.began, 1);
        p.view.panEnded(QPointF(60, 100));
        QVERIFY(!RunLoop::main()->isTracking());
        // Ending the drag released the held call at once.
        QVERIFY(heldBack);
        // Released at 190, the view settles on the page at 300.
        QTRY_COMPARE(p.view.contentOffset(), QPointF(300, 0));
    }

    void aTouchDuringAScrollDoesNotStrandIt() {
        Pager p;
        p.view.setContentOffset(QPointF(300, 0), true);
        QTRY_VERIFY(p.view.contentOffset().x() > 0);
        QVERIFY(p.view.isAnimating());
        // Touching stops the animation partway; lifting the finger without moving must still bring
        // the view to a page, here 300.
        p.view.panBegan(QPointF(150, 100));
        QVERIFY(!p.view.isAnimating());
        p.view.panEnded(QPointF(150, 100));  // lifted without a drag
        QTRY_COMPARE(p.view.contentOffset(), QPointF(300, 0));
    }

    void quickFlickTurnsThePage() {
        Pager p;
        p.view.setContentOffset(QPointF(300, 0));
        p.view.panBegan(QPointF(200, 100));
        // From 300 the finger moves 140 pixels, less than the half page of 150. The events come
        // with no time between them, so the speed is high and the page still turns to 600.
        p.view.panMoved(QPointF(60, 100));  // short of half a page, but fast
        p.view.panEnded(QPointF(60, 100));
        QTRY_COMPARE(p.view.contentOffset(), QPointF(600, 0));
    }

    // Each row gives a start offset, a finger movement and the offset expected mid-drag. In both
    // rows, a 100 pixel pull past an end moves the content only 50.
    void bouncesPastEitherEnd_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("finger");
        QTest::addColumn<double>("during");
        QTest::newRow("before the first page") << 0.0 << 100.0 << -50.0;
        QTest::newRow("after the last page") << 600.0 << -100.0 << 650.0;
    }
    void bouncesPastEitherEnd() {
        QFETCH(double, start);
        QFETCH(double, finger);
        QFETCH(double, during);
        Pager p;
        p.view.setContentOffset(QPointF(start, 0));
        p.view.panBegan(QPointF(150, 100));
        p.view.panMoved(QPointF(150 + finger, 100));
        QCOMPARE(p.view.contentOffset().x(), during);
        p.view.panEnded(QPointF(150 + finger, 100));
        QTRY_COMPARE(p.view.contentOffset().x(), start);

        // With bouncing off, the same pull past the end leaves the offset where it was.
        p.view.setBounces(false);
        p.view.panBegan(QPointF(150, 100));
        p.view.panMoved(QPointF(150 + finger, 100));
        QCOMPARE(p.view.contentOffset().x(), start);
        p.view.panEnded(QPointF(150 + finger, 100));
    }

    void mouseDragsThroughChildren() {
        Pager p;
        auto* child = new QWidget(p.view.contentView());
        child->setGeometry(0, 0, 300, 200);
        p.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.view));
        // Pressing on a child makes the view track but not drag; the move of 200 pixels then drags
        // the view itself to offset 200, and the release settles it on 300.
        QTest::mousePress(child, Qt::LeftButton, {}, QPoint(250, 100));
        QVERIFY(p.view.isTracking());
        QVERIFY(!p.view.isDragging());
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 100), p.view.mapToGlobal(QPointF(50, 100)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&p.view, &move);
        QCOMPARE(p.view.contentOffset(), QPointF(200, 0));
        QTest::mouseRelease(&p.view, Qt::LeftButton, {}, QPoint(50, 100));
        QTRY_COMPARE(p.view.contentOffset(), QPointF(300, 0));
        QVERIFY(!RunLoop::main()->isTracking());
    }

    // Rows give a start offset, pixel deltas, angle deltas and the expected end page. One notch of
    // -120 turns one page forward, and two half notches of 60 add up to one notch back. A vertical
    // notch does nothing, and three touchpad steps of -40 (120 pixels) turn a page unless it is
    // the last one.
    void wheelTurnsPages_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<QList<QPoint>>("pixels");  // one wheel event each
        QTest::addColumn<QList<QPoint>>("angles");
        QTest::addColumn<double>("end");
        const QList<QPoint> none;
        QTest::newRow("a notch forward") << 0.0 << none << QList<QPoint>{{-120, 0}} << 300.0;
        QTest::newRow("two notches") << 0.0 << none << QList<QPoint>{{-120, 0}, {-120, 0}} << 600.0;
        QTest::newRow("half notches add up")
            << 300.0 << none << QList<QPoint>{{60, 0}, {60, 0}} << 0.0;
        QTest::newRow("a notch back on the first page")
            << 0.0 << none << QList<QPoint>{{120, 0}} << 0.0;
        QTest::newRow("vertical notches") << 0.0 << none << QList<QPoint>{{0, -120}} << 0.0;
        QTest::newRow("a touchpad swipe")
            << 0.0 << QList<QPoint>{{-40, 0}, {-40, 0}, {-40, 0}} << QList<QPoint>{} << 300.0;
        QTest::newRow("a touchpad swipe past the end")
            << 600.0 << QList<QPoint>{{-40, 0}, {-40, 0}, {-40, 0}} << QList<QPoint>{} << 600.0;
    }
    void wheelTurnsPages() {
        QFETCH(double, start);
        QFETCH(QList<QPoint>, pixels);
        QFETCH(QList<QPoint>, angles);
        QFETCH(double, end);
        Pager p;
        p.view.setContentOffset(QPointF(start, 0));
        p.log.seen.clear();
        // Pixel events carry an angle of three times the pixels, so both deltas are set, as a
        // touchpad reports them.
        for (const QPoint& d : pixels) wheel(&p.view, d, d * 3);
        for (const QPoint& d : angles) wheel(&p.view, QPoint(), d);
        if (!pixels.isEmpty()) {
            // The content follows the fingers, past the end only with resistance.
            QVERIFY(p.view.isTracking());
            const double moved = p.log.seen.last().x() - start;
            // The three -40 steps total 120 pixels, so the content moves by at most 120, and by
            // less past the last page.
            QVERIFY2(moved > 0 && moved <= 120, qPrintable(QString::number(moved)));
        }
        QTRY_VERIFY(!p.view.isAnimating() && !p.view.isTracking());
        QCOMPARE(p.view.contentOffset(), QPointF(end, 0));
        QVERIFY(!RunLoop::main()->isTracking());
    }
};

QTEST_MAIN(TestPagingScrollView)
#include "tst_pagingscrollview.moc"
