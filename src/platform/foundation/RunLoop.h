#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace platform {

// Run-loop modes of the main thread. Work scheduled in Default mode is held back while a
// scroll view is being dragged (the loop "tracks") and delivered, in order, when the drag
// ends; Common-mode work runs regardless.
enum class RunLoopMode { Default, Common };

class RunLoop : public QObject {
    Q_OBJECT
public:
    static RunLoop* main();

    bool isTracking() const { return m_tracking; }
    // Set by scroll views while a drag is under way; leaving tracking delivers what waited.
    void setTracking(bool tracking);

    // Runs fn now when the mode lets it run, else queues it until tracking ends.
    // A destroyed guard drops the queued call.
    void deliver(RunLoopMode mode, QObject* guard, std::function<void()> fn);

signals:
    void trackingChanged(bool tracking);

private:
    struct Held {
        QPointer<QObject> guard;
        bool guarded;
        std::function<void()> fn;
    };
    bool m_tracking = false;
    std::vector<Held> m_held;
};

// Hands fn to the main thread; with waitUntilDone the caller blocks until it has run
// (runs inline when already on the main thread). Safe from any thread while the application
// quits: once it is gone, fn is dropped unrun and a waiting caller goes on.
void performOnMainThread(std::function<void()> fn, bool waitUntilDone = false);

bool isMainThread();

// A delayed call on the main thread, owned by `target`: cancelled when the target goes away
// or by cancelPreviousPerformRequests(target). Returns an id for cancelPerform.
quint64 performAfterDelay(QObject* target, double seconds, std::function<void()> fn,
                          RunLoopMode mode = RunLoopMode::Default);
void cancelPerform(quint64 id);
void cancelPreviousPerformRequests(QObject* target);

// The main queue's dispatch_after: not tied to a target, not held back by tracking.
void dispatchAfter(double seconds, std::function<void()> fn);

// Starts fn on a new detached thread that ends with it.
void detachNewThread(std::function<void()> fn);
// How many threads detachNewThread started are still running; a test waits for none before
// it changes what they read.
int detachedThreadsRunning();

}  // namespace platform
