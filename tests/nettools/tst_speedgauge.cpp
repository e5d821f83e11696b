/*
 * Checks the speed gauge's geometry and its rendering. gauge::Geometry derives circle, tick and
 * needle sizes from a radius, and Geometry::forPage fits that gauge into a page of any size. Free
 * functions turn a speed text into a needle, tick corners and label origins. Helpers rebuild the
 * expected points with plain trigonometry, so most cases compare the code against cos and sin of
 * the angle. The last case renders a SpeedTestView and samples pixels of the track, the needle and
 * the background.
 */
#include <QtTest>
#include <cmath>

#include "nettools/SpeedGauge.h"
#include "nettools/SpeedTestView.h"
#include "support/TestApp.h"

using namespace nettools;

namespace {

// The formulas of a view of w × h: r = w / 4, the centre in the middle.
gauge::Geometry formulas(float w, float h) {
    return gauge::geometryForRadius(w, h, 0, w, w * 0.25f, h * 0.5f);
}

// A 375 × 555 view: centre (187.5, 277.5) and radius 93.75.
gauge::Geometry phone() {
    return formulas(375, 555);
}

// Compares each coordinate separately with an absolute tolerance, in pixels.
bool near(const QPointF& a, const QPointF& b, double eps = 1e-3) {
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps;
}

// Uses screen coordinates, where y grows downward, so 3π/2 points straight up and π points left.
QPointF onCircle(const gauge::Geometry& g, double angle, double radius) {
    return QPointF(g.x + radius * std::cos(angle), g.y + radius * std::sin(angle));
}

// The colour of a rendered pixel, compared loosely (antialiasing, fonts).
bool looksLike(const QColor& got, const QColor& want, int tolerance = 40) {
    // Compares each colour channel within the tolerance and ignores alpha.
    return std::abs(got.red() - want.red()) <= tolerance &&
           std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance;
}

}  // namespace

