#pragma once
// Multileader styles, table styles, visual styles, the sun, lights and raster variables in the form their
// DWG record and their DXF groups both decode to, so that an object kept in either goes to DXF as its own
// record and into another release as that release's record. The fields are those of the layout the data
// are of (visual styles have two: fixed fields up to 2007, a list of properties from 2010 on; the others
// one), in the order of their DXF groups; fields a release does not store take the values newer files
// give them.
#include <vector>

#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"

class OdDbDatabase;
class OdDbObject;

namespace kit::dwg {

class DwgBitWriter;

// Whether `obj` is of a class filed here (the kit's multileader, table and visual styles, the sun, lights,
// raster variables, and render materials, which DwgKeptMaterial files).
bool dwgIsKeptStyle(const OdDbObject* obj);

// Whether the style's kept data decode to its fields: DXF groups of the form known, or DWG data of a
// release whose layout is known.
bool dwgKeptStyleIsConvertible(const OdDbObject* obj);

// Whether records of `version` have the layout of the style's data: table styles have the older form up
// to 2007 and a record of cell styles from 2010 on, and go into a release of the other form where that
// form holds the whole style (DwgKeptTableStyle); visual styles of 2007
// and before go into those releases, lists of properties into 2010 on; the sun, lights and materials
// have records in every release, but go whole into one that cannot hold their values (a true colour
// before 2004, a material's values of 2007 before 2007).
bool dwgKeptStyleHasLayoutIn(const OdDbObject* obj, DwgVersion version);

// The fields from the record's data of `version`, texts before 2007 in `codePage`; false when the
// data are not the layout to the bit, or the release has none known.
bool dwgKeptStyleFieldsFromDwg(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version,
                               int codePage, std::vector<DwgKeptValue>& out);

// The fields from the DXF groups (subclass marker on); references by name are looked up in `db`.
bool dwgKeptStyleFieldsFromDxf(const OdDbObject* obj, const OdResBuf* groups, OdDbDatabase* db,
                               std::vector<DwgKeptValue>& out);

// Writes the record's data and references for `version`; false when the fields are not that form or
// the release has no layout known.
bool dwgWriteKeptStyleFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                             DwgVersion version, DwgBitWriter& data, DwgBitWriter& handles);

// The fields as a record of `version` keeps them: what it does not store has its default (the class
// version, which a record says by its layout, excepted); false when the fields are not that form.
bool dwgKeptStyleFieldsAsStoredIn(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                                  DwgVersion version, std::vector<DwgKeptValue>& out);

// The DXF groups (subclass marker on) of the fields as the CAD program writes them for data of
// `version`: groups of what that release does not store are left out, and so are references to nothing.
OdResBufPtr dwgKeptStyleFieldsAsDxf(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                                    DwgVersion version, OdDbDatabase* db);

}  // namespace kit::dwg
