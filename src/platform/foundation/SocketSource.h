#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QSocketNotifier;

namespace platform {

// Reports a descriptor's readability on the main loop in the default mode (held back while the
// loop tracks). Owns the descriptor: invalidation closes it.
class SocketSource : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(SocketSource* source)>;

    SocketSource(int descriptor, Callback readable, QObject* parent = nullptr);
    ~SocketSource() override;

    int descriptor() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Stops the reports and closes the descriptor. Safe inside the callback.
    void invalidate();

private:
    void activated();
    int m_fd;
    Callback m_readable;
    QPointer<QSocketNotifier> m_notifier;
    bool m_held = false;
};

}  // namespace platform
