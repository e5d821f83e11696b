/*
 * Drives PickerView through a two-wheel data source that is also its delegate, covering row
 * counts, visible row labels, selection from code and from the user, keys, mouse, interaction
 * lockout, reloads and the selection indicator. Each test builds its own Source and a 200×160
 * picker, sets the source as both data source and delegate, then checks either the picker's
 * answers or what Source recorded. Source holds the only shared state. Its row counts can change
 * between reloads, and its picks list shows which selections reached the delegate: an empty list
 * means a change came from code rather than from a user.
 */
#include <QLabel>
#include <QtTest>

#include "platform/ui/PickerView.h"
#include "support/TestApp.h"

using namespace platform;

namespace {

// Rows "c<component>r<row>", custom labels, every call written down.
class Source : public PickerViewDataSource, public PickerViewDelegate {
public:
    // Row count per wheel, and its size is the number of wheels; tests edit it and then call
    // reloadComponent or reloadAllComponents so the picker sees the change.
    QList<int> rows{10, 3};
    bool customViews = true;
    QList<QPair<int, int>> picks;  // (row, component)
    // Counts calls where the picker handed back a QLabel to refill; madeViews counts fresh labels,
    // and rowsScrolledOutAreOfferedForReuse compares the two.
    int reuseOffers = 0;
    int madeViews = 0;

    int numberOfComponentsInPickerView(PickerView*) override { return int(rows.size()); }
    // QList::value returns 0 for an index past the end, so a component beyond the list has no
    // rows.
    int pickerView_numberOfRowsInComponent(PickerView*, int c) override { return rows.value(c); }
    QString pickerView_titleForRow_forComponent(PickerView*, int r, int c) override {
        return QStringLiteral("c%1r%2").arg(c).arg(r);
    }
    QWidget* pickerView_viewForRow_forComponent_reusingView(PickerView* p, int r, int c,
                                                            QWidget* v) override {
        // Returning null leaves the picker to use the title; titlesWithoutCustomViews expects a
        // QLabel holding that title anyway.
        if (!customViews) return nullptr;
        // qobject_cast yields null for a null or non-label view, so only a recycled QLabel is
        // refilled in place.
        if (auto* l = qobject_cast<QLabel*>(v)) {
            ++reuseOffers;
            l->setText(pickerView_titleForRow_forComponent(p, r, c));
            return l;
        }
        ++madeViews;
        return new QLabel(pickerView_titleForRow_forComponent(p, r, c));
    }
    void pickerView_didSelectRow_inComponent(PickerView*, int r, int c) override {
        picks << qMakePair(r, c);
    }
};

// Empty string when the row has no view, as for rows out of sight, or when its view is not a
// QLabel.
QString rowText(PickerView& p, int row, int component) {
    auto* l = qobject_cast<QLabel*>(p.viewForRow(row, component));
    return l ? l->text() : QString();
}

}  // namespace

