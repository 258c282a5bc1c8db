#include "platform/win/FileDrop.h"

#include <cstring>

#include "platform/core/Rect.h"
#include "platform/win/WinInternal.h"

namespace np::win {

HDROP MakeDropHandle(const std::vector<std::wstring>& paths, POINT pt, bool nonClient) {
    if (paths.empty()) {
        return nullptr;
    }
    size_t chars = 1;
    for (const std::wstring& p : paths) {
        chars += p.size() + 1;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* record = static_cast<DROPFILES*>(GlobalLock(block));
    if (!record) {
        GlobalFree(block);
        return nullptr;
    }
    record->pFiles = sizeof(DROPFILES);
    record->pt = pt;
    record->fNC = nonClient ? TRUE : FALSE;
    record->fWide = TRUE;
    auto* out = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(record) + sizeof(DROPFILES));
    for (const std::wstring& p : paths) {
        std::memcpy(out, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
        out += p.size() + 1;
    }
    *out = 0;
    GlobalUnlock(block);
    return block;
}

std::vector<std::wstring> DropHandlePaths(HDROP drop) {
    std::vector<std::wstring> paths;
    const size_t size = drop ? GlobalSize(drop) : 0;
    const auto* record = static_cast<const DROPFILES*>(drop ? GlobalLock(drop) : nullptr);
    if (!record) {
        return paths;
    }
    // Read only inside the block, whatever the record claims.
    if (size >= sizeof(DROPFILES) && record->pFiles >= sizeof(DROPFILES) && record->pFiles < size &&
        record->fWide) {
        const auto* at =
            reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) + record->pFiles);
        const size_t chars = (size - record->pFiles) / sizeof(wchar_t);
        size_t i = 0;
        while (i < chars && at[i] != 0) {
            const size_t start = i;
            while (i < chars && at[i] != 0) {
                ++i;
            }
            if (i == chars) {
                break;  // no closing zero: not a path
            }
            paths.emplace_back(at + start, i - start);
            ++i;
        }
    }
    GlobalUnlock(drop);
    return paths;
}

HWND FileDropTargetAt(POINT screen) {
    for (HWND h = HitTestWindow(screen); h; h = GetAncestor(h, GA_PARENT)) {
        if (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) {
            return h;
        }
        if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) {
            break;
        }
    }
    return nullptr;
}

bool InjectFileDrop(POINT screen, const std::vector<std::wstring>& paths) {
    HWND target = FileDropTargetAt(screen);
    if (!target || paths.empty()) {
        return false;
    }
    POINT client = screen;
    ScreenToClient(target, &client);
    RECT area;
    GetClientRect(target, &area);
    HDROP drop = MakeDropHandle(paths, client, !PtInRect(&area, client));
    // The target owns the handle from here and frees it with DragFinish.
    if (!drop || !PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
        GlobalFree(drop);
        return false;
    }
    return true;
}

}  // namespace np::win

using namespace np::win;

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE,
                      accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size) {
    const std::vector<std::wstring> paths = DropHandlePaths(drop);
    if (index == 0xFFFFFFFFu) {
        return static_cast<UINT>(paths.size());
    }
    if (index >= paths.size()) {
        return 0;
    }
    const std::wstring& path = paths[index];
    if (!buffer) {
        return static_cast<UINT>(path.size());
    }
    if (size == 0) {
        return 0;
    }
    const size_t n = std::min<size_t>(path.size(), size - 1);
    std::memcpy(buffer, path.data(), n * sizeof(wchar_t));
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* pt) {
    const auto* record = static_cast<const DROPFILES*>(drop ? GlobalLock(drop) : nullptr);
    if (!record || GlobalSize(drop) < sizeof(DROPFILES)) {
        if (record) {
            GlobalUnlock(drop);
        }
        return FALSE;
    }
    if (pt) {
        *pt = record->pt;
    }
    const BOOL client = record->fNC ? FALSE : TRUE;
    GlobalUnlock(drop);
    return client;
}

void DragFinish(HDROP drop) {
    GlobalFree(drop);
}

BOOL ChangeWindowMessageFilter(UINT, DWORD action) {
    return action == MSGFLT_ADD || action == MSGFLT_REMOVE ? TRUE : FALSE;
}
