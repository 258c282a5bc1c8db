#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/dwg/DwgVersion.h"

class OdDbObject;

namespace kit::dwg {

// The neighbours of an entity in its block's chain (0 at the ends).
struct DwgEntityLinks {
    uint64_t prev = 0;
    uint64_t next = 0;
};

// Writes one object record of an R2000 (AC1015) file: the size, the record body (type, data size,
// handle, extended data, the common object or entity data, the class's own rows through its field
// table, then the handle stream) and the CRC. Proxies and objects kept as read go back with their
// data verbatim when they were read from the same release.
class DwgObjectWriter {
public:
    explicit DwgObjectWriter(DwgVersion version = DwgVersion::R2000, int codePage = 30)
        : m_version(version), m_codePage(codePage) {}

    // Appends the record of `obj` under object type `type` to `out`; false (with `error`) when the
    // object cannot be written in this release. An entity with `links` names its neighbours; one
    // without says it has none (it then must follow its predecessor in handle order).
    bool write(const OdDbObject* obj, uint16_t type, std::vector<uint8_t>& out, std::string& error,
               const DwgEntityLinks* links = nullptr) const;

private:
    DwgVersion m_version;
    int m_codePage;
};

// The file's lineweight index (0-31) of a DXF lineweight value (-1 BYLAYER, -2 BYBLOCK, -3 default).
uint8_t dwgLineweightIndex(int lineweight);

}  // namespace kit::dwg
