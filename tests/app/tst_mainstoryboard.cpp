#include <QAccessible>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include "app/MainStoryboard.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/WebTestMain.h"

using namespace platform;

namespace {

// The tab interface in a shown window, led to from the guide screen.
struct MainInterface {
    std::unique_ptr<Storyboard> board{app::makeMainStoryboard()};
    Window window;
    NavigationController* root = nullptr;
    TabBarController* tabs = nullptr;
    MainInterface() {
        Storyboard::setMain(board.get());
        window.makeKeyAndVisible();
        root = qobject_cast<NavigationController*>(board->instantiateInitialViewController());
        window.setRootViewController(root);
        root->topViewController()->performSegue("MainView", nullptr);
        tabs = qobject_cast<TabBarController*>(root->topViewController());
    }
    ~MainInterface() { Storyboard::setMain(nullptr); }
};

}  // namespace

// The main interface as the storyboard wires it: guide → tabs → tools.
class TestMainStoryboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        configureApplication();
        // Screens opened here must never reach for the tester's real address.
        settings().testerHost = "127.0.0.1";
        settings().host = "127.0.0.1";
    }

    void guideLeadsToTheTabInterface() {
        std::unique_ptr<Storyboard> board(app::makeMainStoryboard());
        Storyboard::setMain(board.get());
        Window window;
        window.makeKeyAndVisible();
        auto* root = qobject_cast<NavigationController*>(board->instantiateInitialViewController());
        QVERIFY(root);
        window.setRootViewController(root);
        ViewController* guide = root->topViewController();
        QCOMPARE(guide->storyboardIdentifier(), QString("GuideView"));

        guide->performSegue("MainView", guide);
        auto* tabs = qobject_cast<TabBarController*>(root->topViewController());
        QVERIFY(tabs);
        QStringList titles;
        for (auto* b : tabs->tabButtons()) titles << b->text();
        QCOMPARE(titles, QStringList({"论坛", "工具", "网络", "更多"}));
        QCOMPARE(tabs->tabBar()->geometry(), QRect(0, 667 - 49, 375, 49));
        // The main interface is the root of the session: no way back to the guide.
        QCOMPARE(root->viewControllers(), QList<ViewController*>{tabs});
        QVERIFY(!root->navigationBar()->isBackButtonVisible());
        QVERIFY(!root->performInteractivePop());
        QCOMPARE(root->topViewController(), tabs);
        Storyboard::setMain(nullptr);
    }

    // Whatever tab came before, a tab shows its own title and bar.
    void eachTabShowsItsOwnBar_data() {
        QTest::addColumn<QList<int>>("path");
        QTest::addColumn<QString>("title");  // null: the bar is hidden
        QTest::newRow("论坛 draws its own header") << QList<int>{0} << QString();
        QTest::newRow("工具") << QList<int>{1} << "工具";
        QTest::newRow("论坛 then 工具") << QList<int>{0, 1} << "工具";
        QTest::newRow("工具 then 更多 hides it") << QList<int>{1, 3} << QString();
        QTest::newRow("网络 hides it") << QList<int>{2} << QString();
        QTest::newRow("更多 then 工具") << QList<int>{3, 1} << "工具";
        QTest::newRow("网络 then 工具") << QList<int>{2, 1} << "工具";
        QTest::newRow("论坛, 网络, 工具") << QList<int>{0, 2, 1} << "工具";
    }
    void eachTabShowsItsOwnBar() {
        QFETCH(QList<int>, path);
        QFETCH(QString, title);
        MainInterface m;
        QVERIFY(m.tabs);
        auto* root = m.root;
        auto* tabs = m.tabs;
        for (int i : path) tabs->tabButtons().at(i)->click();  // as a click on the tab
        QCOMPARE(tabs->selectedIndex(), path.last());
        QCOMPARE(root->isNavigationBarHidden(), title.isNull());
        if (!title.isNull()) QCOMPARE(root->navigationBar()->titleText(), title);
        // Back from a tool, the tab's bar is its own again.
        if (path.last() == 1) {
            auto* lens = tabs->selectedViewController()->view()->findChild<Button*>("showLens");
            lens->tap();
            QVERIFY(root->topViewController() != tabs);
            root->popViewControllerAnimated(false);
            QVERIFY(!root->isNavigationBarHidden());
            QCOMPARE(root->navigationBar()->titleText(), QString("工具"));
        }
    }

    void toolsListLeadsToEachTool_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("scene");
        QTest::newRow("tester") << "showIPCTester"
                                << "IPCTester";
        QTest::newRow("lens") << "showLens"
                              << "LensSimulation";
        QTest::newRow("storage") << "showStorage"
                                 << "Storage";
    }

    void toolsListLeadsToEachTool() {
        QFETCH(QString, row);
        QFETCH(QString, scene);
        MainInterface m;
        QVERIFY(m.tabs);
        auto* root = m.root;
        auto* tabs = m.tabs;
        tabs->setSelectedIndex(1);
        auto* button = tabs->selectedViewController()->view()->findChild<Button*>(row);
        QVERIFY(button);
        button->tap();
        QCOMPARE(root->topViewController()->storyboardIdentifier(), scene);
        QCOMPARE(root->navigationBar()->backButtonTitle(), QString("工具"));
    }

    // A screen reader chooses a tab through the tab item's one action, as a click does: only
    // that item is chosen, and its screen shows.
    void accessibilityActionChoosesTheTab_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("论坛 to 工具") << 0 << 1;
        QTest::newRow("论坛 to 更多") << 0 << 3;
        QTest::newRow("工具 to 论坛") << 1 << 0;
        QTest::newRow("工具, chosen already") << 1 << 1;
    }
    void accessibilityActionChoosesTheTab() {
        QFETCH(int, from);
        QFETCH(int, to);
        MainInterface m;
        QVERIFY(m.tabs);
        auto* tabs = m.tabs;
        QTest::mouseClick(tabs->tabButtons().at(from), Qt::LeftButton);
        QCOMPARE(tabs->selectedIndex(), from);

        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(tabs->tabButtons()[to]);
        QVERIFY(item && item->actionInterface());
        QCOMPARE(item->role(), QAccessible::PageTab);
        QCOMPARE(item->text(QAccessible::Name), tabs->tabButtons()[to]->text());
        QCOMPARE(item->actionInterface()->actionNames().value(0),
                 QAccessibleActionInterface::pressAction());
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

        QCOMPARE(tabs->selectedIndex(), to);
        QVERIFY(tabs->selectedViewController()->view()->isVisible());
        for (int i = 0; i < tabs->tabButtons().size(); ++i) {
            QAccessibleInterface* each =
                QAccessible::queryAccessibleInterface(tabs->tabButtons()[i]);
            QCOMPARE(each->state().selected, i == to);
            QCOMPARE(tabs->tabButtons()[i]->isChecked(), i == to);
            ViewController* screen = tabs->viewControllers()[i];
            QCOMPARE(screen->isViewLoaded() && screen->view()->isVisible(), i == to);
        }
    }

    // Assistive technology sees the app's shown windows only: neither the off-screen windows
    // Qt Quick draws the forum's pages in (titled "Offscreen") nor a hidden forum login's.
    void onlyShownWindowsReachAssistiveTechnology() {
        MainInterface m;  // the forum's pages
        QVERIFY(m.tabs);
        WebView hiddenLogin;  // as the login screens make it, never shown
        hiddenLogin.resize(Window::kWidth, Window::kHeight);
        QVERIFY(QTest::qWaitForWindowExposed(&m.window));
        int hidden = 0;
        for (QWindow* w : QGuiApplication::topLevelWindows()) hidden += w->isVisible() ? 0 : 1;
        QVERIFY(hidden >= 2);  // there is something to leave out

        QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
        QVERIFY(app);
        QStringList seen;
        for (int i = 0; i < app->childCount(); ++i) {
            QAccessibleInterface* child = app->child(i);
            QVERIFY(child);
            seen << child->text(QAccessible::Name);
            QCOMPARE(app->indexOfChild(child), i);
        }
        QCOMPARE(seen, QStringList{m.window.windowTitle()});
        QCOMPARE(app->child(0)->object(), &m.window);
        QVERIFY(!app->child(0)->state().invisible);
        Storyboard::setMain(nullptr);
    }
};

// The forum tab makes web views.
TALVOR_WEB_TEST_MAIN(TestMainStoryboard)
#include "tst_mainstoryboard.moc"
