// The editor of one drawing view: it stands between the view window and the interactive tools. It
// owns the active tool, the temporary middle-button pan, the object snap, the background grid, the
// tools' graphics model (drawn above the drawing) and the wheel zoom; it throttles mouse moves, makes
// tools by their ids through the kit class registry, and carries the view commands that change the
// camera without a tool, writing every change back into the drawing's viewport record.
#pragma once

#include <functional>
#include <memory>

#include "kit/db/DbDatabase.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/gs/GsModel.h"
#include "kit/gs/GsView.h"
#include "kit/render/GsLayoutHelper.h"
#include "view/CadWheelZoomManager.h"
#include "view/SnapManager.h"
#include "view/ViewEditorInterface.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/SelectRectFrame.h"

class CQZBackgroundGrip;
class CCadLayerCacheMge;

// The UI tool code reported for a tool id (0 for ids without one).
int ToolUiCode(int toolId);

class CCadEditor : public ICadViewEditor {
public:
    CCadEditor(std::function<void(int)> toolStateCallback, ICadViewWndBase* view, OdDbDatabase* database,
               OdGsLayoutHelper* device, std::shared_ptr<double> minimumZoomScale,
               std::function<void(CadViewEventType)> viewChanged);
    ~CCadEditor() override;
    CCadEditor(const CCadEditor&) = delete;
    CCadEditor& operator=(const CCadEditor&) = delete;

    // The device's interface.
    void Init(const std::shared_ptr<CDocStatus>& status) override;
    void Detach() override;
    void InvalidateModel() override;

    // Routes of the view's mouse messages; handled comes back non-zero when the view must redraw.
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int* handled);
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int* handled);
    void OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int* handled);
    void OnLButtonDblClk(UINT msg, WPARAM wParam, LPARAM lParam, int* handled);
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int* handled);
    void OnMButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int* handled);
    void OnMButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int* handled);
    void OnMouseWheel(WPARAM wParam);
    void OnDeferredMouseMove(UINT msg, WPARAM wParam, LPARAM lParam);

    // Tools.
    void StartTool(int toolId);
    void CancelTool(int* handled);
    CQZDraggerBasePtr CreateDragger(int toolId);
    void NotifyToolState();
    // Placing tables (mode 1 keeps their size) and a picture; without the settings hub nothing starts.
    void StartInsertTable(std::vector<std::shared_ptr<TQZTable>> tables, int placementMode,
                          std::function<void()> onDone);
    void StartInsertImage(OdRxObjectPtr image);
    // The proportion-line pick and the simple selection, started for other parts of the program.
    void StartProportionLine(std::function<void(std::shared_ptr<OdGeLineSeg3d>)> callback);
    void StartSimpleSelect(std::shared_ptr<TDESimpleSelectorParam> param);
    void StopSimpleSelect();
    // The frame the find windows show their items with; the tool is not changed.
    OdSmartPtr<CSelectRectFrame> StartSelectRect();

    // View commands on the active view.
    void ZoomAt(POINT point, double factor);
    void ZoomExtents() override;
    void ZoomIn();
    void ZoomOut();
    void SetTopView();
    void SetBottomView();
    void RotateClockwise90();
    void RotateCounterClockwise90();
    void RestoreInitialView();

    OdGsView* GetHelperView() override;
    OdGsView* GetActiveView() override;
    void SetActiveViewport(OdGsView* view);

    // The view's interface to the editor.
    bool OnMouseMove(UINT flags, POINT point) override;
    bool OnLButtonDown(UINT flags, POINT point) override;
    bool OnLButtonUp(UINT flags, POINT point) override;
    bool OnLButtonDblClk(UINT flags, POINT point) override;
    bool OnRButtonDown(UINT flags, POINT point) override;
    bool OnMButtonDown(UINT flags, POINT point) override;
    bool OnMButtonUp(UINT flags, POINT point) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    bool OnMouseLeave() override;
    bool OnKeyDown(UINT msg, WPARAM key, LPARAM data) override;
    void FlushWheelZoom() override { m_wheelZoom.Flush(); }
    void KillDeferredMoveTimer() override;
    void CancelTool() override;
    HCURSOR GetToolCursor() override;
    int GetActiveToolId() override;
    // The region pick is known to its starter by the serial number StartSelectWindowRect returned.
    std::uint64_t GetActiveSelectWindowRectSerial() override;
    bool HasPendingOperation() override;
    CQZBackgroundGrip* GetBackgroundGrid() override { return m_grid.get(); }
    std::uint64_t StartSelectWindowRect(SelectWindowRectCallback callback) override;
    void StartSelectShape(std::function<void()> onPicked) override;
    std::shared_ptr<void> TakePickedShape() override { return std::move(m_pickedShape); }
    void StartAttachXRef(std::shared_ptr<TQZAddCadXRefParam> record, std::function<void()> followUp) override;

    CQZDraggerBase* GetActiveDragger() const { return m_active.get(); }
    CQZDraggerBase* GetTemporaryDragger() const { return m_temporary.get(); }
    IQZSnapManager* GetSnapManager() const { return m_snapManager.get(); }
    OdGsModel* GetToolModel() const { return m_toolModel.get(); }
    CCadWheelZoomManager& WheelZoom() { return m_wheelZoom; }
    UINT_PTR DeferredMoveTimer() const { return m_deferredMoveTimer; }
    const OdGeVector3d& InitialUpVector() const { return m_initialUp; }
    bool IsModelLayout() const { return m_modelLayout; }

