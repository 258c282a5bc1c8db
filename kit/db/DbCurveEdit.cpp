// Curves for edits: split, break, trim to a point, offset and join.
#include <algorithm>
#include <cmath>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSpline.h"
#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeEllipArc3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/ge/GeCurve3d.h"
#include "kit/ge/GeNurbCurve3d.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kTol = 1e-9;

template <class T>
OdSmartPtr<T> sameAs(const OdDbEntity* source) {
    OdSmartPtr<T> e = T::createObject();
    e->setPropertiesFrom(source);
    return e;
}

// A spline entity set to a curve's control-point form.
OdResult setSplineTo(OdDbSpline* spline, const OdGeNurbCurve3d& g, bool closed) {
    std::vector<OdGePoint3d> ctrl;
    std::vector<double> knots, weights;
    for (int i = 0; i < g.numControlPoints(); ++i)
        ctrl.push_back(g.controlPointAt(i));
    for (int i = 0; i < g.numKnots(); ++i)
        knots.push_back(g.knotAt(i));
    for (int i = 0; i < g.numWeights(); ++i)
        weights.push_back(g.weightAt(i));
    return spline->setNurbsData(g.degree(), g.isRational(), closed, false, ctrl, knots, weights);
}

// The cut parameters sorted, inside (start, end) and without repeats.
std::vector<double> cleanCuts(std::vector<double> params, double start, double end, bool closed) {
    std::sort(params.begin(), params.end());
    std::vector<double> out;
    for (double p : params) {
        if (closed ? (p < start - kTol || p > end + kTol) : (p <= start + kTol || p >= end - kTol))
            continue;
        if (out.empty() || p - out.back() > kTol)
            out.push_back(p);
    }
    return out;
}

// A polyline part from parameter a to b (a < b, on a polyline with n segments, wrapping on closed ones).
OdDbPolylinePtr polylinePart(const OdDbPolyline* pl, double a, double b) {
    const auto& v = pl->vertices();
    const unsigned n = pl->numSegments();
    OdDbPolylinePtr out = sameAs<OdDbPolyline>(pl);
    out->setNormal(pl->normal());
    out->setElevation(pl->elevation());
    auto seg = [&](double p) { return std::min(unsigned(std::floor(p)) % n, n - 1); };
    auto pointAt = [&](double p) {
        OdGePoint3d w;
        pl->getPointAtParam(pl->isClosed() && p > n + kTol ? p - n : p, w);
        OdGePoint3d local = odDbWcsToOcs(pl->normal()) * w;
        return OdGePoint2d(local.x, local.y);
    };
    auto piece = [&](unsigned i, double t0, double t1, double& bulge, double& w0, double& w1) {
        const auto& va = v[i];
        double theta = 4 * std::atan(va.bulge);
        bulge = std::tan(theta * (t1 - t0) / 4);
        w0 = va.startWidth + (va.endWidth - va.startWidth) * t0;
        w1 = va.startWidth + (va.endWidth - va.startWidth) * t1;
    };
    double p = a;
    unsigned index = 0;
    while (p < b - kTol) {
        unsigned i = seg(p);
        double base = std::floor(p + kTol);
        if (base > p)
            base -= 1;
        double t0 = p - base, stop = std::min(b, base + 1);
        double t1 = stop - base;
        double bulge, w0, w1;
        piece(i, t0, t1, bulge, w0, w1);
        out->addVertexAt(index++, pointAt(p), bulge, w0, w1);
        p = stop;
    }
    out->addVertexAt(index, pointAt(b), 0, 0, 0);
    return out;
}

}  // namespace

namespace {

// An old-style 2-D polyline as a light one with the same vertices, bulges and widths, for edits.
OdDbPolylinePtr lightFrom(const OdDbCurve* c) {
    auto* old = dynamic_cast<const OdDb2dPolyline*>(c);
    if (!old)
        return OdDbPolylinePtr();
    OdDbPolylinePtr lw = OdDbPolyline::createObject();
    lw->setPropertiesFrom(old);
    old->toPolyline(lw);
    return lw;
}

// A curve of no size (no length, no radius, fit points on one spot) takes part in no edit: there is
// no direction to cut, offset or join it by.
bool noSize(const OdDbCurve* c) {
    double len = 0;
    return odDbIsDegenerate(c) || c->getLength(len) != eOk || !(len > kTol);
}

// Defined with the joins below.
std::unique_ptr<OdGeNurbCurve3d> chained(const OdGeNurbCurve3d& a, const OdGeNurbCurve3d& b);
// Defined with the offsets below.
bool planeNormalOf(const std::vector<OdGePoint3d>& pts, double tol, OdGeVector3d& normal);
double offsetTolerance(const OdDbCurve* c, double d);

// A 3-D polyline that lies in one plane as a light polyline in that plane with the same vertices (so
// the same parameters); null when it leaves the plane or has no extent.
OdDbPolylinePtr flatFrom(const OdDb3dPolyline* p3, double tol) {
    OdGePoint3dArray pts;
    p3->getPoints(pts);
    std::vector<OdGePoint3d> all(pts.begin(), pts.end());
    OdGeVector3d n;
    if (!planeNormalOf(all, tol, n))
        return OdDbPolylinePtr();
    const OdGeMatrix3d toOcs = odDbWcsToOcs(n);
    OdDbPolylinePtr lw = sameAs<OdDbPolyline>(p3);
    lw->setNormal(n);
    lw->setElevation((toOcs * all.front()).z);
    for (const auto& p : all) {
        const OdGePoint3d q = toOcs * p;
        lw->addVertexAt(lw->numVerts(), OdGePoint2d(q.x, q.y));
    }
    lw->setClosed(p3->isClosed());
    return lw;
}

}  // namespace

