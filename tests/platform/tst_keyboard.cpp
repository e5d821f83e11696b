/*
 * Tests the keyboard and accessibility behaviour of the platform UI controls. It covers buttons
 * tapped by Space, Return, Enter or the accessible press action, and focus moving with Tab. It
 * also covers alerts and styled dialogs choosing a default button and closing on Escape, screens
 * going back on Escape or Alt+Left, and a focus ring that appears only for keyboard focus. Screen
 * and Stack build an active window holding buttons and fields, the second through a
 * NavigationController with Page screens. TouchLog records a button's touch signals and ringWidth
 * measures the focus ring by contrast. Each test builds its own window; initTestCase configures
 * the application first.
 */
#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <cmath>

#include "platform/ui/Alert.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/StyledAlertView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "support/TestApp.h"

using namespace platform;

namespace {

// The touch events a button delivered, in order.
struct TouchLog {
    QStringList events;
    // The button is the connection context, so the connections go when the button is destroyed;
    // the lambdas write into this log through `this`.
    explicit TouchLog(Button* b) {
        QObject::connect(b, &Button::touchDown, b, [this] { events << "down"; });
        QObject::connect(b, &Button::touchUpInside, b, [this] { events << "upInside"; });
        QObject::connect(b, &Button::touchUpOutside, b, [this] { events << "upOutside"; });
    }
};

// A phone window with one screen holding two buttons and a field, active and focused.
struct Screen {
    Window window;
    // The window's root controller; its view is the parent of the field and both buttons.
    ViewController* vc = new ViewController;
    Button* first = nullptr;
    Button* second = nullptr;
    TextField* field = nullptr;
    Screen() {
        window.makeKeyAndVisible();
        window.setRootViewController(vc);
        // Created in the order field, first, second, which is the order Tab walks them in the
        // tests.
        field = new TextField(vc->view());
        field->setGeometry(20, 60, 200, 30);
        first = new Button(QStringLiteral("一"), vc->view());
        first->setGeometry(20, 100, 100, 40);
        second = new Button(QStringLiteral("二"), vc->view());
        second->setGeometry(20, 150, 100, 40);
        for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(first),
                           static_cast<QWidget*>(second)})
            w->show();
        // Activating the window lets setFocus calls take effect. Tests that need real activation
        // also wait with qWaitForWindowActive.
        QApplication::setActiveWindow(&window);
    }
    // The application's current focus widget, which is nullptr when nothing has focus.
    static QWidget* focus() { return QApplication::focusWidget(); }
};

// A screen with a button and a field; with `ownBack`, a back control of its own that counts.
class Page : public ViewController {
public:
    explicit Page(const QString& title, bool ownBack = false) : m_ownBack(ownBack) {
        setTitle(title);
    }
    Button* button = nullptr;
    TextField* field = nullptr;
    int ownBackRuns = 0;
    // Returning true means the screen handled the back action itself and the stack is not popped.
    // Returning false leaves going back to the navigation controller; the "own back" row expects
    // depth 2 and one run.
    bool performBackControl() override {
        if (!m_ownBack) return false;
        ++ownBackRuns;
        return true;
    }

protected:
    // button and field stay null until the view is loaded; Stack's constructor relies on the
    // root's view having loaded once it is set in the window.
    void loadView() override {
        auto* v = new QWidget;
        setView(v);
        field = new TextField(v);
        field->setGeometry(20, 100, 200, 30);
        // The button is titled with the page title.
        button = new Button(title(), v);
        button->setGeometry(20, 150, 100, 40);
    }

private:
    bool m_ownBack;
};

