/*
 * Builds, combines, inverts and classifies 3×3 homogeneous matrices that act on planar points.
 * Points are treated as columns: the upper left 2×2 block holds the images of the axes, the third
 * column holds the translation, and in a product the right factor applies first. The setTo methods
 * overwrite the object and return it, and the static factories call them on a temporary. Products
 * go through setToProduct and inversion through the two-argument inverse, which the other
 * inverse-related methods wrap.
 */
#include "kit/ge/GeMatrix2d.h"

#include <algorithm>
#include <cmath>

#include "kit/ge/GeLinearEnt2d.h"

const OdGeMatrix2d OdGeMatrix2d::kIdentity;

OdGeMatrix2d::OdGeMatrix2d() {
    setToIdentity();
}

OdGeMatrix2d& OdGeMatrix2d::setToIdentity() {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            entry[r][c] = r == c ? 1.0 : 0.0;
        }
    }
    return *this;
}

OdGeMatrix2d OdGeMatrix2d::operator*(const OdGeMatrix2d& m) const {
    OdGeMatrix2d r;
    return r.setToProduct(*this, m);
}

bool OdGeMatrix2d::isEqualTo(const OdGeMatrix2d& m, const OdGeTol& tol) const {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (std::fabs(entry[r][c] - m.entry[r][c]) > tol.equalVector()) {
                return false;
            }
        }
    }
    return true;
}

OdGeMatrix2d& OdGeMatrix2d::preMultBy(const OdGeMatrix2d& left) {
    return setToProduct(left, OdGeMatrix2d(*this));
}

OdGeMatrix2d& OdGeMatrix2d::postMultBy(const OdGeMatrix2d& right) {
    return setToProduct(OdGeMatrix2d(*this), right);
}

OdGeMatrix2d& OdGeMatrix2d::setToProduct(const OdGeMatrix2d& a, const OdGeMatrix2d& b) {
    // Results gather in a local array, so this matrix may itself be one of the operands without
    // being overwritten halfway.
    double out[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r][c] =
                a.entry[r][0] * b.entry[0][c] + a.entry[r][1] * b.entry[1][c] + a.entry[r][2] * b.entry[2][c];
        }
    }
    std::copy(&out[0][0], &out[0][0] + 9, &entry[0][0]);
    return *this;
}

// Returns false for a singular matrix and leaves result untouched; it is written only after every
// pivot has passed.
bool OdGeMatrix2d::inverse(OdGeMatrix2d& result, double tol) const {
    // Gauss-Jordan with partial pivoting; the singularity test is relative to the largest entry so that
    // small but regular scales are still inverted.
    double a[3][6];
    double largest = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            a[r][c] = entry[r][c];
            // The right half starts as the identity and ends as the inverse once the left half has
            // been reduced to the identity.
            a[r][c + 3] = r == c ? 1.0 : 0.0;
            largest = std::max(largest, std::fabs(entry[r][c]));
        }
    }
    if (largest == 0.0) {
        return false;
    }
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r) {
            // Choosing the largest remaining entry in the column avoids dividing by a zero or tiny
            // pivot when a row swap can help.
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
                pivot = r;
            }
        }
        if (std::fabs(a[pivot][col]) <= tol * largest) {
            return false;
        }
        if (pivot != col) {
            for (int c = 0; c < 6; ++c) {
                std::swap(a[pivot][c], a[col][c]);
            }
        }
        // The pivot is copied because the loop overwrites it when c reaches col.
        const double p = a[col][col];
        for (int c = 0; c < 6; ++c) {
            a[col][c] /= p;
        }
        for (int r = 0; r < 3; ++r) {
            if (r != col && a[r][col] != 0.0) {
                // Likewise saved before the loop clears that entry, since every column of the row
                // needs the same factor.
                const double f = a[r][col];
                for (int c = 0; c < 6; ++c) {
                    a[r][c] -= f * a[col][c];
                }
            }
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            result.entry[r][c] = a[r][c + 3];
        }
    }
    return true;
}

