/*
 * Runs the built program as a child process and checks what it prints, its exit code, which shared
 * libraries it maps and whether it catches SIGTERM. The option cases are table-driven: each row
 * gives the arguments, an exit status, and the expected start of standard output and standard
 * error. The display cases start from withoutDisplays and then add nothing, an Xvfb helper or a
 * headless weston. While the child runs, they read its /proc/<pid>/maps and /proc/<pid>/status.
 * Each child belongs to a local QProcess or a unique_ptr, so it is released when its slot returns.
 */
#include <QDir>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QtTest>
#include <csignal>

#include "platform/ui/ApplicationMain.h"
#include "support/Xvfb.h"

// The program's own command line, run as a user runs it.
class TestCommandLine : public QObject {
    Q_OBJECT

    // The test's environment without any display, Qt left to choose its platform.
    static QProcessEnvironment withoutDisplays(const QString& runtimeDir) {
        // Starts from the test's own environment so that paths and libraries stay. It then drops
        // each variable that could point Qt at a display or pin a platform plugin, so the child
        // must choose its platform itself.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM",
                                "QT_QPA_PLATFORM_PLUGIN_PATH"})
            e.remove(QString::fromLatin1(var));
        // A runtime directory given per call keeps the child's sockets, and its Wayland socket
        // lookup, away from the session that runs the tests.
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        // Qt WebEngine reads this variable and then runs without its sandbox, in case the child
        // loads it.
        e.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        return e;
    }

    // Starts TALVOR_BINARY with the given arguments in the test's own environment. The caller owns
    // the returned QProcess and must wait for it and delete it.
    static QProcess* run(const QStringList& args) {
        auto* p = new QProcess;
        p->setProgram(QStringLiteral(TALVOR_BINARY));
        p->setArguments(args);
        p->start();
        return p;
    }

