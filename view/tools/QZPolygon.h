// The shape a tool shows while the user picks the corners of an area: the corners so far and the
// cursor, an open line while there are fewer than three points and a closed polygon from then on.
#pragma once

#include <vector>

#include "view/tools/QZTransientDrawable.h"

class CQZPolygon : public CQZTransientDrawable {
public:
    ODRX_DECLARE_MEMBERS(CQZPolygon);
    CQZPolygon() = default;

    // Attaches with the first point as the first corner and as the cursor.
    void Init(OdGsViewPtr view, OdGsModelPtr model, IQZSnapManagerPtr snapManager, const OdGePoint3d& first);
    // The tool appends corners and moves the cursor point, then calls Refresh.
    std::vector<OdGePoint3d>& Vertices() { return m_vertices; }
    OdGePoint3d& MovingPoint() { return m_moving; }
    // The corners followed by the cursor point, as drawn.
    std::vector<OdGePoint3d> DrawPoints() const;

    void viewportDraw(OdGiViewportDraw* vd) const override;

private:
    std::vector<OdGePoint3d> m_vertices;
    OdGePoint3d m_moving;
};
using CQZPolygonPtr = OdSmartPtr<CQZPolygon>;
