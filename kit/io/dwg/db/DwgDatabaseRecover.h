#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"

namespace kit::dwg {

// Fills `db` from a file taken apart (or the error `e` of taking it apart), as odDwgReadDatabase does.
OdResult readDatabase(OdDbDatabase* db, DwgFile& file, DwgError e, OdDbAuditInfo* audit, OdString* message,
                      DwgReadReport* report, DwgReadThreads threads, const DwgSideBySide& sideBySide);

}  // namespace kit::dwg

// Reads a damaged DWG file image into an empty database, keeping what can be read: pages and sections
// that fail their checks are stepped over, objects the object map does not place are found in the
// object area, entities whose block lost its list of them are given back to it, and the audit mends
// the rest. Every repair is listed in `audit` (errors found and fixed). Fails only when no object of
// the drawing is left (or for a file that is no DWG, a release not read, a password).
OdResult odDwgRecoverDatabase(OdDbDatabase* db, const std::uint8_t* data, std::size_t size, OdDbAuditInfo* audit,
                              OdString* message = nullptr, kit::dwg::DwgReadReport* report = nullptr);
