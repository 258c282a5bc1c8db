#include "controls/CustomColorDialog.h"

#include "platform/core/DebugOutput.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"

namespace {

CustomColorProvider& Provider() {
    static CustomColorProvider provider;
    return provider;
}

RECT g_anchor{};

}  // namespace

void SetCustomColorProvider(CustomColorProvider provider) {
    Provider() = std::move(provider);
}

RECT ColorDialogAnchor() {
    return g_anchor;
}

UINT_PTR ColorDialogHook(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG && dialog) {
        const int gap = GetDpiScale()->ScaleValue(2);
        ::SetWindowPos(dialog, nullptr, g_anchor.left, g_anchor.bottom + gap, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    }
    return 0;
}

bool AskCustomColor(HWND owner, RECT faceScreenRect, COLORREF& picked) {
    g_anchor = faceScreenRect;
    COLORREF customColors[16];
    for (COLORREF& c : customColors) {
        c = 0xFFFFFF;
    }
    TCustomColorRequest request;
    request.owner = owner;
    request.initial = 0xFFFFFF;
    request.customColors = customColors;
    request.flags = kCustomColorDialogFlags;
    request.hook = &ColorDialogHook;
    if (!Provider()) {
        OutputDebugStringW(L"colour box: no colour dialog available, custom colour not asked\n");
        return false;
    }
    return Provider()(request, picked);
}
