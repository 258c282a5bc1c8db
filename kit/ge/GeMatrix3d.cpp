/*
 * Builds, combines, inverts and takes apart 4x4 transforms, with the linear part in the upper-left
 * 3x3 block, the translation in the last column and the projective terms in the bottom row. The
 * set methods overwrite the object and return it, so that calls can be chained; the static
 * factories run them on a temporary. Products go through setToProduct and inversions through the
 * two-argument inverse, which also serves as the singularity test. The plane conversions are built
 * on setCoordSystem, which stores a frame's axes as columns, and convertToLocal joins them to
 * reduce a 3-D transform to a 2-D one.
 */
#include "kit/ge/GeMatrix3d.h"

#include <algorithm>
#include <cmath>

#include "kit/ge/GeLine3d.h"
#include "kit/ge/GePlane.h"
#include "kit/ge/GeScale3d.h"

const OdGeMatrix3d OdGeMatrix3d::kIdentity;

OdGeMatrix3d::OdGeMatrix3d() {
    setToIdentity();
}

OdGeMatrix3d& OdGeMatrix3d::setToIdentity() {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            entry[r][c] = r == c ? 1.0 : 0.0;
        }
    }
    return *this;
}

OdGeMatrix3d OdGeMatrix3d::operator*(const OdGeMatrix3d& m) const {
    OdGeMatrix3d r;
    return r.setToProduct(*this, m);
}

// Compares entry by entry with one absolute tolerance, translation and bottom row included. The ==
// and != operators come here too, so they are not exact comparisons.
bool OdGeMatrix3d::isEqualTo(const OdGeMatrix3d& m, const OdGeTol& tol) const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(entry[r][c] - m.entry[r][c]) > tol.equalVector()) {
                return false;
            }
        }
    }
    return true;
}

// left takes effect after the transform already held, whereas postMultBy makes its argument take
// effect before it.
OdGeMatrix3d& OdGeMatrix3d::preMultBy(const OdGeMatrix3d& left) {
    return setToProduct(left, OdGeMatrix3d(*this));
}

OdGeMatrix3d& OdGeMatrix3d::postMultBy(const OdGeMatrix3d& right) {
    return setToProduct(OdGeMatrix3d(*this), right);
}

OdGeMatrix3d& OdGeMatrix3d::setToProduct(const OdGeMatrix3d& a, const OdGeMatrix3d& b) {
    // The sums are gathered in a local array because a or b may be this very matrix; writing
    // straight into entry would spoil factors still to be read.
    double out[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) {
                s += a.entry[r][k] * b.entry[k][c];
            }
            out[r][c] = s;
        }
    }
    std::copy(&out[0][0], &out[0][0] + 16, &entry[0][0]);
    return *this;
}

bool OdGeMatrix3d::inverse(OdGeMatrix3d& result, double tol) const {
    // Gauss-Jordan with partial pivoting; singularity is judged relative to the largest entry of each
    // column, so that drawings in tiny or huge units still invert: a view of a billion units a pixel
    // scales its axes by 1e-9 beside a translation of hundreds of pixels. An affine map (the usual
    // case) inverts its linear part alone and undoes its translation through it, so that a translation
    // of far coordinates is no measure of the axes either.
    const bool affine = entry[3][0] == 0.0 && entry[3][1] == 0.0 && entry[3][2] == 0.0 && entry[3][3] == 1.0;
    // The working array is n rows by 2n columns: the matrix on the left and the identity on the
    // right, which the row operations turn into the inverse.
    const int n = affine ? 3 : 4;
    double a[4][8];
    double largest[4] = {0.0, 0.0, 0.0, 0.0};
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            a[r][c] = entry[r][c];
            a[r][c + n] = r == c ? 1.0 : 0.0;
            // Taken from the original entries, before elimination changes them, so that each pivot
            // is measured against its own column's scale.
            largest[c] = std::max(largest[c], std::fabs(entry[r][c]));
        }
    }
    for (int col = 0; col < n; ++col) {
        // A zero column stays zero under row operations, so it can never supply a pivot.
        if (largest[col] == 0.0) {
            return false;
        }
        int pivot = col;
        for (int r = col + 1; r < n; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
                pivot = r;
            }
        }
        // With tol 1e-10, a column whose largest entry is 1e-9 needs a pivot above 1e-19, so small
        // units alone do not make a matrix singular. Columns that nearly depend on each other do,
        // since elimination cancels the pivot.
        if (std::fabs(a[pivot][col]) <= tol * largest[col]) {
            return false;
        }
        if (pivot != col) {
            for (int c = 0; c < 2 * n; ++c) {
                std::swap(a[pivot][c], a[col][c]);
            }
        }
        // Kept in a local because the loop below overwrites a[col][col] with 1 on its way along
        // the row; f further down is saved for the same reason.
        const double p = a[col][col];
        for (int c = 0; c < 2 * n; ++c) {
            a[col][c] /= p;
        }
        // Clears the column above the pivot as well as below it, so no back substitution is needed
        // afterwards.
        for (int r = 0; r < n; ++r) {
            if (r != col && a[r][col] != 0.0) {
                const double f = a[r][col];
                for (int c = 0; c < 2 * n; ++c) {
                    a[r][c] -= f * a[col][c];
                }
            }
        }
    }
    // The result is written only from here on, so a false return leaves it as the caller passed
    // it.
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            result.entry[r][c] = a[r][c + n];
        }
    }
    if (affine) {
        // The inverse of p -> L*p + t is q -> L^-1*q - L^-1*t. For a scale of 2 with a translation
        // of 10 along x, the inverse has 0.5 and -0.5 * 10 = -5, and 2x + 10 goes back to x. The
        // original translation is still read here after result has been partly written, so result
        // must not be this matrix.
        for (int r = 0; r < 3; ++r) {
            double t = 0.0;
            for (int c = 0; c < 3; ++c) {
                t -= result.entry[r][c] * entry[c][3];
            }
            result.entry[r][3] = t;
        }
        // The elimination covered only three rows, so the bottom row has to be filled in, whatever
        // result held before.
        result.entry[3][0] = result.entry[3][1] = result.entry[3][2] = 0.0;
        result.entry[3][3] = 1.0;
    }
    return true;
}

