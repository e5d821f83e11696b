#include "platform/foundation/Module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace platform {

namespace {

// Where modules lie: installed, beside the program's libraries; for a program of the build
// tree (the program as built, the tests), where the build puts them. Nowhere else: code is
// loaded only from where the program itself came.
QString moduleDir() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString installed = QDir::cleanPath(dir + QStringLiteral("/" TALVOR_MODULE_DIR_FROM_BIN));
    const QString buildDir = QDir::cleanPath(QStringLiteral(TALVOR_BUILD_DIR));
    const bool inBuildTree = dir == buildDir || dir.startsWith(buildDir + QLatin1Char('/'));
    if (!inBuildTree || QFileInfo::exists(installed)) return installed;
    return QStringLiteral(TALVOR_MODULE_BUILD_DIR);
}

}  // namespace

void* loadModuleEntry(const QString& name, const char* entry, QString* error) {
    QLibrary module(moduleDir() + QStringLiteral("/lib") + name + QStringLiteral(".so"));
    module.setLoadHints(QLibrary::PreventUnloadHint);
    void* fn = reinterpret_cast<void*>(module.resolve(entry));
    if (!fn && error) *error = module.errorString();
    return fn;
}

}  // namespace platform
