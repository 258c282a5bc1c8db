#pragma once
// A solid, region or body read from a 2013+ drawing keeps its record's own data with the modeler data
// left out: the record says it holds none, and the drawing's data store holds them. The files we write
// carry no data store, so the modeler data go into the record itself, as SAB, the form the record has
// for them.
#include "kit/db/DbKeptData.h"
#include "kit/io/dwg/DwgVersion.h"

namespace kit::dwg {

class DwgBitWriter;

// Appends the kept own data of an object, those of such an entity with its modeler data put in (or,
// kept as DXF groups, its record made from their SAT text).
void dwgAppendKeptData(DwgBitWriter& data, const OdDbProxyData& kept);

// Whether the kept data of `obj` are those of a solid, region or body of 2013 or later, whose layout
// 2013 and 2018 share: they go into either release as they are; or those of one read from DXF, which
// go into R14 and 2000 as the record with its SAT text.
bool dwgKeptModelerDataFits(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version);

}  // namespace kit::dwg