// Works through a separate matrix, as the two-argument inverse requires, and copies it back only
// on success.
OdGeMatrix3d& OdGeMatrix3d::invert() {
    OdGeMatrix3d inv;
    if (inverse(inv, OdGeContext::gTol.equalPoint())) {
        *this = inv;
    }
    return *this;
}

// Gives an unchanged copy for a singular matrix; a caller that must tell the cases apart needs the
// overload returning bool.
OdGeMatrix3d OdGeMatrix3d::inverse() const {
    OdGeMatrix3d m(*this);
    return m.invert();
}

// Carries out the full inversion and discards it, so code that needs the inverse anyway does
// better to call inverse(result, tol) once.
bool OdGeMatrix3d::isSingular(const OdGeTol& tol) const {
    OdGeMatrix3d inv;
    return !inverse(inv, tol.equalPoint());
}

OdGeMatrix3d& OdGeMatrix3d::transposeIt() {
    for (int r = 0; r < 4; ++r) {
        // Starts right of the diagonal so that each pair is swapped once; a full loop would swap
        // everything back.
        for (int c = r + 1; c < 4; ++c) {
            std::swap(entry[r][c], entry[c][r]);
        }
    }
    return *this;
}

OdGeMatrix3d OdGeMatrix3d::transpose() const {
    OdGeMatrix3d m(*this);
    return m.transposeIt();
}

// For an affine matrix this equals the determinant of the linear part: negative when the map
// mirrors, and the volume factor in size. Scaling by 2, 3 and 4 gives 24.
double OdGeMatrix3d::det() const {
    // Elimination on a copy; the sign follows the row swaps.
    double a[4][4];
    std::copy(&entry[0][0], &entry[0][0] + 16, &a[0][0]);
    double d = 1.0;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
                pivot = r;
            }
        }
        // Only an exact zero ends the elimination; no tolerance applies here, unlike in
        // isSingular.
        if (a[pivot][col] == 0.0) {
            return 0.0;
        }
        if (pivot != col) {
            for (int c = 0; c < 4; ++c) {
                std::swap(a[pivot][c], a[col][c]);
            }
            d = -d;
        }
        d *= a[col][col];
        for (int r = col + 1; r < 4; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < 4; ++c) {
                a[r][c] -= f * a[col][c];
            }
        }
    }
    return d;
}

OdGeMatrix3d& OdGeMatrix3d::setToTranslation(const OdGeVector3d& v) {
    setToIdentity();
    return setTranslation(v);
}

// Touches only the last column and keeps the linear part, so the set methods can fill in the
// linear part first and finish with this call.
OdGeMatrix3d& OdGeMatrix3d::setTranslation(const OdGeVector3d& v) {
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
}

