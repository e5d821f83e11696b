/*
 * Tests the run loop helpers: delayed calls tied to a target QObject, withdrawing them by id or by
 * target, and timers. It also covers the tracking mode that holds default-mode work while
 * common-mode work goes on, and handing work from a worker to the main thread. QTEST_GUILESS_MAIN
 * runs these without widgets.
 */
#include <QElapsedTimer>
#include <QtTest>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

using namespace platform;

class TestRunLoop : public QObject {
    Q_OBJECT
private slots:
    void delayedPerformFiresAndCanBeWithdrawn() {
        QObject target;
        int fired = 0;
        performAfterDelay(&target, 0.05, [&] { ++fired; });
        const quint64 withdrawn = performAfterDelay(&target, 0.05, [&] { fired += 100; });
        // Withdrawn by the id performAfterDelay returned, so only the first call adds to fired.
        cancelPerform(withdrawn);
        QTRY_COMPARE(fired, 1);

        performAfterDelay(&target, 0.02, [&] { fired += 10; });
        performAfterDelay(&target, 0.02, [&] { fired += 10; });
        cancelPreviousPerformRequests(&target);
        // 80 ms is four times the delay, so any call that survived the cancel would have run.
        QTest::qWait(80);
        QCOMPARE(fired, 1);
    }

    void performDiesWithItsTarget() {
        int fired = 0;
        auto* target = new QObject;
        performAfterDelay(target, 0.02, [&] { ++fired; });
        delete target;
        QTest::qWait(60);
        QCOMPARE(fired, 0);

        // Gone while its call waits for a drag to end: nothing runs after the drag either.
        target = new QObject;
        // The call comes due during tracking and is held; deleting its target before tracking ends
        // must keep it from ever running.
        RunLoop::main()->setTracking(true);
        performAfterDelay(target, 0.01, [&] { ++fired; });
        QTest::qWait(40);
        delete target;
        RunLoop::main()->setTracking(false);
        QCOMPARE(fired, 0);
    }

    void defaultModeWaitsWhileTrackingCommonDoesNot() {
        QObject target;
        QStringList log;
        RunLoop::main()->setTracking(true);
        performAfterDelay(&target, 0.01, [&] { log << "default"; }, RunLoopMode::Default);
        performAfterDelay(&target, 0.01, [&] { log << "common"; }, RunLoopMode::Common);
        auto* timer = Timer::scheduled(0.01, false, [&] { log << "timer-common"; },
                                       RunLoopMode::Common, &target);
        auto* held = Timer::scheduled(0.01, false, [&] { log << "timer-default"; },
                                      RunLoopMode::Default, &target);
        // During tracking only common-mode work runs, from both performs and timers.
        QTRY_COMPARE(log, QStringList({"common", "timer-common"}));
        QTest::qWait(30);
        QCOMPARE(log.size(), 2);
        RunLoop::main()->setTracking(false);
        // Ending tracking runs the held default-mode work within the setTracking call, in the
        // order it was scheduled.
        QCOMPARE(log, QStringList({"common", "timer-common", "default", "timer-default"}));
        QVERIFY(!timer->isValid());
        QVERIFY(!held->isValid());
    }

    void repeatingTimerUntilInvalidated() {
        int ticks = 0;
        Timer* t = nullptr;
        t = Timer::scheduled(0.01, true, [&] {
            // t is captured by reference and is set before the first tick, so invalidating on the
            // third tick stops the timer.
            if (++ticks == 3) t->invalidate();
        });
        QTRY_COMPARE(ticks, 3);
        QTest::qWait(40);
        QCOMPARE(ticks, 3);
        delete t;
    }

    void performOnMainThreadFromWorker() {
        std::atomic<bool> ran{false};
        bool onMain = false;
        detachNewThread([&] {
            // Passing true blocks the worker until the main thread has run the call, so onMain is
            // set before ran becomes true.
            performOnMainThread([&] { onMain = isMainThread(); }, true);
            ran = true;
        });
        QTRY_VERIFY(ran.load());
        QVERIFY(onMain);
    }
};

QTEST_GUILESS_MAIN(TestRunLoop)
#include "tst_runloop.moc"
