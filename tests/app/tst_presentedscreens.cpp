#include <QApplication>
#include <QWheelEvent>
#include <QtTest>

#include "account/PersonalCenterViewController.h"
#include "calculators/StorageViewController.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StyledAlertView.h"
#include "support/Dialogs.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

using namespace platform;
using testsupport::coversTheWindow;
using testsupport::inWindow;

namespace {

// The dialogs of the screens, opened as a user opens them, then the window resized under them
// (a size of 0 × 0 stands for maximised): each covers the whole window, its box centred and
// wholly in it, and nothing under it takes a click, a wheel or a key until it closes.
struct Case {
    QString screen;  // "personal centre" or "storage"
    QString opener;  // the button that opens the dialog
    QString under;   // buttons of the screen under it that would present something, by "|"
};

Button* buttonTitled(QWidget* in, const QString& title) {
    for (auto* b : in->findChildren<Button*>())
        if (b->currentTitle() == title && b->isVisible()) return b;
    return nullptr;
}

// A click as the window system gives it: to the window, which hands it to what lies there.
void clickAt(Window& window, const QPoint& at) {
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* to = QApplication::focusWidget();
    QVERIFY(to);
    QTest::keyClick(to, key, modifiers);
}

}  // namespace

class TestPresentedScreens : public QObject {
    Q_OBJECT

    struct Opened {
        testsupport::ScreenFixture f;
        ViewController* screen = nullptr;
        DialogController* dialog = nullptr;
    };

    // The screen at the phone's size, and its dialog opened by a click on `opener`.
    void open(Opened& o, const Case& c) {
        QApplication::setActiveWindow(&o.f.window);
        if (c.screen == "storage") {
            o.f.show(QStringLiteral("Tools"));
            o.f.nav->topViewController()->performSegue(QStringLiteral("showStorage"), nullptr);
            o.screen = o.f.nav->topViewController();
            auto* storage = qobject_cast<calculators::StorageViewController*>(o.screen);
            QVERIFY(storage);
            // More channels than the calculator takes: the notice "监控路数或者保存天数过多".
            QTest::keyClicks(storage->textFieldCounts(), QStringLiteral("20000"));
            QTest::keyClicks(storage->textFieldDays(), QStringLiteral("30"));
        } else if (c.screen == "tester") {
            settings().wifiSsid = QStringLiteral("KVT-IPCTEST-01");
            o.f.show(QStringLiteral("Tools"));
            o.f.nav->topViewController()->performSegue(QStringLiteral("showIPCTester"), nullptr);
            o.screen = o.f.nav->topViewController();
            Application::shared()->postDidBecomeActive();
        } else {
            // Over another screen, so that the keys for the way back have somewhere to go.
            o.f.show(QStringLiteral("Tools"));
            o.screen = o.f.board->instantiateViewControllerWithIdentifier("PersonalCenter");
            o.f.nav->pushViewController(o.screen, false);
        }
        QCOMPARE(o.f.window.size(), QSize(Window::kWidth, Window::kHeight));
        Button* opener = buttonTitled(o.screen->view(), c.opener);
        QVERIFY(opener);
        clickAt(o.f.window, inWindow(opener, &o.f.window).center());
        const auto dialogs = DialogController::visibleDialogs();
        QCOMPARE(dialogs.size(), 1);
        o.dialog = dialogs.first();
    }

    void resize(Window& window, const QSize& size) {
        if (size.isEmpty()) {
            const QSize before = window.size();
            window.showMaximized();
            QTRY_VERIFY(window.size() != before);
        } else {
            window.resize(size);
            QCOMPARE(window.size(), size);
        }
    }

private slots:
    void initTestCase() {
        settings().host = "127.0.0.1";
        settings().testerHost = "127.0.0.1";
        settings().testerPort = testsupport::closedPort();
        settings().reportPort = testsupport::closedPort();
    }
    void init() { testsupport::clearStoredLogin(); }
    void cleanup() {
        settings().wifiSsid.reset();
        testsupport::clearStoredLogin();
    }

