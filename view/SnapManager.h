// The object snap of one drawing view, as the editor and the tools use it. The snap manager itself
// lives above the view (it searches entities); it is created by its registered class name
// "CQZSnapManager" and reached only through this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbEntity.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/gi/GiDrawable.h"
#include "kit/gs/GsModel.h"
#include "kit/gs/GsView.h"
#include "view/CadEntityHighlightAuto.h"

class ICadViewWndBase;

// Snap settings of one context; every tool pushes {1, 0, 1, 0}.
struct TSnapSettings {
    std::int32_t viewportSearch = 1;  // search the viewport under the cursor when nothing is found
    std::int32_t keepEntity = 0;      // keep the snapped entity's id with the snap
    std::int32_t centreMarks = 1;     // mark the centres the search meets
    std::uint64_t typeFilter = 0;     // 0 every entity; bits 1 line, 2 arc, 4 polyline
};

// A kept snap: point, kind (1..99 while a snap is active) and, when asked for, the entity.
struct TQZSMSnapPoint {
    OdGePoint3d point;
    std::int32_t kind = 0;
    OdDbObjectId entity;
};

// One entity the aperture pick found: which entity (or which segment of a polyline) was hit, how it
// sits in the view's world, and its highlight while the record is held.
struct CQZSMSnapEntry {
    std::string key;            // the handle as decimal text; "handle_segment" for a polyline segment
    std::int64_t handle = 0;
    OdDbEntityPtr entity;       // the picked entity (the polyline for a segment), open for reading
    std::vector<OdDbEntityPtr> containers;  // for texts and attributes: what holds them, outermost first
    std::int32_t kind = 0;      // the pick kind bit that produced the record (1 line, 2 arc, ... 8192)
    std::shared_ptr<OdGeMatrix3d> transform;  // empty when the entity sits in the world as it is
    std::shared_ptr<CCadEntityHighlightMge> highlightMge;
    std::shared_ptr<CCadEntityHighlightAuto> highlight;  // present while the entry is highlighted
    OdGeCircArc3d arcSegment;   // kind 32, in world coordinates
    OdGeLineSeg3d lineSegment;  // kind 16, in world coordinates
    // Where its top entity (first container, else the entity) is drawn, from the pick that found it
    // (drawn later, larger); 0 when not known. Comparable only between records of one pick.
    std::uint64_t drawn = 0;

    // On: the first container (else the entity) is highlighted once through the manager; off lets go.
    // An entity placed by a transform without containers is not highlighted: the manager lights only
    // whole top-level entities.
    void SetHighlight(int on);
};
// What the selectors and the view tools call the record of the entity under the cursor.
using TPickedEntity = CQZSMSnapEntry;

// The entity kinds an aperture pick accepts (bits of its mask; the record carries the bit that made it).
enum : std::uint64_t {
    kPickLine = 1,
    kPickArc = 2,
    kPickCircle = 4,
    kPickEllipse = 8,
    kPickPolylineLineSegment = 16,
    kPickPolylineArcSegment = 32,
    kPickHatch = 256,
    kPickClosedPolyline = 512,
    kPickContainer = 4096,
    kPickTopEntity = 8192,
    kPickText = 65536,
    kPickMText = 131072,
    kPickAttribute = 262144,
};

// A listener offers extra points (and entities) to the search.
using SnapListenerFn = std::function<void(std::vector<OdGePoint3d>&, std::vector<OdDbObjectId>&)>;

class IQZSnapManager : public OdGiDrawable {
public:
    ODRX_DECLARE_MEMBERS(IQZSnapManager);

    // Binding by the editor.
    virtual void SetDevice(OdRxObject* deviceOrLayoutHelper) = 0;
    virtual void SetViewWnd(ICadViewWndBase* view) = 0;
    virtual ICadViewWndBase* GetViewWnd() const = 0;
    virtual void SetBackgroundGrid(OdGiDrawable* grid) = 0;
    virtual OdGiDrawable* GetBackgroundGrid() const = 0;
    virtual void SetModelLayout(bool model) = 0;
    virtual void SetMarkerHalfSize(int pixels) = 0;

