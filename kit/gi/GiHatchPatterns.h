#pragma once
// The standard hatch patterns by name, written from the published definitions of the standard pattern
// files (imperial in inches, metric in millimetres), for hatches that name a predefined pattern without
// carrying its lines.
#include <string>
#include <vector>

#include "kit/db/DbHatch.h"

// The lines of the named pattern turned by angle (radians) and scaled by scale; false for a name the
// table does not know.
bool odGiStandardHatchPattern(const std::wstring& name, bool metric, double angle, double scale,
                              std::vector<OdDbHatch::PatternLine>& lines);
