#include "platform/ui/ApplicationMain.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TerminationSignals.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Options of Qt and Qt WebEngine the program accepts besides its own: those with a value,
// then those without. Everything after --webEngineArgs goes to the web engine.
const char* const kQtOptionsWithValue[] = {"-platform",
                                           "-platformpluginpath",
                                           "-platformtheme",
                                           "-plugin",
                                           "-qwindowgeometry",
                                           "-geometry",
                                           "-qwindowtitle",
                                           "-title",
                                           "-qwindowicon",
                                           "-icon",
                                           "-display",
                                           "-style",
                                           "-stylesheet",
                                           "-session",
                                           "-name",
                                           "--platform",
                                           "--style",
                                           "--display"};
const char* const kQtFlags[] = {"-reverse",     "-nograb",       "-dograb",
                                "-sync",        "-widgetcount",  "--reverse",
                                "--no-sandbox", "--disable-gpu", "--single-process"};

// The first argument the program does not know, or a null string.
QString unknownArgument(const QStringList& args) {
    const QStringList own = Settings::optionNames();
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (arg == QLatin1String("--webEngineArgs")) return {};
        const int eq = arg.indexOf(QLatin1Char('='));
        const bool inlineValue = arg.startsWith(QLatin1String("--")) && eq > 0;
        if (inlineValue) arg = arg.left(eq);
        bool takesValue = own.contains(arg);
        for (const char* o : kQtOptionsWithValue)
            takesValue = takesValue || arg == QLatin1String(o);
        if (takesValue) {
            if (!inlineValue) ++i;  // a missing value is the settings' own error
            continue;
        }
        bool flag = false;
        for (const char* o : kQtFlags) flag = flag || arg == QLatin1String(o);
        if (arg.startsWith(QLatin1String("--remote-debugging-port"))) flag = true;
        if (!flag) return args[i];
    }
    return {};
}

// Ends the program when the X server destroys the window itself (a client that destroys
// it, the server's own clean-up), which Qt does not report as a close: left running, the
// program would have no window at all.
class WindowDestroyedFilter : public QAbstractNativeEventFilter {
public:
    explicit WindowDestroyedFilter(QWidget* window) : m_window(window) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !m_window) return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        if ((ev->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
        auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
        if (m_window->testAttribute(Qt::WA_WState_Created) &&
            d->window == xcb_window_t(m_window->winId()))
            QCoreApplication::exit(0);
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

// Sets the window icon once the window is first exposed, just before its first picture: the
// icon is drawn at each of its sizes when set, and the window need not wait for that to show.
class IconWhenExposed : public QObject {
public:
    explicit IconWhenExposed(QWindow* window) : m_window(window) {
        // Some platforms expose a window as it is shown.
        if (window->isExposed())
            setSoon();
        else
            window->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_window && e->type() == QEvent::Expose && m_window->isExposed()) {
            m_window->removeEventFilter(this);
            setSoon();
        }
        return false;
    }

private:
    static void setSoon() { QTimer::singleShot(0, qApp, setApplicationIcon); }

private:
    QPointer<QWindow> m_window;
};

// The application as assistive technology sees it: its shown windows. Qt lists every
// top-level QWindow, also those never shown: the off-screen windows that Qt Quick draws each
// web page in (titled "Offscreen") and the hidden forum logins' would show up as frames.
class ShownWindowsAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return int(shownWindows().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(shownWindows().indexOf(child->object())) : -1;
    }
    QAccessibleInterface* child(int index) const override {
        const QObjectList windows = shownWindows();
        if (index < 0 || index >= windows.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(windows.at(index));
    }

private:
    // As Qt lists them, popups and the desktop left out, less the windows that do not show.
    static QObjectList shownWindows() {
        QObjectList list;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (!w->isVisible() || w->type() == Qt::Popup || w->type() == Qt::Desktop) continue;
            if (QAccessibleInterface* root = w->accessibleRoot(); root && root->object())
                list << root->object();
        }
        return list;
    }
};

QAccessibleInterface* applicationAccessible(const QString& className, QObject* object) {
    if (object && object == qApp && className == QLatin1String("QApplication"))
        return new ShownWindowsAccessible;
    return nullptr;
}

// Whether Qt's Wayland platform plugin (Debian's qt6-wayland) lies where Qt looks for it.
bool haveWaylandPlugin() {
    QStringList dirs = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(u':');
    for (const QString& d : qEnvironmentVariable("QT_PLUGIN_PATH").split(u':'))
        dirs << d + QStringLiteral("/platforms");
    dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    for (const QString& d : std::as_const(dirs))
        if (!d.isEmpty() && !QDir(d).entryList({QStringLiteral("libqwayland*")}).isEmpty())
            return true;
    return false;
}