class TestSpeedGauge : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::isolatePaths(); }

    // Every length follows from r = 93.75: sh = r/10, hsl = r/30, hss = r/60, and rt and sht are r
    // and sh divided by √2. radianForSpeed is π/4000, so 6000 sweeps 3π/2, a 270° arc.
    void derivedLengthsOnThePhone() {
        const auto g = phone();
        QCOMPARE(g.x, 187.5f);
        QCOMPARE(g.y, 277.5f);
        QCOMPARE(g.r, 93.75f);
        QCOMPARE(g.sh, 9.375f);
        QCOMPARE(g.hsl, 3.125f);
        QCOMPARE(g.hss, 1.5625f);
        QVERIFY(qFuzzyCompare(g.rt, float(93.75 / std::sqrt(2.0))));
        QVERIFY(qFuzzyCompare(g.sht, float(9.375 / std::sqrt(2.0))));
        QCOMPARE(g.radianForSpeed, float(M_PI / 4000));
    }

    // A page of any size: the phone's formulas in a phone-wide column where they fit; in a
    // short page the gauge shrinks until its top label clears the result columns and the
    // button ends inside the page.
    void gaugeForThePage_data() {
        QTest::addColumn<float>("w");
        QTest::addColumn<float>("h");
        QTest::addColumn<bool>("shrinks");
        QTest::newRow("phone") << 375.0f << 555.0f << false;
        QTest::newRow("320 × 480 window") << 320.0f << 368.0f << true;
        QTest::newRow("short phone-wide page") << 375.0f << 400.0f << true;
        QTest::newRow("700 × 850 window") << 700.0f << 738.0f << false;
        QTest::newRow("1920 × 1080 window") << 1920.0f << 968.0f << false;
    }
    void gaugeForThePage() {
        QFETCH(float, w);
        QFETCH(float, h);
        QFETCH(bool, shrinks);
        // Stands in for a font metric so that forPage can size labels without loading fonts.
        auto hh = [](float fontSize) { return fontSize * 0.7f; };  // a font's "0", roughly
        const auto g = gauge::Geometry::forPage(w, h, 375, hh);
        const float cw = std::min(w, 375.0f);
        QCOMPARE(g.columnWidth, cw);
        QCOMPARE(g.left, (w - cw) / 2);
        QCOMPARE(g.x, w / 2);
        QCOMPARE(g.gaugeWidth, 4 * g.r);
        // Shrinking is detected as a radius below a quarter of the column width.
        QCOMPARE(g.r < cw / 4, shrinks);
        // The top label, drawn at font size gaugeWidth/25, must start at or below kColumnsBottom,
        // and the button must end at least kPageMargin above the bottom of the page.
        QVERIFY(gauge::gaugeTop(g, hh(g.gaugeWidth / 25)) >= gauge::kColumnsBottom);
        QVERIFY(gauge::buttonBottom(g) <= h - gauge::kPageMargin);
        // An unshrunk gauge is centred vertically, keeps a 75 button gap, and has the same derived
        // lengths as the phone formulas applied to the column width.
        if (!shrinks) {
            QCOMPARE(g.y, h / 2);
            QCOMPARE(g.buttonGap, 75.0f);
            const auto expected = formulas(cw, h);
            QCOMPARE(g.rt, expected.rt);
            QCOMPARE(g.sh, expected.sh);
        } else {
            QVERIFY(g.buttonGap < 75);
            QVERIFY(g.r > cw / 6);  // shrunk no more than it needs
        }
    }

    // One row per tick, named after that tick's scale label.
    void ticksSitOnTheCircleAtTheirAngle_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < gauge::kTickCount; ++i)
            QTest::newRow(qPrintable(gauge::scaleLabelText(i))) << i;
    }
    void ticksSitOnTheCircleAtTheirAngle() {
        QFETCH(int, index);
        const auto g = phone();
        const auto c = gauge::tickCorners(g, index);
        const double angle = gauge::tickAngle(index);
        const QPointF outer = onCircle(g, angle, g.r);
        const QPointF inner = onCircle(g, angle, g.r - g.sh);
        if (index == 0 || index == gauge::kTickCount - 1) {
            // The end ticks are half ticks: their straight side runs along the radius.
            const QPointF onRadiusOuter = index == 0 ? c[0] : c[1];
            const QPointF onRadiusInner = index == 0 ? c[3] : c[2];
            QVERIFY(near(onRadiusOuter, outer));
            QVERIFY(near(onRadiusInner, inner, 1e-2));
            // The other two corners lie on the scale's side (above the end of the track).
            for (const QPointF& p : c) QVERIFY(p.y() <= outer.y() + 1e-3);
        } else {
            // Trapezoid centred on the radius: mean of the outer pair is B, of the inner pair
            // the point sh further in; widths 2·hsl and 2·hss.
            QVERIFY(near((c[0] + c[1]) / 2, outer, 1e-2));
            QVERIFY(near((c[2] + c[3]) / 2, inner, 1e-2));
            QVERIFY(std::abs(QLineF(c[0], c[1]).length() - 2 * g.hsl) < 1e-2);
            QVERIFY(std::abs(QLineF(c[2], c[3]).length() - 2 * g.hss) < 1e-2);
        }
    }

    // Tick 3 points straight up, so its outer corners lie r above the centre, hsl to either side.
    // Its inner corners lie sh lower, hss to either side. The corner order runs outer-left,
    // outer-right, inner-right, inner-left. Tick 1 at π shows the same order turned a quarter
    // turn.
    void tickCornersAsWritten() {
        const auto g = phone();
        const auto up = gauge::tickCorners(g, 3);  // 3π/2
        QCOMPARE(up[0], QPointF(187.5 - 3.125, 277.5 - 93.75));
        QCOMPARE(up[1], QPointF(187.5 + 3.125, 277.5 - 93.75));
        QCOMPARE(up[2], QPointF(187.5 + 1.5625, 277.5 - 93.75 + 9.375));
        QCOMPARE(up[3], QPointF(187.5 - 1.5625, 277.5 - 93.75 + 9.375));
        const auto left = gauge::tickCorners(g, 1);  // π
        QCOMPARE(left[0], QPointF(93.75, 277.5 + 3.125));
        QCOMPARE(left[3], QPointF(93.75 + 9.375, 277.5 + 1.5625));
    }

    void needle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("angle");
        // The angle is 3π/4 + speed·π/4000. For example, 3000 gives 3π/2 and 1000 gives π. The
        // speed is capped at 6000, text that is not a number reads 0, and "1500 KB/s" reads its
        // leading 1500.
        QTest::newRow("0 points down-left") << "0" << 3 * M_PI / 4;
        QTest::newRow("3000 points up") << "3000" << 3 * M_PI / 2;
        QTest::newRow("6000 at MAX") << "6000" << 9 * M_PI / 4;
        QTest::newRow("7234 stops at MAX") << "7234" << 9 * M_PI / 4;
        QTest::newRow("1000 flat") << "1000" << M_PI;
        QTest::newRow("not a number reads 0") << "abc" << 3 * M_PI / 4;
        QTest::newRow("leading number") << "1500 KB/s" << 3 * M_PI / 4 + 1500 * M_PI / 4000;
    }
    void needle() {
        QFETCH(QString, text);
        QFETCH(double, angle);
        const auto g = phone();
        const gauge::Needle n = gauge::needle(g, gauge::speedForText(text));
        QVERIFY(std::abs(n.theta - angle) < 1e-5);
        QVERIFY(near(n.tip, onCircle(g, angle, g.r), 1e-3));
        // From 0.5·r to 0.9·r, 2·b wide at 0.6·r, across the needle.
        QVERIFY(near(n.polygon[0], onCircle(g, angle, 0.5 * g.r), 1e-3));
        QVERIFY(near(n.polygon[2], onCircle(g, angle, 0.9 * g.r), 1e-3));
        // On the phone, b = 2·9.375/3 = 6.25, so polygon points 1 and 3 lie 12.5 apart.
        const double b = 2.0 * g.sh / 3.0;
        QVERIFY(std::abs(QLineF(n.polygon[1], n.polygon[3]).length() - 2 * b) < 1e-3);
        const QPointF dir = n.tip - QPointF(g.x, g.y);
        // The normal must be perpendicular to the centre-to-tip direction.
        QVERIFY(std::abs(QPointF::dotProduct(dir, n.normal)) < 1e-2);
        for (const QPointF& p : n.polygon) QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
    }

    // Arguments are the centre and then the tip. An upright tip gives (-1, 0), a tip to the left
    // gives (0, -1), and the tip (1, -1) gives (√½, √½).
    void uprightAndFlatNeedlesNeedNoDivision() {
        QCOMPARE(gauge::needleNormal(187.5f, 277.5f, 187.5f, 183.75f), QPointF(-1, 0));
        QCOMPARE(gauge::needleNormal(187.5f, 277.5f, 93.75f, 277.5f), QPointF(0, -1));
        const QPointF diagonal = gauge::needleNormal(0, 0, 1, -1);
        QVERIFY(std::abs(diagonal.x() - M_SQRT1_2) < 1e-9 &&
                std::abs(diagonal.y() - M_SQRT1_2) < 1e-9);
        // Nearly upright and nearly flat needles stay finite.
        for (float speed : {3000.0f, 1000.0f, 5000.0f}) {
            const QPointF n = gauge::needle(phone(), speed).normal;
            QVERIFY(std::isfinite(n.x()) && std::isfinite(n.y()));
            QVERIFY(std::abs(std::hypot(n.x(), n.y()) - 1) < 1e-6);
        }
    }

    void speedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("speed");
        // speedForText skips leading spaces, reads the leading number, caps it at 6000 and applies
        // no lower bound.
        QTest::newRow("plain") << "324" << 324.0f;
        QTest::newRow("capped") << "7234" << 6000.0f;
        QTest::newRow("empty") << "" << 0.0f;
        QTest::newRow("words") << "KB/s" << 0.0f;
        QTest::newRow("spaces first") << "  12.5x" << 12.5f;
        QTest::newRow("negative has no floor") << "-20" << -20.0f;
    }
    void speedText() {
        QFETCH(QString, text);
        QFETCH(float, speed);
        QCOMPARE(gauge::speedForText(text), speed);
    }

    void labelsUseHalfTheHeightOfZero() {
        const auto g = phone();
        const float hh = 9;
        // With a label 40 wide and hh = 9, the top label (index 3) is centred and sits 3·hh = 27
        // above the circle. The right label (index 5) starts hh past the circle, and the left
        // label (index 1) ends hh before it, both at y − hh.
        QCOMPARE(gauge::scaleLabelOrigin(g, 3, 40, hh), QPointF(187.5 - 20, 277.5 - 93.75 - 27));
        QCOMPARE(gauge::scaleLabelOrigin(g, 5, 40, hh), QPointF(187.5 + 93.75 + 9, 277.5 - 9));
        QCOMPARE(gauge::scaleLabelOrigin(g, 1, 40, hh), QPointF(187.5 - 93.75 - 40 - 9, 277.5 - 9));
    }

    void renderedGauge_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("leftHalfBlue");
        QTest::addColumn<bool>("rightHalfBlue");
        QTest::addColumn<double>("needleAngle");
        QTest::newRow("idle") << "0" << false << false << 3 * M_PI / 4;
        QTest::newRow("3000") << "3000" << true << false << 3 * M_PI / 2;
        QTest::newRow("7234") << "7234" << true << true << 9 * M_PI / 4;
    }
    void renderedGauge() {
        QFETCH(QString, text);
        QFETCH(bool, leftHalfBlue);
        QFETCH(bool, rightHalfBlue);
        QFETCH(double, needleAngle);
        SpeedTestView view(QRectF(0, 0, 375, 555));
        // speed() returns the text exactly as it was handed in.
        view.handleSpeed(text);
        QCOMPARE(view.speed(), text);
        const QImage img = view.grab().toImage();
        const auto g = view.gaugeGeometry();
        auto at = [&](const QPointF& p) { return img.pixelColor(p.toPoint()); };
        const QColor blue(0, 0, 255), grey(170, 170, 170), red(255, 0, 0);
        // The track, just outside the circle (ticks lie inside it).
        const QPointF left = onCircle(g, M_PI * 1.1, g.r + 2);
        const QPointF right = onCircle(g, M_PI * 1.9, g.r + 2);
        QVERIFY2(looksLike(at(left), leftHalfBlue ? blue : grey), qPrintable(at(left).name()));
        QVERIFY2(looksLike(at(right), rightHalfBlue ? blue : grey), qPrintable(at(right).name()));
        // The needle, along its middle.
        const QPointF mid = onCircle(g, needleAngle, 0.62 * g.r);
        QVERIFY2(looksLike(at(mid), red), qPrintable(at(mid).name()));
        // Open at the bottom; the page's grouped background around.
        const QPointF bottom(g.x, g.y + g.r);
        QVERIFY(looksLike(at(bottom), gauge::groupTableBackground(), 4));
        QVERIFY(looksLike(at(QPointF(4, 300)), gauge::groupTableBackground(), 4));
        // Drawing leaves the last scale label in `text`.
        QCOMPARE(view.text(), QString("KB/s"));
    }
};

// Widget grabbing needs a full application, hence QTEST_MAIN.
QTEST_MAIN(TestSpeedGauge)
#include "tst_speedgauge.moc"
