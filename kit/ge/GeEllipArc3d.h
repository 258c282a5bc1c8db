#pragma once

#include "kit/ge/GeCurve3d.h"

class OdGeCircArc3d;
class OdGePlane;

// An elliptical arc: centre, unit major and minor axes (perpendicular), their radii, and a parameter
// range; the point at parameter t is centre + major·a·cos t + minor·b·sin t. Start and end are parameters
// (as the drawing formats store them), not polar angles; an end below the start adds 2π.
class OdGeEllipArc3d : public OdGeCurve3d {
public:
    OdGeEllipArc3d();  // unit circle in the XY plane
    explicit OdGeEllipArc3d(const OdGeCircArc3d& arc);
    OdGeEllipArc3d(const OdGePoint3d& center, const OdGeVector3d& majorAxis, const OdGeVector3d& minorAxis,
                   double majorRadius, double minorRadius, double startAng = 0.0, double endAng = Oda2PI);

    OdGeEllipArc3d& set(const OdGePoint3d& center, const OdGeVector3d& majorAxis,
                        const OdGeVector3d& minorAxis, double majorRadius, double minorRadius,
                        double startAng = 0.0, double endAng = Oda2PI);
    OdGeEllipArc3d& set(const OdGeCircArc3d& arc);
    OdGeEllipArc3d& setAngles(double startAng, double endAng);

    OdGePoint3d center() const { return m_center; }
    OdGeVector3d majorAxis() const { return m_major; }
    OdGeVector3d minorAxis() const { return m_minor; }
    OdGeVector3d normal() const { return m_major.crossProduct(m_minor); }
    double majorRadius() const { return m_majorRadius; }
    double minorRadius() const { return m_minorRadius; }
    double startAng() const { return m_startAng; }
    double endAng() const { return m_endAng; }
    double sweepAngle() const { return m_sweep; }
    OdGePoint3d startPoint() const { return evalPoint(m_startAng); }
    OdGePoint3d endPoint() const { return evalPoint(m_startAng + m_sweep); }
    bool isCircular(const OdGeTol& tol = OdGeContext::gTol) const;
    void getPlane(OdGePlane& plane) const;
    // Conversion between a polar angle from the major axis and the curve parameter.
    double paramFromAngle(double angle) const;
    double angleFromParam(double param) const;

    OdGe::EntityId type() const override { return OdGe::kEllipArc3d; }
    bool isKindOf(OdGe::EntityId id) const override {
        return id == OdGe::kEllipArc3d || OdGeCurve3d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity3d> copy() const override { return std::make_unique<OdGeEllipArc3d>(*this); }
    OdGeEntity3d& transformBy(const OdGeMatrix3d& m) override;
    OdGeInterval getInterval() const override { return OdGeInterval(m_startAng, m_startAng + m_sweep); }
    OdGePoint3d evaluate(double param, int numDeriv, OdGeVector3d* derivatives) const override;
    bool isClosed(const OdGeTol& tol = OdGeContext::gTol) const override;
    bool isPeriodic(double& period) const override;
    bool isLinear(const OdGeTol& = OdGeContext::gTol) const override { return false; }
    bool isPlanar(OdGePlane& plane, const OdGeTol& tol = OdGeContext::gTol) const override;
    OdGeCurve3d& reverseParam() override;
    bool setInterval(const OdGeInterval& interval) override;
    OdGeExtents3d getGeomExtents() const override;

protected:
    int sampleHint() const override { return 16; }

private:
    OdGePoint3d m_center;
    OdGeVector3d m_major{1, 0, 0};
    OdGeVector3d m_minor{0, 1, 0};
    double m_majorRadius = 1.0;
    double m_minorRadius = 1.0;
    double m_startAng = 0.0;
    double m_endAng = Oda2PI;
    double m_sweep = Oda2PI;
};
