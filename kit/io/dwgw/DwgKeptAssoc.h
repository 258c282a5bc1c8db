#pragma once
// The objects of the associative framework and of the solids' history (dimension associations, the
// associative networks with their actions, action bodies, action parameters and dependencies, the
// persistent subentity managers, the evaluation graph, the history object and its sweeps), the section
// and detail view styles and the annotative leaders' data for each scale, in the one form their
// DWG record of any release and their DXF groups both decode to: the values in the order of their DXF
// groups, references as handles. So an object read from DWG goes to DXF with its own groups, one read
// from DXF goes into DWG as its record, and one of another release as the record of the release written.
// The kit keeps these objects as proxies of their class; the class is told by the name kept with them.
#include <vector>

#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"

class OdDbObject;

namespace kit::dwg {

class DwgBitWriter;

// Whether `obj` keeps the data of a class filed here.
bool dwgIsKeptAssoc(const OdDbObject* obj);

// Whether `obj` keeps the data of a class filed here in a form that decodes (DXF of 2000, for one, gives
// the view styles no colours: those groups make no record).
bool dwgKeptAssocIsConvertible(const OdDbObject* obj);

// The fields from the kept data: the DWG record of its release, or the DXF groups (subclass marker
// on); false when the data are not the class's layout to the bit (or group for group).
bool dwgKeptAssocFields(const OdDbObject* obj, const OdDbProxyData& kept, std::vector<DwgKeptValue>& out);

// Writes the record's data (texts into the string stream attached to `data` from 2007 on) and its
// references for `version`; false when the fields are not the class's form or hold what a record of
// that release cannot say.
bool dwgWriteKeptAssocFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                             DwgVersion version, DwgBitWriter& data, DwgBitWriter& handles);

// Whether the kept data decode and go into a record of `version`.
bool dwgKeptAssocWritesInto(const OdDbObject* obj, DwgVersion version);

// The DXF groups (subclass marker on) of the kept data as DXF of `dxfRelease` gives them (kDHL_Unknown:
// of the data's own release), which decides the version stamps; null when they do not decode.
OdResBufPtr dwgKeptAssocAsDxf(const OdDbObject* obj, const OdDbProxyData& kept, OdDb::DwgVersion dxfRelease);

}  // namespace kit::dwg
