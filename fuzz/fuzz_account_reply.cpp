// The account service's replies: coded lines, number replies, the \u-escaped texts, and the
// percent-encoding of values on their way out, which must decode back to the value.
#include <QUrl>
#include <cstdlib>

#include "account/AccountClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::UrlResponse response;
    response.transportOk = true;
    response.statusCode = 200;
    response.body = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)account::makeCodedReply(response);
    (void)account::numberValue(response);
    (void)account::intValue(response);

    const QString text = QString::fromUtf8(response.body);
    if (const auto unescaped = account::replaceUnicode(text))
        (void)account::lengthOfBytes(*unescaped);
    const QString encoded = account::percentEncode(text);
    if (QUrl::fromPercentEncoding(encoded.toLatin1()) != text) std::abort();
    return 0;
}
