#pragma once

#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/ge/GeVector3d.h"

// The object coordinate system of planar entities: X axis by the drawing formats' arbitrary-axis rule.
OdGeVector3d odDbOcsXAxis(const OdGeVector3d& normal);
// OCS -> WCS for a normal (origin at the WCS origin), and the inverse.
OdGeMatrix3d odDbOcsToWcs(const OdGeVector3d& normal);
OdGeMatrix3d odDbWcsToOcs(const OdGeVector3d& normal);
// A normal of unit length; a zero one becomes Z.
OdGeVector3d odDbSafeNormal(const OdGeVector3d& normal);
