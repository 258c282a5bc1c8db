#pragma once

#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeCurve2d.h"

class OdGeLinearEnt2d;
class OdGeLine2d;

// A 2-D circular arc. Angles run from the reference direction counter-clockwise, or clockwise for a
// clockwise arc; an end angle below the start angle passes the reference direction.
class OdGeCircArc2d : public OdGeCurve2d {
public:
    OdGeCircArc2d() = default;  // unit circle about the origin
    OdGeCircArc2d(const OdGePoint2d& center, double radius, double startAng = 0.0, double endAng = Oda2PI,
                  const OdGeVector2d& refVec = OdGeVector2d::kXAxis, bool isClockWise = false);
    // Through three points, in their order; collinear or equal points give a zero-radius arc.
    OdGeCircArc2d(const OdGePoint2d& p1, const OdGePoint2d& p2, const OdGePoint2d& p3);
    // From a polyline segment: bulgeFlag true reads value as the bulge (tan of a quarter of the included
    // angle, positive counter-clockwise), false as the arc's height over the chord (signed the same way).
    OdGeCircArc2d(const OdGePoint2d& start, const OdGePoint2d& end, double value, bool bulgeFlag = true);

    OdGeCircArc2d& set(const OdGePoint2d& center, double radius, double startAng = 0.0,
                       double endAng = Oda2PI, const OdGeVector2d& refVec = OdGeVector2d::kXAxis,
                       bool isClockWise = false);
    OdGeCircArc2d& set(const OdGePoint2d& p1, const OdGePoint2d& p2, const OdGePoint2d& p3);
    OdGeCircArc2d& set(const OdGePoint2d& p1, const OdGePoint2d& p2, const OdGePoint2d& p3,
                       OdGe::ErrorCondition& status);
    OdGeCircArc2d& set(const OdGePoint2d& start, const OdGePoint2d& end, double value, bool bulgeFlag,
                       OdGe::ErrorCondition& status);
    // The bulge of the arc from its start to its end point.
    double bulge() const { return m_arc.bulge(OdGeVector3d::kZAxis); }

    OdGePoint2d center() const { return m_arc.center().convert2d(); }
    double radius() const { return m_arc.radius(); }
    double startAng() const { return m_arc.startAng(); }
    double endAng() const { return m_arc.endAng(); }
    double sweepAngle() const { return m_arc.sweepAngle(); }
    OdGeVector2d refVec() const { return m_arc.refVec().convert2d(); }
    bool isClockWise() const { return m_arc.normal().z < 0.0; }
    OdGePoint2d startPoint() const { return m_arc.startPoint().convert2d(); }
    OdGePoint2d endPoint() const { return m_arc.endPoint().convert2d(); }
    OdGeCircArc2d& setCenter(const OdGePoint2d& center);
    OdGeCircArc2d& setRadius(double radius);
    OdGeCircArc2d& setAngles(double startAng, double endAng);
    OdGeCircArc2d& setRefVec(const OdGeVector2d& refVec);
    // Makes the arc run the other way round, keeping its points.
    OdGeCircArc2d& setToComplement();
    bool isInside(const OdGePoint2d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    bool intersectWith(const OdGeLinearEnt2d& line, int& numInt, OdGePoint2d& p1, OdGePoint2d& p2,
                       const OdGeTol& tol = OdGeContext::gTol) const;
    bool intersectWith(const OdGeCircArc2d& arc, int& numInt, OdGePoint2d& p1, OdGePoint2d& p2,
                       const OdGeTol& tol = OdGeContext::gTol) const;
    bool tangent(const OdGePoint2d& p, OdGeLine2d& line, const OdGeTol& tol = OdGeContext::gTol) const;

    OdGe::EntityId type() const override { return OdGe::kCircArc2d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kCircArc2d || OdGeCurve2d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity2d> copy() const override { return std::make_unique<OdGeCircArc2d>(*this); }
    const OdGeCurve3d& curve3d() const override { return m_arc; }
    const OdGeCircArc3d& arc3d() const { return m_arc; }

protected:
    OdGeCurve3d& mutableCurve3d() override { return m_arc; }

private:
    OdGeCircArc3d m_arc;
};
