#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>

#include "platform/foundation/Settings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/WebView.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

using namespace platform;

namespace {

// Every screen a user can reach.
const QStringList kScreens = {
    "guide",      "login", "registration",    "profile",       "论坛",        "工具",  "网络",
    "speed test", "更多",  "personal centre", "personal page", "post viewer", "about", "terms",
    "tester",     "lens",  "storage"};

const QList<QSize> kSizes = {{320, 480}, {320, 568},  {375, 667},  {700, 850},
                             {900, 700}, {1200, 950}, {1920, 1080}};

// Screens that show web pages or stretch a bar across: the only ones that take the whole width
// of a wide window; the others keep a phone's column.
const QStringList kWholeWidth = {"论坛", "post viewer", "personal page", "terms",
                                 "网络", "speed test",  "lens"};

// Labels showing a peer's text end it in "…" where it is too wide: that cut is the design.
const QStringList kPeerTextLabels = {"labelTesterName", "labelID"};

bool inWebPage(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (qobject_cast<const WebView*>(w)) return true;
    return false;
}

bool isControl(const QWidget* w) {
    if (qobject_cast<const QScrollBar*>(w)) return false;
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const PickerView*>(w))
        return true;
    if (auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty();
    return false;
}

// The screen (not a container) whose view holds `w`; nullptr for the bars' controls.
ViewController* screenOf(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        ViewController* vc = ViewController::ofView(p);
        if (vc && !qobject_cast<NavigationController*>(vc) && !qobject_cast<TabBarController*>(vc))
            return vc;
    }
    return nullptr;
}

// `w`'s rectangle in `to`, cut by the ancestors between them; empty where they hide it all.
QRect clippedIn(const QWidget* w, const QWidget* to) {
    QRect r = w->rect();
    for (const QWidget* c = w; c != to; c = c->parentWidget()) {
        r.translate(c->pos());
        if (c->parentWidget() != to) r &= c->parentWidget()->rect();
    }
    return r;
}

QString nameOf(const QWidget* w) {
    QString n = w->objectName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w); n.isEmpty() && b) n = b->text();
    if (auto* l = qobject_cast<const QLabel*>(w); n.isEmpty() && l) n = l->text().left(20);
    if (n.isEmpty()) n = w->accessibleName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), n);
}

QString textOf(const QWidget* w) {
    if (auto* b = qobject_cast<const Button*>(w)) return b->currentTitle();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    return {};
}

// What of `w`'s text does not show; empty where all of it does.
QString cutText(const QWidget* w) {
    if (auto* label = qobject_cast<const Label*>(w)) {
        if (label->numberOfLines() == 1)
            return label->drawnText() == label->shownText() ? QString() : label->shownText();
        const int needed = label->heightForWidth(label->width());
        return needed > label->height() ? label->shownText() : QString();
    }
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap()) return {};
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        return needed > label->contentsRect().width() ? label->text() : QString();
    }
    const QString text = textOf(w);
    if (text.isEmpty()) return {};
    const int needed = w->fontMetrics().horizontalAdvance(text);
    return needed > w->width() ? text : QString();
}

struct Control {
    QWidget* widget;
    ViewController* screen;  // nullptr: a bar's
    QRect rect;              // in the screen's view, or for a bar's in the window
};

QList<Control> controlsOf(Window& window) {
    QList<Control> out;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || !isControl(w)) continue;
        if (inWebPage(w)) continue;
        // A label inside a button, a picker's rows, the picture's own overlays: one control.
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && !inner; p = p->parentWidget())
            inner = isControl(p) || p->objectName() == QLatin1String("viewPlay");
        if (inner) continue;
        ViewController* screen = screenOf(w);
        QRect r = clippedIn(w, screen ? screen->view() : static_cast<QWidget*>(&window));
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && !r.isEmpty()) {
            // A label is what it draws: its box may reach under a bar where its text does not.
            const QRect text =
                QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                    label->fontMetrics().size(Qt::TextSingleLine, label->text()),
                                    label->contentsRect());
            r &= text.translated(r.topLeft() - w->rect().topLeft());
        }
        if (r.isEmpty()) continue;  // on a page the paging view does not show
        out << Control{w, screen, r};
    }
    return out;
}

