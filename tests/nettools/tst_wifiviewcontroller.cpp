/*
 * Tests the two-tab network screen. Its tab buttons sit 20 points below the top. A 2-point
 * indicator bar sits under them. Below that a paged horizontal scroll view holds the channel
 * monitor page and the speed test page. The indicator's x always follows the scroll offset at half
 * scale, and the whole layout is recomputed from the window size. Each test gets a fresh window
 * with the controller as its root, and deleting the window also deletes the controller.
 */
#include <QtTest>

#include "app/MainStoryboard.h"
#include "nettools/WIFIViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "support/TestApp.h"

using namespace nettools;

namespace {
// Button frames are read from the "frame" property instead of the widget geometry, so fractional
// widths such as 187.5 survive.
QRectF frameOf(QWidget* w) {
    return w->property("frame").toRectF();
}
}  // namespace

class TestWIFIViewController : public QObject {
    Q_OBJECT
    platform::Window* m_window = nullptr;
    WIFIViewController* m_vc = nullptr;

private slots:
    void initTestCase() { testsupport::isolatePaths(); }
    void init() {
        m_window = new platform::Window;
        m_window->makeKeyAndVisible();
        m_vc = new WIFIViewController;
        m_window->setRootViewController(m_vc);
    }
    void cleanup() {
        // The window owns its root controller, so m_vc is only cleared here, never deleted.
        delete m_window;  // and with it its root screen
        m_vc = nullptr;
    }

    // A 375 × 667 window leaves 667 − 64 − 48 = 555 points for the pages. Each tab takes half of
    // 375 = 187.5. The content is two pages wide, 750.
    void framesOnThePhone() {
        QCOMPARE(m_vc->w(), 375.0f);
        QCOMPARE(m_vc->h(), 555.0f);
        QCOMPARE(frameOf(m_vc->tabButtonAt(0)), QRectF(0, 20, 187.5, 44));
        QCOMPARE(frameOf(m_vc->tabButtonAt(1)), QRectF(187.5, 20, 187.5, 44));
        QCOMPARE(m_vc->tabButtonAt(0)->title(), QString("信道监测"));
        QCOMPARE(m_vc->tabButtonAt(1)->title(), QString("宽带测试"));
        QCOMPARE(m_vc->topBarFrame(), QRectF(0, 62, 187.5, 2));
        QCOMPARE(m_vc->scrollView()->geometry(), QRect(0, 64, 375, 555));
        QCOMPARE(m_vc->scrollView()->contentSize(), QSizeF(750, 555));
        QVERIFY(m_vc->scrollView()->isPagingEnabled());
        QVERIFY(!m_vc->scrollView()->showsHorizontalScrollIndicator());
        QCOMPARE(m_vc->monitorView()->geometry(), QRect(0, 0, 375, 555));
        QCOMPARE(m_vc->speedTestView()->geometry(), QRect(375, 0, 375, 555));
        QCOMPARE(m_vc->speedTestView()->gaugeGeometry().w, 375.0f);
        auto* notice = m_vc->monitorView()->findChild<QLabel*>();
        QVERIFY(notice);
        QCOMPARE(notice->text(), QString("该功能暂未开放"));
        QCOMPARE(notice->geometry(), QRect(0, 0, 375, 555));
    }

