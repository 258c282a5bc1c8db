#include "online/ProcessLookup.h"

#include "app/PathHelpers.h"
#include "app/ServiceCommands.h"
#include "online/ArchiveReader.h"
#include "platform/core/Process.h"
#include "platform/core/VersionResource.h"
#include "platform/core/WinError.h"

bool FindProcessesByImagePath(const std::wstring& path, std::set<DWORD>& ids) {
    if (path.empty() || !PathFileExistsW(path.c_str())) {
        return false;
    }
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (Process32FirstW(snapshot, &entry)) {
        ids.clear();
        do {
            std::wstring image;
            if (GetProcessImagePath(entry.th32ProcessID, image) && IsSamePath(image, path)) {
                ids.insert(entry.th32ProcessID);
            }
        } while (Process32NextW(snapshot, &entry));
    }
    CloseHandle(snapshot);
    return !ids.empty();
}

DWORD GetVersionResourceSize(const std::wstring& path, DWORD* handle) {
    return GetFileVersionInfoSizeW(path.c_str(), handle);
}

bool ReadVersionResource(const std::wstring& path, DWORD handle, DWORD size, void* buffer) {
    return GetFileVersionInfoW(path.c_str(), handle, size, buffer) != FALSE;
}
