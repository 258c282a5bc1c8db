#pragma once

#include <cstdint>
#include <vector>

#include "kit/io/dwg/DwgClasses.h"
#include "kit/io/dwg/DwgVersion.h"

namespace kit::dwg {

// The object map: (handle, location) pairs sorted by handle in pages of at most 2032 bytes, each
// starting afresh from handle and location 0, closed by the empty page.
std::vector<uint8_t> dwgWriteObjectMap(std::vector<DwgObjectLocation> entries);

// A header-like container: start sentinel, RL size, the data bytes, CRC, end sentinel (R13-R2004).
std::vector<uint8_t> dwgWriteContainer(const uint8_t start[16], const std::vector<uint8_t>& data);

// The classes section of an R2000 file.
std::vector<uint8_t> dwgWriteClassesR2000(const std::vector<DwgClass>& classes, int codePage);

// The parts of an R2000 file; the writer places them and fills in the locators.
struct DwgR2000Parts {
    int codePage = 30;
    std::vector<uint8_t> headerVars;  // the bit-coded variables (without sentinels, size or CRC)
    int measurement = 0;              // MEASUREMENT (0 English, 1 metric), kept in the template part
    std::vector<DwgClass> classes;
    // Object records (size prefix to CRC) with their handles, in the order they go into the file.
    struct Record {
        uint64_t handle = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<Record> objects;
    // The second header's handles: 0 HANDSEED, 1-10 the table controls (block, layer, style,
    // linetype, view, UCS, viewport, appid, dimstyle, VX), 11 named objects, 12 MLINESTYLE and 13
    // GROUP dictionaries.
    uint64_t rootHandles[14] = {};
};

// Lays out a whole R2000 (AC1015) file.
std::vector<uint8_t> dwgWriteFileR2000(const DwgR2000Parts& parts);

}  // namespace kit::dwg
