/*
 * Unit tests for the speed test's arithmetic helpers, with no GUI. LatencyTally turns ping replies
 * into the latency line. takeSample and PhaseCounters turn byte counts and clock readings into
 * needle speeds and the end of a phase. hostForUrl and downloadUrlFor derive the ping host and the
 * download address from a server's upload url. uploadBody is the payload posted in the upload
 * phase.
 */
#include <QtTest>

#include "nettools/SpeedTestRun.h"

using namespace nettools;
using namespace nettools::run;

class TestSpeedTestArithmetic : public QObject {
    Q_OBJECT
private slots:
    // Every row fits one rule: truncate each reply to whole ms, clamp negative and NaN replies to
    // 0, average over the reply count, add one, and show ">500 ms" above 500. For example,
    // 20+30+25 = 75, 75/3 = 25, shown as "26 ms"; and 0+20 = 20, 20/2 = 10, shown as "11 ms".
    void latency_data() {
        QTest::addColumn<QList<double>>("replies");
        QTest::addColumn<QString>("line");
        QTest::newRow("three replies, one time-out") << QList<double>{20.9, 30.2, 25.5} << "26 ms";
        // 499+499 = 998, halved to 499, plus one gives 500, which is still shown as a number.
        QTest::newRow("average 499") << QList<double>{499.9, 499.2} << "500 ms";
        // 500 plus one is 501, over the cap.
        QTest::newRow("average 500") << QList<double>{500.0} << ">500 ms";
        QTest::newRow("no reply") << QList<double>{} << ">500 ms";
        QTest::newRow("loopback") << QList<double>{0.05, 0.04, 0.06, 0.05} << "1 ms";
        // Times from a stepped clock: never undefined, a huge one still over the cap.
        QTest::newRow("beyond int") << QList<double>{1e12} << ">500 ms";
        QTest::newRow("beyond int among small ones")
            << QList<double>{1e12, 20.0, 20.0} << ">500 ms";
        QTest::newRow("sum beyond int") << QList<double>{2e9, 2e9, 2e9} << ">500 ms";
        QTest::newRow("negative") << QList<double>{-3e12, 20.0} << "11 ms";
        QTest::newRow("infinite") << QList<double>{qInf()} << ">500 ms";
        QTest::newRow("not a number") << QList<double>{qQNaN(), 30.0} << "16 ms";
    }
    void latency() {
        QFETCH(QList<double>, replies);
        QFETCH(QString, line);
        LatencyTally t;
        // Replies are fed in row order, so a huge first reply must not break the sum of the later
        // small ones.
        for (double ms : replies) t.addReply(ms);
        QCOMPARE(t.finish(), line);
    }

    // Checks the running sum as well as the final line: delayTime holds whole milliseconds while
    // replies come in, and finish() overwrites it with the shown average.
    void latencySumsWholeMilliseconds() {
        LatencyTally t;
        t.addReply(20.9);
        QCOMPARE(t.delayTime, 20);
        t.addReply(30.2);
        QCOMPARE(t.delayTime, 50);
        t.addReply(25.5);
        QCOMPARE(t.delayTime, 75);
        QCOMPARE(t.finish(), QString("26 ms"));
        QCOMPARE(t.delayTime, 26);
    }

    void sampling_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<int>("action");
        QTest::addColumn<qint64>("speed");
        // (100000 / 301) = 332 in whole numbers, then 332 × 1000 / 1024 = 324.
        QTest::newRow("324 KB/s") << qint64(100000) << qint64(301) << int(SampleAction::Show)
                                  << qint64(324);
        // A sample needs strictly more than 300 ms since startTime, so exactly 300 gives None and
        // speed 0.
        QTest::newRow("300 ms: no sample")
            << qint64(100000) << qint64(300) << int(SampleAction::None) << qint64(0);
    }
    void sampling() {
        QFETCH(qint64, bytes);
        QFETCH(qint64, after);
        QFETCH(int, action);
        QFETCH(qint64, speed);
        PhaseCounters c;
        c.startTime = 1000;
        // The lambda is the clock read when a sample is shown; it becomes the new startTime.
        const Sample s = takeSample(c, bytes, 1000 + after, 15000, [] { return qint64(5000); });
        QCOMPARE(int(s.action), action);
        QCOMPARE(s.speed, speed);
        QCOMPARE(c.totalSize, bytes);  // counted either way
        QCOMPARE(c.startTime, qint64(s.action == SampleAction::Show ? 5000 : 1000));
    }

    // totalTime adds each shown interval; the phase is over once it reaches the limit, which
    // includes equality.
    void phaseEndsAfterFifteenSeconds() {
        PhaseCounters c;
        c.totalTime = 14000;
        c.startTime = 0;
        // Bringing totalTime to exactly 15000 still shows a speed.
        Sample s = takeSample(c, 1000, 1000, 15000, [] { return qint64(1000); });
        QCOMPARE(int(s.action), int(SampleAction::Show));
        QCOMPARE(c.totalTime.load(), qint64(15000));
        QVERIFY(phaseIsOver(c.totalTime, 15000));
        QVERIFY(!phaseIsOver(14999, 15000));
        // The next sample cancels.
        s = takeSample(c, 1000, 1301, 15000, [] { return qint64(1301); });
        QCOMPARE(int(s.action), int(SampleAction::Cancel));
        // The test expects the stopped time to be one second past the limit.
        QVERIFY(stoppedTime(15000) == 16000);
    }

    void averageOverTransfers() {
        // A second transfer of the phase goes on from the first one's counters.
        PhaseCounters c;
        c.startTime = 0;
        takeSample(c, 800 * 1024, 8000, 15000, [] { return qint64(8000); });
        // totalSize reaches 1200 KiB and totalTime 8000 + 4000 = 12000, so the speed is taken over
        // both transfers rather than the last 400 KiB alone.
        const Sample s = takeSample(c, 400 * 1024, 12000, 15000, [] { return qint64(12000); });
        QCOMPARE(s.speed, speedKBps(1200 * 1024, 12000));
        QCOMPARE(s.speed, qint64(99));  // (1,228,800 ÷ 12,000) × 1000 ÷ 1024, whole numbers
    }

    void hosts_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("download");
        QTest::newRow("plain") << "http://198.51.100.3/speedtest/upload.php"
                               << "198.51.100.3"
                               << "http://198.51.100.3/speedtest/random4000x4000.jpg";
        QTest::newRow("port stays") << "http://127.0.0.1:8081/a/b/upload.php"
                                    << "127.0.0.1:8081"
                                    << "http://127.0.0.1:8081/a/b/random4000x4000.jpg";
        QTest::newRow("no path") << "http://host.example"
                                 << "host.example"
                                 << "http://host.example/random4000x4000.jpg";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("too short") << "http://"
                                   << ""
                                   << "";
    }
    void hosts() {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(QString, download);
        QCOMPARE(hostForUrl(url), host);
        QCOMPARE(downloadUrlFor(url), download);
    }

    // The body is 1024 × 1024 bytes, and every byte is the character '1'.
    void uploadBodyIsOneMebibyteOfOnes() {
        const QByteArray body = uploadBody();
        QCOMPARE(body.size(), 1048576);
        QCOMPARE(body.count('1'), 1048576);
    }
};

// Appless main: none of these helpers needs a QApplication.
QTEST_APPLESS_MAIN(TestSpeedTestArithmetic)
#include "tst_speedtestarithmetic.moc"
