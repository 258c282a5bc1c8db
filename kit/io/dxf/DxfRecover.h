#pragma once
// The recovering read of DXF files: what a damaged or unusual file still holds, where the strict read
// (DxfDatabaseIo.h) stops at the first fault. The groups are read leniently (padded codes and values,
// mixed line ends, unreadable groups skipped), the records put back into the sections and tables they
// belong to, blocks named and closed, and the database built from that is audited and mended. Every
// repair is listed with the line and handle it concerns.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/dxf/DxfDocument.h"
#include "kit/runtime/OdResult.h"

class OdDbDatabase;
class OdDbAuditInfo;

namespace dxf {

struct TDxfRepair {
    std::size_t line = 0;  // ASCII line (or binary offset) of the group or record concerned; 0: the drawing
    std::string handle;    // the record's handle, when it has one
    std::string what;      // what was found
    std::string done;      // what was done about it
};

// Reads `data` leniently into a document the strict database reader takes. False (with `message`) only
// for data that holds no DXF groups at all.
bool DxfRecoverDocument(std::string_view data, CDxfDocument& doc, std::vector<TDxfRepair>& repairs,
                        std::string& message);

// Fills an empty database with what `data` holds. Repairs go to `audit` (when given) as errors found and
// fixed, and to `repairs`; the database is audited with fixing afterwards, so that a later audit finds
// nothing left to repair. Fails only when nothing of a drawing could be read.
OdResult DxfRecoverDatabase(OdDbDatabase* db, std::string_view data, std::string& message, OdDbAuditInfo* audit,
                            std::vector<TDxfRepair>* repairs = nullptr);

}  // namespace dxf