// Where the screen's controls may lie in its view: between the bars, over the whole height
// the screen scrolls through.
QRect bandOf(ViewController* screen) {
    const int height = std::max(screen->frame().height(), screen->view()->height());
    return QRect(0, screen->topLayoutLength(), screen->frame().width(),
                 height - screen->topLayoutLength() - screen->bottomLayoutLength());
}

// Where `screen` shows its content in the window: its frame less the bars over it.
QRect shownBand(ViewController* screen, Window& window) {
    QWidget* container = screen->view()->parentWidget();
    const QRect frame(container ? container->mapTo(&window, screen->frame().topLeft())
                                : screen->frame().topLeft(),
                      screen->frame().size());
    return frame.adjusted(0, screen->topLayoutLength(), 0, -screen->bottomLayoutLength()) &
           window.rect();
}

}  // namespace

// Every screen at every window size: each control can be seen (or scrolled to), none lies
// over another, no text is cut.
class TestWindowSizes : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Window::setStatusBarHeight(0); }
    void initTestCase() {
        settings().testerHost = "127.0.0.1";
        settings().testerPort = testsupport::closedPort();
        settings().reportPort = testsupport::closedPort();
        settings().host = "127.0.0.1";
    }

    void everyControlShows_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("size");
        for (const QString& screen : kScreens)
            for (const QSize& size : kSizes)
                QTest::addRow("%s %dx%d", qPrintable(screen), size.width(), size.height())
                    << screen << size;
    }
    void everyControlShows() {
        QFETCH(QString, screen);
        QFETCH(QSize, size);
        testsupport::ScreenFixture s;
        s.window.resize(size);
        QCOMPARE(s.window.size(), size);
        QApplication::setActiveWindow(&s.window);
        ViewController* vc = reach(s, screen);
        QVERIFY(vc);
        QVERIFY(vc->isVisible());
        const bool column = !kWholeWidth.contains(screen);
        checkControls(s.window, column);
        if (QTest::currentTestFailed()) return;
        // Pages, the paging area and the camera picture follow the frame: those screens fit
        // every window without scrolling.
        if (!column) QCOMPARE(vc->maximumContentOffset(), 0);

        // Resized while it shows, and back.
        s.window.resize(Window::kWidth, Window::kHeight);
        QCoreApplication::processEvents();
        s.window.resize(size);
        QCoreApplication::processEvents();
        checkControls(s.window, column);
        if (QTest::currentTestFailed()) return;
        if (!column) QCOMPARE(vc->maximumContentOffset(), 0);

        if (screen == QLatin1String("lens")) {
            // Leaving gives the window back at the size it had.
            s.nav->popViewControllerAnimated(false);
            QCOMPARE(s.window.size(), size);
        }
    }

    // The lists and forms begin where the bars above them end, the bars' own heights, with the
    // phone's status bar or without.
    void contentStartsUnderTheBars_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("first");  // the object name of its first control
        QTest::addColumn<int>("gap");        // from the bars to that control
        QTest::addColumn<int>("statusBar");
        const struct {
            const char *screen, *first;
            int gap;
        } rows[] = {{"工具", "showIPCTester", 0},
                    {"更多", "showAbout", 12},
                    {"about", "labelVersion", 60},
                    {"storage", "textFieldCounts", 20}};
        for (const auto& r : rows)
            for (int status : {0, int(Window::kPhoneStatusBarHeight)})
                QTest::addRow("%s, status bar %d", r.screen, status)
                    << r.screen << r.first << r.gap << status;
    }
    void contentStartsUnderTheBars() {
        QFETCH(QString, screen);
        QFETCH(QString, first);
        QFETCH(int, gap);
        QFETCH(int, statusBar);
        Window::setStatusBarHeight(statusBar);
        testsupport::ScreenFixture s;
        ViewController* vc = reach(s, screen);
        QVERIFY(vc);
        auto* control = vc->view()->findChild<QWidget*>(first);
        QVERIFY(control);
        // The 更多 page has hidden the navigation bar.
        NavigationBar* bar = s.nav->navigationBar();
        const int barsEnd =
            bar->isVisible() ? bar->mapTo(&s.window, QPoint(0, bar->height())).y() : statusBar;
        QCOMPARE(vc->topLayoutLength(), barsEnd);
        QCOMPARE(control->mapTo(&s.window, QPoint(0, 0)).y(), barsEnd + gap);
        Window::setStatusBarHeight(0);
    }

    // The window goes no smaller than every screen is laid out for.
    void windowHasAMinimumSize() {
        Window window;
        window.show();
        window.resize(200, 300);
        QTRY_COMPARE(window.size(), QSize(320, 480));
        window.resize(600, 500);
        QTRY_COMPARE(window.size(), QSize(600, 500));
        window.resize(300, 200);
        QTRY_COMPARE(window.size(), QSize(320, 480));
    }

    // A screen taller than its window scrolls: the wheel, the scroll bar and Tab bring its
    // lowest control into sight.
    void tallScreenScrolls() {
        testsupport::ScreenFixture s;
        s.window.resize(320, 480);
        QApplication::setActiveWindow(&s.window);
        ViewController* vc = reach(s, QStringLiteral("personal centre"));
        QVERIFY(vc);
        auto* signOut = vc->view()->findChild<Button*>(QStringLiteral("注销"));
        QVERIFY(signOut);
        const auto shown = [&] {
            const QRect r(signOut->mapTo(&s.window, QPoint(0, 0)), signOut->size());
            return s.window.rect().contains(r);
        };
        QVERIFY(vc->maximumContentOffset() > 0);
        QVERIFY(!shown());
        QVERIFY(vc->scrollBar() && vc->scrollBar()->isVisible());

        // The rows leave the wheel to the screen (a test's event goes to one widget only).
        const QPointF pos(vc->view()->width() / 2.0, 300);
        QWheelEvent wheel(pos, vc->view()->mapToGlobal(pos), QPoint(), QPoint(0, -120 * 20),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vc->view(), &wheel);
        QVERIFY(shown());
        QCOMPARE(vc->scrollBar()->value(), vc->maximumContentOffset());

        vc->scrollBar()->setValue(0);
        QCOMPARE(vc->contentOffset(), 0);
        QVERIFY(!shown());

        // Tab from the row above reaches it and brings it in.
        auto* above = vc->view()->findChild<Button*>(QStringLiteral("修改密码"));
        above->setFocus(Qt::TabFocusReason);
        QTest::keyClick(above, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), signOut);
        QVERIFY(shown());
    }

    // Scrolled down with the wheel, a screen stays where the user left it while its window
    // goes to the background and comes back (as after joining the tester's network): the
    // focus coming back is no move of the user's, wherever it is.
    void scrollPositionSurvivesTheWindowsActivation_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("focus");  // a control's name; empty: as the screen showed
        QTest::newRow("tester") << "tester"
                                << "";
        QTest::newRow("storage, its first field") << "storage"
                                                  << "textFieldCounts";
    }
    void scrollPositionSurvivesTheWindowsActivation() {
        QFETCH(QString, screen);
        QFETCH(QString, focus);
        testsupport::ScreenFixture s;
        s.window.resize(320, 480);
        QApplication::setActiveWindow(&s.window);
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        ViewController* vc = reach(s, screen);
        QVERIFY(vc);
        QVERIFY(vc->maximumContentOffset() > 0);
        if (!focus.isEmpty()) {
            auto* control = vc->view()->findChild<QWidget*>(focus);
            QVERIFY(control);
            control->setFocus(Qt::TabFocusReason);
        }
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(vc->contentOffset(), 0);
        const QPointF pos(vc->view()->width() / 2.0, 300);
        QWheelEvent wheel(pos, vc->view()->mapToGlobal(pos), QPoint(), QPoint(0, -120 * 20),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vc->view(), &wheel);
        const int scrolled = vc->contentOffset();
        QCOMPARE(scrolled, vc->maximumContentOffset());

        QWidget other;
        other.resize(200, 200);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!s.window.isActiveWindow());
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(vc->contentOffset(), scrolled);
    }

    // At the smallest window the storage calculator's result lies under the window's edge
    // until 计算 is pressed: then it is scrolled into sight, by a click or by the keyboard.
    void storageResultShowsAfterCalculate_data() {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("a click on 计算") << false;
        QTest::newRow("Tab to 计算 and Space") << true;
    }
    void storageResultShowsAfterCalculate() {
        QFETCH(bool, keyboard);
        testsupport::ScreenFixture s;
        s.window.resize(320, 480);
        QApplication::setActiveWindow(&s.window);
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        ViewController* vc = reach(s, QStringLiteral("storage"));
        QVERIFY(vc);
        auto* counts = vc->view()->findChild<TextField*>(QStringLiteral("textFieldCounts"));
        auto* days = vc->view()->findChild<TextField*>(QStringLiteral("textFieldDays"));
        auto* calculate = vc->view()->findChild<Button*>(QStringLiteral("buttonCalculate"));
        auto* result = vc->view()->findChild<Label*>(QStringLiteral("labelSpace"));
        QVERIFY(counts && days && calculate && result);
        const auto inWindow = [&](QWidget* w) {
            return s.window.rect().contains(QRect(w->mapTo(&s.window, QPoint(0, 0)), w->size()));
        };
        QVERIFY(!inWindow(result));
        QTest::mouseClick(counts, Qt::LeftButton);
        QTest::keyClicks(counts, "16");
        QTest::keyClick(counts, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), days);
        QTest::keyClicks(days, "30");
        if (keyboard) {
            while (QApplication::focusWidget() != calculate) {
                QWidget* from = QApplication::focusWidget();
                QTest::keyClick(from, Qt::Key_Tab);
                QVERIFY(QApplication::focusWidget() != from);
            }
            QVERIFY(inWindow(calculate));
            QTest::keyClick(calculate, Qt::Key_Space);
        } else {
            QVERIFY(inWindow(calculate));
            QTest::mouseClick(calculate, Qt::LeftButton);
        }
        QVERIFY(!result->text().isEmpty());
        QVERIFY(inWindow(result));
        QVERIFY(inWindow(calculate));
    }

