#include "platform/foundation/Keychain.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <map>
#include <memory>

namespace platform {

namespace {

// How long a call waits for the store, which may be showing the user an unlock prompt.
int gWaitMilliseconds = 60000;

struct Outcome {
    bool ok = false;
    QString text;
};

// Starts a QtKeychain job and hands its outcome to `done` once, on this thread: when the job
// finishes or when the wait is over, whichever comes first. The job lives on the heap and
// deletes itself when done: a store that answers after we stopped waiting must find it still
// there.
//
// `late` runs when the job succeeds after the wait has already answered it as refused.
void startJob(QKeychain::Job* job, QObject* context, std::function<void(const Outcome&)> done,
              std::function<void()> late = {}) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    auto answered = std::make_shared<bool>(false);
    auto starting = std::make_shared<bool>(true);
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    auto finish = [answered, starting, guard, hasContext, done](const Outcome& o) {
        if (*answered) return;
        *answered = true;
        auto deliver = [guard, hasContext, done, o] {
            if (hasContext && !guard) return;
            if (done) done(o);
        };
        // A store that fails at once (no session bus) still answers after the call returned.
        if (*starting && hasContext)
            QTimer::singleShot(0, guard.data(), deliver);
        else
            deliver();
    };
    QObject::connect(job, &QKeychain::Job::finished, job, [finish, job, answered, late] {
        Outcome o;
        o.ok = job->error() == QKeychain::NoError;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job)) o.text = read->textData();
        if (*answered && o.ok && late) late();
        finish(o);
    });
    auto* timer = new QTimer(job);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, job, [finish] { finish(Outcome{}); });
    timer->start(gWaitMilliseconds);
    job->start();
    *starting = false;
}

// Runs a job to its end in a local event loop (the blocking calls).
Outcome runJob(QKeychain::Job* job, std::function<void()> late = {}) {
    auto result = std::make_shared<std::optional<Outcome>>();
    QEventLoop loop;
    startJob(
        job, nullptr,
        [result, &loop](const Outcome& o) {
            *result = o;
            loop.quit();
        },
        std::move(late));
    if (!result->has_value()) loop.exec();
    return result->value_or(Outcome{});
}

// Counts the writes and removals started per key, so that a late write is undone only when
// nothing was asked of that item after it.
std::map<QString, quint64>& changesAsked() {
    static std::map<QString, quint64> changes;
    return changes;
}

// A write the wait gave up on was told as refused; should the store take it after all, it
// is removed again, so the store holds what the caller was told.
std::function<void()> undoLateWrite(const QString& key) {
    const quint64 asked = ++changesAsked()[key];
    return [key, asked] {
        if (changesAsked()[key] == asked) Keychain::removeAsync(key, nullptr, {});
    };
}

QKeychain::Job* writeJob(const QString& key, const QString& value) {
    auto* job = new QKeychain::WritePasswordJob(Keychain::service());
    job->setKey(key);
    job->setTextData(value);
    return job;
}

QKeychain::Job* readJob(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(Keychain::service());
    job->setKey(key);
    return job;
}

QKeychain::Job* removeJob(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(Keychain::service());
    job->setKey(key);
    return job;
}

}  // namespace

void Keychain::setWaitMilliseconds(int ms) {
    gWaitMilliseconds = ms;
}

void Keychain::setPasswordAsync(const QString& key, const QString& value, QObject* context,
                                std::function<void(bool)> done) {
    startJob(
        writeJob(key, value), context,
        [done](const Outcome& o) {
            if (done) done(o.ok);
        },
        undoLateWrite(key));
}

void Keychain::passwordAsync(const QString& key, QObject* context,
                             std::function<void(std::optional<QString>)> done) {
    startJob(readJob(key), context, [done](const Outcome& o) {
        if (done) done(o.ok ? std::optional<QString>(o.text) : std::nullopt);
    });
}

void Keychain::removeAsync(const QString& key, QObject* context, std::function<void(bool)> done) {
    ++changesAsked()[key];
    startJob(removeJob(key), context, [done](const Outcome& o) {
        if (done) done(o.ok);
    });
}

QString Keychain::service() {
    // In test mode each test program keeps its own items, so programs that run side by side
    // against one keyring never see each other's password.
    if (QStandardPaths::isTestModeEnabled())
        return QStringLiteral("talvor-test-") +
               QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QStringLiteral("talvor");
}

bool Keychain::setPassword(const QString& key, const QString& value) {
    return runJob(writeJob(key, value), undoLateWrite(key)).ok;
}

std::optional<QString> Keychain::password(const QString& key) {
    const Outcome o = runJob(readJob(key));
    if (!o.ok) return std::nullopt;
    return o.text;
}

bool Keychain::remove(const QString& key) {
    ++changesAsked()[key];
    return runJob(removeJob(key)).ok;
}

}  // namespace platform
