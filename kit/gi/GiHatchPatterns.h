#pragma once
// Hatch patterns: the standard patterns by name, written from the published definitions of the
// standard pattern files (imperial in inches, metric in millimetres), for hatches that name a
// predefined pattern without carrying its lines; and the clipping of a pattern's line families to a
// hatch's loops.
#include <functional>
#include <string>
#include <vector>

#include "kit/db/DbHatch.h"
#include "kit/ge/GePoint2d.h"

// The lines of the named pattern turned by angle (radians) and scaled by scale; false for a name the
// table does not know. Each pattern, metric choice, angle and scale is worked out once per process.
bool odGiStandardHatchPattern(const std::wstring& name, bool metric, double angle, double scale,
                              std::vector<OdDbHatch::PatternLine>& lines);

// Clips the pattern's line families to the loops (even-odd, in the hatch plane) and hands every dash
// to emit as its two end points. A family whose lines across the loops' box would take the pattern
// over maxLines lines in all ends the clipping there (the families before it are drawn).
void odGiClipHatchPattern(const std::vector<OdDbHatch::PatternLine>& families,
                          const std::vector<std::vector<OdGePoint2d>>& loops, double maxLines,
                          const std::function<void(const OdGePoint2d&, const OdGePoint2d&)>& emit);
