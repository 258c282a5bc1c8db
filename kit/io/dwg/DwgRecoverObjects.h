#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/io/dwg/DwgClasses.h"
#include "kit/io/dwg/DwgFileSections.h"

namespace kit::dwg {

// The object records that lie in bytes [from, to) of the object area, found without the object map:
// a record is taken where its size, its checksum and its handle hold and it opens; the search steps
// over a record found and byte by byte through anything else. Ascending offsets.
std::vector<DwgObjectLocation> scanDwgObjectRecords(const DwgFileSections& sections,
                                                    const std::vector<DwgClass>& classes, size_t from, size_t to);

// Where the records of the object area may lie: from 2004 on the whole objects section after its
// leading word; before, the part of the file between the classes and the object map.
void dwgObjectRecordSpan(const DwgFileSections& sections, size_t& from, size_t& to);

}  // namespace kit::dwg
