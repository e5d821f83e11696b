/*
 * Drives the storage calculator screen as a user would. It is reached through the showStorage
 * segue from the Tools controller of the main storyboard, inside a navigation controller, and
 * tests then pick category and stream rows, type counts and days, tap the calculate button and
 * read the result label or the alert. The first wheel chooses a category and the second a row
 * within it; the controller's stream follows the second wheel's row in the current category's
 * list. Screen builds the whole stack fresh for each test and dismisses any alert on teardown, so
 * none carries into the next test.
 */
#include <QtTest>
#include <memory>

#include "app/MainStoryboard.h"
#include "calculators/StorageViewController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "support/TestApp.h"

using calculators::StorageViewController;
using namespace platform;

namespace {

struct Screen {
    // Declared before window, so it is destroyed after it, since members are destroyed in reverse
    // order.
    std::unique_ptr<Storyboard> board{app::makeMainStoryboard()};
    Window window;
    NavigationController* nav = nullptr;
    StorageViewController* storage = nullptr;

    Screen() {
        window.makeKeyAndVisible();
        // The screen is pushed by a segue from the Tools controller, so the storyboard identifiers
        // and the segue are exercised too.
        nav = new NavigationController(board->instantiateViewControllerWithIdentifier("Tools"));
        window.setRootViewController(nav);
        nav->topViewController()->performSegue("showStorage", nullptr);
        // Null if the segue pushed some other controller; opensWithTitleBarAndFirstRows checks for
        // that.
        storage = qobject_cast<StorageViewController*>(nav->topViewController());
    }
    ~Screen() {
        // Dismisses leftover alerts, such as the one refusesTooManyAndKeepsTheResult opens, so
        // they do not outlive the test.
        for (auto* alert : AlertController::visibleAlerts()) alert->tapAction("确定");
    }
    // Enters the counts as a user types them and taps the button.
    void calculate(const QString& counts, const QString& days) {
        // Fields are cleared first so keyClicks replaces earlier input instead of appending to it.
        storage->textFieldCounts()->clear();
        QTest::keyClicks(storage->textFieldCounts(), counts);
        storage->textFieldDays()->clear();
        QTest::keyClicks(storage->textFieldDays(), days);
        storage->buttonCalculate()->tap();
    }
    QString shownStreamRow() const {
        auto* p = storage->pickerView();
        // Reads the current category's list at the second wheel's row, so it matches what that
        // wheel shows.
        return storage->arrayCurrentData().at(p->selectedRowInComponent(1));
    }
};

}  // namespace

