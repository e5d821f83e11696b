/*
 * Drives the navigation, tab, storyboard, device and label classes through a real Window and
 * checks their behaviour with QtTest. Probe appends each lifecycle call and each segue preparation
 * to a shared QStringList, so a test can compare the log with an exact expected order. Titled
 * gives a segue one declared property to set. Each slot builds its own Window and controllers, and
 * cleanup resets the static status bar height after every slot. Each data-driven slot pairs a
 * _data table with a body that fetches the columns row by row.
 */
#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Controls.h"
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
    // Keeps only a pointer to the log. Every test declares the list before its Window or
    // Storyboard, so the list is destroyed after them. The title prefixes every entry, so probes
    // in one test need distinct titles to be told apart.
    explicit Probe(const QString& t, QStringList* log) : m_log(log) { setTitle(t); }
    // Each hook writes title:event and ignores the animated flag, so tests check the order of
    // calls, not whether a transition animated.
    void viewDidLoad() override { *m_log << title() + ":load"; }
    void viewWillAppear(bool) override { *m_log << title() + ":willAppear"; }
    void viewDidAppear(bool) override { *m_log << title() + ":didAppear"; }
    void viewWillDisappear(bool) override { *m_log << title() + ":willDisappear"; }
    void viewDidDisappear(bool) override { *m_log << title() + ":didDisappear"; }
    // Logs title:prepare:identifier>destination, then marks the destination with a dynamic
    // property. The test can then confirm that the controller handed to prepare is the one that
    // ends up pushed.
    void prepareForSegue(StoryboardSegue& s, QObject*) override {
        *m_log << title() + ":prepare:" + s.identifier() + ">" +
                      s.destinationViewController()->title();
        s.destinationViewController()->setProperty("handedOver", "yes");
    }

private:
    // One list is shared by every probe of a test, so the interleaving of calls between screens
    // shows in the order of entries.
    QStringList* m_log;
};

// A destination that declares one value a source may hand it by name.
class Titled : public ViewController {
    Q_OBJECT
    Q_PROPERTY(QString nsTitle MEMBER nsTitle)
public:
    // MEMBER exposes this field to QObject::setProperty under the name nsTitle, which is how
    // setDestinationValue reaches it.
    QString nsTitle;
};

}  // namespace

