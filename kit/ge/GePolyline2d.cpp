/*
 * Represents a chain of straight and arc segments and answers area, containment and reversal
 * queries on it. Vertex data sits in four parallel arrays, where entry i describes vertex i and
 * the segment leaving it. A bulge is the tangent of a quarter of the arc's angle, so 0 is straight
 * and 1 a half circle. m_path holds the same shape as a list of 3-D curves, and any change to
 * points, bulges or the closed flag has to end in rebuild() to keep it in step.
 */
#include "kit/ge/GePolyline2d.h"

#include <algorithm>
#include <cmath>

#include "kit/ge/GeCircArc2d.h"
#include "kit/ge/GeLineSeg2d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeMatrix2d.h"

namespace {

OdGePoint3d to3d(const OdGePoint2d& p) {
    return {p.x, p.y, 0.0};
}

// Bulges this small draw as straight segments.
constexpr double kStraightBulge = 1e-10;

}  // namespace

OdGePolyline2d::OdGePolyline2d(const OdGePoint2dArray& points, bool closed) {
    set(points, OdGeDoubleArray(), closed);
}

OdGePolyline2d::OdGePolyline2d(const OdGePoint2dArray& points, const OdGeDoubleArray& bulges, bool closed) {
    set(points, bulges, closed);
}

OdGePolyline2d& OdGePolyline2d::set(const OdGePoint2dArray& points, const OdGeDoubleArray& bulges,
                                    bool closed) {
    m_points = points;
    m_bulges = bulges;
    // Brings the bulges to one per vertex: four points with the single bulge 1 get 1, 0, 0, 0, and
    // surplus entries are dropped. Widths always restart at zero.
    m_bulges.resize(points.size(), 0.0);
    m_startWidths.assign(points.size(), 0.0);
    m_endWidths.assign(points.size(), 0.0);
    m_closed = closed;
    rebuild();
    return *this;
}

// An index out of range yields (0,0), which looks the same as a vertex at the origin, so callers
// that care must check the index first.
OdGePoint2d OdGePolyline2d::vertexAt(int i) const {
    return (i >= 0 && i < numVertices()) ? m_points[static_cast<size_t>(i)] : OdGePoint2d();
}

double OdGePolyline2d::bulgeAt(int i) const {
    return (i >= 0 && i < numVertices()) ? m_bulges[static_cast<size_t>(i)] : 0.0;
}

double OdGePolyline2d::startWidthAt(int i) const {
    return (i >= 0 && i < numVertices()) ? m_startWidths[static_cast<size_t>(i)] : 0.0;
}

double OdGePolyline2d::endWidthAt(int i) const {
    return (i >= 0 && i < numVertices()) ? m_endWidths[static_cast<size_t>(i)] : 0.0;
}

OdGePolyline2d& OdGePolyline2d::setVertexAt(int i, const OdGePoint2d& p) {
    if (i >= 0 && i < numVertices()) {
        m_points[static_cast<size_t>(i)] = p;
        rebuild();
    }
    return *this;
}

OdGePolyline2d& OdGePolyline2d::setBulgeAt(int i, double bulge) {
    if (i >= 0 && i < numVertices()) {
        // An infinite or NaN bulge is stored as 0, which turns the segment straight.
        m_bulges[static_cast<size_t>(i)] = std::isfinite(bulge) ? bulge : 0.0;
        rebuild();
    }
    return *this;
}

// No rebuild() here, because m_path is built from points and bulges and carries no widths.
OdGePolyline2d& OdGePolyline2d::setWidthsAt(int i, double startWidth, double endWidth) {
    if (i >= 0 && i < numVertices()) {
        m_startWidths[static_cast<size_t>(i)] = startWidth;
        m_endWidths[static_cast<size_t>(i)] = endWidth;
    }
    return *this;
}

// The bulge and widths belong to the segment that leaves the new vertex. On an open polyline they
// have no effect until another vertex follows or the polyline is closed.
OdGePolyline2d& OdGePolyline2d::addVertex(const OdGePoint2d& p, double bulge, double startWidth,
                                          double endWidth) {
    m_points.push_back(p);
    m_bulges.push_back(std::isfinite(bulge) ? bulge : 0.0);
    m_startWidths.push_back(startWidth);
    m_endWidths.push_back(endWidth);
    rebuild();
    return *this;
}

// Erases from all four arrays to keep the indices aligned. The previous vertex keeps its own
// bulge, which now shapes the longer segment: after removing vertex 1, segment 0 runs from old
// vertex 0 to old vertex 2.
OdGePolyline2d& OdGePolyline2d::removeVertexAt(int i) {
    if (i >= 0 && i < numVertices()) {
        m_points.erase(m_points.begin() + i);
        m_bulges.erase(m_bulges.begin() + i);
        m_startWidths.erase(m_startWidths.begin() + i);
        m_endWidths.erase(m_endWidths.begin() + i);
        rebuild();
    }
    return *this;
}

OdGePolyline2d& OdGePolyline2d::setClosed(bool closed) {
    m_closed = closed;
    rebuild();
    return *this;
}

