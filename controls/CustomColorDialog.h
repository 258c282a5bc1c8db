// The "自定义" question of the colour boxes: the system colour dialog opened below the box's face.
// Until the platform's colour dialog joins the program, the question goes to a provider that tests
// and the skinned shell can install; without one it is answered as cancelled with one log line.
#pragma once

#include <functional>

#include "platform/core/WinTypes.h"

// The flags the boxes open the dialog with: initial colour, full dialog, hook, any colour.
inline constexpr DWORD kCustomColorDialogFlags = 0x113;

struct TCustomColorRequest {
    HWND owner = nullptr;
    COLORREF initial = 0xFFFFFF;
    COLORREF* customColors = nullptr;  // 16 entries, kept by the box for this opening only
    DWORD flags = kCustomColorDialogFlags;
    UINT_PTR (*hook)(HWND, UINT, WPARAM, LPARAM) = nullptr;
};

using CustomColorProvider = std::function<bool(const TCustomColorRequest& request, COLORREF& picked)>;
void SetCustomColorProvider(CustomColorProvider provider);

// Asks for a colour below the face rectangle (screen coordinates); true with the picked colour.
bool AskCustomColor(HWND owner, RECT faceScreenRect, COLORREF& picked);

// The dialog's positioning hook: on WM_INITDIALOG the dialog moves, keeping its size, to the left edge
// and 2 (scaled) pixels below the bottom of the face whose colour is asked; it answers 0 always.
UINT_PTR ColorDialogHook(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The face rectangle the hook places the dialog under (process-wide, valid while one dialog is open).
RECT ColorDialogAnchor();
