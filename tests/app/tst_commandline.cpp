#include <QLoggingCategory>
#include <QProcess>
#include <QtTest>

#include "platform/ui/ApplicationMain.h"

// The program's own command line, run as a user runs it.
class TestCommandLine : public QObject {
    Q_OBJECT

    static QProcess* run(const QStringList& args) {
        auto* p = new QProcess;
        p->setProgram(QStringLiteral(TALVOR_BINARY));
        p->setArguments(args);
        p->start();
        return p;
    }

private slots:
    void options_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");  // the start of standard output
        QTest::addColumn<QString>("err");  // the start of standard error
        const QString version = QStringLiteral("talvor " TALVOR_PROJECT_VERSION "\n");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
        QTest::newRow("--version after a setting")
            << QStringList{"--host", "127.0.0.1", "--version"} << 0 << version << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: talvor"
                                << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                        << "talvor: unknown option: --bogus";
        QTest::newRow("unknown with a value") << QStringList{"--colour=red"} << 2 << ""
                                              << "talvor: unknown option: --colour=red";
        QTest::newRow("stray argument") << QStringList{"--host", "127.0.0.1", "extra"} << 2 << ""
                                        << "talvor: unknown option: extra";
        QTest::newRow("bad port") << QStringList{"--account-port", "x"} << 2 << ""
                                  << "talvor: --account-port: not a port: x";
    }
    void options() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        std::unique_ptr<QProcess> p(run(args));
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), status);
        const QString stdoutText = QString::fromUtf8(p->readAllStandardOutput());
        const QString stderrText = QString::fromUtf8(p->readAllStandardError());
        if (out.isEmpty())
            QVERIFY2(stdoutText.isEmpty(), qPrintable(stdoutText));
        else
            QVERIFY2(stdoutText.startsWith(out), qPrintable(stdoutText));
        if (err.isEmpty())
            QVERIFY2(stderrText.isEmpty(), qPrintable(stderrText));
        else
            QVERIFY2(stderrText.startsWith(err), qPrintable(stderrText));
        // An unknown option shows the usage after the complaint.
        if (status == 2 && err.contains("unknown")) QVERIFY(stderrText.contains("Usage: talvor"));
    }

    void webEngineContextDumpIsOff() {
        platform::quietStartupLogging();
        QLoggingCategory context("qt.webenginecontext");
        QVERIFY(!context.isInfoEnabled());
        QVERIFY(context.isWarningEnabled());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
