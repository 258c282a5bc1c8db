#pragma once

#include "kit/ge/GeMatrix2d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/ge/GeVector3d.h"

class OdGePlane;
class OdGeScale3d;
class OdGeLine3d;

// A 3-D affine (or projective) transform as a 4x4 matrix; points are column vectors, so A * B applies B
// first.
class OdGeMatrix3d {
public:
    double entry[4][4];

    static const OdGeMatrix3d kIdentity;

    OdGeMatrix3d();

    double* operator[](unsigned row) { return entry[row]; }
    const double* operator[](unsigned row) const { return entry[row]; }
    double operator()(unsigned row, unsigned col) const { return entry[row][col]; }
    double& operator()(unsigned row, unsigned col) { return entry[row][col]; }

    OdGeMatrix3d operator*(const OdGeMatrix3d& m) const;
    OdGeMatrix3d& operator*=(const OdGeMatrix3d& m) { return postMultBy(m); }
    bool operator==(const OdGeMatrix3d& m) const { return isEqualTo(m); }
    bool operator!=(const OdGeMatrix3d& m) const { return !isEqualTo(m); }
    bool isEqualTo(const OdGeMatrix3d& m, const OdGeTol& tol = OdGeContext::gTol) const;

    OdGeMatrix3d& setToIdentity();
    OdGeMatrix3d& preMultBy(const OdGeMatrix3d& left);    // this = left * this
    OdGeMatrix3d& postMultBy(const OdGeMatrix3d& right);  // this = this * right
    OdGeMatrix3d& setToProduct(const OdGeMatrix3d& a, const OdGeMatrix3d& b);

    // A singular matrix is left unchanged by invert(); inverse(out, tol) reports it.
    OdGeMatrix3d& invert();
    OdGeMatrix3d inverse() const;
    bool inverse(OdGeMatrix3d& result, double tol) const;
    bool isSingular(const OdGeTol& tol = OdGeContext::gTol) const;
    OdGeMatrix3d& transposeIt();
    OdGeMatrix3d transpose() const;
    double det() const;

    OdGeMatrix3d& setToTranslation(const OdGeVector3d& v);
    // Counter-clockwise (right-hand rule) rotation about the axis through center.
    OdGeMatrix3d& setToRotation(double angle, const OdGeVector3d& axis,
                                const OdGePoint3d& center = OdGePoint3d::kOrigin);
    OdGeMatrix3d& setToScaling(double scale, const OdGePoint3d& center = OdGePoint3d::kOrigin);
    OdGeMatrix3d& setToScaling(const OdGeScale3d& scale, const OdGePoint3d& center = OdGePoint3d::kOrigin);
    OdGeMatrix3d& setToMirroring(const OdGePlane& plane);
    OdGeMatrix3d& setToMirroring(const OdGePoint3d& point);
    // Half-turn about the line.
    OdGeMatrix3d& setToMirroring(const OdGeLine3d& line);
    // Parallel projection onto the plane along dir.
    OdGeMatrix3d& setToProjection(const OdGePlane& plane, const OdGeVector3d& dir);
    // Plane (object) coordinates to world: the axes of the normal's arbitrary-axis frame, origin at the world
    // origin; with a plane, that plane's own origin and axes.
    OdGeMatrix3d& setToPlaneToWorld(const OdGeVector3d& normal);
    OdGeMatrix3d& setToPlaneToWorld(const OdGePlane& plane);
    OdGeMatrix3d& setToWorldToPlane(const OdGeVector3d& normal);
    OdGeMatrix3d& setToWorldToPlane(const OdGePlane& plane);
    OdGeMatrix3d& setCoordSystem(const OdGePoint3d& origin, const OdGeVector3d& xAxis,
                                 const OdGeVector3d& yAxis, const OdGeVector3d& zAxis);
    void getCoordSystem(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis,
                        OdGeVector3d& zAxis) const;
    OdGePoint3d getCsOrigin() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
    OdGeVector3d getCsXAxis() const { return {entry[0][0], entry[1][0], entry[2][0]}; }
    OdGeVector3d getCsYAxis() const { return {entry[0][1], entry[1][1], entry[2][1]}; }
    OdGeVector3d getCsZAxis() const { return {entry[0][2], entry[1][2], entry[2][2]}; }
    // Maps the "from" frame onto the "to" frame.
    OdGeMatrix3d& setToAlignCoordSys(const OdGePoint3d& fromOrigin, const OdGeVector3d& fromXAxis,
                                     const OdGeVector3d& fromYAxis, const OdGeVector3d& fromZAxis,
                                     const OdGePoint3d& toOrigin, const OdGeVector3d& toXAxis,
                                     const OdGeVector3d& toYAxis, const OdGeVector3d& toZAxis);

    OdGeVector3d translation() const { return getCsOrigin().asVector(); }
    OdGeMatrix3d& setTranslation(const OdGeVector3d& v);
    // Largest stretch of a unit vector by the linear part (the largest column length).
    double scale() const;
    bool isUniScaledOrtho(const OdGeTol& tol = OdGeContext::gTol) const;
    bool isScaledOrtho(const OdGeTol& tol = OdGeContext::gTol) const;
    bool isPerspective(const OdGeTol& tol = OdGeContext::gTol) const;
    // The 2-D transform this matrix performs inside the plane with the given normal (which it transforms) at
    // the given elevation (updated too); the 3-D matrix must keep that plane's orientation.
    OdGeMatrix2d convertToLocal(OdGeVector3d& normal, double& elevation) const;

    // The 2-D transform acting on the XY plane (z kept).
    static OdGeMatrix3d fromMatrix2d(const OdGeMatrix2d& m);
    static OdGeMatrix3d translation(const OdGeVector3d& v);
    static OdGeMatrix3d rotation(double angle, const OdGeVector3d& axis,
                                 const OdGePoint3d& center = OdGePoint3d::kOrigin);
    static OdGeMatrix3d scaling(double scale, const OdGePoint3d& center = OdGePoint3d::kOrigin);
    static OdGeMatrix3d scaling(const OdGeScale3d& scale, const OdGePoint3d& center = OdGePoint3d::kOrigin);
    static OdGeMatrix3d mirroring(const OdGePlane& plane);
    static OdGeMatrix3d mirroring(const OdGePoint3d& point);
    static OdGeMatrix3d mirroring(const OdGeLine3d& line);
    static OdGeMatrix3d projection(const OdGePlane& plane, const OdGeVector3d& dir);
    static OdGeMatrix3d planeToWorld(const OdGeVector3d& normal);
    static OdGeMatrix3d planeToWorld(const OdGePlane& plane);
    static OdGeMatrix3d worldToPlane(const OdGeVector3d& normal);
    static OdGeMatrix3d worldToPlane(const OdGePlane& plane);
    static OdGeMatrix3d alignCoordSys(const OdGePoint3d& fromOrigin, const OdGeVector3d& fromXAxis,
                                      const OdGeVector3d& fromYAxis, const OdGeVector3d& fromZAxis,
                                      const OdGePoint3d& toOrigin, const OdGeVector3d& toXAxis,
                                      const OdGeVector3d& toYAxis, const OdGeVector3d& toZAxis);
};

inline OdGePoint3d operator*(const OdGeMatrix3d& m, const OdGePoint3d& p) {
    return OdGePoint3d().setToProduct(m, p);
}
inline OdGeVector3d operator*(const OdGeMatrix3d& m, const OdGeVector3d& v) {
    return OdGeVector3d().setToProduct(m, v);
}
