// A window picked in the view for the text export, in the view's eye coordinates.
#pragma once

#include <memory>

#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3d.h"

class OdGsView;
struct TSelectedWindowRect;

struct TExportTextSelectRect {
    OdGeMatrix3d worldToEye;   // the view's, when the window was picked
    OdGeMatrix3d eyeToDevice;  // eye coordinates to device pixels
    OdGePoint3d topLeft;       // smaller x, larger y
    OdGePoint3d bottomRight;   // larger x, smaller y
};

// The record of a window picked in a view: its corners taken into the view's eye coordinates and
// ordered top left first; null when the window has no width or no height.
std::shared_ptr<TExportTextSelectRect> MakeExportTextRegion(const OdGsView* view,
                                                            const TSelectedWindowRect& picked);
