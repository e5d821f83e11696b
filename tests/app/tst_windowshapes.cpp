// The lens simulator and the speed test in every window shape the user can give the window:
// on entering, resized while open (offscreen and through a real X server, as a window manager
// resizes), and the window's size given back on leaving the lens simulator.
#include <QApplication>
#include <QFontMetricsF>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/MainStoryboard.h"
#include "calculators/LensMath.h"
#include "calculators/LensPreview.h"
#include "calculators/LensSimulationViewController.h"
#include "nettools/SpeedGauge.h"
#include "nettools/SpeedTestView.h"
#include "nettools/WIFIViewController.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "support/TestApp.h"
#include "support/Xvfb.h"

using calculators::LensSimulationViewController;
using nettools::SpeedTestView;
using nettools::WIFIViewController;

namespace {

const QList<QSize> kSizes = {{320, 480}, {320, 568},  {375, 667},  {700, 850},
                             {900, 700}, {1200, 950}, {1920, 1080}};

QString sizeName(const QSize& s) {
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

QRect inWindow(QWidget* w, QWidget* window) {
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The main interface from the app's storyboard in a navigation stack, on the tab `tab`,
// without showing the forum first.
struct MainInterface {
    std::unique_ptr<platform::Storyboard> board{app::makeMainStoryboard()};
    platform::Window window;
    platform::NavigationController* nav = nullptr;
    platform::TabBarController* tabs = nullptr;

    explicit MainInterface(const QSize& size, int tab) {
        platform::Storyboard::setMain(board.get());
        window.resize(size);
        window.makeKeyAndVisible();
        tabs = qobject_cast<platform::TabBarController*>(
            board->instantiateViewControllerWithIdentifier("MainView"));
        tabs->setSelectedIndex(tab);
        nav = new platform::NavigationController(tabs);
        window.setRootViewController(nav);
    }
    ~MainInterface() { platform::Storyboard::setMain(nullptr); }

    LensSimulationViewController* openLens() {
        tabs->selectedViewController()->performSegue("showLens", nullptr);
        return qobject_cast<LensSimulationViewController*>(nav->topViewController());
    }
    WIFIViewController* network() const {
        return qobject_cast<WIFIViewController*>(tabs->selectedViewController());
    }
};

// Empty when the lens simulator lies wholly and cleanly in its window; else what is wrong.
QString lensLaidOut(LensSimulationViewController* lens, QWidget* window) {
    const QRect win = window->rect();
    const QRect area = inWindow(lens->lensPreview(), window);
    if (!win.contains(area)) return QStringLiteral("the camera area leaves the window");
    if (qAbs(area.width() * 3 - area.height() * 4) > 6)
        return QStringLiteral("the camera area is not 4:3");
    if (area.height() < 150) return QStringLiteral("the camera area is too small");
    if (inWindow(lens->cameraShowView()->parentWidget(), window) != area)
        return QStringLiteral("the live picture is not under the overlay");

    QList<QWidget*> column = {lens->pickerViewScale(), lens->pickerViewFocal(),
                              lens->pickerViewSize(), lens->labelHorizontalAngel(),
                              lens->labelVerticalAngel()};
    for (auto* l : lens->view()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!column.contains(l)) column << l;
    if (column.size() != 10) return QStringLiteral("not ten controls in the column");
    for (int i = 0; i < column.size(); ++i) {
        QWidget* c = column[i];
        const QRect r = inWindow(c, window);
        if (!c->isVisible() || !win.contains(r) || r.isEmpty())
            return c->objectName() + QStringLiteral(" is not wholly in the window");
        if (r.intersects(area)) return c->objectName() + QStringLiteral(" lies on the picture");
        for (int j = 0; j < i; ++j)
            if (r.intersects(inWindow(column[j], window)))
                return QStringLiteral("two controls of the column overlap");
        // Nothing covers it: a click at its centre reaches it.
        QWidget* hit = window->childAt(r.center());
        if (hit != c && !c->isAncestorOf(hit))
            return c->objectName() + QStringLiteral(" is covered");
        if (auto* label = qobject_cast<QLabel*>(c))
            if (QFontMetricsF(label->font()).horizontalAdvance(label->text()) > label->width() ||
                QFontMetricsF(label->font()).height() > label->height() + 2)
                return QStringLiteral("the text \"%1\" is cut").arg(label->text());
    }
    if (lens->pickerViewFocal()->height() < platform::PickerView::kRowHeight)
        return QStringLiteral("a picker is lower than its row");

    auto* back = lens->backButton();
    const QRect b = inWindow(back, window);
    if (!back->isVisible() || !area.contains(b))
        return QStringLiteral("the way back is not in the camera area");
    if (back->currentTitle() != QStringLiteral("‹ 工具"))
        return QStringLiteral("the way back reads ") + back->currentTitle();
    QWidget* hit = window->childAt(b.center());
    if (hit != back && !back->isAncestorOf(hit)) return QStringLiteral("the way back is covered");
    // Clear of the overlay's two lines of angles, at the top and the bottom of the area.
    QFont f = lens->lensPreview()->font();
    f.setPixelSize(std::max(1, int(area.height() / 25.0)));
    f.setBold(true);
    const QFontMetrics fm(f);
    const QRect top(area.left() + 10, area.top() + 5,
                    fm.horizontalAdvance(calculators::LensPreview::phoneAngleText()), fm.height());
    const QRect bottom(area.left() + 10, area.top() + int(area.height() / 25.0 * 24 - 5),
                       fm.horizontalAdvance(calculators::LensPreview::warningText(3)), fm.height());
    if (b.intersects(top) || b.intersects(bottom))
        return QStringLiteral("the way back lies on the angle lines");
    return {};
}

// Empty when the speed test's columns, gauge and button lie wholly in the page, above the
// tab bar, and apart.
QString speedTestLaidOut(SpeedTestView* page, QWidget* window) {
    const nettools::gauge::Geometry& g = page->gaugeGeometry();
    if (QSizeF(g.w, g.h) != QSizeF(page->size())) return QStringLiteral("not laid out again");
    const QRect visible =
        QRect(0, 0, window->width(), window->height() - platform::TabBarController::kBarHeight)
            .intersected(inWindow(page, window));
    const QList<QWidget*> controls = {page->viewdelay(), page->viewDownload(), page->viewUpload(),
                                      page->button()};
    // The gauge as drawn: from the top label to the "0" and "MAX" labels under the centre.
    QFont font = page->font();
    font.setBold(true);
    font.setPixelSize(std::max(1, int(std::lround(g.gaugeWidth / 25.0))));
    const QFontMetricsF fm(font);
    const double hh =
        fm.boundingRect(QRectF(page->rect()), Qt::AlignLeft | Qt::AlignTop, "0").height() / 2;
    const double wide = fm.horizontalAdvance(QStringLiteral("5000"));
    const QPoint origin = page->mapTo(window, QPoint(0, 0));
    const QRectF gauge = QRectF(g.x - g.r - wide - hh, g.y - g.r - 3 * hh, 2 * (g.r + wide + hh),
                                g.r + 3 * hh + g.rt + 2 * hh)
                             .translated(origin);
    if (!QRectF(visible).contains(gauge)) return QStringLiteral("the gauge is cut");
    for (int i = 0; i < controls.size(); ++i) {
        const QRect r = inWindow(controls[i], window);
        if (!visible.contains(r)) return QStringLiteral("control %1 is not wholly visible").arg(i);
        if (gauge.intersects(r)) return QStringLiteral("the gauge lies on control %1").arg(i);
        for (int j = 0; j < i; ++j)
            if (r.intersects(inWindow(controls[j], window)))
                return QStringLiteral("controls %1 and %2 overlap").arg(j).arg(i);
    }
    const QRect button = inWindow(page->button(), window);
    QWidget* hit = window->childAt(button.center());
    if (hit != page->button() && !page->button()->isAncestorOf(hit))
        return QStringLiteral("开始测试 is covered");
    for (auto* label : {page->labelDelay(), page->labelDownload(), page->labelUpload()})
        if (QFontMetricsF(label->font()).horizontalAdvance(QStringLiteral("6000 KB/s")) >
            label->width())
            return QStringLiteral("a result would be cut");
    return {};
}

// The X part: a child process on the X server, resized from outside as a window manager does.

using testsupport::fail;

bool resizeThroughX(QWidget* window, const QSize& size) {
    std::fprintf(stderr, "resizing to %s\n", qPrintable(sizeName(size)));
    QProcess x;
    x.start(QStringLiteral("xdotool"),
            {QStringLiteral("windowsize"), QString::number(window->winId()),
             QString::number(size.width()), QString::number(size.height())});
    return x.waitForFinished(20000) && x.exitCode() == 0 &&
           QTest::qWaitFor([&] { return window->size() == size; }, 20000);
}

int lensThroughX() {
    MainInterface m(QSize(375, 667), 1);
    if (!QTest::qWaitForWindowExposed(&m.window)) return fail("the window never showed");
    auto* lens = m.openLens();
    if (!lens) return fail("no lens simulator");
    if (!QTest::qWaitFor([&] { return m.window.size() == QSize(667, 375); }, 20000))
        return fail("the window was not turned");
    for (const QSize& s : {QSize(1200, 950), QSize(480, 700), QSize(900, 700)}) {
        if (!resizeThroughX(&m.window, s)) return fail("X did not resize to " + sizeName(s));
        QString why;
        if (!QTest::qWaitFor([&] { return (why = lensLaidOut(lens, &m.window)).isEmpty(); }, 10000))
            return fail(sizeName(s) + ": " + why);
    }
    m.nav->popViewControllerAnimated(false);
    if (!QTest::qWaitFor([&] { return m.window.size() == QSize(375, 667); }, 20000))
        return fail("leaving gave back " + sizeName(m.window.size()));
    return 0;
}

int speedTestThroughX() {
    MainInterface m(QSize(375, 667), 2);
    if (!QTest::qWaitForWindowExposed(&m.window)) return fail("the window never showed");
    auto* network = m.network();
    network->tabButtonAt(1)->tap();
    if (!QTest::qWaitFor([&] { return !network->scrollView()->isAnimating(); }, 10000))
        return fail("the page never came in");
    for (const QSize& s : {QSize(1200, 950), QSize(320, 480), QSize(375, 667)}) {
        if (!resizeThroughX(&m.window, s)) return fail("X did not resize to " + sizeName(s));
        QString why;
        if (!QTest::qWaitFor(
                [&] {
                    return (why = speedTestLaidOut(network->speedTestView(), &m.window)).isEmpty();
                },
                10000))
            return fail(sizeName(s) + ": " + why);
        if (network->scrollView()->contentOffset() != QPointF(network->w(), 0))
            return fail("the speed test went out of view");
    }
    if (network->speedTestView()->gaugeGeometry().r != 93.75f)
        return fail("the phone's gauge did not come back");
    return 0;
}

int child(int argc, char** argv, const char* scenario) {
    return testsupport::runChild(argc, argv, [scenario] {
        return std::strcmp(scenario, "lens") == 0 ? lensThroughX() : speedTestThroughX();
    });
}

}  // namespace

class TestWindowShapes : public QObject {
    Q_OBJECT
    testsupport::Xvfb m_xvfb;

private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        platform::configureApplication();
    }

    // Entered at each size, and entered at the phone's and then resized to it: the lens
    // simulator fits, a portrait window is turned (a landscape one is not), and leaving gives
    // back the size the window had on entering.
    void lensInEveryWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whileOpen");
        for (const QSize& s : kSizes) {
            QTest::newRow(qPrintable("entered at " + sizeName(s))) << s << false;
            QTest::newRow(qPrintable("resized to " + sizeName(s) + " while open")) << s << true;
        }
    }
    void lensInEveryWindow() {
        QFETCH(QSize, size);
        QFETCH(bool, whileOpen);
        const QSize entered = whileOpen ? QSize(375, 667) : size;
        MainInterface m(entered, 1);
        auto* lens = m.openLens();
        QVERIFY(lens);
        QCOMPARE(m.window.size(),
                 entered.width() < entered.height() ? entered.transposed() : entered);
        if (whileOpen) {
            lens->clickUIView();  // the zoom view follows the new size too
            m.window.resize(size);
            QCOMPARE(m.window.size(), size);
        }
        const QString why = lensLaidOut(lens, &m.window);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The rectangle is worked out for the camera area's new size.
        const float W = lens->cameraShowViewWidth(), H = lens->cameraShowViewHeight();
        QCOMPARE(QSizeF(lens->lensPreview()->size()), QSizeF(W, H).toSize());
        const auto lensSize =
            calculators::lensSize(lens->horizontalAngel(), lens->verticalAngel(), W, H);
        if (whileOpen) {
            QCOMPARE(lens->lensPreview()->rectLens(),
                     calculators::zoomFrames(lensSize, W, H).overlayRect);
            lens->clickUIView();
        }
        QCOMPARE(lens->lensPreview()->rectLens(), calculators::lensRect(lensSize, W, H));
        // The way back by mouse.
        auto* back = lens->backButton();
        const QPoint at = inWindow(back, &m.window).center();
        QTest::mouseClick(m.window.childAt(at), Qt::LeftButton, {},
                          m.window.childAt(at)->mapFrom(&m.window, at));
        QCOMPARE(m.nav->topViewController(), m.tabs);
        QCOMPARE(m.window.size(), entered);
    }

