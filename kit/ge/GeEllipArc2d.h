/*
 * Gives a 3-D elliptical arc a 2-D interface. m_ellipse is the only state: the getters read from
 * it and drop z where they return points or vectors, and the setters write to it. Code that works
 * on 3-D curves gets the same object through curve3d, so no second copy has to be kept in step.
 */
#pragma once

#include "kit/ge/GeCurve2d.h"
#include "kit/ge/GeEllipArc3d.h"

// A forward declaration is enough, since the circle is only taken by reference here.
class OdGeCircArc2d;

// A 2-D elliptical arc: centre + major·a·cos t + minor·b·sin t over the parameter range. A minor axis
// clockwise of the major axis makes a clockwise arc.
class OdGeEllipArc2d : public OdGeCurve2d {
public:
    OdGeEllipArc2d() = default;
    explicit OdGeEllipArc2d(const OdGeCircArc2d& arc);
    OdGeEllipArc2d(const OdGePoint2d& center, const OdGeVector2d& majorAxis, const OdGeVector2d& minorAxis,
                   double majorRadius, double minorRadius, double startAng = 0.0, double endAng = Oda2PI);

    OdGeEllipArc2d& set(const OdGePoint2d& center, const OdGeVector2d& majorAxis,
                        const OdGeVector2d& minorAxis, double majorRadius, double minorRadius,
                        double startAng = 0.0, double endAng = Oda2PI);
    OdGeEllipArc2d& setAngles(double startAng, double endAng);

    // With centre (1,2), a major axis along x with radius 3 and a minor axis along y with radius
    // 2, parameter 0 lies at (4,2) and π/2 at (1,4).
    OdGePoint2d center() const { return m_ellipse.center().convert2d(); }
    OdGeVector2d majorAxis() const { return m_ellipse.majorAxis().convert2d(); }
    OdGeVector2d minorAxis() const { return m_ellipse.minorAxis().convert2d(); }
    double majorRadius() const { return m_ellipse.majorRadius(); }
    double minorRadius() const { return m_ellipse.minorRadius(); }
    double startAng() const { return m_ellipse.startAng(); }
    double endAng() const { return m_ellipse.endAng(); }
    // The axes fix the sense of rotation: a major axis (1,0) with a minor axis (0,-1) has its
    // normal along -z, hence clockwise.
    bool isClockWise() const { return m_ellipse.normal().z < 0.0; }
    bool isCircular(const OdGeTol& tol = OdGeContext::gTol) const { return m_ellipse.isCircular(tol); }
    OdGePoint2d startPoint() const { return m_ellipse.startPoint().convert2d(); }
    OdGePoint2d endPoint() const { return m_ellipse.endPoint().convert2d(); }

    OdGe::EntityId type() const override { return OdGe::kEllipArc2d; }
    bool isKindOf(OdGe::EntityId id) const override {
        // Unknown ids go on to the base class, so the arc also answers to its more general kinds.
        return id == OdGe::kEllipArc2d || OdGeCurve2d::isKindOf(id);
    }
    std::unique_ptr<OdGeEntity2d> copy() const override { return std::make_unique<OdGeEllipArc2d>(*this); }
    const OdGeCurve3d& curve3d() const override { return m_ellipse; }
    const OdGeEllipArc3d& ellipse3d() const { return m_ellipse; }

protected:
    // Gives write access to the same ellipse that the getters read, so a change made through it
    // shows at once.
    OdGeCurve3d& mutableCurve3d() override { return m_ellipse; }

private:
    OdGeEllipArc3d m_ellipse;
};
