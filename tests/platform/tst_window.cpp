#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>

#include "forum/ForumViewController.h"
#include "forum/SlideTabview.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/WebView.h"
#include "support/ScreenFixture.h"
#include "support/Xvfb.h"

using platform::WebView;

namespace {

using testsupport::fail;

bool activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, 10000);
}

// A web view joins a shown window that has the keyboard focus in a text field.
int webViewJoinsTheWindow() {
    testsupport::AccountPeers peers;
    platform::Window window;
    auto* field = new QLineEdit(window.rootView());
    field->setGeometry(10, 40, 200, 30);
    window.makeKeyAndVisible();
    if (!activate(&window)) return fail("the window never became active");
    field->setFocus();
    if (!QTest::qWaitFor([&] { return field->hasFocus(); })) return fail("no focus to begin with");
    const WId before = window.winId();

    auto* web = new WebView(window.rootView());
    web->setGeometry(0, 80, window.width(), window.height() - 80);
    web->show();
    QSignalSpy finished(web, &WebView::didFinishLoad);
    web->loadRequest(QUrl(QString::fromStdString(peers.forumHttp.baseUrl()) +
                          "/forum/forum.php?mod=forumdisplay&fid=36&mobile=2"));
    if (!finished.wait(30000)) return fail("the page never loaded");
    if (window.winId() != before) return fail("the window was made anew");
    if (!window.isActiveWindow()) return fail("the window lost the activation");
    if (QApplication::focusWidget() != field) return fail("the text field lost the focus");
    return 0;
}

// The main interface replaces the guide screen, as after the login, and the forum shows its
// first page.
int forumAfterTheGuide() {
    testsupport::ScreenFixture s;
    auto* guide = s.show(QStringLiteral("GuideView"));
    if (!activate(&s.window)) return fail("the window never became active");
    const WId before = s.window.winId();

    guide->performSegue(QStringLiteral("MainView"), guide);
    auto* tabs = qobject_cast<platform::TabBarController*>(s.nav->topViewController());
    auto* forum = tabs ? qobject_cast<forum::ForumViewController*>(tabs->viewControllers().value(0))
                       : nullptr;
    if (!forum || !forum->slideTabView) return fail("no forum page");
    QPointer<WebView> first = forum->slideTabView->webViewShare.data();
    if (!QTest::qWaitFor([&] { return first && !first->isBusy() && !first->url().isEmpty(); },
                         30000))
        return fail("the forum's first page never loaded");
    if (s.window.winId() != before) return fail("the window was made anew");
    // Without a window manager a window made anew has no keyboard focus until a user gives it.
    if (!s.window.isActiveWindow()) return fail("the window lost the activation");
    return 0;
}

int child(int argc, char** argv, const char* scenario) {
    return testsupport::runChild(argc, argv, [scenario] {
        testsupport::clearStoredLogin();
        return std::strcmp(scenario, "webview") == 0 ? webViewJoinsTheWindow()
                                                     : forumAfterTheGuide();
    });
}

}  // namespace

class TestWindow : public QObject {
    Q_OBJECT
    testsupport::Xvfb m_xvfb;

private slots:
    void initTestCase() {
        // Only an X server shows Qt making a window anew: the offscreen platform has no native
        // windows to replace.
        m_xvfb.start(QStringLiteral("800x1000"));
    }

    // The window keeps its native window, its activation and its keyboard focus when the
    // first web view joins it.
    void keepsItsNativeWindow_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("web view in a shown window") << "webview";
        QTest::newRow("forum after the guide screen") << "forum";
    }
    void keepsItsNativeWindow() {
        QFETCH(QString, scenario);
        if (m_xvfb.display().isEmpty()) QSKIP(qPrintable(m_xvfb.whyNot()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_xvfb.display());
        // The engine as the program starts it.
        env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {"--child", scenario});
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForFinished(120000));
        const QByteArray errors = p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, errors.constData());
        QVERIFY2(p.exitCode() == 0, errors.constData());
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(1, argv, argv[2]);
    QCoreApplication app(argc, argv);
    TestWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window.moc"
