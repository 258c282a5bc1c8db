// A DXF file read into a new database, for the tests that compare what DXF and DWG carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace kit::dwg::test {

// The drawing, or null when the file is missing or does not read.
inline OdDbDatabasePtr readDxfFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!loadFile(path, bytes))
        return OdDbDatabasePtr();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    std::string message;
    if (dxf::DxfReadDatabase(db.get(), std::string(bytes.begin(), bytes.end()), message) != eOk)
        return OdDbDatabasePtr();
    return db;
}

}  // namespace kit::dwg::test
