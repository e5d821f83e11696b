#include <QtTest>

#include "calculators/LensPreview.h"
#include "support/TestApp.h"

using calculators::LensPreview;

namespace {

// The overlay over a white camera area, rendered as one picture.
QImage render(const QRectF& rectLens, int type, QSize size = QSize(500, 375)) {
    QWidget area;
    area.resize(size);
    area.setAutoFillBackground(true);
    QPalette pal = area.palette();
    pal.setColor(QPalette::Window, Qt::white);
    area.setPalette(pal);
    auto* overlay = new LensPreview(QRectF(QPointF(0, 0), QSizeF(size)), &area);
    overlay->showRectLens(rectLens, type);
    return area.grab().toImage();
}

bool isDarkened(QRgb c) {
    return qAbs(qRed(c) - 128) <= 2 && qAbs(qGreen(c) - 128) <= 2 && qAbs(qBlue(c) - 128) <= 2;
}
bool isWhite(QRgb c) {
    return c == qRgb(255, 255, 255) || (qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250);
}
bool isReddish(QRgb c) {
    return qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60;
}

// Red text pixels within a band of rows.
int redPixelsIn(const QImage& img, const QRect& band) {
    int n = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (isReddish(img.pixel(x, y))) ++n;
    return n;
}

}  // namespace

class TestLensPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        platform::configureApplication();
    }

    void startsClearWithoutRectangleOrWarning() {
        LensPreview p(QRectF(0, 0, 500, 375));
        QCOMPARE(p.rectLens(), QRectF());
        QCOMPARE(p.type(), 0);
        QCOMPARE(p.geometry(), QRect(0, 0, 500, 375));
        QVERIFY(!p.autoFillBackground());
    }

    void largerCodesKeepTheWarning_data() {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("type");
        QTest::newRow("3") << QList<int>{3} << 3;
        QTest::newRow("3 then 5 keeps 3") << QList<int>{3, 5} << 3;
        QTest::newRow("1 then 4 keeps 1") << QList<int>{1, 4} << 1;
        QTest::newRow("3 then 0 clears") << QList<int>{3, 0} << 0;
        QTest::newRow("2, 5, 5") << QList<int>{2, 5, 5} << 2;
    }
    void largerCodesKeepTheWarning() {
        QFETCH(QList<int>, codes);
        QFETCH(int, type);
        LensPreview p(QRectF(0, 0, 500, 375));
        QRectF last;
        for (int i = 0; i < codes.size(); ++i) {
            last = QRectF(10 * i, 20, 100 + i, 50);
            p.showRectLens(last, codes[i]);
        }
        QCOMPARE(p.type(), type);
        QCOMPARE(p.rectLens(), last);  // the rectangle always changes
    }

    void darkensOutsideAndClearsInside() {
        const QImage img = render(QRectF(100, 80, 300, 200), 0);
        QVERIFY(isDarkened(img.pixel(50, 200)));   // left of the window
        QVERIFY(isDarkened(img.pixel(250, 300)));  // below it
        QVERIFY(isWhite(img.pixel(150, 120)));     // inside, away from the marks
        QVERIFY(isWhite(img.pixel(380, 260)));
        // The red outline on the window's edges.
        QVERIFY(isReddish(img.pixel(100, 150)));
        QVERIFY(isReddish(img.pixel(399, 150)) || isReddish(img.pixel(400, 150)));
        QVERIFY(isReddish(img.pixel(200, 80)));
    }

    void marksTheCentreWithCircleAndCross() {
        const QImage img = render(QRectF(100, 80, 300, 200), 0);
        // r = 375 / 40 = 9.375 around (250, 187.5); the cross reaches 1.5 r.
        QVERIFY(isReddish(img.pixel(250, 187)) || isReddish(img.pixel(250, 188)));
        QVERIFY(isReddish(img.pixel(236, 187)) || isReddish(img.pixel(236, 188)));  // cross arm
        QVERIFY(isReddish(img.pixel(259, 180)) || isReddish(img.pixel(259, 195)) ||
                isReddish(img.pixel(259, 187)));  // circle's right side
        QVERIFY(isWhite(img.pixel(254, 183)));    // between cross and circle
        QVERIFY(isWhite(img.pixel(250, 205)));    // past the cross's end
    }

    void writesThePhoneAnglesAndTheWarning_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << false << QString();
        QTest::newRow("horizontal")
            << 1 << true << QStringLiteral("所选参数的水平视角超出本机的水平视角。");
        QTest::newRow("vertical") << 2 << true
                                  << QStringLiteral("所选参数的垂直视角超出本机的水平视角。");
        QTest::newRow("both") << 3 << true
                              << QStringLiteral(
                                     "所选参数的水平视角和垂直视角均超出本机的水平视角。");
    }
    void writesThePhoneAnglesAndTheWarning() {
        QFETCH(int, type);
        QFETCH(bool, warning);
        QFETCH(QString, text);
        QCOMPARE(LensPreview::warningText(type), text);
        // Full-width colon and comma; the ring above (U+02DA) after the numbers.
        QCOMPARE(LensPreview::phoneAngleText(),
                 QString::fromUtf16(u"本机水平视角\uFF1A60\u02DA\uFF0C垂直视角\uFF1A46\u02DA。"));
        const QImage img = render(QRectF(100, 80, 300, 200), type);
        // Font h / 25 = 15: the top line from y 5, the warning from 375 / 25 × 24 − 5 = 355.
        QVERIFY(redPixelsIn(img, QRect(10, 5, 200, 18)) > 20);
        QCOMPARE(redPixelsIn(img, QRect(10, 355, 200, 18)) > 20, warning);
        QCOMPARE(redPixelsIn(img, QRect(0, 0, 9, 60)), 0);  // texts start at x 10
        QVERIFY(LensPreview::warningText(5).isEmpty());
    }

    void windowCoveringTheAreaDarkensNothing() {
        const QImage img = render(QRectF(0, 0, 500, 375), 0);
        QVERIFY(isWhite(img.pixel(50, 200)));
        QVERIFY(isWhite(img.pixel(450, 300)));
    }

    void windowLargerThanTheAreaIsClipped() {
        const QImage img = render(QRectF(-100, -50, 700, 475), 3);
        QVERIFY(isWhite(img.pixel(2, 200)));
        QVERIFY(isWhite(img.pixel(497, 372)));
        QVERIFY(!isReddish(img.pixel(0, 200)));  // the outline lies outside the view
    }

    void windowOutsideTheAreaClearsNothing() {
        const QImage img = render(QRectF(600, 400, 50, 50), 0);
        QVERIFY(isDarkened(img.pixel(50, 200)));
        QVERIFY(isDarkened(img.pixel(480, 360)));
    }

    void marksScaleWithHeight() {
        // h = 750: r = 18.75, so (250 + 18.75, 375) lies on the circle and (250 + 12, 375 − 12)
        // lies between cross and circle.
        const QImage img = render(QRectF(0, 0, 500, 750), 0, QSize(500, 750));
        QVERIFY(isReddish(img.pixel(268, 375)) || isReddish(img.pixel(269, 375)));
        QVERIFY(isWhite(img.pixel(262, 363)));
        // The text is 30 points high now: red further down than a 15-point line reaches.
        QVERIFY(redPixelsIn(img, QRect(10, 24, 300, 8)) > 5);
    }
};

QTEST_MAIN(TestLensPreview)
#include "tst_lenspreview.moc"
