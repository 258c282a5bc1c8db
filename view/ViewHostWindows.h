// Windows of higher folders that the drawing view opens (find, find shape, references, properties,
// tool and measure settings, the measure result box, text settings, rotate view, cloud line) and the
// automatic backup manager. The view reaches them through these interfaces, which the viewer installs
// at start-up. Until one is installed, every call logs one line and answers its empty result.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/WinTypes.h"
#include "view/CadViewWndBase.h"

class CVisualizeDevice;
class ICadViewEditor;
struct TPVSettingData;
struct TQZTable;
struct TExportTextSelectRect;

// The process-wide single-instance windows beside a view.
enum class ECadSideWindow : int {
    FindEntity,
    FindText,
    FindShape,
    MeasureStatistics,
    MeasureNormalCfg,
    MeasureCircleCfg,
    MeasureRegionCfg,
    LayerManager,
    XRefManager,
    XRefLoadFailHint,
    EntityAttr,
    CloudLineCfg,
    LeaderDimCfg,
    MLeaderDimCfg,
    LTLeaderDimCfg,
    LineNormalCfg,
    SingleLineCfg,
    ArrowheadLineCfg,
    PolylineCfg,
    RotateView,
    HatchClrCfg,
    Count
};
const wchar_t* CadSideWindowName(ECadSideWindow kind);

// What a side window is opened with; each window takes what it needs.
struct TCadSideWindowArgs {
    HWND host = nullptr;
    ICadViewWndBase* view = nullptr;
    std::shared_ptr<CVisualizeDevice> device;
    std::shared_ptr<ICadViewEditor> editor;
    int offset = 0;
    std::shared_ptr<CMeasureNormalParamMge> hub;
    std::shared_ptr<CEntityInfoCacheMge> cache;
    std::shared_ptr<void> record;
    std::shared_ptr<TQZDrawToolParam> toolRecord;
    int mode = 0;
    // The title the window shows, where the tool gives one.
    std::wstring title;
    int options = 0;
    int flag = 0;
    ODCOLORREF color = 0;
};

class ICadViewWindowHost {
public:
    virtual ~ICadViewWindowHost() = default;
    // The current process-wide instance of that window, null when none is open.
    virtual CXFrame* CurrentInstance(ECadSideWindow kind) = 0;
    // Opens (or replaces) the instance; null when it was not made.
    virtual CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& args) = 0;
    // Shows the current instance again where it belongs.
    virtual void ShowAgain(ECadSideWindow kind, HWND host) = 0;
    // The mode the current instance shows (the measure settings windows: 1 to 3 by the panel shown),
    // 0 when it has none.
    virtual int CurrentMode(ECadSideWindow) { return 0; }
    // Closes the current instance (whichever view opened it).
    virtual void CloseInstance(ECadSideWindow kind) = 0;
    // The find text window looks again for the new layout.
    virtual void RefreshFindText() = 0;
    // The attach-reference window; null when cancelled.
    virtual std::shared_ptr<TQZAddCadXRefParam> AskXRefToAttach(HWND host, ICadViewWndBase* view) = 0;
    // The measure result box over the host window, which then gets the focus.
    virtual void ShowMeasureResult(HWND host, const std::wstring& text) = 0;
    // The box that tells where an export was written.
    virtual void ShowExportSuccess(HWND host, int kind, const std::wstring& path, const std::wstring& title,
                                   const std::wstring& hint) = 0;
    // The view forgets this view's per-view find-shape results.
    virtual void ForgetFindShapeResults(ICadViewWndBase* view) = 0;
};