    // The speed test's page at each size, entered there, and then back at the phone's size
    // with the phone's numbers.
    void speedTestInEveryWindow_data() {
        QTest::addColumn<QSize>("size");
        for (const QSize& s : kSizes) QTest::newRow(qPrintable(sizeName(s))) << s;
    }
    void speedTestInEveryWindow() {
        QFETCH(QSize, size);
        MainInterface m(QSize(375, 667), 2);
        WIFIViewController* network = m.network();
        QVERIFY(network);
        network->scrollView()->setContentOffset(QPointF(network->w(), 0));
        for (const QSize& s : {size, QSize(375, 667), size}) {
            m.window.resize(s);
            QCOMPARE(network->speedTestView()->size(), QSize(s.width(), s.height() - 64 - 48));
            const QString why = speedTestLaidOut(network->speedTestView(), &m.window);
            QVERIFY2(why.isEmpty(), qPrintable(sizeName(s) + ": " + why));
            QCOMPARE(network->scrollView()->contentOffset(), QPointF(s.width(), 0));
            if (s == QSize(375, 667)) {
                const auto& g = network->speedTestView()->gaugeGeometry();
                QCOMPARE(g.r, 375.0f / 4);
                QCOMPARE(g.y, 555.0f / 2);
                QCOMPARE(network->speedTestView()->button()->geometry(), QRect(113, 446, 150, 40));
            }
        }
        // 开始测试 by mouse and by keyboard in the window of that size.
        auto* button = network->speedTestView()->button();
        const QPoint at = inWindow(button, &m.window).center();
        QCOMPARE(m.window.childAt(at), button);
        QApplication::setActiveWindow(&m.window);
        QVERIFY(QTest::qWaitForWindowActive(&m.window));
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
    }

