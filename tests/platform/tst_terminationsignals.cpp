#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QtTest>
#include <cstring>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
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
class Delegate : public ApplicationDelegate {
public:
    bool didFinishLaunching() override {
        UserDefaults::standard().setObject(QStringLiteral("unwritten"), QStringLiteral("kept"));
        return true;
    }
};

// The program's own main with that screen.
int child(int argc, char** argv) {
    return applicationMain(
        argc, argv, [] { return new Delegate; },
        [] {
            auto* board = new Storyboard;
            board->registerScene(QStringLiteral("Page"), [] { return new PageViewController; });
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
    // The signals a desktop session's end and a terminal send end the program as closing its
    // window does: exit status 0, the user defaults written, no web engine process left.
    void signalEndsTheProgramInOrder_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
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
        QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        qInfo("ended %lld ms after the signal", clock.elapsed());
        for (qint64 pid : engine) QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);

        QSettings defaults(home.path() + QStringLiteral("/XDG_CONFIG_HOME/talvor/defaults.ini"),
                           QSettings::IniFormat);
        QCOMPARE(defaults.value(QStringLiteral("unwritten")).toString(), QStringLiteral("kept"));
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("TALVOR_TEST_CHILD")) return child(argc, argv);
    QCoreApplication app(argc, argv);
    TestTerminationSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminationsignals.moc"
