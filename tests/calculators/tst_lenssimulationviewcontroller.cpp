#include <QApplication>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

#include "app/MainStoryboard.h"
#include "calculators/LensMath.h"
#include "calculators/LensPreview.h"
#include "calculators/LensSimulationViewController.h"
#include "platform/media/CaptureSession.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "support/TestApp.h"

using calculators::LensSimulationViewController;
using namespace platform;

namespace {

// The app's storyboard with 工具 in a navigation stack, and the lens screen opened from it.
struct Screen {
    std::unique_ptr<Storyboard> board{app::makeMainStoryboard()};
    Window window;
    NavigationController* nav = nullptr;
    LensSimulationViewController* lens = nullptr;

    Screen() {
        window.makeKeyAndVisible();
        nav = new NavigationController(board->instantiateViewControllerWithIdentifier("Tools"));
        window.setRootViewController(nav);
        nav->topViewController()->performSegue("showLens", nullptr);
        lens = qobject_cast<LensSimulationViewController*>(nav->topViewController());
    }
    QWidget* root() const { return lens->view(); }
    // A click at a point of the screen, upright in the landscape window, as the mouse gives it:
    // to the window, which hands it to the widget under the point.
    void clickContent(const QPointF& p) {
        const QPoint at = p.toPoint();
        QWidget* target = window.childAt(at);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, at));
    }
    QImage shot() { return window.grab().toImage(); }
};

bool isWhite(QRgb c) {
    return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250;
}
bool isDarkened(QRgb c) {
    return qAbs(qRed(c) - 128) <= 2 && qAbs(qBlue(c) - 128) <= 2;
}

}  // namespace

