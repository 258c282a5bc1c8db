// Object snap points of entities, and where entities meet.
#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbFace.h"
#include "kit/db/DbFcf.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbPoint.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbRay.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbText.h"
#include "kit/ge/GeCurveCurveInt3d.h"
#include "kit/ge/GeLine3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeNurbCurve3d.h"
#include "kit/ge/GeRay3d.h"

// Snap points of one simple curve (line, arc, circle, ellipse, spline); in DbCurveGe.cpp.
void odDbCurveSnaps(const OdDbCurve* c, OdDb::OsnapMode mode, const OdGePoint3d& pick, const OdGePoint3d& last,
                    OdGePoint3dArray& out);
// The lines a multiline or a multileader draws, from its kept data; in DbKeptOutline.cpp.
bool odDbKeptEntityCurves(const OdDbEntity* e, OdRxObjectPtrArray& out);

namespace {

constexpr int kMaxNesting = 16;
constexpr double kTiny = 1e-12;

// A piece of an entity's outline with its extents: a segment of a polyline, or a whole curve.
struct Piece {
    std::shared_ptr<OdGeCurve3d> curve;
    OdGeExtents3d ext;
    bool straight = false;
    OdGePoint3d a, b;  // ends of a straight piece
};

// Whether a curve has any size at all; degenerate curves take part in nothing.
bool degenerate(const OdDbEntity* e) {
    return odDbIsDegenerate(e);
}

}  // namespace

bool odDbIsDegenerate(const OdDbEntity* e) {
    if (auto* ref = dynamic_cast<const OdDbBlockReference*>(e))
        return OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject()).isNull();
    if (auto* l = dynamic_cast<const OdDbLine*>(e))
        return l->startPoint().distanceTo(l->endPoint()) <= kTiny;
    if (auto* c = dynamic_cast<const OdDbCircle*>(e))
        return !(c->radius() > kTiny);
    if (auto* a = dynamic_cast<const OdDbArc*>(e))
        return !(a->radius() > kTiny);
    if (auto* el = dynamic_cast<const OdDbEllipse*>(e))
        return !(el->majorAxis().length() > kTiny) || !(el->minorAxis().length() > kTiny);
    if (auto* s = dynamic_cast<const OdDbSpline*>(e)) {
        auto g = s->toGeCurve();
        if (!g)
            return true;
        OdGeExtents3d x = g->getGeomExtents();
        return !x.isValidExtents() || x.minPoint().distanceTo(x.maxPoint()) <= kTiny;
    }
    return false;
}

