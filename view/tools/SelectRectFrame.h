// The frame that shows one found item of the find windows: it moves the view to the item, zooms
// until the item has a comfortable size on screen and outlines it with a thick coloured polyline.
#pragma once

#include <memory>

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbPolyline.h"
#include "kit/ge/GePoint3dArray.h"
#include "kit/gi/GiDrawable.h"
#include "kit/gs/GsModel.h"
#include "kit/gs/GsView.h"
#include "view/tools/QZDraggerBase.h"

class CSelectRectFrame : public OdGiDrawable {
public:
    ODRX_DECLARE_MEMBERS(CSelectRectFrame);
    CSelectRectFrame();
    ~CSelectRectFrame() override;

    bool worldDraw(OdGiWorldDraw*) const override { return false; }

    void Init(OdDbDatabasePtr database, OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model,
              CadViewChangedFn viewChanged);
    // Shows one item: for a rectangle four points (lower left, lower right, upper left, upper right).
    // An empty list raises the kit's invalid-index error before anything changes.
    void Show(const OdGePoint3dArray& points, const OdCmColor& color, int minSizePixels, double width);
    void Hide();
    // True when the width changed.
    bool SetWidth(double width);

    bool IsShown() const { return m_shown != 0; }
    const OdDbPolyline* Outline() const { return m_outline.get(); }

private:
    void CentreView();
    void ZoomToFit();
    double OutlineWidth(double requested) const;
    void FillRectangle(double width);

    OdDbDatabasePtr m_database;
    OdGsViewPtr m_view;
    OdGsViewPtr m_helperView;
    OdGsModelPtr m_model;
    CadViewChangedFn m_viewChanged;
    OdDbPolylinePtr m_outline;
    OdGiDrawablePtr m_outlineDrawable;
    int m_shown = 0;
    OdGePoint3dArray m_points;
    OdCmColor m_color;
    int m_minSize = -1;
    double m_width = 0;
};
using CSelectRectFramePtr = OdSmartPtr<CSelectRectFrame>;
