/*
 * Qt test suite for the lens calculator math. The row texts of three pickers (scale, sensor size
 * and focal length) are read by decimalValue into single-precision values. lensAngles turns them
 * into whole-degree angles, and lensWarningType flags the angles that are too wide. lensSize and
 * lensRect turn those angles into a centred rectangle on the 500 × 375 camera area, and zoomFrames
 * scales that rectangle up to fill the area. lensLayout places the camera area and the control
 * column in any window frame. Each `_data` slot adds columns and rows, and QtTest runs the
 * matching slot once per row, where QFETCH reads the columns by name and type.
 */
#include <QtTest>
#include <bit>
#include <cmath>

#include "calculators/LensMath.h"

using namespace calculators;

namespace {
// 500 × 375 is exactly 4:3. It is the camera area that layoutOfTheTurnedScreen expects from a 667
// × 375 frame.
const float W = 500, H = 375;  // the camera area on the 375 × 667 window
}

class TestLensMath : public QObject {
    Q_OBJECT
private slots:
    // Every combination of the three pickers, as row texts.
    void anglesOfEveryCombination_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("focal");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        // These texts go through decimalValue exactly as the pickers would pass them, and they
        // also name the rows.
        const char* scales[] = {"1.33", "1.78"};
        const char* sizes[] = {"0.5", "0.4", "0.33", "0.25"};
        const char* focals[] = {"2.8", "3.6", "4.0", "6.0", "8.0", "12.0", "16.0", "25.0"};
        // [scale][size][focal] = {horizontal, vertical}
        const int expected[2][4][8][2] = {
            {{{103, 87}, {89, 73}, {83, 67}, {61, 48}, {48, 37}, {33, 25}, {25, 19}, {17, 13}},
             {{91, 75}, {77, 61}, {71, 56}, {51, 39}, {39, 30}, {27, 20}, {20, 16}, {13, 10}},
             {{80, 64}, {66, 52}, {61, 48}, {43, 33}, {33, 25}, {22, 17}, {17, 13}, {11, 8}},
             {{65, 51}, {53, 41}, {48, 37}, {33, 25}, {25, 19}, {17, 13}, {13, 10}, {9, 7}}},
            {{{108, 76}, {94, 62}, {88, 57}, {66, 40}, {52, 31}, {36, 21}, {27, 16}, {18, 10}},
             {{96, 64}, {81, 52}, {75, 47}, {55, 33}, {42, 25}, {29, 17}, {22, 13}, {14, 8}},
             {{85, 54}, {71, 44}, {65, 40}, {46, 27}, {36, 21}, {24, 14}, {18, 11}, {12, 7}},
             {{69, 43}, {56, 34}, {52, 31}, {36, 21}, {27, 16}, {19, 11}, {14, 8}, {9, 5}}}};
        // The loops produce 2 × 4 × 8 = 64 rows, named like "1.33/0.5/2.8". Each row reads
        // expected[a][s][f], so the table must keep the scale, size, focal nesting.
        for (int a = 0; a < 2; ++a)
            for (int s = 0; s < 4; ++s)
                for (int f = 0; f < 8; ++f)
                    QTest::addRow("%s/%s/%s", scales[a], sizes[s], focals[f])
                        << scales[a] << sizes[s] << focals[f] << expected[a][s][f][0]
                        << expected[a][s][f][1];
    }
    void anglesOfEveryCombination() {
        QFETCH(QString, scale);
        QFETCH(QString, size);
        QFETCH(QString, focal);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        // lensAngles takes size, focal, scale in that order, which differs from the column order.
        const LensAngles a =
            lensAngles(decimalValue(size), decimalValue(focal), decimalValue(scale));
        QCOMPARE(a.horizontal, horizontal);
        QCOMPARE(a.vertical, vertical);
    }

    void namedCases_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("focal");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("warning");
        // Warning codes in these rows: 0 is none, 1 is a horizontal angle of 60 or more, 2 is a
        // vertical angle of 46 or more, and 3 is both, as warningThresholds pins down.
        QTest::newRow("start 4:3 4.0 1/4") << "1.33"
                                           << "0.25"
                                           << "4.0" << 48 << 37 << 0;
        // The same sensor and lens at scale 1.78 give a wider horizontal angle and a narrower
        // vertical one than at 1.33 (52/31 against 48/37).
        QTest::newRow("16:9 4.0 1/4") << "1.78"
                                      << "0.25"
                                      << "4.0" << 52 << 31 << 0;
        QTest::newRow("widest vertical") << "1.33"
                                         << "0.5"
                                         << "2.8" << 103 << 87 << 3;
        QTest::newRow("widest horizontal") << "1.78"
                                           << "0.5"
                                           << "2.8" << 108 << 76 << 3;
        QTest::newRow("narrowest") << "1.78"
                                   << "0.25"
                                   << "25.0" << 9 << 5 << 0;
        // 65 crosses the horizontal threshold, while 40 stays below the vertical one, so only code
        // 1 is set.
        QTest::newRow("horizontal only") << "1.78"
                                         << "0.33"
                                         << "4.0" << 65 << 40 << 1;
        QTest::newRow("vertical over 45 too") << "1.33"
                                              << "0.33"
                                              << "4.0" << 61 << 48 << 3;
    }
    void namedCases() {
        QFETCH(QString, scale);
        QFETCH(QString, size);
        QFETCH(QString, focal);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(int, warning);
        const LensAngles a =
            lensAngles(decimalValue(size), decimalValue(focal), decimalValue(scale));
        QCOMPARE(a.horizontal, horizontal);
        QCOMPARE(a.vertical, vertical);
        QCOMPARE(lensWarningType(a.horizontal, a.vertical), warning);
    }

    // The picker text "0.33" must become the float nearest 0.33, not one third. The two scale
    // texts must fall on opposite sides of 1.5.
    void valuesAreSinglePrecisionDecimals() {
        QCOMPARE(decimalValue("0.33"), 0.33f);
        QVERIFY(double(decimalValue("0.33")) != 1.0 / 3);
        QVERIFY(decimalValue("1.33") < 1.5f);
        QVERIFY(decimalValue("1.78") >= 1.5f);
    }

    // wholeDegrees rounds up only after the value has been narrowed to float.
    void roundingUpInSinglePrecision_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<int>("whole");
        QTest::newRow("whole") << 47.0 << 47;
        // Double precision would round this up to 49.
        QTest::newRow("a hair above, lost in single precision") << 48.0 + 1e-9 << 48;
        // Near 48 the float spacing is about 3.8e-6, so 0.001 survives the narrowing and the value
        // rounds up to 49.
        QTest::newRow("visibly above") << 48.001 << 49;
        QTest::newRow("just below") << 47.9 << 48;
    }
    void roundingUpInSinglePrecision() {
        QFETCH(double, degrees);
        QFETCH(int, whole);
        QCOMPARE(wholeDegrees(degrees), whole);
    }

    // Each threshold is tested one step below and at its value: horizontal 60, vertical 46.
    void warningThresholds_data() {
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("warning");
        QTest::newRow("59/45") << 59 << 45 << 0;
        QTest::newRow("60/45") << 60 << 45 << 1;
        QTest::newRow("59/46") << 59 << 46 << 2;
        QTest::newRow("60/46") << 60 << 46 << 3;
    }
    void warningThresholds() {
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(int, warning);
        QCOMPARE(lensWarningType(horizontal, vertical), warning);
    }

    // Worked example: a 667 × 375 frame gives a camera area that is 375 high and 375 × 4 / 3 = 500
    // wide. That leaves 667 − 500 = 167 for the column, a unit of 375 / 18 ≈ 20.83 and text two
    // thirds of a unit.
    void layoutOfTheTurnedScreen() {
        const LensLayout l = lensLayout(QRectF(0, 0, 667, 375));
        QCOMPARE(l.cameraHeight, 375.0f);
        QCOMPARE(l.cameraWidth, 500.0f);
        QCOMPARE(l.columnWidth, 167.0f);
        QCOMPARE(l.unit, 375.0f / 18);
        QCOMPARE(l.textSize, 375.0f / 18 / 3 * 2);
    }

    // Any frame: the camera area is 4:3 and inside it, the column beside or under it, and the
    // controls' 18 units inside the column, their text no wider than the column.
    void layoutInAnyFrame_data() {
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<bool>("under");
        QTest::newRow("turned phone") << QSizeF(667, 375) << false;
        QTest::newRow("turned 320 × 480") << QSizeF(480, 320) << false;
        QTest::newRow("900 × 700") << QSizeF(900, 700) << false;
        QTest::newRow("1920 × 1080") << QSizeF(1920, 1080) << false;
        QTest::newRow("square: the larger camera area with the column under it")
            << QSizeF(700, 700) << true;
        QTest::newRow("portrait 480 × 900") << QSizeF(480, 900) << true;
        QTest::newRow("portrait 320 × 480") << QSizeF(320, 480) << true;
    }
    void layoutInAnyFrame() {
        QFETCH(QSizeF, frame);
        QFETCH(bool, under);
        const QRectF f(QPointF(0, 0), frame);
        const LensLayout l = lensLayout(f);
        const QRectF camera = l.cameraArea();
        // This checks the 4:3 ratio with a 0.01 tolerance for float rounding.
        QVERIFY(std::abs(l.cameraWidth * 3 - l.cameraHeight * 4) < 1e-2);
        QVERIFY(f.contains(camera));
        QVERIFY(f.contains(l.column));
        QVERIFY(!camera.intersects(l.column));
        // The column counts as under the camera area exactly when its top is at or below the
        // camera area's bottom.
        QCOMPARE(l.column.top() >= camera.bottom(), under);
        // The 1e-3 margin allows for float rounding when controls are compared against the
        // column's edges.
        QVERIFY(l.column.adjusted(-1e-3, -1e-3, 1e-3, 1e-3).contains(l.controls));
        QCOMPARE(l.controls.height(), 18.0 * l.unit);
        QVERIFY(l.unit <= kLensMaxUnit);
        QVERIFY(3 * l.unit >= 32);  // a picker shows its selected row whole
        // The widest text takes about eight text sizes, and it must fit across the controls.
        QVERIFY(8 * l.textSize <= l.controls.width());
        QVERIFY(l.textSize <= l.unit);
    }

    // lensSize scales by the ratio of half-angle tangents against the camera area's own 60° × 46°.
    // Here that is 500 · tan 24° / tan 30° ≈ 385.6 wide and 375 · tan 18.5° / tan 23° ≈ 295.6
    // high.
    void lensRectangleOfTheStartValues() {
        const LensSize s = lensSize(48, 37, W, H);
        const double pi = 3.14159265358979323846;
        QVERIFY(std::abs(s.width - 500 * std::tan(24 * pi / 180) / std::tan(30 * pi / 180)) < 1e-3);
        QVERIFY(std::abs(s.height - 375 * std::tan(18.5 * pi / 180) / std::tan(23 * pi / 180)) <
                1e-3);
        // lensRect centres the size on the W × H area, so the centre is (250, 187.5).
        const QRectF r = lensRect(s, W, H);
        QCOMPARE(r.center(), QPointF(250, 187.5));
        QCOMPARE(float(r.width()), s.width);
        QCOMPARE(float(r.height()), s.height);
    }

    // Worked through in single precision, the start rectangle differs in its last bits from
    // the same formula in double precision (0x1.81945p+8 and 0x1.2798bp+8).
    void lensRectangleInSinglePrecision() {
        // Bit for bit: QCOMPARE on floats would forgive the difference.
        auto bits = [](double v) { return std::bit_cast<quint64>(v); };
        const LensSize s = lensSize(48, 37, W, H);
        // The float literal widens exactly to double, so equal bits mean the width holds exactly
        // this single-precision value.
        QCOMPARE(bits(s.width), bits(0x1.819452p+8f));
        QCOMPARE(bits(s.height), bits(0x1.2798b2p+8f));
        const QRectF r = lensRect(s, W, H);
        // The expected offset is computed in float, (W − width) · 0.5f, and then widened, so the
        // rectangle must use that same float arithmetic.
        QCOMPARE(bits(r.x()), bits((W - 0x1.819452p+8f) * 0.5f));
        QCOMPARE(bits(r.y()), bits((H - 0x1.2798b2p+8f) * 0.5f));
    }

    // At the phone camera's own angles the rectangle is the camera area, though 60 warns.
    void lensRectangleAtThePhoneAngles() {
        // At 60/46 each tangent ratio is 1, so the size equals the camera area.
        const LensSize s = lensSize(60, 46, W, H);
        QVERIFY(std::abs(s.width - W) < 1e-3);
        QVERIFY(std::abs(s.height - H) < 1e-3);
        QCOMPARE(lensWarningType(60, 46), 3);
        // 103° exceeds the area's 60°, and tan 51.5° / tan 30° ≈ 2.18 makes the rectangle wider
        // than W.
        QVERIFY(lensSize(103, 87, W, H).width > W);
    }

    // q is the larger of lensWidth / W and lensHeight / H. For the wider row that is 400/500 = 0.8
    // against 150/375 = 0.4, so q = 0.8. The overlay is the lens size divided by q (500 × 187.5),
    // centred at top 93.75. The camera frame is W/q × H/q = 625 × 468.75, centred on (250, 187.5),
    // which puts it at (−62.5, −46.875).
    void zoomFillsWidthOrHeight_data() {
        QTest::addColumn<float>("lensWidth");
        QTest::addColumn<float>("lensHeight");
        QTest::addColumn<QRectF>("overlay");
        QTest::addColumn<QRectF>("camera");
        QTest::addColumn<float>("q");
        QTest::newRow("equal ratios: full width") << 250.0f << 187.5f << QRectF(0, 0, 500, 375)
                                                  << QRectF(-250, -187.5, 1000, 750) << 0.5f;
        QTest::newRow("wider: full width") << 400.0f << 150.0f << QRectF(0, 93.75, 500, 187.5)
                                           << QRectF(-62.5, -46.875, 625, 468.75) << 0.8f;
        QTest::newRow("taller: full height") << 100.0f << 300.0f << QRectF(187.5, 0, 125, 375)
                                             << QRectF(-62.5, -46.875, 625, 468.75) << 0.8f;
        QTest::newRow("larger than the area shrinks the picture")
            << 1000.0f << 375.0f << QRectF(0, 93.75, 500, 187.5) << QRectF(125, 93.75, 250, 187.5)
            << 2.0f;
    }
    void zoomFillsWidthOrHeight() {
        QFETCH(float, lensWidth);
        QFETCH(float, lensHeight);
        QFETCH(QRectF, overlay);
        QFETCH(QRectF, camera);
        QFETCH(float, q);
        const ZoomFrames z = zoomFrames({lensWidth, lensHeight}, W, H);
        QCOMPARE(z.q, q);
        QCOMPARE(z.overlayRect, overlay);
        QCOMPARE(z.cameraFrame, camera);
        // The preview frame always has the camera frame's size but sits at the origin.
        QCOMPARE(z.previewFrame, QRectF(QPointF(0, 0), camera.size()));
    }

    // With the start values, rw ≈ 385.6/500 ≈ 0.771 and rh ≈ 295.6/375 ≈ 0.788. So rh is q and the
    // overlay spans the full 375 height.
    void zoomOfTheStartValues() {
        const LensSize s = lensSize(48, 37, W, H);
        const ZoomFrames z = zoomFrames(s, W, H);
        const float rw = s.width / W, rh = s.height / H;
        QVERIFY(rw < rh);  // the start rectangle fills the height
        QCOMPARE(z.q, rh);
        QCOMPARE(z.overlayRect.height(), 375.0);
        QCOMPARE(z.overlayRect.top(), 0.0);
        QCOMPARE(float(z.overlayRect.width()), s.width / rh);
        QCOMPARE(float(z.cameraFrame.width()), W / rh);
    }
};

// APPLESS means no QApplication is created, which holds only while these tests need no GUI
// objects.
QTEST_APPLESS_MAIN(TestLensMath)
#include "tst_lensmath.moc"
