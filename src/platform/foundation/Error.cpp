/*
 * Builds a readable error description from the domain and code, adding system text for POSIX
 * errors and a host-lookup reason for network-service errors.
 */
#include "platform/foundation/Error.h"

#include <netdb.h>

#include <cstring>

namespace platform {

QString Error::description() const {
    QString text = QStringLiteral("%1 error %2").arg(domain, QString::number(code));
    if (domain == PosixErrorDomain) {
        text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(int(code))));
    } else if (domain == NetServicesErrorDomain) {
        if (code == NetServicesErrorHostNotFound) text += QStringLiteral(" (host not found)");
        if (code == NetServicesErrorHostLookup) text += QStringLiteral(" (host lookup failed)");
        if (userInfo.contains(AddressLookupFailureKey)) {
            const int gai = userInfo.value(AddressLookupFailureKey).toInt();
            // The address-lookup failure code stored in userInfo is turned into text with
            // gai_strerror, after any host-not-found or lookup-failed note.
            text += QStringLiteral(": %1").arg(QString::fromLocal8Bit(gai_strerror(gai)));
        }
    }
    return text;
}

}  // namespace platform