// The socket a Wayland client connects to, as libwayland finds it.
QString waylandSocket() {
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (name.startsWith(u'/')) return name;
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + name;
}

// Qt, left to choose its platform, prefers Wayland in a Wayland session, then X, and aborts
// where neither starts. Says why a Wayland session's window opens through X; says why and
// returns false where there is nothing to open a window on.
bool displayToOpenOn(const QStringList& args) {
    for (const QString& a : args)
        if (a == QLatin1String("-platform") || a == QLatin1String("--platform") ||
            a.startsWith(QLatin1String("--platform=")))
            return true;
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;  // the user's choice
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    const bool x = !qEnvironmentVariableIsEmpty("DISPLAY");
    QString why;
    if (wayland && !haveWaylandPlugin())
        why = QStringLiteral("Qt's Wayland support (the package qt6-wayland) is not installed");
    else if (wayland && !QFileInfo::exists(waylandSocket()))
        why = QStringLiteral("there is no Wayland display at %1").arg(waylandSocket());
    if (wayland && why.isEmpty()) return true;
    if (x) {
        if (wayland) {
            std::fprintf(stderr, "talvor: %s: the window opens through X (DISPLAY=%s)\n",
                         why.toLocal8Bit().constData(), qgetenv("DISPLAY").constData());
            // Straight to X, without Qt's own failed try at Wayland and its messages.
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
        return true;
    }
    if (why.isEmpty())
        why = QStringLiteral("there is no display (neither WAYLAND_DISPLAY nor DISPLAY is set)");
    std::fprintf(stderr,
                 "talvor: cannot open a window: %s; start it in a desktop session, or with "
                 "QT_QPA_PLATFORM=offscreen to run without one\n",
                 why.toLocal8Bit().constData());
    return false;
}

// While the application starts, a platform that cannot start (an X display that does not
// answer) ends the program at once with its reason, rather than in an abort and a core dump.
QtMessageHandler gStartupHandler = nullptr;
void onStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (gStartupHandler) gStartupHandler(type, context, text);
        return;
    }
    std::fprintf(stderr, "talvor: cannot open a window: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

void setApplicationIcon() {
    // The installed desktop entry's icon (the same drawing).
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/talvor.svg")));
}

void configureApplication() {
    static const bool accessible = [] {
        QAccessible::installFactory(applicationAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    QCoreApplication::setOrganizationName(QStringLiteral("talvor"));
    QCoreApplication::setApplicationName(QStringLiteral("talvor"));
    // The installed desktop entry's name, so a desktop matches the window to its entry.
    QGuiApplication::setDesktopFileName(Bundle::identifier());
    QCoreApplication::setApplicationVersion(Bundle::shortVersionString());
    // The phone's system font for Chinese text.
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(15);
    QApplication::setFont(f);
}

void quietStartupLogging() {
    // Qt WebEngine lists its whole set-up at the first web view. Rules of the user's
    // (QT_LOGGING_RULES, QT_LOGGING_CONF) weigh more than these, so they still turn it on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

int applicationMain(int argc, char** argv, std::function<ApplicationDelegate*()> makeDelegate,
                    std::function<Storyboard*()> makeStoryboard) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(Settings::helpText().toUtf8().constData(), stdout);
        return 0;
    }
    if (args.contains(QStringLiteral("--version"))) {
        std::printf("talvor %s\n", Bundle::shortVersionString().toUtf8().constData());
        return 0;
    }
    if (const QString unknown = unknownArgument(args); !unknown.isNull()) {
        std::fprintf(stderr, "talvor: unknown option: %s\n\n%s", unknown.toLocal8Bit().constData(),
                     Settings::helpText().toUtf8().constData());
        return 2;
    }
    QString error;
    if (!settings().parse(args, &error)) {
        std::fprintf(stderr, "talvor: %s\n", error.toUtf8().constData());
        return 2;
    }

    if (!displayToOpenOn(args)) return 1;
    quietStartupLogging();
    gStartupHandler = qInstallMessageHandler(onStartupMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(gStartupHandler);
    configureApplication();
    quitOnTerminationSignals();

    std::unique_ptr<ApplicationDelegate> delegate(makeDelegate());
    std::unique_ptr<Storyboard> board(makeStoryboard());
    Storyboard::setMain(board.get());

    Window window;
    WindowDestroyedFilter destroyed(&window);
    app.installNativeEventFilter(&destroyed);
    window.makeKeyAndVisible();
    IconWhenExposed icon(window.windowHandle());
    window.setRootViewController(board->instantiateInitialViewController());
    if (!delegate->didFinishLaunching()) return 1;
    QObject::connect(Application::shared(), &Application::didBecomeActive,
                     [&delegate] { delegate->didBecomeActive(); });
    const int status = app.exec();
    delegate->willTerminate();
    Storyboard::setMain(nullptr);
    return status;
}

}  // namespace platform
