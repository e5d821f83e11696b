/*
 * Tests the tap recogniser and the camera session and preview layer on a machine that may have no
 * camera. The tap rows decide, from where the press and release land, whether one tap is counted.
 * The camera tests check that an empty device gives no input and an error message. They also check
 * that a session starts and stops even without inputs, and how the preview fits a picture into its
 * rectangle.
 */
#include <QtTest>

#include "platform/media/CaptureSession.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "support/TestApp.h"

using namespace platform;

// The tap recogniser and the camera pieces the lens screen stands on.
class TestLensPlatform : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::isolatePaths(); }

    // The widget is 100 by 100, so the last row's release at x 104 lands outside it.
    void tapRecognised_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("taps");
        QTest::newRow("in place") << QPoint(50, 50) << QPoint(50, 50) << 1;
        QTest::newRow("a little moved") << QPoint(50, 50) << QPoint(55, 53) << 1;
        QTest::newRow("dragged") << QPoint(50, 50) << QPoint(90, 50) << 0;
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
        // The lambda captures count by reference, so the recogniser's callback increments the
        // local that the final comparison checks.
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
        // A default-constructed device must give no input and must fill the error string.
        QVERIFY(!CaptureDeviceInput::deviceInputWithDevice(CaptureDevice(), &error));
        QVERIFY(!error.isEmpty());
        CaptureSession session;
        session.setSessionPreset(CaptureSessionPreset::Photo);
        QVERIFY(!session.canAddInput(nullptr));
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
        // ResizeAspect scales 640×480 by min(500/640, 400/480) = 0.78125, giving 500×375, centred
        // vertically at (400 − 375) / 2 = 12.5. The square 400×400 fits at scale 1 and is centred
        // at x 50.
        QCOMPARE(layer->pictureRect(QSizeF(640, 480)), QRectF(0, 12.5, 500, 375));
        QCOMPARE(layer->pictureRect(QSizeF(400, 400)), QRectF(50, 0, 400, 400));
        QVERIFY(layer->currentFrame().isNull());
        // With no frame yet, the area's white background must show through the layer.
        QCOMPARE(area.grab().toImage().pixelColor(250, 200), QColor(Qt::white));
        layer->setVideoGravity(VideoGravity::Resize);
        QCOMPARE(layer->pictureRect(QSizeF(640, 480)), QRectF(0, 0, 500, 400));
    }
};

QTEST_MAIN(TestLensPlatform)
#include "tst_lensplatform.moc"
