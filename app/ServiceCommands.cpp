/*
 * Carries out the commands that are settled before a work mode starts, with the folder and process
 * helpers they need. HandleDumpUploadSwitch passes a checked path to the registered handler;
 * RunWorkModeCommand either lets the start-up go on or sets the exit code. Uninstalling empties
 * the data folder through DeleteFolderKeepDocCache, and stopping counts the running processes of
 * each file ListProgramExeFiles finds. The upload handler is shared state behind a lock. The
 * product definition must be set before "uninst" runs, since the data folder's name comes from it.
 */
#include "app/ServiceCommands.h"


#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>

#include "app/CmdLineParser.h"
#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/ProjectCmdLine.h"
#include "app/StringHelpers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"

namespace {

std::mutex g_uploadLock;
std::function<void(const std::wstring&)> g_uploadHandler;

// Entry names beginning with "." are never entered or removed ("." and ".." among them).
template <typename OnEntry>
void ForEachEntry(const std::wstring& folder, OnEntry onEntry) {
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW(CombinePath(folder, L"*.*").c_str(), &data);
    // A folder that cannot be listed looks the same as an empty one: the callback is not called
    // and no error is reported.
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring name = data.cFileName;
        if (!name.empty() && name[0] != L'.') {
            onEntry(name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// On this system programs carry no ".exe"; a name with or without it names the same program.
std::wstring ProgramName(const std::wstring& fileName) {
    // "App.EXE" and "app" both become "app"; a name that is just ".exe" is kept whole.
    const std::wstring lower = ToLowerW(fileName);
    return lower.size() > 4 && lower.ends_with(L".exe") ? lower.substr(0, lower.size() - 4) : lower;
}

// An .exe extension decides without a look at the disk, and a name with any other dot, such as
// lib.so, is refused. Only dotless names are checked for being a regular file with the owner's
// execute bit.
bool IsProgramFile(const std::wstring& path, const std::wstring& name) {
    if (ToLowerW(GetFileExtension(name, true)) == L".exe") {
        return true;
    }
    if (name.find(L'.') != std::wstring::npos) {
        return false;
    }
    std::error_code error;
    const auto status = std::filesystem::status(ToNativePath(path), error);
    return !error && std::filesystem::is_regular_file(status) &&
           (status.permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
}

bool IsInsideFolder(const std::wstring& path, const std::wstring& folder) {
    const std::string file = np::PosixPath(NormalizeLongPath(path));
    std::string dir = np::PosixPath(NormalizeLongPath(folder));
    if (!dir.ends_with('/')) {
        dir += '/';
    }
    return file.size() > dir.size() && file.compare(0, dir.size(), dir) == 0 &&
           file.find('/', dir.size()) == std::string::npos;
}

void SayOnStandardError(const std::wstring& line) {
    std::fprintf(stderr, "%s\n", WideToUtf8(line).c_str());
    std::fflush(stderr);
}

}  // namespace

void SetDumpUploadHandler(std::function<void(const std::wstring&)> handler) {
    std::lock_guard lock(g_uploadLock);
    g_uploadHandler = std::move(handler);
}

std::wstring GetDumpFolder() {
    return GetDataDirPath(L"Dump");
}

// The result says only whether the switch was present. A refused path or an absent handler still
// gives true, so the process ends instead of going on to a work mode.
bool HandleDumpUploadSwitch(const std::wstring& cmdLine) {
    CCmdLineParser parser(cmdLine);
    if (parser.FindKey(L"/ud") < 0) {
        return false;
    }
    const std::wstring dump = parser.GetValue(L"/ud");
    // The switch comes from our own crash handler; anything outside the dump folder is not ours to send.
    if (!IsInsideFolder(dump, GetDumpFolder())) {
        LogDebugLine(L"Dump upload refused, not in the dump folder:[%s]", dump.c_str());
        return true;
    }
    std::function<void(const std::wstring&)> handler;
    {
        // The handler is copied under the lock and called after its release, so a long upload does
        // not block SetDumpUploadHandler and a handler may call it without deadlock.
        std::lock_guard lock(g_uploadLock);
        handler = g_uploadHandler;
    }
    if (handler) {
        handler(dump);
    } else {
        LogDebugLine(L"Dump upload not available in this build:[%s]", dump.c_str());
    }
    return true;
}

bool RunWorkModeCommand(const std::wstring& cmdLine, int& exitCode) {
    exitCode = 0;
    const auto record = ParseProjectCmdLine(cmdLine);
    // One quoted drawing path is how a file manager or a user starts the viewer on a drawing: it
    // carries no work mode and still starts.
    if (record->workMode.empty() && cmdLine.size() > 2 && cmdLine.front() == L'"' && cmdLine.back() == L'"') {
        return true;
    }
    if (record->workMode.empty()) {
        LogDebugLine(L"Command line workmode param is empty");
        // Started by hand from a shell, the program would otherwise end without a word.
        SayOnStandardError(L"No work mode on the command line: give a drawing's path, or --WorkMode=start for "
                           L"the home page");
        exitCode = -1;
        return false;
    }
    const std::wstring mode = ToLowerW(record->workMode);
    // False with exit code 0 is a normal end: this mode has nothing to do here.
    if (mode == L"inst") {
        return false;
    }
    if (mode == L"uninst") {
        const auto def = GetProductDef();
        // The deletion returns no result, so the exit code stays 0 even if some files could not be
        // removed.
        DeleteFolderKeepDocCache(GetAppDataPath(def->GetDataFolderName().c_str()));
        return false;
    }
    if (mode == L"stop") {
        int running = 0;
        for (const auto& exe : ListProgramExeFiles(GetExeDirPath(nullptr))) {
            // Nothing is ended here; the count only decides the exit code. This process is left
            // out because it may itself run from one of the listed files and would then report the
            // installation as busy.
            running += CountProcessesOfImage(exe, GetCurrentProcessId());
        }
        exitCode = running != 0 ? kStopBusyExitCode : 0;
        return false;
    }
    if (mode == L"start") {
        return true;
    }
    LogDebugLine(L"Command line workmode param is invalid:[%s]", record->workMode.c_str());
    SayOnStandardError(L"Work mode [" + record->workMode + L"] is not a work mode");
    exitCode = -1;
    return false;
}

void DeleteFolderKeepDocCache(const std::wstring& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root = ToNativePath(folder);
    // A data folder that is itself a link loses the link, never what it points at.
    if (fs::is_symlink(fs::symlink_status(root, error))) {
        fs::remove(root, error);
        return;
    }
    // Resolving fails when the folder does not exist, and then there is nothing to delete.
    const fs::path realRoot = fs::canonical(root, error);
    if (error) {
        return;
    }
    // Each path is resolved again right before it is used, so a folder swapped for a link meanwhile
    // cannot lead outside.
    const auto inside = [&realRoot](const fs::path& path) {
        std::error_code resolveError;
        const fs::path real = fs::canonical(path, resolveError);
        if (resolveError) {
            return false;
        }
        const fs::path relative = real.lexically_relative(realRoot);
        return !relative.empty() && *relative.begin() != "..";
    };
    std::deque<fs::path> queue{root};
    // A folder is recorded after its parent, so walking this list backwards meets children first:
    // root, a, b, a/c is removed as a/c, b, a, root.
    std::vector<fs::path> stack{root};
    while (!queue.empty()) {
        const fs::path current = queue.front();
        queue.pop_front();
        if (current != root && !inside(current)) {
            LogDebugLine(L"Uninstall skipped a folder outside the data folder:[%s]", current.wstring().c_str());
            continue;
        }
        for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
            const fs::path full = it->path();
            const std::string name = full.filename().string();
            // Entry names beginning with "." are never entered or removed.
            if (name.empty() || name[0] == '.') {
                continue;
            }
            // Kept apart from the loop's own error, which ends the listing: one entry that cannot
            // be examined or removed must not stop the rest.
            std::error_code statusError;
            const fs::file_status status = fs::symlink_status(full, statusError);
            if (statusError) {
                continue;
            }
            // The status describes the link itself, so a link to a folder is removed here and
            // never queued. This comes before the name test below, so a link called DocCache goes
            // too.
            if (fs::is_symlink(status)) {
                fs::remove(full, statusError);
            } else if (fs::is_directory(status)) {
                // A kept cache is neither entered nor put on the removal list, at any depth and in
                // any letter case. Its parent folders then stay as well, because they are not
                // empty.
                if (ToLowerW(full.filename().wstring()) != L"doccache") {
                    queue.push_back(full);
                    stack.push_back(full);
                }
            } else if (inside(full)) {
                fs::remove(full, statusError);
            }
        }
        error.clear();
    }
    // Deepest first; a folder still holding a kept cache (or an undeletable file) stays. Removing an
    // empty directory never reaches through a link.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        // The type is read again because the entry may have changed since it was listed; one that
        // is now a link is left alone.
        if (fs::is_directory(fs::symlink_status(*it, error))) {
            fs::remove(*it, error);
        }
    }
}

std::vector<std::wstring> ListProgramExeFiles(const std::wstring& folder) {
    std::vector<std::wstring> files;
    // Sub-folders wait in the queue until the current listing is finished, so only one find handle
    // is open at a time however deep the tree is.
    std::deque<std::wstring> queue{folder};
    while (!queue.empty()) {
        const std::wstring current = queue.front();
        queue.pop_front();
        ForEachEntry(current, [&](const std::wstring& name, bool isFolder) {
            const std::wstring full = CombinePath(current, name);
            if (isFolder) {
                queue.push_back(full);
            } else if (IsProgramFile(full, name)) {
                files.push_back(full);
            }
        });
    }
    return files;
}

bool GetProcessImagePath(DWORD pid, std::wstring& path) {
    // The fuller rights are tried first; the limited query right is the fallback for processes
    // that refuse them. On failure the caller's path is left unchanged.
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) {
        process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    }
    if (!process) {
        return false;
    }
    wchar_t buffer[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    bool ok = GetModuleFileNameExW(process, nullptr, buffer, MAX_PATH) != 0 ||
              QueryFullProcessImageNameW(process, 0, buffer, &size) != FALSE;
    CloseHandle(process);
    if (ok) {
        path = buffer;
    }
    return ok;
}

// Works in two passes: the snapshot supplies bare file names as a cheap filter, then the full
// image path of each candidate is compared. A process whose path cannot be read is not counted,
// and a failed snapshot gives 0.
int CountProcessesOfImage(const std::wstring& exePath, DWORD excludePid) {
    const std::wstring name = ProgramName(GetFileNameFromPath(exePath, true));
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    std::vector<DWORD> ids;
    PROCESSENTRY32W entry{};
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (ProgramName(entry.szExeFile) == name) {
            ids.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    const std::string wanted = np::ResolvePath(exePath);
    int count = 0;
    for (DWORD pid : ids) {
        std::wstring image;
        // Whole paths are compared without letter case or a final .exe: /opt/a/App.exe matches
        // /opt/a/app, but /opt/b/app does not, although its file name passed the first filter.
        if (pid != excludePid && GetProcessImagePath(pid, image) &&
            ProgramName(np::WidePath(np::ResolvePath(image))) == ProgramName(np::WidePath(wanted))) {
            ++count;
        }
    }
    return count;
}
