// The tester's command replies: the login text, the device-data and stream envelopes with
// their JSON, and the fields read out of them.
#include <QJsonObject>

#include "ipctester/TesterProtocol.h"

using namespace ipctester;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)loginAlertText(loginOutcome(decodeUtf8(bytes)));
    for (int leading : {kInfoLeading, kStreamLeading}) {
        const auto json = cutEnvelope(bytes, leading);
        if (!json) continue;
        for (const DeviceField& f : deviceFields())
            (void)valueText(*json, QString::fromLatin1(f.key));
        (void)valueText(*json, QStringLiteral("Resolution"));
        (void)streamUrl(*json);
    }
    return 0;
}