int OdGePolyline2d::numSegments() const {
    const int n = numVertices();
    if (n < 2) {
        return 0;
    }
    // Four vertices make four segments when closed and three when open; two closed vertices make
    // two, out and back.
    return m_closed ? n : n - 1;
}

bool OdGePolyline2d::isArcSegment(int segment) const {
    if (segment < 0 || segment >= numSegments()) {
        return false;
    }
    const OdGePoint2d& a = m_points[static_cast<size_t>(segment)];
    const OdGePoint2d& b = m_points[static_cast<size_t>((segment + 1) % numVertices())];
    // Coincident end points leave an arc without a chord to define it, so such a segment counts as
    // straight whatever its bulge.
    return std::fabs(m_bulges[static_cast<size_t>(segment)]) > kStraightBulge && !a.isEqualTo(b);
}

// Gives the chord even where the segment is an arc, so isArcSegment() has to be asked first when
// the difference matters.
bool OdGePolyline2d::getLineSegAt(int segment, OdGeLineSeg2d& line) const {
    if (segment < 0 || segment >= numSegments()) {
        return false;
    }
    line.set(m_points[static_cast<size_t>(segment)],
             m_points[static_cast<size_t>((segment + 1) % numVertices())]);
    return true;
}

bool OdGePolyline2d::getArcSegAt(int segment, OdGeCircArc2d& arc) const {
    if (!isArcSegment(segment)) {
        return false;
    }
    OdGe::ErrorCondition status;
    arc.set(m_points[static_cast<size_t>(segment)],
            m_points[static_cast<size_t>((segment + 1) % numVertices())],
            m_bulges[static_cast<size_t>(segment)], true, status);
    return status == OdGe::kOk;
}

void OdGePolyline2d::rebuild() {
    OdGeCurve3dPtrArray pieces;
    const int n = numVertices();
    // A lone vertex has no segments, so a zero-length piece stands in for it and the path still
    // has a curve at that position. With no vertices the list stays empty.
    if (n == 1) {
        pieces.push_back(std::make_shared<OdGeLineSeg3d>(to3d(m_points[0]), to3d(m_points[0])));
    }
    for (int i = 0; i < numSegments(); ++i) {
        const OdGePoint3d a = to3d(m_points[static_cast<size_t>(i)]);
        const OdGePoint3d b = to3d(m_points[static_cast<size_t>((i + 1) % n)]);
        if (isArcSegment(i)) {
            auto arc = std::make_shared<OdGeCircArc3d>();
            OdGe::ErrorCondition status;
            arc->setFromBulge(a, b, m_bulges[static_cast<size_t>(i)], OdGeVector3d::kZAxis, status);
            pieces.push_back(arc);
        } else {
            pieces.push_back(std::make_shared<OdGeLineSeg3d>(a, b));
        }
    }
    m_path.setCurveList(pieces);
}

OdGeEntity2d& OdGePolyline2d::transformBy(const OdGeMatrix2d& m) {
    for (OdGePoint2d& p : m_points) {
        p.transformBy(m);
    }
    // A mirror turns every arc the other way; widths follow the scale.
    if (m.det() < 0.0) {
        // Only the sign changes: a bulge depends on the arc's angle and not on its size, so
        // scaling leaves it alone.
        for (double& b : m_bulges) {
            b = -b;
        }
    }
    const double s = m.scale();
    for (double& w : m_startWidths) {
        w *= s;
    }
    for (double& w : m_endWidths) {
        w *= s;
    }
    rebuild();
    return *this;
}

OdGeCurve2d& OdGePolyline2d::reverseParam() {
    const int n = numVertices();
    if (n < 2) {
        return *this;
    }
    OdGePoint2dArray points(m_points.rbegin(), m_points.rend());
    OdGeDoubleArray bulges(static_cast<size_t>(n), 0.0);
    OdGeDoubleArray starts(static_cast<size_t>(n), 0.0);
    OdGeDoubleArray ends(static_cast<size_t>(n), 0.0);
    // New segment j runs backwards along old segment (n − 2 − j) mod n.
    for (int j = 0; j < n; ++j) {
        // For n = 4, j = 0, 1, 2, 3 map to 2, 1, 0, 3. At j = n - 1 the difference is -1 and its
        // remainder negative, hence the added n.
        const int old = ((n - 2 - j) % n + n) % n;
        // The last vertex of an open polyline starts no segment, so its bulge and widths stay 0.
        if (!m_closed && j == n - 1) {
            continue;
        }
        // Travelled backwards, an arc turns the other way and its start and end widths trade
        // places.
        bulges[static_cast<size_t>(j)] = -m_bulges[static_cast<size_t>(old)];
        starts[static_cast<size_t>(j)] = m_endWidths[static_cast<size_t>(old)];
        ends[static_cast<size_t>(j)] = m_startWidths[static_cast<size_t>(old)];
    }
    m_points = points;
    m_bulges = bulges;
    m_startWidths = starts;
    m_endWidths = ends;
    rebuild();
    return *this;
}

