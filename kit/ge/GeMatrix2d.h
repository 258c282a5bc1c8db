#pragma once

#include "kit/ge/GePoint2d.h"
#include "kit/ge/GeVector2d.h"

class OdGeLinearEnt2d;

// A 2-D affine transform as a 3x3 matrix; points are column vectors, so A * B applies B first.
class OdGeMatrix2d {
public:
    double entry[3][3];

    static const OdGeMatrix2d kIdentity;

    OdGeMatrix2d();

    double* operator[](unsigned row) { return entry[row]; }
    const double* operator[](unsigned row) const { return entry[row]; }
    double operator()(unsigned row, unsigned col) const { return entry[row][col]; }
    double& operator()(unsigned row, unsigned col) { return entry[row][col]; }

    OdGeMatrix2d operator*(const OdGeMatrix2d& m) const;
    OdGeMatrix2d& operator*=(const OdGeMatrix2d& m) { return postMultBy(m); }
    bool operator==(const OdGeMatrix2d& m) const { return isEqualTo(m); }
    bool operator!=(const OdGeMatrix2d& m) const { return !isEqualTo(m); }
    bool isEqualTo(const OdGeMatrix2d& m, const OdGeTol& tol = OdGeContext::gTol) const;

    OdGeMatrix2d& setToIdentity();
    OdGeMatrix2d& preMultBy(const OdGeMatrix2d& left);    // this = left * this
    OdGeMatrix2d& postMultBy(const OdGeMatrix2d& right);  // this = this * right
    OdGeMatrix2d& setToProduct(const OdGeMatrix2d& a, const OdGeMatrix2d& b);

    // A singular matrix is left unchanged by invert(); inverse(out, tol) reports it.
    OdGeMatrix2d& invert();
    OdGeMatrix2d inverse() const;
    bool inverse(OdGeMatrix2d& result, double tol) const;
    bool isSingular(const OdGeTol& tol = OdGeContext::gTol) const;
    OdGeMatrix2d& transposeIt();
    OdGeMatrix2d transpose() const;
    double det() const;

    OdGeMatrix2d& setToTranslation(const OdGeVector2d& v);
    OdGeMatrix2d& setToRotation(double angle, const OdGePoint2d& center = OdGePoint2d::kOrigin);
    OdGeMatrix2d& setToScaling(double scale, const OdGePoint2d& center = OdGePoint2d::kOrigin);
    OdGeMatrix2d& setToMirroring(const OdGePoint2d& point);
    // Reflection in the carrier line of a line, ray or segment.
    OdGeMatrix2d& setToMirroring(const OdGeLinearEnt2d& line);
    OdGeMatrix2d& setCoordSystem(const OdGePoint2d& origin, const OdGeVector2d& xAxis,
                                 const OdGeVector2d& yAxis);
    void getCoordSystem(OdGePoint2d& origin, OdGeVector2d& xAxis, OdGeVector2d& yAxis) const;
    // Maps the "from" frame onto the "to" frame.
    OdGeMatrix2d& setToAlignCoordSys(const OdGePoint2d& fromOrigin, const OdGeVector2d& fromXAxis,
                                     const OdGeVector2d& fromYAxis, const OdGePoint2d& toOrigin,
                                     const OdGeVector2d& toXAxis, const OdGeVector2d& toYAxis);

    OdGeVector2d translation() const { return {entry[0][2], entry[1][2]}; }
    // Largest stretch of a unit vector by the linear part.
    double scale() const;
    bool isUniScaledOrtho(const OdGeTol& tol = OdGeContext::gTol) const;
    bool isScaledOrtho(const OdGeTol& tol = OdGeContext::gTol) const;

    static OdGeMatrix2d translation(const OdGeVector2d& v);
    static OdGeMatrix2d rotation(double angle, const OdGePoint2d& center = OdGePoint2d::kOrigin);
    static OdGeMatrix2d scaling(double scale, const OdGePoint2d& center = OdGePoint2d::kOrigin);
    static OdGeMatrix2d mirroring(const OdGePoint2d& point);
    static OdGeMatrix2d mirroring(const OdGeLinearEnt2d& line);
};

inline OdGePoint2d operator*(const OdGeMatrix2d& m, const OdGePoint2d& p) {
    return OdGePoint2d().setToProduct(m, p);
}
inline OdGeVector2d operator*(const OdGeMatrix2d& m, const OdGeVector2d& v) {
    return OdGeVector2d().setToProduct(m, v);
}
