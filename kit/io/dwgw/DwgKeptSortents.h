#pragma once
// The draw order of a block's entities (SORTENTSTABLE) in the one form its DWG record and its DXF groups
// both decode to: the block's handle, the number of entries, then per entry the entity's handle and the
// sort handle it is drawn by. The kit keeps the table as a proxy of its class; the class is told by the
// name kept with it.
#include <vector>

#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"

class OdDbObject;

namespace kit::dwg {

class DwgBitWriter;

// Whether `obj` keeps the data of a draw-order table.
bool dwgIsKeptSortents(const OdDbObject* obj);

// The fields from the kept data: the DWG record of its release, or the DXF groups (subclass marker on);
// false when the data are not that layout to the bit (or group for group).
bool dwgKeptSortentsFields(const OdDbProxyData& kept, std::vector<DwgKeptValue>& out);

// Writes the record's data and references, the same in every release; false when the fields are not
// that form.
bool dwgWriteKeptSortentsFields(const std::vector<DwgKeptValue>& fields, DwgBitWriter& data,
                                DwgBitWriter& handles);

// The DXF groups (subclass marker on) of the fields, references into `db`.
OdResBufPtr dwgKeptSortentsFieldsAsDxf(const std::vector<DwgKeptValue>& fields, OdDbDatabase* db);

}  // namespace kit::dwg