OdResult OdDbCurve::getSplitCurves(const std::vector<double>& params, OdRxObjectPtrArray& pieces) const {
    if (noSize(this))
        return eDegenerateGeometry;
    if (!std::all_of(params.begin(), params.end(), [](double p) { return std::isfinite(p); }))
        return eInvalidInput;  // no place on the curve, and no order to sort them in
    // Old-style polylines are cut as light ones (same parameters: one per vertex); so is a 3-D polyline
    // that lies in one plane.
    if (OdDbPolylinePtr lw = lightFrom(this))
        return lw->getSplitCurves(params, pieces);
    if (auto* p3 = dynamic_cast<const OdDb3dPolyline*>(this)) {
        if (OdDbPolylinePtr lw = flatFrom(p3, offsetTolerance(p3, 0)))
            return lw->getSplitCurves(params, pieces);
    }
    double s = 0, e = 0;
    if (getStartParam(s) != eOk || getEndParam(e) != eOk)
        return eNotApplicable;
    const bool closed = isClosed();
    std::vector<double> cuts = cleanCuts(params, s, e, closed);
    if (cuts.empty())
        return eInvalidInput;
    // Consecutive parameter pairs; a closed curve wraps from its last cut round to its first.
    std::vector<std::pair<double, double>> spans;
    if (closed) {
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            double from = cuts[i], to = i + 1 < cuts.size() ? cuts[i + 1] : cuts[0] + (e - s);
            spans.emplace_back(from, to);
        }
    } else {
        double from = s;
        for (double c : cuts) {
            spans.emplace_back(from, c);
            from = c;
        }
        spans.emplace_back(from, e);
    }
    for (auto [a, b] : spans) {
        if (auto* l = dynamic_cast<const OdDbLine*>(this)) {
            OdDbLinePtr piece = sameAs<OdDbLine>(l);
            OdGePoint3d pa, pb;
            getPointAtParam(a, pa);
            getPointAtParam(b, pb);
            piece->setStartPoint(pa);
            piece->setEndPoint(pb);
            piece->setNormal(l->normal());
            piece->setThickness(l->thickness());
            pieces.push_back(piece);
        } else if (dynamic_cast<const OdDbCircle*>(this) || dynamic_cast<const OdDbArc*>(this)) {
            // Pieces of circles and arcs are arcs of the same circle.
            auto* circle = dynamic_cast<const OdDbCircle*>(this);
            auto* arc = dynamic_cast<const OdDbArc*>(this);
            OdDbArcPtr piece = sameAs<OdDbArc>(this);
            piece->setCenter(circle ? circle->center() : arc->center());
            piece->setNormal(circle ? circle->normal() : arc->normal());
            piece->setRadius(circle ? circle->radius() : arc->radius());
            piece->setStartAngle(std::fmod(a, kTwoPi));
            piece->setEndAngle(std::fmod(b, kTwoPi));
            pieces.push_back(piece);
        } else if (auto* el = dynamic_cast<const OdDbEllipse*>(this)) {
            OdDbEllipsePtr piece = sameAs<OdDbEllipse>(el);
            piece->set(el->center(), el->normal(), el->majorAxis(), el->radiusRatio(), a, b);
            pieces.push_back(piece);
        } else if (auto* pl = dynamic_cast<const OdDbPolyline*>(this)) {
            pieces.push_back(polylinePart(pl, a, b));
        } else if (auto* p3 = dynamic_cast<const OdDb3dPolyline*>(this)) {
            // Pieces of a 3-D polyline out of one plane: straight runs through the same points, as
            // splines of degree 1 (a 3-D polyline's vertices can only live in a database).
            const double span = e - s;
            auto pointAt = [&](double t) {
                OdGePoint3d q;
                p3->getPointAtParam(t > e + kTol ? t - span : t, q);
                return q;
            };
            std::vector<OdGePoint3d> pts{pointAt(a)};
            for (double k = std::floor(a + kTol) + 1; k < b - kTol; k += 1)
                pts.push_back(pointAt(k));
            pts.push_back(pointAt(b));
            std::vector<double> knots{0};
            for (std::size_t i = 0; i < pts.size(); ++i)
                knots.push_back(double(i));
            knots.push_back(double(pts.size() - 1));
            OdDbSplinePtr piece = sameAs<OdDbSpline>(p3);
            OdResult r = piece->setNurbsData(1, false, false, false, pts, knots, {});
            if (r != eOk)
                return r;
            pieces.push_back(piece);
        } else if (auto* sp = dynamic_cast<const OdDbSpline*>(this)) {
            auto g = sp->toGeCurve();
            if (!g)
                return eDegenerateGeometry;
            if (b > e + kTol) {
                // The piece across the seam of a closed spline: its two sides trimmed apart, then one.
                auto tail = std::make_unique<OdGeNurbCurve3d>(*g);
                g->hardTrimByParams(s, b - (e - s));
                if (a < e - kTol) {
                    tail->hardTrimByParams(a, e);
                    g = b - (e - s) > s + kTol ? chained(*tail, *g) : std::move(tail);
                }
                if (!g)
                    return eNotApplicable;
            } else {
                g->hardTrimByParams(a, b);
            }
            OdDbSplinePtr piece = sameAs<OdDbSpline>(sp);
            OdResult r = setSplineTo(piece, *g, false);
            if (r != eOk)
                return r;
            pieces.push_back(piece);
        } else {
            return eNotApplicable;
        }
    }
    return eOk;
}

OdResult OdDbCurve::getSplitCurvesAtPoints(const OdGePoint3dArray& points, OdRxObjectPtrArray& pieces) const {
    std::vector<double> params;
    for (const auto& p : points) {
        double t = 0;
        if (getParamAtPoint(p, t) != eOk)
            return eInvalidInput;
        params.push_back(t);
    }
    return getSplitCurves(params, pieces);
}

