#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include "platform/ui/Alert.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "support/TestApp.h"

using namespace platform;

namespace {

// A screen that counts its layouts and the measurements of its content, with a control at
// `controlBottom` and, where `pageHeight` is set, a page-like view laid out from the frame.
class Counting : public ViewController {
public:
    explicit Counting(int controlBottom = 100, bool pageFollows = true)
        : m_controlBottom(controlBottom), m_pageFollows(pageFollows) {}
    int layouts = 0;
    mutable int measures = 0;
    QWidget* page = nullptr;

    int contentHeight() const override {
        ++measures;
        return ViewController::contentHeight();
    }

protected:
    void loadView() override {
        auto* v = new QWidget;
        setView(v);
        auto* control = new QWidget(v);
        control->setGeometry(20, m_controlBottom - 40, 100, 40);
        page = new QWidget(v);
        if (m_pageFollows) setViewFollowsFrame(page);
    }
    void viewDidLayoutSubviews() override {
        ++layouts;
        // From the top bar to the bottom of the frame, under the tab bar too, as a web page.
        const int top = topLayoutLength();
        page->setGeometry(0, top, view()->width(), view()->height() - top);
    }

private:
    int m_controlBottom;
    bool m_pageFollows;
};

// A phone window showing the counting screen `where` the test says.
struct Shown {
    Window window;
    Counting* screen = nullptr;
    NavigationController* nav = nullptr;
    ViewController* presenter = nullptr;

    explicit Shown(const QString& where) {
        window.makeKeyAndVisible();
        if (where == "root") {
            window.setRootViewController(screen = new Counting);
            return;
        }
        if (where == "in a stack") {
            window.setRootViewController(nav = new NavigationController(screen = new Counting));
            return;
        }
        auto* tabs = new TabBarController;
        ViewController* inTabs =
            where == "in tabs" ? (screen = new Counting) : testsupport::titledScreen("甲");
        inTabs->tabBarItem().title = QStringLiteral("甲");
        tabs->setViewControllers({inTabs});
        window.setRootViewController(nav = new NavigationController(tabs));
        if (!where.startsWith("presented")) return;
        presenter = over = inTabs;
        if (where == "presented over a presented one") {
            auto* first = new Counting;
            presenter->presentViewController(first, false);
            over = first;
        }
        over->presentViewController(screen = new Counting, false);
    }
    ViewController* over = nullptr;
};

}  // namespace

// Screens hear of a window's new size in one way: the window sets the frames, each container
// those of its children, and each screen lays itself out once in viewDidLayoutSubviews.
class TestScreenLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        configureApplication();
    }
    void cleanup() { Window::setStatusBarHeight(0); }

    void aResizeLaysEachScreenOutOnce_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("the window's root") << "root";
        QTest::newRow("in a stack") << "in a stack";
        QTest::newRow("in tabs in a stack") << "in tabs";
        QTest::newRow("presented by a screen in tabs") << "presented";
        QTest::newRow("presented over a presented one") << "presented over a presented one";
    }
    void aResizeLaysEachScreenOutOnce() {
        QFETCH(QString, where);
        Shown s(where);
        QVERIFY(s.screen->isVisible());
        for (const QSize& size : {QSize(900, 700), QSize(320, 480), QSize(375, 667)}) {
            const int before = s.screen->layouts;
            s.window.resize(size);
            QCOMPARE(s.window.size(), size);
            QCoreApplication::processEvents();
            QCOMPARE(s.screen->layouts - before, 1);
            QCOMPARE(s.screen->frame(), QRect(QPoint(0, 0), size));
            QCOMPARE(s.screen->view()->size(), size);
        }
    }

    // A presented screen lies over the bars of the screen that presented it.
    void aPresentedScreenHasNoBarOverIt() {
        Window::setStatusBarHeight(Window::kPhoneStatusBarHeight);
        Shown s(QStringLiteral("presented"));
        QCOMPARE(s.presenter->topLayoutLength(),
                 Window::kPhoneStatusBarHeight + NavigationController::kBarHeight);
        QCOMPARE(s.presenter->bottomLayoutLength(), TabBarController::kBarHeight);
        QCOMPARE(s.screen->topLayoutLength(), Window::kPhoneStatusBarHeight);
        QCOMPARE(s.screen->bottomLayoutLength(), 0);
        // Above everything the window shows, bars included.
        QWidget* hit = s.window.childAt(QPoint(10, 30));
        QVERIFY(hit == s.screen->view() || s.screen->view()->isAncestorOf(hit));
    }

    // Showing or hiding the navigation bar lays the screens under it out again, in the same
    // frame: the space above them changed.
    void theBarShownOrHiddenLaysTheScreenOutAgain() {
        Shown s(QStringLiteral("in tabs"));
        const int top = NavigationController::kBarHeight;
        QCOMPARE(s.screen->page->y(), top);
        const int before = s.screen->layouts;
        s.nav->setNavigationBarHidden(true, false);
        QCOMPARE(s.screen->layouts - before, 1);
        QCOMPARE(s.screen->page->y(), 0);
        s.nav->setNavigationBarHidden(false, false);
        QCOMPARE(s.screen->layouts - before, 2);
        QCOMPARE(s.screen->page->y(), top);
    }

    // A view the screen marks as following its frame fits any height; an unmarked one as low
    // is content, and the screen scrolls to show it above the tab bar.
    void viewsThatFollowTheFrameNeverScroll_data() {
        QTest::addColumn<bool>("marked");
        QTest::newRow("marked") << true;
        QTest::newRow("not marked") << false;
    }
    void viewsThatFollowTheFrameNeverScroll() {
        QFETCH(bool, marked);
        Window window;
        window.makeKeyAndVisible();
        auto* screen = new Counting(100, marked);
        screen->tabBarItem().title = QStringLiteral("甲");
        auto* tabs = new TabBarController;
        tabs->setViewControllers({screen});
        window.setRootViewController(new NavigationController(tabs));
        for (const QSize& size : {QSize(375, 667), QSize(900, 700), QSize(320, 480)}) {
            window.resize(size);
            QCOMPARE(screen->maximumContentOffset() > 0, !marked);
            QCOMPARE(screen->scrollBar() != nullptr, !marked);
        }
    }

    // Scrolling moves the view and its scroll bar; it changes nothing the content is made of,
    // so nothing is measured again.
    void scrollingMeasuresNothing() {
        Window window;
        window.makeKeyAndVisible();
        auto* screen = new Counting(1200, true);
        window.setRootViewController(screen);
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
        QVERIFY(screen->maximumContentOffset() > 0);
        QScrollBar* bar = screen->scrollBar();
        QVERIFY(bar);
        const int measured = screen->measures;
        const int laidOut = screen->layouts;
        for (int step = 0; step < 5; ++step) {
            const QPointF at(100, 300);
            QWheelEvent wheel(at, screen->view()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(screen->view(), &wheel);
            QCoreApplication::processEvents();
        }
        QVERIFY(screen->contentOffset() > 0);
        QCOMPARE(bar->value(), screen->contentOffset());
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QCOMPARE(screen->contentOffset(), screen->maximumContentOffset());
        QCOMPARE(screen->measures, measured);
        QCOMPARE(screen->layouts, laidOut);
        // A control that appears is a change: the content is measured again.
        auto* low = new QWidget(screen->view());
        low->setGeometry(20, 1400, 50, 30);
        low->show();
        QTRY_VERIFY(screen->measures > measured);
        QCOMPARE(screen->maximumContentOffset(), 1400 + 30 + 20 - window.height());
    }
};

QTEST_MAIN(TestScreenLayout)
#include "tst_screenlayout.moc"
