/*
 * Checks the styled alert with text fields. Showing it on a host screen puts it in visibleAlerts,
 * a button's action runs while the alert is still listed, and an optional check can keep it open.
 * The cancel title passed to showEdit only closes the alert, and a nonzero duration closes it by
 * itself. Each test builds a key window with a titled host screen as root before it shows the
 * alert.
 */
#include <QtTest>

#include "platform/ui/Controls.h"
#include "platform/ui/StyledAlertView.h"
#include "platform/ui/Window.h"
#include "support/TestApp.h"

using namespace platform;

// The styled alert with text fields, as the tester screen uses it.
class TestStyledAlertView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        configureApplication();
    }

    void confirmRunsBeforeTheDialogCloses() {
        Window window;
        window.makeKeyAndVisible();
        auto* host = testsupport::titledScreen("host");
        window.setRootViewController(host);
        auto* alert = new StyledAlertView;
        auto* user = alert->addTextField("用户名");
        user->setText("admin");
        user->setSecureTextEntry(true);
        QString seen;
        bool openDuringAction = false;
        // The action records the field's text and whether the alert is still listed, which proves
        // that it runs before the alert is removed.
        alert->addButton("确定", [&] {
            seen = user->text();
            openDuringAction = StyledAlertView::visibleAlerts().contains(alert);
        });
        // A duration of 0, unlike the 0.05 used in durationClosesByItself, leaves the alert open
        // until a button is tapped.
        alert->showEdit(host, "登录IPC", QString(), "取消", 0);
        QCOMPARE(StyledAlertView::visibleAlerts(), QList<StyledAlertView*>{alert});
        QVERIFY(user->isVisible());
        QVERIFY(user->isSecureTextEntry());
        QCOMPARE(user->placeholderText(), QString("用户名"));

        // The on-screen button goes the same way as a tap.
        Button* ok = nullptr;
        // Finds the on-screen button by its title and taps it, rather than calling tapButton, so
        // the real control is exercised.
        for (auto* b : alert->view()->findChildren<Button*>())
            if (b->currentTitle() == "确定") ok = b;
        QVERIFY(ok);
        ok->tap();
        QCOMPARE(seen, QString("admin"));
        QVERIFY(openDuringAction);
        QVERIFY(StyledAlertView::visibleAlerts().isEmpty());
        // Closing also takes the alert off the host, which has no presented controller left.
        QCOMPARE(host->presentedViewController(), nullptr);
    }

    void closeButtonOnlyCloses() {
        Window window;
        window.makeKeyAndVisible();
        auto* host = testsupport::titledScreen("host");
        window.setRootViewController(host);
        auto* alert = new StyledAlertView;
        int runs = 0;
        alert->addButton("确定", [&] { ++runs; });
        alert->showEdit(host, "t", QString(), "取消", 0);
        // tapButton returns true when a button with that title exists. The cancel title closes the
        // alert without running the "确定" action.
        QVERIFY(alert->tapButton("取消"));
        QCOMPARE(runs, 0);
        QVERIFY(StyledAlertView::visibleAlerts().isEmpty());
    }

    void failedValidationKeepsItOpen() {
        Window window;
        window.makeKeyAndVisible();
        auto* host = testsupport::titledScreen("host");
        window.setRootViewController(host);
        auto* alert = new StyledAlertView;
        auto* field = alert->addTextField("密码");
        int runs = 0;
        // The third argument is a check that runs before the action. While it returns false the
        // tap is accepted, but the action does not run and the alert does not close.
        alert->addButton(
            "确定", [&] { ++runs; }, [&] { return !field->text().isEmpty(); });
        alert->showEdit(host, "t", QString(), "取消", 0);
        QVERIFY(alert->tapButton("确定"));
        QCOMPARE(runs, 0);
        QCOMPARE(StyledAlertView::visibleAlerts().size(), 1);
        field->setText("x");
        QVERIFY(alert->tapButton("确定"));
        QCOMPARE(runs, 1);
        QVERIFY(StyledAlertView::visibleAlerts().isEmpty());
    }

    void durationClosesByItself() {
        Window window;
        window.makeKeyAndVisible();
        auto* host = testsupport::titledScreen("host");
        window.setRootViewController(host);
        auto* alert = new StyledAlertView;
        alert->showEdit(host, "t", QString(), "取消", 0.05);
        QCOMPARE(StyledAlertView::visibleAlerts().size(), 1);
        // QTRY waits here, so the alert has to close through the event loop on its own.
        QTRY_VERIFY(StyledAlertView::visibleAlerts().isEmpty());
    }
};

QTEST_MAIN(TestStyledAlertView)
#include "tst_styledalertview.moc"
