// The edges of a hatch loop as 2-D curves, so a boundary can be measured (or walked) with the
// geometry library: lines, circular and elliptic arcs (clockwise ones as DXF keeps them, by their
// complementary angles) and splines.
#pragma once

#include "kit/db/DbHatch.h"
#include "kit/ge/GeCurve2d.h"

// The curve of one edge, running from its start to its end; null for an edge that makes no curve (a
// spline with neither valid control points nor two fit points).
OdGeCurve2dPtr odDbHatchEdgeCurve(const OdDbHatch::Edge& edge);

// The curves of an edge loop in loop order; edges that make no curve are left out. A polyline loop
// gives no curves.
OdGeCurve2dPtrArray odDbHatchLoopCurves(const OdDbHatch::Loop& loop);
