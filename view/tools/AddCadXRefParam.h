// The settings of one reference attachment, as the attach-reference window hands them to the view's
// attach tool: what the window leaves empty (insertion point, rotation) the user gives in the view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kit/ge/GePoint3d.h"

struct TQZAddCadXRefParam {
    double scaleX = 1.0;
    double scaleY = 1.0;
    double scaleZ = 1.0;
    std::shared_ptr<OdGePoint3d> insertPoint;  // empty: picked in the view
    std::shared_ptr<double> rotation;          // degrees; empty: given in the view
    std::int32_t isAttachment = 0;             // 1 attachment, 0 overlay
    std::wstring name;                         // the block name the definition starts from
    std::wstring path;                         // as stored: full, or relative to the drawing's folder
};
