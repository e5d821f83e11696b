#include <QSignalSpy>
#include <QtTest>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "support/EdgeSwipe.h"
#include "support/TestApp.h"

using namespace platform;

namespace {

// Records its lifecycle calls, in order.
class Probe : public ViewController {
public:
    explicit Probe(const QString& t, QStringList* log) : m_log(log) { setTitle(t); }
    void viewDidLoad() override { *m_log << title() + ":load"; }
    void viewWillAppear(bool) override { *m_log << title() + ":willAppear"; }
    void viewDidAppear(bool) override { *m_log << title() + ":didAppear"; }
    void viewWillDisappear(bool) override { *m_log << title() + ":willDisappear"; }
    void viewDidDisappear(bool) override { *m_log << title() + ":didDisappear"; }
    void prepareForSegue(StoryboardSegue& s, QObject*) override {
        *m_log << title() + ":prepare:" + s.identifier() + ">" +
                      s.destinationViewController()->title();
        s.destinationViewController()->setProperty("handedOver", "yes");
    }

private:
    QStringList* m_log;
};

// A destination that declares one value a source may hand it by name.
class Titled : public ViewController {
    Q_OBJECT
    Q_PROPERTY(QString nsTitle MEMBER nsTitle)
public:
    QString nsTitle;
};

}  // namespace