class TestLensSimulation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        configureApplication();
    }

    void opensFromToolsOnTheStartValues() {
        Screen s;
        QVERIFY(s.lens);
        QVERIFY(s.lens->isVisible());
        QCOMPARE(s.lens->horizontalAngel(), 48);
        QCOMPARE(s.lens->verticalAngel(), 37);
        QCOMPARE(s.lens->labelHorizontalAngel()->text(), QString("48˚"));
        QCOMPARE(s.lens->labelVerticalAngel()->text(), QString("37˚"));
        QCOMPARE(s.lens->lensPreview()->type(), 0);
        QCOMPARE(s.lens->scale(), 1.33f);
        QCOMPARE(s.lens->focal(), 4.0f);
        QCOMPARE(s.lens->size(), 0.25f);
        QVERIFY(s.lens->enable());
        // The start rows are shown, without counting as picks.
        QCOMPARE(s.lens->pickerViewScale()->selectedRowInComponent(0), 0);
        QCOMPARE(s.lens->pickerViewFocal()->selectedRowInComponent(0), 2);
        QCOMPARE(s.lens->pickerViewSize()->selectedRowInComponent(0), 3);
        QTRY_VERIFY(s.lens->pickerViewFocal()->viewForRow(2, 0));  // once the wheel has turned
        QCOMPARE(qobject_cast<QLabel*>(s.lens->pickerViewFocal()->viewForRow(2, 0))->text(),
                 QString("4.0"));
    }

    void laysOutInTheLandscapeFrame() {
        Screen s;
        QCOMPARE(s.lens->cameraShowViewWidth(), 500.0f);
        QCOMPARE(s.lens->cameraShowViewHeight(), 375.0f);
        QCOMPARE(s.root()->size(), QSize(667, 375));
        QCOMPARE(s.root()->mapTo(&s.window, QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(s.lens->cameraShowView()->geometry(), QRect(0, 0, 500, 375));
        QCOMPARE(s.lens->lensPreview()->geometry(), QRect(0, 0, 500, 375));
        // t = 375 / 18: the pickers at 2t, 6t and 10t, 3t high, in the 167-point column.
        QCOMPARE(s.lens->pickerViewScale()->geometry(), QRect(500, 42, 167, 62));
        QCOMPARE(s.lens->pickerViewFocal()->geometry(), QRect(500, 125, 167, 63));
        QCOMPARE(s.lens->pickerViewSize()->geometry(), QRect(500, 208, 167, 63));
        QCOMPARE(s.lens->labelVerticalAngel()->geometry(), QRect(500, 333, 167, 21));
        QVERIFY(qAbs(s.lens->textSize() - 375.0f / 18 / 3 * 2) < 1e-4);
        // The column's titles, one unit high above their pickers and results.
        // The column's titles at 1t, 5t, 9t, 13t and 15t, one unit high.
        const QList<QPair<QString, int>> titles = {{"画面比例", 1},
                                                   {"镜头焦距（mm）", 5},
                                                   {"靶面尺寸（英寸）", 9},
                                                   {"最大水平视角", 13},
                                                   {"最大垂直视角", 15}};
        const double t = 375.0 / 18;
        for (const auto& [text, k] : titles) {
            QLabel* found = nullptr;
            for (auto* l : s.root()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                if (l->text() == text) found = l;
            QVERIFY2(found, qPrintable(text));
            const int top = int(std::lround(k * t)), bottom = int(std::lround((k + 1) * t));
            QCOMPARE(found->geometry(), QRect(500, top, 167, bottom - top));
            QVERIFY(found->font().bold());
        }
        QCOMPARE(s.lens->arrayScale(), QStringList({"4:3", "16:9"}));
        QCOMPARE(s.lens->arrayScaleFloat(), QStringList({"1.33", "1.78"}));
        QCOMPARE(s.lens->arrayFocal(),
                 QStringList({"2.8", "3.6", "4.0", "6.0", "8.0", "12.0", "16.0", "25.0"}));
        QCOMPARE(s.lens->arraySize(), QStringList({"1/2.0", "1/2.5", "1/3", "1/4"}));
        QCOMPARE(s.lens->arraySizeFloat(), QStringList({"0.5", "0.4", "0.33", "0.25"}));
        // The overlay lies on top of the screen's views; only the way back is above it.
        const QObjectList children = s.root()->children();
        QCOMPARE(children.last(), s.lens->backButton());
        QCOMPARE(children.at(children.size() - 2), s.lens->lensPreview());
    }

    // While the screen shows, the window is landscape and the screen upright in it, with the
    // status bar and the navigation bar out of the picture; leaving it brings all back.
    void uprightInALandscapeWindow() {
        Screen s;
        QCOMPARE(s.window.size(), QSize(667, 375));
        QCOMPARE(Device::current()->orientation(), DeviceOrientation::LandscapeLeft);
        QVERIFY(s.window.isStatusBarHidden());
        QVERIFY(s.nav->isNavigationBarHidden());
        QCOMPARE(s.lens->view()->geometry(), QRect(0, 0, 667, 375));
        const QImage img = s.shot();
        QCOMPARE(img.size(), QSize(667, 375));
        QVERIFY(isDarkened(img.pixel(470, 200)));  // beside the lens window: darkened
        QVERIFY(isWhite(img.pixel(250, 100)));     // inside the lens window
        QVERIFY(isWhite(img.pixel(600, 5)));       // the column
        // The column's text reads across: the title row has dark pixels in a wide band.
        int dark = 0, left = 667, right = 0;
        for (int x = 500; x < 667; ++x)
            for (int y = 21; y < 42; ++y)
                if (qGray(img.pixel(x, y)) < 100) {
                    ++dark;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY(dark > 20);
        QVERIFY(right - left > 40);
        s.nav->popViewControllerAnimated(false);
        QCOMPARE(s.window.size(), QSize(375, 667));
        QCOMPARE(Device::current()->orientation(), DeviceOrientation::Portrait);
        QVERIFY(!s.window.isStatusBarHidden());
        QVERIFY(!s.nav->isNavigationBarHidden());
    }

    // Nothing lies over a text: the way back keeps off the overlay's lines, and no piece of a
    // picker's neighbouring row shows against the title above or below the picker.
    void nothingCoversAText() {
        Screen s;
        s.lens->pickerViewSize()->pickRow(0, 0);  // 1/2.0, 4.0, 4:3: the longest warning
        QCOMPARE(s.lens->lensPreview()->type(), 3);
        QFont f = s.lens->lensPreview()->font();
        f.setPixelSize(375 / 25);
        f.setBold(true);
        const QFontMetrics fm(f);
        auto textRect = [&](const QString& text, int y) {
            return QRect(10, y, fm.horizontalAdvance(text), fm.height());
        };
        const QList<QRect> texts = {
            textRect(calculators::LensPreview::phoneAngleText(), 5),
            textRect(calculators::LensPreview::warningText(3), 375 / 25 * 24 - 5)};
        QWidget* back = s.lens->backButton();
        QVERIFY(back->isVisible());
        for (const QRect& r : texts) QVERIFY(!back->geometry().intersects(r));
        // What shows there is the overlay's text with or without the button.
        const QImage with = s.shot();
        back->hide();
        const QImage without = s.shot();
        back->show();
        for (const QRect& r : texts) {
            const QRect shown = r.intersected(with.rect());
            QCOMPARE(with.copy(shown), without.copy(shown));
        }

        // Each picker draws inside its own bounds: the lines next to it, where the titles
        // and results are, look the same with the picker shown or hidden.
        for (PickerView* p :
             {s.lens->pickerViewScale(), s.lens->pickerViewFocal(), s.lens->pickerViewSize()}) {
            QTRY_VERIFY(!p->findChild<QVariantAnimation*>());  // the wheels have settled
            const QRect g = p->geometry();
            const QList<QRect> beside = {QRect(g.left(), g.top() - 4, g.width(), 4),
                                         QRect(g.left(), g.bottom() + 1, g.width(), 4)};
            const QImage shown = s.shot();
            p->hide();
            const QImage hidden = s.shot();
            p->show();
            for (const QRect& r : beside)
                QVERIFY2(shown.copy(r) == hidden.copy(r), qPrintable(p->objectName()));
        }
    }

    // Each picker shows that it turns: too low for a whole row beside the selected one, it
    // shows an arrow in the strip above or below it towards each row it can turn to, and no
    // piece of a row's text there.
    void pickersShowThatTheyTurn_data() {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<bool>("above");
        QTest::addColumn<bool>("below");
        QTest::newRow("画面比例, on its first row") << "scale" << false << true;
        QTest::newRow("镜头焦距, on its third row") << "focal" << true << true;
        QTest::newRow("靶面尺寸, on its last row") << "size" << true << false;
    }
    void pickersShowThatTheyTurn() {
        QFETCH(QString, picker);
        QFETCH(bool, above);
        QFETCH(bool, below);
        Screen s;
        PickerView* p = picker == "scale"   ? s.lens->pickerViewScale()
                        : picker == "focal" ? s.lens->pickerViewFocal()
                                            : s.lens->pickerViewSize();
        QTRY_VERIFY(!p->findChild<QVariantAnimation*>());
        const QImage img = p->grab().toImage();
        const int middleTop = int(p->height() / 2.0 - PickerView::kRowHeight / 2);
        const int middleBottom = middleTop + int(PickerView::kRowHeight);
        // The marked pixels of a strip: how many, and how far they reach from its middle.
        auto marks = [&](int from, int to, int* reach) {
            int n = 0;
            *reach = 0;
            for (int y = from; y < to; ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 200) {
                        ++n;
                        *reach = std::max(*reach, std::abs(x - img.width() / 2));
                    }
            return n;
        };
        int reachUp = 0, reachDown = 0, reachMiddle = 0;
        QVERIFY(marks(middleTop + 1, middleBottom - 1, &reachMiddle) > 10);  // the row's text
        const int up = marks(0, middleTop, &reachUp);
        const int down = marks(middleBottom + 1, img.height(), &reachDown);
        QCOMPARE(up > 0, above);
        QCOMPARE(down > 0, below);
        // An arrow is a small mark in the middle, not a line of text across the wheel.
        QVERIFY2(reachUp <= 10 && reachDown <= 10,
                 qPrintable(QString("%1 %2").arg(reachUp).arg(reachDown)));
    }

    // A click above or below the selected row turns the wheel one row that way.
    void clicksBesideTheSelectionTurnTheWheel_data() {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<int>("dy");  // from the picker's edge: + from its top, - from its bottom
        QTest::addColumn<int>("row");
        QTest::newRow("镜头焦距, above") << "focal" << 4 << 1;
        QTest::newRow("镜头焦距, just above the row") << "focal" << 14 << 1;
        QTest::newRow("镜头焦距, below") << "focal" << -4 << 3;
        QTest::newRow("画面比例, below") << "scale" << -4 << 1;
        QTest::newRow("画面比例, above its first row") << "scale" << 4 << 0;
        QTest::newRow("靶面尺寸, above") << "size" << 4 << 2;
    }
    void clicksBesideTheSelectionTurnTheWheel() {
        QFETCH(QString, picker);
        QFETCH(int, dy);
        QFETCH(int, row);
        Screen s;
        PickerView* p = picker == "scale"   ? s.lens->pickerViewScale()
                        : picker == "focal" ? s.lens->pickerViewFocal()
                                            : s.lens->pickerViewSize();
        QTRY_VERIFY(!p->findChild<QVariantAnimation*>());
        const QRect g = p->geometry();
        const int y = dy > 0 ? g.top() + dy : g.bottom() + 1 + dy;
        s.clickContent(QPointF(g.center().x(), y));
        QTRY_VERIFY(!p->findChild<QVariantAnimation*>());
        QCOMPARE(p->selectedRowInComponent(0), row);
    }


    // A window the user had made larger is turned on its side, and comes back at its size;
    // also when the user resized it while the screen was up. A landscape window is not turned.
    void leavingGivesBackTheWindowsSize_data() {
        QTest::addColumn<QSize>("entered");
        QTest::addColumn<QSize>("turned");
        QTest::addColumn<QSize>("resizedTo");
        QTest::newRow("portrait") << QSize(700, 850) << QSize(850, 700) << QSize();
        QTest::newRow("portrait, resized") << QSize(700, 850) << QSize(850, 700) << QSize(600, 900);
        QTest::newRow("landscape") << QSize(900, 700) << QSize(900, 700) << QSize();
        QTest::newRow("landscape, resized")
            << QSize(900, 700) << QSize(900, 700) << QSize(1200, 950);
    }
    void leavingGivesBackTheWindowsSize() {
        QFETCH(QSize, entered);
        QFETCH(QSize, turned);
        QFETCH(QSize, resizedTo);
        Screen s;
        s.nav->popViewControllerAnimated(false);
        s.window.resize(entered);
        s.nav->topViewController()->performSegue("showLens", nullptr);
        QCOMPARE(s.window.size(), turned);
        if (resizedTo.isValid()) {
            s.window.resize(resizedTo);
            QCOMPARE(s.window.size(), resizedTo);
        }
        s.nav->popViewControllerAnimated(false);
        QCOMPARE(s.window.size(), entered);
        // And again, from the size given back.
        s.nav->topViewController()->performSegue("showLens", nullptr);
        QCOMPARE(s.window.size(), turned);
        s.nav->popViewControllerAnimated(false);
        QCOMPARE(s.window.size(), entered);
    }

    // A minimum size lets the window take either shape while it is on its side, and comes back
    // on leaving.
    void theMinimumSizeTurnsWithTheWindow() {
        Screen s;
        s.nav->popViewControllerAnimated(false);
        s.window.setMinimumSize(320, 480);
        s.window.resize(320, 480);
        s.nav->topViewController()->performSegue("showLens", nullptr);
        QCOMPARE(s.window.size(), QSize(480, 320));
        QCOMPARE(s.window.minimumSize(), QSize(320, 320));
        s.nav->popViewControllerAnimated(false);
        QCOMPARE(s.window.size(), QSize(320, 480));
        QCOMPARE(s.window.minimumSize(), QSize(320, 480));
    }

    void backButtonLeadsBack() {
        Screen s;
        QVERIFY(s.lens->backButton()->isVisible());
        QCOMPARE(s.lens->backButton()->currentTitle(), QString("‹ 工具"));
        s.clickContent(QRectF(s.lens->backButton()->geometry()).center());
        QCOMPARE(s.nav->topViewController()->storyboardIdentifier(), QString("Tools"));
        QCOMPARE(s.window.size(), QSize(375, 667));
    }

    void picksRecomputeEverything_data() {
        QTest::addColumn<int>("scaleRow");
        QTest::addColumn<int>("focalRow");
        QTest::addColumn<int>("sizeRow");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("type");
        QTest::newRow("16:9 4.0 1/4") << 1 << 2 << 3 << 52 << 31 << 0;
        QTest::newRow("4:3 2.8 1/2.0") << 0 << 0 << 0 << 103 << 87 << 3;
        QTest::newRow("16:9 2.8 1/2.0") << 1 << 0 << 0 << 108 << 76 << 3;
        QTest::newRow("16:9 25.0 1/4") << 1 << 7 << 3 << 9 << 5 << 0;
        QTest::newRow("16:9 4.0 1/3") << 1 << 2 << 2 << 65 << 40 << 1;
    }
    void picksRecomputeEverything() {
        QFETCH(int, scaleRow);
        QFETCH(int, focalRow);
        QFETCH(int, sizeRow);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(int, type);
        Screen s;
        s.lens->pickerViewSize()->pickRow(sizeRow, 0);
        s.lens->pickerViewFocal()->pickRow(focalRow, 0);
        s.lens->pickerViewScale()->pickRow(scaleRow, 0);
        QCOMPARE(s.lens->horizontalAngel(), horizontal);
        QCOMPARE(s.lens->verticalAngel(), vertical);
        QCOMPARE(s.lens->labelHorizontalAngel()->text(), QString::number(horizontal) + "˚");
        QCOMPARE(s.lens->labelVerticalAngel()->text(), QString::number(vertical) + "˚");
        QCOMPARE(s.lens->lensPreview()->type(), type);
        const auto lens = calculators::lensSize(horizontal, vertical, 500, 375);
        QCOMPARE(s.lens->lensWidth(), lens.width);
        QCOMPARE(s.lens->lensPreview()->rectLens(), calculators::lensRect(lens, 500, 375));
    }

    void pickByMouse() {
        Screen s;
        PickerView* focal = s.lens->pickerViewFocal();
        // On the row below the middle of the focal wheel: "6.0".
        const QPointF mid = QRectF(focal->geometry()).center();
        s.clickContent(mid + QPointF(0, PickerView::kRowHeight * 0.6));
        QTRY_COMPARE(s.lens->focal(), 6.0f);
        QCOMPARE(s.lens->horizontalAngel(), 33);
    }

    // Window points land on the wheel upright: a drag up by a row and a wheel turn down each
    // move the focal wheel one row on; Down and Up do the same from the keyboard.
    void dragWheelAndKeysOnTheFocalWheel() {
        Screen s;
        PickerView* focal = s.lens->pickerViewFocal();
        const QPoint mid = QRectF(focal->geometry()).center().toPoint();  // window points
        const QPoint at = focal->mapFrom(&s.window, mid);
        QTest::mousePress(focal, Qt::LeftButton, {}, at);
        QTest::mouseMove(focal, at - QPoint(0, 16));
        QTest::mouseMove(focal, at - QPoint(0, int(PickerView::kRowHeight)));
        QTest::mouseRelease(focal, Qt::LeftButton, {}, at - QPoint(0, int(PickerView::kRowHeight)));
        QTRY_COMPARE(s.lens->focal(), 6.0f);
        QWheelEvent wheel(QPointF(at), QPointF(s.window.mapToGlobal(mid)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(focal, &wheel);
        QTRY_COMPARE(s.lens->focal(), 8.0f);
        focal->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focal, Qt::Key_Up);
        QTRY_COMPARE(s.lens->focal(), 6.0f);
        QTest::keyClick(focal, Qt::Key_Down);
        QTRY_COMPARE(s.lens->focal(), 8.0f);
    }

    void tapTogglesTheZoomView() {
        Screen s;
        s.lens->pickerViewScale()->pickRow(1, 0);
        s.lens->pickerViewSize()->pickRow(2, 0);  // 65/40: warning 1
        const QRectF normal = s.lens->lensPreview()->rectLens();
        s.clickContent(QPointF(250, 187));
        QVERIFY(!s.lens->enable());
        const auto z =
            calculators::zoomFrames({s.lens->lensWidth(), s.lens->lensHeight()}, 500, 375);
        QCOMPARE(s.lens->lensPreview()->rectLens(), z.overlayRect);
        QCOMPARE(s.lens->lensPreview()->type(), 1);  // the warning stays
        auto near = [](const QRect& a, const QRectF& b) {
            return qAbs(a.left() - b.left()) < 1 && qAbs(a.top() - b.top()) < 1 &&
                   qAbs(a.right() + 1 - b.right()) < 1 && qAbs(a.bottom() + 1 - b.bottom()) < 1;
        };
        QVERIFY(near(s.lens->cameraShowView()->geometry(), z.cameraFrame));
        QVERIFY(near(s.lens->previewLayer()->geometry(), z.previewFrame));
        for (PickerView* p :
             {s.lens->pickerViewScale(), s.lens->pickerViewFocal(), s.lens->pickerViewSize()}) {
            QVERIFY(!p->isUserInteractionEnabled());
            QCOMPARE(p->alpha(), 0.5);
        }
        // The pickers take no touches now.
        s.lens->pickerViewFocal()->pickRow(7, 0);
        s.clickContent(QRectF(s.lens->pickerViewFocal()->geometry()).center() + QPointF(0, 20));
        QCOMPARE(s.lens->focal(), 4.0f);

        s.clickContent(QPointF(250, 187));
        QVERIFY(s.lens->enable());
        QCOMPARE(s.lens->lensPreview()->rectLens(), normal);
        QCOMPARE(s.lens->cameraShowView()->geometry(), QRect(0, 0, 500, 375));
        QCOMPARE(s.lens->previewLayer()->geometry(), QRect(0, 0, 500, 375));
        QCOMPARE(s.lens->pickerViewSize()->alpha(), 1.0);
        QVERIFY(s.lens->pickerViewSize()->isUserInteractionEnabled());
    }

    // A wheel still settling from the user's pick when the picture is tapped: the pick is
    // taken first and the zoom view shows it; nothing changes the values afterwards.
    void pickSettlingWhenTheZoomStartsIsTakenFirst() {
        Screen s;
        PickerView* focal = s.lens->pickerViewFocal();
        QTRY_COMPARE(focal->viewForRow(0, 0), nullptr);  // the start row has settled
        s.clickContent(QRectF(focal->geometry()).center() +
                       QPointF(0, PickerView::kRowHeight * 0.6));
        QCOMPARE(s.lens->focal(), 4.0f);  // the wheel is turning to "6.0"
        s.clickContent(QPointF(250, 187));
        QVERIFY(!s.lens->enable());
        QCOMPARE(s.lens->focal(), 6.0f);
        QCOMPARE(s.lens->horizontalAngel(), 33);
        QCOMPARE(s.lens->verticalAngel(), 25);
        const auto lens = calculators::lensSize(33, 25, 500, 375);
        QCOMPARE(s.lens->lensWidth(), lens.width);
        QCOMPARE(s.lens->lensPreview()->rectLens(),
                 calculators::zoomFrames(lens, 500, 375).overlayRect);
    }

    void zoomViewSurvivesLeaving() {
        Screen s;
        s.lens->clickUIView();
        QVERIFY(!s.lens->enable());
        s.nav->pushViewController(new ViewController, false);
        QVERIFY(!s.lens->isVisible());
        QVERIFY(!s.lens->session()->isRunning());
        s.nav->popViewControllerAnimated(false);
        QVERIFY(s.lens->isVisible());
        QVERIFY(s.lens->session()->isRunning());
        QVERIFY(!s.lens->enable());
        QVERIFY(!s.lens->pickerViewFocal()->isUserInteractionEnabled());
    }

    // No camera here counts as a back camera: the area stays white and nothing is said.
    void runsWithoutACamera() {
        if (!CaptureDevice::devicesWithMediaType(MediaType::Video).isEmpty())
            QSKIP("this machine has a camera");
        Screen s;
        QVERIFY(s.lens->session());
        QVERIFY(s.lens->session()->inputs().isEmpty());
        QVERIFY(s.lens->session()->isRunning());
        QVERIFY(s.lens->previewLayer());
        QCOMPARE(s.lens->cameraShowView()->children().first(), s.lens->previewLayer());
        QCOMPARE(s.lens->previewLayer()->videoGravity(), VideoGravity::ResizeAspect);
        QVERIFY(AlertController::visibleAlerts().isEmpty());
        QVERIFY(isWhite(s.shot().pixel(250, 120)));  // the lens window
        s.nav->popViewControllerAnimated(false);
        QVERIFY(!s.lens->session()->isRunning());
    }
};

QTEST_MAIN(TestLensSimulation)
#include "tst_lenssimulationviewcontroller.moc"
