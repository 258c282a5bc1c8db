#pragma once
// Objects of the classes the kit models from DXF alone (no DWG layout of theirs is known) go into DWG
// files the way proxies read from DXF do: in a proxy record that names their class and carries their
// DXF groups. A reader that knows the class takes them from there; ours keeps them as such proxies,
// and a DXF written from those gives the objects back.

#include "kit/db/DbObject.h"

namespace kit::dwg {

// Whether objects of the class of `obj` are written through a stand-in (see dwgDxfFormStandIn()).
bool dwgWritesThroughDxfForm(const OdDbObject* obj);

// A proxy outside the drawing that stands for `obj` in the file: the entity's common properties, the
// object's extended data, reactors and extension dictionary, and as its data the DXF groups of the
// object's own part (from its class's subclass marker on) as DXF of `version` gives them.
OdDbObjectPtr dwgDxfFormStandIn(const OdDbObject* obj, OdDb::DwgVersion version);

}  // namespace kit::dwg
