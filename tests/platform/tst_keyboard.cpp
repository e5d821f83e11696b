#include <QAccessible>
#include <QApplication>
#include <QtTest>

#include "platform/ui/Alert.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StyledAlertView.h"
#include "platform/ui/Window.h"
#include "support/TestApp.h"

using namespace platform;

namespace {

// The touch events a button delivered, in order.
struct TouchLog {
    QStringList events;
    explicit TouchLog(Button* b) {
        QObject::connect(b, &Button::touchDown, b, [this] { events << "down"; });
        QObject::connect(b, &Button::touchUpInside, b, [this] { events << "upInside"; });
        QObject::connect(b, &Button::touchUpOutside, b, [this] { events << "upOutside"; });
    }
};

// A phone window with one screen holding two buttons and a field, active and focused.
struct Screen {
    Window window;
    ViewController* vc = new ViewController;
    Button* first = nullptr;
    Button* second = nullptr;
    TextField* field = nullptr;
    Screen() {
        window.makeKeyAndVisible();
        window.setRootViewController(vc);
        field = new TextField(vc->view());
        field->setGeometry(20, 60, 200, 30);
        first = new Button(QStringLiteral("一"), vc->view());
        first->setGeometry(20, 100, 100, 40);
        second = new Button(QStringLiteral("二"), vc->view());
        second->setGeometry(20, 150, 100, 40);
        for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(first),
                           static_cast<QWidget*>(second)})
            w->show();
        QApplication::setActiveWindow(&window);
    }
    static QWidget* focus() { return QApplication::focusWidget(); }
};