// A window host that answers for some windows and hands everything else to the host installed before
// it: each side window of the viewer chains its own host in front of the others.
class CChainedCadViewWindowHost : public ICadViewWindowHost {
public:
    explicit CChainedCadViewWindowHost(ICadViewWindowHost* next) : m_next(next) {}
    CXFrame* CurrentInstance(ECadSideWindow kind) override { return m_next->CurrentInstance(kind); }
    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& args) override {
        return m_next->Open(kind, args);
    }
    void ShowAgain(ECadSideWindow kind, HWND host) override { m_next->ShowAgain(kind, host); }
    int CurrentMode(ECadSideWindow kind) override { return m_next->CurrentMode(kind); }
    void CloseInstance(ECadSideWindow kind) override { m_next->CloseInstance(kind); }
    void RefreshFindText() override { m_next->RefreshFindText(); }
    std::shared_ptr<TQZAddCadXRefParam> AskXRefToAttach(HWND host, ICadViewWndBase* view) override {
        return m_next->AskXRefToAttach(host, view);
    }
    void ShowMeasureResult(HWND host, const std::wstring& text) override {
        m_next->ShowMeasureResult(host, text);
    }
    void ShowExportSuccess(HWND host, int kind, const std::wstring& path, const std::wstring& title,
                           const std::wstring& hint) override {
        m_next->ShowExportSuccess(host, kind, path, title, hint);
    }
    void ForgetFindShapeResults(ICadViewWndBase* view) override { m_next->ForgetFindShapeResults(view); }

protected:
    ICadViewWindowHost* m_next;
};

// The dialogs a view asks its questions with: the size of a new table and the text windows. Installed
// by the viewer; until then each call logs one line and answers empty.
class ICadViewDialogHost {
public:
    virtual ~ICadViewDialogHost() = default;
    // The table to insert (the table size window over host); null when the user cancelled.
    virtual std::shared_ptr<TQZTable> AskTableToInsert(HWND host,
                                                       std::shared_ptr<CMeasureNormalParamMge> hub) = 0;
    // A text window over parent, for a new text or for the given one; null when cancelled or not made.
    virtual std::shared_ptr<TQZTextCfgResult> ShowTextCfg(bool multiLine, bool forEdit, HWND parent,
                                                          OdDbEntityPtr text,
                                                          std::shared_ptr<CMeasureNormalParamMge> hub,
                                                          std::shared_ptr<CCadLayerCacheMge> layers) = 0;
    // The text export window over host, filled from the database's active layout as the view shows
    // it (only the texts inside region when one is given); returns when the window was closed.
    virtual void ShowExportText(HWND host, OdDbDatabasePtr database, OdGsViewPtr view,
                                std::shared_ptr<TExportTextSelectRect> region);
};
void SetCadViewDialogHost(ICadViewDialogHost* host);
ICadViewDialogHost* GetCadViewDialogHost();

// Events of the backup manager: 0 time to back up, 1 the backup failed.
using CadBackupCallback = std::function<void(void* view, int event)>;

class ICadDocBackupHost {
public:
    virtual ~ICadDocBackupHost() = default;
    virtual void AddDoc(void* view, const std::wstring& filePath, const std::wstring& sourcePath,
                        CadBackupCallback callback) = 0;
    virtual void RemoveDoc(void* view) = 0;
    virtual void OnDocModified(void* view) = 0;
    virtual bool BackupDoc(void* view, OdDbDatabase* database) = 0;
    // The view's drawing was saved under a new path: later backups follow it.
    virtual void RenameDoc(void* view, const std::wstring& filePath, const std::wstring& sourcePath) = 0;
    // The view's drawing was saved in place: its counted changes are gone and a pending backup is dropped.
    virtual void MarkDocSaved(void* view) = 0;
    // Accepted settings: backups started, updated or stopped as the switch, interval, copies, days and
    // folder now say.
    virtual void ApplySettings(const TPVSettingData& settings) = 0;
};

// Installed by the viewer at start-up; null uninstalls. The getters never return null: until
// installed they answer an object that logs one line per call and does nothing.
void SetCadViewWindowHost(ICadViewWindowHost* host);
ICadViewWindowHost* GetCadViewWindowHost();
void SetCadDocBackupHost(ICadDocBackupHost* host);
ICadDocBackupHost* GetCadDocBackupHost();

// The measure settings hub of a view is made by the folder that builds it.
struct TMeasureHubHooks {
    std::function<std::shared_ptr<CMeasureNormalParamMge>(OdGsView* view, double dpi)> make;
    std::function<void(const std::shared_ptr<CMeasureNormalParamMge>& hub, int reason, OdGsView* view,
                       double dpi)>
        updateForView;
};
void SetMeasureHubHooks(TMeasureHubHooks hooks);
const TMeasureHubHooks& GetMeasureHubHooks();
