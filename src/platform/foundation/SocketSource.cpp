#include "platform/foundation/SocketSource.h"

#include <unistd.h>

#include <QSocketNotifier>

#include "platform/foundation/RunLoop.h"

namespace platform {

SocketSource::SocketSource(int descriptor, Callback readable, QObject* parent)
    : QObject(parent), m_fd(descriptor), m_readable(std::move(readable)) {
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SocketSource::activated);
}

SocketSource::~SocketSource() {
    invalidate();
}

void SocketSource::activated() {
    if (m_held || !isValid()) return;
    // The notifier is level-triggered: keep it quiet while a report waits for tracking to end.
    m_held = true;
    m_notifier->setEnabled(false);
    RunLoop::main()->deliver(RunLoopMode::Default, this, [this] {
        m_held = false;
        if (!isValid()) return;
        m_notifier->setEnabled(true);
        auto readable = m_readable;  // the callback may invalidate or delete this source
        if (readable) readable(this);
    });
}

void SocketSource::invalidate() {
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_readable = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace platform
