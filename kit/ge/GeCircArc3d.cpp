/*
 * Implements the circular arc in space on a frame of unit normal, unit reference direction and
 * their cross product, with angles measured in that frame. The setters funnel into setAxes, which
 * keeps the frame orthonormal, and setAngles, which keeps the cached m_sweep in step with the
 * angles. Queries turn a point into an angle with angleOf, test it against the sweep with
 * isOnArcAngle, and go back to points with evaluate. Intersections first solve for the full circle
 * and then filter the candidates by arc range.
 */
#include "kit/ge/GeCircArc3d.h"

#include <algorithm>
#include <cmath>

#include "kit/ge/GeLine3d.h"
#include "kit/ge/GeLinearEnt3d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePlane.h"

namespace {

// Brings an angle into [0, 2π); -π/2 becomes 3π/2.
double reduceAngle(double a) {
    a = std::fmod(a, Oda2PI);
    if (a < 0.0) {
        a += Oda2PI;
    }
    // A tiny negative angle such as -1e-20 plus 2π rounds to 2π itself, which would fall outside
    // the half-open range.
    return a >= Oda2PI ? 0.0 : a;
}

}  // namespace

OdGeCircArc3d::OdGeCircArc3d() = default;

OdGeCircArc3d::OdGeCircArc3d(const OdGePoint3d& center, const OdGeVector3d& normal, double radius) {
    set(center, normal, radius);
}

OdGeCircArc3d::OdGeCircArc3d(const OdGePoint3d& center, const OdGeVector3d& normal,
                             const OdGeVector3d& refVec, double radius, double startAng, double endAng) {
    set(center, normal, refVec, radius, startAng, endAng);
}

OdGeCircArc3d::OdGeCircArc3d(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) {
    set(p1, p2, p3);
}

OdGeCircArc3d& OdGeCircArc3d::set(const OdGePoint3d& center, const OdGeVector3d& normal, double radius) {
    setAxes(normal, normal.perpVector());
    m_center = center;
    m_radius = std::fabs(radius);
    return setAngles(0.0, Oda2PI);
}

OdGeCircArc3d& OdGeCircArc3d::set(const OdGePoint3d& center, const OdGeVector3d& normal,
                                  const OdGeVector3d& refVec, double radius, double startAng, double endAng) {
    setAxes(normal, refVec);
    m_center = center;
    m_radius = std::fabs(radius);
    return setAngles(startAng, endAng);
}

OdGeCircArc3d& OdGeCircArc3d::set(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3) {
    OdGe::ErrorCondition status;
    return set(p1, p2, p3, status);
}

OdGeCircArc3d& OdGeCircArc3d::set(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                                  OdGe::ErrorCondition& status) {
    status = OdGe::kOk;
    // The first equal pair found sets the status, and the collinearity test below runs just when
    // the three points are distinct.
    if (p1.isEqualTo(p2)) {
        status = OdGe::kEqualArg1Arg2;
    } else if (p1.isEqualTo(p3)) {
        status = OdGe::kEqualArg1Arg3;
    } else if (p2.isEqualTo(p3)) {
        status = OdGe::kEqualArg2Arg3;
    }
    // p3 serves as the origin for the circumcentre formula. For (1,0), (0,1), (-1,0): a = (2,0), b
    // = (1,1), a×b = 2 along Z, the offset from p3 comes out as (8,0) / 8 = (1,0), and the centre
    // is the origin.
    const OdGeVector3d a = p1 - p3;
    const OdGeVector3d b = p2 - p3;
    const OdGeVector3d axb = a.crossProduct(b);
    // |a×b| is |a||b| times the sine of the angle at p3, so this compares that sine with the
    // tolerance and does not depend on the size of the triangle. It also keeps the division by
    // axb.lengthSqrd() below away from zero.
    if (status == OdGe::kOk && axb.length() <= OdGeContext::gTol.equalVector() * a.length() * b.length()) {
        status = OdGe::kLinearlyDependentArg1Arg2Arg3;
    }
    if (status != OdGe::kOk) {
        return set(p1, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, 0.0, 0.0, 0.0);
    }
    // Circumcentre of the triangle.
    const OdGePoint3d center =
        p3 + (b * a.lengthSqrd() - a * b.lengthSqrd()).crossProduct(axb) / (2.0 * axb.lengthSqrd());
    // The triangle's own orientation makes p1 -> p2 -> p3 counter-clockwise.
    const OdGeVector3d normal = (p2 - p1).crossProduct(p3 - p2);
    // Taking the reference direction towards p1 puts p1 at angle 0.
    const OdGeVector3d ref = p1 - center;
    set(center, normal, ref, ref.length(), 0.0, 0.0);
    // angleOf needs the centre and axes in place, hence the preceding set with an empty range. In
    // the example above p3 is at angle π, giving a half circle through p2.
    return setAngles(0.0, angleOf(p3));
}

