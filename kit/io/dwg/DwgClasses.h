#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/dwg/DwgFileSections.h"
#include "kit/io/dwg/DwgStatus.h"

namespace kit::dwg {

// One class record: the object type numbers >= 500 of a drawing are defined by these.
struct DwgClass {
    uint16_t number = 0;
    uint16_t proxyFlags = 0;
    std::wstring appName;
    std::wstring cppName;
    std::wstring dxfName;
    bool wasProxy = false;
    bool isEntity = false;  // item class id 0x1F2
    uint32_t instanceCount = 0;
};

DwgError readDwgClasses(const DwgFileSections& sections, std::vector<DwgClass>& out);

// One object map entry: an object's handle and where its record starts (file offset for
// R13-R2000, offset in the objects section for 2004+).
struct DwgObjectLocation {
    uint64_t handle = 0;
    uint64_t offset = 0;
};

// Reads the object map; entries come back in map order (ascending handles). With `damagedPages`, a
// damaged page is noted there and stepped over (its objects are lost) instead of failing the read.
DwgError readDwgObjectMap(const DwgFileSections& sections, std::vector<DwgObjectLocation>& out,
                          std::vector<std::string>* damagedPages = nullptr);

// The data start of a header-like container (header variables, classes) whose size word may be
// followed by a high word from 2010 on: the layout whose checksum holds is taken.
// Returns 0 when neither layout fits.
size_t dwgContainerDataStart(const DwgFileSections& sections, const uint8_t* sec, size_t secSize,
                             uint32_t& size);

}  // namespace kit::dwg
