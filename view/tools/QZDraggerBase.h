// The base of every interactive tool of the drawing view. A tool is a kit object created by its
// registered class name; the editor hands it the view's mouse and key messages through the event
// operations below, each of which reports through its handled flag whether the view must repaint.
// The base keeps what every tool needs (tool id, drawing view, helper view, snap manager, cursor)
// and answers every event harmlessly, so a tool overrides only what it handles.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/gi/GiDrawable.h"
#include "kit/gs/GsModel.h"
#include "kit/gs/GsView.h"
#include "platform/core/WinTypes.h"

class IQZSnapManager;
class ICadViewWndBase;
struct TSelectedWindowRect;
struct TQZAddCadXRefParam;
struct TDESimpleSelectorParam;
class CDSelectedEntities;
struct TQZTable;
class OdGeLineSeg3d;
class CCadLayerCacheMge;
class CMeasureNormalParamMge;
using IQZSnapManagerPtr = OdSmartPtr<IQZSnapManager>;

// What a tool and everything it creates share: the drawing's active view, the helper view into which
// transient drawables go, and the snap manager.
struct TQZDraggerNormalParam {
    OdGsViewPtr view;
    OdGsViewPtr helperView;
    IQZSnapManagerPtr snapManager;
    virtual ~TQZDraggerNormalParam();
};

// The record the editor makes for every drawing, edit and measure tool; it begins with the normal
// record so that either serves where the normal one is asked for. Members go in reverse order.
struct TQZDraggerDrawParam : TQZDraggerNormalParam {
    OdDbDatabasePtr database;
    OdGsModelPtr model;
    std::shared_ptr<CCadLayerCacheMge> layerCache;
    ~TQZDraggerDrawParam() override;
};

// The view-change notification the editor passes to the tools that move the view: 0 after a zoom,
// 1 after a pan step.
using CadViewChangedFn = std::function<void(int)>;

// Everything the editor's tool switch may hand to a tool's start; each tool takes the part its
// start needs (the measure layers for the modify and move tools, one layer for the text tools, ...).
struct TQZDraggerStartArgs {
    int toolId = 0;
    std::shared_ptr<TQZDraggerDrawParam> param;
    std::shared_ptr<CMeasureNormalParamMge> measureParam;
    CadViewChangedFn viewChanged;
    // 1 for the pan tool chosen as a tool, 0 for the temporary middle-button pan.
    int mode = 0;
    // The layer argument of the tools that take one.
    enum LayerArg { kNoLayer = 0, kEmptyLayerList, kAllMeasureLayers, kDimensionLayer };
    LayerArg layerArg = kNoLayer;
    std::vector<OdDbObjectId> layerIds;
    OdDbObjectId layerId;
    // The result callbacks of the tools started for another part of the program.
    std::function<void(std::shared_ptr<TSelectedWindowRect>)> windowRectCallback;
    std::function<void(std::shared_ptr<OdGeLineSeg3d>)> lineCallback;
    std::function<void()> onDone;
    // The select-shape tool's result: the set holding the picked shape (empty without a highlight
    // manager); called before onDone.
    std::function<void(std::shared_ptr<CDSelectedEntities>)> selectedCallback;
    std::shared_ptr<TQZAddCadXRefParam> xrefParam;
    std::shared_ptr<TDESimpleSelectorParam> simpleSelectParam;
    // Table and picture placement: what to place, and whether a table keeps its size (1) or is fitted.
    std::vector<std::shared_ptr<TQZTable>> tables;
    int placementMode = 0;
    OdRxObjectPtr image;
};

class CQZDraggerBase : public OdGiDrawable {
public:
    ODRX_DECLARE_MEMBERS(CQZDraggerBase);
    CQZDraggerBase() = default;
    ~CQZDraggerBase() override;

    // A tool never draws itself; its transient drawables do.
    bool worldDraw(OdGiWorldDraw*) const override { return false; }

    virtual void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnLButtonDblClk(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnMButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnMButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual int IsBusy() { return 0; }
    virtual int IsFinished() { return 0; }
    virtual int WantsEveryMouseMove() { return 0; }
    virtual int BlocksAutoBackup() { return 0; }
    virtual HCURSOR GetCursor() { return m_cursor; }
    // Cancels the current step; the tool may stay alive. The base has nothing to cancel.
    virtual void Cancel(int& handled) { handled = 0; }

    virtual void Init(int toolId, OdGsViewPtr view, OdGsViewPtr helperView, IQZSnapManagerPtr snapManager);
    virtual void InitWithParam(int toolId, std::shared_ptr<TQZDraggerNormalParam> param);

    // The editor's tool switch starts every tool through this: a tool calls its own start with the
    // arguments it takes and answers whether it could start. The base only keeps the record.
    virtual bool StartFromEditor(const TQZDraggerStartArgs& args);

    int GetToolId() const { return m_toolId; }
    const std::shared_ptr<TQZDraggerNormalParam>& GetParam() const { return m_param; }
    OdGsView* GetView() const { return m_view.get(); }
    OdGsView* GetHelperView() const { return m_helperView.get(); }
    IQZSnapManager* GetSnapManager() const { return m_snapManager.get(); }

protected:
    // The view's interface, reached through the snap manager; null without one.
    ICadViewWndBase* ViewWnd() const;
    // The point the user means at the cursor: the snap manager's answer, or without a snap manager the
    // message's client position on the view plane.
    OdGePoint3d CursorPoint(LPARAM lParam) const;
    // Tells the background grid's model that the grid must follow the view.
    void RefreshBackgroundGrid() const;
    // Shows this tool's cursor on the view.
    void ShowCursor(HCURSOR cursor);
    // Shows the cursor only when it is not the tool's cursor already.
    void ChangeCursor(HCURSOR cursor);
    // The tool's prompt in the view's hint bar, and the keyboard focus to the view.
    void ShowToolPrompt(const std::wstring& text);
    // What every tool that pushed a snap context and showed a prompt does as it goes: its snap
    // context off the stack, the hint bar hidden, the focus back to the view.
    void EndToolPrompt();

    int m_toolId = 0;
    std::shared_ptr<TQZDraggerNormalParam> m_param;
    OdGsViewPtr m_view;
    OdGsViewPtr m_helperView;
    IQZSnapManagerPtr m_snapManager;
    HCURSOR m_cursor = nullptr;
};
using CQZDraggerBasePtr = OdSmartPtr<CQZDraggerBase>;

// Tells the snap manager's background grid (when it is shown) that it must be drawn again; the
// helpers of the tools that are no dragger themselves use it too.
void RefreshBackgroundGridOf(IQZSnapManager* snapManager);

// The kit classes of the dragger framework. A second registration without unregistering raises the
// kit's already-registered error; unregistering a class that is not registered raises 255.
void RegisterDraggerBaseClasses();
void UnregisterDraggerBaseClasses();
