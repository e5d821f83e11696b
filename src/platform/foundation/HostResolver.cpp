/*
 * Runs getaddrinfo for the resolver's name on a detached worker thread. The addresses and any
 * error then go back through performOnMainThread and RunLoop::main()->deliver in Default mode, so
 * the callback waits while the loop tracks. Each start makes a fresh Shared flag that the worker
 * and both queued steps hold. Cancel, a later start or the destructor sets that flag, and the
 * QPointer notices a deleted resolver, so a stale result is dropped at either hop.
 */
#include "platform/foundation/HostResolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <QPointer>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace platform {

// The queued closures share ownership of this flag, so it outlives the resolver; it is read only
// by the main-thread steps.
struct HostResolver::Shared {
    std::atomic<bool> cancelled{false};
};

HostResolver::HostResolver(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

HostResolver::~HostResolver() {
    cancel();
}

bool HostResolver::start(Callback callback, StreamError* error) {
    // Cancelling the run still in flight keeps its result out of the new run's state and callback.
    cancel();
    m_callback = std::move(callback);
    m_addresses.clear();
    m_resolved = false;
    auto shared = std::make_shared<Shared>();
    m_shared = shared;
    QPointer<HostResolver> self(this);
    const QByteArray name = m_name.toUtf8();
    try {
        std::thread([shared, self, name] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            // One entry per address: the socket type only multiplies the list.
            hints.ai_socktype = SOCK_DGRAM;
            addrinfo* list = nullptr;
            const int rc = getaddrinfo(name.constData(), nullptr, &hints, &list);
            // errno is saved at once, before freeaddrinfo can change it; only an EAI_SYSTEM result
            // uses it.
            const int savedErrno = errno;
            QList<QByteArray> addresses;
            for (addrinfo* ai = list; rc == 0 && ai; ai = ai->ai_next)
                addresses << QByteArray(reinterpret_cast<const char*>(ai->ai_addr),
                                        int(ai->ai_addrlen));
            if (list) freeaddrinfo(list);
            StreamError result;
            // For example, EAI_SYSTEM gives {Posix, saved errno}, any other nonzero rc gives
            // {AddressLookup, rc}, and rc 0 leaves the domain None.
            if (rc == EAI_SYSTEM) {
                result = {StreamErrorDomain::Posix, savedErrno};
            } else if (rc != 0) {
                result = {StreamErrorDomain::AddressLookup, rc};
            }
            performOnMainThread([shared, self, addresses, result] {
                if (shared->cancelled || !self) return;
                RunLoop::main()->deliver(
                    RunLoopMode::Default, self, [shared, self, addresses, result] {
                        // Checked again because a held call may run much later, when tracking
                        // ends.
                        if (shared->cancelled || !self) return;
                        self->m_addresses = addresses;
                        self->m_resolved = result.domain == StreamErrorDomain::None;
                        // Clearing m_shared marks the run finished, so a later cancel has nothing
                        // to flag.
                        self->m_shared.reset();
                        auto callback = self->m_callback;  // the callback may delete the resolver
                        if (callback) callback(self, result);
                    });
            });
        }).detach();
    } catch (const std::system_error& e) {
        // A thread that cannot be created throws std::system_error; its code is reported as a
        // Posix error.
        m_shared.reset();
        if (error) *error = {StreamErrorDomain::Posix, e.code().value()};
        return false;
    }
    return true;
}

void HostResolver::cancel() {
    if (m_shared) m_shared->cancelled = true;
    m_shared.reset();
}

}  // namespace platform
