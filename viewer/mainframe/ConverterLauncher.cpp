/*
 * Builds the command line of a converter start and runs it as a new process of the program itself.
 * StartConverter takes the launcher and position ids from the SDK singleton, ConverterArguments
 * packs them with page and input, and StartOwnProgramProcess quotes and launches; StartOwnProgram
 * wraps it for callers that need no handle. Two function-local statics hold the replaceable
 * program path and failure box, which are read at the moment of a start, so a replacement acts
 * from the next call on.
 */
#include "viewer/mainframe/ConverterLauncher.h"

#include "app/DebugLog.h"
#include "app/ProjectCmdLine.h"
#include "app/StringHelpers.h"
#include "app/windows/NormalMsgBox.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Module.h"
#include "platform/core/Process.h"
#include "online/PictoraSDK.h"

namespace {

std::wstring& ProgramOverride() {
    static std::wstring path;
    return path;
}

std::function<void(const std::wstring&, const std::wstring&)>& FailureBox() {
    static std::function<void(const std::wstring&, const std::wstring&)> box;
    return box;
}

std::wstring OwnProgram() {
    if (!ProgramOverride().empty()) {
        return ProgramOverride();
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return self;
}

}  // namespace

void SetOwnProgramPathForTest(std::wstring path) {
    ProgramOverride() = std::move(path);
}

void SetStartFailureBoxForTest(std::function<void(const std::wstring&, const std::wstring&)> box) {
    FailureBox() = std::move(box);
}

std::vector<std::wstring> ConverterArguments(const std::wstring& page, const std::wstring& inputFile,
                                             const std::wstring& launcherId, const std::wstring& positionId) {
    // The page that converts from PDF starts without an input, so the viewer's drawing is not
    // offered there as a PDF; the ids still travel in the data block.
    const std::wstring input = page == kConvertFromPdf ? std::wstring() : inputFile;
    return {L"--WorkMode=start", L"--Project=Convert", L"--Sub=" + page,
            L"--Data=" + EncodeCmdLineData(input, launcherId, positionId)};
}

void* StartOwnProgramProcess(const std::vector<std::wstring>& arguments) {
    const std::wstring program = OwnProgram();
    // The program comes first on its own command line, because the new process reads its first
    // argument as the program name.
    std::wstring commandLine = np::QuoteArgument(program);
    for (const std::wstring& argument : arguments) {
        commandLine += L' ';
        commandLine += np::QuoteArgument(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, hence the mutable data() of a local string.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        LogDebugLine(L"Start program failed:[%s]", program.c_str());
        return nullptr;
    }
    // The thread handle is closed at once; the process handle passes to the caller, who must close
    // it.
    CloseHandle(info.hThread);
    return info.hProcess;
}

bool StartOwnProgram(const std::vector<std::wstring>& arguments) {
    HANDLE process = StartOwnProgramProcess(arguments);
    if (!process) {
        return false;
    }
    // Closing the handle does not end the converter, which runs on by itself.
    CloseHandle(process);
    return true;
}

void ShowStartFailure(void* owner) {
    if (FailureBox()) {
        FailureBox()(L"组件损坏", L"关键组件损坏，请联系我司客服！");
    } else {
        ShowNormalMsgBox(static_cast<HWND>(owner), L"组件损坏", L"关键组件损坏，请联系我司客服！", 1);
    }
}

bool StartConverter(void* owner, const std::wstring& page, const std::wstring& inputFile) {
    // The converter is started with the launcher and position ids of the viewer's own start.
    const CPictoraSDK* sdk = CPictoraSDK::GetInstance();
    if (StartOwnProgram(ConverterArguments(page, inputFile, Utf8ToWide(sdk->GetLauncherId()),
                                           Utf8ToWide(sdk->GetPositionId())))) {
        return true;
    }
    ShowStartFailure(owner);
    return false;
}