OdGeCircArc3d& OdGeCircArc3d::setFromBulge(const OdGePoint3d& start, const OdGePoint3d& end, double bulge,
                                           const OdGeVector3d& normal, OdGe::ErrorCondition& status) {
    status = OdGe::kOk;
    const OdGeVector3d chord = end - start;
    // Equal ends take precedence over a zero or non-finite bulge when both apply.
    if (chord.isZeroLength()) {
        status = OdGe::kEqualArg1Arg2;
    } else if (std::fabs(bulge) <= 1e-300 || !std::isfinite(bulge)) {
        status = OdGe::k0Arg1;
    }
    OdGeVector3d n = normal.normal();
    if (n.isZeroLength()) {
        n = OdGeVector3d::kZAxis;
    }
    if (status != OdGe::kOk) {
        return set(start, n, n.perpVector(), 0.0, 0.0, 0.0);
    }
    // Included angle 4·atan(bulge); the centre lies on the chord's bisector at the distance that makes
    // the chord subtend that angle.
    const double sweep = 4.0 * std::atan(std::fabs(bulge));
    // Example: start (0,0), end (2,0), bulge 0.4142 gives a sweep of π/2, half = 1, radius = 1 /
    // sin(π/4) = 1.414 and toCenter = 1, so the centre is (1,1).
    const double half = chord.length() / 2.0;
    const double radius = half / std::sin(sweep / 2.0);
    const double toCenter = half / std::tan(sweep / 2.0);  // signed: negative past a half circle
    const OdGeVector3d left = n.crossProduct(chord).normal();
    const OdGePoint3d mid = start + chord * 0.5;
    // The shape was computed from |bulge|; a negative sign mirrors the centre to the other side of
    // the chord and flips the normal. Both must change together, or the positive sweep from start
    // would no longer finish at end.
    const OdGeVector3d arcNormal = bulge > 0.0 ? n : -n;
    const OdGePoint3d center = mid + (bulge > 0.0 ? left : -left) * toCenter;
    const OdGeVector3d ref = (start - center).normal();
    return set(center, arcNormal, ref.isZeroLength() ? n.perpVector() : ref, radius, 0.0, sweep);
}

// A half circle gives tan(π/4) = 1. The sign turns negative when the arc's normal points away from
// planeNormal, because m_sweep itself carries no direction.
double OdGeCircArc3d::bulge(const OdGeVector3d& planeNormal) const {
    const double b = std::tan(m_sweep / 4.0);
    return m_normal.dotProduct(planeNormal) < 0.0 ? -b : b;
}

void OdGeCircArc3d::getPlane(OdGePlane& plane) const {
    plane.set(m_center, m_refVec, perp());
}

OdGeCircArc3d& OdGeCircArc3d::setCenter(const OdGePoint3d& center) {
    m_center = center;
    return *this;
}

OdGeCircArc3d& OdGeCircArc3d::setRadius(double radius) {
    m_radius = std::fabs(radius);
    return *this;
}

