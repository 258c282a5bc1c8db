#include "platform/core/KnownFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>
#include <fstream>

#include "platform/core/CodePage.h"
#include "platform/core/Com.h"
#include "platform/core/Environment.h"
#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/core/RuntimeDir.h"

namespace {

std::string Home() {
    if (auto h = np::GetEnv("HOME"); h && !h->empty())
        return *h;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

std::string EnvDir(const char* name, const std::string& fallback) {
    std::optional<std::string> v = np::GetEnv(name);
    // XDG says relative values are invalid and must be ignored.
    return v && !v->empty() && (*v)[0] == '/' ? *v : fallback;
}

// A folder of user-dirs.dirs ("XDG_DOCUMENTS_DIR=\"$HOME/Documents\""), or the fallback.
std::string UserDir(const char* key, const char* fallbackName) {
    std::string home = Home();
    std::string config = EnvDir("XDG_CONFIG_HOME", home + "/.config");
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return home + "/" + fallbackName;
}

std::string DataHome() {
    return EnvDir("XDG_DATA_HOME", Home() + "/.local/share");
}

std::string MachineDir() {
    if (auto v = np::GetEnv("NP_MACHINE_DIR"); v && !v->empty() && (*v)[0] == '/')
        return *v;
    const std::string shared = "/var/lib/NorvoPlanora";
    if (access(shared.c_str(), W_OK) == 0)
        return shared;
    return DataHome() + "/NorvoPlanora-Machine";
}

std::string ParentOf(const std::string& p) {
    std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : p.substr(0, slash);
}

int CsidlOf(REFKNOWNFOLDERID id) {
    if (id == FOLDERID_Desktop)
        return CSIDL_DESKTOPDIRECTORY;
    if (id == FOLDERID_Documents)
        return CSIDL_PERSONAL;
    if (id == FOLDERID_PublicDocuments)
        return CSIDL_COMMON_DOCUMENTS;
    if (id == FOLDERID_RoamingAppData)
        return CSIDL_APPDATA;
    if (id == FOLDERID_LocalAppData)
        return CSIDL_LOCAL_APPDATA;
    if (id == FOLDERID_ProgramData)
        return CSIDL_COMMON_APPDATA;
    if (id == FOLDERID_Fonts)
        return CSIDL_FONTS;
    if (id == FOLDERID_Profile)
        return CSIDL_PROFILE;
    return -1;
}

}  // namespace

namespace np {

std::wstring KnownFolderPath(int csidl) {
    std::string dir;
    switch (csidl & 0xFF) {
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY:
            dir = UserDir("XDG_DESKTOP_DIR", "Desktop");
            break;
        case CSIDL_PERSONAL:
            dir = UserDir("XDG_DOCUMENTS_DIR", "Documents");
            break;
        case CSIDL_COMMON_DOCUMENTS:
            dir = UserDir("XDG_PUBLICSHARE_DIR", "Public");
            break;
        case CSIDL_APPDATA:
            dir = DataHome();
            break;
        case CSIDL_LOCAL_APPDATA:
            dir = EnvDir("XDG_STATE_HOME", Home() + "/.local/state");
            break;
        case CSIDL_COMMON_APPDATA:
            dir = MachineDir();
            break;
        case CSIDL_FONTS:
            dir = DataHome() + "/fonts";
            break;
        case CSIDL_PROFILE:
            dir = Home();
            break;
        case CSIDL_PROGRAM_FILES:
            dir = ParentOf(Utf8FromWide(ProgramDirectory()));
            break;
        case CSIDL_WINDOWS:
        case CSIDL_SYSTEM:
            dir = "/usr";
            break;
        default:
            return {};
    }
    MakeDirectories(dir, 0755);
    return WideFromUtf8(dir);
}

}  // namespace np

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
    if (!path)
        return E_INVALIDARG;
    std::wstring dir = np::KnownFolderPath(folder);
    if (dir.empty()) {
        path[0] = 0;
        return E_INVALIDARG;
    }
    if (dir.size() >= MAX_PATH) {
        path[0] = 0;
        return E_FAIL;
    }
    std::wmemcpy(path, dir.c_str(), dir.size() + 1);
    return S_OK;
}

BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create) {
    return SUCCEEDED(SHGetFolderPathW(owner, folder | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0, path))
               ? TRUE
               : FALSE;
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD, HANDLE, LPWSTR* path) {
    if (!path)
        return E_INVALIDARG;
    *path = nullptr;
    int csidl = CsidlOf(id);
    if (csidl < 0)
        return E_INVALIDARG;
    std::wstring dir = np::KnownFolderPath(csidl);
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((dir.size() + 1) * sizeof(wchar_t)));
    if (!out)
        return E_OUTOFMEMORY;
    std::wmemcpy(out, dir.c_str(), dir.size() + 1);
    *path = out;
    return S_OK;
}