// Builds the axis-angle (Rodrigues) matrix, with the angle in radians. An axis of zero length
// yields the identity.
OdGeMatrix3d& OdGeMatrix3d::setToRotation(double angle, const OdGeVector3d& axis, const OdGePoint3d& center) {
    setToIdentity();
    const OdGeVector3d k = axis.normal();
    if (k.isZeroLength()) {
        return *this;
    }
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    entry[0][0] = t * k.x * k.x + c;
    entry[0][1] = t * k.x * k.y - s * k.z;
    entry[0][2] = t * k.x * k.z + s * k.y;
    entry[1][0] = t * k.x * k.y + s * k.z;
    entry[1][1] = t * k.y * k.y + c;
    entry[1][2] = t * k.y * k.z - s * k.x;
    entry[2][0] = t * k.x * k.z - s * k.y;
    entry[2][1] = t * k.y * k.z + s * k.x;
    entry[2][2] = t * k.z * k.z + c;
    // The centre must stay fixed, so the translation is center - R*center. A quarter turn about Z
    // through (1,0,0) takes the centre to (0,1,0), which gives a translation of (1,-1,0).
    const OdGeVector3d moved = OdGeVector3d().setToProduct(*this, center.asVector());
    return setTranslation(center.asVector() - moved);
}

OdGeMatrix3d& OdGeMatrix3d::setToScaling(double scale, const OdGePoint3d& center) {
    return setToScaling(OdGeScale3d(scale), center);
}

// The translation center * (1 - scale) keeps the centre in place: at x = 10 with a factor of 3 it
// is -20, and 3 * 10 - 20 = 10.
OdGeMatrix3d& OdGeMatrix3d::setToScaling(const OdGeScale3d& scale, const OdGePoint3d& center) {
    setToIdentity();
    entry[0][0] = scale.sx;
    entry[1][1] = scale.sy;
    entry[2][2] = scale.sz;
    return setTranslation(
        {center.x * (1.0 - scale.sx), center.y * (1.0 - scale.sy), center.z * (1.0 - scale.sz)});
}

// Subtracts twice the component along the normal, which relies on a unit normal. For the plane z =
// 5 the z entry becomes -1 and the translation 10, so z = 7 goes to 3.
OdGeMatrix3d& OdGeMatrix3d::setToMirroring(const OdGePlane& plane) {
    setToIdentity();
    const OdGeVector3d& n = plane.normal();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            entry[r][c] -= 2.0 * n[r] * n[c];
        }
    }
    return setTranslation(n * (2.0 * plane.pointOnPlane().asVector().dotProduct(n)));
}

// Maps p to 2 * point - p.
OdGeMatrix3d& OdGeMatrix3d::setToMirroring(const OdGePoint3d& point) {
    setToIdentity();
    entry[0][0] = entry[1][1] = entry[2][2] = -1.0;
    return setTranslation(point.asVector() * 2.0);
}

OdGeMatrix3d& OdGeMatrix3d::setToMirroring(const OdGeLine3d& line) {
    return setToRotation(OdaPI, line.direction(), line.pointOnLine());
}

// Moves each point along d until it meets the plane. Dividing by dn makes the sign of d
// irrelevant. For the plane z = 2 and direction (1,0,1), the point (5,0,6) slides back by 4 to
// (1,0,2).
OdGeMatrix3d& OdGeMatrix3d::setToProjection(const OdGePlane& plane, const OdGeVector3d& dir) {
    setToIdentity();
    const OdGeVector3d& n = plane.normal();
    OdGeVector3d d = dir.normal();
    // A direction inside the plane cannot reach it: fall back to the orthogonal projection.
    if (std::fabs(d.dotProduct(n)) <= OdGeContext::gTol.equalVector()) {
        d = n;
    }
    const double dn = d.dotProduct(n);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            entry[r][c] -= d[r] * n[c] / dn;
        }
    }
    return setTranslation(d * (plane.pointOnPlane().asVector().dotProduct(n) / dn));
}

// Completes a right-handed frame from the normal alone; a zero normal is treated as the Z axis.
// The origin stays at the world origin, which setToWorldToPlane relies on.
OdGeMatrix3d& OdGeMatrix3d::setToPlaneToWorld(const OdGeVector3d& normal) {
    OdGeVector3d z = normal.normal();
    if (z.isZeroLength()) {
        z = OdGeVector3d::kZAxis;
    }
    const OdGeVector3d x = z.perpVector();
    const OdGeVector3d y = z.crossProduct(x).normal();
    return setCoordSystem(OdGePoint3d::kOrigin, x, y, z);
}

OdGeMatrix3d& OdGeMatrix3d::setToPlaneToWorld(const OdGePlane& plane) {
    OdGePoint3d origin;
    OdGeVector3d u;
    OdGeVector3d v;
    plane.get(origin, u, v);
    return setCoordSystem(origin, u, v, plane.normal());
}

