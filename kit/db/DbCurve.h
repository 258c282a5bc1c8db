#pragma once

#include <memory>
#include <vector>

#include "kit/db/DbEntity.h"

class OdGeCurve3d;

class OdDbCurve;
using OdDbCurvePtr = OdSmartPtr<OdDbCurve>;

// An entity that is a curve: parameter, point and distance queries. Classes answer eNotApplicable
// for queries their kind of curve has no answer to.
class OdDbCurve : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbCurve);

    OdDbCurve() = default;

    virtual bool isClosed() const { return false; }
    virtual bool isPeriodic() const { return false; }
    virtual OdResult getStartParam(double& param) const;
    virtual OdResult getEndParam(double& param) const;
    virtual OdResult getStartPoint(OdGePoint3d& p) const;
    virtual OdResult getEndPoint(OdGePoint3d& p) const;
    virtual OdResult getPointAtParam(double param, OdGePoint3d& p) const;
    virtual OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const;
    virtual OdResult getDistAtParam(double param, double& dist) const;
    virtual OdResult getParamAtDist(double dist, double& param) const;
    virtual OdResult getFirstDeriv(double param, OdGeVector3d& d) const;
    virtual OdResult getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest,
                                       bool extend = false) const;
    virtual OdResult getArea(double& area) const;
    // The curve as a geometry curve (line segment, circular or elliptic arc, NURBS, or a composite for
    // polylines) in world coordinates.
    virtual OdResult getOdGeCurve(std::unique_ptr<OdGeCurve3d>& curve) const;
    // Edits. The curve cut at parameters (inside it, any order) into curves of its own kind with its
    // properties, not in a database: n cuts give n + 1 pieces, or n on a closed curve.
    virtual OdResult getSplitCurves(const std::vector<double>& params, OdRxObjectPtrArray& pieces) const;
    OdResult getSplitCurvesAtPoints(const OdGePoint3dArray& points, OdRxObjectPtrArray& pieces) const;
    // The curves at a distance to one side (positive: to the right of the direction, seen down the
    // normal; outwards for circles and arcs); a side that vanishes gives nothing.
    virtual OdResult getOffsetCurves(double distance, OdRxObjectPtrArray& offsets) const;
    // Takes in a curve that continues this one at one of its ends (lines in line, arcs on the same
    // circle, polylines with lines, arcs and polylines); eInvalidInput when they do not join.
    virtual OdResult joinEntity(const OdDbCurve* other);
    // Takes in as many of the others as join it, in whatever order they meet it (each joined one may
    // let another join); their indices in joinedIndices. eInvalidInput when none joins.
    OdResult joinEntities(const std::vector<const OdDbCurve*>& others, std::vector<int>& joinedIndices);
    // In terms of the above.
    OdResult getDistAtPoint(const OdGePoint3d& p, double& dist) const;
    OdResult getPointAtDist(double dist, OdGePoint3d& p) const;
    OdResult getLength(double& length) const;
};

// Break: the curve without the part between two points on it (a closed curve keeps the part running
// counter-clockwise from the second point back to the first).
// One segment of a polyline (light, old-style 2-D or 3-D) as a curve of its own, in the same coordinates:
// a one-segment light polyline (keeping its bulge and widths) or a line. Null for other curves, an index
// outside the polyline, or a segment without length.
OdDbCurvePtr odDbPolylineSegment(const OdDbCurve* curve, unsigned index);
OdResult odDbBreakCurve(const OdDbCurve* curve, const OdGePoint3d& first, const OdGePoint3d& second,
                        OdRxObjectPtrArray& pieces);
// Join as a user asks for it: the curves (lines, arcs, elliptical arcs, splines, light and old-style 2-D
// polylines) gathered into chains that meet end to end, each chain one new curve with the properties of
// its first: lines in line stay a line, arcs of one circle an arc (a circle when they close it), and
// lines, arcs and polylines in one plane become a light polyline. Curves that meet nothing come back
// as copies of their own. eDegenerateGeometry for a curve of no size, eNotApplicable for another kind.
OdResult odDbJoinCurves(const std::vector<const OdDbCurve*>& curves, OdRxObjectPtrArray& joined);
// Trim to a point: the piece on the side of keep of the point at, as a new curve.
OdResult odDbTrimCurveToPoint(const OdDbCurve* curve, const OdGePoint3d& at, const OdGePoint3d& keep,
                              OdDbCurvePtr& result);
