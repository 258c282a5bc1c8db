#pragma once
// A table's own data in the one form its DWG record and its DXF groups all decode to: its DXF groups
// from the block reference's subclass marker on in the form of DXF 2007, each as its code followed by its
// value (a point as three groups of their own, a reference by its handle); a record of 2010 on gives its
// cells from its content. Written as the record of R13 to 2007 or as DXF groups.
#include <vector>

#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"

namespace kit::dwg {

class DwgBitWriter;

// Whether a table's kept data are of a form we decode: DXF groups, or a record of R13 to 2018.
bool dwgTableIsConvertible(const OdDbObject* obj);

// Whether a table can be written as the table record of `version`: up to 2007 any table, from 2010 on
// one read from a record of those releases.
bool dwgTableRecordFits(const OdDbObject* obj, DwgVersion version);

// The fields from the record's data or from the DXF groups the table was read with;
// false when they are neither, or do not decode to their end.
bool dwgTableFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out);

// Writes the record's data of `version` and its references; false when the fields are not a whole
// table (counts that do not match their cells, overrides without their values) or the release has
// no table record of this form.
bool dwgWriteTableFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields, DwgVersion version,
                         DwgBitWriter& data, DwgBitWriter& handles);

// The DXF groups of a table kept from DWG, its text styles named; null when the data do not decode.
OdResBufPtr dwgTableAsDxf(const OdDbObject* obj, const OdDbProxyData& kept);

// A table's content as its own object (R13 on): its fields are the groups from its first marker on, as
// DXF gives them and as the layout of its record walks them (the cells' geometry with them when read
// from DWG), its values in the form of the release they come from (before 2007 type and data alone).
bool dwgIsTableContent(const OdDbObject* obj);
bool dwgTableContentIsConvertible(const OdDbObject* obj);
// Whether the content's values go into a record of `version`: any into the records of 2007 on, into
// earlier ones those that hold nothing beyond their type and data.
bool dwgTableContentRecordFits(const OdDbObject* obj, DwgVersion version);
bool dwgTableContentFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out);
bool dwgWriteTableContentFields(const std::vector<DwgKeptValue>& fields, DwgVersion version, DwgBitWriter& data,
                                DwgBitWriter& handles);
// The fields as a file of `version` keeps them: values of 2018's form get the flags and shown texts of
// the records of 2007 to 2013 there (and general values no data), values go into the form of the
// release's records (or stay as they are where they go whole as a proxy); false when they are no content.
bool dwgTableContentFieldsAsStoredIn(const std::vector<DwgKeptValue>& fields, DwgVersion version,
                                     std::vector<DwgKeptValue>& out);
// The DXF groups of a content kept from DWG; null when the data do not decode.
OdResBufPtr dwgTableContentAsDxf(const OdDbObject* obj, const OdDbProxyData& kept);

// A cell style map (a proxy of the kit, CELLSTYLEMAP): its fields are its groups from its marker on, as
// DXF gives them and as the layout of its record walks them; one layout in every release from R13 on.
bool dwgIsCellStyleMap(const OdDbObject* obj);
// Whether its kept data decode: DXF groups, or a record of any release.
bool dwgCellStyleMapIsConvertible(const OdDbObject* obj);
bool dwgCellStyleMapFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out);
bool dwgWriteCellStyleMapFields(const std::vector<DwgKeptValue>& fields, DwgVersion version, DwgBitWriter& data,
                                DwgBitWriter& handles);
// The DXF groups of a map kept from DWG; null when the data do not decode.
OdResBufPtr dwgCellStyleMapAsDxf(const OdDbObject* obj, const OdDbProxyData& kept);

// A data table (a proxy of the kit, DATATABLE): its fields are its groups from its marker on, as DXF
// gives them and as the layout of its record walks them; one layout in every release.
bool dwgIsDataTable(const OdDbObject* obj);
// Whether its kept data decode: DXF groups, or a record whose columns are of the kinds we know.
bool dwgDataTableIsConvertible(const OdDbObject* obj);
bool dwgDataTableFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out);
bool dwgWriteDataTableFields(const std::vector<DwgKeptValue>& fields, DwgVersion version, DwgBitWriter& data,
                             DwgBitWriter& handles);
// The DXF groups of a data table kept from DWG; null when the data do not decode.
OdResBufPtr dwgDataTableAsDxf(const OdDbObject* obj, const OdDbProxyData& kept);

// A table style's record of 2010 on as its fields: the groups its layout walks (DwgTableContent.h), from
// the style's marker on; false for other data or data that do not decode to their end.
bool dwgTableStyleRecordFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept,
                                       std::vector<DwgKeptValue>& out);
// Writes such fields as the record of `version` (2010 on); false when they are no such record.
bool dwgWriteTableStyleRecordFields(const std::vector<DwgKeptValue>& fields, DwgVersion version,
                                    DwgBitWriter& data, DwgBitWriter& handles);

}  // namespace kit::dwg
