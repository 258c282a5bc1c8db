// The object snap of one drawing view: a stack of snap contexts (one per running tool), the search for
// the point the cursor means, and the marker that shows it. The editor creates it by the registered
// class name "CQZSnapManager" and reaches it through IQZSnapManager; the tests reach the search itself.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/gs/GsView.h"
#include "view/SnapManager.h"

// One snap context: the views, model and settings a tool pushed; inactive contexts have no views.
struct TSnapMgeStateData {
    const void* owner = nullptr;
    std::int32_t active = 0;
    OdGsViewPtr computingView;
    OdGsViewPtr markerView;
    OdGsModelPtr model;
    TSnapSettings settings;
};

// An entity the search met under the aperture: its id first, the references that hold it after,
// the sub-entity marker and the matrix from its own coordinates to the world.
struct TSnapSelectedEntry {
    OdDbObjectIdArray path;
    std::int64_t marker = 0;
    OdGeMatrix3d modelToWorld;
};

// A centre the search met; shown as a cross and offered as a centre snap while it is kept.
struct TSnapCentreMark {
    OdDbObjectIdArray path;
    std::int64_t marker = 0;
    OdGePoint3d point;
};

// What one aperture pick asks for, built afresh for every call.
struct TQZPickRequest {
    std::uint64_t mask = 0;
    double tolerance = 0;             // pixels: the drawing's APERTURE
    OdGePoint3d cursorDevice;         // the point in device pixels of the aperture view
    OdGeMatrix3d worldToDevice;       // of the selection view
    std::shared_ptr<OdGeMatrix3d> transform;  // the caller's placement, may be empty
    const OdDbObjectIdArray* layers = nullptr;
    std::shared_ptr<CCadEntityHighlightMge> highlightMge;
};

// The APERTURE the kit's drawings start with when a database does not say otherwise.
inline constexpr int kDefaultAperture = 10;

class CQZSnapManager : public IQZSnapManager {
public:
    ODRX_DECLARE_MEMBERS(CQZSnapManager);
    CQZSnapManager();
    ~CQZSnapManager() override;

    // Registers the class under "CQZSnapManager"; a second registration is the kit's error 314.
    static void RegisterClass();

    // The marker is drawn per view (its size is in pixels).
    bool worldDraw(OdGiWorldDraw*) const override { return false; }
    void viewportDraw(OdGiViewportDraw* vd) const override { DrawSnapMarker(vd); }

    void SetDevice(OdRxObject* deviceOrLayoutHelper) override;
    void SetViewWnd(ICadViewWndBase* view) override { m_viewWnd = view; }
    ICadViewWndBase* GetViewWnd() const override { return m_viewWnd; }
    void SetBackgroundGrid(OdGiDrawable* grid) override;
    OdGiDrawable* GetBackgroundGrid() const override { return m_grid.get(); }
    void SetModelLayout(bool model) override { m_modelLayout = model ? 1 : 0; }
    void SetMarkerHalfSize(int pixels) override { m_markerHalfSize = pixels; }

    void PushSnapContext(const void* owner, OdGsViewPtr computingView, OdGsViewPtr markerView,
                         OdGsModelPtr model, const TSnapSettings* settings) override;
    void PushInactiveSnapContext(const void* owner) override;
    void PopSnapContext(const void* owner) override;
    void ActivateSnapContext(OdGsViewPtr computingView, OdGsViewPtr markerView, OdGsModelPtr model,
                             const TSnapSettings* settings) override;
    void DeactivateSnapContext() override;
    TSnapSettings GetSettings() const override { return m_settings; }
    void ClearSnapPoint() override;

    void AddSnapListener(const void* owner, SnapListenerFn fn) override;
    void RemoveSnapListener(const void* owner) override;

    int UpdateSnap(const OdGePoint3d& cursorWorld) override;
    OdGePoint3d GetSnapPoint(OdGsViewPtr view, std::int32_t* kind) override;
    std::shared_ptr<TQZSMSnapPoint> GetSnapResult() override;
    OdGePoint3d GetCursorWorldPoint(OdGsViewPtr view) override;
    int IsActive() const override { return m_active; }

