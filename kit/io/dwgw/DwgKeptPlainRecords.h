#pragma once
// Records of a plain layout that the kit keeps as read: PDF, DWF and DGN underlays and their definitions,
// subdivision meshes and helixes. Their DWG data are a fixed run of numbers, points and texts with
// counted lists of points and numbers (a helix's spline of control points as a SPLINE's record holds
// it), their references a fixed few, and their DXF groups one group per value, so one table per class
// serves both ways: the DWG data of any release and the DXF groups decode to the same fields, and those
// fields give the DWG record of any release and the DXF record. Data that do not decode to the bit, and
// groups the table has no place for, are not this form: such objects stay whole (proxies). The class is
// told by the DXF name kept with it.
#include <vector>

#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"

class OdDbDatabase;
class OdDbObject;

namespace kit::dwg {

class DwgBitWriter;

// Whether `obj` keeps the data of a class filed here.
bool dwgIsKeptPlainRecord(const OdDbObject* obj);

// The class record's name of such an object (AcDbPdfReference, ...), for one read from a DXF file that
// gave no class record for it; null for other objects.
const wchar_t* dwgKeptPlainRecordClassName(const OdDbObject* obj);

// The fields from the kept data: the DWG record of its release (all of its data, texts and references
// accounted for), or the DXF groups (subclass marker on; every group accounted for); false otherwise.
bool dwgKeptPlainRecordFields(const OdDbObject* obj, const OdDbProxyData& kept,
                              std::vector<DwgKeptValue>& out);

// Writes the record's data and references in the form of the writers' release (the layout is that of
// every release; only a normal's short form is newer than R14); false when the fields are not the
// class's form.
bool dwgWriteKeptPlainRecordFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                                   DwgBitWriter& data, DwgBitWriter& handles);

// The DXF groups (subclass marker on) of the fields, references into `db`; null when they are not the
// class's form.
OdResBufPtr dwgKeptPlainRecordFieldsAsDxf(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                                          OdDbDatabase* db);

}  // namespace kit::dwg