namespace {

// Closed run of straight edges through the corners; edges of no length are left out.
void addEdges(const OdGePoint3dArray& corners, OdRxObjectPtrArray& out, const bool* visible = nullptr) {
    const std::size_t n = corners.size();
    for (std::size_t i = 0; n > 1 && i < n; ++i) {
        const OdGePoint3d& a = corners[i];
        const OdGePoint3d& b = corners[(i + 1) % n];
        if ((visible && !visible[i]) || a.distanceTo(b) <= kTiny)
            continue;
        OdDbLinePtr l = OdDbLine::createObject();
        l->setStartPoint(a);
        l->setEndPoint(b);
        out.push_back(l);
    }
}

// The loops of a hatch as database curves in world coordinates.
void hatchCurves(const OdDbHatch* h, OdRxObjectPtrArray& out) {
    const OdGeVector3d n = odDbSafeNormal(h->normal());
    const OdGeMatrix3d toWcs = odDbOcsToWcs(n);
    auto world = [&](const OdGePoint2d& p) { return toWcs * OdGePoint3d(p.x, p.y, h->elevation()); };
    for (int i = 0; i < h->numLoops(); ++i) {
        const OdDbHatch::Loop& loop = h->loopAt(i);
        if (loop.isPolyline()) {
            OdDbPolylinePtr pl = OdDbPolyline::createObject();
            for (std::size_t k = 0; k < loop.vertices.size(); ++k)
                pl->addVertexAt(unsigned(k), loop.vertices[k], k < loop.bulges.size() ? loop.bulges[k] : 0.0);
            pl->setClosed(loop.closed);
            pl->setNormal(n);
            pl->setElevation(h->elevation());
            pl->explode(out);
            continue;
        }
        for (const OdDbHatch::Edge& e : loop.edges) {
            // Clockwise edges keep their angles as seen counter-clockwise: the same curve runs from
            // the negated end to the negated start.
            const double a = e.ccw ? e.startAngle : -e.endAngle, b = e.ccw ? e.endAngle : -e.startAngle;
            switch (e.type) {
                case OdDbHatch::Edge::kLine: {
                    OdDbLinePtr l = OdDbLine::createObject();
                    l->setStartPoint(world(e.start));
                    l->setEndPoint(world(e.end));
                    out.push_back(l);
                    break;
                }
                case OdDbHatch::Edge::kCircArc: {
                    if (!(e.radius > kTiny))
                        break;
                    OdDbArcPtr arc = OdDbArc::createObject();
                    arc->setNormal(n);
                    arc->setCenter(world(e.center));
                    arc->setRadius(e.radius);
                    arc->setStartAngle(a);
                    arc->setEndAngle(b);
                    out.push_back(arc);
                    break;
                }
                case OdDbHatch::Edge::kEllipArc: {
                    OdGeVector3d major = toWcs * OdGeVector3d(e.majorAxis.x, e.majorAxis.y, 0);
                    if (!(major.length() > kTiny) || !(e.ratio > 0) || e.ratio > 1)
                        break;
                    OdDbEllipsePtr el = OdDbEllipse::createObject();
                    el->set(world(e.center), n, major, e.ratio, a, b);
                    out.push_back(el);
                    break;
                }
                case OdDbHatch::Edge::kSpline: {
                    OdDbSplinePtr sp = OdDbSpline::createObject();
                    std::vector<OdGePoint3d> pts;
                    OdResult res = eInvalidInput;
                    if (!e.ctrl.empty()) {
                        for (const auto& p : e.ctrl)
                            pts.push_back(world(p));
                        res = sp->setNurbsData(e.degree, e.rational, false, e.periodic, pts, e.knots,
                                               e.rational ? e.weights : std::vector<double>());
                    } else if (e.fit.size() >= 2) {
                        for (const auto& p : e.fit)
                            pts.push_back(world(p));
                        res = sp->setFitData(pts, OdGeVector3d(), OdGeVector3d());
                    }
                    if (res == eOk)
                        out.push_back(sp);
                    break;
                }
            }
        }
    }
}

// The curves that outline an entity that is no curve of its own (solids, faces, images, OLE frames,
// hatches), or whose snaps follow another path than its explosion (a leader's vertices, not its
// arrowhead). False for every other entity.
bool outlineCurves(const OdDbEntity* e, OdRxObjectPtrArray& out) {
    OdGePoint3dArray corners;
    if (auto* solid = dynamic_cast<const OdDbSolid*>(e)) {
        // Corners go 1, 2, 4, 3 round the outline; a triangle repeats its third corner.
        OdGePoint3d p[4];
        for (int i = 0; i < 4; ++i)
            solid->getPointAt(i, p[i]);
        corners = {p[0], p[1], p[3], p[2]};
        addEdges(corners, out);
        return true;
    }
    if (auto* face = dynamic_cast<const OdDbFace*>(e)) {
        bool visible[4];
        for (int i = 0; i < 4; ++i) {
            OdGePoint3d p;
            face->getVertexAt(i, p);
            corners.push_back(p);
            visible[i] = face->isEdgeVisibleAt(i);
        }
        addEdges(corners, out, visible);
        return true;
    }
    if (auto* image = dynamic_cast<const OdDbRasterImage*>(e)) {
        image->getVertices(corners);
        addEdges(corners, out);
        return true;
    }
    if (auto* ole = dynamic_cast<const OdDbOle2Frame*>(e)) {
        ole->getGripPoints(corners);
        addEdges(corners, out);
        return true;
    }
    if (auto* hatch = dynamic_cast<const OdDbHatch*>(e)) {
        hatchCurves(hatch, out);
        return true;
    }
    if (auto* leader = dynamic_cast<const OdDbLeader*>(e)) {
        const auto& v = leader->vertices();
        if (leader->isSplined() && v.size() >= 3) {
            OdDbSplinePtr sp = OdDbSpline::createObject();
            if (sp->setFitData(v, OdGeVector3d(), OdGeVector3d()) == eOk)
                out.push_back(sp);
            return true;
        }
        for (std::size_t i = 0; i + 1 < v.size(); ++i) {
            if (v[i].distanceTo(v[i + 1]) <= kTiny)
                continue;
            OdDbLinePtr l = OdDbLine::createObject();
            l->setStartPoint(v[i]);
            l->setEndPoint(v[i + 1]);
            out.push_back(l);
        }
        return true;
    }
    return odDbKeptEntityCurves(e, out);
}

void addPiece(std::vector<Piece>& out, std::shared_ptr<OdGeCurve3d> g, const OdGeMatrix3d* xform) {
    if (!g)
        return;
    if (xform)
        g->transformBy(*xform);
    Piece p;
    p.ext = g->getGeomExtents();
    if (!p.ext.isValidExtents())
        return;
    if (auto* seg = dynamic_cast<OdGeLineSeg3d*>(g.get())) {
        p.straight = true;
        p.a = seg->startPoint();
        p.b = seg->endPoint();
        if (p.a.distanceTo(p.b) <= kTiny)
            return;
    } else if (p.ext.minPoint().distanceTo(p.ext.maxPoint()) <= kTiny) {
        return;
    }
    p.curve = std::move(g);
    out.push_back(std::move(p));
}

// The pieces of an entity in the coordinates xform takes it to; block references give their entities'.
void piecesOf(const OdDbEntity* e, const OdGeMatrix3d& xform, std::vector<Piece>& out, int depth) {
    if (depth > kMaxNesting || degenerate(e))
        return;
    const bool identity = xform == OdGeMatrix3d::kIdentity;
    // The entities of a block placed by m; a reference to a missing block has none.
    auto blockPieces = [&](const OdDbObjectId& blockId, const OdGeMatrix3d& m) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
        if (block.isNull())
            return;
        for (const OdDbObjectId& id : block->entityIds()) {
            if (OdDbEntityPtr child = OdDbEntity::cast(id.openObject()))
                piecesOf(child.get(), m, out, depth + 1);
        }
    };
    if (auto* ref = dynamic_cast<const OdDbBlockReference*>(e)) {
        blockPieces(ref->blockTableRecord(), xform * ref->blockTransform());
        return;
    }
    if (auto* dim = dynamic_cast<const OdDbDimension*>(e)) {
        // A dimension meets others with the lines of its picture.
        blockPieces(dim->dimBlockId(), xform * dim->dimBlockTransform());
        return;
    }
    if (auto* ray = dynamic_cast<const OdDbRay*>(e)) {
        // Infinite: its extents reach everything, so every piece is tried against it.
        Piece p;
        OdGePoint3d base = xform * ray->basePoint();
        OdGeVector3d dir = ray->unitDir();
        dir.transformBy(xform);
        if (dir.length() <= kTiny)
            return;
        if (dynamic_cast<const OdDbXline*>(e))
            p.curve = std::make_shared<OdGeLine3d>(base, dir);
        else
            p.curve = std::make_shared<OdGeRay3d>(base, dir);
        const double big = 1e300;
        p.ext = OdGeExtents3d(OdGePoint3d(-big, -big, -big), OdGePoint3d(big, big, big));
        out.push_back(std::move(p));
        return;
    }
    OdRxObjectPtrArray outline;
    if (outlineCurves(e, outline)) {
        for (auto& part : outline) {
            OdDbCurvePtr c = OdDbCurve::cast(part);
            std::unique_ptr<OdGeCurve3d> g;
            if (c && !degenerate(c.get()) && c->getOdGeCurve(g) == eOk)
                addPiece(out, std::shared_ptr<OdGeCurve3d>(std::move(g)), identity ? nullptr : &xform);
        }
        return;
    }
    auto* curve = dynamic_cast<const OdDbCurve*>(e);
    if (!curve)
        return;
    bool simple = dynamic_cast<const OdDbLine*>(e) || dynamic_cast<const OdDbArc*>(e) ||
                  dynamic_cast<const OdDbCircle*>(e) || dynamic_cast<const OdDbEllipse*>(e) ||
                  dynamic_cast<const OdDbSpline*>(e);
    if (simple) {
        std::unique_ptr<OdGeCurve3d> g;
        if (curve->getOdGeCurve(g) == eOk)
            addPiece(out, std::shared_ptr<OdGeCurve3d>(std::move(g)), identity ? nullptr : &xform);
        return;
    }
    OdRxObjectPtrArray parts;
    if (e->explode(parts) != eOk)
        return;
    for (auto& part : parts) {
        OdDbCurvePtr c = OdDbCurve::cast(part);
        if (c.isNull() || degenerate(c.get()))
            continue;
        std::unique_ptr<OdGeCurve3d> g;
        if (c->getOdGeCurve(g) == eOk)
            addPiece(out, std::shared_ptr<OdGeCurve3d>(std::move(g)), identity ? nullptr : &xform);
    }
}

