// Files dropped from a file manager onto a window: DragAcceptFiles marks a window as a drop target,
// the drop reaches it as WM_DROPFILES with a drop handle that DragQueryFileW reads and DragFinish
// frees. On X11 drops arrive through the XDND protocol (a text/uri-list of local files); tests and the
// headless display inject them with np::win::InjectFileDrop.
//
// A drop handle is global memory holding a DROPFILES record followed by the zero-ended paths (wide
// characters) and a closing zero, as CF_HDROP on the clipboard holds it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/GlobalMemory.h"
#include "platform/win/WinUser.h"

using HDROP = HGLOBAL;

struct DROPFILES {
    DWORD pFiles = 0;  // offset of the first path from the record's start
    POINT pt{};        // where it was dropped, in the target's client coordinates
    BOOL fNC = FALSE;  // dropped on the non-client area
    BOOL fWide = TRUE;
};

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. buffer null: the path's length without its zero. Otherwise
// the path copied (cut to size - 1 characters) and the characters copied.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size);
inline UINT DragQueryFile(HDROP drop, UINT index, LPWSTR buffer, UINT size) {
    return DragQueryFileW(drop, index, buffer, size);
}
// The drop point in the target's client coordinates; TRUE when it was in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* pt);
void DragFinish(HDROP drop);

// Windows' filter of messages from less trusted processes; there is none here, so every message passes.
constexpr DWORD MSGFLT_ADD = 1;
constexpr DWORD MSGFLT_REMOVE = 2;
BOOL ChangeWindowMessageFilter(UINT message, DWORD action);

namespace np::win {

// A drop handle of the paths, as CF_HDROP holds them; null for no paths.
HDROP MakeDropHandle(const std::vector<std::wstring>& paths, POINT pt, bool nonClient);
// The paths a drop handle (or CF_HDROP memory) holds.
std::vector<std::wstring> DropHandlePaths(HDROP drop);

// The window that takes files dropped at the screen point: the window there or the nearest of its
// ancestors that accepts files; null when none does.
HWND FileDropTargetAt(POINT screen);

// Files dropped at the screen point: WM_DROPFILES is posted to the target. False (and nothing posted)
// when no window there accepts files or there are no paths.
bool InjectFileDrop(POINT screen, const std::vector<std::wstring>& paths);

}  // namespace np::win