OdGeMatrix2d& OdGeMatrix2d::invert() {
    OdGeMatrix2d inv;
    // A singular matrix is left unchanged, so the one-value inverse() returns a plain copy in that
    // case; check isSingular where the difference matters.
    if (inverse(inv, OdGeContext::gTol.equalPoint())) {
        *this = inv;
    }
    return *this;
}

OdGeMatrix2d OdGeMatrix2d::inverse() const {
    OdGeMatrix2d m(*this);
    return m.invert();
}

bool OdGeMatrix2d::isSingular(const OdGeTol& tol) const {
    OdGeMatrix2d inv;
    return !inverse(inv, tol.equalPoint());
}

OdGeMatrix2d& OdGeMatrix2d::transposeIt() {
    for (int r = 0; r < 3; ++r) {
        // Starting past the diagonal swaps each pair once; a full loop would swap everything back.
        for (int c = r + 1; c < 3; ++c) {
            std::swap(entry[r][c], entry[c][r]);
        }
    }
    return *this;
}

OdGeMatrix2d OdGeMatrix2d::transpose() const {
    OdGeMatrix2d m(*this);
    return m.transposeIt();
}

double OdGeMatrix2d::det() const {
    const auto& e = entry;
    return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
           e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
           e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

OdGeMatrix2d& OdGeMatrix2d::setToTranslation(const OdGeVector2d& v) {
    setToIdentity();
    entry[0][2] = v.x;
    entry[1][2] = v.y;
    return *this;
}

OdGeMatrix2d& OdGeMatrix2d::setToRotation(double angle, const OdGePoint2d& center) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    setToIdentity();
    entry[0][0] = c;
    entry[0][1] = -s;
    entry[1][0] = s;
    entry[1][1] = c;
    // The translation is the center minus its rotated image, which keeps the center fixed. For 90
    // degrees about (1,0) it is (1,-1), and (1,0) maps to itself.
    entry[0][2] = center.x - (c * center.x - s * center.y);
    entry[1][2] = center.y - (s * center.x + c * center.y);
    return *this;
}

OdGeMatrix2d& OdGeMatrix2d::setToScaling(double scale, const OdGePoint2d& center) {
    setToIdentity();
    entry[0][0] = scale;
    entry[1][1] = scale;
    // Scaling by 2 about x = 3 gives a translation of -3, so 3 maps to 6 - 3 = 3.
    entry[0][2] = center.x * (1.0 - scale);
    entry[1][2] = center.y * (1.0 - scale);
    return *this;
}

OdGeMatrix2d& OdGeMatrix2d::setToMirroring(const OdGePoint2d& point) {
    setToIdentity();
    // A half turn about the point: each p goes to 2 * point - p.
    entry[0][0] = -1.0;
    entry[1][1] = -1.0;
    entry[0][2] = 2.0 * point.x;
    entry[1][2] = 2.0 * point.y;
    return *this;
}

OdGeMatrix2d& OdGeMatrix2d::setCoordSystem(const OdGePoint2d& origin, const OdGeVector2d& xAxis,
                                           const OdGeVector2d& yAxis) {
    setToIdentity();
    // The axes become columns, so (1,0) maps to origin + xAxis; axes of other lengths or angles
    // carry scale and shear.
    entry[0][0] = xAxis.x;
    entry[1][0] = xAxis.y;
    entry[0][1] = yAxis.x;
    entry[1][1] = yAxis.y;
    entry[0][2] = origin.x;
    entry[1][2] = origin.y;
    return *this;
}

void OdGeMatrix2d::getCoordSystem(OdGePoint2d& origin, OdGeVector2d& xAxis, OdGeVector2d& yAxis) const {
    origin.set(entry[0][2], entry[1][2]);
    xAxis.set(entry[0][0], entry[1][0]);
    yAxis.set(entry[0][1], entry[1][1]);
}

