/*
 * Table-driven checks of two storage helpers: storageEntryValue, which turns typed text into an
 * int, and storageSpaceGigabytes, which returns an optional gigabyte figure for channels, days and
 * bit rate. Each _data slot lists rows that the matching slot fetches and compares, so a new case
 * is one newRow line.
 */
#include <QtTest>
#include <limits>

#include "calculators/StorageMath.h"

using namespace calculators;

class TestStorageMath : public QObject {
    Q_OBJECT
private slots:
    void entryValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // Expected values follow this rule: skip leading whitespace, accept one sign directly
        // before ASCII digits, and read digits until the first non-digit; anything else gives 0.
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("digits") << "16" << 16;
        QTest::newRow("digits then letters") << "12abc" << 12;
        QTest::newRow("leading spaces") << "   30" << 30;
        QTest::newRow("leading tab and newline") << "\t\n7" << 7;
        QTest::newRow("plus sign") << "+5" << 5;
        QTest::newRow("minus sign") << "-1" << -1;
        QTest::newRow("sign alone") << "-" << 0;
        QTest::newRow("space after the sign") << "- 3" << 0;
        QTest::newRow("letters first") << "abc12" << 0;
        QTest::newRow("full-width digits are no digits") << "１２" << 0;
        // Out-of-range numbers saturate at the int32 limits instead of wrapping.
        QTest::newRow("largest") << "2147483647" << std::numeric_limits<int32_t>::max();
        QTest::newRow("beyond the top")
            << "99999999999999999999" << std::numeric_limits<int32_t>::max();
        QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<int32_t>::min();
        QTest::newRow("beyond the bottom") << "-2147483649" << std::numeric_limits<int32_t>::min();
    }
    void entryValue() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(storageEntryValue(text), value);
    }

    void space_data() {
        QTest::addColumn<int>("counts");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("stream");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qlonglong>("gigabytes");
        const int kMin = std::numeric_limits<int32_t>::min();
        // Accepted figures fit kbit/s × 86400 × days × counts ÷ 8 ÷ 1024² × 1.1, truncated toward
        // zero: 512 × 86400 ÷ 8 ÷ 1048576 ≈ 5.27, × 1.1 ≈ 5.80, expected 5.
        QTest::newRow("1 channel, 1 day, 512") << 1 << 1 << 512 << true << 5LL;
        QTest::newRow("1 channel, 30 days, 2048") << 1 << 30 << 2048 << true << 696LL;
        QTest::newRow("16 channels, 30 days, 2048") << 16 << 30 << 2048 << true << 11137LL;
        QTest::newRow("10000 channels accepted") << 10000 << 1 << 512 << true << 58007LL;
        QTest::newRow("10000 days accepted") << 1 << 10000 << 512 << true << 58007LL;
        // 32768 × 86400 ÷ 8 ÷ 1048576 = 337.5, × 1.1 = 371.25, × 10000 × 10000 = 37125000000
        // exactly.
        QTest::newRow("largest accepted") << 10000 << 10000 << 32768 << true << 37125000000LL;
        // Only counts or days above 10000 are refused; zero and negative entries pass, giving 0 or
        // a negative size such as −174.
        QTest::newRow("10001 channels refused") << 10001 << 1 << 512 << false << 0LL;
        QTest::newRow("10001 days refused") << 1 << 10001 << 512 << false << 0LL;
        QTest::newRow("no channels") << 0 << 30 << 512 << true << 0LL;
        QTest::newRow("negative channels") << -1 << 30 << 512 << true << -174LL;
        // Large negative entries: the product still fits, then it does not.
        QTest::newRow("huge negatives that fit") << kMin << -1 << 32768 << true << 797253304320LL;
        // 2^31 × 2^31 × 512 = 2^71 is past 2^63 before the seconds are applied.
        QTest::newRow("beyond 64 bits after the bit rate") << kMin << kMin << 512 << false << 0LL;
        // 2^31 × 2 × 32768 = 2^47 fits, but × 86400 ≈ 1.22e19 exceeds 2^63.
        QTest::newRow("beyond 64 bits after the seconds") << kMin << -2 << 32768 << false << 0LL;
    }
    void space() {
        QFETCH(int, counts);
        QFETCH(int, days);
        QFETCH(int, stream);
        QFETCH(bool, accepted);
        QFETCH(qlonglong, gigabytes);
        const auto g = storageSpaceGigabytes(counts, days, stream);
        QCOMPARE(g.has_value(), accepted);
        // The value is read only for accepted rows, because a refused result is empty.
        if (accepted) QCOMPARE(qlonglong(*g), gigabytes);
    }
};

QTEST_APPLESS_MAIN(TestStorageMath)
#include "tst_storagemath.moc"