private:
    std::shared_ptr<TQZDraggerDrawParam> MakeDrawParam();
    // A copy of the view-changed callback for the tools that move the view.
    CadViewChangedFn ViewChangedForTools();
    void ReleaseOrDoubleClick(bool doubleClick, UINT msg, WPARAM wParam, LPARAM lParam, int* handled);
    bool Route(const wchar_t* step, void (CCadEditor::*route)(UINT, WPARAM, LPARAM, int*), UINT msg,
               UINT flags, POINT point);
    void Install(CQZDraggerBasePtr dragger);
    void Redraw();
    void FinishViewChange(OdGsView* view, CadViewEventType kind);
    void ScheduleReplay(UINT msg, WPARAM wParam, LPARAM lParam, DWORD elapsed);
    int SnapAtCursor();
    // Starts a tool made for another part of the program; a kit error is logged and leaves the tool as
    // it was.
    void StartPickTool(const wchar_t* step, const wchar_t* className, TQZDraggerStartArgs& args);
    CQZDraggerBasePtr StartWithArgs(const wchar_t* className, TQZDraggerStartArgs& args, bool startDecides);
    // Runs an editor operation at the edge of the message loop: a kit error is logged, never thrown.
    template <class Fn>
    void Guarded(const wchar_t* step, Fn&& fn);

    std::function<void(int)> m_toolStateCallback;
    ICadViewWndBase* m_view;
    OdDbDatabasePtr m_database;
    OdGsLayoutHelperPtr m_device;
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    bool m_modelLayout = false;
    std::shared_ptr<double> m_minimumZoomScale;
    std::function<void(CadViewEventType)> m_viewChanged;
    CCadWheelZoomManager m_wheelZoom;
    OdGsModelPtr m_toolModel;
    IQZSnapManagerPtr m_snapManager;
    OdSmartPtr<CQZBackgroundGrip> m_grid;
    std::shared_ptr<void> m_pickedShape;
    OdGeVector3d m_initialUp{0, 1, 0};
    DWORD m_lastWheelTime = 0;
    DWORD m_lastMoveTime = 0;
    UINT_PTR m_deferredMoveTimer = 0;
    int m_defaultToolId = 1;
    CQZDraggerBasePtr m_active;
    CQZDraggerBasePtr m_temporary;
    int m_replaying = 0;
};

// The stored extents of a layout as a box in the view's world, false when the layout has none (or
// they collapse to a point).
bool GetLayoutStoredExtents(const OdDbObjectId& layoutBlockId, OdGsView* view, OdGeExtents3d& out);

// The process clock in milliseconds the move throttle and the wheel use. Tests that drive the UI
// timers on the test clock move this one with them.
DWORD EditorClockMs();
void SetEditorClockForTest(std::function<DWORD()> clock);

// Installs the editor maker the render device calls and the makers of the view's settings hub; the
// viewer's start-up calls it once, after registering the dragger and view tool classes.
void InstallCadEditorFactory();