namespace {

// The normal of the plane the points lie in, facing up where it can (so that a positive offset goes to
// the right as seen from above); false when they do not lie in one plane. A straight run lies in the
// drawing plane when it can.
bool planeNormalOf(const std::vector<OdGePoint3d>& pts, double tol, OdGeVector3d& normal) {
    if (pts.size() < 2)
        return false;
    const OdGePoint3d& o = pts.front();
    OdGeVector3d axis;
    for (const auto& p : pts)
        if ((p - o).length() > axis.length())
            axis = p - o;
    if (axis.length() <= tol)
        return false;
    OdGeVector3d best;
    for (const auto& p : pts) {
        OdGeVector3d n = axis.crossProduct(p - o);
        if (n.length() > best.length())
            best = n;
    }
    if (best.length() <= tol * axis.length()) {
        normal = std::fabs(axis.normal().z) < 1e-9 ? OdGeVector3d::kZAxis : axis.perpVector().normal();
        return true;
    }
    normal = best.normal();
    for (const auto& p : pts)
        if (std::fabs((p - o).dotProduct(normal)) > tol)
            return false;
    const double eps = 1e-12;
    if (normal.z < -eps || (std::fabs(normal.z) <= eps && (normal.y < -eps || (std::fabs(normal.y) <= eps && normal.x < 0))))
        normal = -normal;
    return true;
}

// The offset of a smooth curve (ellipse, spline) in the plane with normal n. It is no curve of the same
// kind, so it comes back as a cubic spline through points of the exact offset, with as many points as it
// takes to stay within tol of it everywhere. Nothing when a closed ellipse's inside is used up;
// eNotApplicable where the offset would fold back on itself (a distance beyond the tightest bend inside),
// because its loops would have to be cut away.
OdResult smoothOffset(const OdDbCurve* source, const OdGeCurve3d& g, const OdGeVector3d& n, double d, double tol,
                      OdRxObjectPtrArray& offsets) {
    const OdGeInterval iv = g.getInterval();
    const double t0 = iv.lowerBound(), t1 = iv.upperBound();
    const bool closed = source->isClosed();
    // Signed bend (1/radius, positive turning left) must keep 1 + d * bend above zero everywhere.
    const int checks = 4096;
    for (int i = 0; i <= checks; ++i) {
        OdGeVector3d der[2];
        g.evaluate(t0 + (t1 - t0) * i / checks, 2, der);
        const double speed = der[0].length();
        if (speed <= 1e-12)
            return eDegenerateGeometry;
        const double bend = der[0].crossProduct(der[1]).dotProduct(n) / (speed * speed * speed);
        if (1 + d * bend <= 1e-9) {
            auto* el = dynamic_cast<const OdDbEllipse*>(source);
            if (el && closed && -d >= el->minorAxis().length() - tol)
                return eOk;  // the whole inside is used up
            return eNotApplicable;
        }
    }
    auto offsetAt = [&](double t, OdGeVector3d* dir) {
        OdGeVector3d der[1];
        const OdGePoint3d p = g.evaluate(t, 1, der);
        if (dir)
            *dir = der[0].normal();
        return p + der[0].crossProduct(n).normal() * d;
    };
    // How far a point lies from the exact offset: its distance to the curve against |d|, the foot found
    // by Newton steps from a nearby parameter.
    auto error = [&](const OdGePoint3d& q, double guess) {
        double t = guess;
        for (int k = 0; k < 12; ++k) {
            OdGeVector3d der[2];
            const OdGePoint3d p = g.evaluate(t, 2, der);
            const OdGeVector3d r = p - q;
            const double f = r.dotProduct(der[0]);
            const double df = der[0].dotProduct(der[0]) + r.dotProduct(der[1]);
            if (std::fabs(df) < 1e-300)
                break;
            const double step = f / df;
            t = std::clamp(t - step, closed ? t - (t1 - t0) : t0, closed ? t + (t1 - t0) : t1);
            if (std::fabs(step) < 1e-14 * (1 + std::fabs(t)))
                break;
        }
        return std::fabs(g.evalPoint(t).distanceTo(q) - std::fabs(d));
    };
    for (int count = 8; count <= 8192; count *= 2) {
        std::vector<OdGePoint3d> pts;
        std::vector<double> params;
        OdGeVector3d startDir, endDir;
        for (int i = 0; i <= count; ++i) {
            const double t = i == count ? t1 : t0 + (t1 - t0) * i / count;
            params.push_back(t);
            pts.push_back(offsetAt(t, i == 0 ? &startDir : i == count ? &endDir : nullptr));
        }
        if (closed)
            pts.back() = pts.front();
        // Open ends leave along the curve; a closed run gets one shared tangent at its seam.
        const OdGeVector3d st = closed ? OdGeVector3d() : startDir, et = closed ? OdGeVector3d() : endDir;
        OdGeNurbCurve3d fit(OdGePoint3dArray(pts.begin(), pts.end()), st, et, !closed, !closed);
        if (!fit.isValid())
            return eDegenerateGeometry;
        // The fit's parameters follow the chords; check four points inside every span.
        std::vector<double> chord{0};
        for (std::size_t i = 1; i < pts.size(); ++i)
            chord.push_back(chord.back() + pts[i].distanceTo(pts[i - 1]));
        const OdGeInterval fi = fit.getInterval();
        double worst = 0;
        for (int i = 0; i < count && worst <= tol; ++i) {
            for (int k = 1; k <= 4; ++k) {
                const double f = (chord[i] + (chord[i + 1] - chord[i]) * k / 5) / chord.back();
                const double guess = params[i] + (params[i + 1] - params[i]) * k / 5;
                worst = std::max(worst, error(fit.evalPoint(fi.lowerBound() + fi.length() * f), guess));
            }
        }
        if (worst > tol && count < 8192)
            continue;
        if (worst > tol)
            return eNotApplicable;
        OdDbSplinePtr o = sameAs<OdDbSpline>(source);
        OdResult r = o->setFitData(pts, st, et, 0.0, closed);
        if (r != eOk)
            return r;
        offsets.push_back(o);
        return eOk;
    }
    return eNotApplicable;
}

// The fit tolerance of smooth offsets: a millionth of the curve's size.
double offsetTolerance(const OdDbCurve* c, double d) {
    OdGeExtents3d ext;
    double size = c->getGeomExtents(ext) == eOk ? (ext.maxPoint() - ext.minPoint()).length() : 0;
    return 1e-6 * std::max(1.0, size + std::fabs(d));
}

}  // namespace