class TestStorageViewController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        // Application setup runs once for all tests, after paths are isolated.
        configureApplication();
    }

    void opensWithTitleBarAndFirstRows() {
        Screen s;
        QVERIFY(s.storage);
        QCOMPARE(s.storage->title(), QString("存储计算"));
        QVERIFY(!s.nav->isNavigationBarHidden());
        QCOMPARE(s.nav->navigationBar()->titleText(), QString("存储计算"));
        // 512 is the bit rate of the first row of the first category, so a calculation made
        // without any pick uses it.
        QCOMPARE(s.storage->stream(), 512);
        QCOMPARE(s.storage->pickerView()->numberOfComponents(), 2);
        QCOMPARE(s.storage->pickerView()->numberOfRowsInComponent(0), 3);
        // Eight rows for the first category; the second wheel's row count follows the category on
        // the first wheel.
        QCOMPARE(s.storage->pickerView()->numberOfRowsInComponent(1), 8);
        QCOMPARE(s.storage->pickerView()->selectedRowInComponent(0), 0);
        QCOMPARE(s.storage->pickerView()->selectedRowInComponent(1), 0);
        QVERIFY(s.storage->pickerView()->showsSelectionIndicator());
        auto* first = qobject_cast<QLabel*>(s.storage->pickerView()->viewForRow(0, 1));
        QVERIFY(first);
        QCOMPARE(first->text(), QString("480线以下"));
        QCOMPARE(first->font().pixelSize(), 15);
        QVERIFY(first->font().bold());
    }

    void listsHoldTheTable() {
        Screen s;
        const auto data = s.storage->arrayData();
        const auto streams = s.storage->arrayStreams();
        QCOMPARE(data.size(), 3);
        QCOMPARE(data[0].size(), 8);
        QCOMPARE(data[1].size(), 13);
        QCOMPARE(data[2].size(), 9);
        // Each category's labels and bit-rate strings are parallel lists of equal length.
        for (int i = 0; i < 3; ++i) QCOMPARE(streams[i].size(), data[i].size());
        QCOMPARE(data[2][1], QString("DI(704x576)"));
        QCOMPARE(streams[2].last(), QString("32768"));
        QCOMPARE(streams[1][4], QString("3072"));
    }

    // Every row of the three categories, picked on the wheels: its text and its bit rate.
    void everyRowPicksItsBitRate() {
        const QStringList categories = {"常用", "按码流", "按像素"};
        const QList<QList<QPair<QString, int>>> table = {{{"480线以下", 512},
                                                          {"700线以下", 1024},
                                                          {"700线以上", 1536},
                                                          {"100万720P", 2048},
                                                          {"130万960P", 4096},
                                                          {"200万1080P", 8192},
                                                          {"300万", 12288},
                                                          {"500万", 16384}},
                                                         {{"512Kbps", 512},
                                                          {"1024Kbps", 1024},
                                                          {"1536Kbps", 1536},
                                                          {"2048Kbps", 2048},
                                                          {"3072Kbps", 3072},
                                                          {"4096Kbps", 4096},
                                                          {"6144Kbps", 6144},
                                                          {"8192Kbps", 8192},
                                                          {"10240Kbps", 10240},
                                                          {"12288Kbps", 12288},
                                                          {"16384Kbps", 16384},
                                                          {"24576Kbps", 24576},
                                                          {"32768Kbps", 32768}},
                                                         {{"CIF(352x288)", 512},
                                                          {"DI(704x576)", 1024},
                                                          {"960H(960x576)", 1536},
                                                          {"100W像素(1280x720)", 2048},
                                                          {"130W像素(1280x960)", 4096},
                                                          {"200W像素(1920x1080)", 8192},
                                                          {"300W像素(2048x1536)", 12288},
                                                          {"500W像素(2560x1920)", 16384},
                                                          {"4K高清(3840x2160)", 32768}}};
        Screen s;
        PickerView* p = s.storage->pickerView();
        QCOMPARE(s.storage->arrayTitle(), categories);
        for (int c = 0; c < 3; ++c) {
            // Picks the category on wheel 0, which resizes wheel 1 to that category's rows.
            p->pickRow(c, 0);
            // Wheel 0 titles come from arrayTitle in category order.
            QCOMPARE(s.storage->pickerView_titleForRow_forComponent(p, c, 0), categories[c]);
            QCOMPARE(p->numberOfRowsInComponent(1), int(table[c].size()));
            for (int r = 0; r < table[c].size(); ++r) {
                p->pickRow(r, 1);
                QCOMPARE(s.shownStreamRow(), table[c][r].first);
                QCOMPARE(s.storage->stream(), table[c][r].second);
            }
        }
    }

    void calculatesTheSpace_data() {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("shown");
        // Expected strings are the truncated gigabyte figure plus " GB" and match
        // storageSpaceGigabytes for the same entries, e.g. 1 channel for 30 days at 2048 gives
        // 696.
        QTest::newRow("first rows, 1 and 1") << 0 << 0 << "1"
                                             << "1"
                                             << "5 GB";
        QTest::newRow("2048Kbps, 1 and 30") << 1 << 3 << "1"
                                            << "30"
                                            << "696 GB";
        QTest::newRow("2048Kbps, 16 and 30") << 1 << 3 << "16"
                                             << "30"
                                             << "11137 GB";
        QTest::newRow("10000 channels") << 0 << 0 << "10000"
                                        << "1"
                                        << "58007 GB";
        QTest::newRow("10000 days") << 0 << 0 << "1"
                                    << "10000"
                                    << "58007 GB";
        // Empty counts read as 0 channels.
        QTest::newRow("empty channels") << 0 << 0 << ""
                                        << "30"
                                        << "0 GB";
        // "12abc" reads as 12 channels: 12 × 5.80 ≈ 69.6, shown as 69.
        QTest::newRow("digits then letters") << 0 << 0 << "12abc"
                                             << "1"
                                             << "69 GB";
        QTest::newRow("leading spaces") << 0 << 0 << "   1"
                                        << "  1"
                                        << "5 GB";
        QTest::newRow("zero") << 0 << 0 << "0"
                              << "30"
                              << "0 GB";
        // Negative entries are accepted and shown with their sign.
        QTest::newRow("negative") << 0 << 0 << "-1"
                                  << "30"
                                  << "-174 GB";
    }
    void calculatesTheSpace() {
        QFETCH(int, category);
        QFETCH(int, row);
        QFETCH(QString, counts);
        QFETCH(QString, days);
        QFETCH(QString, shown);
        Screen s;
        s.storage->pickerView()->pickRow(category, 0);
        s.storage->pickerView()->pickRow(row, 1);
        s.calculate(counts, days);
        QCOMPARE(s.storage->labelSpace()->text(), shown);
        // Accepted entries raise no alert.
        QVERIFY(AlertController::visibleAlerts().isEmpty());
    }

    void refusesTooManyAndKeepsTheResult_data() {
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("days");
        QTest::newRow("10001 channels") << "10001"
                                        << "1";
        QTest::newRow("10001 days") << "1"
                                    << "10001";
        // The text saturates at 2147483647 channels, above the 10000 limit.
        QTest::newRow("beyond 32 bits") << "99999999999"
                                        << "1";
        // Both within the limit by sign, but their product leaves the 64-bit range.
        QTest::newRow("huge negatives") << "-2147483648"
                                        << "-2147483648";
    }
    void refusesTooManyAndKeepsTheResult() {
        QFETCH(QString, counts);
        QFETCH(QString, days);
        Screen s;
        // A valid 5 GB result is put on screen first, so the test can see that a refused entry
        // leaves it unchanged.
        s.calculate("1", "1");
        QCOMPARE(s.storage->labelSpace()->text(), QString("5 GB"));
        s.calculate(counts, days);
        const auto alerts = AlertController::visibleAlerts();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0]->alertTitle(), QString("提示"));
        QCOMPARE(alerts[0]->message(), QString("监控路数或者保存天数过多"));
        QCOMPARE(s.storage->labelSpace()->text(), QString("5 GB"));
        // tapAction returns whether the named button was found; tapping it closes the alert, which
        // QTRY waits for.
        QVERIFY(alerts[0]->tapAction("确定"));
        QTRY_VERIFY(AlertController::visibleAlerts().isEmpty());
    }

    void categorySwitchKeepsTheStreamOnTheShownRow() {
        Screen s;
        PickerView* p = s.storage->pickerView();
        p->pickRow(7, 1);  // 常用 / 500万
        QCOMPARE(s.storage->stream(), 16384);
        p->pickRow(1, 0);  // 按码流: the second wheel stays on row 7
        // Row 7 of 按码流 is 8192Kbps, and the stream follows the shown row instead of keeping 16384.
        QCOMPARE(s.shownStreamRow(), QString("8192Kbps"));
        QCOMPARE(s.storage->stream(), 8192);
        s.calculate("1", "1");
        // 8192 × 86400 ÷ 8 ÷ 1048576 = 84.375, × 1.1 ≈ 92.8, shown as 92.
        QCOMPARE(s.storage->labelSpace()->text(), QString("92 GB"));

        p->pickRow(12, 1);  // 32768Kbps
        QCOMPARE(s.storage->stream(), 32768);
        p->pickRow(0, 0);  // 常用 has 8 rows: the wheel moves to the last
        // Row 12 does not exist in an 8-row category, so wheel 1 clamps to row 7.
        QCOMPARE(p->selectedRowInComponent(1), 7);
        QCOMPARE(s.shownStreamRow(), QString("500万"));
        QCOMPARE(s.storage->stream(), 16384);
        // Back in 按码流 the wheel stays on 7, because the clamp moved the selection itself.
        p->pickRow(1, 0);  // and back
        QCOMPARE(s.shownStreamRow(), QString("8192Kbps"));
        QCOMPARE(s.storage->stream(), 8192);
        p->pickRow(2, 0);
        QCOMPARE(s.shownStreamRow(), QString("500W像素(2560x1920)"));
        QCOMPARE(s.storage->stream(), 16384);
        // Waits until row 7 has a view, then checks that its label shows the new category's text.
        QTRY_VERIFY(p->viewForRow(7, 1));
        QCOMPARE(qobject_cast<QLabel*>(p->viewForRow(7, 1))->text(),
                 QString("500W像素(2560x1920)"));
    }

    void typingGoesIntoTheCountsAtOnce() {
        Screen s;
        // The counts field takes focus on its own when the screen opens; QTRY waits for that.
        QTRY_COMPARE(QApplication::focusWidget(), s.storage->textFieldCounts());
        QTest::keyClicks(QApplication::focusWidget(), "16");
        QCOMPARE(s.storage->textFieldCounts()->text(), QString("16"));
    }

    void returnPutsTheKeyboardAway() {
        Screen s;
        s.storage->textFieldDays()->setFocus();
        QTest::keyClick(s.storage->textFieldDays(), Qt::Key_Return);
        // Return clears focus from both fields instead of moving it to the other one.
        QVERIFY(!s.storage->textFieldDays()->hasFocus());
        QVERIFY(!s.storage->textFieldCounts()->hasFocus());
    }

    void tapBesideTheControlsPutsTheKeyboardAway() {
        Screen s;
        s.storage->textFieldCounts()->setFocus();
        QTRY_VERIFY(s.storage->textFieldCounts()->hasFocus());
        // A click at (10, 620) in the screen's own view, away from the fields, drops the focus.
        QTest::mouseClick(s.storage->view(), Qt::LeftButton, {}, QPoint(10, 620));
        QVERIFY(!s.storage->textFieldCounts()->hasFocus());
    }
};

QTEST_MAIN(TestStorageViewController)
#include "tst_storageviewcontroller.moc"
