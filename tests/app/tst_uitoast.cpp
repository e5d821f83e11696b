/*
 * Checks the toast: the pure layout function that turns a screen size, device orientation and
 * measured text size into a frame and a line count, the hold time derived from the asked duration,
 * and the shown toast's fade timing, label style, placement and response to orientation changes.
 * Each widget-based test makes a key window and attaches a ToastSpy, which reports the toast views
 * and texts the window receives. Tests that change the device orientation rely on cleanup to put
 * it back to portrait.
 */
#include <QElapsedTimer>
#include <QtTest>
#include <cmath>

#include "app/UIRotateViewController.h"
#include "app/UIToast.h"
#include "platform/ui/Animation.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Window.h"
#include "support/TestApp.h"
#include "support/ToastSpy.h"

using namespace app;
using platform::DeviceOrientation;

// Needed so the orientation enum can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(platform::DeviceOrientation)

class TestUIToast : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        platform::configureApplication();
    }
    // Several tests set a flat or landscape orientation; resetting it keeps later tests laying out
    // in portrait.
    void cleanup() { platform::Device::current()->setOrientation(DeviceOrientation::Portrait); }

    void layout_data() {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<DeviceOrientation>("orientation");
        QTest::addColumn<QSizeF>("text");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<int>("lines");
        // Layout follows the orientation, not the bounds' shape: a portrait orientation always
        // uses a 375-wide, 667-high area, and a landscape one always uses 667 by 375.
        const QSizeF phone(375, 667);
        // The frame's top for one 18-high line: the centre at 667 × 4/5 = 533.6, less half the
        // 36-high frame, gives 515.6.
        const float y150 = 667.0f / 5.0f * 4.0f - 18.0f;
        // Width is the text plus 20 (150 → 170), height twice the text's (18 → 36), and x centres
        // it: (375 − 170) / 2 = 102.5.
        QTest::newRow("worked case") << phone << DeviceOrientation::Portrait << QSizeF(150, 18)
                                     << QRectF(102.5, y150, 170, 36) << 1;
        QTest::newRow("199 wide") << phone << DeviceOrientation::Portrait << QSizeF(199, 18)
                                  << QRectF(78, y150, 219, 36) << 1;
        // A text 200 wide already takes two lines. The width stops at 220 and the height grows by
        // one text height per line: 18 × 3 = 54, with the top at 533.6 − 27.
        QTest::newRow("200 wide") << phone << DeviceOrientation::Portrait << QSizeF(200, 18)
                                  << QRectF(77.5, 533.6f - 27.0f, 220, 54) << 2;
        // 450 wide gives three lines, still 220 wide, and 20 × 4 = 80 high.
        QTest::newRow("450 wide") << phone << DeviceOrientation::Portrait << QSizeF(450, 20)
                                  << QRectF(77.5, 533.6f - 40.0f, 220, 80) << 3;
        QTest::newRow("upside down") << phone << DeviceOrientation::PortraitUpsideDown
                                     << QSizeF(150, 18) << QRectF(102.5, y150, 170, 36) << 1;
        // In landscape the centre is (667 / 2, 375 × 4/5) = (333.5, 300), so x is 333.5 − 85 =
        // 248.5.
        QTest::newRow("landscape") << phone << DeviceOrientation::LandscapeLeft << QSizeF(150, 18)
                                   << QRectF(333.5 - 85, 300 - 18, 170, 36) << 1;
        // Bounds with fractions give exactly the same frame as 667 by 375.
        QTest::newRow("landscape right, wide bounds")
            << QSizeF(667.9, 375.2) << DeviceOrientation::LandscapeRight << QSizeF(150, 18)
            << QRectF(333.5 - 85, 300 - 18, 170, 36) << 1;
        QTest::newRow("portrait, wide bounds")
            << QSizeF(667, 375) << DeviceOrientation::Portrait << QSizeF(150, 18)
            << QRectF(102.5, y150, 170, 36) << 1;
    }
    void layout() {
        QFETCH(QSizeF, screen);
        QFETCH(DeviceOrientation, orientation);
        QFETCH(QSizeF, text);
        QFETCH(QRectF, frame);
        QFETCH(int, lines);
        const auto l = toastLayout(screen, orientation, text);
        QVERIFY(l);
        // Compared as floats so the float-computed expected values match.
        QCOMPARE(float(l->frame.x()), float(frame.x()));
        QCOMPARE(float(l->frame.y()), float(frame.y()));
        QCOMPARE(float(l->frame.width()), float(frame.width()));
        QCOMPARE(float(l->frame.height()), float(frame.height()));
        QCOMPARE(l->numberOfLines, lines);
        // Whatever the text, the vertical centre sits at four fifths of the area's height.
        const bool landscape = orientation == DeviceOrientation::LandscapeLeft ||
                               orientation == DeviceOrientation::LandscapeRight;
        QCOMPARE(float(l->frame.center().y()), landscape ? 300.0f : 533.6f);
    }

    void flatOrUnknownLaysNothingOut_data() {
        QTest::addColumn<DeviceOrientation>("orientation");
        QTest::newRow("face up") << DeviceOrientation::FaceUp;
        QTest::newRow("face down") << DeviceOrientation::FaceDown;
        QTest::newRow("unknown") << DeviceOrientation::Unknown;
    }
    // A flat or unknown orientation gives no layout at all.
    void flatOrUnknownLaysNothingOut() {
        QFETCH(DeviceOrientation, orientation);
        QVERIFY(!toastLayout(QSizeF(375, 667), orientation, QSizeF(150, 18)));
    }

    void holdTime_data() {
        QTest::addColumn<float>("asked");
        QTest::addColumn<double>("hold");
        // Hold is the asked time less one second, but at least one second. With the 0.5 s fades on
        // each side, 1.5 still shows for 2.0 s in all.
        QTest::newRow("1.5 gives 2.0 in all") << 1.5f << 1.0;
        QTest::newRow("2.0") << 2.0f << 1.0;
        QTest::newRow("5") << 5.0f << 4.0;
        QTest::newRow("0.1") << 0.1f << 1.0;
    }
    void holdTime() {
        QFETCH(float, asked);
        QFETCH(double, hold);
        QCOMPARE(UIToast::holdSeconds(asked), hold);
    }

    void noTextOrNoTimeShowsNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("time");
        QTest::newRow("no text") << QString() << 2.0f;
        QTest::newRow("time 0") << QString("x") << 0.0f;
        QTest::newRow("time -1") << QString("x") << -1.0f;
    }
    // A null text, a zero time or a negative time add no view and record no text.
    void noTextOrNoTimeShowsNothing() {
        QFETCH(QString, text);
        QFETCH(float, time);
        platform::Window window;
        window.makeKeyAndVisible();
        testsupport::ToastSpy spy(&window);
        UIToast().showToast(text, time);
        QCOMPARE(spy.visible().size(), 0);
        QCOMPARE(spy.texts.size(), 0);
    }

    void fadesInHoldsAndFadesOut() {
        platform::Window window;
        window.makeKeyAndVisible();
        testsupport::ToastSpy spy(&window);
        UIToast toast;
        QElapsedTimer clock;
        clock.start();
        toast.showToast(QStringLiteral("下拉刷新"), 1.5f);
        QCOMPARE(spy.texts, QStringList{QStringLiteral("下拉刷新")});
        QCOMPARE(spy.visible().size(), 1);
        QWidget* v = spy.visible().first();
        // The view is shown at once but starts fully transparent.
        QCOMPARE(platform::alpha(v), 0.0);
        QVERIFY(v->isVisible());
        // Full strength once the 0.5 s fade-in is over, and still there through the hold.
        QTRY_COMPARE_WITH_TIMEOUT(platform::alpha(v), 1.0, 3000);
        // The 50 ms margins on each bound allow for timer coarseness.
        QVERIFY(clock.elapsed() >= 450);
        QTRY_VERIFY_WITH_TIMEOUT(platform::alpha(v) < 1.0, 4000);
        QVERIFY2(clock.elapsed() >= 1450, "the fade-out starts after 0.5 s in and 1.0 s held");
        QTRY_COMPARE_WITH_TIMEOUT(spy.visible().size(), 0, 4000);
        QVERIFY2(clock.elapsed() >= 1950, "removed 2.0 s after it starts to fade in");
    }

    void labelStyleAndPlace_data() {
        QTest::addColumn<QString>("text");
        // Texts of odd and even measured width check that rounding up the size still centres the
        // view within a pixel.
        QTest::newRow("odd width") << QStringLiteral("密码错误！");
        QTest::newRow("even width") << QStringLiteral("登录成功");
        QTest::newRow("ascii") << QStringLiteral("Login ok");
    }
    void labelStyleAndPlace() {
        QFETCH(QString, text);
        platform::Window window;
        window.makeKeyAndVisible();
        testsupport::ToastSpy spy(&window);
        UIToast().showToast(text, 2.0f);
        QCOMPARE(spy.visible().size(), 1);
        QWidget* v = spy.visible().first();
        auto* label = v->findChild<platform::Label*>("UIToastLabel");
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->font().pixelSize(), 15);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
        // The label fills the whole view, so the padding comes from the view's size, not from
        // label margins.
        QCOMPARE(label->geometry(), QRect(QPoint(0, 0), v->size()));
        const QSizeF measured = platform::sizeOfText(text, platform::systemFont(15));
        // As large as the label, one line of padding included, whatever the origin's fraction.
        QCOMPARE(v->width(), int(std::ceil(measured.width() + 20)));
        QCOMPARE(v->height(), int(std::ceil(measured.height() * 2)));
        QVERIFY(qAbs(v->geometry().center().y() - 533.6) <= 1.0);
        QVERIFY(qAbs(v->geometry().center().x() - 187.5) <= 1.0);
    }

    // While the device lies flat the toast view is added without its label, and the label and
    // layout come only with the first upright orientation.
    void flatDeviceShowsOnlyOnceUpright() {
        platform::Window window;
        window.makeKeyAndVisible();
        testsupport::ToastSpy spy(&window);
        auto* device = platform::Device::current();
        device->setOrientation(DeviceOrientation::FaceUp);
        UIToast().showToast(QStringLiteral("登录中..."), 2.0f);
        QCOMPARE(spy.visible().size(), 1);
        QWidget* v = spy.visible().first();
        QVERIFY(!v->findChild<QLabel*>("UIToastLabel"));
        device->setOrientation(DeviceOrientation::LandscapeLeft);
        auto* label = v->findChild<QLabel*>("UIToastLabel");
        QVERIFY(label);
        QVERIFY(qAbs(v->geometry().center().x() - 333.5) <= 1.0);
        QVERIFY(qAbs(v->geometry().center().y() - 300) <= 1.0);
        // Lying flat again leaves the last layout.
        const QRect before = v->geometry();
        device->setOrientation(DeviceOrientation::FaceDown);
        QCOMPARE(v->geometry(), before);
        QTRY_COMPARE_WITH_TIMEOUT(spy.visible().size(), 0, 5000);
        // Once the toast is gone it stops the device's orientation notifications.
        QVERIFY(!device->isGeneratingDeviceOrientationNotifications());
    }

    // Each call makes its own toast. The first, asked for 2.0 s, is removed before the second,
    // asked for 3.0 s, and both share the same centre line.
    void twoMessagesRunOnTheirOwn() {
        platform::Window window;
        window.makeKeyAndVisible();
        testsupport::ToastSpy spy(&window);
        UIToast toast;
        toast.showToast(QStringLiteral("第一条"), 2.0f);
        toast.showToast(QStringLiteral("第二条消息"), 3.0f);
        const auto shown = spy.visible();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(testsupport::ToastSpy::textOf(shown.last()), QStringLiteral("第二条消息"));
        QCOMPARE(shown.first()->geometry().center().y(), shown.last()->geometry().center().y());
        QTRY_COMPARE_WITH_TIMEOUT(spy.visible().size(), 1, 4000);
        QCOMPARE(testsupport::ToastSpy::textOf(spy.visible().first()),
                 QStringLiteral("第二条消息"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.visible().size(), 0, 4000);
    }
};

QTEST_MAIN(TestUIToast)
#include "tst_uitoast.moc"
