#include <QtTest>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/PagingScrollView.h"
#include "support/TestApp.h"

using namespace platform;

namespace {
class Offsets : public ScrollViewDelegate {
public:
    QList<QPointF> seen;
    int began = 0, ended = 0;
    void scrollViewDidScroll(PagingScrollView* v) override { seen << v->contentOffset(); }
    void scrollViewWillBeginDragging(PagingScrollView*) override { ++began; }
    void scrollViewDidEndScrollingAnimation(PagingScrollView*) override { ++ended; }
};

struct Pager {
    PagingScrollView view;
    Offsets log;
    Pager() {
        view.resize(300, 200);
        view.setContentSize(QSizeF(900, 200));
        view.setPagingEnabled(true);
        view.setDelegate(&log);
    }
};
}  // namespace

class TestPagingScrollView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::isolatePaths(); }

    void contentFollowsTheOffset() {
        Pager p;
        p.view.setContentOffset(QPointF(300, 0));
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
        QVERIFY(p.log.seen.size() > 2);
        for (int i = 1; i < p.log.seen.size(); ++i)
            QVERIFY(p.log.seen[i].x() >= p.log.seen[i - 1].x());
        QTRY_COMPARE(p.log.ended, 1);
    }

    void dragTracksTheRunLoopAndSettlesOnAPage() {
        Pager p;
        bool heldBack = false;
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
        QVERIFY(heldBack);
        QTRY_COMPARE(p.view.contentOffset(), QPointF(300, 0));
    }

    void aTouchDuringAScrollDoesNotStrandIt() {
        Pager p;
        p.view.setContentOffset(QPointF(300, 0), true);
        QTRY_VERIFY(p.view.contentOffset().x() > 0);
        QVERIFY(p.view.isAnimating());
        p.view.panBegan(QPointF(150, 100));
        QVERIFY(!p.view.isAnimating());
        p.view.panEnded(QPointF(150, 100));  // lifted without a drag
        QTRY_COMPARE(p.view.contentOffset(), QPointF(300, 0));
    }

    void quickFlickTurnsThePage() {
        Pager p;
        p.view.setContentOffset(QPointF(300, 0));
        p.view.panBegan(QPointF(200, 100));
        p.view.panMoved(QPointF(60, 100));  // short of half a page, but fast
        p.view.panEnded(QPointF(60, 100));
        QTRY_COMPARE(p.view.contentOffset(), QPointF(600, 0));
    }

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
};

QTEST_MAIN(TestPagingScrollView)
#include "tst_pagingscrollview.moc"
