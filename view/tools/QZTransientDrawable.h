// What the tools' transient line drawables share: the view and model they are shown in, the snap
// manager that must not snap to them, and the pixel-sized pieces they draw with (dashed guides to the
// border of the view, labels measured in the drawing's standard text style). They draw per view, so
// dashes and labels keep their size on screen at any zoom.
#pragma once

#include <memory>

#include "kit/db/DbDatabase.h"
#include "kit/ge/GePoint3d.h"
#include "kit/gi/GiDrawable.h"
#include "kit/gs/GsModel.h"
#include "kit/gs/GsView.h"
#include "view/SnapManager.h"

// Where a tool shows its transient drawables: the helper view, the tools' model and the snap manager.
struct TEntityAddToViewParam {
    OdGsViewPtr view;
    OdGsModelPtr model;
    IQZSnapManagerPtr snapManager;
};

class CQZTransientDrawable : public OdGiDrawable {
public:
    ~CQZTransientDrawable() override;

    // Drawn per view only.
    bool worldDraw(OdGiWorldDraw*) const override { return false; }

    bool IsAttached() const { return !m_view.isNull(); }
    OdGsView* View() const { return m_view.get(); }
    OdGsModel* Model() const { return m_model.get(); }
    // Tells the model that the drawable changed, so its views draw it anew.
    void Refresh();
    // Takes the drawable out of its view and out of the snap manager's list; releases model, view and
    // database. Nothing happens when it is not attached.
    void EraseFromView();

protected:
    // Detaches first, then keeps the four links, joins the snap manager's list and the view.
    void AttachTo(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                  IQZSnapManagerPtr snapManager);

    OdDbDatabasePtr m_database;
    OdGsViewPtr m_view;
    OdGsModelPtr m_model;
    IQZSnapManagerPtr m_snapManager;
};

// Drawing units of one device pixel at the point, in the viewport being drawn.
double PixelSizeAt(const OdGiViewportDraw* vd, const OdGePoint3d& world);
// A two-point line in the current colour.
void DrawSegment(OdGiViewportDraw* vd, const OdGePoint3d& a, const OdGePoint3d& b);
// The fine dashed guide (4 px dashes, 2 px gaps, colour index 3) from the first point in the direction
// of the second to the border of the view; at most maxDashes dashes when it is above 0.
void DrawDashedGuide(OdGiViewportDraw* vd, const OdGePoint3d& from, const OdGePoint3d& through,
                     int maxDashes = 0);
// The normal of the drawing's current coordinate system, along which labels are written.
OdGeVector3d CurrentUcsNormal(const OdDbDatabase* database);
// Width in drawing units of a one-line label written at this height in the drawing's standard style.
double LabelTextWidth(OdDbDatabase* database, const OdString& text, double height);
