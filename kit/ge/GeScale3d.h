#pragma once

#include "kit/ge/GeContext.h"

class OdGeMatrix3d;

// Scale factors along x, y and z (an insert's scale).
class OdGeScale3d {
public:
    double sx = 1.0;
    double sy = 1.0;
    double sz = 1.0;

    static const OdGeScale3d kIdentity;

    constexpr OdGeScale3d() = default;
    constexpr explicit OdGeScale3d(double factor) : sx(factor), sy(factor), sz(factor) {}
    constexpr OdGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}

    OdGeScale3d& set(double x, double y, double z) {
        sx = x;
        sy = y;
        sz = z;
        return *this;
    }
    double operator[](unsigned i) const { return i == 0 ? sx : (i == 1 ? sy : sz); }
    double& operator[](unsigned i) { return i == 0 ? sx : (i == 1 ? sy : sz); }
    OdGeScale3d operator*(const OdGeScale3d& s) const { return {sx * s.sx, sy * s.sy, sz * s.sz}; }
    OdGeScale3d operator*(double f) const { return {sx * f, sy * f, sz * f}; }
    bool operator==(const OdGeScale3d& s) const { return isEqualTo(s); }
    bool operator!=(const OdGeScale3d& s) const { return !isEqualTo(s); }
    bool isEqualTo(const OdGeScale3d& s, const OdGeTol& tol = OdGeContext::gTol) const;
    // All three factors equal (within tolerance).
    bool isProportional(const OdGeTol& tol = OdGeContext::gTol) const;
    // Non-uniform scaling about the origin.
    void getMatrix(OdGeMatrix3d& m) const;
    // Reads the scale of the matrix's axes (column lengths), signed by the handedness for z.
    OdGeScale3d& extractScale(const OdGeMatrix3d& m);
};