// Each private slot is one test; initTestCase runs once before all of them, and cleanup runs after
// each.
class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::isolatePaths(); }
    // The status bar height is static and shared by every Window. A slot that sets the phone
    // height would otherwise change the bar geometry that later slots expect at 0.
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
        // With a zero status bar, the bar spans y 0 to 43 across the 375-wide window, so the
        // pushed screen's top length is the bar's 44 alone.
        QCOMPARE(nav->navigationBar()->geometry(), QRect(0, 0, 375, 44));
        QCOMPARE(b->topLayoutLength(), 44);
        // Without the bar the white screen reaches the top, and nothing is drawn over it.
        nav->setNavigationBarHidden(true, false);
        // Hiding the bar gives its space back to the screen, so the top length drops to 0.
        QCOMPARE(b->topLayoutLength(), 0);
        // The top 30 rows must be pure white pixel by pixel; the first differing pixel's
        // coordinates go into the failure message.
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
        // Installing the root loads it and runs its appear pair before any push happens.
        QCOMPARE(log, QStringList({"A:load", "A:willAppear", "A:didAppear"}));
        log.clear();

        // On an animated push the old top gets willDisappear before the new one even loads. Both
        // did-calls come last, old screen before new.
        nav->pushViewController(new Probe("B", &log), true);
        QCOMPARE(log, QStringList({"A:willDisappear", "B:load", "B:willAppear", "A:didDisappear",
                                   "B:didAppear"}));
        // The back button takes the title of the screen below, and the bar title is that of the
        // top screen.
        QCOMPARE(nav->navigationBar()->backButtonTitle(), QString("A"));
        QCOMPARE(nav->navigationBar()->titleText(), QString("B"));
        log.clear();

        // Pop mirrors push without a load, because A's view already exists.
        nav->popViewControllerAnimated(true);
        QCOMPARE(log,
                 QStringList({"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
        QCOMPARE(nav->viewControllers().size(), 1);
        // With only the root left, the back button is hidden.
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
        // The bar is hidden while A is on top, then shown again with B on top; every check below
        // is made with B on top.
        nav->setNavigationBarHidden(true, false);
        QVERIFY(nav->navigationBar()->isHidden());
        auto* b = new Probe("B", &log);
        nav->pushViewController(b, false);
        nav->setNavigationBarHidden(false, false);
        QVERIFY(!nav->navigationBar()->isHidden());
        // Shown under a visible status bar, the bar covers both: 20 for the status bar plus 44 for
        // the bar, and B's content starts below that.
        QCOMPARE(b->topLayoutLength(), 64);
        QCOMPARE(nav->navigationBar()->geometry(), QRect(0, 0, 375, 64));
        // Hiding only the status bar shrinks the bar back to 44 and moves B's content up. Showing
        // it again restores 64, so the geometry follows the window's current status bar state.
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
        // The interactive pop is refused while the gesture is disabled or while the top item hides
        // its back button. It pops only when both allow it, leaving the root alone.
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
        // Each row names a setup applied to B after the push. Only the plain row, where the back
        // button shows, lets the edge swipe go back.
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
        // This flag is set only by the custom left item's action. It must stay false in every row,
        // so an edge swipe never triggers the screen's own left item.
        bool ownBackTapped = false;
        if (screen == "barHidden") nav->setNavigationBarHidden(true, false);
        if (screen == "hidesBack") b->navigationItem()->setHidesBackButton(true);
        if (screen == "leftItems") {
            // A custom left item takes the back button's place, so the edge swipe has nothing to
            // go back with.
            BarButtonItem back;
            back.title = "返回";
            back.action = [&] { ownBackTapped = true; };
            b->navigationItem()->setLeftBarButtonItems({back});
        }
        if (screen == "off") nav->setInteractivePopGestureEnabled(false);
        // The point is two pixels in from the left, 300 down. In rows that must not pop, the test
        // first confirms that this point hits B's view, so the drag lands on the screen itself.
        const QPoint edge(2, 300);
        if (!pops) QCOMPARE(window.childAt(edge), b->view());

        testsupport::swipeFromLeftEdge(&window, edge.y());
        // The cast gives both branches of the conditional the same pointer type.
        QCOMPARE(nav->topViewController(), pops ? static_cast<ViewController*>(a) : b);
        QVERIFY(!ownBackTapped);
    }

    void segueMakesPreparesAndPushes() {
        QStringList log;
        Storyboard board;
        // Scenes are registered as factories keyed by identifier, and the segue maps First's next
        // to Second.
        board.registerScene("First", [&log] { return new Probe("First", &log); });
        board.registerScene("Second", [&log] { return new Probe("Second", &log); });
        board.registerSegue("First", "next", "Second");
        Window window;
        window.makeKeyAndVisible();
        auto* first = board.instantiateViewControllerWithIdentifier("First");
        // A controller made by the storyboard reports the identifier it was made from.
        QCOMPARE(first->storyboardIdentifier(), QString("First"));
        auto* nav = new NavigationController(first);
        window.setRootViewController(nav);
        // First's load and appear entries are cleared, so the first entry after the segue must be
        // the prepare call.
        log.clear();

        // prepareForSegue runs on the source before the push. The prepare entry therefore comes
        // first, and the pushed Second already carries handedOver.
        first->performSegue("next", first);
        QCOMPARE(log.first(), QString("First:prepare:next>Second"));
        QCOMPARE(nav->topViewController()->title(), QString("Second"));
        QCOMPARE(nav->topViewController()->property("handedOver").toString(), QString("yes"));

        const int before = nav->viewControllers().size();
        first->performSegue("nowhere", first);  // unknown segue: nothing moves
        QCOMPARE(nav->viewControllers().size(), before);
        // An unknown scene identifier yields null rather than a controller.
        QVERIFY(!board.instantiateViewControllerWithIdentifier("Missing"));
    }

    void segueHandsValuesToDeclaredPropertiesOnly() {
        Titled destination;
        // No source controller is needed to hand values to the destination.
        StoryboardSegue segue("next", nullptr, &destination);
        QVERIFY(segue.setDestinationValue("nsTitle", QStringLiteral("我的收藏")));
        QCOMPARE(destination.nsTitle, QStringLiteral("我的收藏"));
        // A misspelt name sets nothing, and leaves no stray dynamic property behind.
        QTest::ignoreMessage(QtWarningMsg, "segue next: the destination has no property nsTitel");
        QVERIFY(!segue.setDestinationValue("nsTitel", QStringLiteral("x")));
        // QObject::setProperty with an undeclared name would create a dynamic property, so this
        // empty list shows that the name is checked first.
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
        // The tab controller shows only the selected child: the second tab is not even loaded
        // until it is selected, and selecting it hides the first.
        QVERIFY(tabs->viewControllers()[0]->isVisible());
        QVERIFY(!tabs->viewControllers()[1]->isViewLoaded());
        tabs->setSelectedIndex(1);
        QVERIFY(tabs->viewControllers()[1]->isVisible());
        QVERIFY(!tabs->viewControllers()[0]->isVisible());
        // The back title for the next pushed screen comes from the tab controller's own navigation
        // item, not from the selected tab.
        tabs->navigationItem()->setTitle("更多");
        auto* pushed = new Probe("P", &log);
        nav->pushViewController(pushed, false);
        QCOMPARE(nav->navigationBar()->backButtonTitle(), QString("更多"));
        // Only screens inside the tab controller get a bottom inset, 49 here; the screen pushed
        // over the tabs gets none.
        QCOMPARE(pushed->bottomLayoutLength(), 0);
        QCOMPARE(tabs->viewControllers()[1]->bottomLayoutLength(), 49);
    }

    void orientationNotificationOnlyWhileGenerating() {
        auto* device = Device::current();
        QSignalSpy spy(device, &Device::orientationDidChange);
        // Changes made before begin or after end update the orientation without signalling; only
        // the change in between emits, once.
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

    // A one-line label too narrow for its text draws it elided at the end, the label's text
    // and what assistive technology reads staying whole; a wrapping one wraps.
    void labelElidesWhatIsTooWide_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        // Three hundred copies of one wide character overflow a 160-wide label many times over.
        const QString longText = QString(300, u'金');
        QTest::newRow("short") << QStringLiteral("积分：42") << 1 << false;
        QTest::newRow("too wide") << longText << 1 << true;
        // Twenty thousand characters test elision when the text is far longer than anything that
        // could be shown.
        QTest::newRow("beyond what is shown at all") << QString(20000, u'x') << 1 << true;
        // Zero lines means wrapping, so the same long text is wrapped instead of elided.
        QTest::newRow("too wide, wrapping") << longText << 0 << false;
        // The checks below require the drawn text to be a prefix of this literal, so the tags
        // count as plain characters, not markup.
        QTest::newRow("markup-like, too wide")
            << QStringLiteral(R"(<img src="/dev/zero">)").repeated(40) << 1 << true;
    }
    void labelElidesWhatIsTooWide() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(bool, elided);
        QWidget top;
        auto* label = new Label(&top);
        label->setNumberOfLines(lines);
        label->setAlignment(Qt::AlignCenter);
        label->setFontSize(15);
        label->setGeometry(0, 0, 160, 60);
        label->setText(text);
        top.resize(160, 60);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));

        // text() keeps the input unchanged, while assistive technology reads shownText; drawnText
        // is whatever of that fits the width.
        QCOMPARE(label->text(), text);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), label->shownText());
        const QString drawn = label->drawnText();
        // Elision is detected as the drawn text differing from the shown text.
        QCOMPARE(drawn != label->shownText(), elided);
        if (!elided) return;
        // An elided text is a prefix of the original plus one U+2026, and its advance fits within
        // the contents width.
        QVERIFY(drawn.endsWith(QChar(0x2026)));
        QVERIFY(text.startsWith(drawn.chopped(1)));
        QVERIFY(label->fontMetrics().horizontalAdvance(drawn) <= label->contentsRect().width());
        // It paints what it says it draws: the same as a label given that text.
        Label same(drawn);
        same.setAlignment(Qt::AlignCenter);
        same.setFontSize(15);
        same.resize(label->size());
        QCOMPARE(label->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                 same.grab().toImage().convertToFormat(QImage::Format_ARGB32));
        // Wide enough again, it shows everything; narrower, it elides anew.
        label->resize(label->fontMetrics().horizontalAdvance(label->shownText()), 60);
        QCOMPARE(label->drawnText(), label->shownText());
        label->resize(80, 60);
        QVERIFY(label->drawnText().size() < drawn.size());
        label->setText(QStringLiteral("短"));
        QCOMPARE(label->drawnText(), QStringLiteral("短"));
    }

    // Every control character a peer sends shows as a stand-in of its own, so nothing after it
    // goes missing (Qt cuts a text off at U+009C); a line break stays one in a label that
    // takes lines. The label's text stays as given. Either order of text and line count.
    void labelShowsControlCharactersAsStandIns_data() {
        // Expected rules: C0 controls and DEL become U+24xx control pictures, and C1 controls
        // become U+FFFD. Line breaks stay real only when lines is not 1, and CR LF or a lone CR
        // then becomes one LF.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("shown");
        QTest::newRow("U+009C, the variants' separator")
            << QStringLiteral("AAA\u009CBBBBBB") << 1 << QStringLiteral("AAA\uFFFDBBBBBB");
        // The explicit length of 3 keeps the NUL inside the string.
        QTest::newRow("NUL") << QString::fromUtf16(u"a\u0000b", 3) << 1
                             << QStringLiteral("a\u2400b");
        QTest::newRow("tab, escape")
            << QStringLiteral("a\tb\u001Bc") << 1 << QStringLiteral("a\u2409b\u241Bc");
        QTest::newRow("DEL") << QStringLiteral("x\u007Fy") << 1 << QStringLiteral("x\u2421y");
        QTest::newRow("U+0085, next line")
            << QStringLiteral("x\u0085y") << 0 << QStringLiteral("x\uFFFDy");
        QTest::newRow("line break, one line")
            << QStringLiteral("上\n下") << 1 << QStringLiteral("上\u240A下");
        QTest::newRow("line break, wrapping")
            << QStringLiteral("上\n下") << 0 << QStringLiteral("上\n下");
        QTest::newRow("CR LF, two lines")
            << QStringLiteral("上\r\n下") << 2 << QStringLiteral("上\n下");
        QTest::newRow("CR alone, two lines")
            << QStringLiteral("上\r下") << 2 << QStringLiteral("上\n下");
        // When wrapping, each CR LF and each lone CR becomes a single LF, so the blank line before
        // the last character stays as two LFs.
        QTest::newRow("CR LF, LF and CR, wrapping") << QStringLiteral("一\r\n二\n三\r四\r\n\r\n五")
                                                    << 0 << QStringLiteral("一\n二\n三\n四\n\n五");
        QTest::newRow("CR LF, one line")
            << QStringLiteral("上\r\n下") << 1 << QStringLiteral("上\u240D\u240A下");
        QTest::newRow("a whole C1 row")
            << QStringLiteral("\u0080\u009F") << 1 << QStringLiteral("\uFFFD\uFFFD");
    }
    void labelShowsControlCharactersAsStandIns() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(QString, shown);
        QWidget top;
        auto* label = new Label(&top);
        label->setFontSize(15);
        label->setGeometry(0, 0, 360, 80);
        label->setNumberOfLines(lines);
        label->setText(text);
        // This label is given the text first and the line count afterward, to show the shown text
        // is recomputed when the line count changes.
        auto* later = new Label(text, &top);  // the line count set after the text
        later->setNumberOfLines(lines);
        top.resize(360, 160);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));

        // Both construction orders must agree on every view of the text: the raw text, shownText,
        // drawnText, the text QLabel holds, and the accessible name.
        for (Label* l : {label, later}) {
            QCOMPARE(l->text(), text);
            QCOMPARE(l->shownText(), shown);
            QCOMPARE(l->drawnText(), shown);
            QCOMPARE(static_cast<QLabel*>(l)->text(), shown);  // what Qt lays out
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(l);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), shown);
        }
        // The free function gives the same result; its flag means line breaks are kept, which is
        // true for any line count other than 1.
        QCOMPARE(platform::shownText(text, lines != 1), shown);
        // The paint reaches as far as the whole line it shows: nothing after a control
        // character is cut off.
        if (lines != 1) return;
        const QImage image = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The top-right pixel is taken as the background colour.
        const QRgb background = image.pixel(image.width() - 1, 0);
        // Ends as the rightmost column holding any non-background pixel; -1 means nothing was
        // painted.
        int right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != background) right = std::max(right, x);
        const int whole = label->fontMetrics().horizontalAdvance(shown);
        // Ink must reach at least the start of the last character. If the line advances 200 and
        // its last character 10, ink must reach 190, so nothing after a control character was cut
        // off.
        QVERIFY2(right >= whole - label->fontMetrics().horizontalAdvance(shown.right(1)),
                 qPrintable(QStringLiteral("ink ends at %1 of %2").arg(right).arg(whole)));
    }

    // The bar's title sits in the space the bar's items leave: centred in the bar where it fits
    // there, moved aside where only that fits, elided where even the whole space is too small.
    // It never lies under a button.
    void barTitleStaysClearOfTheButtons_data() {
        QTest::addColumn<QString>("below");  // the screen under the top one: the back title
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("left");   // left items, in place of the back button
        QTest::addColumn<int>("right");  // right items
        QTest::addColumn<QString>("placed");
        // The repeated long title is far wider than the 375-wide bar, so every row that uses it
        // expects elision.
        const QString longTitle = QStringLiteral("关于Talvor的用户服务协议与隐私政策").repeated(3);
        QTest::newRow("short, with a back button") << "A"
                                                   << "B" << 0 << 0 << "centred";
        QTest::newRow("short, with items") << "A"
                                           << "设置" << 1 << 2 << "centred";
        // A long back title leaves too little room to centre the title, but it still fits beside
        // the back button, so it is moved aside.
        QTest::newRow("beside a long back title")
            << "一个相当长的上一页的标题"
            << "十一个字的标题也不算很短" << 0 << 0 << "aside";
        QTest::newRow("long, with a back button")
            << "关于Talvor" << longTitle << 0 << 0 << "elided";
        QTest::newRow("long, back button and an item") << "A" << longTitle << 0 << 1 << "elided";
        QTest::newRow("long, between items") << "A" << longTitle << 2 << 1 << "elided";
        // A null below makes the top screen the root, so there is no back button.
        QTest::newRow("long, no items") << QString() << longTitle << 0 << 0 << "elided";
    }
    void barTitleStaysClearOfTheButtons() {
        QFETCH(QString, below);
        QFETCH(QString, title);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(QString, placed);
        QStringList log;
        Window window;
        window.makeKeyAndVisible();
        auto* top = new Probe(title, &log);
        auto* nav = new NavigationController(below.isNull() ? top : new Probe(below, &log));
        window.setRootViewController(nav);
        if (!below.isNull()) nav->pushViewController(top, false);
        BarButtonItem item;
        item.title = QStringLiteral("分享");
        // QList(count, item) builds count copies of one item, and a nonzero left count replaces
        // the back button.
        top->navigationItem()->setLeftBarButtonItems(QList<BarButtonItem>(left, item));
        top->navigationItem()->setRightBarButtonItems(QList<BarButtonItem>(right, item));

        NavigationBar* bar = nav->navigationBar();
        QCOMPARE(bar->titleText(), title);
        QList<QPushButton*> buttons = bar->leftButtons() + bar->rightButtons();
        if (bar->isBackButtonVisible()) buttons << bar->findChild<QPushButton*>("backButton");
        // Expected buttons are all left and right items, plus the back button only when a screen
        // lies below and no left items replace it: 2+1+0 = 3 for long between items, 0+0+1 = 1 for
        // short with a back button.
        QCOMPARE(buttons.size(), left + right + (below.isNull() || left ? 0 : 1));
        const QRect r = bar->titleGeometry();
        for (QPushButton* b : buttons)
            QVERIFY2(!r.intersects(b->geometry()), qPrintable(b->text()));
        QVERIFY(r.left() >= 0 && r.right() < bar->width());

        auto* label = bar->findChild<Label*>();
        QVERIFY(label);
        // Centred means within one pixel of the bar's centre. It is compared only in rows that are
        // not elided, since an elided title may sit either way.
        const bool centred = qAbs(r.center().x() - bar->rect().center().x()) <= 1;
        if (placed != "elided") QCOMPARE(centred, placed == "centred");
        // Elision shows as the drawn text differing from the title and ending in U+2026.
        QCOMPARE(label->drawnText() != title, placed == "elided");
        if (placed == "elided") QVERIFY(label->drawnText().endsWith(QChar(0x2026)));
    }
};

// Creates the application object and runs every slot in declaration order, each _data table
// feeding its test row by row.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
