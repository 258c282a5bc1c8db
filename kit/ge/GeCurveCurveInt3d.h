#pragma once

#include <memory>
#include <vector>

#include "kit/ge/GeCurve3d.h"
#include "kit/ge/GeInterval.h"

// The intersections of two curves: isolated points (with both curves' parameters, and whether the curves
// touch there rather than cross) and overlapping ranges (collinear segments, arcs on one circle). Lines,
// arcs and their combinations are solved exactly; other curves by subdivision and Newton refinement to the
// tolerance. Composite curves are intersected piece by piece. The object keeps copies of both curves.
class OdGeCurveCurveInt3d {
public:
    OdGeCurveCurveInt3d() = default;
    OdGeCurveCurveInt3d(const OdGeCurve3d& curve1, const OdGeCurve3d& curve2,
                        const OdGeTol& tol = OdGeContext::gTol);
    // Only intersections within the given parameter ranges count.
    OdGeCurveCurveInt3d(const OdGeCurve3d& curve1, const OdGeCurve3d& curve2, const OdGeInterval& range1,
                        const OdGeInterval& range2, const OdGeTol& tol = OdGeContext::gTol);

    OdGeCurveCurveInt3d& set(const OdGeCurve3d& curve1, const OdGeCurve3d& curve2,
                             const OdGeTol& tol = OdGeContext::gTol);
    OdGeCurveCurveInt3d& set(const OdGeCurve3d& curve1, const OdGeCurve3d& curve2, const OdGeInterval& range1,
                             const OdGeInterval& range2, const OdGeTol& tol = OdGeContext::gTol);

    const OdGeCurve3d* curve1() const { return m_curve1.get(); }
    const OdGeCurve3d* curve2() const { return m_curve2.get(); }
    void getIntRanges(OdGeInterval& range1, OdGeInterval& range2) const;
    OdGeTol tolerance() const { return m_tol; }

    int numIntPoints() const { return static_cast<int>(m_points.size()); }
    OdGePoint3d intPoint(int intNum) const;
    void getIntParams(int intNum, double& param1, double& param2) const;
    // The curves touch (parallel tangents) instead of crossing.
    bool isTangential(int intNum) const;
    bool isTransversal(int intNum) const { return !isTangential(intNum); }

    int overlapCount() const { return static_cast<int>(m_overlaps.size()); }
    void getOverlapRanges(int overlapNum, OdGeInterval& range1, OdGeInterval& range2) const;

    // One found intersection point; public so the solvers can build the lists.
    struct IntPoint {
        OdGePoint3d point;
        double param1 = 0.0;
        double param2 = 0.0;
        bool tangential = false;
    };
    struct Overlap {
        OdGeInterval range1;
        OdGeInterval range2;
    };

private:
    void compute();

    std::shared_ptr<OdGeCurve3d> m_curve1;
    std::shared_ptr<OdGeCurve3d> m_curve2;
    OdGeInterval m_range1;
    OdGeInterval m_range2;
    OdGeTol m_tol;
    std::vector<IntPoint> m_points;
    std::vector<Overlap> m_overlaps;
};
