#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// Domain of errors whose code is an errno value.
inline const QString PosixErrorDomain = QStringLiteral("POSIX");
// Domain of the network services (host lookup and the like); codes below.
inline const QString NetServicesErrorDomain = QStringLiteral("NetServices");

enum NetServicesErrorCode : qint64 {
    NetServicesErrorHostNotFound = 1,
    NetServicesErrorHostLookup = 2,
};

// User-information key of a failed host lookup: the address-lookup (getaddrinfo) error number.
inline const QString AddressLookupFailureKey = QStringLiteral("AddressLookupFailure");

// An error value: a domain, a code within it and optional details.
struct Error {
    QString domain;
    qint64 code = 0;
    QVariantMap userInfo;

    static Error posix(int errnoValue) { return {PosixErrorDomain, errnoValue, {}}; }
    static Error netServices(NetServicesErrorCode code, QVariantMap userInfo = {}) {
        return {NetServicesErrorDomain, code, std::move(userInfo)};
    }

    bool isNull() const { return domain.isEmpty(); }
    // A readable line for logs and tools, e.g. "POSIX error 101 (Network is unreachable)".
    QString description() const;

    bool operator==(const Error&) const = default;
};

}  // namespace platform
