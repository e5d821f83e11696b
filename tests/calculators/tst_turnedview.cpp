/*
 * Each test builds its own widgets; geometry is checked through the mapping functions, painting
 * through grabbed pixels at mapped points, and input through simulated mouse events. The camera
 * checks run with a default device and no inputs, so they need no hardware.
 */
#include <QSignalSpy>
#include <QtTest>

#include "platform/media/CaptureSession.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QuarterTurnView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "support/TestApp.h"

using namespace platform;

// The quarter-turned root view, the tap recogniser and the camera pieces the lens screen
// stands on.
class TestTurnedView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::isolatePaths(); }

    void contentIsTurnedAQuarter() {
        QuarterTurnView v;
        v.resize(375, 667);
        v.show();
        // The content frame swaps width and height: 375×667 outside becomes 667×375 inside.
        QCOMPARE(v.turnedFrame(), QRectF(0, 0, 667, 375));
        QTRY_COMPARE(v.contentView()->size(), QSize(667, 375));
        // Content (x, y) shows at (375 − y, x).
        QCOMPARE(v.mapFromContent(QPointF(0, 0)), QPointF(375, 0));
        // (100, 50) maps to (375 − 50, 100) = (325, 100).
        QCOMPARE(v.mapFromContent(QPointF(100, 50)), QPointF(325, 100));
        auto* red = new QWidget(v.contentView());
        red->setGeometry(0, 0, 100, 50);
        red->setAutoFillBackground(true);
        QPalette pal = red->palette();
        pal.setColor(QPalette::Window, Qt::red);
        red->setPalette(pal);
        red->show();
        const QImage img = v.grab().toImage();
        QCOMPARE(img.pixelColor(370, 10), QColor(Qt::red));   // content (10, 5)
        QCOMPARE(img.pixelColor(330, 95), QColor(Qt::red));   // content (95, 45)
        // (10, 10) on screen is content (10, 375 − 10) = (10, 365), below the red 100×50 block.
        QCOMPARE(img.pixelColor(10, 10), QColor(Qt::white));  // content (10, 365)
        // (370, 110) is content (110, 5), past the block's 100 px width.
        QCOMPARE(img.pixelColor(370, 110), QColor(Qt::white));
    }

    void mouseReachesTheContentThroughTheTurn() {
        QuarterTurnView v;
        v.resize(375, 667);
        v.show();
        auto* b = new Button(QStringLiteral("go"), v.contentView());
        b->setGeometry(500, 300, 100, 40);
        b->show();
        QSignalSpy spy(b, &Button::touchUpInside);
        // (550, 320) is the middle of the button's content rect, 500 to 600 across and 300 to 340
        // down, mapped to screen coordinates.
        const QPoint at = v.mapFromContent(QPointF(550, 320)).toPoint();
        // Clicks are sent to the viewport rather than to the view itself.
        QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(spy.count(), 1);
        QTest::mouseClick(v.viewport(), Qt::LeftButton, {},
                          v.mapFromContent(QPointF(450, 320)).toPoint());
        QCOMPARE(spy.count(), 1);  // beside it
    }

    void tapRecognised_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("taps");
        QTest::newRow("in place") << QPoint(50, 50) << QPoint(50, 50) << 1;
        // A 5×3 px move still counts as a tap, while a 40 px drag does not.
        QTest::newRow("a little moved") << QPoint(50, 50) << QPoint(55, 53) << 1;
        QTest::newRow("dragged") << QPoint(50, 50) << QPoint(90, 50) << 0;
        // The press is inside, but the release at x = 104 is past the 100 px widget.
        QTest::newRow("released outside") << QPoint(95, 50) << QPoint(104, 50) << 0;
    }
    void tapRecognised() {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(int, taps);
        QWidget w;
        w.resize(100, 100);
        w.show();
        int count = 0;
        // Created without a parent; addToView attaches it to w, as the view() check confirms.
        auto* tap = new TapGestureRecognizer([&count] { ++count; });
        tap->addToView(&w);
        QCOMPARE(tap->view(), &w);
        QTest::mousePress(&w, Qt::LeftButton, {}, press);
        QTest::mouseMove(&w, release);
        QTest::mouseRelease(&w, Qt::LeftButton, {}, release);
        QCOMPARE(count, taps);
    }

    void noCameraMeansNoInput() {
        QString error;
        // A default CaptureDevice gives no input and fills in the error text.
        QVERIFY(!CaptureDeviceInput::deviceInputWithDevice(CaptureDevice(), &error));
        QVERIFY(!error.isEmpty());
        CaptureSession session;
        session.setSessionPreset(CaptureSessionPreset::Photo);
        QVERIFY(!session.canAddInput(nullptr));
        // The session still starts and stops with no inputs added.
        session.startRunning();
        QVERIFY(session.isRunning());
        session.stopRunning();
        QVERIFY(!session.isRunning());
        QCOMPARE(CaptureDevice().position(), CaptureDevicePosition::Unspecified);
    }

    void previewFitsThePictureAndShowsNothingBeforeIt() {
        CaptureSession session;
        QWidget area;
        area.resize(500, 400);
        area.setAutoFillBackground(true);
        QPalette pal = area.palette();
        pal.setColor(QPalette::Window, Qt::white);
        area.setPalette(pal);
        auto* layer = new VideoPreviewLayer(&session, &area);
        layer->setGeometry(area.rect());
        layer->setVideoGravity(VideoGravity::ResizeAspect);
        // ResizeAspect scales by min(500/640, 400/480) = 0.78125, giving 500×375, centred with
        // (400 − 375) ÷ 2 = 12.5 above.
        QCOMPARE(layer->pictureRect(QSizeF(640, 480)), QRectF(0, 12.5, 500, 375));
        // A 400×400 picture gets scale min(1.25, 1) = 1, so it stays 400×400 with 50 px on each
        // side.
        QCOMPARE(layer->pictureRect(QSizeF(400, 400)), QRectF(50, 0, 400, 400));
        QVERIFY(layer->currentFrame().isNull());
        // With no frame yet the layer draws nothing, and the area's white background shows at its
        // centre.
        QCOMPARE(area.grab().toImage().pixelColor(250, 200), QColor(Qt::white));
        layer->setVideoGravity(VideoGravity::Resize);
        // Resize stretches the picture over the whole 500×400 area, whatever its aspect.
        QCOMPARE(layer->pictureRect(QSizeF(640, 480)), QRectF(0, 0, 500, 400));
    }
};

QTEST_MAIN(TestTurnedView)
#include "tst_turnedview.moc"