    std::shared_ptr<CQZSMSnapEntry> PickEntitiesInAperture(OdGsViewPtr apertureView, OdGsViewPtr selectionView,
                                                           std::shared_ptr<OdGeMatrix3d> transform,
                                                           const OdGePoint3d& point, std::uint64_t mask,
                                                           const OdDbObjectIdArray* layers) override;
    std::shared_ptr<CQZSMSnapEntry> PickEntityAtPoint(OdGsViewPtr view, const OdGePoint3d& point,
                                                      std::uint64_t mask, std::int32_t searchViewports,
                                                      const OdDbObjectIdArray* layers) override;
    OdGsViewPtr FindViewportAtPoint(OdGsViewPtr mainView, const OdGePoint3d& point,
                                    std::shared_ptr<OdGeMatrix3d>& transform) override;
    // The record one selected path gives for the request, or empty; matrix: the path's model-to-world.
    std::shared_ptr<CQZSMSnapEntry> BuildPickedEntity(const TQZPickRequest& request, const OdDbEntityPtr& entity,
                                                      const OdGsPickPath& path, const OdGeMatrix3d& matrix);
    static void AddTextContainers(CQZSMSnapEntry& record, const OdGsPickPath& path, const OdDbEntity* text);
    // The record drawn on top: of records in one block the one the block's draw order (its sort table)
    // draws last, else the one with the larger handle; the first of equal ones; empty for none.
    static std::shared_ptr<CQZSMSnapEntry> PickNewestEntity(
        const std::vector<std::shared_ptr<CQZSMSnapEntry>>& records);

    // The search at the cursor's world point; 1 when a snap of kind 1..99 is kept.
    std::int32_t ComputeSnap(const OdGePoint3d& cursor, std::int32_t* centreMarksChanged,
                             std::int32_t* markerChanged);
    // Offers one candidate; 1 when it is inside the aperture and at least as near as the kept one.
    std::int32_t TestCandidate(std::int32_t kind, const OdDbObjectId& entity, const OdGePoint3d& candidate);
    // 1 when the mark was appended (at most eight are kept, the oldest goes first).
    std::int32_t AddCentreMark(const TSnapCentreMark& mark);
    // What the selection hands over for one path it found under the aperture: 0 go on, 2 skipped.
    int OnEntitySelected(const OdGsPickPath& path);
    void DrawSnapMarker(OdGiViewportDraw* vd) const;

    // The search's state, for the tests and the marker.
    std::int32_t GetSnapKind() const { return m_snapKind; }
    const OdGePoint3d& GetKeptSnapPoint() const { return m_snapPoint; }
    double GetAcceptanceRadius() const { return m_aperture; }
    int GetMarkerHalfSize() const { return m_markerHalfSize; }
    const std::vector<TSnapCentreMark>& GetCentreMarks() const { return m_centreMarks; }
    std::size_t GetContextCount() const { return m_stack.size(); }
    OdGsView* GetComputingView() const { return m_computingView.get(); }
    // Transient drawables the search never snaps to (the previews of the tools).
    std::vector<const OdGiDrawable*>& ExcludedDrawables() { return m_excluded; }
    void AddTransientDrawable(const OdGiDrawable* drawable) override { m_excluded.push_back(drawable); }
    void RemoveTransientDrawable(const OdGiDrawable* drawable) override;

protected:
    // The DPI the acceptance radius is scaled by: the view's.
    virtual double SnapDpi() const;

private:
    std::int32_t SnapEntity(const TSnapSelectedEntry& entry, std::int32_t pass, std::int32_t* centreMarksChanged);
    void SelectInBox(OdGsView* view, const OdGsDCPoint& lo, const OdGsDCPoint& hi);
    void SnapLineIntersections();
    void SnapToGrid(const OdGePoint3d& cursor);
    int ReadAperture() const;
    // The APERTURE of the drawing the view shows (10 when it does not say).
    static int ReadDrawingAperture(OdGsView* view);
    // The paths a pick box hits on the selection view; a paper viewport's view is answered through the
    // paper's own view, keeping what that viewport shows.
    std::vector<OdGsPickPath> PickPathsInBox(OdGsView* view, const OdGsDCPoint& lo, const OdGsDCPoint& hi);
    void ResetKept();

    struct PointerHash {
        std::size_t operator()(const void* p) const;
    };

    ICadViewWndBase* m_viewWnd = nullptr;
    OdRxObjectPtr m_device;
    std::int32_t m_modelLayout = 1;
    OdGiDrawablePtr m_grid;
    std::int32_t m_active = 0;
    std::vector<std::shared_ptr<TSnapMgeStateData>> m_stack;
    OdGsViewPtr m_computingView;
    OdGsViewPtr m_markerView;
    OdGsViewPtr m_currentView;
    OdGsModelPtr m_model;
    TSnapSettings m_settings;
    std::vector<const OdGiDrawable*> m_excluded;
    std::unordered_map<const void*, SnapListenerFn, PointerHash> m_listeners;
    std::vector<TSnapCentreMark> m_centreMarks;
    std::vector<TSnapSelectedEntry> m_selected;
    OdGePoint3d m_cursor;
    std::shared_ptr<OdGeMatrix3d> m_viewportTransform;
    double m_bestDistance = std::numeric_limits<double>::max();
    double m_aperture = 15.0;
    int m_pickBoxHalf = 10;
    std::int32_t m_snapKind = 0;
    OdGePoint3d m_rawPoint;
    OdDbObjectId m_snapEntity;
    OdGePoint3d m_snapPoint;
    int m_markerHalfSize = 6;
};
using CQZSnapManagerPtr = OdSmartPtr<CQZSnapManager>;
