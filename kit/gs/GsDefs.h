#pragma once
// Device rectangles and the small types the graphics system's interfaces share.
#include <cstdint>

#include "kit/ge/GePoint2d.h"

struct OdGsDCPoint {
    long x = 0;
    long y = 0;
    OdGsDCPoint() = default;
    OdGsDCPoint(long px, long py) : x(px), y(py) {}
    bool operator==(const OdGsDCPoint&) const = default;
};

// Device pixels. A rectangle may be given with the minimum below the maximum (rows counted from the
// bottom, as the kit's callers often do); devices use its normalised form.
struct OdGsDCRect {
    OdGsDCPoint m_min;
    OdGsDCPoint m_max;
    OdGsDCRect() = default;
    OdGsDCRect(const OdGsDCPoint& lo, const OdGsDCPoint& hi) : m_min(lo), m_max(hi) {}
    OdGsDCRect(long xmin, long xmax, long ymin, long ymax) : m_min(xmin, ymin), m_max(xmax, ymax) {}
    long width() const { return m_max.x > m_min.x ? m_max.x - m_min.x : m_min.x - m_max.x; }
    long height() const { return m_max.y > m_min.y ? m_max.y - m_min.y : m_min.y - m_max.y; }
    bool isNull() const { return width() == 0 || height() == 0; }
    bool operator==(const OdGsDCRect&) const = default;
};

// A device or grid coordinate as an integer in [lo, hi]: clamped while still a double, since a double
// beyond the integer's range (far coordinates, rays, a division by a tiny dash) has no integer value.
// NaN gives lo.
inline int odGsClampToInt(double v, int lo, int hi) {
    if (!(v > double(lo)))
        return lo;
    if (v >= double(hi))
        return hi;
    return int(v);
}

// A rectangle of doubles by its two corners (a plot window or an export area in a view's display
// coordinates; frame corners in world coordinates).
struct OdGsDCRectDouble {
    OdGePoint2d m_min;
    OdGePoint2d m_max;
};
