#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// Where a stream error's number comes from.
enum class StreamErrorDomain { None = 0, Posix = 1, AddressLookup = 12 };

// The outcome of a resolution: no domain means success; AddressLookup carries a getaddrinfo
// error number, Posix an errno.
struct StreamError {
    StreamErrorDomain domain = StreamErrorDomain::None;
    int error = 0;
};

// Resolves a host name to its socket addresses on a worker thread and reports on the main
// loop in the default mode (held back while the loop tracks).
class HostResolver : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(HostResolver* resolver, const StreamError& error)>;

    explicit HostResolver(const QString& name, QObject* parent = nullptr);
    ~HostResolver() override;

    QString name() const { return m_name; }

    // Starts the resolution; false (with the error) when it could not start.
    bool start(Callback callback, StreamError* error = nullptr);
    // Drops the resolution: the callback will not run.
    void cancel();

    // The addresses in the resolver's order, each a sockaddr structure as getaddrinfo gave it.
    QList<QByteArray> addresses() const { return m_addresses; }
    bool hasBeenResolved() const { return m_resolved; }

private:
    struct Shared;
    QString m_name;
    Callback m_callback;
    std::shared_ptr<Shared> m_shared;
    QList<QByteArray> m_addresses;
    bool m_resolved = false;
};

}  // namespace platform
