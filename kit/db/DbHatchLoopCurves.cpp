#include "kit/db/DbHatchLoopCurves.h"

#include <cmath>

#include "kit/ge/GeCircArc2d.h"
#include "kit/ge/GeEllipArc2d.h"
#include "kit/ge/GeKnotVector.h"
#include "kit/ge/GeLineSeg2d.h"
#include "kit/ge/GeNurbCurve2d.h"

namespace {

// The counter-clockwise start and end of an arc edge. A clockwise edge stores 2π minus its angles, so
// it covers the counter-clockwise arc from −end to −start, walked backwards.
void CounterClockwiseAngles(const OdDbHatch::Edge& e, double& start, double& end) {
    if (e.ccw) {
        start = e.startAngle;
        end = e.endAngle;
    } else {
        start = -e.endAngle;
        end = -e.startAngle;
    }
    // A full turn stays one: the library reads an end at or below the start as passing the reference
    // direction.
    if (end - start >= Oda2PI - 1e-12) {
        end = start + Oda2PI;
    }
}

// The ellipse's parameter of a polar angle measured from its major axis.
double ParamOfAngle(double ratio, double angle) {
    if (ratio <= 0) {
        return angle;
    }
    const double turns = std::floor(angle / Oda2PI);
    double param = std::atan2(std::sin(angle) / ratio, std::cos(angle));
    if (param < 0) {
        param += Oda2PI;
    }
    double base = angle - turns * Oda2PI;
    // Keep whole turns and the side of a full turn (angle 2π maps to 2π, not 0).
    if (base >= Oda2PI - 1e-12 && param < 1e-12) {
        param = Oda2PI;
    }
    return param + turns * Oda2PI;
}

}  // namespace

OdGeCurve2dPtr odDbHatchEdgeCurve(const OdDbHatch::Edge& e) {
    switch (e.type) {
        case OdDbHatch::Edge::kLine:
            return std::make_shared<OdGeLineSeg2d>(e.start, e.end);
        case OdDbHatch::Edge::kCircArc: {
            double start = 0, end = 0;
            CounterClockwiseAngles(e, start, end);
            auto arc = std::make_shared<OdGeCircArc2d>(e.center, std::fabs(e.radius), start, end);
            if (!e.ccw) {
                arc->reverseParam();
            }
            return arc;
        }
        case OdDbHatch::Edge::kEllipArc: {
            const double major = e.majorAxis.length();
            if (!(major > 0)) {
                return nullptr;
            }
            double start = 0, end = 0;
            CounterClockwiseAngles(e, start, end);
            const OdGeVector2d u = e.majorAxis / major;
            const double startParam = ParamOfAngle(e.ratio, start);
            double endParam = ParamOfAngle(e.ratio, end);
            if (end - start >= Oda2PI - 1e-12) {
                endParam = startParam + Oda2PI;
            }
            auto arc = std::make_shared<OdGeEllipArc2d>(e.center, u, OdGeVector2d(-u.y, u.x), major,
                                                        major * std::fabs(e.ratio), startParam, endParam);
            if (!e.ccw) {
                arc->reverseParam();
            }
            return arc;
        }
        case OdDbHatch::Edge::kSpline: {
            if (e.degree >= 1 && e.ctrl.size() > std::size_t(e.degree) &&
                e.knots.size() == e.ctrl.size() + std::size_t(e.degree) + 1) {
                OdGeDoubleArray weights;
                if (e.rational && e.weights.size() == e.ctrl.size()) {
                    weights = e.weights;
                }
                auto curve = std::make_shared<OdGeNurbCurve2d>(e.degree, OdGeKnotVector(e.knots), e.ctrl, weights,
                                                               e.periodic);
                return curve->isValid() ? curve : nullptr;
            }
            if (e.ctrl.empty() && e.fit.size() >= 2) {
                const bool startTangent = e.startTangent.length() > 0, endTangent = e.endTangent.length() > 0;
                auto curve = std::make_shared<OdGeNurbCurve2d>(e.fit, e.startTangent, e.endTangent, startTangent,
                                                               endTangent);
                return curve->isValid() ? curve : nullptr;
            }
            return nullptr;
        }
    }
    return nullptr;
}

OdGeCurve2dPtrArray odDbHatchLoopCurves(const OdDbHatch::Loop& loop) {
    OdGeCurve2dPtrArray curves;
    if (loop.isPolyline()) {
        return curves;
    }
    for (const OdDbHatch::Edge& edge : loop.edges) {
        if (OdGeCurve2dPtr curve = odDbHatchEdgeCurve(edge)) {
            curves.push_back(std::move(curve));
        }
    }
    return curves;
}
