// The "自定义" question of the colour boxes: the system colour dialog (ChooseColorW), opened below the
// box's face by its positioning hook. Tests answer it with the platform's scripted colour answers.
#pragma once

#include "platform/win/ColorDialog.h"

// The flags the boxes open the dialog with: initial colour, full dialog, hook, any colour.
inline constexpr DWORD kCustomColorDialogFlags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ANYCOLOR;
static_assert(kCustomColorDialogFlags == 0x113);

// Asks for a colour below the face rectangle (screen coordinates); true with the picked colour. The 16
// custom colours live for this opening only.
bool AskCustomColor(HWND owner, RECT faceScreenRect, COLORREF& picked);

// The dialog's positioning hook: on WM_INITDIALOG the dialog moves, keeping its size, to the left edge
// and 2 (scaled) pixels below the bottom of the face whose colour is asked; it answers 0 always.
UINT_PTR ColorDialogHook(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The face rectangle the hook places the dialog under (process-wide, valid while one dialog is open).
RECT ColorDialogAnchor();
