#include "platform/foundation/Keychain.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {

// Runs a QtKeychain job to its end in a local event loop. The job reports through signals,
// so the caller's thread must have an event loop (the main thread does).
bool runJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    job.start();
    guard.start(10000);
    if (!finished) loop.exec();
    return finished && job.error() == QKeychain::NoError;
}

}  // namespace

QString Keychain::service() { return QStringLiteral("talvor"); }

bool Keychain::setPassword(const QString& key, const QString& value) {
    QKeychain::WritePasswordJob job(service());
    job.setKey(key);
    job.setTextData(value);
    return runJob(job);
}

std::optional<QString> Keychain::password(const QString& key) {
    QKeychain::ReadPasswordJob job(service());
    job.setKey(key);
    if (!runJob(job)) return std::nullopt;
    return job.textData();
}

bool Keychain::remove(const QString& key) {
    QKeychain::DeletePasswordJob job(service());
    job.setKey(key);
    return runJob(job);
}

}  // namespace platform
