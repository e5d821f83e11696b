/*
 * Wraps a QTimer whose timeouts pass through RunLoop::main() in the timer's mode, so the callback
 * runs only when that mode allows. A one-shot timer becomes invalid as it fires, and invalidate
 * also stops a tick already held.
 */
#include "platform/foundation/Timer.h"

namespace platform {

Timer::Timer(double interval, bool repeats, std::function<void()> fire, RunLoopMode mode,
             QObject* parent)
    : QObject(parent), m_interval(interval), m_repeats(repeats), m_mode(mode),
      m_fire(std::move(fire)) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(!repeats);
    // Seconds to milliseconds, rounded: 0.0015 gives 2 ms, and a negative interval gives 0.
    m_timer.setInterval(std::max(0, int(interval * 1000.0 + 0.5)));
    connect(&m_timer, &QTimer::timeout, this, &Timer::tick);
}

Timer* Timer::scheduled(double interval, bool repeats, std::function<void()> fire,
                        RunLoopMode mode, QObject* parent) {
    auto* t = new Timer(interval, repeats, std::move(fire), mode, parent);
    t->m_timer.start();
    return t;
}

void Timer::invalidate() {
    m_valid = false;
    m_timer.stop();
}

void Timer::tick() {
    if (!m_valid || m_heldTick) return;  // ticks that fall while one is held coalesce
    m_heldTick = true;
    RunLoop::main()->deliver(m_mode, this, [this] {
        m_heldTick = false;
        if (!m_valid) return;
        // Cleared before the callback, so a one-shot timer already reads as invalid inside it.
        if (!m_repeats) m_valid = false;
        auto fire = m_fire;  // the callback may invalidate or delete this timer
        QPointer<Timer> self(this);
        fire();
        if (self) emit self->fired();
    });
}

}  // namespace platform
