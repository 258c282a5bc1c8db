#include "platform/win/CursorIcon.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/core/WinError.h"
#include "platform/win/Backend.h"
#include "platform/win/WinInternal.h"

namespace np::win {
namespace {

// Handles of our own pictures; far from the system cursors' 0x30000 range.
constexpr ULONG_PTR kFirstIconHandle = 0x400000;
// Icon and cursor files are small; a bigger one is not what it says it is.
constexpr std::streamoff kMaxIconFileBytes = 16 << 20;
constexpr DWORD kErrorResourceNameNotFound = 1814;
constexpr DWORD kErrorInvalidCursorHandle = 1402;

struct IconTable {
    std::mutex m;
    std::map<ULONG_PTR, std::shared_ptr<const np::gdi::IconPicture>> pictures;
    ULONG_PTR next = kFirstIconHandle;
};

IconTable& Icons() {
    static IconTable table;
    return table;
}

bool ReadSmallFile(LPCWSTR path, std::vector<std::uint8_t>& out) {
    std::ifstream in(np::ResolvePath(path), std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxIconFileBytes) {
        return false;
    }
    in.seekg(0);
    out.resize(static_cast<size_t>(size));
    return size == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

HICON LoadFromFile(LPCWSTR path, bool wantCursor, int wantedSize) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadSmallFile(path, bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    np::gdi::IconPicture picture;
    if (np::gdi::ReadIconFile(bytes.data(), bytes.size(), wantedSize, picture) !=
        np::gdi::IconFileStatus::Ok) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    if (!wantCursor) {
        picture.cursor = false;
    }
    return MakeIconHandle(std::move(picture));
}

// The program carries its icons and cursors as files: resource 101 (or one named "x") of the
// executable is "res\101.ico" ("res\x.ico"; ".cur" for a cursor) in the executable's folder.
std::wstring ResourceFile(LPCWSTR name, const wchar_t* extension) {
    wchar_t exe[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder(exe, std::min<DWORD>(n, MAX_PATH));
    const size_t slash = folder.find_last_of(L"\\/");
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
    const std::wstring base = IS_INTRESOURCE(name)
                                  ? std::to_wstring(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)))
                                  : std::wstring(name);
    return folder + L"res\\" + base + extension;
}

bool Forget(HICON icon) {
    if (!icon || IsSystemCursor(icon)) {
        // The system's shared cursors are never destroyed; Windows answers yes all the same.
        return icon != nullptr;
    }
    bool found;
    {
        IconTable& t = Icons();
        std::lock_guard<std::mutex> lock(t.m);
        found = t.pictures.erase(reinterpret_cast<ULONG_PTR>(icon)) > 0;
    }
    if (!found) {
        SetLastError(kErrorInvalidCursorHandle);
        return false;
    }
    CurrentBackend().CursorDestroyed(icon);
    return true;
}

}  // namespace

HICON MakeIconHandle(np::gdi::IconPicture picture) {
    IconTable& t = Icons();
    std::lock_guard<std::mutex> lock(t.m);
    const ULONG_PTR handle = t.next;
    t.next += 4;
    t.pictures.emplace(handle, std::make_shared<const np::gdi::IconPicture>(std::move(picture)));
    return reinterpret_cast<HICON>(handle);
}

std::shared_ptr<const np::gdi::IconPicture> IconPictureOf(HICON icon) {
    IconTable& t = Icons();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.pictures.find(reinterpret_cast<ULONG_PTR>(icon));
    return it == t.pictures.end() ? nullptr : it->second;
}

bool IsSystemCursor(HCURSOR cursor) {
    const auto v = reinterpret_cast<ULONG_PTR>(cursor);
    return v >= 0x30000 + 32512 && v <= 0x30000 + 32651;
}

}  // namespace np::win

using namespace np::win;

HCURSOR LoadCursorFromFileW(LPCWSTR path) {
    return LoadFromFile(path, true, 0);
}

HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    if (!name || (type != IMAGE_ICON && type != IMAGE_CURSOR) ||
        ((flags & LR_LOADFROMFILE) && IS_INTRESOURCE(name))) {
        SetLastError(kErrorResourceNameNotFound);
        return nullptr;
    }
    int wanted = std::max(cx, cy);
    if (wanted == 0 && (flags & LR_DEFAULTSIZE)) {
        wanted = 32;
    }
    const bool cursor = type == IMAGE_CURSOR;
    if (flags & LR_LOADFROMFILE) {
        return LoadFromFile(name, cursor, wanted);
    }
    const std::wstring file = ResourceFile(name, cursor ? L".cur" : L".ico");
    HICON loaded = LoadFromFile(file.c_str(), cursor, wanted);
    if (!loaded) {
        SetLastError(kErrorResourceNameNotFound);
    }
    return loaded;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    // The system's own icons are not drawn here; the program's come from its resource files.
    if (!instance && IS_INTRESOURCE(name) && reinterpret_cast<ULONG_PTR>(name) >= 32512) {
        SetLastError(kErrorResourceNameNotFound);
        return nullptr;
    }
    return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 32, 32, 0));
}

BOOL DestroyCursor(HCURSOR cursor) {
    return Forget(cursor) ? TRUE : FALSE;
}

BOOL DestroyIcon(HICON icon) {
    return Forget(icon) ? TRUE : FALSE;
}
