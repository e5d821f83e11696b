#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "platform/foundation/RunLoop.h"

namespace platform {

// A timer on the main run loop. In Default mode a tick that falls while the loop is tracking
// is delivered once tracking ends; Common-mode ticks always fire on time.
class Timer : public QObject {
    Q_OBJECT
public:
    Timer(double interval, bool repeats, std::function<void()> fire,
          RunLoopMode mode = RunLoopMode::Default, QObject* parent = nullptr);
    static Timer* scheduled(double interval, bool repeats, std::function<void()> fire,
                            RunLoopMode mode = RunLoopMode::Default, QObject* parent = nullptr);

    void invalidate();
    bool isValid() const { return m_valid; }
    double interval() const { return m_interval; }

signals:
    // After each delivered tick's callback, unless the callback deleted the timer.
    void fired();

private:
    void tick();
    QTimer m_timer;
    double m_interval;
    bool m_repeats;
    bool m_valid = true;
    bool m_heldTick = false;
    RunLoopMode m_mode;
    std::function<void()> m_fire;
};

}  // namespace platform