bool overlaps(const OdGeExtents3d& a, const OdGeExtents3d& b, double tol) {
    return a.minPoint().x <= b.maxPoint().x + tol && b.minPoint().x <= a.maxPoint().x + tol &&
           a.minPoint().y <= b.maxPoint().y + tol && b.minPoint().y <= a.maxPoint().y + tol &&
           a.minPoint().z <= b.maxPoint().z + tol && b.minPoint().z <= a.maxPoint().z + tol;
}

void addUnique(OdGePoint3dArray& out, const OdGePoint3d& p) {
    for (const auto& q : out) {
        if (q.distanceTo(p) <= 1e-9)
            return;
    }
    out.push_back(p);
}

// Crossing of two straight pieces as seen along the view's z axis (view: world to eye); the point
// is on the first piece. Answers false for parallel pieces or when they do not meet.
bool apparentCross(const Piece& p, const Piece& q, const OdGeMatrix3d& view, OdGePoint3d& at) {
    OdGePoint3d a = view * p.a, b = view * p.b, c = view * q.a, d = view * q.b;
    double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    double den = rx * sy - ry * sx;
    double scale = std::max({std::hypot(rx, ry), std::hypot(sx, sy), 1e-300});
    if (std::fabs(den) <= 1e-12 * scale * scale)
        return false;
    double t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / den;
    double u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / den;
    const double eps = 1e-9;
    if (t < -eps || t > 1 + eps || u < -eps || u > 1 + eps)
        return false;
    at = p.a + (p.b - p.a) * t;
    return true;
}

