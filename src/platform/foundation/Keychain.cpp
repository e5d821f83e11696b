#include "platform/foundation/Keychain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {

// How long a call waits for the store, which may be showing the user an unlock prompt.
constexpr int kWaitMilliseconds = 60000;

struct Outcome {
    bool finished = false;
    bool ok = false;
    QString text;
};

// Runs a QtKeychain job to its end in a local event loop (the job reports through signals, so
// the caller's thread needs an event loop; the main thread has one). The job lives on the heap
// and deletes itself when done: a store that answers after we stopped waiting must find it
// still there.
Outcome runJob(QKeychain::Job* job) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome, job] {
        outcome->finished = true;
        outcome->ok = job->error() == QKeychain::NoError;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            outcome->text = read->textData();
    });
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kWaitMilliseconds, &loop, &QEventLoop::quit);
    job->start();
    if (!outcome->finished) loop.exec();
    return *outcome;
}

}  // namespace

QString Keychain::service() {
    // In test mode each test program keeps its own items, so programs that run side by side
    // against one keyring never see each other's password.
    if (QStandardPaths::isTestModeEnabled())
        return QStringLiteral("talvor-test-") +
               QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QStringLiteral("talvor");
}

bool Keychain::setPassword(const QString& key, const QString& value) {
    auto* job = new QKeychain::WritePasswordJob(service());
    job->setKey(key);
    job->setTextData(value);
    const Outcome o = runJob(job);
    return o.finished && o.ok;
}

std::optional<QString> Keychain::password(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(service());
    job->setKey(key);
    const Outcome o = runJob(job);
    if (!o.finished || !o.ok) return std::nullopt;
    return o.text;
}

bool Keychain::remove(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(service());
    job->setKey(key);
    const Outcome o = runJob(job);
    return o.finished && o.ok;
}

}  // namespace platform