OdResult OdDbCurve::getOffsetCurves(double distance, OdRxObjectPtrArray& offsets) const {
    if (distance == 0.0 || !std::isfinite(distance)) {
        return eInvalidInput;
    }
    if (noSize(this))
        return eDegenerateGeometry;
    if (OdDbPolylinePtr lw = lightFrom(this))
        return lw->getOffsetCurves(distance, offsets);
    if (auto* c = dynamic_cast<const OdDbCircle*>(this)) {
        double r = c->radius() + distance;
        if (!(r > kTol))
            return eOk;
        OdDbCirclePtr o = sameAs<OdDbCircle>(c);
        o->setCenter(c->center());
        o->setNormal(c->normal());
        o->setRadius(r);
        offsets.push_back(o);
        return eOk;
    }
    if (auto* a = dynamic_cast<const OdDbArc*>(this)) {
        double r = a->radius() + distance;
        if (!(r > kTol))
            return eOk;
        OdDbArcPtr o = sameAs<OdDbArc>(a);
        o->setCenter(a->center());
        o->setNormal(a->normal());
        o->setRadius(r);
        o->setStartAngle(a->startAngle());
        o->setEndAngle(a->endAngle());
        offsets.push_back(o);
        return eOk;
    }
    if (auto* l = dynamic_cast<const OdDbLine*>(this)) {
        OdGeVector3d d = l->endPoint() - l->startPoint();
        if (d.length() <= kTol)
            return eDegenerateGeometry;
        OdGeVector3d side = d.crossProduct(odDbSafeNormal(l->normal())).normal() * distance;
        OdDbLinePtr o = sameAs<OdDbLine>(l);
        o->setStartPoint(l->startPoint() + side);
        o->setEndPoint(l->endPoint() + side);
        o->setNormal(l->normal());
        offsets.push_back(o);
        return eOk;
    }
    if (auto* el = dynamic_cast<const OdDbEllipse*>(this)) {
        std::unique_ptr<OdGeCurve3d> g;
        if (odDbIsDegenerate(el) || getOdGeCurve(g) != eOk)
            return eDegenerateGeometry;
        return smoothOffset(el, *g, odDbSafeNormal(el->normal()), distance, offsetTolerance(el, distance), offsets);
    }
    if (auto* sp = dynamic_cast<const OdDbSpline*>(this)) {
        auto g = sp->toGeCurve();
        if (!g)
            return eDegenerateGeometry;
        const double tol = offsetTolerance(sp, distance);
        OdGeVector3d n;
        if (!planeNormalOf(sp->controlPoints().empty() ? sp->fitPoints() : sp->controlPoints(), tol, n))
            return eNotApplicable;  // a spline out of one plane has no side to go to
        return smoothOffset(sp, *g, n, distance, tol, offsets);
    }
    if (auto* p3 = dynamic_cast<const OdDb3dPolyline*>(this)) {
        // A flat 3-D polyline is offset in its own plane, as a light polyline there.
        OdDbPolylinePtr lw = flatFrom(p3, offsetTolerance(p3, 0));
        if (!lw)
            return eNotApplicable;
        return lw->getOffsetCurves(distance, offsets);
    }
    if (auto* pl = dynamic_cast<const OdDbPolyline*>(this)) {
        // Through the geometry library: segments offset, corners filled with arcs, then back to a
        // polyline with bulges in the same plane.
        std::unique_ptr<OdGeCurve3d> g;
        if (pl->getOdGeCurve(g) != eOk)
            return eDegenerateGeometry;
        OdGeVector3d n = odDbSafeNormal(pl->normal());
        OdGeCurve3dPtrArray out;
        if (!g->getTrimmedOffset(distance, n, out))
            return eOk;
        // Pieces that run on from one another make one polyline.
        std::vector<OdGeCurve3dPtrArray> chains;
        for (auto& piece : out) {
            OdGePoint3d start = piece->evalPoint(piece->getInterval().lowerBound());
            if (!chains.empty()) {
                const auto& last = chains.back().back();
                if (last->evalPoint(last->getInterval().upperBound()).isEqualTo(start, OdGeTol(1e-7))) {
                    chains.back().push_back(piece);
                    continue;
                }
            }
            chains.emplace_back(OdGeCurve3dPtrArray{piece});
        }
        for (const auto& chain : chains) {
            OdDbPolylinePtr o = sameAs<OdDbPolyline>(pl);
            OdGeCompositeCurve3d whole(chain);
            if (o->setFromOdGeCurve(whole, &n) != eOk)
                continue;
            if (pl->isClosed() && chains.size() == 1) {
                // The offset of a closed polyline closes too: round the first corner from the chain's
                // end back to its start, about that corner.
                OdGeMatrix3d toOcs = odDbWcsToOcs(n);
                auto local = [&](const OdGePoint3d& w) {
                    OdGePoint3d q = toOcs * w;
                    return OdGePoint2d(q.x, q.y);
                };
                OdGePoint2d s2 = local(chain.front()->evalPoint(chain.front()->getInterval().lowerBound()));
                OdGePoint2d e2 = local(chain.back()->evalPoint(chain.back()->getInterval().upperBound()));
                OdGePoint2d last;
                o->getPointAt(o->numVerts() - 1, last);
                if ((last - e2).length() > 1e-7)
                    o->addVertexAt(o->numVerts(), e2);
                if ((e2 - s2).length() <= 1e-7) {
                    o->removeVertexAt(o->numVerts() - 1);
                } else {
                    OdGePoint2d corner;
                    pl->getPointAt(0, corner);
                    OdGeVector2d u = e2 - corner, v = s2 - corner;
                    double sweep = std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
                    o->setBulgeAt(o->numVerts() - 1, std::tan(sweep / 4));
                }
                o->setClosed(true);
            }
            o->takeWidthsFrom(*pl);
            offsets.push_back(o);
        }
        return eOk;
    }
    return eNotApplicable;
}

