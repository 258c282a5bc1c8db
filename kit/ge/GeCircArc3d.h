#pragma once

#include "kit/ge/GeCurve3d.h"

class OdGeLinearEnt3d;
class OdGeLine3d;
class OdGePlane;

// A circular arc: centre, unit normal, unit reference direction in the arc's plane and radius; the
// parameter is the angle counter-clockwise about the normal from the reference direction, running from
// the start angle to the end angle. An end angle below the start angle means the arc passes the reference
// direction (end + 2π); both angles are kept as given.
class OdGeCircArc3d : public OdGeCurve3d {
public:
    OdGeCircArc3d();  // unit circle about the origin in the XY plane
    OdGeCircArc3d(const OdGePoint3d& center, const OdGeVector3d& normal, double radius);
    OdGeCircArc3d(const OdGePoint3d& center, const OdGeVector3d& normal, const OdGeVector3d& refVec,
                  double radius, double startAng = 0.0, double endAng = Oda2PI);
    // The arc from p1 through p2 to p3; collinear or equal points give a zero-radius arc at p1.
    OdGeCircArc3d(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3);

    OdGeCircArc3d& set(const OdGePoint3d& center, const OdGeVector3d& normal, double radius);
    OdGeCircArc3d& set(const OdGePoint3d& center, const OdGeVector3d& normal, const OdGeVector3d& refVec,
                       double radius, double startAng, double endAng);
    OdGeCircArc3d& set(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3);
    OdGeCircArc3d& set(const OdGePoint3d& p1, const OdGePoint3d& p2, const OdGePoint3d& p3,
                       OdGe::ErrorCondition& status);
    // The arc of a polyline segment from start to end with the given bulge (tan of a quarter of the
    // included angle, positive counter-clockwise about normal). A zero bulge or equal ends have no arc:
    // status k0Arg1 (bulge) or kEqualArg1Arg2, and the arc becomes a zero-radius arc at start.
    OdGeCircArc3d& setFromBulge(const OdGePoint3d& start, const OdGePoint3d& end, double bulge,
                                const OdGeVector3d& normal, OdGe::ErrorCondition& status);
    // The bulge of this arc seen from the side of planeNormal (negative when the arc turns clockwise).
    double bulge(const OdGeVector3d& planeNormal = OdGeVector3d::kZAxis) const;

    OdGePoint3d center() const { return m_center; }
    OdGeVector3d normal() const { return m_normal; }
    OdGeVector3d refVec() const { return m_refVec; }
    double radius() const { return m_radius; }
    double startAng() const { return m_startAng; }
    double endAng() const { return m_endAng; }
    // Included angle, in (0, 2π] (0 for equal angles).
    double sweepAngle() const { return m_sweep; }
    OdGePoint3d startPoint() const { return evalPoint(m_startAng); }
    OdGePoint3d endPoint() const { return evalPoint(m_startAng + m_sweep); }
    void getPlane(OdGePlane& plane) const;
    OdGeCircArc3d& setCenter(const OdGePoint3d& center);
    OdGeCircArc3d& setRadius(double radius);
    OdGeCircArc3d& setAngles(double startAng, double endAng);
    OdGeCircArc3d& setAxes(const OdGeVector3d& normal, const OdGeVector3d& refVec);
    // Inside the full circle's disc (the point is taken into the arc's plane).
    bool isInside(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const;
    // Whether the angle lies on the arc, with a slack of tol along it.
    bool isOnArcAngle(double angle, const OdGeTol& tol = OdGeContext::gTol) const;
    // Angle of the point's direction from the centre, in [0, 2π).
    double angleOf(const OdGePoint3d& p) const;

    // Points common with a line, ray or segment (tangency gives one point).
    bool intersectWith(const OdGeLinearEnt3d& line, int& numInt, OdGePoint3d& p1, OdGePoint3d& p2,
                       const OdGeTol& tol = OdGeContext::gTol) const;
    // Points common with another arc; arcs on the same circle report no points (their overlap is a range).
    bool intersectWith(const OdGeCircArc3d& arc, int& numInt, OdGePoint3d& p1, OdGePoint3d& p2,
                       const OdGeTol& tol = OdGeContext::gTol) const;
    // The tangent line at a point of the arc.
    bool tangent(const OdGePoint3d& p, OdGeLine3d& line, const OdGeTol& tol = OdGeContext::gTol) const;

    OdGe::EntityId type() const override { return OdGe::kCircArc3d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kCircArc3d || OdGeCurve3d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity3d> copy() const override { return std::make_unique<OdGeCircArc3d>(*this); }
    OdGeEntity3d& transformBy(const OdGeMatrix3d& m) override;
    OdGeInterval getInterval() const override { return OdGeInterval(m_startAng, m_startAng + m_sweep); }
    OdGePoint3d evaluate(double param, int numDeriv, OdGeVector3d* derivatives) const override;
    double paramOf(const OdGePoint3d& p, const OdGeTol& tol = OdGeContext::gTol) const override;
    using OdGeCurve3d::isOn;
    double length(double fromParam, double toParam, double tol = 1e-10) const override;
    using OdGeCurve3d::length;
    double paramAtLength(double datumParam, double length, bool posParamDir = true,
                         double tol = 1e-10) const override;
    bool isClosed(const OdGeTol& tol = OdGeContext::gTol) const override;
    bool isPeriodic(double& period) const override;
    bool isLinear(const OdGeTol& = OdGeContext::gTol) const override { return false; }
    bool isPlanar(OdGePlane& plane, const OdGeTol& tol = OdGeContext::gTol) const override;
    OdGeCurve3d& reverseParam() override;
    bool setInterval(const OdGeInterval& interval) override;
    OdGeExtents3d getGeomExtents() const override;

protected:
    int sampleHint() const override { return 8; }

private:
    void updateSweep();
    OdGeVector3d perp() const { return m_normal.crossProduct(m_refVec); }

    OdGePoint3d m_center;
    OdGeVector3d m_normal{0, 0, 1};
    OdGeVector3d m_refVec{1, 0, 0};
    double m_radius = 1.0;
    double m_startAng = 0.0;
    double m_endAng = Oda2PI;
    double m_sweep = Oda2PI;
};
