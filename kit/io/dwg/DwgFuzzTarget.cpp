#include "kit/io/dwg/DwgFuzzTarget.h"

#include "kit/io/dwg/DwgFile.h"

namespace kit::dwg {

namespace {

int readAll(const uint8_t* data, size_t size, bool verifyChecksums) {
    DwgFile file;
    if (!file.read(data, size, verifyChecksums).ok())
        return 1;
    for (const auto& location : file.objectMap()) {
        DwgObjectRecord record;
        if (!file.openRecord(location, record).ok())
            continue;
        record.readRemainingHandles();
    }
    return 0;
}

}  // namespace

int dwgFuzzOneInput(const uint8_t* data, size_t size) {
    // Once as a user's file would be read, once with checksums ignored so that damaged data reaches
    // the decoders behind them.
    int strict = readAll(data, size, true);
    readAll(data, size, false);
    return strict;
}

}  // namespace kit::dwg