class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::isolatePaths(); }
    void cleanup() { Window::setStatusBarHeight(0); }

    // A desktop window: no status bar, so the navigation bar starts at the top, and nothing
    // (no clock) is drawn above the screens.
    void desktopWindowHasNoStatusBar() {
        QStringList log;
        Window window;
        window.makeKeyAndVisible();
        QCOMPARE(window.statusBarHeight(), 0);
        auto* nav = new NavigationController(new Probe("A", &log));
        window.setRootViewController(nav);
        auto* b = new Probe("B", &log);
        nav->pushViewController(b, false);
        QCOMPARE(nav->navigationBar()->geometry(), QRect(0, 0, 375, 44));
        QCOMPARE(b->topLayoutLength(), 44);
        // Without the bar the white screen reaches the top, and nothing is drawn over it.
        nav->setNavigationBarHidden(true, false);
        QCOMPARE(b->topLayoutLength(), 0);
        const QImage img = window.grab().toImage();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 375; ++x)
                QVERIFY2(img.pixel(x, y) == qRgb(255, 255, 255),
                         qPrintable(QString("%1,%2").arg(x).arg(y)));
    }

    void pushPopRunsLifecycleInOrder() {
        QStringList log;
        Window window;
        window.makeKeyAndVisible();
        auto* nav = new NavigationController(new Probe("A", &log));
        window.setRootViewController(nav);
        QCOMPARE(log, QStringList({"A:load", "A:willAppear", "A:didAppear"}));
        log.clear();

        nav->pushViewController(new Probe("B", &log), true);
        QCOMPARE(log, QStringList({"A:willDisappear", "B:load", "B:willAppear", "A:didDisappear",
                                   "B:didAppear"}));
        QCOMPARE(nav->navigationBar()->backButtonTitle(), QString("A"));
        QCOMPARE(nav->navigationBar()->titleText(), QString("B"));
        log.clear();

        nav->popViewControllerAnimated(true);
        QCOMPARE(log,
                 QStringList({"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
        QCOMPARE(nav->viewControllers().size(), 1);
        QVERIFY(!nav->navigationBar()->isBackButtonVisible());
        QVERIFY(!nav->popViewControllerAnimated(false));  // the root never pops
    }

    void barHiddenStateFollowsEachScreen() {
        QStringList log;
        Window window;
        window.makeKeyAndVisible();
        // The phone's status bar of the worked examples.
        Window::setStatusBarHeight(Window::kPhoneStatusBarHeight);
        auto* nav = new NavigationController(new Probe("A", &log));
        window.setRootViewController(nav);
        nav->setNavigationBarHidden(true, false);
        QVERIFY(nav->navigationBar()->isHidden());
        auto* b = new Probe("B", &log);
        nav->pushViewController(b, false);
        nav->setNavigationBarHidden(false, false);
        QVERIFY(!nav->navigationBar()->isHidden());
        QCOMPARE(b->topLayoutLength(), 64);
        QCOMPARE(nav->navigationBar()->geometry(), QRect(0, 0, 375, 64));
        window.setStatusBarHidden(true);
        QCOMPARE(nav->navigationBar()->geometry(), QRect(0, 0, 375, 44));
        QCOMPARE(b->topLayoutLength(), 44);
        window.setStatusBarHidden(false);
        QCOMPARE(nav->navigationBar()->geometry(), QRect(0, 0, 375, 64));
    }

    void backSwipeSwitch() {
        QStringList log;
        Window window;
        window.makeKeyAndVisible();
        auto* nav = new NavigationController(new Probe("A", &log));
        window.setRootViewController(nav);
        nav->pushViewController(new Probe("B", &log), false);
        nav->setInteractivePopGestureEnabled(false);
        QVERIFY(!nav->performInteractivePop());
        QCOMPARE(nav->viewControllers().size(), 2);
        nav->setInteractivePopGestureEnabled(true);
        nav->topViewController()->navigationItem()->setHidesBackButton(true);
        QVERIFY(!nav->performInteractivePop());
        nav->topViewController()->navigationItem()->setHidesBackButton(false);
        QVERIFY(nav->performInteractivePop());
        QCOMPARE(nav->viewControllers().size(), 1);
    }

    // A drag from the window's left edge goes back only where a back button shows; elsewhere
    // the edge belongs to the screen's own controls.
    void edgeSwipeFollowsTheBackButton_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("pops");
        QTest::newRow("back button") << "plain" << true;
        QTest::newRow("bar hidden") << "barHidden" << false;
        QTest::newRow("back button hidden") << "hidesBack" << false;
        QTest::newRow("own left items") << "leftItems" << false;
        QTest::newRow("swipe off") << "off" << false;
    }
    void edgeSwipeFollowsTheBackButton() {
        QFETCH(QString, screen);
        QFETCH(bool, pops);
        QStringList log;
        Window window;
        window.makeKeyAndVisible();
        auto* a = new Probe("A", &log);
        auto* nav = new NavigationController(a);
        window.setRootViewController(nav);
        auto* b = new Probe("B", &log);
        nav->pushViewController(b, false);
        bool ownBackTapped = false;
        if (screen == "barHidden") nav->setNavigationBarHidden(true, false);
        if (screen == "hidesBack") b->navigationItem()->setHidesBackButton(true);
        if (screen == "leftItems") {
            BarButtonItem back;
            back.title = "返回";
            back.action = [&] { ownBackTapped = true; };
            b->navigationItem()->setLeftBarButtonItems({back});
        }
        if (screen == "off") nav->setInteractivePopGestureEnabled(false);
        const QPoint edge(2, 300);
        if (!pops) QCOMPARE(window.childAt(edge), b->view());

        testsupport::swipeFromLeftEdge(&window, edge.y());
        QCOMPARE(nav->topViewController(), pops ? static_cast<ViewController*>(a) : b);
        QVERIFY(!ownBackTapped);
    }

    void segueMakesPreparesAndPushes() {
        QStringList log;
        Storyboard board;
        board.registerScene("First", [&log] { return new Probe("First", &log); });
        board.registerScene("Second", [&log] { return new Probe("Second", &log); });
        board.registerSegue("First", "next", "Second");
        Window window;
        window.makeKeyAndVisible();
        auto* first = board.instantiateViewControllerWithIdentifier("First");
        QCOMPARE(first->storyboardIdentifier(), QString("First"));
        auto* nav = new NavigationController(first);
        window.setRootViewController(nav);
        log.clear();

        first->performSegue("next", first);
        QCOMPARE(log.first(), QString("First:prepare:next>Second"));
        QCOMPARE(nav->topViewController()->title(), QString("Second"));
        QCOMPARE(nav->topViewController()->property("handedOver").toString(), QString("yes"));

        const int before = nav->viewControllers().size();
        first->performSegue("nowhere", first);  // unknown segue: nothing moves
        QCOMPARE(nav->viewControllers().size(), before);
        QVERIFY(!board.instantiateViewControllerWithIdentifier("Missing"));
    }

    void segueHandsValuesToDeclaredPropertiesOnly() {
        Titled destination;
        StoryboardSegue segue("next", nullptr, &destination);
        QVERIFY(segue.setDestinationValue("nsTitle", QStringLiteral("我的收藏")));
        QCOMPARE(destination.nsTitle, QStringLiteral("我的收藏"));
        // A misspelt name sets nothing, and leaves no stray dynamic property behind.
        QTest::ignoreMessage(QtWarningMsg, "segue next: the destination has no property nsTitel");
        QVERIFY(!segue.setDestinationValue("nsTitel", QStringLiteral("x")));
        QVERIFY(destination.dynamicPropertyNames().isEmpty());
        QCOMPARE(destination.nsTitle, QStringLiteral("我的收藏"));
    }

    void tabsInsideNavigationGiveTheBackTitle() {
        QStringList log;
        Window window;
        window.makeKeyAndVisible();
        auto* nav = new NavigationController(new Probe("Guide", &log));
        window.setRootViewController(nav);
        auto* tabs = new TabBarController;
        tabs->setViewControllers({new Probe("T1", &log), new Probe("T2", &log)});
        nav->pushViewController(tabs, false);
        QVERIFY(tabs->viewControllers()[0]->isVisible());
        QVERIFY(!tabs->viewControllers()[1]->isViewLoaded());
        tabs->setSelectedIndex(1);
        QVERIFY(tabs->viewControllers()[1]->isVisible());
        QVERIFY(!tabs->viewControllers()[0]->isVisible());
        tabs->navigationItem()->setTitle("更多");
        auto* pushed = new Probe("P", &log);
        nav->pushViewController(pushed, false);
        QCOMPARE(nav->navigationBar()->backButtonTitle(), QString("更多"));
        QCOMPARE(pushed->bottomLayoutLength(), 0);
        QCOMPARE(tabs->viewControllers()[1]->bottomLayoutLength(), 49);
    }

    void orientationNotificationOnlyWhileGenerating() {
        auto* device = Device::current();
        QSignalSpy spy(device, &Device::orientationDidChange);
        device->setOrientation(DeviceOrientation::FaceUp);
        QCOMPARE(spy.count(), 0);
        device->beginGeneratingDeviceOrientationNotifications();
        device->setOrientation(DeviceOrientation::LandscapeLeft);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(device->orientation(), DeviceOrientation::LandscapeLeft);
        device->endGeneratingDeviceOrientationNotifications();
        device->setOrientation(DeviceOrientation::Portrait);
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
