// The rubber rectangle a tool shows while the user picks a window: anchored at the first point, its
// opposite corner following the cursor, and always aligned with the screen however the view is
// turned.
#pragma once

#include "kit/ge/GeMatrix3d.h"
#include "kit/gi/GiDrawable.h"
#include "kit/gs/GsModel.h"
#include "kit/gs/GsView.h"

class CRectFrame : public OdGiDrawable {
public:
    ODRX_DECLARE_MEMBERS(CRectFrame);
    CRectFrame() = default;
    ~CRectFrame() override;

    // Attaches the frame to the view with the model, all four corners at the first point.
    void Init(OdGsViewPtr view, OdGsModelPtr model, const OdGePoint3d& firstPoint);
    // Takes the frame out of its view.
    void Detach();
    bool IsAttached() const { return !m_view.isNull(); }

    // The tool writes the cursor's world point here and tells the model that the frame changed.
    OdGePoint3d& MovingCorner() { return m_corners[2]; }
    // Both at once: the moving corner follows the cursor and the frame is drawn again.
    void MoveCornerTo(const OdGePoint3d& p);
    const OdGePoint3d& Anchor() const { return m_corners[0]; }
    OdGsModel* Model() const { return m_model.get(); }

    // Corners 1 to 4 for a view with this world-to-eye transform: 1 and 3 as written, 2 and 4 the
    // screen-aligned corners between them.
    void ComputeCorners(const OdGeMatrix3d& worldToEye, OdGePoint3d out[4]) const;

    // Drawn per view: the rectangle follows each view's own turn.
    bool worldDraw(OdGiWorldDraw*) const override { return false; }
    void viewportDraw(OdGiViewportDraw* vd) const override;

private:
    OdGsViewPtr m_view;
    OdGsModelPtr m_model;
    OdGePoint3d m_corners[4];
};
using CRectFramePtr = OdSmartPtr<CRectFrame>;
