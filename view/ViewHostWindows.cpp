#include "view/ViewHostWindows.h"

#include "kithost/KitDebugLog.h"

namespace {

const wchar_t* const kSideWindowNames[] = {
    L"find entity window",
    L"find text window",
    L"find shape window",
    L"measure statistics window",
    L"measure settings window",
    L"circle measure settings window",
    L"region measure settings window",
    L"layer manager",
    L"reference manager",
    L"reference load-fail hint",
    L"properties panel",
    L"cloud line settings window",
    L"leader settings window",
    L"multi-leader settings window",
    L"leader text settings window",
    L"line settings window",
    L"single line settings window",
    L"arrow line settings window",
    L"polyline settings window",
    L"rotate view window",
    L"hatch colour settings window",
};
static_assert(std::size(kSideWindowNames) == std::size_t(ECadSideWindow::Count));

// Answers empty until the viewer installs the real windows, saying so once per call.
class CUnhostedWindows : public ICadViewWindowHost {
public:
    CXFrame* CurrentInstance(ECadSideWindow) override { return nullptr; }
    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs&) override {
        LogDebug(L"CadView: %s not available (no window host installed)", CadSideWindowName(kind));
        return nullptr;
    }
    void ShowAgain(ECadSideWindow, HWND) override {}
    void CloseInstance(ECadSideWindow) override {}
    void RefreshFindText() override {}
    std::shared_ptr<TQZAddCadXRefParam> AskXRefToAttach(HWND, ICadViewWndBase*) override {
        LogDebug(L"CadView: attach reference window not available (no window host installed)");
        return nullptr;
    }
    void ShowMeasureResult(HWND, const std::wstring&) override {
        LogDebug(L"CadView: measure result box not available (no window host installed)");
    }
    void ShowExportSuccess(HWND, int, const std::wstring&, const std::wstring&,
                           const std::wstring&) override {
        LogDebug(L"CadView: export success box not available (no window host installed)");
    }
    void ForgetFindShapeResults(ICadViewWndBase*) override {}
};

class CUnhostedBackup : public ICadDocBackupHost {
public:
    void AddDoc(void*, const std::wstring&, const std::wstring&, CadBackupCallback) override {
        LogDebug(L"CadView: automatic backup not available (no backup manager installed)");
    }
    void RemoveDoc(void*) override {}
    void OnDocModified(void*) override {}
    bool BackupDoc(void*, OdDbDatabase*) override {
        LogDebug(L"CadView: automatic backup not available (no backup manager installed)");
        return false;
    }
    void RenameDoc(void*, const std::wstring&, const std::wstring&) override {}
    void MarkDocSaved(void*) override {}
    void ApplySettings(const TPVSettingData&) override {
        LogDebug(L"CadView: automatic backup not available (no backup manager installed)");
    }
};

class CUnhostedDialogs : public ICadViewDialogHost {
public:
    std::shared_ptr<TQZTable> AskTableToInsert(HWND, std::shared_ptr<CMeasureNormalParamMge>) override {
        LogDebug(L"CadView: table size window not available (no dialog host installed)");
        return nullptr;
    }
    std::shared_ptr<TQZTextCfgResult> ShowTextCfg(bool, bool, HWND, OdDbEntityPtr,
                                                  std::shared_ptr<CMeasureNormalParamMge>,
                                                  std::shared_ptr<CCadLayerCacheMge>) override {
        LogDebug(L"CadView: text settings window not available (no dialog host installed)");
        return nullptr;
    }
};

}  // namespace

void ICadViewDialogHost::ShowExportText(HWND, OdDbDatabasePtr, OdGsViewPtr,
                                        std::shared_ptr<TExportTextSelectRect>) {
    LogDebug(L"CadView: text export window not available (no dialog host installed)");
}

namespace {

ICadViewDialogHost*& DialogHost() {
    static ICadViewDialogHost* host = nullptr;
    return host;
}

ICadViewWindowHost*& WindowHost() {
    static ICadViewWindowHost* host = nullptr;
    return host;
}

ICadDocBackupHost*& BackupHost() {
    static ICadDocBackupHost* host = nullptr;
    return host;
}

}  // namespace

const wchar_t* CadSideWindowName(ECadSideWindow kind) {
    const int i = int(kind);
    return i >= 0 && i < int(ECadSideWindow::Count) ? kSideWindowNames[i] : L"window";
}

void SetCadViewWindowHost(ICadViewWindowHost* host) {
    WindowHost() = host;
}

ICadViewWindowHost* GetCadViewWindowHost() {
    static CUnhostedWindows unhosted;
    return WindowHost() ? WindowHost() : &unhosted;
}

void SetCadViewDialogHost(ICadViewDialogHost* host) {
    DialogHost() = host;
}

ICadViewDialogHost* GetCadViewDialogHost() {
    static CUnhostedDialogs unhosted;
    return DialogHost() ? DialogHost() : &unhosted;
}

void SetCadDocBackupHost(ICadDocBackupHost* host) {
    BackupHost() = host;
}

ICadDocBackupHost* GetCadDocBackupHost() {
    static CUnhostedBackup unhosted;
    return BackupHost() ? BackupHost() : &unhosted;
}

namespace {
TMeasureHubHooks& HubHooks() {
    static TMeasureHubHooks hooks;
    return hooks;
}
}  // namespace

void SetMeasureHubHooks(TMeasureHubHooks hooks) {
    HubHooks() = std::move(hooks);
}

const TMeasureHubHooks& GetMeasureHubHooks() {
    return HubHooks();
}
