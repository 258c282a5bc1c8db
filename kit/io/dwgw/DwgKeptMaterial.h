#pragma once
// Render materials in the form their DWG record (one layout, ending early before 2007) and their DXF
// groups both decode to: the colours, the maps and the lighting values in the order of their DXF
// groups, a map's file name where it names one. Only materials whose every value has a DXF group, or has
// the one value the files seen give it, decode: the others (a procedural map) stay whole, as proxies.
#include <vector>

#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"

class OdDbObject;

namespace kit::dwg {

class DwgBitWriter;

// Whether `obj` is a render material.
bool dwgIsKeptMaterial(const OdDbObject* obj);

// Whether a record of `version` holds all of the fields: releases before 2007 store none of what 2007
// added (translucence, reflectivity, the illumination model, the channel flags, ...).
bool dwgKeptMaterialFitsIn(const std::vector<DwgKeptValue>& fields, DwgVersion version);

// The fields from the record's data of `version`, texts before 2007 in `codePage`; false when the data
// are not the layout to the bit, or hold a value whose DXF form is not known.
bool dwgKeptMaterialFieldsFromDwg(const OdDbProxyData& kept, DwgVersion version, int codePage,
                                  std::vector<DwgKeptValue>& out);

// The fields from the DXF groups (subclass marker on); false on a group the layout has no place for.
bool dwgKeptMaterialFieldsFromDxf(const OdResBuf* groups, std::vector<DwgKeptValue>& out);

// Writes the record's data for `version`; false when the fields are not that form or the release's
// record cannot hold them.
bool dwgWriteKeptMaterialFields(const std::vector<DwgKeptValue>& fields, DwgVersion version, DwgBitWriter& data);

// The DXF groups (subclass marker on) as the CAD program writes them: values at their defaults are left
// out, and so is a map's matrix that is the identity.
OdResBufPtr dwgKeptMaterialFieldsAsDxf(const std::vector<DwgKeptValue>& fields);

}  // namespace kit::dwg
