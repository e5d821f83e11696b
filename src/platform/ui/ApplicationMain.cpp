#include "platform/ui/ApplicationMain.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <cstdio>
#include <memory>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

void configureApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("talvor"));
    QCoreApplication::setApplicationName(QStringLiteral("talvor"));
    // The installed desktop entry's name, so a desktop matches the window to its entry, and
    // the entry's icon (the same drawing) on the window.
    QGuiApplication::setDesktopFileName(Bundle::identifier());
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/talvor.svg")));
    // The phone's system font for Chinese text.
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(15);
    QApplication::setFont(f);
}

int applicationMain(int argc, char** argv, std::function<ApplicationDelegate*()> makeDelegate,
                    std::function<Storyboard*()> makeStoryboard) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(Settings::helpText().toUtf8().constData(), stdout);
        return 0;
    }
    QString error;
    if (!settings().parse(args, &error)) {
        std::fprintf(stderr, "talvor: %s\n", error.toUtf8().constData());
        return 2;
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    configureApplication();

    std::unique_ptr<ApplicationDelegate> delegate(makeDelegate());
    std::unique_ptr<Storyboard> board(makeStoryboard());
    Storyboard::setMain(board.get());

    Window window;
    window.makeKeyAndVisible();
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
