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

    // A user who has never logged in sees the guide screen: nothing on it needs the web
    // engine, HTTP, the video player or a camera, so none of them is loaded.
    void aFirstStartLoadsNeitherTheWebEngineNorHttpNorVideo() {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(var), home.path() + QLatin1Char('/') + var);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProgram(QStringLiteral(TALVOR_BINARY));
        p.setArguments({"--host", "127.0.0.1"});
        p.start();
        QVERIFY(p.waitForStarted());
        const QString mapsPath = QStringLiteral("/proc/%1/maps").arg(p.processId());
        auto maps = [&] {
            QFile f(mapsPath);
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
        };
        // Up once the platform plugin is in; then past the guide screen's delayed buttons.
        QTRY_VERIFY_WITH_TIMEOUT(maps().contains("libqoffscreen"), 20000);
        QTest::qWait(3000);
        QCOMPARE(p.state(), QProcess::Running);
        const QString loaded = maps();
        for (const char* lib : {"libQt6WebEngineCore", "libtalvor-webengine", "libcurl.so",
                                "libvlc.so", "libvlccore.so", "libQt6Multimedia",
                                "libtalvor-camera"})
            QVERIFY2(!loaded.contains(QLatin1String(lib)), lib);
        p.kill();
        p.waitForFinished();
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
