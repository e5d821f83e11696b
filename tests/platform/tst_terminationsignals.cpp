#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSocketNotifier>
#include <QtTest>
#include <cstring>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/AccountPeers.h"

using namespace platform;

namespace {

// The child's one screen: a forum page, so that the web engine and its processes run.
class PageViewController : public ViewController {
public:
    void loadView() override {
        auto* web = new WebView;
        QObject::connect(web, &WebView::didFinishLoad, web, [] {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        });
        web->loadRequest(QUrl(qEnvironmentVariable("TALVOR_TEST_PAGE")));
        setView(web);
    }
};

// Leaves a value in the user defaults without writing them: only an orderly end writes it.
// Says "closing" as its window is asked to close; a line "Ctrl+Q" on its input is that key
// pressed on the window's focused control.
class Delegate : public ApplicationDelegate, public QObject {
public:
    bool didFinishLaunching() override {
        UserDefaults::standard().setObject(QStringLiteral("unwritten"), QStringLiteral("kept"));
        m_window = Window::keyWindow();
        m_window->installEventFilter(this);
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        QObject::connect(input, &QSocketNotifier::activated, this, [input] {
            char line[64] = {};
            const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
            if (n <= 0) return input->setEnabled(false);
            if (std::strncmp(line, "Ctrl+Q", 6) != 0) return;
            QWidget* window = Window::keyWindow();
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window, Qt::Key_Q, Qt::ControlModifier);
        });
        return true;
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        // Compared as an object only: the filter also sees the window's last events, as it
        // is destroyed.
        if (o == m_window && e->type() == QEvent::Close) {
            std::fputs("closing\n", stdout);
            std::fflush(stdout);
        }
        return false;
    }

private:
    QObject* m_window = nullptr;
};

// Says it is up, and once the event loop has ended never gets any further: a quit that hangs.
class HangingDelegate : public ApplicationDelegate {
public:
    bool didFinishLaunching() override {
        say("ready\n");
        return true;
    }
    void willTerminate() override {
        say("quitting\n");
        for (;;) pause();
    }

private:
    static void say(const char* line) {
        std::fputs(line, stdout);
        std::fflush(stdout);
    }
};

// The program's own main with that screen; with "hang", a blank screen and a quit that hangs.
int child(int argc, char** argv) {
    const bool hang = qEnvironmentVariable("TALVOR_TEST_CHILD") == QLatin1String("hang");
    return applicationMain(
        argc, argv,
        [hang]() -> ApplicationDelegate* {
            if (hang) return new HangingDelegate;
            return new Delegate;
        },
        [hang] {
            auto* board = new Storyboard;
            board->registerScene(QStringLiteral("Page"), [hang]() -> ViewController* {
                if (hang) return new ViewController;
                return new PageViewController;
            });
            board->setInitialScene(QStringLiteral("Page"));
            return board;
        });
}

QList<qint64> webEngineProcessesUnder(qint64 root) {
    QList<qint64> tree{root}, found;
    const auto pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (int i = 0; i < tree.size(); ++i) {
        for (const QString& name : pids) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray line = stat.readAll();
            // The name in parentheses may hold spaces: the fields after it start at the last ')'.
            const int close = line.lastIndexOf(')');
            const QList<QByteArray> rest = line.mid(close + 2).split(' ');
            if (close < 0 || rest.size() < 2 || rest[1].toLongLong() != tree[i]) continue;
            tree << name.toLongLong();
            if (line.mid(line.indexOf('(') + 1).startsWith("QtWebEngine"))
                found << name.toLongLong();
        }
    }
    return found;
}

bool alive(qint64 pid) {
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

}  // namespace

class TestTerminationSignals : public QObject {
    Q_OBJECT
    testsupport::AccountPeers m_peers;

private slots:
    // The signals a desktop session's end and a terminal send, and the desktop's quit key,
    // end the program as closing its window does: the window is closed, exit status 0, the
    // user defaults written, no web engine process left.
    void signalEndsTheProgramInOrder_data() {
        QTest::addColumn<int>("signal");  // 0: Ctrl+Q on the window
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("Ctrl+Q") << 0;
    }
    void signalEndsTheProgramInOrder() {
        QFETCH(int, signal);
        QVERIFY(m_peers.ok());
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(var), home.path() + QLatin1Char('/') + var);
        env.insert(QStringLiteral("TALVOR_TEST_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("TALVOR_TEST_PAGE"),
                   QString::fromStdString(m_peers.forumHttp.baseUrl()) +
                       QStringLiteral("/forum/forum.php?mod=forumdisplay&fid=36&mobile=2"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine(), 60000);
        QCOMPARE(p.readLine(), QByteArray("ready\n"));
        const QList<qint64> engine = webEngineProcessesUnder(p.processId());
        QVERIFY(!engine.isEmpty());

        QElapsedTimer clock;
        clock.start();
        if (signal != 0)
            QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
        else
            QCOMPARE(p.write("Ctrl+Q\n"), qint64(7));
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        qInfo("ended %lld ms after the %s", clock.elapsed(), signal ? "signal" : "key");
        QCOMPARE(p.readAll(), QByteArray("closing\n"));
        for (qint64 pid : engine) QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);

        QSettings defaults(home.path() + QStringLiteral("/XDG_CONFIG_HOME/talvor/defaults.ini"),
                           QSettings::IniFormat);
        QCOMPARE(defaults.value(QStringLiteral("unwritten")).toString(), QStringLiteral("kept"));
    }

    // A quit that hangs after the first signal is ended by the next one, of any of the three
    // kinds: the program dies of it as one without the handler would.
    void secondSignalEndsAHungQuit_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("SIGTERM twice") << int(SIGTERM) << int(SIGTERM);
        QTest::newRow("SIGINT twice") << int(SIGINT) << int(SIGINT);
        QTest::newRow("SIGHUP twice") << int(SIGHUP) << int(SIGHUP);
        QTest::newRow("SIGTERM, then SIGINT") << int(SIGTERM) << int(SIGINT);
        QTest::newRow("SIGINT, then SIGHUP") << int(SIGINT) << int(SIGHUP);
    }
    void secondSignalEndsAHungQuit() {
        QFETCH(int, first);
        QFETCH(int, second);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(var), home.path() + QLatin1Char('/') + var);
        env.insert(QStringLiteral("TALVOR_TEST_CHILD"), QStringLiteral("hang"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine(), 60000);
        QCOMPARE(p.readLine(), QByteArray("ready\n"));

        QCOMPARE(::kill(pid_t(p.processId()), first), 0);
        // The first one is taken: the event loop has ended and the quit hangs.
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine(), 30000);
        QCOMPARE(p.readLine(), QByteArray("quitting\n"));
        QCOMPARE(p.state(), QProcess::Running);

        QCOMPARE(::kill(pid_t(p.processId()), second), 0);
        QVERIFY2(p.waitForFinished(20000), "a second signal left the hung quit running");
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(p.exitCode(), second);  // the signal that ended it
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("TALVOR_TEST_CHILD")) return child(argc, argv);
    QCoreApplication app(argc, argv);
    TestTerminationSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminationsignals.moc"