// The crossings of two lists of pieces. Pieces are sorted by their lowest x so that each piece is
// only compared with those whose extents can reach it. Within one entity (self) a piece is not
// compared with itself, and joints of consecutive pieces are not crossings.
void crossings(const std::vector<Piece>& A, const std::vector<Piece>& B, bool self, const OdGeMatrix3d* view,
               OdGePoint3dArray& out) {
    std::vector<std::size_t> order(B.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t x, std::size_t y) { return B[x].ext.minPoint().x < B[y].ext.minPoint().x; });
    const double tol = 1e-9;
    // No piece of B reaches further left of its lowest x than the widest piece is wide, so the scan
    // for a piece of A starts there.
    double widest = 0;
    for (const Piece& q : B)
        widest = std::max(widest, q.ext.maxPoint().x - q.ext.minPoint().x);
    for (std::size_t i = 0; i < A.size(); ++i) {
        const Piece& p = A[i];
        const double from = p.ext.minPoint().x - widest - tol;
        auto first = std::lower_bound(order.begin(), order.end(), from,
                                      [&](std::size_t k, double x) { return B[k].ext.minPoint().x < x; });
        for (auto it = first; it != order.end(); ++it) {
            const std::size_t k = *it;
            const Piece& q = B[k];
            if (q.ext.minPoint().x > p.ext.maxPoint().x + tol)
                break;
            if (self && k <= i)
                continue;
            // Seen through a view, pieces meet where their projections do: z does not count.
            if (view == nullptr && !overlaps(p.ext, q.ext, tol))
                continue;
            if (view != nullptr && (p.ext.minPoint().x > q.ext.maxPoint().x + tol ||
                                    q.ext.minPoint().x > p.ext.maxPoint().x + tol))
                continue;
            auto isJoint = [&](const OdGePoint3d& x) {
                if (!self)
                    return false;
                OdGePoint3d ps, pe, qs, qe;
                ps = p.curve->evalPoint(p.curve->getInterval().lowerBound());
                pe = p.curve->evalPoint(p.curve->getInterval().upperBound());
                qs = q.curve->evalPoint(q.curve->getInterval().lowerBound());
                qe = q.curve->evalPoint(q.curve->getInterval().upperBound());
                bool onP = x.distanceTo(ps) <= 1e-9 || x.distanceTo(pe) <= 1e-9;
                bool onQ = x.distanceTo(qs) <= 1e-9 || x.distanceTo(qe) <= 1e-9;
                return onP && onQ;
            };
            if (view != nullptr) {
                OdGePoint3d at;
                if (p.straight && q.straight && apparentCross(p, q, *view, at) && !isJoint(at))
                    addUnique(out, at);
                if (p.straight && q.straight)
                    continue;
                // Curved pieces: their true crossings stand in for the apparent ones.
            }
            OdGeCurveCurveInt3d cci(*p.curve, *q.curve);
            for (int n = 0; n < cci.numIntPoints(); ++n) {
                OdGePoint3d x = cci.intPoint(n);
                if (!isJoint(x))
                    addUnique(out, x);
            }
        }
    }
}

OdGePoint3d nearestTo(const OdGePoint3dArray& pts, const OdGePoint3d& ref) {
    OdGePoint3d best = pts.front();
    for (const auto& p : pts) {
        if (p.distanceTo(ref) < best.distanceTo(ref))
            best = p;
    }
    return best;
}