double OdGePolyline2d::signedArea() const {
    const int n = numVertices();
    if (n < 2) {
        return 0.0;
    }
    double area = 0.0;
    // Runs over all n edges and not numSegments(), so an open polyline is measured as if its
    // closing chord were drawn. Counterclockwise outlines come out positive.
    for (int i = 0; i < n; ++i) {
        const OdGePoint2d& a = m_points[static_cast<size_t>(i)];
        const OdGePoint2d& b = m_points[static_cast<size_t>((i + 1) % n)];
        area += 0.5 * (a.x * b.y - b.x * a.y);
    }
    // Each arc adds (or, bulging inwards, removes) the circular segment between it and its chord.
    for (int i = 0; i < numSegments(); ++i) {
        if (!isArcSegment(i)) {
            continue;
        }
        const double b = m_bulges[static_cast<size_t>(i)];
        const double chord =
            m_points[static_cast<size_t>(i)].distanceTo(m_points[static_cast<size_t>((i + 1) % n)]);
        const double theta = 4.0 * std::atan(std::fabs(b));
        // The isArcSegment() filter keeps chord and sine above zero. With bulge 1 and chord 2,
        // theta is π, r is 1 and the segment π/2; two such arcs closing on each other add up to π,
        // a unit circle.
        const double r = chord / (2.0 * std::sin(theta / 2.0));
        const double segment = 0.5 * r * r * (theta - std::sin(theta));
        area += b > 0.0 ? segment : -segment;
    }
    return area;
}

bool OdGePolyline2d::area(double startParam, double endParam, double& value, const OdGeTol& tol) const {
    const OdGeInterval iv = getInterval();
    // The closed formula holds only for the whole curve, so both ends of the interval must match.
    // Swapped parameters mean backward travel and flip the sign; a partial range goes to the base
    // class.
    if (std::fabs(std::min(startParam, endParam) - iv.lowerBound()) <= 1e-12 &&
        std::fabs(std::max(startParam, endParam) - iv.upperBound()) <= 1e-12) {
        value = startParam <= endParam ? signedArea() : -signedArea();
        return true;
    }
    return OdGeCurve2d::area(startParam, endParam, value, tol);
}

bool OdGePolyline2d::contains(const OdGePoint2d& p, bool* onBoundary, const OdGeTol& tol) const {
    if (onBoundary != nullptr) {
        *onBoundary = false;
    }
    const int n = numVertices();
    if (n == 0) {
        return false;
    }
    // The boundary is settled before the winding sum, since a point on an edge has no well-defined
    // turning angle there.
    const bool onPath = distanceTo(p, tol) <= tol.equalPoint();
    const bool onClosingChord =
        !m_closed && n > 1 && OdGeLineSeg2d(m_points.back(), m_points.front()).isOn(p, tol);
    if (onPath || onClosingChord) {
        if (onBoundary != nullptr) {
            *onBoundary = true;
        }
        return true;
    }
    if (n < 3 && !(n == 2 && m_closed && isArcSegment(0))) {
        return false;
    }
    // Winding number: the angle each edge turns about p. An arc turns like its chord, plus a full turn when
    // p lies in the circular segment between them.
    double winding = 0.0;
    for (int i = 0; i < n; ++i) {
        const OdGePoint2d& a = m_points[static_cast<size_t>(i)];
        const OdGePoint2d& b = m_points[static_cast<size_t>((i + 1) % n)];
        const OdGeVector2d va = a - p;
        const OdGeVector2d vb = b - p;
        // atan2 of cross and dot product gives the signed angle from va to vb within ±π, with no
        // need to normalise either vector.
        winding += std::atan2(va.crossProduct(vb), va.dotProduct(vb));
        if (i < numSegments() && isArcSegment(i)) {
            const double bulge = m_bulges[static_cast<size_t>(i)];
            OdGeCircArc2d arc;
            getArcSegAt(i, arc);
            const bool inDisc = p.distanceTo(arc.center()) < arc.radius();
            // Positive when p is left of a→b. A positive bulge turns counterclockwise and so lies
            // right of its chord.
            const double side = (b - a).crossProduct(p - a);
            const bool arcSide = bulge > 0.0 ? side < 0.0 : side > 0.0;
            // Take a = (-1,0), b = (1,0), bulge 1 and a straight return, with p = (0,-0.5). side
            // is -1 and p is in the disc, so 2π is added; the chord angles there and back cancel,
            // leaving one full turn, which means inside.
            if (inDisc && arcSide) {
                winding += bulge > 0.0 ? Oda2PI : -Oda2PI;
            }
        }
    }
    // Rounding absorbs the error of the summed angles. Any nonzero count is inside, so direction
    // does not matter and an area wound twice still counts.
    return std::lround(winding / Oda2PI) != 0;
}

bool OdGePolyline2d::isPointInPolygon(const OdGePoint2dArray& polygon, const OdGePoint2d& p, bool* onBoundary,
                                      const OdGeTol& tol) {
    // Each call copies the points and builds a new path; for many tests against one polygon, keep
    // an OdGePolyline2d and call contains() on it.
    return OdGePolyline2d(polygon, true).contains(p, onBoundary, tol);
}
