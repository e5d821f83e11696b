#include "platform/foundation/RunLoop.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

RunLoop* RunLoop::main() {
    static RunLoop* loop = [] {
        auto* l = new RunLoop;
        if (auto* app = QCoreApplication::instance()) l->moveToThread(app->thread());
        return l;
    }();
    return loop;
}

void RunLoop::setTracking(bool tracking) {
    if (m_tracking == tracking) return;
    m_tracking = tracking;
    emit trackingChanged(tracking);
    if (tracking) return;
    // Deliver in arrival order; work queued meanwhile by a delivered call waits its turn.
    while (!m_held.empty() && !m_tracking) {
        Held h = std::move(m_held.front());
        m_held.erase(m_held.begin());
        if (h.guarded && !h.guard) continue;
        h.fn();
    }
}

void RunLoop::deliver(RunLoopMode mode, QObject* guard, std::function<void()> fn) {
    if (mode == RunLoopMode::Default && m_tracking) {
        m_held.push_back({QPointer<QObject>(guard), guard != nullptr, std::move(fn)});
        return;
    }
    fn();
}

namespace {

// What workers hand results to: an object on the main thread that lives exactly as long as
// the application. It is made as each application starts and cleared under the lock before
// it goes, so a worker posts to a live object or to nothing, however late it finishes.
class MainQueue : public QObject {
public:
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static MainQueue*& current() {
        static MainQueue* q = nullptr;
        return q;
    }
    static std::atomic<QThread*>& thread() {
        static std::atomic<QThread*> t{nullptr};
        return t;
    }
    explicit MainQueue(QObject* app) : QObject(app) {
        std::lock_guard guard(lock());
        current() = this;
        thread() = app->thread();
    }
    // Calls still queued are dropped with the object; a worker waiting for one goes on.
    ~MainQueue() override {
        std::lock_guard guard(lock());
        if (current() == this) current() = nullptr;
        thread() = nullptr;
    }
};

void startMainQueue() {
    new MainQueue(QCoreApplication::instance());
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startMainQueue)

bool isMainThread() {
    QThread* main = MainQueue::thread();
    return main && QThread::currentThread() == main;
}

void performOnMainThread(std::function<void()> fn, bool waitUntilDone) {
    if (waitUntilDone && isMainThread()) {
        fn();
        return;
    }
    std::unique_lock guard(MainQueue::lock());
    MainQueue* queue = MainQueue::current();
    if (!queue) return;  // no application, or it has gone
    if (!waitUntilDone) {
        QMetaObject::invokeMethod(queue, std::move(fn), Qt::QueuedConnection);
        return;
    }
    // Blocking: wait outside the lock, which the main thread may need meanwhile. Only the
    // queued call holds the promise, so a call dropped unrun breaks it and the wait ends.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> answered = done->get_future();
    QMetaObject::invokeMethod(
        queue,
        [fn = std::move(fn), done = std::move(done)] {
            fn();
            done->set_value();
        },
        Qt::QueuedConnection);
    guard.unlock();
    answered.wait();
}

namespace {
struct Pending {
    QPointer<QObject> target;
    QTimer* timer;
};
std::map<quint64, Pending>& pending() {
    static std::map<quint64, Pending> p;
    return p;
}
quint64 nextId = 1;
}  // namespace

quint64 performAfterDelay(QObject* target, double seconds, std::function<void()> fn,
                          RunLoopMode mode) {
    const quint64 id = nextId++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QObject> guard(target);
    QObject::connect(timer, &QTimer::timeout, timer, [id, guard, fn = std::move(fn), mode, timer] {
        timer->deleteLater();
        auto it = pending().find(id);
        if (it != pending().end()) it->second.timer = nullptr;
        if (!guard) {
            pending().erase(id);
            return;
        }
        // Until it runs (it may wait for tracking to end) the perform can still be withdrawn;
        // a target gone meanwhile only clears the entry.
        RunLoop::main()->deliver(mode, nullptr, [id, guard, fn] {
            if (!pending().erase(id) || !guard) return;
            fn();
        });
    });
    if (target) {
        QObject::connect(target, &QObject::destroyed, timer, [id] { cancelPerform(id); });
    }
    pending()[id] = {guard, timer};
    timer->start(std::max(0, int(seconds * 1000.0 + 0.5)));
    return id;
}

void cancelPerform(quint64 id) {
    auto it = pending().find(id);
    if (it == pending().end()) return;
    if (it->second.timer) {
        it->second.timer->stop();
        it->second.timer->deleteLater();
    }
    pending().erase(it);
}

void cancelPreviousPerformRequests(QObject* target) {
    std::vector<quint64> ids;
    for (auto& [id, p] : pending())
        if (p.target == target) ids.push_back(id);
    for (auto id : ids) cancelPerform(id);
}

void dispatchAfter(double seconds, std::function<void()> fn) {
    QTimer::singleShot(std::max(0, int(seconds * 1000.0 + 0.5)), Qt::PreciseTimer,
                       QCoreApplication::instance(), std::move(fn));
}

namespace {
std::atomic<int> gDetachedRunning{0};
}  // namespace

void detachNewThread(std::function<void()> fn) {
    gDetachedRunning.fetch_add(1);
    std::thread([fn = std::move(fn)] {
        fn();
        gDetachedRunning.fetch_sub(1);  // releases what fn wrote and read to whoever sees 0
    }).detach();
}

int detachedThreadsRunning() {
    return gDetachedRunning.load();
}

}  // namespace platform