void extensionSnaps(const OdDbEntity* e, OdDb::OsnapMode mode, const OdGePoint3d& pick, const OdGePoint3d& last,
                    OdGePoint3dArray& out);

// Extension and parallel snaps of a polyline (light, old-style or 3-D). One picked segment (the
// selection marker's, handed here as a polyline of that segment alone) snaps as its line or arc. The
// whole polyline runs on past its open ends only, and is parallel to the segment nearest the pick.
void polylineExtensionSnaps(const OdDbCurve* pl, OdDb::OsnapMode mode, const OdGePoint3d& pick,
                            const OdGePoint3d& last, OdGePoint3dArray& out) {
    OdRxObjectPtrArray parts;
    if (pl->explode(parts) != eOk || parts.empty())
        return;
    if (parts.size() == 1) {
        extensionSnaps(OdDbEntity::cast(parts.front()), mode, pick, last, out);
        return;
    }
    if (mode == OdDb::kOsModePar) {
        double best = -1;
        OdDbCurvePtr nearest;
        for (auto& part : parts) {
            OdDbCurvePtr c = OdDbCurve::cast(part);
            OdGePoint3d foot;
            if (c && !degenerate(c.get()) && c->getClosestPointTo(pick, foot, false) == eOk &&
                (best < 0 || foot.distanceTo(pick) < best)) {
                best = foot.distanceTo(pick);
                nearest = c;
            }
        }
        if (nearest)
            extensionSnaps(nearest, mode, pick, last, out);
        return;
    }
    OdGePoint3d start, end;
    if (pl->isClosed() || pl->getStartPoint(start) != eOk || pl->getEndPoint(end) != eOk)
        return;
    // Each open end: a straight end segment runs on beyond that end only; an arc goes on round its
    // circle.
    for (auto [part, tip] : {std::pair{parts.front(), start}, {parts.back(), end}}) {
        if (auto* l = dynamic_cast<const OdDbLine*>(part.get())) {
            const OdGePoint3d other = l->startPoint().isEqualTo(tip) ? l->endPoint() : l->startPoint();
            const OdGeVector3d d = tip - other;
            const double len2 = d.dotProduct(d);
            if (len2 > kTiny * kTiny) {
                const double k = (pick - tip).dotProduct(d) / len2;
                if (k > 0)
                    out.push_back(tip + d * k);
            }
        } else if (auto* c = dynamic_cast<const OdDbCurve*>(part.get()); c && !degenerate(c)) {
            extensionSnaps(c, mode, pick, last, out);
        }
    }
}

// Extension and parallel snaps of a straight line, an arc or a polyline.
void extensionSnaps(const OdDbEntity* e, OdDb::OsnapMode mode, const OdGePoint3d& pick, const OdGePoint3d& last,
                    OdGePoint3dArray& out) {
    if (dynamic_cast<const OdDbPolyline*>(e) || dynamic_cast<const OdDb2dPolyline*>(e) ||
        dynamic_cast<const OdDb3dPolyline*>(e)) {
        polylineExtensionSnaps(static_cast<const OdDbCurve*>(e), mode, pick, last, out);
        return;
    }
    if (auto* l = dynamic_cast<const OdDbLine*>(e)) {
        OdGePoint3d s = l->startPoint(), t = l->endPoint();
        OdGeVector3d d = t - s;
        double len2 = d.dotProduct(d);
        if (len2 <= kTiny * kTiny)
            return;
        if (mode == OdDb::kOsModeExt) {
            double k = (pick - s).dotProduct(d) / len2;
            if (k < 0 || k > 1)
                out.push_back(s + d * k);
        } else {
            // On the line through the last point with the line's direction, nearest the pick.
            double k = (pick - last).dotProduct(d) / len2;
            out.push_back(last + d * k);
        }
        return;
    }
    if (mode != OdDb::kOsModeExt)
        return;
    if (auto* a = dynamic_cast<const OdDbArc*>(e)) {
        if (!(a->radius() > kTiny))
            return;
        OdGeVector3d n = odDbSafeNormal(a->normal());
        OdGeVector3d v = pick - a->center();
        v -= n * v.dotProduct(n);
        if (v.length() <= kTiny)
            return;
        OdGePoint3d on = a->center() + v.normal() * a->radius();
        double param = 0;
        if (a->getParamAtPoint(on, param) != eOk)
            out.push_back(on);
    }
}

void entitySnaps(const OdDbEntity* e, OdDb::OsnapMode mode, const OdGePoint3d& pick, const OdGePoint3d& last,
                 const OdGeMatrix3d& view, OdGePoint3dArray& out, OdDbObjectIdArray* ids, int depth);

