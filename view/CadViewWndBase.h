// What tools, draggers and windows use of a drawing view: the drawing's kit objects and caches,
// cursor, capture, redraw and scale services, the find, select-shape, window-rectangle and reference
// operations, markup visibility, the settings windows placed beside the view, message, confirm and
// hint boxes, and the change notifications that reach the render device and the automatic backup.
// The view is its only implementation; a holder of this pointer never owns the view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/gs/GsDevice.h"
#include "kit/gs/GsView.h"
#include "kithost/CadViewDeviceHost.h"
#include "platform/core/WinTypes.h"
#include "ui/core/XFrame.h"
#include "ui/core/XPtr.h"

// These types are named in the interface only through shared_ptr, plain pointers and references,
// so a declaration is enough and the header stays free of their definitions. A shared_ptr to an
// incomplete type can be passed, copied and released; code that looks inside the object has to
// include its real header. Keep class and struct as in the definitions, since the Microsoft
// compiler puts that keyword into the mangled names of functions that take these types, and a
// mismatch can end in link errors.
class CCadEntityHighlightMge;
class CCadLayerCacheMge;
class CCadLineStyleCacheMge;
class CCadTextStyleCacheMge;
class CMeasureNormalParamMge;
// Goes into ToggleSelectShape as a shared_ptr, so the view can keep the cache alive for as long as
// the selection needs it, even after the caller has dropped its own reference.
class CEntityInfoCacheMge;
// This hint and CSelectEntityHint are returned as plain pointers, unlike the cache managers, which
// come as shared_ptr. A caller gets no share in their lifetime, so it should ask the view again
// rather than store the pointer.
class CViewOperateHint;
class CRotateViewBase;
class CSelectEntityHint;
struct TQZAddCadXRefParam;
// The settings windows receive this record by shared_ptr, so the tool that opens a window and the
// window itself reach the same object, and a change made by one is seen by the other.
// ShowEntityAttrWnd and ShowHatchClrCfgWnd take shared_ptr<void> instead: the compiler checks
// nothing there, and the caller must pass exactly the record type the implementation casts back
// to.
struct TQZDrawToolParam;
struct TQZTextCfgResult;

using SelectWindowRectCallback = std::function<void(std::shared_ptr<TSelectedWindowRect>)>;

// A window opened beside the view, handed out with a reference.
using CadSideWindowPtr = XPtr<CXFrame>;

// The numbers before the methods follow the order of declaration. Inserting, removing or moving a
// virtual shifts the table places of those after it, so everything that calls through this
// interface must be rebuilt together. ScaleDpiF overrides a virtual of ICadViewDeviceHost and
// takes its place from that base; it is declared pure again here so that the view has to supply
// it. OnEntitiesChanged and OnEntitiesEdited take the caller's vector by non-const reference, so
// its contents may differ after the call, while OnEntitiesChangedById works on its own copy of the
// ids.
class ICadViewWndBase : public ICadViewDeviceHost {
public:
    // Virtual through the base, so deleting the view by a pointer to either interface runs the
    // view's own destructor.
    ~ICadViewWndBase() override = default;