namespace {

// Whether the curve starts and ends on its first and last control points (its end knots repeated).
bool isClamped(const OdGeNurbCurve3d& c) {
    const int p = c.degree(), k = c.numKnots();
    double period = 0;
    if (k < 2 * (p + 1) || c.isPeriodic(period))
        return false;
    for (int i = 1; i <= p; ++i)
        if (std::fabs(c.knotAt(i) - c.knotAt(0)) > kTol || std::fabs(c.knotAt(k - 1 - i) - c.knotAt(k - 1)) > kTol)
            return false;
    return true;
}

// The same clamped curve at a higher degree, for joining curves of different degrees: cut into Bezier
// pieces, each raised one degree at a time in homogeneous coordinates. Null for an unclamped curve.
std::unique_ptr<OdGeNurbCurve3d> raised(const OdGeNurbCurve3d& source, int target) {
    if (!isClamped(source))
        return nullptr;
    auto c = std::make_unique<OdGeNurbCurve3d>(source);
    while (c->degree() < target) {
        const int p = c->degree();
        std::vector<double> breaks;
        for (int i = 0; i < c->numKnots(); ++i)
            if (breaks.empty() || c->knotAt(i) - breaks.back() > kTol)
                breaks.push_back(c->knotAt(i));
        for (std::size_t b = 1; b + 1 < breaks.size(); ++b)
            for (int guard = 0; guard <= p && c->knots().multiplicityAt(breaks[b]) < p; ++guard)
                c->insertKnot(breaks[b]);
        const int pieces = int(breaks.size()) - 1;
        if (pieces < 1 || c->numControlPoints() != pieces * p + 1)
            return nullptr;
        struct Weighted {
            OdGeVector3d p;
            double w;
        };
        std::vector<Weighted> in, out;
        for (int i = 0; i < c->numControlPoints(); ++i)
            in.push_back({c->controlPointAt(i).asVector() * c->weightAt(i), c->weightAt(i)});
        for (int j = 0; j < pieces; ++j) {
            const Weighted* q = &in[std::size_t(j * p)];
            if (j == 0)
                out.push_back(q[0]);
            for (int i = 1; i <= p; ++i) {
                const double a = double(i) / (p + 1);
                out.push_back({q[i - 1].p * a + q[i].p * (1 - a), q[i - 1].w * a + q[i].w * (1 - a)});
            }
            out.push_back(q[p]);
        }
        std::vector<double> knots, weights;
        for (std::size_t b = 0; b < breaks.size(); ++b)
            for (int m = 0; m < (b == 0 || b + 1 == breaks.size() ? p + 2 : p + 1); ++m)
                knots.push_back(breaks[b]);
        OdGePoint3dArray pts;
        for (const auto& h : out) {
            pts.push_back(OdGePoint3d(h.p.x / h.w, h.p.y / h.w, h.p.z / h.w));
            weights.push_back(h.w);
        }
        if (c->isRational())
            c = std::make_unique<OdGeNurbCurve3d>(p + 1, OdGeKnotVector(knots), pts, OdGeDoubleArray(weights), false);
        else
            c = std::make_unique<OdGeNurbCurve3d>(p + 1, OdGeKnotVector(knots), pts, false);
    }
    return c;
}

// A curve in control-point form: splines as they are, lines, arcs and elliptical arcs exactly.
std::unique_ptr<OdGeNurbCurve3d> nurbsOf(const OdDbCurve* c) {
    if (auto* s = dynamic_cast<const OdDbSpline*>(c))
        return s->toGeCurve();
    std::unique_ptr<OdGeCurve3d> g;
    if (c->getOdGeCurve(g) != eOk || !g)
        return nullptr;
    switch (g->type()) {
        case OdGe::kLineSeg3d:
            return std::make_unique<OdGeNurbCurve3d>(static_cast<const OdGeLineSeg3d&>(*g));
        case OdGe::kCircArc3d:
            return std::make_unique<OdGeNurbCurve3d>(static_cast<const OdGeCircArc3d&>(*g));
        case OdGe::kEllipArc3d:
            return std::make_unique<OdGeNurbCurve3d>(static_cast<const OdGeEllipArc3d&>(*g));
        default:
            return nullptr;
    }
}

// Two clamped curves of one degree as one, the second starting where the first ends: the control points
// run on (the shared one once), the second's knots follow the first's, and its weights are scaled to
// meet the first's at the joint. Null when either is unclamped or the degrees differ.
std::unique_ptr<OdGeNurbCurve3d> chained(const OdGeNurbCurve3d& a, const OdGeNurbCurve3d& b) {
    const int p = a.degree();
    if (b.degree() != p || !isClamped(a) || !isClamped(b))
        return nullptr;
    OdGePoint3dArray pts;
    std::vector<double> knots, weights;
    const bool rational = a.isRational() || b.isRational();
    for (int i = 0; i < a.numControlPoints(); ++i) {
        pts.push_back(a.controlPointAt(i));
        weights.push_back(a.isRational() ? a.weightAt(i) : 1.0);
    }
    const double wa = weights.back(), wb = b.isRational() ? b.weightAt(0) : 1.0;
    for (int i = 1; i < b.numControlPoints(); ++i) {
        pts.push_back(b.controlPointAt(i));
        weights.push_back((b.isRational() ? b.weightAt(i) : 1.0) * wa / wb);
    }
    for (int i = 0; i + 1 < a.numKnots(); ++i)
        knots.push_back(a.knotAt(i));
    const double shift = a.knotAt(a.numKnots() - 1) - b.knotAt(0);
    for (int i = p + 1; i < b.numKnots(); ++i)
        knots.push_back(b.knotAt(i) + shift);
    if (rational)
        return std::make_unique<OdGeNurbCurve3d>(p, OdGeKnotVector(knots), pts, OdGeDoubleArray(weights), false);
    return std::make_unique<OdGeNurbCurve3d>(p, OdGeKnotVector(knots), pts, false);
}

// Replaces the vertex entities of an old-style polyline (open for write, in a database) with new ones.
template <class Vertex, class Owner>
OdResult replaceVertices(Owner* owner, const std::vector<OdSmartPtr<Vertex>>& vertices) {
    if (!owner->database())
        return eNoDatabase;
    for (const OdDbObjectId& id : owner->vertexIds())
        if (OdDbObjectPtr v = id.openObject(OdDb::kForWrite))
            v->erase(true);
    owner->vertexList().vertices.clear();
    for (const auto& v : vertices)
        owner->appendVertex(v);
    return eOk;
}

// An old-style 2-D polyline joins as a light one does, its vertices then rewritten; spline-fit ones
// (whose vertices are frames and fit points) do not join.
OdResult join2dPolyline(OdDb2dPolyline* old, const OdDbCurve* other) {
    if (old->polyType() != OdDb::k2dSimplePoly)
        return eNotApplicable;
    OdDbPolylinePtr lw = lightFrom(old);
    const OdResult r = lw->joinEntity(other);
    if (r != eOk)
        return r;
    std::vector<OdDb2dVertexPtr> vertices;
    for (unsigned i = 0; i < lw->numVerts(); ++i) {
        OdGePoint2d p;
        double sw = 0, ew = 0;
        lw->getPointAt(i, p);
        lw->getWidthsAt(i, sw, ew);
        OdDb2dVertexPtr v = OdDb2dVertex::createObject();
        v->setPropertiesFrom(old);
        v->setPosition(OdGePoint3d(p.x, p.y, old->elevation()));
        v->setBulge(lw->getBulgeAt(i));
        v->setStartWidth(sw);
        v->setEndWidth(ew);
        vertices.push_back(v);
    }
    return replaceVertices(old, vertices);
}

// The points of a curve made only of straight pieces (a line, a 3-D polyline, a polyline without
// bulges), in order; false for anything with a bend or closed.
bool straightRun(const OdDbCurve* c, std::vector<OdGePoint3d>& pts) {
    if (c->isClosed())
        return false;
    if (auto* l = dynamic_cast<const OdDbLine*>(c)) {
        pts = {l->startPoint(), l->endPoint()};
        return true;
    }
    if (auto* p3 = dynamic_cast<const OdDb3dPolyline*>(c)) {
        OdGePoint3dArray all;
        p3->getPoints(all);
        pts.assign(all.begin(), all.end());
        return pts.size() >= 2;
    }
    OdDbPolylinePtr light = lightFrom(c);
    auto* pl = light ? light.get() : dynamic_cast<const OdDbPolyline*>(c);
    if (!pl || pl->numVerts() < 2)
        return false;
    for (unsigned i = 0; i < pl->numVerts(); ++i) {
        if (i + 1 < pl->numVerts() && pl->getBulgeAt(i) != 0)
            return false;
        OdGePoint3d p;
        pl->getPointAtParam(i, p);
        pts.push_back(p);
    }
    return true;
}

// A 3-D polyline takes in straight runs (lines, 3-D polylines, polylines without arcs) that meet one
// of its ends; a run that meets both ends closes it.
OdResult join3dPolyline(OdDb3dPolyline* p3, const OdDbCurve* other) {
    std::vector<OdGePoint3d> mine, theirs;
    if (p3->isClosed() || !straightRun(p3, mine))
        return eInvalidInput;
    if (!straightRun(other, theirs))
        return eInvalidInput;
    const OdGeTol tol(1e-6);
    if (mine.back().isEqualTo(theirs.back(), tol) || mine.front().isEqualTo(theirs.front(), tol))
        std::reverse(theirs.begin(), theirs.end());
    if (mine.back().isEqualTo(theirs.front(), tol))
        mine.insert(mine.end(), theirs.begin() + 1, theirs.end());
    else if (theirs.back().isEqualTo(mine.front(), tol))
        mine.insert(mine.begin(), theirs.begin(), theirs.end() - 1);
    else
        return eInvalidInput;
    const bool closes = mine.size() > 3 && mine.front().isEqualTo(mine.back(), tol);
    if (closes)
        mine.pop_back();
    std::vector<OdDb3dPolylineVertexPtr> vertices;
    for (const auto& p : mine) {
        OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::createObject();
        v->setPropertiesFrom(p3);
        v->setPosition(p);
        vertices.push_back(v);
    }
    const OdResult r = replaceVertices(p3, vertices);
    if (r == eOk && closes)
        p3->makeClosed();
    return r;
}

}  // namespace

