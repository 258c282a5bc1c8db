#pragma once

#include "kit/db/DbEntity.h"

// Ends the attribute list of a block reference or the vertex list of an old-style polyline.
class OdDbSequenceEnd : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbSequenceEnd);
    OdDbSequenceEnd() = default;
};
using OdDbSequenceEndPtr = OdSmartPtr<OdDbSequenceEnd>;