OdGeCircArc3d& OdGeCircArc3d::setAngles(double startAng, double endAng) {
    // The angles are stored as given, and m_sweep, which the other methods rely on, has to be
    // recomputed whenever they change.
    m_startAng = startAng;
    m_endAng = endAng;
    updateSweep();
    return *this;
}

void OdGeCircArc3d::updateSweep() {
    // An end below the start wraps: from 3π/2 to π/2 the difference is -π, which becomes a sweep
    // of π. Differences of a full turn or more are capped at exactly 2π.
    double sweep = m_endAng - m_startAng;
    if (sweep >= Oda2PI) {
        sweep = Oda2PI;
    } else if (sweep < 0.0) {
        sweep = std::fmod(sweep, Oda2PI) + Oda2PI;
        // A difference of whole negative turns, or one too small to survive adding 2π, lands on 2π
        // here; it counts as an empty sweep, not a full circle.
        if (sweep >= Oda2PI) {
            sweep = 0.0;
        }
    }
    m_sweep = sweep;
}

// Keeps the normal and reference direction at unit length and perpendicular, which perp() needs to
// return a unit vector. The part of refVec along the normal is removed first; if nothing is left,
// because refVec is zero or parallel to the normal, some perpendicular direction takes its place.
// Angles and radius are untouched.
OdGeCircArc3d& OdGeCircArc3d::setAxes(const OdGeVector3d& normal, const OdGeVector3d& refVec) {
    m_normal = normal.normal();
    if (m_normal.isZeroLength()) {
        m_normal = OdGeVector3d::kZAxis;
    }
    m_refVec = refVec.orthoProject(m_normal).normal();
    if (m_refVec.isZeroLength()) {
        m_refVec = m_normal.perpVector();
    }
    return *this;
}

// The dot products ignore any offset along the normal, so a point off the plane gets the angle of
// its projection. A point on the axis has no direction and yields 0.
double OdGeCircArc3d::angleOf(const OdGePoint3d& p) const {
    const OdGeVector3d d = p - m_center;
    const double x = d.dotProduct(m_refVec);
    const double y = d.dotProduct(perp());
    if (x == 0.0 && y == 0.0) {
        return 0.0;
    }
    return reduceAngle(std::atan2(y, x));
}

bool OdGeCircArc3d::isOnArcAngle(double angle, const OdGeTol& tol) const {
    if (m_sweep >= Oda2PI) {
        return true;
    }
    // The tolerance is a length, so dividing by the radius turns it into an angle along the arc.
    const double slack = m_radius > 0.0 ? tol.equalPoint() / m_radius : 0.0;
    const double rel = reduceAngle(angle - m_startAng);
    // An angle slightly before the start reduces to just under 2π, which the second test catches.
    return rel <= m_sweep + slack || rel >= Oda2PI - slack;
}

bool OdGeCircArc3d::isInside(const OdGePoint3d& p, const OdGeTol& tol) const {
    const OdGeVector3d d = (p - m_center).orthoProject(m_normal);
    // The comparison is strict: points on the circle, or within tolerance of it, are not inside.
    return d.length() < m_radius - tol.equalPoint();
}

// The parameter is not limited to the arc, so any angle gives its point on the full circle.
// derivatives[0] receives the first derivative, and the array must hold numDeriv entries.
OdGePoint3d OdGeCircArc3d::evaluate(double param, int numDeriv, OdGeVector3d* derivatives) const {
    const double c = std::cos(param);
    const double s = std::sin(param);
    const OdGeVector3d u = m_refVec * m_radius;
    const OdGeVector3d v = perp() * m_radius;
    // Derivatives cycle through (−sin, cos), (−cos, −sin), (sin, −cos), (cos, sin).
    for (int i = 0; i < numDeriv; ++i) {
        switch (i % 4) {
            case 0:
                derivatives[i] = u * -s + v * c;
                break;
            case 1:
                derivatives[i] = u * -c + v * -s;
                break;
            case 2:
                derivatives[i] = u * s + v * -c;
                break;
            default:
                derivatives[i] = u * c + v * s;
                break;
        }
    }
    return m_center + u * c + v * s;
}

