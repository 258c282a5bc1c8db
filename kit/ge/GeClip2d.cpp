/*
 * Cuts polylines and rings to a box in two separate ways. Polyline clipping narrows the parameter
 * range of one segment at a time against all four sides and strings the surviving parts together
 * until the line leaves the box. Ring clipping runs the whole ring past one side at a time, each
 * pass reading what the one before left. Both count points on the border as inside.
 */
#include "kit/ge/GeClip2d.h"

#include <algorithm>

std::vector<std::vector<OdGePoint2d>> odgeClipPolyline(const std::vector<OdGePoint2d>& pts, const OdGeClipBox2d& box) {
    std::vector<std::vector<OdGePoint2d>> pieces;
    std::vector<OdGePoint2d> current;
    // Written as i + 1 so that an empty list does not wrap the unsigned size; fewer than two
    // points give no pieces.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const OdGePoint2d a = pts[i], b = pts[i + 1];
        double t0 = 0, t1 = 1;
        const double dx = b.x - a.x, dy = b.y - a.y;
        // Side k keeps the parameters t with p[k] * t <= q[k]. For (-5, 5) to (15, 5) in a box
        // from 0 to 10, side 0 gives t0 = -5 / -20 = 0.25 and side 1 gives t1 = 15 / 20 = 0.75, so
        // (0, 5) to (10, 5) is kept.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {a.x - box.xmin, box.xmax - a.x, a.y - box.ymin, box.ymax - a.y};
        bool inside = true;
        for (int k = 0; k < 4 && inside; ++k) {
            // Parallel to this side: there is no crossing to divide for, and the segment lies
            // wholly on one side of it.
            if (p[k] == 0) {
                inside = q[k] >= 0;
            } else {
                const double t = q[k] / p[k];
                if (p[k] < 0)
                    t0 = std::max(t0, t);
                else
                    t1 = std::min(t1, t);
                inside = t0 <= t1;
            }
        }
        if (!inside) {
            if (current.size() >= 2)
                pieces.push_back(std::move(current));
            current.clear();
            continue;
        }
        const OdGePoint2d s(a.x + t0 * dx, a.y + t0 * dy), e(a.x + t1 * dx, a.y + t1 * dy);
        if (current.empty() || t0 > 0) {
            if (current.size() >= 2)
                pieces.push_back(std::move(current));
            current = {s};
        }
        current.push_back(e);
        // The line leaves the box within this segment, so the run is closed here and a later entry
        // starts a new one.
        if (t1 < 1) {
            pieces.push_back(std::move(current));
            current.clear();
        }
    }
    if (current.size() >= 2)
        pieces.push_back(std::move(current));
    return pieces;
}

std::vector<OdGePoint2d> odgeClipRing(const std::vector<OdGePoint2d>& ring, const OdGeClipBox2d& box) {
    // One edge of the box after the other (Sutherland-Hodgman).
    std::vector<OdGePoint2d> out = ring;
    for (int edge = 0; edge < 4 && !out.empty(); ++edge) {
        auto inside = [&](const OdGePoint2d& p) {
            switch (edge) {
                case 0: return p.x >= box.xmin;
                case 1: return p.x <= box.xmax;
                case 2: return p.y >= box.ymin;
                default: return p.y <= box.ymax;
            }
        };
        auto cross = [&](const OdGePoint2d& a, const OdGePoint2d& b) {
            const double bound = edge == 0 ? box.xmin : edge == 1 ? box.xmax : edge == 2 ? box.ymin : box.ymax;
            // Called only for two points on opposite sides of the bound, so the divisor is not
            // zero.
            const double t = edge < 2 ? (bound - a.x) / (b.x - a.x) : (bound - a.y) / (b.y - a.y);
            return OdGePoint2d(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
        };
        std::vector<OdGePoint2d> in;
        in.swap(out);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const OdGePoint2d& cur = in[i];
            // The index wraps, so the edge from the last point to the first is clipped too and the
            // ring needs no repeated closing point.
            const OdGePoint2d& prev = in[(i + in.size() - 1) % in.size()];
            if (inside(cur)) {
                if (!inside(prev))
                    out.push_back(cross(prev, cur));
                out.push_back(cur);
            } else if (inside(prev)) {
                out.push_back(cross(prev, cur));
            }
        }
    }
    return out.size() >= 3 ? out : std::vector<OdGePoint2d>();
}
