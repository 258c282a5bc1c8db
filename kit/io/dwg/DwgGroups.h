#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwg/DwgObjectRecord.h"

namespace kit::dwg {

// A (DXF group code, value) item as extended data and XRecords store them; handles are values.
struct DwgGroupHandle {
    uint64_t value = 0;
};
using DwgGroupValue = std::variant<std::monostate, int64_t, double, DwgPoint3, std::wstring,
                                   std::vector<uint8_t>, DwgGroupHandle>;

struct DwgGroup {
    int code = 0;
    DwgGroupValue value;
};

// Decodes the items of one extended-data block (codes come back as DXF codes 1000 ...; the block's
// application is not part of the list). False when an item is malformed; the items decoded so far
// are kept.
bool dwgDecodeEed(const DwgEedBlock& block, DwgVersion version, int codePage, std::vector<DwgGroup>& out);

// Decodes the byte-oriented value list of an XRECORD (`size` bytes read from `r`).
bool dwgDecodeXRecordData(DwgBitReader& r, uint32_t size, std::vector<DwgGroup>& out);

}  // namespace kit::dwg