    // Resized from outside the program on a real X server while each screen is open.
    void resizedThroughX_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("lens simulator") << "lens";
        QTest::newRow("speed test") << "speedtest";
    }
    void resizedThroughX() {
        QFETCH(QString, scenario);
        if (!m_xvfb.tried()) startXvfb();
        if (m_xvfb.display().isEmpty()) QSKIP(qPrintable(m_xvfb.whyNot()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_xvfb.display());
        // Layout needs no session bus: without one, no accessibility or theme query of another
        // test's bus can hold the child up. An address that fails at once, not none: with none,
        // libdbus starts a bus of its own for the X display through dbus-launch.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {"--child", scenario});
        QVERIFY(p.waitForStarted());
        // The child's own waits bound it; on two loaded cores under the sanitizers it takes
        // minutes. Should it hang all the same, its last step tells where.
        if (!p.waitForFinished(240000)) {
            // Where it hangs, for the report, where gdb is at hand.
            QProcess gdb;
            gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(p.processId()),
                                              QStringLiteral("-batch"), QStringLiteral("-ex"),
                                              QStringLiteral("thread apply all bt 30")});
            if (gdb.waitForFinished(60000)) qWarning("%s", gdb.readAllStandardOutput().constData());
            p.kill();
            p.waitForFinished();
            QFAIL(qPrintable("the child hung after: " +
                             QString::fromLocal8Bit(p.readAllStandardError())));
        }
        const QByteArray errors = p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, errors.constData());
        QVERIFY2(p.exitCode() == 0, errors.constData());
    }

private:
    void startXvfb() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            m_xvfb.setWhyNot(QStringLiteral("xdotool is not installed (package xdotool)"));
        else
            m_xvfb.start(QStringLiteral("1920x1080"));
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(1, argv, argv[2]);
    QApplication app(argc, argv);
    TestWindowShapes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowshapes.moc"
