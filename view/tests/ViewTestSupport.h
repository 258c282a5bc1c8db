// What the drawing view's tests share: a headless display with the test clock, the kit started once,
// a host window with a view filling it, and stand-ins for the editor, the windows above the view,
// the backup manager and the selector, each recording what the view asked of it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/TestDisplay.h"
#include "ui/core/XDockPanel.h"
#include "ui/windows/XWindow.h"
#include "view/CadView.h"
#include "view/SelectModeTarget.h"

namespace np::view::testing {

namespace td = np::win::test;

// The editor as the view sees it; answers from its fields, counts what it was asked.
class FakeEditor : public ICadViewEditor {
public:
    void Init(const std::shared_ptr<CDocStatus>&) override { ++calls["Init"]; }
    void Detach() override { ++calls["Detach"]; }
    void InvalidateModel() override { ++calls["InvalidateModel"]; }
    bool OnMouseMove(UINT, POINT) override { return Count("OnMouseMove", mouseHandled); }
    bool OnLButtonDown(UINT, POINT) override { return Count("OnLButtonDown", mouseHandled); }
    bool OnLButtonUp(UINT, POINT) override { return Count("OnLButtonUp", mouseHandled); }
    bool OnLButtonDblClk(UINT, POINT) override { return Count("OnLButtonDblClk", mouseHandled); }
    bool OnRButtonDown(UINT, POINT) override { return Count("OnRButtonDown", mouseHandled); }
    bool OnMButtonDown(UINT, POINT) override { return Count("OnMButtonDown", mouseHandled); }
    bool OnMButtonUp(UINT, POINT) override { return Count("OnMButtonUp", mouseHandled); }
    void OnMouseWheel(WPARAM, LPARAM) override { ++calls["OnMouseWheel"]; }
    bool OnMouseLeave() override { return Count("OnMouseLeave", mouseHandled); }
    void ZoomExtents() override { ++calls["ZoomExtents"]; }
    bool OnKeyDown(UINT, WPARAM key, LPARAM) override {
        keys.push_back(int(key));
        return keyHandled;
    }
    void FlushWheelZoom() override { ++calls["FlushWheelZoom"]; }
    void KillDeferredMoveTimer() override { ++calls["KillDeferredMoveTimer"]; }
    void CancelTool() override { ++calls["CancelTool"]; }
    HCURSOR GetToolCursor() override { return cursor; }
    int GetActiveToolId() override { return toolId; }
    std::uint64_t GetActiveSelectWindowRectSerial() override { return toolSerial; }
    bool HasPendingOperation() override { return pending; }
    OdGsView* GetActiveView() override { return nullptr; }
    OdGsView* GetHelperView() override { return nullptr; }
    CQZBackgroundGrip* GetBackgroundGrid() override { return nullptr; }
    std::uint64_t StartSelectWindowRect(SelectWindowRectCallback callback) override {
        ++calls["StartSelectWindowRect"];
        pickCallback = std::move(callback);
        return 42;
    }
    void StartSelectShape(std::function<void()>) override { ++calls["StartSelectShape"]; }
    void StartAttachXRef(std::shared_ptr<TQZAddCadXRefParam>, std::function<void()>) override {
        ++calls["StartAttachXRef"];
    }

    int Calls(const std::string& name) const {
        auto it = calls.find(name);
        return it == calls.end() ? 0 : it->second;
    }

