// Helping a picked point onto the line the user obviously means: the screen row or column of a
// reference point, or one of the usual angles around a base point.
#pragma once

#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3d.h"

// With the matrix (world to device pixels, say): when the point lies within tolerance of the
// reference's row it moves onto that row, else within tolerance of its column onto that column; the
// row wins when both hold. False, and the point unchanged, when neither does.
bool AlignPointOrtho(const OdGeMatrix3d& matrix, const OdGePoint3d& reference, OdGePoint3d& point,
                     double tolerance);

// Moves the point onto the nearest of 30, 45, 60, 90, 120, 135, 150 and 180 degrees around the base
// (mirrored below the horizontal) at the same distance, when that spot is within tolerance.
bool SnapPointToAngle(const OdGeMatrix3d& matrix, const OdGePoint3d& base, OdGePoint3d& point,
                      double tolerance);
