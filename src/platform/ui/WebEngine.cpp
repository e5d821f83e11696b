#include "platform/ui/WebEngine.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/foundation/Module.h"
#include "platform/ui/WebView.h"

QT_BEGIN_NAMESPACE
// Qt Gui's own hooks for the application-wide shared context.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace platform {

namespace {

std::unique_ptr<WebEngine> gEngine;

// Qt WebEngine reads the global shared OpenGL context as it starts, also when it draws in
// software as here, and stops without it. An application would have Qt make it at start-up
// (Qt::AA_ShareOpenGLContexts, which can only be set before the application exists); it is
// made here instead, just before the engine loads, so that a window without web content
// never starts OpenGL at all.
void makeSharedOpenGLContext() {
    if (qt_gl_global_share_context()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
}

[[noreturn]] void cannotLoad(const QString& why) {
    std::fprintf(stderr, "talvor: cannot load the web engine: %s\n", why.toLocal8Bit().constData());
    std::abort();
}

}  // namespace

WebEngine* WebEngine::shared() {
    if (gEngine) return gEngine.get();
    makeSharedOpenGLContext();
    QString error;
    auto create = reinterpret_cast<TalvorCreateWebEngine>(
        loadModuleEntry(QStringLiteral("talvor-webengine"), TALVOR_WEB_ENGINE_ENTRY, &error));
    if (!create) cannotLoad(error);
    gEngine.reset(create(WebDataStore::storagePath()));
    if (!gEngine) cannotLoad(QStringLiteral("the module made no engine"));
    return gEngine.get();
}

}  // namespace platform
