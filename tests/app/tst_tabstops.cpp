#include <QApplication>
#include <QToolButton>
#include <QtTest>

#include "calculators/LensSimulationViewController.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/WebView.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

using namespace platform;

namespace {

WebView* pageOf(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* page = qobject_cast<WebView*>(w)) return page;
    return nullptr;
}

QString nameOf(QWidget* w) {
    QString n = w->objectName();
    if (n.isEmpty()) n = w->accessibleName();
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && n.isEmpty()) n = b->text();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), n);
}

// The window's pixels where `w` lies.
QImage shotOf(Window& window, QWidget* w) {
    return window.grab(QRect(w->mapTo(&window, QPoint(0, 0)), w->size())).toImage();
}

// How many pixels changed, by more than a faint shade.
int changedPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p(a.pixel(x, y)), q(b.pixel(x, y));
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) >
                120)
                ++n;
        }
    return n;
}

struct Stop {
    QWidget* widget;
    int changed;  // pixels its focus changed
};

// The Tab stops from the focused widget on, with real Tab keys to the focus, until the walk
// comes round. A web page takes Tab for its own links and hands it on after its last one:
// the walk hands it on at once, from the page's view.
QList<Stop> walk(Window& window, int most = 40) {
    QList<Stop> stops;
    for (int i = 0; i < most; ++i) {
        QWidget* from = QApplication::focusWidget();
        if (!from || std::any_of(stops.begin(), stops.end(),
                                 [from](const Stop& s) { return s.widget == from; }))
            break;
        const QImage focused = shotOf(window, from);
        WebView* page = pageOf(from);
        QTest::keyClick(page ? static_cast<QWidget*>(page) : from, Qt::Key_Tab);
        stops << Stop{from, changedPixels(focused, shotOf(window, from))};
    }
    return stops;
}

}  // namespace

