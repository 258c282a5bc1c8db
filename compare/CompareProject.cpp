#include "compare/CompareProject.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "app/CompareParam.h"
#include "app/ConverterConfigMgrs.h"
#include "app/DebugLog.h"
#include "app/MessageLoop.h"
#include "app/PathHelpers.h"
#include "app/ProjectBase.h"
#include "app/ProjectCmdLine.h"
#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "compare/PCPCadRender.h"
#include "compare/PCPMainFrame.h"
#include "edit/QZSimpleSnapMge.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadFontMge.h"
#include "kithost/ODAContext.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZDatabaseReactor.h"
#include "kithost/QZDbHostAppServices.h"
#include "online/CrashHelper.h"
#include "platform/core/KernelObjects.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ToolTipWnd.h"
#include "ui/core/DpiScale.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"
#include "view/CursorManager.h"

namespace {

std::vector<std::wstring>& Trace() {
    static std::vector<std::wstring> trace;
    return trace;
}

void Step(const std::wstring& name) {
    Trace().push_back(name);
}

struct TClassStep {
    const wchar_t* name;
    void (*registerClass)();
    void (*unregisterClass)();
};

// The program's kit classes in the order they are registered.
const TClassStep kClassSteps[] = {
    {L"CQZDbHostAppServices", [] { CQZDbHostAppServices::rxInit(); },
     [] { CQZDbHostAppServices::rxUninit(); }},
    {L"CQZGiContextForDbDatabase", [] { CQZGiContextForDbDatabase::rxInit(); },
     [] { CQZGiContextForDbDatabase::rxUninit(); }},
    {L"CQZDatabaseReactor", [] { CQZDatabaseReactor::rxInit(); }, [] { CQZDatabaseReactor::rxUninit(); }},
    {L"CQZObjectRactor", [] { CQZObjectRactor::rxInit(); }, [] { CQZObjectRactor::rxUninit(); }},
    {L"CQZSimpleSnapMge", [] { CQZSimpleSnapMge::rxInit(); }, [] { CQZSimpleSnapMge::rxUninit(); }},
};
// And the order they go in: snap manager, database reactor, object reactor, display context, host services.
const int kUnregisterOrder[] = {4, 2, 3, 1, 0};

int RunLoop() {
    CNpMessageLoop loop;
    const bool added = GetUiModule().AddMessageLoop(&loop);
    const int quitCode = loop.RunMessageLoop(!IsWin10Client());
    if (added) {
        GetUiModule().RemoveMessageLoop();
    }
    return quitCode;
}

}  // namespace

const std::vector<std::wstring>& CompareProjectTrace() {
    return Trace();
}

int RunCompareProject(CProjectBase& project, const std::wstring& cmdLine) {
    Trace().clear();
    LabelStandardToolTips = true;
    ButtonStandardToolTips = true;
    Step(L"tooltips");
    CPCPConfigMgr::GetInstance()->Load();
    Step(L"compare settings");
    CCursorManager::GetInstance()->LoadCursors();
    Step(L"cursors");
    CODAContext* context = CODAContext::GetInstance();
    CODAContext::Initialize(context);
    CCadFontMge::GetInstance().Init();
    Step(L"kit");
    bool registered[std::size(kClassSteps)] = {};
    bool classesFailed = false;
    for (std::size_t i = 0; i < std::size(kClassSteps); ++i) {
        const TClassStep& step = kClassSteps[i];
        try {
            step.registerClass();
            registered[i] = true;
            Step(std::wstring(L"register ") + step.name);
        } catch (const OdError& error) {
            LogDebugLine(L"Compare start: class registration [%s] failed:%s", step.name,
                         error.description().c_str());
            classesFailed = true;
            break;
        }
    }

    int result = 0;
    std::shared_ptr<TProjectCmdLine> parsed = ParseProjectCmdLine(cmdLine);
    bool shown = false;
    if (classesFailed) {
        result = kWorkModeStartFailed;
    } else if (!parsed || !parsed->HasOption("--param")) {
        LogDebugLine(L"Compare param not exist");
        Step(L"no param");
    } else if (std::shared_ptr<TCadCompareParam> param = ParseCompareParam(parsed->GetOption("--param"));
               !param) {
        Step(L"param rejected");
    } else if (!CheckCompareParamSign(param)) {
        LogDebugLine(L"Check compare param sign fail");
        Step(L"param rejected");
    } else {
        Step(L"param accepted");
        const std::wstring line =
            L"Work mode [Compare]: [" + param->srcCadFile1 + L"] against [" + param->srcCadFile2 + L"]";
        LogDebugLine(L"%s", line.c_str());
        LogDebugLine(L"Compare opens: [%s] and [%s]", param->realCadFile1.c_str(), param->realCadFile2.c_str());
        std::fprintf(stderr, "%s\n", WideToUtf8(line).c_str());
        std::fflush(stderr);
        CreateUIAsyncWindow();
        RegisterCompareWindowClasses();
        ShowCompareMainFrame(param);
        shown = true;
        Step(L"main window shown");
        result = RunLoop();
        Step(L"message loop");
    }

    // A fault in the rest of the shut-down writes no dump and starts no report.
    GetCrashHelper().SetWriteDumpFlag(false);
    GetCrashHelper().SetLaunchFlag(false);
    Step(L"crash reports off");
    project.CloseInstanceMutex();
    if (shown) {
        // Closing stopped the viewer's renderers and comparer; the window goes now, the kit later.
        if (CPCPMainFrame* frame = CPCPMainFrame::PeekInstance(); frame && frame->GetViewer()) {
            frame->GetViewer()->StopCompare();
        }
        CPCPMainFrame::DestroyInstance();
        Step(L"main window destroyed");
    }
    // Stop gives a worker only a moment; the kit goes only after every worker has ended, and their
    // ends are handled (handles closed, state released) before the classes go.
    CPCPCadRender::WaitForWorkersToEnd(INFINITE);
    ClearUIAsyncTasks(false);
    Step(L"renderers ended");
    for (int index : kUnregisterOrder) {
        if (!registered[index]) {
            continue;
        }
        try {
            kClassSteps[index].unregisterClass();
            Step(std::wstring(L"unregister ") + kClassSteps[index].name);
        } catch (const OdError& error) {
            LogDebugLine(L"Compare end: class removal [%s] failed:%s", kClassSteps[index].name,
                         error.description().c_str());
        }
    }
    context->Uninitialize();
    Step(L"kit closed");
    CCursorManager::GetInstance()->ReleaseCursors();
    Step(L"cursors released");
    LogDebugLine(L"Work mode [Compare] ends with %d", result);
    return result;
}

void RegisterCompareProject() {
    RegisterProjectRunner(L"Compare", [](CProjectBase& project, const std::wstring& cmdLine, int) {
        return RunCompareProject(project, cmdLine);
    });
}