double OdGeCircArc3d::paramOf(const OdGePoint3d& p, const OdGeTol&) const {
    const double a = angleOf(p);
    // Working relative to the start gives a parameter within getInterval() even when the arc
    // passes the reference direction: with start 3π/2 and sweep π, a point at angle 0 has rel =
    // π/2 and parameter 2π.
    double rel = reduceAngle(a - m_startAng);
    if (rel <= m_sweep) {
        return m_startAng + rel;
    }
    // Off the arc: the nearer end (by angle, which for a circle is by distance).
    const double toEnd = rel - m_sweep;
    // For an arc from 0 to π/2 and a point at angle π, toEnd is π/2 and toStart is π, so the end
    // wins. A tie also goes to the end.
    const double toStart = Oda2PI - rel;
    return toEnd <= toStart ? m_startAng + m_sweep : m_startAng;
}

double OdGeCircArc3d::length(double fromParam, double toParam, double) const {
    return std::fabs(toParam - fromParam) * m_radius;
}

double OdGeCircArc3d::paramAtLength(double datumParam, double len, bool posParamDir, double) const {
    if (m_radius == 0.0) {
        return datumParam;
    }
    // Arc length over radius is an angle; the clamp makes lengths that run past an end stop there.
    return getInterval().clamp(datumParam + (posParamDir ? len : -len) / m_radius);
}

bool OdGeCircArc3d::isClosed(const OdGeTol&) const {
    // An exact comparison works because full sweeps are capped to Oda2PI itself when they are
    // stored.
    return m_sweep >= Oda2PI;
}

bool OdGeCircArc3d::isPeriodic(double& period) const {
    // The period is written even when the arc is open and the result is false.
    period = Oda2PI;
    return isClosed();
}

bool OdGeCircArc3d::isPlanar(OdGePlane& plane, const OdGeTol&) const {
    getPlane(plane);
    return true;
}

OdGeCurve3d& OdGeCircArc3d::reverseParam() {
    // Seen from the flipped normal the angles change sign; the reference direction stays.
    const double start = m_startAng;
    const double sweep = m_sweep;
    m_normal.negate();
    // The old end becomes the new start with its sign changed: an arc from 0 to π/2 now runs from
    // 3π/2 to 2π about the flipped normal, over the same points.
    double newStart = -(start + sweep);
    while (newStart < 0.0) {
        newStart += Oda2PI;
    }
    m_startAng = newStart;
    m_endAng = newStart + sweep;
    // The saved sweep is restored directly; recomputing it as end minus start could round a full
    // circle to slightly less than 2π and open it.
    m_sweep = sweep;
    return *this;
}

bool OdGeCircArc3d::setInterval(const OdGeInterval& interval) {
    // An unbounded interval is refused before anything is changed.
    if (!interval.isBounded()) {
        return false;
    }
    m_startAng = interval.lowerBound();
    m_endAng = interval.upperBound();
    m_sweep = std::min(Oda2PI, m_endAng - m_startAng);
    return true;
}

OdGeEntity3d& OdGeCircArc3d::transformBy(const OdGeMatrix3d& m) {
    // Both images need the old axes and radius, so they are taken before those members are
    // overwritten. Deriving the normal from u × v keeps angles valid under a mirror: negating x
    // sends u to -X and leaves v at +Y, so the normal becomes -Z and perp() is still +Y.
    const OdGeVector3d u = m * (m_refVec * m_radius);
    const OdGeVector3d v = m * (perp() * m_radius);
    m_center = m * m_center;
    OdGeVector3d n = u.crossProduct(v);
    if (n.isZeroLength(OdGeContext::gZeroTol)) {
        n = m_normal;  // flattened to a line: keep the old orientation rather than invent one
    }
    // A non-uniform scale cannot keep a circle; the radius follows the reference direction.
    m_radius = u.length();
    setAxes(n, u);
    return *this;
}

