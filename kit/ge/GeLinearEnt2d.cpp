/*
 * Answers queries on planar lines, rays and segments by passing them to the 3-D entities
 * underneath and converting the results back. Intersections return as points with z dropped, and
 * overlaps return as new 2-D entities built by from3d.
 */
#include "kit/ge/GeLinearEnt2d.h"

#include "kit/ge/GeLine2d.h"
#include "kit/ge/GeLineSeg2d.h"
#include "kit/ge/GeRay2d.h"

void OdGeLinearEnt2d::getLine(OdGeLine2d& line) const {
    // The difference of two evaluated points keeps the vector's full length, which direction()
    // would normalize away, so the line keeps the same parameterization.
    line.set(pointOnLine(), (linear3d().evalPoint(1.0) - linear3d().evalPoint(0.0)).convert2d());
}

bool OdGeLinearEnt2d::intersectWith(const OdGeLinearEnt2d& other, OdGePoint2d& p, const OdGeTol& tol) const {
    OdGePoint3d q;
    if (!linear3d().intersectWith(other.linear3d(), q, tol)) {
        return false;
    }
    // p is written only on success; a failed call leaves the caller's value alone.
    p = q.convert2d();
    return true;
}

bool OdGeLinearEnt2d::isParallelTo(const OdGeLinearEnt2d& other, const OdGeTol& tol) const {
    return linear3d().isParallelTo(other.linear3d(), tol);
}

bool OdGeLinearEnt2d::isPerpendicularTo(const OdGeLinearEnt2d& other, const OdGeTol& tol) const {
    return linear3d().isPerpendicularTo(other.linear3d(), tol);
}

bool OdGeLinearEnt2d::isColinearTo(const OdGeLinearEnt2d& other, const OdGeTol& tol) const {
    return linear3d().isColinearTo(other.linear3d(), tol);
}

bool OdGeLinearEnt2d::overlap(const OdGeLinearEnt2d& other, std::unique_ptr<OdGeLinearEnt2d>& result,
                              const OdGeTol& tol) const {
    result.reset();
    std::unique_ptr<OdGeLinearEnt3d> common;
    if (!linear3d().overlap(other.linear3d(), common, tol)) {
        return false;
    }
    result = from3d(*common);
    return true;
}

std::unique_ptr<OdGeLinearEnt2d> OdGeLinearEnt2d::from3d(const OdGeLinearEnt3d& linear) {
    const OdGePoint2d p = linear.pointOnLine().convert2d();
    const OdGeVector2d v = (linear.evalPoint(1.0) - linear.evalPoint(0.0)).convert2d();
    // The type picks the class, and anything that is neither segment nor ray becomes an unbounded
    // line.
    switch (linear.type()) {
        case OdGe::kLineSeg3d:
            return std::make_unique<OdGeLineSeg2d>(p, p + v);
        case OdGe::kRay3d:
            return std::make_unique<OdGeRay2d>(p, v);
        default:
            return std::make_unique<OdGeLine2d>(p, v);
    }
}