// Snaps of a run of curves (a polyline's segments, an outline's edges) with shared points once; the
// nearest and perpendicular snaps answer the one point closest to what they look from.
void curvesSnaps(const OdRxObjectPtrArray& curves, OdDb::OsnapMode mode, const OdGePoint3d& pick,
                 const OdGePoint3d& last, OdGePoint3dArray& out) {
    OdGePoint3dArray all;
    for (auto& piece : curves) {
        OdDbCurvePtr seg = OdDbCurve::cast(piece);
        if (seg && !degenerate(seg.get()))
            odDbCurveSnaps(seg, mode, pick, last, all);
    }
    for (const auto& p : all)
        addUnique(out, p);
    if ((mode == OdDb::kOsModeNear || mode == OdDb::kOsModePerp) && out.size() > 1)
        out.assign(1, nearestTo(out, mode == OdDb::kOsModeNear ? pick : last));
}

// A ray snaps at its base; a construction line has no end. Both take nearest, perpendicular (to the
// whole line) and parallel snaps; a ray extends backwards past its base.
void raySnaps(const OdDbRay* ray, OdDb::OsnapMode mode, const OdGePoint3d& pick, const OdGePoint3d& last,
              OdGePoint3dArray& out) {
    const bool xline = dynamic_cast<const OdDbXline*>(ray) != nullptr;
    const OdGePoint3d base = ray->basePoint();
    const OdGeVector3d dir = ray->unitDir();
    if (!(dir.length() > kTiny))
        return;
    OdGePoint3d p;
    switch (mode) {
        case OdDb::kOsModeEnd:
            if (!xline)
                out.push_back(base);
            break;
        case OdDb::kOsModeNear:
            if (ray->getClosestPointTo(pick, p, false) == eOk)
                out.push_back(p);
            break;
        case OdDb::kOsModePerp:
            if (ray->getClosestPointTo(last, p, false) == eOk)
                out.push_back(p);
            break;
        case OdDb::kOsModePar:
            out.push_back(last + dir * (pick - last).dotProduct(dir));
            break;
        case OdDb::kOsModeExt:
            if (!xline && (pick - base).dotProduct(dir) < 0)
                out.push_back(base + dir * (pick - base).dotProduct(dir));
            break;
        default:
            break;
    }
}

// Snaps on the entities of a dimension's picture block, in world coordinates.
void pictureSnaps(const OdDbDimension* dim, OdDb::OsnapMode mode, const OdGePoint3d& pick,
                  const OdGePoint3d& last, const OdGeMatrix3d& view, OdGePoint3dArray& out, int depth) {
    if (depth >= kMaxNesting)
        return;
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(dim->dimBlockId().openObject());
    if (block.isNull())
        return;
    OdGeMatrix3d m = dim->dimBlockTransform(), inv;
    if (!m.inverse(inv, 1e-12))
        return;
    OdGePoint3dArray pts;
    for (const OdDbObjectId& id : block->entityIds()) {
        OdDbEntityPtr child = OdDbEntity::cast(id.openObject());
        // The definition points of the picture are the dimension's nodes, answered on their own.
        if (child.isNull() || dynamic_cast<const OdDbPoint*>(child.get()))
            continue;
        entitySnaps(child.get(), mode, inv * pick, inv * last, view * m, pts, nullptr, depth + 1);
    }
    for (const auto& p : pts)
        addUnique(out, m * p);
    if ((mode == OdDb::kOsModeNear || mode == OdDb::kOsModePerp) && out.size() > 1)
        out.assign(1, nearestTo(out, mode == OdDb::kOsModeNear ? pick : last));
}

// Snaps of the entities of a block reference, in the reference's coordinates.
void nestedSnaps(const OdDbBlockReference* ref, OdDb::OsnapMode mode, const OdGePoint3d& pick,
                 const OdGePoint3d& last, const OdGeMatrix3d& view, OdGePoint3dArray& out, OdDbObjectIdArray* ids,
                 int depth) {
    if (depth >= kMaxNesting)
        return;
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject());
    if (block.isNull())
        return;  // a reference to a missing block has nothing to snap to
    OdGeMatrix3d m = ref->blockTransform(), inv;
    if (!m.inverse(inv, 1e-12))
        return;
    OdGePoint3d localPick = inv * pick, localLast = inv * last;
    OdGeMatrix3d localView = view * m;
    for (const OdDbObjectId& id : block->entityIds()) {
        OdDbEntityPtr child = OdDbEntity::cast(id.openObject());
        if (child.isNull())
            continue;
        OdGePoint3dArray pts;
        entitySnaps(child.get(), mode, localPick, localLast, localView, pts, nullptr, depth + 1);
        for (auto& p : pts) {
            out.push_back(m * p);
            if (ids)
                ids->push_back(id);
        }
    }
}