OdGeExtents3d OdGeCircArc3d::getGeomExtents() const {
    OdGeExtents3d ext;
    ext.addPoint(startPoint());
    ext.addPoint(endPoint());
    const OdGeVector3d u = m_refVec;
    const OdGeVector3d v = perp();
    for (unsigned axis = 0; axis < 3; ++axis) {
        // x_axis(t) = c + r (u cos t + v sin t): extreme where tan t = v / u.
        const double base = std::atan2(v[axis], u[axis]);
        // The two extremes along an axis lie half a turn apart and count just when the arc reaches
        // them. A quarter arc of radius 1 from 0 to π/2 picks up x = 1 at angle 0 and y = 1 at
        // π/2, so its box is the unit square.
        for (double t : {base, base + OdaPI}) {
            if (isOnArcAngle(t, OdGeContext::gZeroTol)) {
                ext.addPoint(evalPoint(t));
            }
        }
    }
    return ext;
}

bool OdGeCircArc3d::tangent(const OdGePoint3d& p, OdGeLine3d& line, const OdGeTol& tol) const {
    double param;
    // isOn also supplies the parameter used below. A zero radius is refused because its derivative
    // is zero and gives no direction.
    if (!isOn(p, param, tol) || m_radius == 0.0) {
        return false;
    }
    OdGeVector3d d;
    const OdGePoint3d at = evaluate(param, 1, &d);
    line.set(at, d.normal());
    return true;
}

bool OdGeCircArc3d::intersectWith(const OdGeLinearEnt3d& line, int& numInt, OdGePoint3d& p1, OdGePoint3d& p2,
                                  const OdGeTol& tol) const {
    numInt = 0;
    OdGePoint3d found[2];
    int count = 0;
    // Keeps a candidate that lies within the arc's range and within the limits of the line entity,
    // and that does not repeat an earlier one.
    const auto accept = [&](const OdGePoint3d& p) {
        if (!isOnArcAngle(angleOf(p), tol) || !line.isOn(p, tol)) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            if (found[i].isEqualTo(p, tol)) {
                return;
            }
        }
        found[count++] = p;
    };
    const OdGeVector3d dir = line.direction();
    const OdGePlane plane(m_center, m_normal);
    // A line entity without direction is treated as a single point, which must lie in the plane
    // and on the circle.
    if (dir.isZeroLength()) {
        const OdGePoint3d p = line.pointOnLine();
        if (plane.isOn(p, tol) && std::fabs(p.distanceTo(m_center) - m_radius) <= tol.equalPoint()) {
            accept(p);
        }
    } else if (std::fabs(dir.dotProduct(m_normal)) <= tol.equalVector() &&
               plane.isOn(line.pointOnLine(), tol)) {
        // In the arc's plane: the foot of the centre on the line, then ± the half chord.
        const OdGePoint3d base = line.pointOnLine();
        // The projection needs dir to be of unit length.
        const OdGePoint3d foot = base + dir * (m_center - base).dotProduct(dir);
        const double dist = foot.distanceTo(m_center);
        // Within tolerance of tangency the foot stands for both crossings, which avoids two nearly
        // equal points.
        if (std::fabs(dist - m_radius) <= tol.equalPoint()) {
            accept(foot);  // tangent
        } else if (dist < m_radius) {
            // With radius 5 and distance 3 the half chord is 4. Subtracting first orders the
            // results along the line's direction.
            const double h = std::sqrt(m_radius * m_radius - dist * dist);
            accept(foot - dir * h);
            accept(foot + dir * h);
        }
    } else {
        // A line that leaves the plane meets it at one point at most. The unlimited carrier finds
        // that point, and accept then applies the ends of a ray or segment.
        OdGeLine3d carrier;
        line.getLine(carrier);
        OdGePoint3d p;
        if (carrier.intersectWith(plane, p, tol) &&
            std::fabs(p.distanceTo(m_center) - m_radius) <= tol.equalPoint()) {
            accept(p);
        }
    }
    numInt = count;
    // Outputs without a matching point keep the caller's values.
    if (count > 0) {
        p1 = found[0];
    }
    if (count > 1) {
        p2 = found[1];
    }
    return count > 0;
}