AlertController* visibleAlert() {
    const auto list = AlertController::visibleAlerts();
    return list.isEmpty() ? nullptr : list.last();
}

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        configureApplication();
    }

    void activationKeysTapTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("events");
        const QStringList tap{"down", "upInside"};
        QTest::newRow("Space") << int(Qt::Key_Space) << 0 << tap;
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << tap;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << tap;
        QTest::newRow("a letter") << int(Qt::Key_A) << 0 << QStringList();
        QTest::newRow("Ctrl+Space")
            << int(Qt::Key_Space) << int(Qt::ControlModifier) << QStringList();
    }
    void activationKeysTapTheFocusedButton() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, events);
        Screen s;
        TouchLog log(s.first);
        s.first->setFocus(Qt::TabFocusReason);
        QCOMPARE(Screen::focus(), s.first);
        QTest::keyClick(Screen::focus(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(log.events, events);
    }

    void heldKeyIsAHeldFinger() {
        Screen s;
        TouchLog log(s.first);
        s.first->setFocus(Qt::TabFocusReason);
        QTest::keyPress(s.first, Qt::Key_Space);
        QCOMPARE(log.events, QStringList{"down"});
        QTest::keyPress(s.first, Qt::Key_Space, {}, -1);  // the key repeating: nothing more
        QCOMPARE(log.events, QStringList{"down"});
        QTest::keyRelease(s.first, Qt::Key_Space);
        QCOMPARE(log.events, (QStringList{"down", "upInside"}));
        // Focus moving away while the key holds the button: the touch ends outside.
        QTest::keyPress(s.first, Qt::Key_Space);
        s.second->setFocus(Qt::TabFocusReason);
        QCOMPARE(log.events, (QStringList{"down", "upInside", "down", "upOutside"}));
        QTest::keyRelease(s.second, Qt::Key_Space);
        QCOMPARE(log.events, (QStringList{"down", "upInside", "down", "upOutside"}));
    }

    void tabReachesButtonsAndShowsTheFocus() {
        Screen s;
        if (!QTest::qWaitForWindowActive(&s.window)) QSKIP("the window cannot be activated");
        s.field->setFocus();
        QTest::keyClick(Screen::focus(), Qt::Key_Tab);
        QCOMPARE(Screen::focus(), s.first);
        QTest::keyClick(Screen::focus(), Qt::Key_Tab);
        QCOMPARE(Screen::focus(), s.second);
        // The focused button draws a ring at its edge; the other does not.
        const QImage focused = s.second->grab().toImage();
        const QImage plain = s.first->grab().toImage();
        QVERIFY(QColor(focused.pixel(1, 20)).blue() > 200);
        QVERIFY(QColor(focused.pixel(1, 20)).red() < 100);
        QCOMPARE(QColor(plain.pixel(1, 20)), QColor(Qt::white));
        // A mouse press leaves the keyboard focus where it was, as a touch would.
        QTest::mouseClick(s.first, Qt::LeftButton);
        QCOMPARE(Screen::focus(), s.second);
        // A button taking no touches takes no focus either.
        s.first->setUserInteractionEnabled(false);
        s.field->setFocus();
        QTest::keyClick(Screen::focus(), Qt::Key_Tab);
        QCOMPARE(Screen::focus(), s.second);
    }

    void accessibilityPressIsATap() {
        Screen s;
        TouchLog log(s.first);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(s.first);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("一"));
        QAccessibleActionInterface* actions = iface->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(log.events, (QStringList{"down", "upInside"}));
        // Touches off: no press action, and none delivered.
        s.first->setUserInteractionEnabled(false);
        QVERIFY(!actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(log.events, (QStringList{"down", "upInside"}));
        // A field is named by its hint.
        s.field->setPlaceholderText(QStringLiteral("用户名"));
        QCOMPARE(QAccessible::queryAccessibleInterface(s.field)->text(QAccessible::Name),
                 QStringLiteral("用户名"));
    }

    void alertKeys_data() {
        QTest::addColumn<QStringList>("titles");  // "!" marks the cancel style
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("tapped");  // null: nothing, the alert stays
        QTest::newRow("one button, Escape") << QStringList{"确定"} << int(Qt::Key_Escape) << "确定";
        QTest::newRow("one button, Return") << QStringList{"确定"} << int(Qt::Key_Return) << "确定";
        QTest::newRow("取消 by title, Escape")
            << QStringList{"取消", "确定"} << int(Qt::Key_Escape) << "取消";
        QTest::newRow("取消 by title, Return")
            << QStringList{"取消", "确定"} << int(Qt::Key_Return) << "确定";
        QTest::newRow("cancel style, Escape")
            << QStringList{"好", "!算了"} << int(Qt::Key_Escape) << "算了";
        QTest::newRow("cancel style, Enter")
            << QStringList{"好", "!算了"} << int(Qt::Key_Enter) << "好";
        QTest::newRow("no cancel, Escape")
            << QStringList{"甲", "乙"} << int(Qt::Key_Escape) << QString();
    }
    void alertKeys() {
        QFETCH(QStringList, titles);
        QFETCH(int, key);
        QFETCH(QString, tapped);
        Screen s;
        s.field->setFocus();
        QString ran;
        auto* alert = new AlertController(QStringLiteral("提示"), QStringLiteral("消息"));
        for (QString t : titles) {
            const bool cancel = t.startsWith('!');
            if (cancel) t = t.mid(1);
            alert->addAction({t, cancel ? AlertActionStyle::Cancel : AlertActionStyle::Default,
                              [&ran, t] { ran = t; }});
        }
        s.vc->presentViewController(alert, true);
        QVERIFY(alert->view()->isAncestorOf(Screen::focus()) || Screen::focus() == alert->view());
        QTest::keyClick(Screen::focus(), Qt::Key(key));
        QCOMPARE(ran, tapped);
        QCOMPARE(visibleAlert() == nullptr, !tapped.isNull());
        if (tapped.isNull()) {
            alert->tapAction(titles.first());
            return;
        }
        // The focus is back where it was before the alert.
        QCOMPARE(Screen::focus(), s.field);
    }

    void alertButtonsTakeReturnAndKeepTheFocus() {
        Screen s;
        if (!QTest::qWaitForWindowActive(&s.window)) QSKIP("the window cannot be activated");
        QString ran;
        auto* alert = new AlertController(QStringLiteral("提示"), QString());
        alert->addAction({QStringLiteral("取消"), AlertActionStyle::Cancel, [&] { ran = "取消"; }});
        alert->addAction(
            {QStringLiteral("确定"), AlertActionStyle::Default, [&] { ran = "确定"; }});
        s.vc->presentViewController(alert, true);
        const auto buttons = alert->view()->findChildren<Button*>();
        QCOMPARE(buttons.size(), 2);
        // Tab goes round the alert's buttons, never to the screen under it.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(Screen::focus(), Qt::Key_Tab);
            QVERIFY(buttons.contains(static_cast<Button*>(Screen::focus())));
        }
        buttons.first()->setFocus(Qt::TabFocusReason);
        // Return on a focused button is that button's: here 取消, not the default.
        QTest::keyClick(Screen::focus(), Qt::Key_Return);
        QCOMPARE(ran, QStringLiteral("取消"));
        QVERIFY(!visibleAlert());
    }

    void styledAlertReturnConfirmsEscapeCloses_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("ran");
        QTest::addColumn<bool>("open");
        QTest::newRow("Return") << int(Qt::Key_Return) << true << "确定" << false;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true << "确定" << false;
        QTest::newRow("Return, refused by the check") << int(Qt::Key_Return) << false << "" << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << true << "" << false;
    }
    void styledAlertReturnConfirmsEscapeCloses() {
        QFETCH(int, key);
        QFETCH(bool, valid);
        QFETCH(QString, ran);
        QFETCH(bool, open);
        Screen s;
        QString done;
        auto* alert = new StyledAlertView;
        TextField* user = alert->addTextField(QStringLiteral("用户名"));
        user->setText(QStringLiteral("admin"));
        alert->addButton(
            QStringLiteral("确定"), [&done] { done = QStringLiteral("确定"); },
            [valid] { return valid; });
        alert->showEdit(s.vc, QStringLiteral("登录IPC"), QString(), QStringLiteral("取消"), 0);
        // The dialog's first field has the keyboard.
        QCOMPARE(Screen::focus(), user);
        QTest::keyClick(Screen::focus(), Qt::Key(key));
        QCOMPARE(done, ran);
        QCOMPARE(!StyledAlertView::visibleAlerts().isEmpty(), open);
        if (open) alert->tapButton(QStringLiteral("取消"));
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