OdResult OdDbCurve::joinEntity(const OdDbCurve* other) {
    if (!other || other == this)
        return eInvalidInput;
    if (noSize(this) || noSize(other))
        return eDegenerateGeometry;
    if (auto* old = dynamic_cast<OdDb2dPolyline*>(this))
        return join2dPolyline(old, other);
    if (auto* p3 = dynamic_cast<OdDb3dPolyline*>(this))
        return join3dPolyline(p3, other);
    OdGePoint3d s1, e1, s2, e2;
    if (getStartPoint(s1) != eOk || getEndPoint(e1) != eOk || other->getStartPoint(s2) != eOk ||
        other->getEndPoint(e2) != eOk)
        return eInvalidInput;
    const double tol = 1e-6;
    if (auto* l = dynamic_cast<OdDbLine*>(this)) {
        auto* m = dynamic_cast<const OdDbLine*>(other);
        if (!m)
            return eInvalidInput;
        OdGeVector3d d1 = e1 - s1, d2 = e2 - s2;
        if (d1.crossProduct(d2).length() > tol * d1.length() * d2.length() ||
            d1.crossProduct(s2 - s1).length() > tol * d1.length())
            return eInvalidInput;  // not on one line
        // The joined line spans both, if they touch or overlap.
        double len2 = d1.dotProduct(d1);
        double t[4] = {0, 1, (s2 - s1).dotProduct(d1) / len2, (e2 - s1).dotProduct(d1) / len2};
        double lo2 = std::min(t[2], t[3]), hi2 = std::max(t[2], t[3]);
        if (lo2 > 1 + tol || hi2 < -tol)
            return eInvalidInput;
        double lo = std::min(0.0, lo2), hi = std::max(1.0, hi2);
        l->setStartPoint(s1 + d1 * lo);
        l->setEndPoint(s1 + d1 * hi);
        return eOk;
    }
    if (auto* a = dynamic_cast<OdDbArc*>(this)) {
        auto* b = dynamic_cast<const OdDbArc*>(other);
        if (!b || !a->center().isEqualTo(b->center(), OdGeTol(tol)) || std::fabs(a->radius() - b->radius()) > tol)
            return eInvalidInput;
        // An arc of the same circle drawn about the opposite normal (a mirrored one) runs the other way:
        // about this arc's normal it goes from its end back to its start.
        const OdGeVector3d n = odDbSafeNormal(a->normal()), m = odDbSafeNormal(b->normal());
        const bool same = n.isEqualTo(m, OdGeTol(tol));
        if (!same && !n.isEqualTo(-m, OdGeTol(tol)))
            return eInvalidInput;
        const OdGePoint3d from = same ? s2 : e2, to = same ? e2 : s2;
        auto angleOf = [&](const OdGePoint3d& p) {
            const OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x), v = p - a->center();
            return std::atan2(v.dotProduct(y), v.dotProduct(x));
        };
        if (e1.isEqualTo(from, OdGeTol(tol))) {
            a->setEndAngle(same ? b->endAngle() : angleOf(to));
            return eOk;
        }
        if (to.isEqualTo(s1, OdGeTol(tol))) {
            a->setStartAngle(same ? b->startAngle() : angleOf(from));
            return eOk;
        }
        return eInvalidInput;
    }
    if (auto* el = dynamic_cast<OdDbEllipse*>(this)) {
        // Arcs of one ellipse join end to end; when they close it, the whole ellipse is left.
        auto* other2 = dynamic_cast<const OdDbEllipse*>(other);
        if (!other2 || el->isClosed() || other2->isClosed() || !el->center().isEqualTo(other2->center(), OdGeTol(tol)) ||
            !odDbSafeNormal(el->normal()).isEqualTo(odDbSafeNormal(other2->normal()), OdGeTol(tol)) ||
            std::fabs(el->radiusRatio() - other2->radiusRatio()) > tol ||
            std::fabs(el->majorAxis().length() - other2->majorAxis().length()) > tol)
            return eInvalidInput;
        // The other's parameters in this ellipse's terms: its major axis may point the other way (or
        // anywhere, on a circle).
        const double turn = el->majorAxis().angleTo(other2->majorAxis(), odDbSafeNormal(el->normal()));
        const double half = std::fmod(turn, kTwoPi / 2);
        if (std::fabs(el->radiusRatio() - 1) > tol && std::min(half, kTwoPi / 2 - half) > 1e-9)
            return eInvalidInput;
        const double sweep1 = el->sweep(), sweep2 = other2->sweep();
        double start = el->startParam();
        if (e1.isEqualTo(s2, OdGeTol(tol))) {
            // it follows this arc
        } else if (e2.isEqualTo(s1, OdGeTol(tol))) {
            start = other2->startParam() + turn;
        } else {
            return eInvalidInput;
        }
        if (sweep1 + sweep2 >= kTwoPi - 1e-9) {
            el->setStartParam(0);
            el->setEndParam(kTwoPi);
        } else {
            start = std::fmod(std::fmod(start, kTwoPi) + kTwoPi, kTwoPi);
            el->setStartParam(start);
            el->setEndParam(std::fmod(start + sweep1 + sweep2, kTwoPi));
        }
        return eOk;
    }
    if (auto* sp = dynamic_cast<OdDbSpline*>(this)) {
        // A spline joins splines, lines, arcs and elliptical arcs end to end into one spline in
        // control-point form, at the higher of the two degrees, running this spline's way.
        if (sp->isClosed() || other->isClosed())
            return eInvalidInput;
        auto a = sp->toGeCurve(), b = nurbsOf(other);
        if (!a || !b)
            return eInvalidInput;
        const int degree = std::max(a->degree(), b->degree());
        a = raised(*a, degree);
        b = raised(*b, degree);
        if (!a || !b)
            return eInvalidInput;
        std::unique_ptr<OdGeNurbCurve3d> joined;
        if (e1.isEqualTo(s2, OdGeTol(tol)) || e1.isEqualTo(e2, OdGeTol(tol))) {
            if (!e1.isEqualTo(s2, OdGeTol(tol)))
                b->reverseParam();
            joined = chained(*a, *b);
        } else if (e2.isEqualTo(s1, OdGeTol(tol)) || s2.isEqualTo(s1, OdGeTol(tol))) {
            if (!e2.isEqualTo(s1, OdGeTol(tol)))
                b->reverseParam();
            joined = chained(*b, *a);
        } else {
            return eInvalidInput;
        }
        if (!joined)
            return eInvalidInput;
        const bool closes = joined->controlPointAt(0).isEqualTo(
            joined->controlPointAt(joined->numControlPoints() - 1), OdGeTol(tol));
        return setSplineTo(sp, *joined, closes);
    }
    if (auto* pl = dynamic_cast<OdDbPolyline*>(this)) {
        if (pl->isClosed())
            return eInvalidInput;
        // The other curve as polyline vertices, in this polyline's plane.
        OdDbPolylinePtr add = OdDbPolyline::createObject();
        if (auto* opl = dynamic_cast<const OdDbPolyline*>(other)) {
            add->copyFrom(opl);
        } else if (OdDbPolylinePtr light = lightFrom(other)) {
            add = light;  // with its widths
        } else {
            std::unique_ptr<OdGeCurve3d> g;
            OdGeVector3d n = odDbSafeNormal(pl->normal());
            if (other->getOdGeCurve(g) != eOk || add->setFromOdGeCurve(*g, &n) != eOk)
                return eInvalidInput;
        }
        if (add->isClosed() || add->numVerts() < 2 || !odDbSafeNormal(add->normal()).isEqualTo(odDbSafeNormal(pl->normal())))
            return eInvalidInput;
        auto reversed = [](const OdDbPolyline* src) {
            OdDbPolylinePtr r = OdDbPolyline::createObject();
            r->copyFrom(src);
            const unsigned n = src->numVerts();
            r->reset(false, 0);
            for (unsigned i = 0; i < n; ++i) {
                unsigned k = n - 1 - i;
                OdGePoint2d p;
                src->getPointAt(k, p);
                double sw = 0, ew = 0, bulge = 0;
                if (k > 0) {
                    src->getWidthsAt(k - 1, sw, ew);
                    bulge = -src->getBulgeAt(k - 1);
                }
                r->addVertexAt(i, p, bulge, ew, sw);
            }
            return r;
        };
        if (e2.isEqualTo(s1, OdGeTol(tol)) || s2.isEqualTo(s1, OdGeTol(tol))) {
            // It comes before: its vertices (turned to run into this start), then this polyline's.
            OdDbPolylinePtr first = e2.isEqualTo(s1, OdGeTol(tol)) ? add : reversed(add);
            // first runs into this polyline's start.
            OdDbPolylinePtr result = OdDbPolyline::createObject();
            result->copyFrom(pl);
            result->reset(false, 0);
            unsigned k = 0;
            for (unsigned i = 0; i + 1 < first->numVerts(); ++i) {
                OdGePoint2d p;
                double sw, ew;
                first->getPointAt(i, p);
                first->getWidthsAt(i, sw, ew);
                result->addVertexAt(k++, p, first->getBulgeAt(i), sw, ew);
            }
            for (unsigned i = 0; i < pl->numVerts(); ++i) {
                OdGePoint2d p;
                double sw, ew;
                pl->getPointAt(i, p);
                pl->getWidthsAt(i, sw, ew);
                result->addVertexAt(k++, p, pl->getBulgeAt(i), sw, ew);
            }
            pl->copyFrom(result);
            return eOk;
        }
        if (s2.isEqualTo(e1, OdGeTol(tol)) || e2.isEqualTo(e1, OdGeTol(tol))) {
            OdDbPolylinePtr next = s2.isEqualTo(e1, OdGeTol(tol)) ? add : reversed(add);
            unsigned k = pl->numVerts() - 1;
            for (unsigned i = 0; i < next->numVerts(); ++i) {
                OdGePoint2d p;
                double sw, ew;
                next->getPointAt(i, p);
                next->getWidthsAt(i, sw, ew);
                if (i == 0) {
                    // The shared vertex takes the joining segment's bulge and widths.
                    pl->setBulgeAt(k, next->getBulgeAt(0));
                    pl->setWidthsAt(k, sw, ew);
                    continue;
                }
                pl->addVertexAt(++k, p, next->getBulgeAt(i), sw, ew);
            }
            return eOk;
        }
        return eInvalidInput;
    }
    return eNotApplicable;
}

