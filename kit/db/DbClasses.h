#pragma once

#include <vector>

#include "kit/db/DbObject.h"

// The database classes of the kit. odDbInitializeClasses registers them all in the class registry (so
// they can be made by name); it may be called more than once. Readers find the class of a DXF record
// type with odDbClassByDxfName.
void odDbInitializeClasses();
void odDbUninitializeClasses();
const std::vector<OdRxClass*>& odDbClasses();
// The class whose DXF name is dxfName (case-insensitive), or null when the kit does not model it.
OdRxClass* odDbClassByDxfName(const OdString& dxfName);
// A new object of that class, or null.
OdDbObjectPtr odDbCreateObjectByDxfName(const OdString& dxfName);
// Whether the kit knows the DWG layout of the class's own data. Objects of the classes it models from DXF
// alone (arc-aligned and remote texts) stay what DWG files make of classes the kit does not model.
bool odDbClassHasDwgLayout(const OdRxClass* cls);
