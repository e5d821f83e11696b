// The old-style property list: one quoted string with its escapes.
#include "platform/foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)platform::PropertyList::parseQuotedString(bytes);
    return 0;
}