    // Context stack: one context per running tool, the top one active.
    virtual void PushSnapContext(const void* owner, OdGsViewPtr computingView, OdGsViewPtr markerView,
                                 OdGsModelPtr model, const TSnapSettings* settings) = 0;
    virtual void PushInactiveSnapContext(const void* owner) = 0;
    virtual void PopSnapContext(const void* owner) = 0;
    virtual void ActivateSnapContext(OdGsViewPtr computingView, OdGsViewPtr markerView, OdGsModelPtr model,
                                     const TSnapSettings* settings) = 0;
    virtual void DeactivateSnapContext() = 0;
    // The settings of the active context, for re-activating it on another view.
    virtual TSnapSettings GetSettings() const = 0;
    // Forgets the kept snap (kind 0, points 1e100, no entity).
    virtual void ClearSnapPoint() = 0;

    virtual void AddSnapListener(const void* owner, SnapListenerFn fn) = 0;
    virtual void RemoveSnapListener(const void* owner) = 0;

    // Searches around the cursor's world point; nonzero when the view must be redrawn.
    virtual int UpdateSnap(const OdGePoint3d& cursorWorld) = 0;
    // The point the user means: the kept snap while one is active, else the cursor on the view plane.
    virtual OdGePoint3d GetSnapPoint(OdGsViewPtr view, std::int32_t* kind) = 0;
    virtual std::shared_ptr<TQZSMSnapPoint> GetSnapResult() = 0;
    virtual OdGePoint3d GetCursorWorldPoint(OdGsViewPtr view) = 0;
    virtual int IsActive() const = 0;

    // The one entity of the masked kinds under a world point: the selection runs in the aperture box
    // around the point (device pixels of apertureView) on selectionView, narrowing the box while more
    // than one entity is hit; transform places what selectionView shows in apertureView's world. layers
    // (may be null or empty: every layer) restricts the pick. Empty when nothing matched.
    virtual std::shared_ptr<CQZSMSnapEntry> PickEntitiesInAperture(OdGsViewPtr apertureView,
                                                                   OdGsViewPtr selectionView,
                                                                   std::shared_ptr<OdGeMatrix3d> transform,
                                                                   const OdGePoint3d& point, std::uint64_t mask,
                                                                   const OdDbObjectIdArray* layers) {
        (void)apertureView, (void)selectionView, (void)transform, (void)point, (void)mask, (void)layers;
        return nullptr;
    }
    // The pick on the view itself; in a paper layout with searchViewports set, the viewport under the
    // point is searched next and the record carries the map of its model into the paper.
    virtual std::shared_ptr<CQZSMSnapEntry> PickEntityAtPoint(OdGsViewPtr view, const OdGePoint3d& point,
                                                              std::uint64_t mask, std::int32_t searchViewports,
                                                              const OdDbObjectIdArray* layers) {
        (void)view, (void)point, (void)mask, (void)searchViewports, (void)layers;
        return nullptr;
    }
    // The view of the paper viewport under a world point of the main view, with the matrix that carries
    // its world into the main view's world; null (and transform emptied) when there is none.
    virtual OdGsViewPtr FindViewportAtPoint(OdGsViewPtr mainView, const OdGePoint3d& point,
                                            std::shared_ptr<OdGeMatrix3d>& transform) {
        (void)mainView, (void)point;
        transform.reset();
        return OdGsViewPtr();
    }

    // The tools' transient drawables (bands, guides, previews), which the search never snaps to; a
    // drawable joins while it is in a view and leaves with its first occurrence.
    virtual void AddTransientDrawable(const OdGiDrawable*) {}
    virtual void RemoveTransientDrawable(const OdGiDrawable*) {}
};
using IQZSnapManagerPtr = OdSmartPtr<IQZSnapManager>;

// The registered name of the implementation.
inline constexpr const wchar_t* kSnapManagerClassName = L"CQZSnapManager";
