#include "viewer/mainframe/ViewProject.h"

#include "ui/windows/UiModule.h"

#include <memory>

#include "app/CadFileMge.h"
#include "app/ConverterConfigMgrs.h"
#include "app/DebugLog.h"
#include "app/MessageLoop.h"
#include "app/PVConfigMgr.h"
#include "app/ProjectBase.h"
#include "app/ProjectCmdLine.h"
#include "app/T3CadFileMge.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/OperateHintBox.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadFontMge.h"
#include "kithost/ODAContext.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZBackgroundGrip.h"
#include "kithost/QZDatabaseReactor.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/ThumnailImageMge.h"
#include "measure/MeasureClasses.h"
#include "online/CrashHelper.h"
#include "output/CadPrinterContext.h"
#include "online/NorvoQevWndPanel.h"
#include "online/WebViewBase.h"
#include "output/C2IContextForDbDatabase.h"
#include "platform/core/FileSystem.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ToolTipWnd.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"
#include "view/CadDocHosts.h"
#include "view/CadDrawingLoader.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/CursorManager.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/docframe/CadCompareMge.h"
#include "viewer/docframe/DocTab.h"
#include "viewer/docframe/NormalProgressWnd.h"
#include "viewer/docframe/RotateViewWnd.h"
#include "viewer/home/LocalDirectoryMge.h"
#include "viewer/home/PVHomePage.h"
#include "viewer/mainframe/EntityOperationClasses.h"
#include "viewer/mainframe/ExportSuccessHost.h"
#include "viewer/mainframe/OpenRouting.h"
#include "viewer/mainframe/PVMainFrame.h"
#include "viewer/panels/PanelDialogHost.h"
#include "viewer/panels/backup/CadDocBackupMge.h"
#include "viewer/panels/entityattr/CADEntityAttrWnd.h"
#include "viewer/panels/find/FindEntityWnd.h"
#include "viewer/panels/find/FindShapeWnd.h"
#include "viewer/panels/find/FindTextWnd.h"
#include "viewer/panels/layers/LayerMgeWnd.h"
#include "viewer/panels/xref/CadXRefMgeWnd.h"
#include "viewer/panels/toolcfg/ToolCfgWindowHost.h"
#include "viewer/panels/measure/MeasureWndHost.h"

namespace {

std::vector<std::wstring>& Trace() {
    static std::vector<std::wstring> trace;
    return trace;
}

void Step(const std::wstring& name) {
    Trace().push_back(name);
}

std::function<int()>& LoopRunner() {
    static std::function<int()> runner;
    return runner;
}

std::function<void(const std::wstring&)>& FailureBox() {
    static std::function<void(const std::wstring&)> box = [](const std::wstring& text) {
        ShowNormalMsgBox(nullptr, L"错误", text.c_str(), 1);
    };
    return box;
}

std::vector<TViewClassRegistration>& LaterRegistrations() {
    static std::vector<TViewClassRegistration> registrations;
    return registrations;
}

// The program's own kit classes, registered before any drawing is read and removed in reverse order.
std::vector<TViewClassRegistration> ClassRegistrations() {
    std::vector<TViewClassRegistration> steps = {
        {L"CQZDbHostAppServices", [] { CQZDbHostAppServices::rxInit(); },
         [] { CQZDbHostAppServices::rxUninit(); }},
        {L"CQZGiContextForDbDatabase", [] { CQZGiContextForDbDatabase::rxInit(); },
         [] { CQZGiContextForDbDatabase::rxUninit(); }},
        {L"CCPContextForDbDatabase", [] { CCPContextForDbDatabase::rxInit(); },
         [] { CCPContextForDbDatabase::rxUninit(); }},
        {L"CQZDatabaseReactor", [] { CQZDatabaseReactor::rxInit(); }, [] { CQZDatabaseReactor::rxUninit(); }},
        {L"CQZObjectRactor", [] { CQZObjectRactor::rxInit(); }, [] { CQZObjectRactor::rxUninit(); }},
        {L"CC2IContextForDbDatabase", [] { CC2IContextForDbDatabase::rxInit(); },
         [] { CC2IContextForDbDatabase::rxUninit(); }},
        {L"CQZBackgroundGrip", [] { CQZBackgroundGrip::RegisterClass(); },
         [] { CQZBackgroundGrip::rxUninit(); }},
        {L"RegisterDraggerBaseClasses", [] { RegisterDraggerBaseClasses(); },
         [] { UnregisterDraggerBaseClasses(); }},
        {L"RegisterViewToolClasses", [] { RegisterViewToolClasses(); }, [] { UnregisterViewToolClasses(); }},
        {L"RegisterEntityOperationClasses", [] { RegisterEntityOperationClasses(); },
         [] { UnregisterEntityOperationClasses(); }},
        {L"RegisterMeasureClasses", [] { RegisterMeasureClasses(); }, [] { UnregisterMeasureClasses(); }},
    };
    for (const auto& later : LaterRegistrations()) {
        steps.push_back(later);
    }
    return steps;
}

// Converted drawings older than their life and those a newer conversion replaced go at exit.
void PurgeConvertedDrawings() {
    CCadFileMge* store = CCadFileMge::Existing();
    if (!store) {
        return;
    }
    std::vector<std::wstring> files;
    store->PurgeExpiredT3Records(files);
    for (const std::wstring& file : CT3CadFileMge::GetInstance()->TakeSupersededFiles()) {
        files.push_back(file);
    }
    for (const std::wstring& file : files) {
        ::DeleteFileW(file.c_str());
    }
}

}  // namespace