    void dialogStaysOverTheWholeWindow_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("under");
        QTest::addColumn<QSize>("size");
        const QList<QPair<QString, QSize>> sizes = {{"900x700", {900, 700}},
                                                    {"the window's minimum", Window::kMinimumSize},
                                                    {"maximised", {}}};
        const Case cases[] = {{"personal centre", "修改密码", "注销"},
                              {"personal centre", "注销", "修改密码"},
                              {"storage", "计算", "计算"},
                              {"tester", "登录IPC", "主码流|登录IPC|停止"}};
        for (const Case& c : cases)
            for (const auto& [name, size] : sizes)
                QTest::addRow("%s from %s, %s", qPrintable(c.opener), qPrintable(c.screen),
                              qPrintable(name))
                    << c.screen << c.opener << c.under << size;
    }
    void dialogStaysOverTheWholeWindow() {
        QFETCH(QString, screen);
        QFETCH(QString, opener);
        QFETCH(QString, under);
        QFETCH(QSize, size);
        Opened o;
        open(o, {screen, opener, under});
        if (QTest::currentTestFailed()) return;
        Window& window = o.f.window;
        QString why = coversTheWindow(o.dialog, window);
        QVERIFY2(why.isEmpty(), qPrintable("at the phone's size: " + why));

        resize(window, size);
        why = coversTheWindow(o.dialog, window);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // Every button of the dialog in sight, or brought into it by the keyboard.
        for (Button* b : o.dialog->box()->findChildren<Button*>()) {
            b->setFocus(Qt::TabFocusReason);
            QVERIFY2(window.rect().contains(inWindow(b, &window)), qPrintable(b->currentTitle()));
        }

        // A click, a wheel and the keys meant for the screen under it reach the dialog alone.
        // The first of the buttons named that shows beside the box, which may lie over it.
        const QRect box = inWindow(o.dialog->box(), &window);
        Button* below = nullptr;
        QPoint at;
        for (const QString& title : under.split('|')) {
            below = buttonTitled(o.screen->view(), title);
            QVERIFY(below);
            // Scrolled into sight where the window is too low for the screen, as the user
            // would have before opening the dialog.
            if (!window.rect().contains(inWindow(below, &window)))
                o.screen->setContentOffset(o.screen->maximumContentOffset());
            const QRect r = inWindow(below, &window);
            for (const QPoint& p : {r.center(), QPoint(r.left() + 4, r.center().y()),
                                    QPoint(r.right() - 4, r.center().y())})
                if (!box.contains(p) && window.rect().contains(p)) at = p;
            if (!at.isNull()) break;
        }
        QVERIFY2(!at.isNull(), "no button beside the box");
        QWidget* hit = window.childAt(at);
        QVERIFY(hit == o.dialog->view() || o.dialog->view()->isAncestorOf(hit));
        clickAt(window, at);
        QCOMPARE(ViewController::presentedScreens(), QList<ViewController*>{o.dialog});
        const int offset = o.screen->contentOffset();
        QWheelEvent wheel(QPointF(hit->mapFrom(&window, at)), QPointF(window.mapToGlobal(at)),
                          QPoint(), QPoint(0, 1200), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(hit, &wheel);
        QCOMPARE(o.screen->contentOffset(), offset);
        for (int i = 0; i < 6; ++i) {
            press(Qt::Key_Tab);
            QVERIFY(o.dialog->view()->isAncestorOf(QApplication::focusWidget()));
        }
        // With the focus nowhere, the window hears the keys: the way back under the dialog
        // stays shut.
        QWidget* had = QApplication::focusWidget();
        had->clearFocus();
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Left}) {
            QTest::keyClick(&window, key, key == Qt::Key_Left ? Qt::AltModifier : Qt::NoModifier);
            QCOMPARE(o.f.nav->viewControllers().size(), 2);
            QCOMPARE(o.f.nav->topViewController(), o.screen);
        }
        QCOMPARE(ViewController::presentedScreens(), QList<ViewController*>{o.dialog});
        had->setFocus(Qt::OtherFocusReason);

        // Escape closes it; the same click then reaches the screen.
        press(Qt::Key_Escape);
        QVERIFY(ViewController::presentedScreens().isEmpty());
        QCOMPARE(o.f.nav->topViewController(), o.screen);
        QWidget* free = window.childAt(at);
        QVERIFY(free == below || below->isAncestorOf(free));
        clickAt(window, at);
        QCOMPARE(DialogController::visibleDialogs().size(), 1);
        press(Qt::Key_Escape);
        QVERIFY(ViewController::presentedScreens().isEmpty());
    }

    // A question or notice opens with its default button holding the keyboard, a dialog with
    // fields on its first field; Return answers it as that button would.
    void dialogOpensOnItsDefault_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("focused");  // a button's title, or "field"
        QTest::newRow("the sign-out question") << "personal centre"
                                               << "注销"
                                               << "确定";
        QTest::newRow("the notice of 存储计算") << "storage"
                                                << "计算"
                                                << "确定";
        QTest::newRow("the password dialog") << "personal centre"
                                             << "修改密码"
                                             << "field";
    }
    void dialogOpensOnItsDefault() {
        QFETCH(QString, screen);
        QFETCH(QString, opener);
        QFETCH(QString, focused);
        Opened o;
        open(o, {screen, opener, opener});
        if (QTest::currentTestFailed()) return;
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (focused == "field") {
            QCOMPARE(focus, o.dialog->textFields().value(0));
        } else {
            auto* button = qobject_cast<Button*>(focus);
            QVERIFY2(button, focus->metaObject()->className());
            QCOMPARE(button->currentTitle(), focused);
            QVERIFY(o.dialog->box()->isAncestorOf(button));
        }
        if (screen == "storage") {
            // Return is the button's: the notice closes and the keyboard goes back.
            press(Qt::Key_Return);
            QVERIFY(DialogController::visibleDialogs().isEmpty());
        } else {
            press(Qt::Key_Escape);
            QVERIFY(DialogController::visibleDialogs().isEmpty());
            QCOMPARE(o.f.nav->topViewController(), o.screen);
        }
    }
};

TALVOR_WEB_TEST_MAIN(TestPresentedScreens)
#include "tst_presentedscreens.moc"