OdResult OdDbCurve::joinEntities(const std::vector<const OdDbCurve*>& others, std::vector<int>& joinedIndices) {
    std::vector<bool> done(others.size(), false);
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (!done[i] && joinEntity(others[i]) == eOk) {
                done[i] = progress = true;
                joinedIndices.push_back(int(i));
            }
        }
    }
    return joinedIndices.empty() ? eInvalidInput : eOk;
}

namespace {

// The curve as a light polyline of its own, when it is made of lines and arcs.
OdDbPolylinePtr asPolyline(const OdDbCurve* c) {
    if (OdDbPolylinePtr light = lightFrom(c))
        return light;
    OdDbPolylinePtr pl = sameAs<OdDbPolyline>(c);
    if (auto* source = dynamic_cast<const OdDbPolyline*>(c)) {
        pl->copyFrom(source);
        return pl;
    }
    std::unique_ptr<OdGeCurve3d> g;
    if (!dynamic_cast<const OdDbLine*>(c) && !dynamic_cast<const OdDbArc*>(c))
        return OdDbPolylinePtr();
    return c->getOdGeCurve(g) == eOk && pl->setFromOdGeCurve(*g) == eOk ? pl : OdDbPolylinePtr();
}

}  // namespace

OdResult odDbJoinCurves(const std::vector<const OdDbCurve*>& curves, OdRxObjectPtrArray& joined) {
    for (const OdDbCurve* c : curves) {
        if (!c)
            return eNullEntityPointer;
        if (noSize(c))
            return eDegenerateGeometry;
        if (!dynamic_cast<const OdDbLine*>(c) && !dynamic_cast<const OdDbArc*>(c) &&
            !dynamic_cast<const OdDbEllipse*>(c) && !dynamic_cast<const OdDbSpline*>(c) &&
            !dynamic_cast<const OdDbPolyline*>(c) && !dynamic_cast<const OdDb2dPolyline*>(c))
            return eNotApplicable;
    }
    std::vector<const OdDbCurve*> rest(curves);
    while (!rest.empty()) {
        // Old-style polylines are joined as light ones: their copies would share their vertices.
        OdDbCurvePtr chain = lightFrom(rest.front());
        if (!chain)
            chain = OdDbCurve::cast(rest.front()->clone());
        if (!chain)
            return eNotApplicable;
        rest.erase(rest.begin());
        auto take = [&](OdDbCurve* into) {
            std::vector<int> used;
            into->joinEntities(rest, used);
            std::sort(used.rbegin(), used.rend());
            for (int i : used)
                rest.erase(rest.begin() + i);
        };
        take(chain);
        // What is left may still meet it as a polyline: lines with arcs, lines with polylines.
        if (!dynamic_cast<OdDbPolyline*>(chain.get()) && !rest.empty()) {
            if (OdDbPolylinePtr pl = asPolyline(chain)) {
                const std::size_t before = rest.size();
                take(pl);
                if (rest.size() < before)
                    chain = pl;
            }
        }
        // A chain that comes back to its start closes.
        if (auto* pl = dynamic_cast<OdDbPolyline*>(chain.get()); pl && !pl->isClosed() && pl->numVerts() > 2) {
            OdGePoint2d first, last;
            pl->getPointAt(0, first);
            pl->getPointAt(pl->numVerts() - 1, last);
            if ((first - last).length() <= 1e-6) {
                pl->removeVertexAt(pl->numVerts() - 1);
                pl->setClosed(true);
            }
        }
        // Arcs that close their circle make the circle.
        if (auto* arc = dynamic_cast<OdDbArc*>(chain.get()); arc && arc->sweep() >= kTwoPi - 1e-9) {
            OdDbCirclePtr circle = sameAs<OdDbCircle>(arc);
            circle->setCenter(arc->center());
            circle->setNormal(arc->normal());
            circle->setRadius(arc->radius());
            circle->setThickness(arc->thickness());
            chain = circle;
        }
        joined.push_back(chain);
    }
    return eOk;
}

