#pragma once
// Solids, regions and bodies are written as their own records in every release, made from whatever
// form their modeler data were kept in: the SAT text or SAB of a DXF file, the record of a DWG file of
// another release, or one of 2013 on whose modeler data were in the drawing's data store. The files we
// write carry no data store, so the modeler data always go into the record itself.
#include "kit/db/DbKeptData.h"
#include "kit/io/dwg/DwgVersion.h"

namespace kit::dwg {

class DwgBitWriter;

// Whether `obj` is a solid, region or body whose record for `version` is made here rather than copied
// as it was read: one read from DXF, from a DWG file of another release, or with its modeler data in
// the data store.
bool dwgMakesModelerRecord(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version);

// That record's own data and references for `version`: the modeler data (SAB from 2013 on, and from 2004
// where they are kept as SAB; else SAT text, of the modeler release the release's files hold where it was
// of a newer one), the wireframe the record was read with where its layout fits the release
// (else the empty one the CAD program's files hold), and the fields of the later releases (materials, the
// history of a 3-D solid, the revision of the modeler data) as kept or empty.
void dwgWriteModelerRecord(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version, DwgBitWriter& data,
                           DwgBitWriter& handles);

}  // namespace kit::dwg