    // The window changes its size: the page is laid out again from the screen's new width and
    // height, with its fixed 20, 44, 64 and 48 points, on the page that was showing.
    void followsTheWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("page");
        // Row names use the tab titles that the screen shows.
        QTest::newRow("700 × 850 on 信道监测") << QSize(700, 850) << 0;
        QTest::newRow("320 × 500 on 宽带测试") << QSize(320, 500) << 1;
    }
    void followsTheWindow() {
        QFETCH(QSize, size);
        QFETCH(int, page);
        // Sets the page first, so the test can check that the resize keeps that page in view.
        m_vc->scrollView()->setContentOffset(QPointF(375.0 * page, 0));
        // Resizes to the row's size and then back to the phone's 375 × 667, checking every layout
        // value after each resize.
        for (const QSize& window : {size, QSize(375, 667)}) {
            m_window->resize(window);
            // For example, 850 − 64 − 48 gives h = 738 for the 700 × 850 window.
            const double w = window.width(), h = window.height() - 64 - 48;
            QCOMPARE(m_vc->w(), float(w));
            QCOMPARE(m_vc->h(), float(h));
            QCOMPARE(frameOf(m_vc->tabButtonAt(1)), QRectF(w / 2, 20, w / 2, 44));
            QCOMPARE(m_vc->topBarFrame(), QRectF(page * w / 2, 62, w / 2, 2));
            QCOMPARE(m_vc->scrollView()->geometry(), QRectF(0, 64, w, h).toRect());
            QCOMPARE(m_vc->scrollView()->contentSize(), QSizeF(2 * w, h));
            // The offset is rescaled to the new page width, so page 1 at w = 320 sits at 320.
            QCOMPARE(m_vc->scrollView()->contentOffset(), QPointF(page * w, 0));
            QCOMPARE(m_vc->monitorView()->geometry(), QRectF(0, 0, w, h).toRect());
            QCOMPARE(m_vc->monitorView()->findChild<QLabel*>()->geometry(),
                     QRectF(0, 0, w, h).toRect());
            QCOMPARE(m_vc->speedTestView()->geometry(), QRectF(w, 0, w, h).toRect());
            // The gauge is laid out again from its page.
            QCOMPARE(m_vc->speedTestView()->gaugeGeometry().w, float(w));
            QCOMPARE(m_vc->speedTestView()->gaugeGeometry().h, float(h));
        }
        // Back on the phone, the phone's numbers.
        QCOMPARE(m_vc->speedTestView()->gaugeGeometry().r, 375.0f / 4);
        QCOMPARE(m_vc->speedTestView()->gaugeGeometry().y, 555.0f / 2);
    }

    // The tab tap animates the scroll. Polling every 10 ms shows the indicator passing through
    // values between 0 and 187.5, not jumping straight to the end.
    void tappingTheSpeedTestTabPagesToIt() {
        QList<double> seen;
        auto* scroll = m_vc->scrollView();
        m_vc->tabButtonAt(1)->tap();
        QVERIFY(scroll->isAnimating());
        while (scroll->isAnimating()) {
            QTest::qWait(10);
            seen << m_vc->topBarFrame().x();
            QVERIFY(m_vc->topBarFrame().x() >= 0 && m_vc->topBarFrame().x() <= 187.5);
        }
        QCOMPARE(scroll->contentOffset(), QPointF(375, 0));
        QCOMPARE(m_vc->topBarFrame(), QRectF(187.5, 62, 187.5, 2));
        QVERIFY(seen.size() > 1);  // it slid, it did not jump

        // The tab of the page shown: nothing moves.
        m_vc->tabButtonAt(1)->tap();
        QVERIFY(!scroll->isAnimating());
        QCOMPARE(m_vc->topBarFrame().x(), 187.5);

        m_vc->tabButtonAt(0)->tap();
        QTRY_COMPARE(m_vc->topBarFrame().x(), 0.0);
    }

    void indicatorFollowsTheOffset_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("indicator");
        // The indicator moves half as far as the offset, because two pages map onto two half-width
        // tabs: 187.5 → 93.75.
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("half way") << 187.5 << 93.75;
        QTest::newRow("second page") << 375.0 << 187.5;
    }
    void indicatorFollowsTheOffset() {
        QFETCH(double, offset);
        QFETCH(double, indicator);
        m_vc->scrollView()->setContentOffset(QPointF(offset, 0));
        QCOMPARE(m_vc->topBarFrame().x(), indicator);
        QCOMPARE(m_vc->topBarFrame().y(), 62.0);
    }

    // Drags past either end make the scroll view bounce, and the indicator must stay put both
    // while dragging and while springing back.
    void bouncingLeavesTheIndicator_data() {
        QTest::addColumn<double>("page");
        QTest::addColumn<double>("finger");
        QTest::newRow("past the first page") << 0.0 << 120.0;
        QTest::newRow("past the last page") << 375.0 << -120.0;
    }
    void bouncingLeavesTheIndicator() {
        QFETCH(double, page);
        QFETCH(double, finger);
        auto* scroll = m_vc->scrollView();
        scroll->setContentOffset(QPointF(page, 0));
        const QRectF before = m_vc->topBarFrame();
        scroll->panBegan(QPointF(180, 200));
        scroll->panMoved(QPointF(180 + finger, 200));
        // While the finger is down, the main run loop reports that it is tracking; after release
        // it no longer does.
        QVERIFY(platform::RunLoop::main()->isTracking());
        // The offset really does leave the 0 to 375 range, so the test checks a real overscroll.
        QVERIFY(scroll->contentOffset().x() < 0 || scroll->contentOffset().x() > 375);
        QCOMPARE(m_vc->topBarFrame(), before);
        scroll->panEnded(QPointF(180 + finger, 200));
        QVERIFY(!platform::RunLoop::main()->isTracking());
        QTRY_COMPARE(scroll->contentOffset().x(), page);
        QCOMPARE(m_vc->topBarFrame(), before);
    }

    // Dragging the finger 250 points to the left gives offset 250 and indicator 125. That is past
    // half a page, so on release the view settles on page two, with offset 375 and indicator
    // 187.5.
    void pagingByHandMovesTheIndicator() {
        auto* scroll = m_vc->scrollView();
        scroll->panBegan(QPointF(300, 200));
        scroll->panMoved(QPointF(50, 200));
        QCOMPARE(m_vc->topBarFrame().x(), 125.0);
        scroll->panEnded(QPointF(50, 200));
        QTRY_COMPARE(scroll->contentOffset().x(), 375.0);
        QCOMPARE(m_vc->topBarFrame().x(), 187.5);
    }

    // The storyboard's "Network" identifier must build this controller class.
    void isTheNetworkSceneOfTheStoryboard() {
        std::unique_ptr<platform::Storyboard> board(app::makeMainStoryboard());
        std::unique_ptr<platform::ViewController> vc(
            board->instantiateViewControllerWithIdentifier("Network"));
        QVERIFY(qobject_cast<WIFIViewController*>(vc.get()));
    }

    // A navigation bar that shows for the first tab is hidden once the tab holding this controller
    // is selected.
    void headerIsNotCoveredByTheNavigationBar() {
        auto* nav = new platform::NavigationController(new platform::ViewController);
        auto* other = new platform::Window;
        other->makeKeyAndVisible();
        other->setRootViewController(nav);
        auto* tabs = new platform::TabBarController;
        tabs->setViewControllers({new platform::ViewController, new WIFIViewController});
        nav->pushViewController(tabs, false);
        QVERIFY(!nav->isNavigationBarHidden());
        tabs->setSelectedIndex(1);
        QVERIFY(nav->isNavigationBarHidden());
        // Deleting the second window frees the controllers it holds. The test window is then made
        // key again so that cleanup and later tests use it.
        delete other;
        m_window->makeKeyAndVisible();
    }
};

QTEST_MAIN(TestWIFIViewController)
#include "tst_wifiviewcontroller.moc"