OdGeMatrix3d& OdGeMatrix3d::setToWorldToPlane(const OdGeVector3d& normal) {
    // The plane frame is orthonormal, so its inverse is the transpose.
    setToPlaneToWorld(normal);
    // Transposing the full 4x4 works only because the translation is zero here; otherwise it would
    // end up in the bottom row.
    return transposeIt();
}

// The plane's origin adds a translation, so a transpose is not enough and a true inversion is
// needed.
OdGeMatrix3d& OdGeMatrix3d::setToWorldToPlane(const OdGePlane& plane) {
    setToPlaneToWorld(plane);
    return invert();
}

// The axes are stored as given, neither normalised nor made perpendicular, so their lengths become
// scale factors.
OdGeMatrix3d& OdGeMatrix3d::setCoordSystem(const OdGePoint3d& origin, const OdGeVector3d& xAxis,
                                           const OdGeVector3d& yAxis, const OdGeVector3d& zAxis) {
    setToIdentity();
    for (int r = 0; r < 3; ++r) {
        entry[r][0] = xAxis[r];
        entry[r][1] = yAxis[r];
        entry[r][2] = zAxis[r];
        entry[r][3] = origin[r];
    }
    return *this;
}

void OdGeMatrix3d::getCoordSystem(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis,
                                  OdGeVector3d& zAxis) const {
    origin = getCsOrigin();
    xAxis = getCsXAxis();
    yAxis = getCsYAxis();
    zAxis = getCsZAxis();
}

// A point is first expressed in the "from" frame by the inverse and then placed by the "to" frame,
// hence the order of the product.
OdGeMatrix3d& OdGeMatrix3d::setToAlignCoordSys(const OdGePoint3d& fromOrigin, const OdGeVector3d& fromXAxis,
                                               const OdGeVector3d& fromYAxis, const OdGeVector3d& fromZAxis,
                                               const OdGePoint3d& toOrigin, const OdGeVector3d& toXAxis,
                                               const OdGeVector3d& toYAxis, const OdGeVector3d& toZAxis) {
    OdGeMatrix3d from;
    from.setCoordSystem(fromOrigin, fromXAxis, fromYAxis, fromZAxis);
    OdGeMatrix3d to;
    to.setCoordSystem(toOrigin, toXAxis, toYAxis, toZAxis);
    return setToProduct(to, from.inverse());
}

double OdGeMatrix3d::scale() const {
    return std::max({getCsXAxis().length(), getCsYAxis().length(), getCsZAxis().length()});
}

// Checks only the angles between the columns; their lengths may differ, and mirrored frames pass
// as well.
bool OdGeMatrix3d::isScaledOrtho(const OdGeTol& tol) const {
    const OdGeVector3d x = getCsXAxis();
    const OdGeVector3d y = getCsYAxis();
    const OdGeVector3d z = getCsZAxis();
    return x.isPerpendicularTo(y, tol) && y.isPerpendicularTo(z, tol) && x.isPerpendicularTo(z, tol);
}

bool OdGeMatrix3d::isUniScaledOrtho(const OdGeTol& tol) const {
    if (!isScaledOrtho(tol)) {
        return false;
    }
    const double lx = getCsXAxis().length();
    // The allowance grows with the scale above 1 and is absolute below it: with a tolerance of
    // 1e-9 and an axis length of 1000, lengths may differ by 1e-6.
    const double limit = tol.equalVector() * std::max(1.0, lx);
    return std::fabs(getCsYAxis().length() - lx) <= limit && std::fabs(getCsZAxis().length() - lx) <= limit;
}

bool OdGeMatrix3d::isPerspective(const OdGeTol& tol) const {
    return std::fabs(entry[3][0]) > tol.equalVector() || std::fabs(entry[3][1]) > tol.equalVector() ||
           std::fabs(entry[3][2]) > tol.equalVector() || std::fabs(entry[3][3] - 1.0) > tol.equalVector();
}