void entitySnaps(const OdDbEntity* e, OdDb::OsnapMode mode, const OdGePoint3d& pick, const OdGePoint3d& last,
                 const OdGeMatrix3d& view, OdGePoint3dArray& out, OdDbObjectIdArray* ids, int depth) {
    if (auto* point = dynamic_cast<const OdDbPoint*>(e)) {
        if (mode == OdDb::kOsModeNode)
            out.push_back(point->position());
        return;
    }
    if (auto* ref = dynamic_cast<const OdDbBlockReference*>(e)) {
        if (mode == OdDb::kOsModeIns) {
            // The reference's own point, and those of the attributes it carries.
            out.push_back(ref->position());
            for (const OdDbObjectId& id : ref->attributeIds()) {
                OdDbEntityPtr att = OdDbEntity::cast(id.openObject());
                if (att && !att->isErased())
                    entitySnaps(att.get(), mode, pick, last, view, out, nullptr, depth + 1);
            }
            return;
        }
        nestedSnaps(ref, mode, pick, last, view, out, ids, depth);
        if ((mode == OdDb::kOsModeNear || mode == OdDb::kOsModePerp) && out.size() > 1) {
            std::size_t best = 0;
            const OdGePoint3d& r = mode == OdDb::kOsModeNear ? pick : last;
            for (std::size_t i = 1; i < out.size(); ++i) {
                if (out[i].distanceTo(r) < out[best].distanceTo(r))
                    best = i;
            }
            out.assign(1, out[best]);
            if (ids && ids->size() > best)
                ids->assign(1, (*ids)[best]);
        }
        return;
    }
    if (auto* dim = dynamic_cast<const OdDbDimension*>(e)) {
        // The definition points are nodes; the text position is the insertion point.
        if (mode == OdDb::kOsModeNode) {
            for (unsigned i = OdDbDimension::kFieldCount; i < dim->numFields(); ++i) {
                if (dim->fieldDef(i).type == OdDbField::kPoint3d)
                    out.push_back(dim->fieldPoint(i));
            }
        } else if (mode == OdDb::kOsModeIns) {
            out.push_back(dim->textPosition());
        } else {
            // The lines and arcs of its picture snap like those of a block.
            pictureSnaps(dim, mode, pick, last, view, out, depth);
        }
        return;
    }
    if (auto* ray = dynamic_cast<const OdDbRay*>(e)) {
        raySnaps(ray, mode, pick, last, out);
        return;
    }
    if (OdRxObjectPtrArray outline; outlineCurves(e, outline)) {
        if (mode == OdDb::kOsModeIntersec || mode == OdDb::kOsModeApint) {
            std::vector<Piece> pieces;
            piecesOf(e, OdGeMatrix3d::kIdentity, pieces, 0);
            crossings(pieces, pieces, true, mode == OdDb::kOsModeApint ? &view : nullptr, out);
        } else if (mode != OdDb::kOsModeExt && mode != OdDb::kOsModePar && mode != OdDb::kOsModeIns) {
            curvesSnaps(outline, mode, pick, last, out);
        }
        return;
    }
    if (mode == OdDb::kOsModeIns) {
        if (auto* text = dynamic_cast<const OdDbText*>(e))
            out.push_back(text->position());
        else if (auto* mtext = dynamic_cast<const OdDbMText*>(e))
            out.push_back(mtext->location());
        else if (auto* fcf = dynamic_cast<const OdDbFcf*>(e))
            out.push_back(fcf->location());
        return;
    }
    auto* curve = dynamic_cast<const OdDbCurve*>(e);
    if (!curve) {
        // Vertices of meshes and the like are their end points; texts and tolerances have none.
        if (mode == OdDb::kOsModeEnd && !dynamic_cast<const OdDbText*>(e) &&
            !dynamic_cast<const OdDbMText*>(e) && !dynamic_cast<const OdDbFcf*>(e))
            e->getGripPoints(out);
        return;
    }
    if (degenerate(e))
        return;
    if (mode == OdDb::kOsModeExt || mode == OdDb::kOsModePar) {
        extensionSnaps(e, mode, pick, last, out);
        return;
    }
    if (mode == OdDb::kOsModeIntersec || mode == OdDb::kOsModeApint) {
        // Where the entity crosses itself (polylines, splines drawn over themselves).
        std::vector<Piece> pieces;
        piecesOf(e, OdGeMatrix3d::kIdentity, pieces, 0);
        crossings(pieces, pieces, true, mode == OdDb::kOsModeApint ? &view : nullptr, out);
        return;
    }
    bool simple = dynamic_cast<const OdDbLine*>(e) || dynamic_cast<const OdDbArc*>(e) ||
                  dynamic_cast<const OdDbCircle*>(e) || dynamic_cast<const OdDbEllipse*>(e) ||
                  dynamic_cast<const OdDbSpline*>(e);
    if (simple) {
        odDbCurveSnaps(curve, mode, pick, last, out);
        return;
    }
    // Polylines: per segment, with the shared vertices once.
    OdRxObjectPtrArray pieces;
    if (e->explode(pieces) != eOk)
        return;
    curvesSnaps(pieces, mode, pick, last, out);
}

}  // namespace

