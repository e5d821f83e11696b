#include "platform/ui/WebEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/ui/WebView.h"

QT_BEGIN_NAMESPACE
// Qt Gui's own hooks for the application-wide shared context (what AA_ShareOpenGLContexts
// would have made when the application started).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace platform {

namespace {

std::unique_ptr<WebEngine> gEngine;

// Where the module lies: installed, beside the program's libraries; for a program of the
// build tree (the program as built, the tests), where the build puts it. Nowhere else: code
// is loaded only from where the program itself came.
QString modulePath() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString installed =
        QDir::cleanPath(dir + QStringLiteral("/" TALVOR_WEBENGINE_MODULE_FROM_BIN));
    if (QFileInfo::exists(installed)) return installed;
    const QString buildDir = QDir::cleanPath(QStringLiteral(TALVOR_BUILD_DIR));
    if (dir == buildDir || dir.startsWith(buildDir + QLatin1Char('/')))
        return QStringLiteral(TALVOR_WEBENGINE_MODULE_BUILT);
    return installed;
}

// Qt WebEngine draws through OpenGL contexts that share with one global context, and the
// engine only starts with that context in place. Qt makes it at start-up when asked to; made
// here instead, just before the engine loads, a window without web content never starts
// OpenGL at all.
void makeSharedOpenGLContext() {
    if (qt_gl_global_share_context()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

[[noreturn]] void cannotLoad(const QString& why) {
    std::fprintf(stderr, "talvor: cannot load the web engine: %s\n", why.toLocal8Bit().constData());
    std::abort();
}

}  // namespace

WebEngine* WebEngine::shared() {
    if (gEngine) return gEngine.get();
    makeSharedOpenGLContext();
    // Kept loaded for the rest of the program: its pages and profile live as long.
    QLibrary module(modulePath());
    module.setLoadHints(QLibrary::PreventUnloadHint);
    auto create = reinterpret_cast<TalvorCreateWebEngine>(module.resolve(TALVOR_WEB_ENGINE_ENTRY));
    if (!create) cannotLoad(module.errorString());
    gEngine.reset(create(WebDataStore::storagePath()));
    if (!gEngine) cannotLoad(QStringLiteral("the module made no engine"));
    return gEngine.get();
}

bool WebEngine::isLoaded() {
    return gEngine != nullptr;
}

}  // namespace platform
