#pragma once

#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/ge/GeCurve2d.h"

class OdGeLineSeg2d;
class OdGeCircArc2d;

// A 2-D polyline with a bulge per vertex (the arc of the segment that starts there: tan of a quarter of
// its included angle, positive counter-clockwise) and start/end widths. Vertex i sits at parameter i;
// a closed polyline has a last segment back to vertex 0. Segments of zero length stay in the parameter
// range as points.
class OdGePolyline2d : public OdGeCurve2d {
public:
    OdGePolyline2d() = default;
    explicit OdGePolyline2d(const OdGePoint2dArray& points, bool closed = false);
    // Missing bulges are 0.
    OdGePolyline2d(const OdGePoint2dArray& points, const OdGeDoubleArray& bulges, bool closed = false);

    OdGePolyline2d& set(const OdGePoint2dArray& points, const OdGeDoubleArray& bulges, bool closed = false);
    int numVertices() const { return static_cast<int>(m_points.size()); }
    OdGePoint2d vertexAt(int i) const;
    double bulgeAt(int i) const;
    double startWidthAt(int i) const;
    double endWidthAt(int i) const;
    OdGePolyline2d& setVertexAt(int i, const OdGePoint2d& p);
    OdGePolyline2d& setBulgeAt(int i, double bulge);
    OdGePolyline2d& setWidthsAt(int i, double startWidth, double endWidth);
    OdGePolyline2d& addVertex(const OdGePoint2d& p, double bulge = 0.0, double startWidth = 0.0,
                              double endWidth = 0.0);
    OdGePolyline2d& removeVertexAt(int i);
    const OdGePoint2dArray& vertices() const { return m_points; }
    const OdGeDoubleArray& bulges() const { return m_bulges; }
    bool closed() const { return m_closed; }
    OdGePolyline2d& setClosed(bool closed);

    int numSegments() const;
    // An arc segment has a bulge and a chord of non-zero length.
    bool isArcSegment(int segment) const;
    bool getLineSegAt(int segment, OdGeLineSeg2d& line) const;
    bool getArcSegAt(int segment, OdGeCircArc2d& arc) const;

    // Signed area of the polygon closed back to its first vertex, arcs included (counter-clockwise
    // positive).
    double signedArea() const;
    // Whether the point lies inside the polygon closed back to its first vertex (non-zero winding);
    // points on the boundary count as inside and set onBoundary.
    bool contains(const OdGePoint2d& p, bool* onBoundary = nullptr,
                  const OdGeTol& tol = OdGeContext::gTol) const;
    // The same test for a plain polygon.
    static bool isPointInPolygon(const OdGePoint2dArray& polygon, const OdGePoint2d& p,
                                 bool* onBoundary = nullptr, const OdGeTol& tol = OdGeContext::gTol);

    OdGe::EntityId type() const override { return OdGe::kPolyline2d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kPolyline2d || OdGeCurve2d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity2d> copy() const override { return std::make_unique<OdGePolyline2d>(*this); }
    const OdGeCurve3d& curve3d() const override { return m_path; }
    OdGeEntity2d& transformBy(const OdGeMatrix2d& m) override;
    OdGeCurve2d& reverseParam() override;
    bool setInterval(const OdGeInterval&) override { return false; }
    bool area(double startParam, double endParam, double& value,
              const OdGeTol& tol = OdGeContext::gTol) const override;

protected:
    OdGeCurve3d& mutableCurve3d() override { return m_path; }

private:
    void rebuild();

    OdGePoint2dArray m_points;
    OdGeDoubleArray m_bulges;
    OdGeDoubleArray m_startWidths;
    OdGeDoubleArray m_endWidths;
    bool m_closed = false;
    OdGeCompositeCurve3d m_path;
};