OdResult odDbBreakCurve(const OdDbCurve* curve, const OdGePoint3d& first, const OdGePoint3d& second,
                        OdRxObjectPtrArray& pieces) {
    if (!curve)
        return eNullEntityPointer;
    double a = 0, b = 0;
    if (curve->getParamAtPoint(first, a) != eOk || curve->getParamAtPoint(second, b) != eOk)
        return eInvalidInput;
    OdRxObjectPtrArray parts;
    if (curve->isClosed()) {
        // Cut at both; keep the part from the second point round to the first.
        OdResult r = curve->getSplitCurves({a, b}, parts);
        if (r != eOk)
            return r;
        for (auto& p : parts) {
            OdDbCurvePtr c = OdDbCurve::cast(p);
            OdGePoint3d s;
            if (c && c->getStartPoint(s) == eOk && s.isEqualTo(second, OdGeTol(1e-6)))
                pieces.push_back(p);
        }
        return pieces.empty() ? eInvalidInput : eOk;
    }
    if (a > b)
        std::swap(a, b);
    OdResult r = curve->getSplitCurves({a, b}, parts);
    if (r != eOk)
        return r;
    // The pieces before the first cut and after the second; the middle one goes.
    double s = 0, e = 0;
    curve->getStartParam(s);
    curve->getEndParam(e);
    std::size_t middle = a > s + kTol ? 1 : 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != middle || (b >= e - kTol && a <= s + kTol))
            pieces.push_back(parts[i]);
    }
    return eOk;
}

OdResult odDbTrimCurveToPoint(const OdDbCurve* curve, const OdGePoint3d& at, const OdGePoint3d& keep,
                              OdDbCurvePtr& result) {
    if (!curve)
        return eNullEntityPointer;
    OdRxObjectPtrArray parts;
    OdResult r = curve->getSplitCurvesAtPoints({at}, parts);
    if (r != eOk)
        return r;
    double best = 1e300;
    for (auto& p : parts) {
        OdDbCurvePtr c = OdDbCurve::cast(p);
        OdGePoint3d near;
        if (c && c->getClosestPointTo(keep, near) == eOk && near.distanceTo(keep) < best) {
            best = near.distanceTo(keep);
            result = c;
        }
    }
    return result ? eOk : eInvalidInput;
}

OdDbCurvePtr odDbPolylineSegment(const OdDbCurve* curve, unsigned index) {
    if (OdDbPolylinePtr lw = lightFrom(curve))
        return odDbPolylineSegment(lw.get(), index);
    if (auto* pl = dynamic_cast<const OdDbPolyline*>(curve)) {
        if (pl->numVerts() < 2 || index >= pl->numSegments())
            return OdDbCurvePtr();
        OdDbPolylinePtr part = polylinePart(pl, index, index + 1);
        double len = 0;
        return part->getLength(len) == eOk && len > kTol ? OdDbCurvePtr(part) : OdDbCurvePtr();
    }
    if (auto* p3 = dynamic_cast<const OdDb3dPolyline*>(curve)) {
        double end = 0;
        OdGePoint3d a, b;
        if (p3->getEndParam(end) != eOk || index + 1 > end + kTol || p3->getPointAtParam(index, a) != eOk ||
            p3->getPointAtParam(index + 1, b) != eOk || a.distanceTo(b) <= kTol)
            return OdDbCurvePtr();
        OdDbLinePtr line = sameAs<OdDbLine>(p3);
        line->setStartPoint(a);
        line->setEndPoint(b);
        return OdDbCurvePtr(line);
    }
    return OdDbCurvePtr();
}