bool OdGeCircArc3d::intersectWith(const OdGeCircArc3d& arc, int& numInt, OdGePoint3d& p1, OdGePoint3d& p2,
                                  const OdGeTol& tol) const {
    numInt = 0;
    OdGePoint3d found[2];
    int count = 0;
    // A crossing of the two circles counts just when it lies within the range of both arcs.
    const auto accept = [&](const OdGePoint3d& p) {
        if (count >= 2 || !isOnArcAngle(angleOf(p), tol) || !arc.isOnArcAngle(arc.angleOf(p), tol)) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            if (found[i].isEqualTo(p, tol)) {
                return;
            }
        }
        found[count++] = p;
    };
    const OdGePlane plane(m_center, m_normal);
    if (m_normal.isParallelTo(arc.m_normal, tol)) {
        if (!plane.isOn(arc.m_center, tol)) {
            return false;
        }
        const OdGeVector3d between = arc.m_center - m_center;
        const double d = between.length();
        const double r1 = m_radius;
        const double r2 = arc.m_radius;
        if (d <= tol.equalPoint()) {
            return false;  // concentric: no crossing points (equal circles overlap instead)
        }
        // The circles are either too far apart or one lies wholly within the other.
        if (d > r1 + r2 + tol.equalPoint() || d < std::fabs(r1 - r2) - tol.equalPoint()) {
            return false;
        }
        // ex points to the other centre and ey across it in the plane. For d = 5, r1 = 3, r2 = 4:
        // a = (25 + 9 - 16) / 10 = 1.8, h2 = 9 - 3.24 = 5.76 and h = 2.4, so the crossings are 1.8
        // along ex and 2.4 to either side.
        const OdGeVector3d ex = between / d;
        const OdGeVector3d ey = m_normal.crossProduct(ex);
        // Distance along the centre line to the chord of the two crossing points.
        const double a = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
        const double h2 = r1 * r1 - a * a;
        if (std::fabs(d - (r1 + r2)) <= tol.equalPoint()) {
            accept(m_center + ex * r1);  // touching from outside
        } else if (std::fabs(d - std::fabs(r1 - r2)) <= tol.equalPoint()) {
            // The contact lies beyond the smaller circle's centre as seen from the larger one's.
            // With r1 = 1, r2 = 3, d = 2 it is at -1 along ex, which is 3 from the other centre.
            accept(m_center + ex * (r1 >= r2 ? r1 : -r1));  // touching from inside
        } else if (h2 <= 0.0) {
            // Guards the square root below; the clamp keeps the point from leaving this circle.
            accept(m_center + ex * std::clamp(a, -r1, r1));
        } else {
            const double h = std::sqrt(h2);
            accept(m_center + ex * a + ey * h);
            accept(m_center + ex * a - ey * h);
        }
    } else {
        // Different planes: the circles can only meet on the planes' common line.
        OdGeLine3d common;
        if (!plane.intersectWith(OdGePlane(arc.m_center, arc.m_normal), common, tol)) {
            return false;
        }
        int n = 0;
        OdGePoint3d q[2];
        // This call has already checked the points against this arc, so what remains is their
        // distance from the other centre and, in accept, the other arc's range.
        if (intersectWith(common, n, q[0], q[1], tol)) {
            for (int i = 0; i < n; ++i) {
                if (std::fabs(q[i].distanceTo(arc.m_center) - arc.m_radius) <= tol.equalPoint()) {
                    accept(q[i]);
                }
            }
        }
    }
    numInt = count;
    if (count > 0) {
        p1 = found[0];
    }
    if (count > 1) {
        p2 = found[1];
    }
    return count > 0;
}
