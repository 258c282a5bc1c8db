// The colour dialog as the frame's colour buttons open it: starting on white, fully open, with a fresh
// set of custom colours and the caller's hook placing it beside its button.
#pragma once

#include "platform/win/ColorDialog.h"

inline bool ChooseColourWithHook(HWND owner, LPCCHOOKPROC hook, COLORREF& color) {
    COLORREF custom[16] = {};
    CHOOSECOLORW cc;
    cc.hwndOwner = owner;
    cc.rgbResult = RGB(255, 255, 255);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ANYCOLOR;
    cc.lpfnHook = hook;
    if (!ChooseColorW(&cc)) {
        return false;
    }
    color = cc.rgbResult;
    return true;
}