    std::map<std::string, int> calls;
    std::vector<int> keys;
    bool keyHandled = false;
    bool mouseHandled = false;
    int toolId = 0;
    std::uint64_t toolSerial = 0;
    bool pending = false;
    HCURSOR cursor = nullptr;
    // The last pick's callback, for a test to finish the pick with.
    SelectWindowRectCallback pickCallback;

private:
    bool Count(const char* name, bool answer) {
        ++calls[name];
        return answer;
    }
};

// The windows above the view: opened windows are plain frames; every call is recorded.
class FakeWindowHost : public ICadViewWindowHost {
public:
    CXFrame* CurrentInstance(ECadSideWindow kind) override { return current[kind].p; }
    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& args) override {
        opened.push_back(kind);
        modes[kind] = args.mode;
        current[kind] = XPtr<CXFrame>(new CXFrame());
        return current[kind];
    }
    void ShowAgain(ECadSideWindow kind, HWND) override { shownAgain.push_back(kind); }
    int CurrentMode(ECadSideWindow kind) override { return current[kind] ? modes[kind] : 0; }
    void CloseInstance(ECadSideWindow kind) override {
        closed.push_back(kind);
        current[kind] = nullptr;
    }
    void RefreshFindText() override {}
    std::shared_ptr<TQZAddCadXRefParam> AskXRefToAttach(HWND, ICadViewWndBase*) override { return nullptr; }
    void ShowMeasureResult(HWND, const std::wstring&) override {}
    void ShowExportSuccess(HWND, int kind, const std::wstring& path, const std::wstring& title,
                           const std::wstring& hint) override {
        exportBoxes.push_back({kind, path, title, hint});
    }
    struct TExportBox {
        int kind;
        std::wstring path, title, hint;
    };
    std::vector<TExportBox> exportBoxes;
    void ForgetFindShapeResults(ICadViewWndBase*) override {}

    std::map<ECadSideWindow, XPtr<CXFrame>> current;
    std::vector<ECadSideWindow> opened;
    std::vector<ECadSideWindow> closed;
    std::vector<ECadSideWindow> shownAgain;
    std::map<ECadSideWindow, int> modes;
};

class FakeBackupHost : public ICadDocBackupHost {
public:
    void AddDoc(void*, const std::wstring&, const std::wstring&, CadBackupCallback) override { ++added; }
    void RemoveDoc(void*) override { ++removed; }
    void OnDocModified(void*) override { ++modified; }
    bool BackupDoc(void*, OdDbDatabase* db) override {
        ++backups;
        return db != nullptr;
    }
    void ApplySettings(const TPVSettingData&) override { ++settingsApplied; }
    void RenameDoc(void*, const std::wstring& filePath, const std::wstring& sourcePath) override {
        renamed.push_back({filePath, sourcePath});
    }
    void MarkDocSaved(void*) override { ++markedSaved; }
    std::vector<std::pair<std::wstring, std::wstring>> renamed;
    int markedSaved = 0;
    int settingsApplied = 0;
    int added = 0;
    int backups = 0;
    int removed = 0;
    int modified = 0;
};

class FakeSelector : public ISelectModeTarget {
public:
    int GetSelectMode() override { return mode; }
    void SetSelectMode(int m) override {
        mode = m;
        set.push_back(m);
    }
    int mode = 0;
    std::vector<int> set;
};

// The top-level window that hosts the view; counts the keys that reach it.
class HostWindow : public CXWindow {
public:
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override {
        if (mapId == 0 && msg == WM_KEYDOWN) {
            keys.push_back(int(wParam));
        }
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    std::vector<int> keys;
};

// A drawing made by the kit: model space and one paper layout.
OdDbDatabasePtr NewDrawing();
// The shared drawings folder.
std::filesystem::path DrawingsFolder();
// The frame window's element classes and outputs, registered once per test program.
void RegisterFrameWindowClasses();

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A host window at (100, 100) with a view of width x height filling it, laid out; or, without
    // layout, a view that has no size yet until LayOut gives it one.
    void MakeView(int width = 800, int height = 600, bool layOut = true);
    void LayOut(int width, int height);
    void Pump() { td::PumpUntilIdle(); }
    void Wait(unsigned ms) {
        td::AdvanceClock(ms);
        td::PumpUntilIdle();
    }
    // Lines the debug log wrote since the test began.
    std::string LogText() const;

    std::filesystem::path m_dir;
    XPtr<HostWindow> m_host;
    XPtr<CXDockPanel> m_root;
    XPtr<CCadView> m_view;
    std::vector<int> m_events;
    FakeWindowHost m_windows;
    FakeBackupHost m_backup;
    CMessageLoop m_loop;
    bool m_loopAdded = false;
};

}  // namespace np::view::testing
