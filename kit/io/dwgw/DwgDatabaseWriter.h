#pragma once

#include <cstdint>
#include <vector>

#include "kit/db/Db.h"
#include "kit/runtime/OdResult.h"
#include "kit/runtime/OdString.h"

class OdDbDatabase;
class OdDbObject;

// The object type number a DWG file gives the kit class `className` ("AcDbLine" -> 0x13); 0 for
// classes that are written through a class record.
std::uint16_t odDwgFixedTypeOf(const OdString& className);

// Whether a write makes its object records on the kept worker threads or all on the calling thread;
// the file is the same either way.
enum class DwgWriteThreads { kAuto, kOne };

// Writes the whole database as a DWG file image of `version` (2000, 2004, 2007, 2010, 2013 or 2018):
// header variables, classes, every live object in handle order, the object map and the release's
// container. Proxies and data kept as read go back verbatim into the release they came from; into
// another release only the classes of known layout are rewritten, anything else fails the save (as
// do objects read from DXF that have no DWG form) with the reason in `message`. The progress goes to
// the database's host services as the phase "Saving to DWG".
OdResult odDwgWriteDatabase(OdDbDatabase* db, OdDb::DwgVersion version, std::vector<std::uint8_t>& out,
                            OdString* message = nullptr, DwgWriteThreads threads = DwgWriteThreads::kAuto);

// Registers the DWG format with reading (through the DWG reader) and writing, in place of the
// reading-only one; call after odRegisterDwgFormat().
void odRegisterDwgWriteFormat();
