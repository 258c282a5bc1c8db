#pragma once
// A multiline's own data in the one form its DWG record and its DXF groups both decode to, so that a
// multiline kept in either goes into any release as a multiline: scale, justification, base point (3),
// normal (3), flags, number of lines, number of vertices, then per vertex its position, direction and
// miter (9 numbers) and per line the count and values of its segment parameters and of its area-fill
// parameters; last its style's handle.
#include <vector>

#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"

namespace kit::dwg {

class DwgBitWriter;

// The fields from the record's data of `version` (the layout is the same in every release); false
// when the data are not that layout to the bit.
bool dwgMlineFieldsFromDwg(const OdDbProxyData& kept, DwgVersion version, std::vector<DwgKeptValue>& out);

// The fields from the DXF groups after the subclass marker; false when the groups are not a whole
// multiline (counts that do not match their items, no style).
bool dwgMlineFieldsFromDxf(const OdResBuf* groups, std::vector<DwgKeptValue>& out);

// Writes the record's data and its style reference; false when the fields are not that form.
bool dwgWriteMlineFields(const std::vector<DwgKeptValue>& fields, DwgBitWriter& data, DwgBitWriter& handles);

// The DXF groups (subclass marker on) of the fields, the style named `styleName`.
OdResBufPtr dwgMlineFieldsAsDxf(const std::vector<DwgKeptValue>& fields, const OdString& styleName,
                                const OdDbObjectId& styleId);

}  // namespace kit::dwg