void InstallViewerHosts() {
    TCadDocHosts hosts;
    hosts.createDocTab = []() -> std::shared_ptr<ICadDocTab> {
        XPtr<CDocTab> tab(new CDocTab());
        CDocTab* raw = tab.p;
        // The shared holder keeps one framework reference for as long as the document holds its tab.
        return std::shared_ptr<ICadDocTab>(raw, [tab](ICadDocTab*) mutable { tab = nullptr; });
    };
    hosts.createProgressPopup = [](CXFrame* host) { return CreateOpeningPopup(host); };
    hosts.saveDocument = [](CCadDoc* doc) {
        CPVMainFrame* frame = CPVMainFrame::PeekInstance();
        return frame ? frame->SaveDocument(doc) : 0;
    };
    InstallCadDocHosts(std::move(hosts));
    InstallRotateViewWndHost();
    InstallEntityAttrWindowHost();
    InstallLayerMgeWndHost();
    InstallXRefWndHost();
    InstallExportSuccessHost();
    InstallFindTextWndHost();
    InstallFindShapeWndHost();
    InstallFindEntityWndHost();
    InstallToolCfgWindowHost();
    InstallMeasureWndHost();
}

const std::vector<std::wstring>& ViewProjectTrace() {
    return Trace();
}

void SetViewProjectLoop(std::function<int()> runLoop) {
    LoopRunner() = std::move(runLoop);
}

void SetViewStartFailureBox(std::function<void(const std::wstring&)> box) {
    FailureBox() = std::move(box);
}

void AddViewClassRegistration(TViewClassRegistration registration) {
    LaterRegistrations().push_back(std::move(registration));
}

