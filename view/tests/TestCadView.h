// A drawing view stand-in for the editor's tests and benchmark: the drawing, its device and the
// settings hub, and counters of what the editor asks of the view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/render/GsLayoutHelper.h"
#include "view/CadViewWndBase.h"
#include "view/MeasureNormalParamMge.h"

namespace editor_test {

// Answers the editor's calls to its view from public fields and writes down what was asked, with
// no real window behind it. A test fills in the drawing, device, hub and scripted answers first,
// runs the editor code, then reads the counters and lists. Calls that would open a window return
// at once, so nothing waits for a user. The records only grow, so a test that checks several steps
// clears them or compares with earlier values. Calls without a field behind them do nothing or
// return a fixed value.
class CTestView : public ICadViewWndBase {
public:
    OdDbDatabasePtr database;
    // May stay null; the device and view getters then return null pointers instead of reading
    // through it.
    OdGsLayoutHelperPtr device;
    // Null until the test sets it, and GetMeasureParamMge hands it out as it is.
    std::shared_ptr<CMeasureNormalParamMge> hub;
    std::shared_ptr<CCadLayerCacheMge> layers;
    // Serves as both the screen and the client position, as if the view's client area began at the
    // screen origin.
    POINT cursor{0, 0};
    int invalidates = 0;
    int modelInvalidates = 0;
    int layoutChanges = 0;
    // Counted apart from releases, so a test can check that each capture was given back.
    int captures = 0;
    int releases = 0;
    std::vector<HCURSOR> cursors;
    // The on and off requests in call order, so the last entry tells whether the cursor would
    // still be confined.
    std::vector<bool> clips;
    struct TMessageBox {
        std::wstring title;
        std::wstring text;
        bool notice;
    };
    std::vector<TMessageBox> messageBoxes;
    // Shared pointers, so the rotations shown stay alive for the test after the editor has let go
    // of them.
    std::vector<std::shared_ptr<CRotateViewBase>> rotationShown;
    // The result texts handed to the hint bar, and the leader settings windows asked for (123 to 125).
    std::vector<std::wstring> postedHints;
    std::vector<int> leaderCfgAsks;
    // What ShowRotateViewWnd returns; while it is null, the editor gets no element for the
    // rotation.
    XPtr<CXElement> rotationWindow;
    // The scripted answer of the text windows (null: cancelled) and how often each form was asked.
    std::shared_ptr<TQZTextCfgResult> textCfgAnswer;
    int singleTextAsks = 0;
    int mulLineTextAsks = 0;
    // Counts the single-line and the multi-line edit windows together.
    int textEditAsks = 0;
    // Only ShowMarkups changes this, and only to true. HideMarkups does nothing, so a test that
    // needs hidden markups sets the field to false itself.
    bool markupsVisible = true;
    int markupsShown = 0;

