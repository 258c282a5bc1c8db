#pragma once
// The drawing's list of its field objects (FIELDLIST, under ACAD_FIELDLIST in the named objects) in the
// one form its DWG record and its DXF groups both decode to: the number of fields, a flag, then each
// field's reference as its DWG reference code and the handle it names. The record has the same layout
// in every release, so a list kept in any form goes into any release as its own record.
#include <vector>

#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"

namespace kit::dwg {

class DwgBitWriter;

// Whether `obj` is a field list the kit keeps as read (a proxy of that class).
bool dwgIsFieldList(const OdDbObject* obj);

// Whether its kept data decode to the fields: a record of any release to its last bit and reference,
// or DXF groups of the form below (or with the references after the second marker and no count).
bool dwgFieldListIsConvertible(const OdDbObject* obj);

bool dwgFieldListFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept,
                                std::vector<DwgKeptValue>& out);

// Writes the record's data and references; false when the fields are not a whole field list.
bool dwgWriteFieldListFields(const std::vector<DwgKeptValue>& fields, DwgBitWriter& data,
                             DwgBitWriter& handles);

// The DXF groups of a list kept from DWG: AcDbIdSet, the count (90), the flag (90), a 330 for each
// field, then AcDbFieldList; null when the data do not decode.
OdResBufPtr dwgFieldListAsDxf(const OdDbObject* obj, const OdDbProxyData& kept);

}  // namespace kit::dwg
