// A chain of line and arc segments that a tool shows while the user picks it, as a polyline entity
// outside any database. Segments are shared curves: a list handed in shares its curves with the
// caller, and dropping a segment here leaves a curve the caller still holds alive.
#pragma once

#include <memory>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbPolyline.h"
#include "kit/ge/GeCurve3d.h"
#include "kit/ge/GePoint2d.h"
#include "view/tools/QZTransientDrawable.h"

class CQZPolyline : public OdGiDrawable {
public:
    ODRX_DECLARE_MEMBERS(CQZPolyline);
    CQZPolyline() = default;
    ~CQZPolyline() override;

    // The polyline entity is what the view shows; this object draws nothing itself.
    bool worldDraw(OdGiWorldDraw*) const override { return true; }

    void InitWithSegment(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                         IQZSnapManagerPtr snapManager, OdGeCurve3dPtr segment);
    void InitWithSegments(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                          IQZSnapManagerPtr snapManager, const OdGeCurve3dPtrArray& segments);
    // A closed polyline through the points with their bulges (missing bulges are 0); no segments.
    void InitWithPoints(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                        IQZSnapManagerPtr snapManager, const std::vector<OdGePoint2d>& points,
                        std::vector<double> bulges);
    void AddSegment(OdGeCurve3dPtr segment);
    void RemoveLastSegment();
    // Takes the polyline out of its view and the snap manager's list and forgets the segments.
    void EraseFromView();

    void SetWidth(double width) { m_width = width; }
    void SetColor(const OdCmColor& color) { m_color = color; }
    const OdGeCurve3dPtrArray& Segments() const { return m_segments; }
    // The polyline shown, null before the first segment.
    OdDbPolyline* Polyline() const { return m_polyline.get(); }
    // What stands for the polyline in the view, null while none is shown.
    OdGiDrawable* Shown() const { return m_shown.get(); }

private:
    void Keep(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model, IQZSnapManagerPtr snapManager);
    // A new polyline from the segments, shown in the view.
    void BuildAndShow();
    // Sets the polyline's vertices from the joined segments (none when there are none).
    void SetFromSegments();
    void Modified();

    OdDbDatabasePtr m_database;
    OdGsViewPtr m_view;
    OdGsModelPtr m_model;
    IQZSnapManagerPtr m_snapManager;
    OdGeCurve3dPtrArray m_segments;
    OdDbPolylinePtr m_polyline;
    OdGiDrawablePtr m_shown;
    double m_width = 0;
    OdCmColor m_color = OdCmColor::fromACI(40);
};
using CQZPolylinePtr = OdSmartPtr<CQZPolyline>;