    /* 0 */ virtual OdDbDatabasePtr GetDatabase() = 0;
    /* 1 */ virtual std::wstring GetFilePath() = 0;
    /* 2 */ virtual OdDbObjectId GetActiveLayoutId() = 0;
    /* 3 */ virtual OdDbObjectId GetActiveLayoutBlockId() = 0;
    /* 4 */ virtual OdGsDevicePtr GetGsDevice() = 0;
    /* 5 */ virtual OdGsViewPtr GetActiveGsView() = 0;
    /* 6 */ virtual std::shared_ptr<CCadEntityHighlightMge> GetHighlightMge() = 0;
    /* 7 */ virtual std::shared_ptr<CCadLayerCacheMge> GetLayerCacheMge() = 0;
    /* 8 */ virtual std::shared_ptr<CCadLineStyleCacheMge> GetLineStyleCacheMge() = 0;
    /* 9 */ virtual std::shared_ptr<CCadTextStyleCacheMge> GetTextStyleCacheMge() = 0;
    /* 10 */ virtual OdGeExtents3d GetViewExtents() = 0;
    /* 11 */ virtual POINT GetCursorScreenPos() = 0;
    /* 12 */ virtual POINT GetCursorClientPos() = 0;
    /* 13 */ virtual HWND CaptureMouse() = 0;
    /* 14 */ virtual BOOL ReleaseMouse() = 0;
    /* 15 */ virtual BOOL ClipCursorToView(bool on) = 0;
    /* 16 */ virtual HCURSOR SetViewCursor(HCURSOR cursor) = 0;
    /* 17 */ virtual void Invalidate(bool updateNow) = 0;
    /* 18 */ virtual void InvalidateModel(bool flag) = 0;
    /* 19 */ virtual void UpdateEntityDisplay(OdDbEntityPtr entity) = 0;
    /* 20 */ virtual HWND SetFocus() = 0;
    /* 21 */ virtual HWND GetHwnd() = 0;
    /* 22 */ virtual HWND GetHostHwnd() = 0;
    /* 23 */ double ScaleDpiF(double length) override = 0;
    /* 24 */ virtual int ScaleDpi(int value) = 0;
    /* 25 */ virtual double GetSystemDpi() = 0;
    /* 26 */ virtual void ShowFindTextWnd() = 0;
    /* 27 */ virtual void ToggleSelectShape(std::shared_ptr<CEntityInfoCacheMge> cache,
                                            bool checkRegistered) = 0;
    // The region pick's serial number (0 when it could not start); a cancel ends only the pick with it.
    /* 28 */ virtual std::uint64_t StartSelectWindowRect(SelectWindowRectCallback callback) = 0;
    /* 29 */ virtual void CancelSelectWindowRect(std::uint64_t serial) = 0;
    /* 30 */ virtual bool AreMarkupsVisible() = 0;
    /* 31 */ virtual void ShowMarkups(bool showHint, bool notify) = 0;
    /* 32 */ virtual void HideMarkups(bool notify) = 0;
    /* 33 */ virtual void ShowXRefMgeWnd() = 0;
    /* 34 */ virtual void AttachXRef(std::shared_ptr<TQZAddCadXRefParam> record) = 0;
    /* 35 */ virtual CViewOperateHint* GetOperateHint() = 0;
    /* 36 */ virtual CSelectEntityHint* GetSelectEntityHint() = 0;
    /* 37 */ virtual std::shared_ptr<CMeasureNormalParamMge> GetMeasureParamMge() = 0;
    /* 38 */ virtual void CloseMeasureNormalCfgWnd() = 0;
    /* 39 */ virtual void CloseMeasureCircleCfgWnd() = 0;
    /* 40 */ virtual void CloseMeasureRegionCfgWnd() = 0;
    /* 41 */ virtual CadSideWindowPtr ShowEntityAttrWnd(std::shared_ptr<void> record) = 0;
    /* 42 */ virtual CadSideWindowPtr ShowCloudLineCfgWnd(int mode) = 0;
    /* 43 */ virtual CadSideWindowPtr ShowLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam> record) = 0;
    /* 44 */ virtual CadSideWindowPtr ShowMLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam> record) = 0;
    /* 45 */ virtual CadSideWindowPtr ShowLTLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam> record) = 0;
    /* 46 */ virtual CadSideWindowPtr ShowLineNormalCfgWnd(std::shared_ptr<TQZDrawToolParam> record,
                                                           const std::wstring& title, int flag) = 0;
    /* 47 */ virtual CadSideWindowPtr ShowSingleLineCfgWnd(std::shared_ptr<TQZDrawToolParam> record,
                                                           const std::wstring& title) = 0;
    /* 48 */ virtual CadSideWindowPtr ShowArrowheadLineCfgWnd(std::shared_ptr<TQZDrawToolParam> record,
                                                              const std::wstring& title, int flag) = 0;
    /* 49 */ virtual CadSideWindowPtr ShowPolylineCfgWnd(std::shared_ptr<TQZDrawToolParam> record) = 0;
    /* 50 */ virtual XPtr<CXElement> ShowRotateViewWnd(std::shared_ptr<CRotateViewBase> rotation) = 0;
    /* 51 */ virtual CadSideWindowPtr ShowHatchClrCfgWnd(std::shared_ptr<void> record) = 0;
    /* 52 */ virtual void ShowSettingWnd() = 0;
    /* 53 */ virtual void PostHintText(const std::wstring& text) = 0;
    /* 54 */ virtual HWND ShowMessageBox(const std::wstring& title, const std::wstring& text,
                                         bool notice) = 0;
    /* 55 */ virtual bool ShowConfirmBox(const std::wstring& title, const std::wstring& hint,
                                         bool notice) = 0;
    /* 56 */ virtual void ShowExportSuccessBox(int kind, const std::wstring& path, const std::wstring& title,
                                               const std::wstring& hint, bool defer) = 0;
    /* 57 */ virtual void PromptEnableLineweight(HWND owner) = 0;
    /* 58 */ virtual void ShowOperateHintBox(const std::wstring& text, int kind) = 0;
    /* 59 */ virtual void SetToolTipText(const std::wstring& text) = 0;
    /* 60 */ virtual void ClearToolTip() = 0;
    /* 61 */ virtual std::wstring BrowseCadFiles() = 0;
    /* 62 */ virtual std::shared_ptr<TQZTextCfgResult> ShowSingleTextCfgWndForEdit(
        OdDbEntityPtr text, std::shared_ptr<TQZDrawToolParam> record, int options) = 0;
    /* 63 */ virtual std::shared_ptr<TQZTextCfgResult> ShowSingleTextCfgWnd(
        OdDbEntityPtr entity, std::shared_ptr<TQZDrawToolParam> record) = 0;
    /* 64 */ virtual std::shared_ptr<TQZTextCfgResult> ShowMulLineTextCfgWndForEdit(
        OdDbEntityPtr text, std::shared_ptr<TQZDrawToolParam> record, int options) = 0;
    /* 65 */ virtual std::shared_ptr<TQZTextCfgResult> ShowMulLineTextCfgWnd(
        OdDbEntityPtr entity, std::shared_ptr<TQZDrawToolParam> record) = 0;
    /* 66 */ virtual void OnEntityAdded(OdDbEntityPtr entity) = 0;
    /* 67 */ virtual void OnEntitiesChangedById(std::vector<OdDbObjectId> ids) = 0;
    /* 68 */ virtual void OnEntitiesChanged(std::vector<OdDbEntityPtr>& entities) = 0;
    /* 69 */ virtual void OnEntitiesEdited(std::vector<OdDbEntityPtr>& entities) = 0;
    /* 70 */ virtual bool CanAddEntities() = 0;
    /* 71 */ virtual void OnLayoutChanged() = 0;
};
