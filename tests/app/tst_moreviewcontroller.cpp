/*
 * Checks how the 更多 tab sets up the navigation stack around it. Each test builds a fresh MoreTab,
 * which shows MainView through a ScreenFixture and selects tab 3. The tests then check the
 * navigation bar, the back swipe and the About row. They do this with 更多 in front, after About is
 * pushed and popped, after switching tabs, and when the row is opened from the keyboard.
 */
#include <QtTest>

#include "platform/ui/Controls.h"
#include "platform/ui/TabBarController.h"
#include "support/ScreenFixture.h"
#include "support/TestApp.h"

using namespace platform;

// The 更多 tab inside the tab interface, at the bottom of a navigation stack.
class TestMoreViewController : public QObject {
    Q_OBJECT

    struct MoreTab {
        testsupport::ScreenFixture f;
        TabBarController* tabs = nullptr;
        MoreTab() {
            tabs = qobject_cast<TabBarController*>(f.show("MainView"));
            tabs->setSelectedIndex(3);
        }
        ViewController* more() const { return tabs->selectedViewController(); }
        // Searched by object name in the selected screen's view on every call, so it returns null
        // if the row is missing; the first test checks for that.
        Button* aboutRow() const { return more()->view()->findChild<Button*>("showAbout"); }
    };

private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        configureApplication();
        settings().testerHost = "127.0.0.1";
    }

    void shownWithoutBarOrBackSwipe() {
        MoreTab t;
        QCOMPARE(t.more()->storyboardIdentifier(), QString("More"));
        QVERIFY(t.f.nav->isNavigationBarHidden());
        QVERIFY(!t.f.nav->isInteractivePopGestureEnabled());
        QVERIFY(t.aboutRow());
        QCOMPARE(t.aboutRow()->currentTitle(), QString("关于"));
    }

    void pushedScreenSwipesBackAndMoreTurnsSwipeOffAgain() {
        MoreTab t;
        t.aboutRow()->tap();
        QCOMPARE(t.f.topScene(), QString("About"));
        QVERIFY(t.f.nav->isInteractivePopGestureEnabled());
        QVERIFY(!t.f.nav->isNavigationBarHidden());
        QCOMPARE(t.tabs->title(), QString("更多"));
        QCOMPARE(t.f.nav->navigationBar()->backButtonTitle(), QString("更多"));

        // The swipe lands back on MainView, and with 更多 selected again the bar hides and the swipe
        // turns off.
        QVERIFY(t.f.nav->performInteractivePop());
        QCOMPARE(t.f.topScene(), QString("MainView"));
        QVERIFY(!t.f.nav->isInteractivePopGestureEnabled());
        QVERIFY(t.f.nav->isNavigationBarHidden());
        // With the swipe off, the tab interface cannot be swiped away.
        QVERIFY(!t.f.nav->performInteractivePop());
    }

    void anotherTabTurnsSwipeOn() {
        MoreTab t;
        // The swipe setting follows each tab selection, not just the first showing: tab 1 turns it
        // on, and going back to 3 turns it off.
        t.tabs->setSelectedIndex(1);
        QVERIFY(t.f.nav->isInteractivePopGestureEnabled());
        t.tabs->setSelectedIndex(3);
        QVERIFY(!t.f.nav->isInteractivePopGestureEnabled());
    }

    void aboutRowOpensByKeyboard() {
        MoreTab t;
        // StrongFocus lets the row take keyboard focus, so the Space press reaches it and acts as
        // a tap.
        QCOMPARE(t.aboutRow()->focusPolicy(), Qt::StrongFocus);
        QTest::keyClick(t.aboutRow(), Qt::Key_Space);
        QCOMPARE(t.f.topScene(), QString("About"));
    }
};

QTEST_MAIN(TestMoreViewController)
#include "tst_moreviewcontroller.moc"