// Every Tab stop of the main screens lies on screen and shows that it has the focus.
class TestTabStops : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        settings().testerHost = "127.0.0.1";
        settings().host = "127.0.0.1";
    }

    void everyStopShowsAndDrawsItsFocus_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("push");  // a segue from the tab's screen; empty: none
        QTest::newRow("论坛") << 0 << "";
        QTest::newRow("论坛, its three sections loaded") << 0 << "sections";
        QTest::newRow("工具") << 1 << "";
        QTest::newRow("网络") << 2 << "";
        QTest::newRow("更多") << 3 << "";
        QTest::newRow("镜头模拟") << 1 << "showLens";
    }
    void everyStopShowsAndDrawsItsFocus() {
        QFETCH(int, tab);
        QFETCH(QString, push);
        testsupport::ScreenFixture s;
        auto* tabs = qobject_cast<TabBarController*>(s.show("MainView"));
        QVERIFY(tabs);
        QApplication::setActiveWindow(&s.window);
        tabs->tabButtons().at(tab)->click();
        QWidget* start = tabs->tabButtons().at(tab);
        if (push == QLatin1String("sections")) {
            // The other sections' pages load when first shown; then back to the first.
            auto* paging = s.window.findChild<PagingScrollView*>(QStringLiteral("slideView"));
            QVERIFY(paging);
            for (const char* name : {"tabButton2", "tabButton0"}) {
                s.window.findChild<Button*>(QString::fromLatin1(name))->tap();
                QTRY_VERIFY(!paging->isAnimating());
            }
            QCOMPARE(paging->contentOffset(), QPointF(0, 0));
        } else if (!push.isEmpty()) {
            tabs->selectedViewController()->performSegue(push, nullptr);
            auto* lens = qobject_cast<calculators::LensSimulationViewController*>(
                s.nav->topViewController());
            QVERIFY(lens);
            start = lens->backButton();
        }
        start->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), start);
        const QList<Stop> stops = walk(s.window);
        QVERIFY(stops.size() > 1);
        for (const Stop& stop : stops) {
            QWidget* w = stop.widget;
            const QString name = nameOf(w);
            QVERIFY2(w->isVisible(), qPrintable(name + " is hidden"));
            QVERIFY2(!w->visibleRegion().isEmpty(), qPrintable(name + " is off the screen"));
            const QRect inWindow(w->mapTo(&s.window, QPoint(0, 0)), w->size());
            QVERIFY2(s.window.rect().intersects(inWindow), qPrintable(name + " is outside"));
            if (pageOf(w)) continue;  // a page shows its own focus
            QVERIFY2(stop.changed >= 2 * std::min(w->width(), w->height()),
                     qPrintable(name + " draws no focus: " + QString::number(stop.changed)));
        }
    }

    // A row clicked while the keyboard was on the tab bar: back from its screen, the
    // keyboard is on that row, wherever it went on the screen in between.
    // Alt+Left goes back from whichever control of the storage calculator has the keyboard,
    // its two-wheel picker too, which takes the bare arrows for its wheels; Alt+Right goes
    // nowhere and leaves the picker's wheel as it was.
    void backComesToTheRowThatLedOn_data() {
        QTest::addColumn<int>("tabs");   // Tab keys from the first field, clicked
        QTest::addColumn<int>("arrow");  // with Alt
        QTest::addColumn<bool>("back");
        QTest::newRow("Alt+Left in the first field") << 0 << int(Qt::Key_Left) << true;
        QTest::newRow("Alt+Left on the picker") << 2 << int(Qt::Key_Left) << true;
        QTest::newRow("Alt+Right on the picker") << 2 << int(Qt::Key_Right) << false;
    }
    void backComesToTheRowThatLedOn() {
        QFETCH(int, tabs);
        QFETCH(int, arrow);
        QFETCH(bool, back);
        testsupport::ScreenFixture s;
        auto* tabBar = qobject_cast<TabBarController*>(s.show("MainView"));
        QVERIFY(tabBar);
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QTest::mouseClick(tabBar->tabButtons().at(1), Qt::LeftButton);
        auto* row = tabBar->selectedViewController()->view()->findChild<Button*>("showStorage");
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(s.topScene(), QStringLiteral("Storage"));
        QWidget* screen = s.nav->topViewController()->view();
        auto* field = screen->findChild<TextField*>();
        auto* picker = screen->findChild<PickerView*>();
        QVERIFY(field && picker);
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), field);
        for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* from = QApplication::focusWidget();
        QCOMPARE(from, tabs == 0 ? static_cast<QWidget*>(field) : picker);
        QTest::keyClick(from, Qt::Key(arrow), Qt::AltModifier);
        if (!back) {
            QCOMPARE(s.topScene(), QStringLiteral("Storage"));
            QCOMPARE(QApplication::focusWidget(), from);
            QCOMPARE(picker->keyboardComponent(), 0);
            return;
        }
        QCOMPARE(s.topScene(), QStringLiteral("MainView"));
        QCOMPARE(QApplication::focusWidget(), row);
        QVERIFY(showsFocusRing(row));  // the key moved it
    }

    // A click gives the focus without a ring; the keyboard brings the ring: the tab items
    // (the focus follows the user to the chosen tab) and the More page's row.
    void aClickGivesNoRing_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("row");  // a row of the tab's screen clicked next; empty: none
        QTest::newRow("工具") << 1 << "";
        QTest::newRow("更多") << 3 << "";
        QTest::newRow("更多, 关于") << 3 << "showAbout";
    }
    void aClickGivesNoRing() {
        QFETCH(int, tab);
        QFETCH(QString, row);
        testsupport::ScreenFixture s;
        auto* tabs = qobject_cast<TabBarController*>(s.show("MainView"));
        QVERIFY(tabs);
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        // The keyboard on the first tab's item, then the mouse on another.
        tabs->tabButtons().at(0)->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(tabs->tabButtons().at(tab), Qt::LeftButton);
        QWidget* clicked = tabs->tabButtons().at(tab);
        if (!row.isEmpty()) {
            clicked = tabs->selectedViewController()->view()->findChild<Button*>(row);
            QVERIFY(clicked);
            // The row leads on; the test wants the focus it takes, so it leads nowhere.
            clicked->disconnect(tabs->selectedViewController());
            QTest::mouseClick(clicked, Qt::LeftButton);
        }
        QCOMPARE(QApplication::focusWidget(), clicked);
        const QImage byClick = shotOf(s.window, clicked);
        QTest::keyClick(clicked, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != clicked);
        const QImage unfocused = shotOf(s.window, clicked);
        QCOMPARE(changedPixels(byClick, unfocused), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), clicked);
        QVERIFY(changedPixels(unfocused, shotOf(s.window, clicked)) >=
                2 * std::min(clicked->width(), clicked->height()));
    }

    // A screen opened from the keyboard shows no ring round itself, and Tab never stops on
    // the screen as a whole.
    void noRingRoundAWholeScreen() {
        testsupport::ScreenFixture s;
        auto* tabs = qobject_cast<TabBarController*>(s.show("MainView"));
        QVERIFY(tabs);
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        tabs->tabButtons().at(1)->click();
        // The tester screen: it puts the focus on no control of its own.
        auto* row = tabs->selectedViewController()->view()->findChild<Button*>("showIPCTester");
        QVERIFY(row);
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key_Return);
        QTRY_COMPARE(s.topScene(), QStringLiteral("IPCTester"));
        QWidget* screen = s.nav->topViewController()->view();
        QCOMPARE(QApplication::focusWidget(), screen);
        QVERIFY(!showsFocusRing(screen));
        const QImage opened = shotOf(s.window, screen);
        screen->clearFocus();
        QCOMPARE(changedPixels(opened, shotOf(s.window, screen)), 0);
        auto* control = screen->findChild<Button*>();
        QVERIFY(control);
        control->setFocus(Qt::TabFocusReason);
        const QList<Stop> stops = walk(s.window);
        QVERIFY(stops.size() > 1);
        for (const Stop& stop : stops) QVERIFY2(stop.widget != screen, "the whole screen");
    }
};

TALVOR_WEB_TEST_MAIN(TestTabStops)
#include "tst_tabstops.moc"
