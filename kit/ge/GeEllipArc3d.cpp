#include "kit/ge/GeEllipArc3d.h"

#include <algorithm>
#include <cmath>

#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePlane.h"

namespace {

double sweepOf(double start, double end) {
    double sweep = end - start;
    if (sweep >= Oda2PI) {
        return Oda2PI;
    }
    if (sweep < 0.0) {
        sweep = std::fmod(sweep, Oda2PI) + Oda2PI;
        if (sweep >= Oda2PI) {
            sweep = 0.0;
        }
    }
    return sweep;
}

}  // namespace

OdGeEllipArc3d::OdGeEllipArc3d() = default;

OdGeEllipArc3d::OdGeEllipArc3d(const OdGeCircArc3d& arc) {
    set(arc);
}

OdGeEllipArc3d::OdGeEllipArc3d(const OdGePoint3d& center, const OdGeVector3d& majorAxis,
                               const OdGeVector3d& minorAxis, double majorRadius, double minorRadius,
                               double startAng, double endAng) {
    set(center, majorAxis, minorAxis, majorRadius, minorRadius, startAng, endAng);
}

OdGeEllipArc3d& OdGeEllipArc3d::set(const OdGePoint3d& center, const OdGeVector3d& majorAxis,
                                    const OdGeVector3d& minorAxis, double majorRadius, double minorRadius,
                                    double startAng, double endAng) {
    m_center = center;
    m_major = majorAxis.normal();
    if (m_major.isZeroLength()) {
        m_major = OdGeVector3d::kXAxis;
    }
    // The minor axis is made exactly perpendicular, keeping the side it was given on.
    m_minor = minorAxis.orthoProject(m_major).normal();
    if (m_minor.isZeroLength()) {
        m_minor = OdGeVector3d::kZAxis.crossProduct(m_major).normal();
        if (m_minor.isZeroLength()) {
            m_minor = m_major.perpVector();
        }
    }
    m_majorRadius = std::fabs(majorRadius);
    m_minorRadius = std::fabs(minorRadius);
    return setAngles(startAng, endAng);
}

OdGeEllipArc3d& OdGeEllipArc3d::set(const OdGeCircArc3d& arc) {
    return set(arc.center(), arc.refVec(), arc.normal().crossProduct(arc.refVec()), arc.radius(),
               arc.radius(), arc.startAng(), arc.endAng());
}

OdGeEllipArc3d& OdGeEllipArc3d::setAngles(double startAng, double endAng) {
    m_startAng = startAng;
    m_endAng = endAng;
    m_sweep = sweepOf(startAng, endAng);
    return *this;
}

bool OdGeEllipArc3d::isCircular(const OdGeTol& tol) const {
    return std::fabs(m_majorRadius - m_minorRadius) <= tol.equalPoint();
}

void OdGeEllipArc3d::getPlane(OdGePlane& plane) const {
    plane.set(m_center, m_major, m_minor);
}

double OdGeEllipArc3d::paramFromAngle(double angle) const {
    // tan(param) = (a / b) · tan(angle), in the angle's own quadrant.
    if (m_minorRadius == 0.0) {
        return angle;
    }
    const double turns = std::floor(angle / Oda2PI);
    double t = std::atan2(std::sin(angle) * m_majorRadius, std::cos(angle) * m_minorRadius);
    if (t < 0.0) {
        t += Oda2PI;
    }
    return t + turns * Oda2PI;
}

double OdGeEllipArc3d::angleFromParam(double param) const {
    if (m_majorRadius == 0.0) {
        return param;
    }
    const double turns = std::floor(param / Oda2PI);
    double a = std::atan2(std::sin(param) * m_minorRadius, std::cos(param) * m_majorRadius);
    if (a < 0.0) {
        a += Oda2PI;
    }
    return a + turns * Oda2PI;
}

