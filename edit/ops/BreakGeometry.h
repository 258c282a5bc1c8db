// Breaking a line or an arc at a point with a signed gap: which pieces remain (the first stays in the
// entity, the second goes into a copy, none means the gap covers the entity), and writing that into
// the drawing as one undo step that the view hears about.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "kit/db/DbArc.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/ge/GePoint3d.h"

class ICadViewWndBase;

struct TBreakPlan {
    enum Kind { kNothing, kErase, kPieces };
    Kind kind = kNothing;
    // Line pieces as (start, end); arc pieces as (start angle, end angle) in x and y of a point.
    std::vector<std::pair<OdGePoint3d, OdGePoint3d>> linePieces;
    std::vector<std::pair<double, double>> arcPieces;
};

// The gap runs |x| along the entity from P: toward its end for x > 0, toward its start for x < 0; a
// gap of at most 1e-10 cuts the entity in two at P.
TBreakPlan PlanLineBreak(const OdGePoint3d& s, const OdGePoint3d& e, const OdGePoint3d& p, double x);
// a0, a1: the arc's start and end angles; theta: P's angle about the centre; atStart / atEnd: P is the
// arc's start or end point.
TBreakPlan PlanArcBreak(double a0, double a1, double radius, double theta, bool atStart, bool atEnd, double x);

// The angle of p about the arc's centre, from the arc's own reference direction, counterclockwise
// about its normal, in [0, 2 pi).
double ArcAngleOf(const OdDbArc* arc, const OdGePoint3d& p);

// Applies the plan as one recorded change; true when there was nothing to do or the change stayed.
// The view (when given) is told which entities changed, so the drawing counts as modified.
bool BreakLine(OdDbLine* line, const OdGePoint3d& p, double x, ICadViewWndBase* view);
bool BreakArc(OdDbArc* arc, const OdGePoint3d& p, double x, ICadViewWndBase* view);

// One segment of a lightweight polyline in its own plane: a line, or an arc by its bulge.
struct TPolySegment {
    OdGePoint2d start, end;
    double bulge = 0;
    double Length() const;
    // The point at distance t from the start and the two parts split there (t inside the segment).
    OdGePoint2d PointAt(double t) const;
    TPolySegment Part(double from, double to) const;
};

// A bulged segment as its circle: centre, radius, the start point's angle and the signed sweep
// (positive counter-clockwise in the polyline's plane).
struct TPolyArc {
    OdGePoint2d centre;
    double radius = 0, startAngle = 0, sweep = 0;
};
TPolyArc PolySegmentArc(const TPolySegment& s);

// The polyline's segments in vertex order (a closed one round to its first vertex), degenerate ones
// left out.
std::vector<TPolySegment> CollectPolySegments(const OdDbPolyline* pline);
// The chain's pieces that remain when the gap of x from p is taken out: before and after the gap
// (either may be empty); erase when the gap covers it all; nothing when the gap lies outside.
struct TPolyBreakPlan {
    TBreakPlan::Kind kind = TBreakPlan::kNothing;
    std::vector<TPolySegment> before, after;
};
TPolyBreakPlan PlanPolylineBreak(const std::vector<TPolySegment>& chain, const OdGePoint2d& p, double x);
// The pieces are open polylines: the polyline itself keeps the first, a copy takes the second.
bool BreakPolyline(OdDbPolyline* pline, const OdGePoint3d& p, double x, ICadViewWndBase* view);
