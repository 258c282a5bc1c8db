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

// Writes the whole database as a DWG file image of `version` (2000/AC1015 for now): header variables,
// classes, every live object in handle order, the object map and the second header. Proxies go back
// with their data verbatim; data kept from another release cannot be written and fails the save.
OdResult odDwgWriteDatabase(OdDbDatabase* db, OdDb::DwgVersion version, std::vector<std::uint8_t>& out,
                            OdString* message = nullptr);

// Registers the DWG format with reading (through the DWG reader) and writing, in place of the
// reading-only one; call after odRegisterDwgFormat().
void odRegisterDwgWriteFormat();