// A navigation stack in an active window: the root screen, and one pushed over it from the
// root's button holding the focus.
struct Stack {
    Window window;
    Page* root = new Page(QStringLiteral("根"));
    NavigationController* nav = new NavigationController(root);
    Page* top = nullptr;
    Stack() {
        window.makeKeyAndVisible();
        window.setRootViewController(nav);
        QApplication::setActiveWindow(&window);
        // The root's button holds the focus before any push, so a pop can check that the focus
        // returns there.
        root->button->setFocus(Qt::TabFocusReason);
    }
    void push(Page* page) {
        top = page;
        // Pushed without animation, so the new screen is in place when the call returns.
        nav->pushViewController(page, false);
    }
    // The key as the user gives it: to the focused widget, or to the window with none.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // With no focus widget the key goes to the window, as in the "nowhere" back-key row.
        QWidget* to = QApplication::focusWidget();
        QTest::keyClick(to ? to : &window, key, modifiers);
    }
};

// The WCAG contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    auto lum = [](const QColor& c) {
        auto lin = [](double v) {
            // sRGB linearisation of a channel in the range 0 to 1; for example, 0.5 becomes about
            // 0.214.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    // The lighter luminance plus 0.05 over the darker plus 0.05, so the ratio runs from 1 to 21.
    // Pure blue against white gives 1.05 / 0.1222, about 8.6.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// How many pixels of the widget's left edge, going in from its middle row, stand out by a
// contrast of 3:1 or more (the least a focus indicator needs) against the unfocused look.
int ringWidth(QWidget* w) {
    // TabFocusReason makes the widget draw its keyboard focus look. The focused and plain images
    // come from the same widget, one straight after the other.
    w->setFocus(Qt::TabFocusReason);
    const QImage focused = w->grab().toImage();
    w->clearFocus();
    const QImage plain = w->grab().toImage();
    const int y = focused.height() / 2;
    int band = 0;
    // Only the first eight columns of the middle row are scanned. Each pixel whose focused and
    // plain colours reach 3:1 is counted, whether or not the counted pixels are next to each
    // other.
    for (int x = 0; x < 8 && x < focused.width(); ++x)
        if (contrast(QColor(focused.pixel(x, y)), QColor(plain.pixel(x, y))) >= 3) ++band;
    return band;
}

AlertController* visibleAlert() {
    const auto list = AlertController::visibleAlerts();
    // The last visible alert is the one on top; with none visible the result is nullptr.
    return list.isEmpty() ? nullptr : list.last();
}

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Runs once, before any test builds a window.
        testsupport::isolatePaths();
        configureApplication();
    }

    void activationKeysTapTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("events");
        const QStringList tap{"down", "upInside"};
        // Only unmodified Space and Return, and keypad Enter, tap the button; a letter and
        // Ctrl+Space deliver nothing.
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
        // A second press while the key is still down must not start a second touch.
        QTest::keyPress(s.first, Qt::Key_Space, {}, -1);  // the key repeating: nothing more
        QCOMPARE(log.events, QStringList{"down"});
        QTest::keyRelease(s.first, Qt::Key_Space);
        QCOMPARE(log.events, (QStringList{"down", "upInside"}));
        // Focus moving away while the key holds the button: the touch ends outside.
        QTest::keyPress(s.first, Qt::Key_Space);
        s.second->setFocus(Qt::TabFocusReason);
        // Moving the focus while the key is held ends the touch outside, so the later release on
        // the other button delivers nothing.
        QCOMPARE(log.events, (QStringList{"down", "upInside", "down", "upOutside"}));
        QTest::keyRelease(s.second, Qt::Key_Space);
        QCOMPARE(log.events, (QStringList{"down", "upInside", "down", "upOutside"}));
    }

    void tabReachesButtonsAndShowsTheFocus() {
        Screen s;
        // Tab moves focus only in a really active window, which some platforms cannot provide, so
        // the test is skipped then.
        if (!QTest::qWaitForWindowActive(&s.window)) QSKIP("the window cannot be activated");
        s.field->setFocus();
        QTest::keyClick(Screen::focus(), Qt::Key_Tab);
        QCOMPARE(Screen::focus(), s.first);
        QTest::keyClick(Screen::focus(), Qt::Key_Tab);
        QCOMPARE(Screen::focus(), s.second);
        // The focused button draws a ring at its edge; the other does not.
        const QImage focused = s.second->grab().toImage();
        const QImage plain = s.first->grab().toImage();
        // Pixel (1, 20) lies at the left edge, halfway down a 40-high button: blue in the ring,
        // white when the button is unfocused.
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
        // The button must expose itself to assistive tools as a button named by its title.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(s.first);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("一"));
        QAccessibleActionInterface* actions = iface->actionInterface();
        QVERIFY(actions);
        // The press action is offered only while the button takes touches, and running it delivers
        // a full tap.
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
        // With no title of its own, a field's accessible name is its placeholder text.
        QCOMPARE(QAccessible::queryAccessibleInterface(s.field)->text(QAccessible::Name),
                 QStringLiteral("用户名"));
    }

    void alertKeys_data() {
        QTest::addColumn<QStringList>("titles");  // "!" marks the cancel style
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("tapped");  // null: nothing, the alert stays
        // Escape taps the cancel button: the one with the Cancel style, else one titled 取消, else
        // the only button. With none of these, the alert stays open. Return and Enter tap the
        // other, default button.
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
        // The '!' prefix is stripped and turned into the Cancel style. Each action's lambda copies
        // its title and records it in ran when it runs.
        for (QString t : titles) {
            const bool cancel = t.startsWith('!');
            if (cancel) t = t.mid(1);
            alert->addAction({t, cancel ? AlertActionStyle::Cancel : AlertActionStyle::Default,
                              [&ran, t] { ran = t; }});
        }
        s.vc->presentViewController(alert, true);
        // Presenting the alert moves the keyboard focus into it.
        QVERIFY(alert->view()->isAncestorOf(Screen::focus()) || Screen::focus() == alert->view());
        QTest::keyClick(Screen::focus(), Qt::Key(key));
        QCOMPARE(ran, tapped);
        // The alert closes exactly when an action ran; in the "no cancel" row it stays open.
        QCOMPARE(visibleAlert() == nullptr, !tapped.isNull());
        if (tapped.isNull()) {
            // Tapped from code so that no alert is still visible when the next row starts.
            alert->tapAction(titles.first());
            return;
        }
        // The focus is back where it was before the alert.
        QCOMPARE(Screen::focus(), s.field);
    }

    // A dialog opens with the keyboard on its first field, else on the button Return taps.
    void dialogsOpenOnTheirDefault_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("titles");  // "!" marks the cancel style
        QTest::addColumn<bool>("field");
        QTest::addColumn<QString>("focused");  // a button's title, or "field"
        QTest::newRow("a notice") << "alert" << QStringList{"确定"} << false << "确定";
        // The default is the non-cancel button wherever it stands. With two default buttons the
        // last one, 乙, takes the focus.
        QTest::newRow("a question") << "alert" << QStringList{"确定", "取消"} << false << "确定";
        QTest::newRow("a question, cancel first")
            << "alert" << QStringList{"!算了", "好"} << false << "好";
        QTest::newRow("two default buttons") << "alert" << QStringList{"甲", "乙"} << false << "乙";
        QTest::newRow("an alert with a field")
            << "alert" << QStringList{"确定", "取消"} << true << "field";
        QTest::newRow("a styled dialog") << "styled" << QStringList{"确定"} << false << "确定";
        QTest::newRow("a styled dialog with only its close button")
            << "styled" << QStringList{} << false << "取消";
        QTest::newRow("a styled dialog with a field")
            << "styled" << QStringList{"确定"} << true << "field";
    }
    void dialogsOpenOnTheirDefault() {
        QFETCH(QString, kind);
        QFETCH(QStringList, titles);
        QFETCH(bool, field);
        QFETCH(QString, focused);
        Screen s;
        s.second->setFocus(Qt::TabFocusReason);
        DialogController* dialog = nullptr;
        if (kind == "alert") {
            auto* alert = new AlertController(QStringLiteral("提示"), QStringLiteral("消息"));
            for (QString t : titles) {
                const bool cancel = t.startsWith('!');
                if (cancel) t = t.mid(1);
                alert->addAction(
                    {t, cancel ? AlertActionStyle::Cancel : AlertActionStyle::Default, {}});
            }
            if (field) alert->addTextField(QStringLiteral("文字"));
            s.vc->presentViewController(alert, true);
            dialog = alert;
        } else {
            auto* styled = new StyledAlertView;
            if (field) styled->addTextField(QStringLiteral("用户名"));
            for (const QString& t : titles) styled->addButton(t, [] {});
            // Shows the dialog over s.vc with its close button titled 取消.
            styled->showEdit(s.vc, QStringLiteral("登录IPC"), QString(), QStringLiteral("取消"), 0);
            dialog = styled;
        }
        if (focused == "field") {
            // value(0) gives nullptr when the dialog has no field, so the compare then fails.
            QCOMPARE(Screen::focus(), dialog->textFields().value(0));
        } else {
            auto* button = qobject_cast<Button*>(Screen::focus());
            QVERIFY(button);
            QCOMPARE(button->currentTitle(), focused);
            // The focused button must belong to the dialog, not to the screen beneath it.
            QVERIFY(dialog->box()->isAncestorOf(button));
        }
        // Closed as an assistive tool closes it: the accessibility press on a button.
        Button* close = qobject_cast<Button*>(Screen::focus());
        // When the focus is in a field, the box's first button is used to close the dialog
        // instead.
        if (!close) close = dialog->box()->findChildren<Button*>().value(0);
        QVERIFY(close);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(close);
        QVERIFY(iface && iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(DialogController::visibleDialogs().isEmpty());
        // Closing gives the focus back to second, which held it before the dialog opened.
        QCOMPARE(Screen::focus(), s.second);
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
            // Every Tab stop must be one of the alert's two buttons, across four presses that wrap
            // around.
            QVERIFY(buttons.contains(static_cast<Button*>(Screen::focus())));
        }
        buttons.first()->setFocus(Qt::TabFocusReason);
        // Return on a focused button is that button's: here 取消, not the default.
        QTest::keyClick(Screen::focus(), Qt::Key_Return);
        // Return goes to the focused button, so the cancel action runs rather than the default
        // one.
        QCOMPARE(ran, QStringLiteral("取消"));
        QVERIFY(!visibleAlert());
    }

    void backKeys_data() {
        QTest::addColumn<QString>("screen");  // plain, own back, bar hidden, no back button, root
        QTest::addColumn<QString>("focus");   // button, field, bar, nowhere
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("result");  // popped, own back, stays
        // Escape and Alt+Left go back from any focus on a pushed screen, while plain Left and
        // Ctrl+Escape do not. A screen's own back control takes the key instead. Nothing goes back
        // when the bar is hidden, the back button is hidden or the screen is the root.
        const int esc = Qt::Key_Escape, left = Qt::Key_Left, alt = Qt::AltModifier;
        QTest::newRow("Escape on a button") << "plain"
                                            << "button" << esc << 0 << "popped";
        QTest::newRow("Escape in a field") << "plain"
                                           << "field" << esc << 0 << "popped";
        QTest::newRow("Escape on the bar") << "plain"
                                           << "bar" << esc << 0 << "popped";
        QTest::newRow("Escape, focus nowhere") << "plain"
                                               << "nowhere" << esc << 0 << "popped";
        QTest::newRow("Alt+Left on a button") << "plain"
                                              << "button" << left << alt << "popped";
        QTest::newRow("Alt+Left in a field") << "plain"
                                             << "field" << left << alt << "popped";
        QTest::newRow("Alt+Left on the bar") << "plain"
                                             << "bar" << left << alt << "popped";
        QTest::newRow("Left alone") << "plain"
                                    << "button" << left << 0 << "stays";
        QTest::newRow("Ctrl+Escape") << "plain"
                                     << "button" << esc << int(Qt::ControlModifier) << "stays";
        QTest::newRow("the screen's own back control") << "own back"
                                                       << "button" << esc << 0 << "own back";
        QTest::newRow("a hidden bar and no control of its own") << "bar hidden"
                                                                << "button" << esc << 0 << "stays";
        QTest::newRow("a hidden back button") << "no back button"
                                              << "button" << esc << 0 << "stays";
        QTest::newRow("the stack's root") << "root"
                                          << "button" << esc << 0 << "stays";
        QTest::newRow("Alt+Left at the root") << "root"
                                              << "field" << left << alt << "stays";
    }
    void backKeys() {
        QFETCH(QString, screen);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, result);
        Stack s;
        Page* shown = s.root;
        if (screen != "root") {
            // Only the "own back" screen takes over its back control.
            s.push(new Page(QStringLiteral("上"), screen == "own back"));
            shown = s.top;
            // Hidden without animation, so the bar is gone by the time the key is pressed.
            if (screen == "bar hidden") s.nav->setNavigationBarHidden(true, false);
            if (screen == "no back button") s.top->navigationItem()->setHidesBackButton(true);
            // The pushed screen has the keyboard.
            QVERIFY(s.top->view() == Screen::focus() ||
                    s.top->view()->isAncestorOf(Screen::focus()));
        }
        if (focus == "button") shown->button->setFocus(Qt::TabFocusReason);
        if (focus == "field") shown->field->setFocus(Qt::TabFocusReason);
        if (focus == "bar") {
            // The bar's back button is looked up by its object name, "backButton".
            QVERIFY(s.nav->navigationBar()->isBackButtonVisible());
            s.nav->navigationBar()
                ->findChild<QPushButton*>("backButton")
                ->setFocus(Qt::TabFocusReason);
        }
        // Clearing the focus leaves no focus widget, so press sends the key to the window.
        if (focus == "nowhere") Screen::focus()->clearFocus();
        s.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // After a pop only the root remains; otherwise the pushed screen is still there. Root rows
        // always stay at depth 1.
        const int depth = screen == "root" || result == "popped" ? 1 : 2;
        QCOMPARE(s.nav->viewControllers().size(), depth);
        // The own back control runs once when it takes the key, and not at all otherwise.
        if (screen == "own back") QCOMPARE(s.top->ownBackRuns, result == "own back" ? 1 : 0);
        if (result == "popped") {
            // Back where the user left: on the button that opened the screen.
            QCOMPARE(Screen::focus(), s.root->button);
        }
    }

    void escapeInAnAlertClosesOnlyTheAlert() {
        Stack s;
        s.push(new Page(QStringLiteral("上")));
        s.top->button->setFocus(Qt::TabFocusReason);
        auto* alert = new AlertController(QStringLiteral("提示"), QStringLiteral("消息"));
        alert->addAction({QStringLiteral("确定"), AlertActionStyle::Default, {}});
        s.top->presentViewController(alert, true);
        // The first Escape goes to the alert and dismisses it; the pushed screen stays.
        s.press(Qt::Key_Escape);
        QVERIFY(!visibleAlert());
        QCOMPARE(s.nav->viewControllers().size(), 2);
        // The focus returns to the button that held it before the alert.
        QCOMPARE(Screen::focus(), s.top->button);
        // The next Escape is the screen's again.
        s.press(Qt::Key_Escape);
        QCOMPARE(s.nav->viewControllers().size(), 1);
    }

    void navigationBarButtonsTakeTheActivationKeys_data() {
        QTest::addColumn<QString>("button");  // back, item
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char* b : {"back", "item"}) {
            // addRow builds names such as "back, Space" and "item, Enter" from the format string.
            QTest::addRow("%s, Space", b) << b << int(Qt::Key_Space) << 0;
            QTest::addRow("%s, Return", b) << b << int(Qt::Key_Return) << 0;
            QTest::addRow("%s, Enter", b) << b << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        }
    }
    void navigationBarButtonsTakeTheActivationKeys() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Stack s;
        s.push(new Page(QStringLiteral("上")));
        int itemRuns = 0;
        BarButtonItem item;
        item.title = QStringLiteral("分享");
        item.action = [&itemRuns] { ++itemRuns; };
        s.top->navigationItem()->setRightBarButtonItems({item});
        NavigationBar* bar = s.nav->navigationBar();
        // The back button is found by object name; the item's button is the first of rightButtons.
        QPushButton* b = button == "back" ? bar->findChild<QPushButton*>("backButton")
                                          : bar->rightButtons().value(0);
        QVERIFY(b);
        b->setFocus(Qt::TabFocusReason);
        QCOMPARE(Screen::focus(), b);
        s.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The back button pops to the root; the item button runs its action exactly once.
        if (button == "back")
            QCOMPARE(s.nav->viewControllers().size(), 1);
        else
            QCOMPARE(itemRuns, 1);
    }

    // Alt+Left and Alt+Right are the window's; any other Alt key does what Qt's own controls
    // do with it: Alt+Down moves on from a button as Down does, Alt+Return presses a bar button.
    void onlyAltLeftAndRightClimb() {
        Stack s;
        s.push(new Page(QStringLiteral("上")));
        int itemRuns = 0;
        BarButtonItem item;
        item.title = QStringLiteral("分享");
        item.action = [&itemRuns] { ++itemRuns; };
        s.top->navigationItem()->setRightBarButtonItems({item});
        s.top->field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Screen::focus(), Qt::Key_Tab);
        QCOMPARE(Screen::focus(), s.top->button);
        // Alt+Down behaves as Down does on a button and moves the focus off it.
        QTest::keyClick(Screen::focus(), Qt::Key_Down, Qt::AltModifier);
        QVERIFY(Screen::focus() != s.top->button);
        QPushButton* share = s.nav->navigationBar()->rightButtons().value(0);
        QVERIFY(share);
        share->setFocus(Qt::TabFocusReason);
        // Alt+Return presses the share button without going back, so the stack stays at two.
        QTest::keyClick(Screen::focus(), Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(itemRuns, 1);
        QCOMPARE(s.nav->viewControllers().size(), 2);
        // Alt+Right neither moves the focus on nor goes back; Alt+Left goes back.
        QTest::keyClick(Screen::focus(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(Screen::focus(), share);
        QCOMPARE(s.nav->viewControllers().size(), 2);
        s.top->button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Screen::focus(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(Screen::focus(), s.top->button);
        QTest::keyClick(Screen::focus(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(s.nav->viewControllers().size(), 1);
    }

    // The ring shows where the keyboard put the focus: after Tab, Backtab or code run from a
    // key, not after a click, nor on code run from a click.
    void ringFollowsTheKeyboard_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ring");
        QTest::newRow("Tab") << "Tab" << true;
        QTest::newRow("Backtab") << "Backtab" << true;
        QTest::newRow("a click") << "click" << false;
        QTest::newRow("code after a key") << "code after a key" << true;
        QTest::newRow("code after a click") << "code after a click" << false;
    }
    void ringFollowsTheKeyboard() {
        QFETCH(QString, how);
        QFETCH(bool, ring);
        Screen s;
        // Buttons the mouse gives the focus to, as the More and personal-centre rows.
        s.first->setFocusPolicy(Qt::StrongFocus);
        s.second->setFocusPolicy(Qt::StrongFocus);
        // The unfocused look is grabbed first, to compare with the look once the focus arrives.
        const QImage plain = s.second->grab().toImage();
        if (how == "Tab") {
            s.first->setFocus(Qt::TabFocusReason);
            QTest::keyClick(Screen::focus(), Qt::Key_Tab);
        } else if (how == "Backtab") {
            s.second->setFocus(Qt::TabFocusReason);
            QTest::keyClick(Screen::focus(), Qt::Key_Tab);
            // Tab moves off second, then Backtab brings the focus back onto it.
            QTest::keyClick(Screen::focus(), Qt::Key_Backtab);
        } else if (how == "click") {
            QTest::mouseClick(s.second, Qt::LeftButton);
        } else {
            // A key typed into the field, or a click on first, sets the last input. The focus then
            // moves from code with OtherFocusReason, and the ring follows that last input.
            if (how.endsWith("key"))
                QTest::keyClick(s.field, Qt::Key_A);
            else
                QTest::mouseClick(s.first, Qt::LeftButton);
            s.second->setFocus(Qt::OtherFocusReason);
        }
        QCOMPARE(Screen::focus(), s.second);
        // showsFocusRing must agree with what the grab shows, both with the ring and without it.
        QCOMPARE(showsFocusRing(s.second), ring);
        const QImage shown = s.second->grab().toImage();
        QCOMPARE(shown != plain, ring);
        if (ring) {
            // The same edge pixel as in the Tab test must be blue when the ring shows.
            QVERIFY(QColor(shown.pixel(1, 20)).blue() > 200);
            QVERIFY(QColor(shown.pixel(1, 20)).red() < 100);
        }
    }

    void focusRingsArePlainlyVisible_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("a button on white") << "white button";
        QTest::newRow("a blue button") << "blue button";
        QTest::newRow("a text field") << "field";
        QTest::newRow("a round blue view that takes taps") << "blue view";
        QTest::newRow("a picture that takes taps") << "picture";
    }
    void focusRingsArePlainlyVisible() {
        QFETCH(QString, control);
        Screen s;
        QWidget* w = nullptr;
        if (control == "field") {
            w = s.field;
        } else if (control.endsWith("button")) {
            w = s.first;
            if (control == "blue button") {
                // A blue background with a white title: the ring must still stand out against the
                // blue.
                s.first->setBackgroundColor(QColor(0, 0, 255));
                s.first->setTitleColor(Qt::white);
                s.first->setCornerRadius(6);
            }
        } else {
            auto* view = new ImageView(s.vc->view());
            view->setGeometry(200, 100, 40, 40);
            // A corner radius of 20 on a 40 by 40 view makes it round, so the ring must follow a
            // curved edge.
            view->setCornerRadius(20);
            if (control == "blue view") {
                view->setBackgroundColor(QColor(0, 0, 255));
            } else {
                QPixmap light(40, 40);
                light.fill(QColor(230, 230, 230));
                view->setImage(light);
            }
            (new TapGestureRecognizer([] {}))->addToView(view);
            view->show();
            w = view;
        }
        // A band of at least two pixels that stands out from the control's own look.
        QVERIFY2(ringWidth(w) >= 2, qPrintable(QString::number(ringWidth(w))));
    }

    void tabPassesOverWhatIsNotOnScreen() {
        Screen s;
        if (!QTest::qWaitForWindowActive(&s.window)) QSKIP("the window cannot be activated");
        // Two pages side by side, a button on each; a button out of the window; an empty one.
        auto* paging = new PagingScrollView(s.vc->view());
        // The view is 375 wide with content 750 wide, so page1 at x 20 is on screen and page2 at x
        // 395 starts past its right edge.
        paging->setGeometry(0, 200, 375, 100);
        paging->setContentSize(QSizeF(750, 100));
        auto* page1 = new Button(QStringLiteral("页一"), paging->contentView());
        page1->setGeometry(20, 20, 100, 40);
        auto* page2 = new Button(QStringLiteral("页二"), paging->contentView());
        page2->setGeometry(395, 20, 100, 40);
        auto* outside = new Button(QStringLiteral("外"), s.vc->view());
        outside->setGeometry(400, 300, 100, 40);
        auto* empty = new Button(QStringLiteral("空"), s.vc->view());
        // Zero size, so this button is never a Tab stop.
        empty->setGeometry(20, 400, 0, 0);
        paging->show();
        page1->show();
        page2->show();
        outside->show();
        empty->show();
        auto walk = [&](Qt::KeyboardModifiers modifiers) {
            QList<QWidget*> stops;
            s.field->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 8; ++i) {
                QTest::keyClick(Screen::focus(), Qt::Key_Tab, modifiers);
                stops << Screen::focus();
            }
            return stops;
        };
        // Tab cycles field, first, second, page1 and wraps round. Eight presses go round twice,
        // passing over page2, outside and empty.
        const QList<QWidget*> forward{s.first, s.second, page1, s.field,
                                      s.first, s.second, page1, s.field};
        QCOMPARE(walk({}), forward);
        const QList<QWidget*> backward{page1, s.second, s.first, s.field,
                                       page1, s.second, s.first, s.field};
        // Shift+Tab walks the same ring backwards.
        QCOMPARE(walk(Qt::ShiftModifier), backward);
        // The other page, once shown, is the stop, and the first is not.
        paging->setContentOffset(QPointF(375, 0));
        QCOMPARE(walk({}).mid(0, 4), (QList<QWidget*>{s.first, s.second, page2, s.field}));
    }

    void tabFocusFollowsTheChosenTab() {
        Window window;
        window.makeKeyAndVisible();
        auto* tabs = new TabBarController;
        auto* forum = new Page(QStringLiteral("论坛"));
        forum->tabBarItem().title = QStringLiteral("论坛");
        auto* tools = new Page(QStringLiteral("工具"));
        tools->tabBarItem().title = QStringLiteral("工具");
        tabs->setViewControllers({forum, tools});
        auto* nav = new NavigationController(tabs);
        window.setRootViewController(nav);
        QApplication::setActiveWindow(&window);
        const auto items = tabs->tabButtons();
        // By keyboard onto the 论坛 item, then a click on 工具: the ring goes with the click.
        items[0]->setFocus(Qt::TabFocusReason);
        // A click on a tab item selects that tab and moves the focus to its item, taking the focus
        // off the other item.
        QTest::mouseClick(items[1], Qt::LeftButton);
        QCOMPARE(tabs->selectedIndex(), 1);
        QCOMPARE(Screen::focus(), items[1]);
        QVERIFY(!items[0]->hasFocus());
        // From the screen of a tab, a click on another: the focus leaves the hidden screen.
        tools->button->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(items[0], Qt::LeftButton);
        QCOMPARE(Screen::focus(), items[0]);
        // Into a pushed screen and back: the focus is where the user left it.
        forum->button->setFocus(Qt::TabFocusReason);
        nav->pushViewController(new Page(QStringLiteral("个人中心")), false);
        // After the push the focus is on the pushed screen, outside the tab controller's view.
        QVERIFY(!tabs->view()->isAncestorOf(Screen::focus()));
        // Escape pops back to the tabs, and the focus returns to forum's button.
        QTest::keyClick(Screen::focus(), Qt::Key_Escape);
        QCOMPARE(nav->topViewController(), tabs);
        QCOMPARE(Screen::focus(), forum->button);
    }

    void styledAlertReturnConfirmsEscapeCloses_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("ran");
        QTest::addColumn<bool>("open");
        QTest::newRow("Return") << int(Qt::Key_Return) << true << "确定" << false;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true << "确定" << false;
        // A check that returns false refuses the confirm, so the action does not run and the
        // dialog stays open.
        QTest::newRow("Return, refused by the check") << int(Qt::Key_Return) << false << "" << true;
        // Escape closes the dialog without running the confirm action.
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
        // A dialog left open is closed through its close button, so none stays visible into later
        // rows.
        if (open) alert->tapButton(QStringLiteral("取消"));
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
