#pragma once
// The data store of 2013 and later files (section AcDb:AcDsPrototype_1b): records of data kept apart from
// their objects, above all the modeler data (SAB) of solids, regions and bodies, each under the handle of
// its object.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit::dwg {

struct DwgDataStorageRecord {
    std::uint64_t handle = 0;
    const std::uint8_t* data = nullptr;  // into the section's bytes
    std::size_t size = 0;
};

// The records of the store whose data is modeler data in the binary form; a damaged store gives the
// records it could trust, never a read past its bytes.
std::vector<DwgDataStorageRecord> dwgModelerDataRecords(const std::uint8_t* data, std::size_t size);

}  // namespace kit::dwg
