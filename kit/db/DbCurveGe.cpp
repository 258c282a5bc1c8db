// Database curves as geometry curves, and the snap points of entities.
#include <cmath>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbPoint.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbText.h"
#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/ge/GeEllipArc3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeNurbCurve3d.h"

namespace {

// The normal is made usable first, because both the plane of the arc and its zero direction come
// from it. Angle 0 lies on the OCS X axis of that normal, the same convention the quadrant snaps
// below use.
std::unique_ptr<OdGeCurve3d> arcCurve(const OdGePoint3d& c, const OdGeVector3d& normal, double r,
                                      double start, double end) {
    OdGeVector3d n = odDbSafeNormal(normal);
    return std::make_unique<OdGeCircArc3d>(c, n, odDbOcsXAxis(n), r, start, end);
}

// Pieces of an exploded curve, chained.
OdResult compositeOf(const OdDbEntity* ent, std::unique_ptr<OdGeCurve3d>& curve) {
    // The pieces are fresh objects held only here. The result is built from geometry curves made
    // out of them, and `curve` is assigned only on success.
    OdRxObjectPtrArray pieces;
    OdResult res = ent->explode(pieces);
    if (res != eOk)
        return res;
    OdGeCurve3dPtrArray list;
    for (auto& piece : pieces) {
        OdDbCurvePtr c = OdDbCurve::cast(piece);
        std::unique_ptr<OdGeCurve3d> g;
        // A piece that is no curve casts to null, and one without a geometry curve reports an
        // error. Both are passed over, so the chain can hold fewer parts than the explode gave.
        if (c && c->getOdGeCurve(g) == eOk)
            list.emplace_back(std::move(g));
    }
    if (list.empty())
        return eDegenerateGeometry;
    curve = std::make_unique<OdGeCompositeCurve3d>(list);
    return eOk;
}

}  // namespace

// Tries one entity class after another and builds the matching geometry curve. The caller's
// `curve` is replaced only when eOk is returned; a curve class without a branch here gives
// eNotApplicable, and one whose parts yield nothing gives eDegenerateGeometry.
OdResult OdDbCurve::getOdGeCurve(std::unique_ptr<OdGeCurve3d>& curve) const {
    if (auto* line = dynamic_cast<const OdDbLine*>(this)) {
        curve = std::make_unique<OdGeLineSeg3d>(line->startPoint(), line->endPoint());
        return eOk;
    }
    if (auto* circle = dynamic_cast<const OdDbCircle*>(this)) {
        curve = arcCurve(circle->center(), circle->normal(), circle->radius(), 0.0, 6.283185307179586);
        return eOk;
    }
    if (auto* arc = dynamic_cast<const OdDbArc*>(this)) {
        // The end is start plus sweep, not the stored end angle, so it does not fall below the
        // start when the arc crosses zero: a start of 350 degrees with a sweep of 20 ends at 370,
        // not at 10.
        curve = arcCurve(arc->center(), arc->normal(), arc->radius(), arc->startAngle(),
                         arc->startAngle() + arc->sweep());
        return eOk;
    }
    if (auto* e = dynamic_cast<const OdDbEllipse*>(this)) {
        OdGeVector3d major = e->majorAxis(), minor = e->minorAxis();
        // Each axis vector is split into a direction and a radius: a major axis of (3, 4, 0) gives
        // the direction (0.6, 0.8, 0) and the radius 5.
        curve =
            std::make_unique<OdGeEllipArc3d>(e->center(), major.normal(), minor.normal(), major.length(),
                                             minor.length(), e->startParam(), e->startParam() + e->sweep());
        return eOk;
    }
    if (auto* s = dynamic_cast<const OdDbSpline*>(this)) {
        auto nurb = s->toGeCurve();
        if (!nurb)
            return eDegenerateGeometry;
        curve = std::move(nurb);
        return eOk;
    }
    if (auto* pl = dynamic_cast<const OdDbPolyline*>(this)) {
        // Segment by segment, in the polyline's direction (an exploded arc may run the other way).
        OdGeCurve3dPtrArray list;
        for (unsigned i = 0; i < pl->numSegments(); ++i) {
            switch (pl->segType(i)) {
                case OdDbPolyline::kLine: {
                    auto seg = std::make_shared<OdGeLineSeg3d>();
                    pl->getLineSegAt(i, *seg);
                    list.push_back(seg);
                    break;
                }
                case OdDbPolyline::kArc: {
                    auto arc = std::make_shared<OdGeCircArc3d>();
                    pl->getArcSegAt(i, *arc);
                    list.push_back(arc);
                    break;
                }
                // Segments that are neither line nor arc add nothing to the chain. A polyline made
                // only of those ends as degenerate below.
                default:
                    break;
            }
        }
        if (list.empty())
            return eDegenerateGeometry;
        curve = std::make_unique<OdGeCompositeCurve3d>(list);
        return eOk;
    }
    if (auto* pl2 = dynamic_cast<const OdDb2dPolyline*>(this)) {
        // The old-style polyline is turned into a temporary lightweight one, and the call then
        // comes back through the branch above. The segments are filled into objects of their own,
        // so the temporary may go afterwards.
        OdDbPolylinePtr lw = OdDbPolyline::createObject();
        pl2->toPolyline(lw);
        return lw->getOdGeCurve(curve);
    }
    if (dynamic_cast<const OdDb3dPolyline*>(this))
        return compositeOf(this, curve);
    return eNotApplicable;
}

// Snap points.

