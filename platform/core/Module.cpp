#include "platform/core/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/core/CrtString.h"
#include "platform/core/KernelHandle.h"
#include "platform/core/Path.h"
#include "platform/core/SystemInfo.h"
#include "platform/core/WinError.h"

namespace {

struct Library {
    std::wstring name;  // lower case, without ".dll"
    std::map<std::string, FARPROC> functions;
    int loads = 0;
};

struct Registry {
    std::mutex lock;
    std::vector<Library*> libraries;  // never freed: their addresses are the module handles
    std::map<void*, int> shared;      // loaded shared libraries: the dlopen handle is the module handle
    std::map<void*, std::string> descriptorNames;  // the descriptor link a shared library was loaded by
};

Registry& Libraries() {
    static auto* r = new Registry;
    return *r;
}

// The system's own libraries are there before the first look-up; registered outside the
// registry's lock, since registering takes it.
void EnsureSystemLibraries() {
    static bool done = [] {
        np::RegisterSystemLibraryFunctions();
        return true;
    }();
    (void)done;
}

// The program's own module handle; any distinct non-null value serves.
HMODULE SelfModule() {
    static char anchor;
    return reinterpret_cast<HMODULE>(&anchor);
}

std::wstring NormaliseName(std::wstring name) {
    std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        name = name.substr(slash + 1);
    for (auto& c : name)
        c = NpToLowerWide(c);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, L".dll") == 0)
        name.resize(name.size() - 4);
    return name;
}

Library* FindLibrary(const std::wstring& normalised) {
    for (Library* lib : Libraries().libraries) {
        if (lib->name == normalised)
            return lib;
    }
    return nullptr;
}

std::wstring ExePath() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    return np::WideFromUtf8(std::string(buf.data(), static_cast<std::size_t>(n)));
}

bool IsPathName(const wchar_t* name) {
    for (const wchar_t* p = name; *p; ++p) {
        if (np::IsPathSeparator(*p))
            return true;
    }
    return false;
}

// dlopen counts its own references, so a second load of one file gives the same handle.
HMODULE OpenShared(const std::string& path, bool byDescriptor = false) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(Libraries().lock);
    if (++Libraries().shared[handle] == 1 && byDescriptor)
        Libraries().descriptorNames[handle] = path;
    return reinterpret_cast<HMODULE>(handle);
}

bool DescriptorNameInUse(const std::string& name) {
    std::lock_guard<std::mutex> guard(Libraries().lock);
    for (const auto& [handle, used] : Libraries().descriptorNames) {
        if (used == name)
            return true;
    }
    return false;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD bufferChars) {
    if (module && module != SelfModule()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::wstring path = ExePath();
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (!buffer || bufferChars == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() + 1 > bufferChars) {
        std::wmemcpy(buffer, path.c_str(), bufferChars - 1);
        buffer[bufferChars - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return bufferChars;
    }
    std::wmemcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    if (!name)
        return SelfModule();
    EnsureSystemLibraries();
    std::wstring n = NormaliseName(name);
    std::wstring self = NormaliseName(ExePath());
    if (n == self || n == self + L".exe")
        return SelfModule();
    std::lock_guard<std::mutex> guard(Libraries().lock);
    Library* lib = FindLibrary(n);
    if (lib && lib->loads > 0)
        return reinterpret_cast<HMODULE>(lib);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE LoadLibraryW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (IsPathName(name)) {
        const std::string path = np::ResolvePath(name);
        if (::access(path.c_str(), R_OK) != 0) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        return OpenShared(path);
    }
    EnsureSystemLibraries();
    std::lock_guard<std::mutex> guard(Libraries().lock);
    Library* lib = FindLibrary(NormaliseName(name));
    if (!lib) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++lib->loads;
    return reinterpret_cast<HMODULE>(lib);
}

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE, DWORD) {
    return LoadLibraryW(name);
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard<std::mutex> guard(Libraries().lock);
    auto shared = Libraries().shared.find(module);
    if (shared != Libraries().shared.end()) {
        if (--shared->second == 0) {
            Libraries().shared.erase(shared);
            Libraries().descriptorNames.erase(module);
        }
        ::dlclose(module);
        return TRUE;
    }
    for (Library* lib : Libraries().libraries) {
        if (reinterpret_cast<HMODULE>(lib) == module) {
            if (lib->loads > 0)
                --lib->loads;
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module || !name) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(Libraries().lock);
    if (Libraries().shared.count(module)) {
        auto* function = reinterpret_cast<FARPROC>(::dlsym(module, name));
        if (!function)
            SetLastError(ERROR_PROC_NOT_FOUND);
        return function;
    }
    for (Library* lib : Libraries().libraries) {
        if (reinterpret_cast<HMODULE>(lib) != module)
            continue;
        auto it = lib->functions.find(name);
        if (it != lib->functions.end() && it->second)
            return it->second;
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    SetLastError(module == SelfModule() ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
}

namespace np {

void RegisterProcAddress(const wchar_t* library, const char* name, FARPROC function) {
    std::lock_guard<std::mutex> guard(Libraries().lock);
    std::wstring n = NormaliseName(library);
    Library* lib = FindLibrary(n);
    if (!lib) {
        lib = new Library{n, {}, 0};
        Libraries().libraries.push_back(lib);
    }
    if (name)
        lib->functions[name] = function;
}

HMODULE LoadLibraryFromFile(HANDLE file) {
    std::shared_ptr<KernelObject> object = LookupHandle(file);
    if (!object || object->Kind() != KernelObjectKind::File || object->FileDescriptor() < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The descriptor's link names the open file itself, not whatever its path names now. The loader
    // knows libraries by the name they were loaded under, so a link name that still stands for a
    // loaded library (an earlier file that had this descriptor number) is avoided with a duplicate.
    const int fd = object->FileDescriptor();
    std::vector<int> duplicates;
    std::string name = "/proc/self/fd/" + std::to_string(fd);
    while (DescriptorNameInUse(name)) {
        const int copy = ::dup(fd);
        if (copy < 0)
            break;
        duplicates.push_back(copy);
        name = "/proc/self/fd/" + std::to_string(copy);
    }
    HMODULE module = OpenShared(name, true);
    for (int copy : duplicates)
        ::close(copy);
    return module;
}

std::wstring ProgramDirectory() {
    std::wstring path = ExePath();
    std::size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace np
