#pragma once
// A table geometry's own data in the one form its DWG record (the same in every release) and its DXF groups
// both decode to, in stream order: rows, columns and the count of cells, then per cell its flags, width,
// height, a reference and the count of its contents, and per content two corners (3 numbers each), four
// extents and its flags.
#include <vector>

#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"

class OdDbDatabase;

namespace kit::dwg {

class DwgBitWriter;

// The fields from the record's data; false when the data are not that layout to the bit.
bool dwgTableGeometryFieldsFromDwg(const OdDbProxyData& kept, DwgVersion version, std::vector<DwgKeptValue>& out);

// The fields from the DXF groups; false when the groups are not a whole table geometry.
bool dwgTableGeometryFieldsFromDxf(const OdResBuf* groups, std::vector<DwgKeptValue>& out);

// Writes the record's data and its references; false when the fields are not that form.
bool dwgWriteTableGeometryFields(const std::vector<DwgKeptValue>& fields, DwgBitWriter& data, DwgBitWriter& handles);

// The DXF groups (subclass marker on) of the fields, references to objects of `db`.
OdResBufPtr dwgTableGeometryFieldsAsDxf(const std::vector<DwgKeptValue>& fields, OdDbDatabase* db);

}  // namespace kit::dwg
