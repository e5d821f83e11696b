// The speed-test configuration and server list. The input holds both documents, the first
// ending at the first zero byte (XML holds none).
#include "nettools/ServerSelection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QByteArray config = split < 0 ? bytes : bytes.left(split);
    const QByteArray servers = split < 0 ? QByteArray() : bytes.mid(split + 1);
    nettools::ServerSelection selection;
    (void)selection.speedTestWithData(config, servers);
    return 0;
}
