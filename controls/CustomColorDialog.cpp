/*
 * Opens the system colour dialog under a given rectangle, which AskCustomColor leaves in g_anchor
 * before ChooseColorW starts so that the hook can read it on WM_INITDIALOG.
 */
#include "controls/CustomColorDialog.h"

#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"

namespace {

RECT g_anchor{};

}  // namespace

RECT ColorDialogAnchor() {
    return g_anchor;
}

UINT_PTR ColorDialogHook(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG && dialog) {
        const int gap = GetDpiScale()->ScaleValue(2);
        ::SetWindowPos(dialog, nullptr, g_anchor.left, g_anchor.bottom + gap, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    }
    // Zero lets the dialog go on with its default handling of the message.
    return 0;
}

bool AskCustomColor(HWND owner, RECT faceScreenRect, COLORREF& picked) {
    g_anchor = faceScreenRect;
    COLORREF customColors[16];
    for (COLORREF& c : customColors) {
        c = 0xFFFFFF;
    }
    CHOOSECOLORW cc;
    cc.hwndOwner = owner;
    cc.rgbResult = 0xFFFFFF;
    cc.lpCustColors = customColors;
    cc.Flags = kCustomColorDialogFlags;
    cc.lpfnHook = &ColorDialogHook;
    // A cancelled or failed dialog leaves picked untouched.
    if (!ChooseColorW(&cc)) {
        return false;
    }
    picked = cc.rgbResult;
    return true;
}