OdGePoint3d OdGeEllipArc3d::evaluate(double param, int numDeriv, OdGeVector3d* derivatives) const {
    const double c = std::cos(param);
    const double s = std::sin(param);
    const OdGeVector3d u = m_major * m_majorRadius;
    const OdGeVector3d v = m_minor * m_minorRadius;
    for (int i = 0; i < numDeriv; ++i) {
        switch (i % 4) {
            case 0:
                derivatives[i] = u * -s + v * c;
                break;
            case 1:
                derivatives[i] = u * -c + v * -s;
                break;
            case 2:
                derivatives[i] = u * s + v * -c;
                break;
            default:
                derivatives[i] = u * c + v * s;
                break;
        }
    }
    return m_center + u * c + v * s;
}

bool OdGeEllipArc3d::isClosed(const OdGeTol&) const {
    return m_sweep >= Oda2PI;
}

bool OdGeEllipArc3d::isPeriodic(double& period) const {
    period = Oda2PI;
    return isClosed();
}

bool OdGeEllipArc3d::isPlanar(OdGePlane& plane, const OdGeTol&) const {
    getPlane(plane);
    return true;
}

OdGeCurve3d& OdGeEllipArc3d::reverseParam() {
    // Flipping the minor axis maps parameter t to −t.
    m_minor.negate();
    double newStart = -(m_startAng + m_sweep);
    while (newStart < 0.0) {
        newStart += Oda2PI;
    }
    m_startAng = newStart;
    m_endAng = newStart + m_sweep;
    return *this;
}

bool OdGeEllipArc3d::setInterval(const OdGeInterval& interval) {
    if (!interval.isBounded()) {
        return false;
    }
    m_startAng = interval.lowerBound();
    m_endAng = interval.upperBound();
    m_sweep = std::min(Oda2PI, m_endAng - m_startAng);
    return true;
}

OdGeEntity3d& OdGeEllipArc3d::transformBy(const OdGeMatrix3d& m) {
    // The images of the two semi-axes are conjugate semi-diameters of the new ellipse; its principal axes
    // are found by the rotation t0 of the parameter that makes them perpendicular.
    const OdGeVector3d u = m * (m_major * m_majorRadius);
    const OdGeVector3d v = m * (m_minor * m_minorRadius);
    m_center = m * m_center;
    const double t0 = 0.5 * std::atan2(2.0 * u.dotProduct(v), u.dotProduct(u) - v.dotProduct(v));
    OdGeVector3d major = u * std::cos(t0) + v * std::sin(t0);
    OdGeVector3d minor = u * -std::sin(t0) + v * std::cos(t0);
    double shift = t0;
    if (minor.length() > major.length()) {
        const OdGeVector3d oldMajor = major;
        major = minor;
        minor = -oldMajor;
        shift += OdaPI2;
    }
    const double a = major.length();
    const double b = minor.length();
    if (a == 0.0) {
        m_majorRadius = m_minorRadius = 0.0;
        return *this;
    }
    m_major = major / a;
    m_majorRadius = a;
    m_minorRadius = b;
    if (b > 0.0) {
        m_minor = minor / b;
    } else {
        // Flattened to a segment: keep a perpendicular direction in the old plane's image.
        OdGeVector3d n = u.crossProduct(v);
        m_minor =
            (n.isZeroLength(OdGeContext::gZeroTol) ? m_major.perpVector() : n.crossProduct(m_major)).normal();
    }
    // Point at old t equals point at new t − shift.
    m_startAng -= shift;
    m_endAng -= shift;
    while (m_startAng < 0.0) {
        m_startAng += Oda2PI;
        m_endAng += Oda2PI;
    }
    return *this;
}

OdGeExtents3d OdGeEllipArc3d::getGeomExtents() const {
    OdGeExtents3d ext;
    ext.addPoint(startPoint());
    ext.addPoint(endPoint());
    const OdGeVector3d u = m_major * m_majorRadius;
    const OdGeVector3d v = m_minor * m_minorRadius;
    for (unsigned axis = 0; axis < 3; ++axis) {
        const double base = std::atan2(v[axis], u[axis]);
        for (double t : {base, base + OdaPI}) {
            double rel = std::fmod(t - m_startAng, Oda2PI);
            if (rel < 0.0) {
                rel += Oda2PI;
            }
            if (rel <= m_sweep) {
                ext.addPoint(evalPoint(m_startAng + rel));
            }
        }
    }
    return ext;
}
