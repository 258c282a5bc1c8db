#pragma once
// Cutting 2-D geometry to an axis-aligned box: a polyline into the pieces that lie inside it, a closed
// ring into the ring of its part inside it.
#include <vector>

#include "kit/ge/GePoint2d.h"

struct OdGeClipBox2d {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// The runs of the polyline inside the box (each of two or more points), in order.
std::vector<std::vector<OdGePoint2d>> odgeClipPolyline(const std::vector<OdGePoint2d>& points, const OdGeClipBox2d& box);
// The part of a closed ring inside the box (empty when nothing of it is inside).
std::vector<OdGePoint2d> odgeClipRing(const std::vector<OdGePoint2d>& ring, const OdGeClipBox2d& box);