class TestPickerView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::isolatePaths(); }

    void wheelsAndRowsComeFromTheDataSource() {
        Source src;
        PickerView p;
        p.resize(200, 160);
        p.setDataSource(&src);
        p.setDelegate(&src);
        QCOMPARE(p.numberOfComponents(), 2);
        QCOMPARE(p.numberOfRowsInComponent(0), 10);
        QCOMPARE(p.numberOfRowsInComponent(1), 3);
        // A component past the last one reports zero rows.
        QCOMPARE(p.numberOfRowsInComponent(5), 0);
        QCOMPARE(p.selectedRowInComponent(0), 0);
        QCOMPARE(rowText(p, 0, 0), QString("c0r0"));
        QCOMPARE(rowText(p, 2, 1), QString("c1r2"));
        // With the first wheel on row 0, the last of its ten rows is expected to have no view.
        QCOMPARE(p.viewForRow(9, 0), nullptr);  // out of sight
    }

    void titlesWithoutCustomViews() {
        Source src;
        src.customViews = false;
        PickerView p;
        p.resize(200, 160);
        p.setDataSource(&src);
        p.setDelegate(&src);
        QCOMPARE(rowText(p, 1, 0), QString("c0r1"));
    }

    void selectionFromCodeIsNoPick_data() {
        QTest::addColumn<bool>("animated");
        QTest::newRow("at once") << false;
        QTest::newRow("animated") << true;
    }
    // Runs once as an instant jump and once animated; the QTRY checks wait for the turn to bring
    // row 6 into view and row 0 out of it.
    void selectionFromCodeIsNoPick() {
        QFETCH(bool, animated);
        Source src;
        PickerView p;
        p.resize(200, 160);
        p.setDataSource(&src);
        p.setDelegate(&src);
        p.selectRow(6, 0, animated);
        QCOMPARE(p.selectedRowInComponent(0), 6);
        QTRY_COMPARE(rowText(p, 6, 0), QString("c0r6"));
        QTRY_VERIFY(!p.viewForRow(0, 0));  // the wheel has turned
        // Selection from code never reaches the delegate, so picks stays empty.
        QVERIFY(src.picks.isEmpty());
        p.selectRow(99, 0, false);  // no such row
        QCOMPARE(p.selectedRowInComponent(0), 6);
    }

    void rowsScrolledOutAreOfferedForReuse() {
        Source src;
        PickerView p;
        p.resize(200, 160);
        p.setDataSource(&src);
        p.setDelegate(&src);
        QCOMPARE(rowText(p, 0, 0), QString("c0r0"));
        // Snapshot taken before the jump, so only labels made for the rows around row 9 are
        // counted.
        const int before = src.madeViews;
        p.selectRow(9, 0, false);
        QVERIFY(src.reuseOffers > 0);
        QCOMPARE(rowText(p, 9, 0), QString("c0r9"));
        QVERIFY(src.madeViews - before < 5);  // visible rows came mostly from reuse
    }

    void userPickIsReported() {
        Source src;
        PickerView p;
        p.resize(200, 160);
        p.setDataSource(&src);
        p.setDelegate(&src);
        // pickRow acts as a user choice: unlike selectRow it reports to the delegate, and at once,
        // as the immediate QCOMPARE requires.
        p.pickRow(2, 1);
        QCOMPARE(src.picks, (QList<QPair<int, int>>{{2, 1}}));
        QCOMPARE(p.selectedRowInComponent(1), 2);
    }

    void arrowKeysChooseAndTurnAWheel() {
        Source src;
        PickerView p;
        p.resize(200, 160);
        p.setDataSource(&src);
        p.setDelegate(&src);
        p.show();
        QTest::keyClick(&p, Qt::Key_Down);
        // The pick from Down arrives only after the wheel settles, hence QTRY; the keyboard wheel
        // starts as wheel 0 and moves from row 0 to row 1.
        QTRY_COMPARE(src.picks.size(), 1);
        QCOMPARE(src.picks.last(), qMakePair(1, 0));
        // With two wheels the 200 px width splits into two 100 px columns, and the keyboard
        // wheel's rect is its column at full height.
        QCOMPARE(p.keyboardComponentRect(), QRectF(0, 0, 100, 160));
        // Right goes no further than the last wheel, which then turns.
        QTest::keyClick(&p, Qt::Key_Right);
        QTest::keyClick(&p, Qt::Key_Right);
        QCOMPARE(p.keyboardComponent(), 1);
        QCOMPARE(p.keyboardComponentRect(), QRectF(100, 0, 100, 160));
        QTest::keyClick(&p, Qt::Key_Down);
        QTRY_COMPARE(src.picks.size(), 2);
        QCOMPARE(src.picks.last(), qMakePair(1, 1));
        // Turning wheel 1 leaves wheel 0 on the row picked earlier.
        QCOMPARE(p.selectedRowInComponent(0), 1);
        // Left returns to wheel 0, then Up takes it from row 1 back to 0, while wheel 1 keeps row
        // 1.
        QTest::keyClick(&p, Qt::Key_Left);
        QTest::keyClick(&p, Qt::Key_Up);
        QTRY_COMPARE(src.picks.size(), 3);
        QCOMPARE(src.picks.last(), qMakePair(0, 0));
        QCOMPARE(p.selectedRowInComponent(1), 1);
    }

    void oneWheelLeavesLeftAndRightAlone() {
        Source src;
        src.rows = {4};
        PickerView p;
        p.resize(200, 160);
        p.setDataSource(&src);
        p.setDelegate(&src);
        p.show();
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(&p, &right);
        // Left unaccepted, the key stays free for the parent widget rather than being swallowed.
        QVERIFY(!right.isAccepted());
        QCOMPARE(p.keyboardComponent(), 0);
        // With one wheel the keyboard rect covers the whole 200 px width.
        QCOMPARE(p.keyboardComponentRect(), QRectF(0, 0, 200, 160));
    }

    void mouseDragAndClickPick() {
        Source src;
        PickerView p;
        p.resize(200, 160);
        p.setDataSource(&src);
        p.setDelegate(&src);
        p.show();
        // Drag the first wheel up by two rows.
        const QPoint start(50, 80);
        QTest::mousePress(&p, Qt::LeftButton, {}, start);
        // Eight 8 px steps carry the wheel 64 px; the expected pick of row 2 agrees with the click
        // below, where 32 px past the middle lands on the next row.
        for (int dy = 8; dy <= 64; dy += 8) QTest::mouseMove(&p, start - QPoint(0, dy));
        QTest::mouseRelease(&p, Qt::LeftButton, {}, start - QPoint(0, 64));
        QTRY_COMPARE(src.picks.size(), 1);
        QCOMPARE(src.picks.last(), qMakePair(2, 0));
        // A click on the row below the middle of the second wheel.
        QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(150, 80 + 32));
        QTRY_COMPARE(src.picks.size(), 2);
        QCOMPARE(src.picks.last(), qMakePair(1, 1));
        // A click on the middle row picks nothing: the wheel does not even start to turn.
        QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(150, 80));
        // Checked without waiting because nothing should start; wheel 1 stays on the row picked by
        // the previous click.
        QCOMPARE(p.selectedRowInComponent(1), 1);
        QCOMPARE(src.picks.size(), 2);
    }

    // The user's pick is still settling when the owner turns touches off: it arrives at once,
    // before touches are off, and nothing comes later.
    void pickSettlingWhenTouchesGoOffArrivesFirst() {
        Source src;
        PickerView p;
        p.resize(200, 160);
        p.setDataSource(&src);
        p.setDelegate(&src);
        p.show();
        QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(50, 80 + 32));
        QVERIFY(src.picks.isEmpty());  // the wheel is turning to row 1
        // Turning interaction off finishes the pending turn and reports it synchronously, so the
        // check right after needs no QTRY.
        p.setUserInteractionEnabled(false);
        QCOMPARE(src.picks, (QList<QPair<int, int>>{{1, 0}}));
        QCOMPARE(rowText(p, 1, 0), QString("c0r1"));
        // A drag that was under way when touches went off picks nothing on release.
        p.setUserInteractionEnabled(true);
        QTest::mousePress(&p, Qt::LeftButton, {}, QPoint(150, 80));
        for (int dy = 8; dy <= 40; dy += 8) QTest::mouseMove(&p, QPoint(150, 80 - dy));
        // Switched off mid-drag; the release that follows must neither report nor move wheel 1 off
        // row 0.
        p.setUserInteractionEnabled(false);
        QTest::mouseRelease(&p, Qt::LeftButton, {}, QPoint(150, 40));
        QCOMPARE(p.selectedRowInComponent(1), 0);
        QCOMPARE(src.picks.size(), 1);
    }

    void noTouchesWhileInteractionIsOff() {
        Source src;
        PickerView p;
        p.resize(200, 160);
        p.setDataSource(&src);
        p.setDelegate(&src);
        p.show();
        p.setUserInteractionEnabled(false);
        p.setAlpha(0.5);
        QCOMPARE(p.alpha(), 0.5);
        // With interaction off, pickRow and clicks are both ignored: no report, and wheel 0 stays
        // on row 0.
        p.pickRow(3, 0);
        QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(50, 80 + 32));
        QVERIFY(src.picks.isEmpty());
        QCOMPARE(p.selectedRowInComponent(0), 0);
        // A veil of the background dims it.
        const QImage dimmed = p.grab().toImage();
        p.setAlpha(1.0);
        const QImage full = p.grab().toImage();
        // Only a difference is checked, not a shade, so any visible dimming at alpha 0.5 passes.
        QVERIFY(dimmed != full);
    }

    void reloadKeepsOrClampsTheSelection() {
        Source src;
        PickerView p;
        p.resize(200, 160);
        p.setDataSource(&src);
        p.setDelegate(&src);
        // Row 8 of 10 chosen from code, so no pick is recorded.
        p.selectRow(8, 0, false);
        src.rows[0] = 12;
        p.reloadComponent(0);
        // Growing to 12 rows keeps row 8, which is still in range.
        QCOMPARE(p.selectedRowInComponent(0), 8);
        src.rows[0] = 4;
        p.reloadComponent(0);
        // Shrinking to 4 rows clamps row 8 to the last row, 3, and the reload still reports
        // nothing to the delegate.
        QCOMPARE(p.selectedRowInComponent(0), 3);
        QCOMPARE(rowText(p, 3, 0), QString("c0r3"));
        QVERIFY(src.picks.isEmpty());
        src.rows = {0};
        p.reloadAllComponents();
        QCOMPARE(p.numberOfComponents(), 1);
        // A wheel with no rows has no selection and reports -1.
        QCOMPARE(p.selectedRowInComponent(0), -1);
    }

    void indicatorOnlyWhenAsked() {
        Source src;
        PickerView p;
        p.resize(200, 160);
        // White background, so a drawn indicator line falls below the gray threshold.
        QPalette pal = p.palette();
        pal.setColor(QPalette::Window, Qt::white);
        p.setPalette(pal);
        // No rows, so only the indicator can draw on the middle band.
        src.rows = {0};
        p.setDataSource(&src);
        p.setDelegate(&src);
        // Top edge of the middle row band: the vertical middle is 80 in a 160 px height, minus
        // half a row.
        const int lineY = int(80 - PickerView::kRowHeight / 2);
        auto lineAt = [&] {
            const QImage img = p.grab().toImage();
            // A qGray value under 250 on the white background counts as a line.
            return qGray(img.pixel(100, lineY)) < 250;
        };
        // No indicator is drawn until it is switched on.
        QVERIFY(!lineAt());
        p.setShowsSelectionIndicator(true);
        QVERIFY(lineAt());
    }
};

QTEST_MAIN(TestPickerView)
#include "tst_pickerview.moc"
