#include "platform/win/CursorIcon.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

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

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    // Only pictures from files: the program carries no resources.
    if (instance || !(flags & LR_LOADFROMFILE) || IS_INTRESOURCE(name) ||
        (type != IMAGE_ICON && type != IMAGE_CURSOR)) {
        SetLastError(kErrorResourceNameNotFound);
        return nullptr;
    }
    int wanted = std::max(cx, cy);
    if (wanted == 0 && (flags & LR_DEFAULTSIZE)) {
        wanted = 32;
    }
    return LoadFromFile(name, type == IMAGE_CURSOR, wanted);
}

BOOL DestroyCursor(HCURSOR cursor) {
    return Forget(cursor) ? TRUE : FALSE;
}

BOOL DestroyIcon(HICON icon) {
    return Forget(icon) ? TRUE : FALSE;
}