// Goes from plane coordinates to world, through this matrix, and into the frame of the transformed
// plane. Mirroring x with normal (0,0,1) and elevation 5 gives normal (0,0,-1) and elevation -5,
// which is still world height 5.
OdGeMatrix2d OdGeMatrix3d::convertToLocal(OdGeVector3d& normal, double& elevation) const {
    const OdGeMatrix3d toWorld = planeToWorld(normal);
    // The plane's new normal follows its transformed axes, so a mirror flips it.
    OdGeVector3d newNormal = (*this * toWorld.getCsXAxis()).crossProduct(*this * toWorld.getCsYAxis());
    // When the transform flattens the plane's axes onto one line or a point, their cross product
    // gives no direction, so the old normal is kept.
    if (newNormal.isZeroLength(OdGeContext::gZeroTol)) {
        newNormal = normal;
    }
    newNormal.normalize();
    const OdGeMatrix3d t = worldToPlane(newNormal) * *this * toWorld;
    OdGeMatrix2d m;
    m.entry[0][0] = t.entry[0][0];
    m.entry[0][1] = t.entry[0][1];
    // Every point of the plane has the same local z, the elevation, so the z column collapses into
    // a constant added to the translation.
    m.entry[0][2] = t.entry[0][2] * elevation + t.entry[0][3];
    m.entry[1][0] = t.entry[1][0];
    m.entry[1][1] = t.entry[1][1];
    m.entry[1][2] = t.entry[1][2] * elevation + t.entry[1][3];
    // Updated only after both translation entries above have used the old elevation.
    elevation = t.entry[2][2] * elevation + t.entry[2][3];
    normal = newNormal;
    return m;
}

// Row and column 2 of the 2-D matrix move to index 3, while index 2 keeps the identity values, so
// z passes through unchanged.
OdGeMatrix3d OdGeMatrix3d::fromMatrix2d(const OdGeMatrix2d& m) {
    OdGeMatrix3d r;
    r.entry[0][0] = m.entry[0][0];
    r.entry[0][1] = m.entry[0][1];
    r.entry[0][3] = m.entry[0][2];
    r.entry[1][0] = m.entry[1][0];
    r.entry[1][1] = m.entry[1][1];
    r.entry[1][3] = m.entry[1][2];
    r.entry[3][0] = m.entry[2][0];
    r.entry[3][1] = m.entry[2][1];
    r.entry[3][3] = m.entry[2][2];
    return r;
}

// This factory and those below return by value: the set method hands back a reference to the
// temporary, which is copied before the temporary ends.
OdGeMatrix3d OdGeMatrix3d::translation(const OdGeVector3d& v) {
    return OdGeMatrix3d().setToTranslation(v);
}

OdGeMatrix3d OdGeMatrix3d::rotation(double angle, const OdGeVector3d& axis, const OdGePoint3d& center) {
    return OdGeMatrix3d().setToRotation(angle, axis, center);
}

OdGeMatrix3d OdGeMatrix3d::scaling(double scale, const OdGePoint3d& center) {
    return OdGeMatrix3d().setToScaling(scale, center);
}

OdGeMatrix3d OdGeMatrix3d::scaling(const OdGeScale3d& scale, const OdGePoint3d& center) {
    return OdGeMatrix3d().setToScaling(scale, center);
}

OdGeMatrix3d OdGeMatrix3d::mirroring(const OdGePlane& plane) {
    return OdGeMatrix3d().setToMirroring(plane);
}

OdGeMatrix3d OdGeMatrix3d::mirroring(const OdGePoint3d& point) {
    return OdGeMatrix3d().setToMirroring(point);
}

OdGeMatrix3d OdGeMatrix3d::mirroring(const OdGeLine3d& line) {
    return OdGeMatrix3d().setToMirroring(line);
}

OdGeMatrix3d OdGeMatrix3d::projection(const OdGePlane& plane, const OdGeVector3d& dir) {
    return OdGeMatrix3d().setToProjection(plane, dir);
}

OdGeMatrix3d OdGeMatrix3d::planeToWorld(const OdGeVector3d& normal) {
    return OdGeMatrix3d().setToPlaneToWorld(normal);
}

OdGeMatrix3d OdGeMatrix3d::planeToWorld(const OdGePlane& plane) {
    return OdGeMatrix3d().setToPlaneToWorld(plane);
}

OdGeMatrix3d OdGeMatrix3d::worldToPlane(const OdGeVector3d& normal) {
    return OdGeMatrix3d().setToWorldToPlane(normal);
}

OdGeMatrix3d OdGeMatrix3d::worldToPlane(const OdGePlane& plane) {
    return OdGeMatrix3d().setToWorldToPlane(plane);
}

OdGeMatrix3d OdGeMatrix3d::alignCoordSys(const OdGePoint3d& fromOrigin, const OdGeVector3d& fromXAxis,
                                         const OdGeVector3d& fromYAxis, const OdGeVector3d& fromZAxis,
                                         const OdGePoint3d& toOrigin, const OdGeVector3d& toXAxis,
                                         const OdGeVector3d& toYAxis, const OdGeVector3d& toZAxis) {
    return OdGeMatrix3d().setToAlignCoordSys(fromOrigin, fromXAxis, fromYAxis, fromZAxis, toOrigin, toXAxis,
                                             toYAxis, toZAxis);
}