private:
    // Reaches `screen` as the user does, through the storyboard's segues.
    ViewController* reach(testsupport::ScreenFixture& s, const QString& screen) {
        auto segue = [&s](const QString& id) -> ViewController* {
            ViewController* from = s.nav->topViewController();
            if (auto* tabs = qobject_cast<TabBarController*>(from))
                from = tabs->selectedViewController();
            from->performSegue(id, nullptr);
            return s.nav->topViewController();
        };
        auto tab = [&s](int index) -> ViewController* {
            auto* tabs = qobject_cast<TabBarController*>(s.show(QStringLiteral("MainView")));
            if (!tabs) return nullptr;
            tabs->tabButtons().at(index)->click();
            return tabs->selectedViewController();
        };
        if (screen == "guide") {
            ViewController* guide = s.show(QStringLiteral("GuideView"));
            auto* buttons = guide->view()->findChild<QWidget*>(QStringLiteral("loginAndRegister"));
            if (!QTest::qWaitFor([&] { return buttons->isVisible(); }, 10000)) return nullptr;
            return guide;
        }
        if (screen == "login" || screen == "registration" || screen == "profile") {
            s.show(QStringLiteral("GuideView"));
            if (screen == "login") return segue(QStringLiteral("showLogin"));
            segue(QStringLiteral("showRegister"));
            return screen == "profile" ? segue(QStringLiteral("InfoView"))
                                       : s.nav->topViewController();
        }
        const QStringList tabs = {"论坛", "工具", "网络", "更多"};
        if (tabs.contains(screen)) return tab(int(tabs.indexOf(screen)));
        if (screen == "speed test") {
            ViewController* network = tab(2);
            for (auto* b : network->view()->findChildren<Button*>())
                if (b->currentTitle() == QLatin1String("宽带测试")) b->tap();
            auto* paging = network->view()->findChild<PagingScrollView*>();
            if (!paging || !QTest::qWaitFor([&] { return !paging->isAnimating(); })) return nullptr;
            return network;
        }
        if (screen == "personal centre" || screen == "personal page" || screen == "post viewer") {
            tab(0);
            if (screen == "post viewer") return segue(QStringLiteral("ViewPosts"));
            ViewController* centre = segue(QStringLiteral("PersonalCenter"));
            return screen == "personal page" ? segue(QStringLiteral("AboutMe")) : centre;
        }
        if (screen == "about" || screen == "terms") {
            tab(3);
            ViewController* about = segue(QStringLiteral("showAbout"));
            return screen == "terms" ? segue(QStringLiteral("showTerms")) : about;
        }
        tab(1);
        if (screen == "tester") return segue(QStringLiteral("showIPCTester"));
        if (screen == "lens") return segue(QStringLiteral("showLens"));
        return segue(QStringLiteral("showStorage"));
    }

    // `column`: the screen's controls keep to its phone-wide column.
    void checkControls(Window& window, bool column) {
        QCoreApplication::processEvents();  // a screen fits its content to what just showed
        const QList<Control> controls = controlsOf(window);
        QVERIFY(!controls.isEmpty());
        const QString at = QStringLiteral(" at %1x%2").arg(window.width()).arg(window.height());
        for (const Control& c : controls) {
            const QString name = nameOf(c.widget) + at;
            if (c.screen) {
                const QRect band = bandOf(c.screen);
                QVERIFY2(band.contains(c.rect),
                         qPrintable(name + QStringLiteral(" lies outside its screen: %1,%2 %3x%4")
                                               .arg(c.rect.x())
                                               .arg(c.rect.y())
                                               .arg(c.rect.width())
                                               .arg(c.rect.height())));
                const int shown = c.screen->frame().height() - c.screen->topLayoutLength() -
                                  c.screen->bottomLayoutLength();
                QVERIFY2(c.rect.height() <= shown, qPrintable(name + " is taller than its window"));
                const QRect phone = c.screen->contentColumn();
                QVERIFY2(
                    !column || (c.rect.left() >= phone.left() && c.rect.right() <= phone.right()),
                    qPrintable(name + " leaves the phone's column"));
            } else {
                QVERIFY2(window.rect().contains(c.rect),
                         qPrintable(name + " lies outside the window"));
            }
            if (c.widget->objectName().isEmpty() ||
                !kPeerTextLabels.contains(c.widget->objectName())) {
                const QString cut = cutText(c.widget);
                QVERIFY2(cut.isEmpty(), qPrintable(name + " cuts its text " + cut));
            }
        }
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j) {
                const Control &a = controls[i], &b = controls[j];
                if (a.screen != b.screen) continue;
                QVERIFY2(!a.rect.intersects(b.rect),
                         qPrintable(nameOf(a.widget) + " lies over " + nameOf(b.widget) + at));
            }
        // Tab, as the keyboard sends it, brings each control it reaches into the band between
        // the bars.
        // A web page keeps Tab among its own links: from there the walk goes on at the next
        // control not reached yet.
        QApplication::setActiveWindow(&window);
        QList<QWidget*> reached;
        for (int i = 0; i < 2 * controls.size() + 4; ++i) {
            QWidget* from = QApplication::focusWidget();
            if (from && inWebPage(from)) {
                const auto next =
                    std::find_if(controls.begin(), controls.end(), [&](const Control& c) {
                        return c.screen && !reached.contains(c.widget) &&
                               (c.widget->focusPolicy() & Qt::TabFocus) && c.widget->isEnabled();
                    });
                if (next == controls.end()) break;
                next->widget->setFocus(Qt::OtherFocusReason);
                from = next->widget;
            }
            QTest::keyClick(from ? from : &window, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            const auto c = std::find_if(
                controls.begin(), controls.end(),
                [focused](const Control& c) { return c.screen && c.widget == focused; });
            if (c == controls.end()) continue;
            reached << focused;
            const QRect r(focused->mapTo(&window, QPoint(0, 0)), focused->size());
            QVERIFY2(shownBand(c->screen, window).contains(r),
                     qPrintable(nameOf(focused) + " stays out of sight when reached by Tab" + at));
        }
        const bool tabStops = std::any_of(controls.begin(), controls.end(), [](const Control& c) {
            return c.screen && (c.widget->focusPolicy() & Qt::TabFocus) && c.widget->isEnabled();
        });
        QVERIFY2(!tabStops || !reached.isEmpty(),
                 qPrintable("Tab reaches no control of the screen" + at));
    }
};

TALVOR_WEB_TEST_MAIN(TestWindowSizes)
#include "tst_windowsizes.moc"