OdGeMatrix2d& OdGeMatrix2d::setToAlignCoordSys(const OdGePoint2d& fromOrigin, const OdGeVector2d& fromXAxis,
                                               const OdGeVector2d& fromYAxis, const OdGePoint2d& toOrigin,
                                               const OdGeVector2d& toXAxis, const OdGeVector2d& toYAxis) {
    OdGeMatrix2d from;
    from.setCoordSystem(fromOrigin, fromXAxis, fromYAxis);
    OdGeMatrix2d to;
    to.setCoordSystem(toOrigin, toXAxis, toYAxis);
    // The inverse first turns a point into coordinates of the source system, then the target
    // system places it. The source axes must be independent for that inverse to exist.
    return setToProduct(to, from.inverse());
}

double OdGeMatrix2d::scale() const {
    // The longer image of the two unit axes: columns (3,4) and (0,2) give 5. A negative scale
    // factor still gives a positive result.
    return std::max(std::hypot(entry[0][0], entry[1][0]), std::hypot(entry[0][1], entry[1][1]));
}

bool OdGeMatrix2d::isScaledOrtho(const OdGeTol& tol) const {
    const OdGeVector2d x(entry[0][0], entry[1][0]);
    const OdGeVector2d y(entry[0][1], entry[1][1]);
    // Tests just the angle between the columns; their lengths may differ.
    return x.isPerpendicularTo(y, tol);
}

bool OdGeMatrix2d::isUniScaledOrtho(const OdGeTol& tol) const {
    const OdGeVector2d x(entry[0][0], entry[1][0]);
    const OdGeVector2d y(entry[0][1], entry[1][1]);
    const double lx = x.length();
    // The tolerance on the length difference grows with scales above 1 and stays absolute below
    // that.
    return isScaledOrtho(tol) && std::fabs(lx - y.length()) <= tol.equalVector() * std::max(1.0, lx);
}

OdGeMatrix2d OdGeMatrix2d::translation(const OdGeVector2d& v) {
    return OdGeMatrix2d().setToTranslation(v);
}

OdGeMatrix2d OdGeMatrix2d::rotation(double angle, const OdGePoint2d& center) {
    return OdGeMatrix2d().setToRotation(angle, center);
}

OdGeMatrix2d OdGeMatrix2d::scaling(double scale, const OdGePoint2d& center) {
    return OdGeMatrix2d().setToScaling(scale, center);
}

OdGeMatrix2d OdGeMatrix2d::mirroring(const OdGePoint2d& point) {
    return OdGeMatrix2d().setToMirroring(point);
}

OdGeMatrix2d& OdGeMatrix2d::setToMirroring(const OdGeLinearEnt2d& line) {
    const OdGeVector2d u = line.direction();
    if (u.isZeroLength()) {
        // Without a direction there is no axis to reflect about, so a degenerate line is treated
        // as its point.
        return setToMirroring(line.pointOnLine());
    }
    // Reflection matrix [cos 2a, sin 2a; sin 2a, −cos 2a] about a line through the point.
    const double c2 = u.x * u.x - u.y * u.y;
    // With u = (cos a, sin a), the double-angle formulas give both terms without calling
    // trigonometric functions, which relies on direction() being a unit vector.
    const double s2 = 2.0 * u.x * u.y;
    setToIdentity();
    entry[0][0] = c2;
    entry[0][1] = s2;
    entry[1][0] = s2;
    entry[1][1] = -c2;
    const OdGePoint2d p = line.pointOnLine();
    // The translation holds p in place. For a horizontal line through (0,1) it is (0,2), so (5,0)
    // maps to (5,2).
    entry[0][2] = p.x - (c2 * p.x + s2 * p.y);
    entry[1][2] = p.y - (s2 * p.x - c2 * p.y);
    return *this;
}

OdGeMatrix2d OdGeMatrix2d::mirroring(const OdGeLinearEnt2d& line) {
    return OdGeMatrix2d().setToMirroring(line);
}
