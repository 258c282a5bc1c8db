/*
 * Builds planar elliptical arcs on top of a 3-D ellipse. The value constructor goes through set,
 * which lifts the centre and both axes to z = 0 and leaves the rest to m_ellipse. The circle
 * constructor starts from the circle's 3-D arc instead.
 */
#include "kit/ge/GeEllipArc2d.h"

#include "kit/ge/GeCircArc2d.h"

OdGeEllipArc2d::OdGeEllipArc2d(const OdGeCircArc2d& arc) : m_ellipse(arc.arc3d()) {}

OdGeEllipArc2d::OdGeEllipArc2d(const OdGePoint2d& center, const OdGeVector2d& majorAxis,
                               const OdGeVector2d& minorAxis, double majorRadius, double minorRadius,
                               double startAng, double endAng) {
    set(center, majorAxis, minorAxis, majorRadius, minorRadius, startAng, endAng);
}

OdGeEllipArc2d& OdGeEllipArc2d::set(const OdGePoint2d& center, const OdGeVector2d& majorAxis,
                                    const OdGeVector2d& minorAxis, double majorRadius, double minorRadius,
                                    double startAng, double endAng) {
    // Zero z values keep the ellipse in the XY plane, so dropping z in the getters loses nothing.
    m_ellipse.set(OdGePoint3d(center.x, center.y, 0.0), OdGeVector3d(majorAxis.x, majorAxis.y, 0.0),
                  OdGeVector3d(minorAxis.x, minorAxis.y, 0.0), majorRadius, minorRadius, startAng, endAng);
    return *this;
}

// Changes only the parameter range; centre, axes and radii stay.
OdGeEllipArc2d& OdGeEllipArc2d::setAngles(double startAng, double endAng) {
    m_ellipse.setAngles(startAng, endAng);
    return *this;
}