// Adds the snap points of one simple curve (line, arc, circle, ellipse, spline).
void odDbCurveSnaps(const OdDbCurve* c, OdDb::OsnapMode mode, const OdGePoint3d& pick, const OdGePoint3d& last,
                OdGePoint3dArray& out) {
    OdGePoint3d p;
    // Points are appended and `out` is never cleared, so a caller can gather several curves and
    // modes in one array. `pick` matters only for the nearest point, `last` only for perpendicular
    // and tangent.
    switch (mode) {
        case OdDb::kOsModeEnd:
            // A closed curve has no ends to offer; its start and end would be one and the same
            // point.
            if (c->isClosed())
                break;
            if (c->getStartPoint(p) == eOk)
                out.push_back(p);
            if (c->getEndPoint(p) == eOk)
                out.push_back(p);
            break;
        case OdDb::kOsModeMid: {
            double len = 0;
            // The order of the tests matters: `len` must be filled before half of it is used. The
            // middle is measured along the curve, not halfway between the ends.
            if (!c->isClosed() && c->getLength(len) == eOk && c->getPointAtDist(len / 2, p) == eOk)
                out.push_back(p);
            break;
        }
        case OdDb::kOsModeCen:
            if (auto* a = dynamic_cast<const OdDbArc*>(c))
                out.push_back(a->center());
            if (auto* ci = dynamic_cast<const OdDbCircle*>(c))
                out.push_back(ci->center());
            if (auto* el = dynamic_cast<const OdDbEllipse*>(c))
                out.push_back(el->center());
            break;
        case OdDb::kOsModeQuad: {
            // The points at 0, 90, 180 and 270 degrees of the curve's own axes that lie on it.
            OdGePoint3d center;
            OdGeVector3d u, v;
            // A circle keeps these defaults, a full turn from zero, so all four points pass the
            // test below. Arcs and ellipses overwrite them.
            double start = 0, sweep = 6.283185307179586;
            if (auto* a = dynamic_cast<const OdDbArc*>(c)) {
                center = a->center();
                OdGeVector3d n = odDbSafeNormal(a->normal());
                u = odDbOcsXAxis(n) * a->radius();
                // The second axis is normal cross X axis, so angles run counterclockwise seen from
                // the tip of the normal.
                v = n.crossProduct(odDbOcsXAxis(n)) * a->radius();
                start = a->startAngle();
                sweep = a->sweep();
            } else if (auto* ci = dynamic_cast<const OdDbCircle*>(c)) {
                center = ci->center();
                OdGeVector3d n = odDbSafeNormal(ci->normal());
                u = odDbOcsXAxis(n) * ci->radius();
                v = n.crossProduct(odDbOcsXAxis(n)) * ci->radius();
            } else if (auto* el = dynamic_cast<const OdDbEllipse*>(c)) {
                center = el->center();
                u = el->majorAxis();
                v = el->minorAxis();
                start = el->startParam();
                sweep = el->sweep();
            } else {
                break;
            }
            for (int q = 0; q < 4; ++q) {
                double t = q * 1.5707963267948966;
                // How far past the start the point lies, brought into one turn. The four added
                // turns keep the dividend positive for ordinary start angles, since fmod keeps its
                // sign. With start 270 and sweep 180 degrees, the point at 0 gives 90 and is kept,
                // while the one at 180 gives 270 and is dropped.
                double rel = std::fmod(t - start + 4 * 6.283185307179586, 6.283185307179586);
                if (rel <= sweep + 1e-12)
                    out.push_back(center + u * std::cos(t) + v * std::sin(t));
            }
            break;
        }
        case OdDb::kOsModeNear:
            // The last argument turns extension off, so the point found stays on the curve itself.
            if (c->getClosestPointTo(pick, p, false) == eOk)
                out.push_back(p);
            break;
        case OdDb::kOsModePerp:
            // The foot of the perpendicular from the last point; lines count as infinite.
            if (c->getClosestPointTo(last, p, dynamic_cast<const OdDbLine*>(c) != nullptr) == eOk)
                out.push_back(p);
            break;
        case OdDb::kOsModeTan: {
            // Tangent points from the last point on circles and arcs.
            OdGePoint3d center;
            double r = 0;
            OdGeVector3d n;
            if (auto* a = dynamic_cast<const OdDbArc*>(c)) {
                center = a->center();
                r = a->radius();
                n = odDbSafeNormal(a->normal());
            } else if (auto* ci = dynamic_cast<const OdDbCircle*>(c)) {
                center = ci->center();
                r = ci->radius();
                n = odDbSafeNormal(ci->normal());
            } else {
                break;
            }
            OdGeVector3d d = last - center;
            // The part along the normal is taken out, so a last point above or below the circle is
            // treated as its projection onto the circle's plane.
            d -= n * d.dotProduct(n);
            double dist = d.length();
            // From inside or on the circle no pair of tangents exists. Leaving here also keeps
            // acos within its range and the division below away from zero.
            if (dist <= r)
                break;
            // The angle at the center between the last point and a tangent point. With radius 3
            // and distance 5 it is acos(0.6), about 53.13 degrees, and the tangent points lie at
            // (1.8, 2.4) and (1.8, -2.4) when the last point is at (5, 0).
            double alpha = std::acos(r / dist);
            OdGeVector3d dir = d / dist;
            for (double sign : {1.0, -1.0}) {
                OdGeVector3d rad = dir;
                rad.rotateBy(sign * alpha, n);
                OdGePoint3d t = center + rad * r;
                double param = 0;
                // Both points lie on the full circle, but an arc may cover only part of it; a
                // point counts only if the curve can give its parameter.
                if (c->getParamAtPoint(t, param) == eOk)
                    out.push_back(t);
            }
            break;
        }
        default:
            break;
    }
}