    OdDbDatabasePtr GetDatabase() override { return database; }
    std::wstring GetFilePath() override { return L""; }
    OdDbObjectId GetActiveLayoutId() override { return OdDbObjectId(); }
    OdDbObjectId GetActiveLayoutBlockId() override { return OdDbObjectId(); }
    OdGsDevicePtr GetGsDevice() override {
        // Wraps the layout helper's underlying device and not the helper itself.
        return device ? OdGsDevicePtr(device->underlyingDevice()) : OdGsDevicePtr();
    }
    OdGsViewPtr GetActiveGsView() override {
        return device ? OdGsViewPtr(device->activeView()) : OdGsViewPtr();
    }
    // There is no highlighter, and no line style or text style cache either, so code run against
    // this view must cope with null for all three.
    std::shared_ptr<CCadEntityHighlightMge> GetHighlightMge() override { return nullptr; }
    std::shared_ptr<CCadLayerCacheMge> GetLayerCacheMge() override { return layers; }
    std::shared_ptr<CCadLineStyleCacheMge> GetLineStyleCacheMge() override { return nullptr; }
    std::shared_ptr<CCadTextStyleCacheMge> GetTextStyleCacheMge() override { return nullptr; }
    // A default-built box that holds no points, whatever the device shows; code that needs the
    // visible area can't be tested through it.
    OdGeExtents3d GetViewExtents() override { return OdGeExtents3d(); }
    POINT GetCursorScreenPos() override { return cursor; }
    POINT GetCursorClientPos() override { return cursor; }
    // Only counts; the system's mouse capture is left alone, and there is no window to return.
    HWND CaptureMouse() override {
        ++captures;
        return nullptr;
    }
    BOOL ReleaseMouse() override {
        ++releases;
        return TRUE;
    }
    BOOL ClipCursorToView(bool on) override {
        clips.push_back(on);
        return TRUE;
    }
    // Records the handle but returns null where a caller might expect the previous cursor, so
    // restoring that result adds a null entry to the list.
    HCURSOR SetViewCursor(HCURSOR c) override {
        cursors.push_back(c);
        return nullptr;
    }
    void Invalidate(bool) override { ++invalidates; }
    void InvalidateModel(bool) override { ++modelInvalidates; }
    void UpdateEntityDisplay(OdDbEntityPtr) override {}
    HWND SetFocus() override { return nullptr; }
    HWND GetHwnd() override { return nullptr; }
    HWND GetHostHwnd() override { return nullptr; }
    // Lengths pass through unscaled, which agrees with the 96 dpi reported below: 10 stays 10, and
    // expected pixel sizes can be written down directly.
    double ScaleDpiF(double length) override { return length; }
    int ScaleDpi(int value) override { return value; }
    double GetSystemDpi() override { return 96.0; }
    void ShowFindTextWnd() override {}
    void ToggleSelectShape(std::shared_ptr<CEntityInfoCacheMge>, bool) override {}
    // The callback is dropped and never runs, so a selection started here does not finish.
    std::uint64_t StartSelectWindowRect(SelectWindowRectCallback) override { return 0; }
    void CancelSelectWindowRect(std::uint64_t) override {}
    bool AreMarkupsVisible() override { return markupsVisible; }
    // Makes the markups visible whatever the two flags say, and counts the call even if they were
    // visible already.
    void ShowMarkups(bool, bool) override {
        ++markupsShown;
        markupsVisible = true;
    }
    void HideMarkups(bool) override {}
    void ShowXRefMgeWnd() override {}
    void AttachXRef(std::shared_ptr<TQZAddCadXRefParam>) override {}
    CViewOperateHint* GetOperateHint() override { return nullptr; }
    CSelectEntityHint* GetSelectEntityHint() override { return nullptr; }
    std::shared_ptr<CMeasureNormalParamMge> GetMeasureParamMge() override { return hub; }
    void CloseMeasureNormalCfgWnd() override {}
    void CloseMeasureCircleCfgWnd() override {}
    void CloseMeasureRegionCfgWnd() override {}
    CadSideWindowPtr ShowEntityAttrWnd(std::shared_ptr<void>) override { return {}; }
    CadSideWindowPtr ShowCloudLineCfgWnd(int) override { return {}; }
    CadSideWindowPtr ShowLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam>) override {
        // The number tells the three leader windows apart in one list, which also keeps the order
        // they were asked for. The empty pointer returned means no window came up.
        leaderCfgAsks.push_back(123);
        return {};
    }
    CadSideWindowPtr ShowMLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam>) override {
        leaderCfgAsks.push_back(124);
        return {};
    }
    CadSideWindowPtr ShowLTLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam>) override {
        leaderCfgAsks.push_back(125);
        return {};
    }
    CadSideWindowPtr ShowLineNormalCfgWnd(std::shared_ptr<TQZDrawToolParam>, const std::wstring&, int) override { return {}; }
    CadSideWindowPtr ShowSingleLineCfgWnd(std::shared_ptr<TQZDrawToolParam>, const std::wstring&) override { return {}; }
    CadSideWindowPtr ShowArrowheadLineCfgWnd(std::shared_ptr<TQZDrawToolParam>, const std::wstring&, int) override {
        return {};
    }
    CadSideWindowPtr ShowPolylineCfgWnd(std::shared_ptr<TQZDrawToolParam>) override { return {}; }
    XPtr<CXElement> ShowRotateViewWnd(std::shared_ptr<CRotateViewBase> rotation) override {
        // Noted before returning, so the request is on record even when no window is scripted.
        rotationShown.push_back(rotation);
        return rotationWindow;
    }
    CadSideWindowPtr ShowHatchClrCfgWnd(std::shared_ptr<void>) override { return {}; }
    void ShowSettingWnd() override {}
    void PostHintText(const std::wstring& text) override { postedHints.push_back(text); }
    HWND ShowMessageBox(const std::wstring& title, const std::wstring& text, bool notice) override {
        // Returns at once, so code that reports an error goes straight on and the test reads the
        // texts from the list.
        messageBoxes.push_back({title, text, notice});
        return nullptr;
    }
    // Every question is answered with no, so only the refused branch of the caller runs with this
    // view.
    bool ShowConfirmBox(const std::wstring&, const std::wstring&, bool) override { return false; }
    void ShowExportSuccessBox(int, const std::wstring&, const std::wstring&, const std::wstring&,
                              bool) override {}
    void PromptEnableLineweight(HWND) override {}
    void ShowOperateHintBox(const std::wstring&, int) override {}
    void SetToolTipText(const std::wstring&) override {}
    void ClearToolTip() override {}
    std::wstring BrowseCadFiles() override { return L""; }
    std::shared_ptr<TQZTextCfgResult> ShowSingleTextCfgWndForEdit(OdDbEntityPtr,
                                                                  std::shared_ptr<TQZDrawToolParam>,
                                                                  int) override {
        ++textEditAsks;
        // Returned straight away, as if the user had closed the window at once. Null takes the
        // caller down its cancel path.
        return textCfgAnswer;
    }
    std::shared_ptr<TQZTextCfgResult> ShowSingleTextCfgWnd(OdDbEntityPtr,
                                                           std::shared_ptr<TQZDrawToolParam>) override {
        ++singleTextAsks;
        return textCfgAnswer;
    }
    std::shared_ptr<TQZTextCfgResult> ShowMulLineTextCfgWndForEdit(OdDbEntityPtr,
                                                                   std::shared_ptr<TQZDrawToolParam>,
                                                                   int) override {
        ++textEditAsks;
        return textCfgAnswer;
    }
    std::shared_ptr<TQZTextCfgResult> ShowMulLineTextCfgWnd(OdDbEntityPtr,
                                                            std::shared_ptr<TQZDrawToolParam>) override {
        ++mulLineTextAsks;
        return textCfgAnswer;
    }
    void OnEntityAdded(OdDbEntityPtr) override {}
    void OnEntitiesChangedById(std::vector<OdDbObjectId>) override {}
    void OnEntitiesChanged(std::vector<OdDbEntityPtr>&) override {}
    void OnEntitiesEdited(std::vector<OdDbEntityPtr>&) override {}
    // Adding is always allowed, so the editor's path for a view that refuses new entities is not
    // reached with this class.
    bool CanAddEntities() override { return true; }
    // The one change notice that is counted; those for added, changed and edited entities are
    // dropped.
    void OnLayoutChanged() override { ++layoutChanges; }
};

}  // namespace editor_test
