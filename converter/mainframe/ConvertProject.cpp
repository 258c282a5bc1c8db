#include "converter/mainframe/ConvertProject.h"

#include <functional>

#include "app/DebugLog.h"
#include "app/MessageLoop.h"
#include "app/PDFInfoHelper.h"
#include "app/ProjectBase.h"
#include "app/UsageEvents.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/ShellWindows.h"
#include "converter/mainframe/PCMainFrame.h"
#include "converter/panels/CadChgVersionPanel.h"
#include "converter/worker/CadConvertThreader.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadFontMge.h"
#include "kithost/ODAContext.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZDatabaseReactor.h"
#include "kithost/QZDbHostAppServices.h"
#include "online/CrashHelper.h"
#include "online/PictoraSDK.h"
#include "output/C2IContextForDbDatabase.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ToolTipWnd.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"

namespace {

std::vector<std::wstring>& TraceList() {
    static std::vector<std::wstring> trace;
    return trace;
}

void Step(const std::wstring& name) {
    TraceList().push_back(name);
}

struct TClassStep {
    const wchar_t* name;
    std::function<void()> registerClasses;
    std::function<void()> unregisterClasses;
};

// The program's own kit classes the conversions read and write drawings with.
const std::vector<TClassStep>& ClassSteps() {
    static const std::vector<TClassStep> steps = {
        {L"CQZDbHostAppServices", [] { CQZDbHostAppServices::rxInit(); }, [] { CQZDbHostAppServices::rxUninit(); }},
        {L"CQZGiContextForDbDatabase", [] { CQZGiContextForDbDatabase::rxInit(); },
         [] { CQZGiContextForDbDatabase::rxUninit(); }},
        {L"CQZDatabaseReactor", [] { CQZDatabaseReactor::rxInit(); }, [] { CQZDatabaseReactor::rxUninit(); }},
        {L"CQZObjectRactor", [] { CQZObjectRactor::rxInit(); }, [] { CQZObjectRactor::rxUninit(); }},
        {L"CC2IContextForDbDatabase", [] { CC2IContextForDbDatabase::rxInit(); },
         [] { CC2IContextForDbDatabase::rxUninit(); }},
    };
    return steps;
}

void UnregisterInReverse(std::size_t count) {
    for (std::size_t i = count; i-- > 0;) {
        try {
            ClassSteps()[i].unregisterClasses();
            Step(std::wstring(L"unregister ") + ClassSteps()[i].name);
        } catch (const OdError& error) {
            LogDebugLine(L"Converter end: class removal [%s] failed:%s", ClassSteps()[i].name,
                         error.description().c_str());
        }
    }
}

}  // namespace

const std::vector<std::wstring>& CConvertProject::Trace() {
    return TraceList();
}

int CConvertProject::Run(CProjectBase& project, const std::wstring& cmdLine, int showCommand) {
    TraceList().clear();
    LabelStandardToolTips = true;
    ButtonStandardToolTips = true;
    CODAContext* context = CODAContext::GetInstance();
    CODAContext::Initialize(context);
    CCadFontMge::GetInstance().Init();
    Step(L"kit");
    std::size_t registered = 0;
    for (const TClassStep& step : ClassSteps()) {
        try {
            step.registerClasses();
            ++registered;
            Step(std::wstring(L"register ") + step.name);
        } catch (const OdError& error) {
            // A class the kit already knows ends the start with a word to the user, never a raised error.
            LogDebugLine(L"Converter start: class registration [%s] failed:%s", step.name,
                         error.description().c_str());
            UnregisterInReverse(registered);
            context->Uninitialize();
            ShowNormalMsgBox(nullptr, L"错误", L"关键组件注册失败，程序无法启动。", 1);
            return kWorkModeStartFailed;
        }
    }
    CPDFInfoHelper::GetInstance()->Start();
    Step(L"pdf information");
    ReportEvent(L"run_mapp", L"none", L"");
    CreateUIAsyncWindow();
    RegisterShellWindows();
    RegisterConverterClasses();
    RegisterPCMainPageClass();
    Step(L"skin classes");

    int quitCode = 0;
    if (!CPCMainFrame::GetInstance()->ShowMainFrame(cmdLine, showCommand)) {
        LogDebugLine(L"Converter start: the main window could not be shown");
        quitCode = kWorkModeStartFailed;
    } else {
        Step(L"main window");
        CNpMessageLoop loop;
        // Pop-ups (menus, drop-down lists) close through the loop known to the UI module.
        const bool added = GetUiModule().AddMessageLoop(&loop);
        quitCode = loop.RunMessageLoop(false);
        if (added) {
            GetUiModule().RemoveMessageLoop();
        }
        Step(L"message loop");
    }

    // A fault in the rest of the shut-down writes no dump and starts no report.
    GetCrashHelper().SetWriteDumpFlag(false);
    GetCrashHelper().SetLaunchFlag(false);
    Step(L"crash reports off");
    project.CloseInstanceMutex();
    // A loop ended by anything but the window's close still lets the plug-in go before its host window.
    if (CPictoraSDK::GetInstance()->IsLoaded()) {
        CPictoraSDK::GetInstance()->UnloadPlugin();
    }
    // The panels stop their workers as they go; no result reaches them afterwards.
    CPCMainFrame::DestroyInstance();
    Step(L"main window destroyed");
    // The workers stopped with their panels; one still writing its file finishes it before the kit goes.
    while (!CCadConvertThreader::WaitForAllThreadsToEnd(std::chrono::seconds(5))) {
        LogDebugLine(L"Converter end: waiting for the conversions still running");
    }
    Step(L"workers ended");
    CPDFInfoHelper::GetInstance()->Stop();
    ClearUIAsyncTasks(true);
    Step(L"pdf information stopped");
    UnregisterInReverse(registered);
    context->Uninitialize();
    Step(L"kit closed");
    LogDebugLine(L"Work mode [Convert] ends with %d", quitCode);
    return quitCode;
}

void RegisterConvertProject() {
    RegisterProjectRunner(L"Convert", [](CProjectBase& project, const std::wstring& cmdLine, int showCommand) {
        return CConvertProject::Run(project, cmdLine, showCommand);
    });
}