OdResult OdDbEntity::getOsnapPoints(OdDb::OsnapMode mode, const OdGePoint3d& pickPoint,
                                    const OdGePoint3d& lastPoint, OdGePoint3dArray& snapPoints) const {
    entitySnaps(this, mode, pickPoint, lastPoint, OdGeMatrix3d::kIdentity, snapPoints, nullptr, 0);
    return eOk;
}

OdResult OdDbEntity::getOsnapPoints(OdDb::OsnapMode mode, OdGsMarker gsSelectionMark, const OdGePoint3d& pickPoint,
                                    const OdGePoint3d& lastPoint, const OdGeMatrix3d& viewXform,
                                    OdGePoint3dArray& snapPoints, OdDbObjectIdArray& geomIds) const {
    // A pick on one segment of a polyline (its 1-based marker) snaps on that segment alone; crossings
    // still need the whole.
    if (gsSelectionMark > 0 && mode != OdDb::kOsModeIntersec && mode != OdDb::kOsModeApint) {
        if (auto* curve = dynamic_cast<const OdDbCurve*>(this)) {
            if (OdDbCurvePtr seg = odDbPolylineSegment(curve, unsigned(gsSelectionMark - 1)))
                return seg->getOsnapPoints(mode, 0, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
        }
    }
    if (dynamic_cast<const OdDbBlockReference*>(this)) {
        entitySnaps(this, mode, pickPoint, lastPoint, viewXform, snapPoints, &geomIds, 0);
        return eOk;
    }
    // Overridden simple forms still count for classes that answer on their own.
    if (mode == OdDb::kOsModeApint)
        entitySnaps(this, mode, pickPoint, lastPoint, viewXform, snapPoints, nullptr, 0);
    else
        getOsnapPoints(mode, pickPoint, lastPoint, snapPoints);
    return eOk;
}

OdResult OdDbEntity::getOsnapPoints(OdDb::OsnapMode mode, OdGsMarker gsSelectionMark, const OdGePoint3d& pickPoint,
                                    const OdGePoint3d& lastPoint, const OdGeMatrix3d& viewXform,
                                    OdGePoint3dArray& snapPoints, OdDbObjectIdArray& geomIds,
                                    const OdGeMatrix3d& insertionMat) const {
    // Points stay in the entity's coordinates; only what the view sees goes through the insertion.
    return getOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform * insertionMat, snapPoints,
                          geomIds);
}

OdResult OdDbEntity::intersectWith(const OdDbEntity* other, OdDb::Intersect type, OdGePoint3dArray& points,
                                   OdGsMarker, OdGsMarker) const {
    if (!other)
        return eNullEntityPointer;
    std::vector<Piece> mine, theirs;
    piecesOf(this, OdGeMatrix3d::kIdentity, mine, 0);
    piecesOf(other, OdGeMatrix3d::kIdentity, theirs, 0);
    // Extended operands: a line counts as its whole infinite line.
    auto extend = [](std::vector<Piece>& ps, const OdDbEntity* e) {
        if (auto* l = dynamic_cast<const OdDbLine*>(e); l && ps.size() == 1) {
            OdGeVector3d d = l->endPoint() - l->startPoint();
            ps[0].curve = std::make_shared<OdGeLine3d>(l->startPoint(), d);
            ps[0].straight = false;
            const double big = 1e300;
            ps[0].ext = OdGeExtents3d(OdGePoint3d(-big, -big, -big), OdGePoint3d(big, big, big));
        }
    };
    if (type == OdDb::kExtendThis || type == OdDb::kExtendBoth)
        extend(mine, this);
    if (type == OdDb::kExtendArg || type == OdDb::kExtendBoth)
        extend(theirs, other);
    crossings(mine, theirs, false, nullptr, points);
    return eOk;
}