int RunViewProject(CProjectBase& project, const std::wstring& cmdLine) {
    Trace().clear();
    LabelStandardToolTips = true;
    ButtonStandardToolTips = true;
    Step(L"tooltips");
    CPVConfigMgr::GetInstance()->Load();
    Step(L"viewer settings");
    CPCPConfigMgr::GetInstance()->Load();
    Step(L"compare settings");
    CCursorManager::GetInstance()->LoadCursors();
    Step(L"cursors");
    CODAContext* context = CODAContext::GetInstance();
    CODAContext::Initialize(context);
    CCadFontMge::GetInstance().Init();
    Step(L"kit");
    // The record store comes first: every drawing the viewer loads is recorded in it.
    CCadFileMge::GetInstance();
    // The backup manager reads its index now; the views register with it as they load.
    InstallCadDocBackupMge();
    Step(L"record services");

    // A class the kit already knows (or any kit error) ends the start cleanly: a raised error would
    // leave the process without a word to the user.
    std::vector<TViewClassRegistration> registered;
    for (const TViewClassRegistration& step : ClassRegistrations()) {
        try {
            step.registerClasses();
            registered.push_back(step);
            Step(L"register " + step.name);
        } catch (const OdError& error) {
            LogDebugLine(L"View start: class registration [%s] failed:%s", step.name.c_str(),
                         error.description().c_str());
            for (auto it = registered.rbegin(); it != registered.rend(); ++it) {
                try {
                    it->unregisterClasses();
                } catch (const OdError&) {
                }
            }
            context->Uninitialize();
            CCadFileMge::DestroyInstance();
            FailureBox()(L"关键组件注册失败，程序无法启动。");
            return kWorkModeStartFailed;
        }
    }
    // A drawing named on the command line is read while the window is made (the open takes the read
    // over): on a large drawing the window's making is a tenth of the wait for the first picture.
    if (std::shared_ptr<TProjectCmdLine> early = ParseProjectCmdLine(cmdLine); early && early->inputFiles.size() == 1) {
        OpenRoad road;
        if (RoadOfPath(early->inputFiles.front(), road) && road == OpenRoad::Drawing) {
            CCadDrawingLoader::ReadAhead(early->inputFiles.front());
            Step(L"read ahead");
        }
    }
    CThumnailImageMge::GetInstance()->Start();
    Step(L"thumbnail worker");
    // The backup timers are UI timers: their service exists before backups start.
    CreateUIAsyncWindow();
    StartCadDocBackupsFromSettings();
    Step(L"backups");

    InstallViewerHosts();
    InstallCadEditorFactory();
    RegisterCadViewElementClass();
    RegisterHomePageClasses();
    CreateUIAsyncWindow();
    std::shared_ptr<TProjectCmdLine> parsed = ParseProjectCmdLine(cmdLine);
    RegisterNorvoQevWndPanelClass();
    RegisterWebViewElementClasses();
    CPVMainFrame::GetInstance()->ShowMainFrame(parsed);
    Step(L"main window");

    int quitCode = 0;
    if (LoopRunner()) {
        quitCode = LoopRunner()();
    } else {
        // Registered with the UI module: pop-ups (menus, drop-down lists) filter its messages and are
        // hidden through it when they close.
        CNpMessageLoop loop;
        // Pop-ups (menus, lists) watch the loop's messages to close on a click elsewhere or on a choice:
        // without the loop known to the module they would never close.
        const bool added = GetUiModule().AddMessageLoop(&loop);
        quitCode = loop.RunMessageLoop(false);
        if (added) {
            GetUiModule().RemoveMessageLoop();
        }
    }
    Step(L"message loop");
    CCadDrawingLoader::DropReadAhead();

    if (CPVMainFrame* frame = CPVMainFrame::PeekInstance(); frame && frame->m_hWnd) {
        ::ShowWindow(frame->m_hWnd, SW_HIDE);
    }
    Step(L"hide main window");
    // Windows held in statics go while the window system they live in still runs: left to the exit,
    // they would end after it (a hint still showing killed its timer on the destroyed message queue).
    COperateHintBox::CloseCurrent();
    CRotateViewWnd::Close();
    CloseToolCfgWindows();
    Step(L"floating windows closed");
    StopCadDocBackups();
    Step(L"stop backups");
    PurgeConvertedDrawings();
    Step(L"purge T3 records");
    CCadCompareMge::GetInstance().ClearAll();
    Step(L"clear compare pairs");
    // A failure in the rest of the shut-down writes no dump and starts no report.
    GetCrashHelper().SetWriteDumpFlag(false);
    GetCrashHelper().SetLaunchFlag(false);
    Step(L"crash reports off");
    project.CloseInstanceMutex();
    Step(L"instance mutex closed");
    CPVMainFrame::DestroyInstance();
    // Values that follow the view (the measure sizes of the last zoom) changed in memory only; they
    // are stored here, once, with whatever else is still unsaved.
    CPVConfigMgr::GetInstance()->Save();
    // Folder scans still listing stop before their next entry instead of running on into the exit.
    CLocalDirectoryMge::GetInstance().StopAll();
    Step(L"main window destroyed");
    ClearUIAsyncTasks(true);
    CThumnailImageMge::GetInstance()->Stop();
    Step(L"thumbnail worker stopped");
    // A backup still being written finishes first: the kit it writes with closes below.
    CCadDocBackupMge::DestroyInstance();
    Step(L"backup manager destroyed");
    CCadFileMge::DestroyInstance();
    Step(L"record store closed");
    for (auto it = registered.rbegin(); it != registered.rend(); ++it) {
        try {
            it->unregisterClasses();
            Step(L"unregister " + it->name);
        } catch (const OdError& error) {
            LogDebugLine(L"View end: class removal [%s] failed:%s", it->name.c_str(),
                         error.description().c_str());
        }
    }
    InstallCadDocHosts({});
    SetCadEditorFactory({});
    context->Uninitialize();
    Step(L"kit closed");
    CCursorManager::GetInstance()->ReleaseCursors();
    Step(L"cursors released");
    return quitCode;
}

void RegisterViewProject() {
    InstallPanelDialogHost();
    RegisterProjectRunner(L"View", [](CProjectBase& project, const std::wstring& cmdLine, int) {
        return RunViewProject(project, cmdLine);
    });
}