private slots:
    // Each row holds the arguments, the expected exit code, and prefixes of standard output and
    // standard error. An empty prefix means that stream must print nothing. Exit code 2 marks a
    // rejected command line.
    void options_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");  // the start of standard output
        QTest::addColumn<QString>("err");  // the start of standard error
        // Adjacent literals join at compile time with the build's project version, so this
        // expectation follows whatever version the build sets.
        const QString version = QStringLiteral("talvor " TALVOR_PROJECT_VERSION "\n");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
        // A valid setting placed before --version must not stop it from printing the version and
        // exiting with 0.
        QTest::newRow("--version after a setting")
            << QStringList{"--host", "127.0.0.1", "--version"} << 0 << version << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: talvor"
                                << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                        << "talvor: unknown option: --bogus";
        QTest::newRow("unknown with a value") << QStringList{"--colour=red"} << 2 << ""
                                              << "talvor: unknown option: --colour=red";
        // A positional word is rejected as an unknown option, even after a valid --host pair.
        QTest::newRow("stray argument") << QStringList{"--host", "127.0.0.1", "extra"} << 2 << ""
                                        << "talvor: unknown option: extra";
        // A port that is not a number gets its own message, which names both the option and the
        // bad value.
        QTest::newRow("bad port") << QStringList{"--account-port", "x"} << 2 << ""
                                  << "talvor: --account-port: not a port: x";
    }
    void options() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // unique_ptr owns the child, so it is deleted, and QProcess's destructor ends it if it is
        // still running, even when a check below returns early.
        std::unique_ptr<QProcess> p(run(args));
        // The 30 s bound makes a hung child fail here instead of blocking the whole run.
        QVERIFY(p->waitForFinished(30000));
        // NormalExit rules out a crash, so the exit code compared next is meaningful.
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), status);
        const QString stdoutText = QString::fromUtf8(p->readAllStandardOutput());
        const QString stderrText = QString::fromUtf8(p->readAllStandardError());
        // An empty expectation means nothing at all may be printed on that stream, not just any
        // text.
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
        // Each of these variables points into a fresh temporary directory; for example, HOME
        // becomes <tmp>/HOME. No stored login from the real user can then turn this into a
        // returning user.
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(var), home.path() + QLatin1Char('/') + var);
        // offscreen needs no display server. Its plugin library, libqoffscreen, is what the wait
        // below looks for in the maps.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProgram(QStringLiteral(TALVOR_BINARY));
        p.setArguments({"--host", "127.0.0.1"});
        p.start();
        QVERIFY(p.waitForStarted());
        // /proc/<pid>/maps lists every file mapped into the child, so a library shows up there
        // once it has been loaded.
        const QString mapsPath = QStringLiteral("/proc/%1/maps").arg(p.processId());
        auto maps = [&] {
            QFile f(mapsPath);
            // Returns an empty string when the file cannot be opened, for instance after the child
            // has exited.
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
        };
        // Up once the platform plugin is in; then past the guide screen's delayed buttons.
        QTRY_VERIFY_WITH_TIMEOUT(maps().contains("libqoffscreen"), 20000);
        // Three seconds covers the guide screen's two-second button delay, so anything the buttons
        // pull in would be mapped by then.
        QTest::qWait(3000);
        // This is checked before the maps are read: an exited child would give empty maps, and the
        // absence checks below would then pass for no reason.
        QCOMPARE(p.state(), QProcess::Running);
        const QString loaded = maps();
        // Matching is by substring on file names, so any version suffix on these libraries still
        // counts.
        for (const char* lib :
             {"libQt6WebEngineCore", "libtalvor-webengine", "libcurl.so", "libvlc.so",
              "libvlccore.so", "libQt6Multimedia", "libtalvor-camera"})
            QVERIFY2(!loaded.contains(QLatin1String(lib)), lib);
        // kill rather than terminate, because how the child ends is not under test here.
        p.kill();
        p.waitForFinished();
    }

    // Where there is nothing to open a window on, the program says so and stops at once,
    // rather than in Qt's abort.
    void withoutADisplayItStopsAtOnce_data() {
        // Each entry is NAME=value. The test splits it at the first '=' only, so a value may
        // itself contain '='.
        QTest::addColumn<QStringList>("env");  // NAME=value, on top of an environment without
                                               // any display
        QTest::addColumn<QString>("err");      // in standard error
        // With nothing added, the child has no display of any kind.
        QTest::newRow("no display at all")
            << QStringList{} << "talvor: cannot open a window: there is no display";
        // Whether Qt's Wayland support is installed or not, it cannot start here.
        QTest::newRow("a Wayland session without its display")
            << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=talvor-none"}
            << "talvor: cannot open a window: ";
        QTest::newRow("an X display that does not answer")
            << QStringList{"DISPLAY=:10999"} << "talvor: cannot open a window: ";
    }
    void withoutADisplayItStopsAtOnce() {
        QFETCH(QStringList, env);
        QFETCH(QString, err);
        // /tmp/.X11-unix/X10999 is the local socket of display :10999. A server there would
        // answer, so the whole test is skipped for every row.
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X10999"))) QSKIP("display :10999 exists");
        QTemporaryDir runtime;
        QProcessEnvironment e = withoutDisplays(runtime.path());
        // Row variables are added on top of the display-free environment and replace any variable
        // of the same name.
        for (const QString& v : env) e.insert(v.section(u'=', 0, 0), v.section(u'=', 1));
        QProcess p;
        p.setProcessEnvironment(e);
        p.setProgram(QStringLiteral(TALVOR_BINARY));
        p.setArguments({"--host", "127.0.0.1"});
        p.start();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Exit code 1, unlike the 2 given for a bad command line, marks the failure to open a
        // window.
        QCOMPARE(p.exitCode(), 1);
        const QString stderrText = QString::fromUtf8(p.readAllStandardError());
        // contains allows other output before the message. The Wayland and X rows fix only the
        // common prefix, since the reason after it differs.
        QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
    }

    // The window opens on the display there is: on X where a Wayland display is named but
    // cannot be used (with a warning that says why), on Wayland under a compositor (weston,
    // where installed) with Qt's Wayland support. A signal then ends it in order.
    void opensOnTheDisplayThereIs_data() {
        QTest::addColumn<QString>("server");  // Xvfb or weston
        QTest::addColumn<QString>("plugin");  // the platform plugin the program runs on
        QTest::addColumn<QString>("err");     // the start of standard error; empty: nothing
        // On X, the child is expected to warn that the named Wayland display is absent and then
        // carry on with libqxcb.
        QTest::newRow("X, the Wayland display gone") << "Xvfb"
                                                     << "libqxcb"
                                                     << "talvor: there is no Wayland display at ";
        // An empty err means the child must print no 'talvor:' text anywhere on standard error.
        QTest::newRow("Wayland") << "weston"
                                 << "libqwayland"
                                 << "";
    }
    void opensOnTheDisplayThereIs() {
        QFETCH(QString, server);
        QFETCH(QString, plugin);
        QFETCH(QString, err);
        QTemporaryDir home;
        // The runtime directory sits inside the temporary home, so weston's socket and the child
        // share one directory.
        QProcessEnvironment e = withoutDisplays(home.path() + QStringLiteral("/runtime"));
        QDir().mkpath(home.path() + QStringLiteral("/runtime"));
        // Owner-only access (0700) is what the XDG base directory rules ask of XDG_RUNTIME_DIR. Qt
        // warns about other permissions, and that warning would show up in the output.
        QFile::setPermissions(
            home.path() + QStringLiteral("/runtime"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            e.insert(QString::fromLatin1(var), home.path() + QLatin1Char('/') + var);
        // Both server objects are declared before the branch so that they outlive the child
        // started below.
        testsupport::Xvfb xvfb;
        QProcess weston;
        if (server == "Xvfb") {
            if (!xvfb.start(QStringLiteral("375x667"))) QSKIP(qPrintable(xvfb.whyNot()));
            e.insert(QStringLiteral("DISPLAY"), xvfb.display());
            // This Wayland display name has no socket. The child therefore sees a Wayland display
            // that is named but unusable, and must fall back to X.
            e.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("talvor-none"));
        } else {
            const QString program = QStandardPaths::findExecutable(QStringLiteral("weston"));
            if (program.isEmpty()) QSKIP("weston is not installed (package weston)");
            // Looks for a libqwayland* plugin in Qt's platform plugin directory. Without one, the
            // child could not use Wayland and the row would test nothing.
            if (QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"))
                    .entryList({QStringLiteral("libqwayland*")})
                    .isEmpty())
                QSKIP("Qt's Wayland support is not installed (package qt6-wayland)");
            weston.setProcessEnvironment(e);
            // weston's output goes to the null device; only its socket matters here.
            weston.setStandardOutputFile(QProcess::nullDevice());
            weston.setStandardErrorFile(QProcess::nullDevice());
            // The headless backend needs no hardware, and --socket fixes the name the child is
            // given. --idle-time=0 turns off weston's idle timeout, and --no-config ignores any
            // user weston.ini.
            weston.start(program, {"--backend=headless-backend.so", "--socket=talvor-test",
                                   "--idle-time=0", "--no-config"});
            const QString socket =
                e.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/talvor-test");
            // weston counts as ready once its socket file appears in XDG_RUNTIME_DIR, not merely
            // once the process starts. After 20 s without the socket, the row is skipped.
            if (!weston.waitForStarted() ||
                !QTest::qWaitFor([&] { return QFile::exists(socket); }, 20000))
                QSKIP("weston did not start");
            e.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("talvor-test"));
        }
        QProcess p;
        p.setProcessEnvironment(e);
        p.setProgram(QStringLiteral(TALVOR_BINARY));
        p.setArguments({"--host", "127.0.0.1"});
        p.start();
        QVERIFY(p.waitForStarted());
        const QString mapsPath = QStringLiteral("/proc/%1/maps").arg(p.processId());
        const auto maps = [&] {
            QFile f(mapsPath);
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
        };
        // Up on its platform, and ready for a desktop's end (its SIGTERM handler in place).
        const auto catchesTerm = [&] {
            // The SigCgt line in /proc/<pid>/status is a hexadecimal mask of caught signals, with
            // signal n at bit n-1. SIGTERM is 15 on Linux, so it is bit 14, value 0x4000.
            QFile f(QStringLiteral("/proc/%1/status").arg(p.processId()));
            if (!f.open(QIODevice::ReadOnly)) return false;
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("SigCgt:"))
                    return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) &
                            1) != 0;
            // A status file that cannot be read, or one with no SigCgt line, counts as not
            // catching, so the wait keeps polling.
            return false;
        };
        // Stops waiting as soon as the child is no longer running, so an early exit fails at the
        // next check instead of after 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(
            (maps().contains(plugin) && catchesTerm()) || p.state() != QProcess::Running, 20000);
        QCOMPARE(p.state(), QProcess::Running);
        // terminate sends SIGTERM. The child must handle it and exit normally with code 0.
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString stderrText = QString::fromUtf8(p.readAllStandardError());
        if (err.isEmpty())
            QVERIFY2(!stderrText.contains(QLatin1String("talvor:")), qPrintable(stderrText));
        else
            QVERIFY2(stderrText.startsWith(err), qPrintable(stderrText));
        // weston is stopped only on the Wayland row; on the X row it never started.
        if (weston.state() == QProcess::Running) {
            weston.terminate();
            weston.waitForFinished();
        }
    }

    // quietStartupLogging must switch off info output for the qt.webenginecontext category while
    // keeping its warnings. A category built after the call reads the filter then in force.
    void webEngineContextDumpIsOff() {
        platform::quietStartupLogging();
        QLoggingCategory context("qt.webenginecontext");
        QVERIFY(!context.isInfoEnabled());
        QVERIFY(context.isWarningEnabled());
    }
};

// The test process itself needs no GUI; only the children it starts open windows.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
