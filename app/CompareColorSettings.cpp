#include "app/CompareColorSettings.h"

#include "app/ConverterConfigMgrs.h"
#include "platform/win/ColorDialog.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XFrame.h"

namespace {

constexpr int kNotRead = -1;

struct TColorKey {
    int CPCPConfigMgr::*field;
    COLORREF fallback;
    int cache;
};

TColorKey g_keys[3] = {{&CPCPConfigMgr::cad1color, kDefaultCad1Color, kNotRead},
                       {&CPCPConfigMgr::cad2color, kDefaultCad2Color, kNotRead},
                       {&CPCPConfigMgr::samecolor, kDefaultSameColor, kNotRead}};

COLORREF ReadColor(TColorKey& key) {
    if (key.cache != kNotRead) {
        return static_cast<COLORREF>(key.cache);
    }
    CPCPConfigMgr* config = CPCPConfigMgr::GetInstance();
    const int stored = config->*key.field;
    if (stored == -1) {
        config->*key.field = static_cast<int>(key.fallback);
        config->Save();
        key.cache = static_cast<int>(key.fallback);
    } else {
        key.cache = static_cast<int>(static_cast<COLORREF>(stored) & 0xFFFFFF);
    }
    return static_cast<COLORREF>(key.cache);
}

void StoreColor(TColorKey& key, COLORREF color) {
    key.cache = static_cast<int>(color);
    CPCPConfigMgr* config = CPCPConfigMgr::GetInstance();
    config->*key.field = static_cast<int>(color);
    config->Save();
}

POINT g_dialogPoint{};

UINT_PTR PlaceColorDialog(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        SetWindowPos(dialog, nullptr, g_dialogPoint.x, g_dialogPoint.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

}  // namespace

COLORREF GetCad1ColorSetting() {
    return ReadColor(g_keys[0]);
}

COLORREF GetCad2ColorSetting() {
    return ReadColor(g_keys[1]);
}

COLORREF GetSameColorSetting() {
    return ReadColor(g_keys[2]);
}

void SetCad1ColorSetting(COLORREF color) {
    StoreColor(g_keys[0], color);
}

void SetCad2ColorSetting(COLORREF color) {
    StoreColor(g_keys[1], color);
}

void SetSameColorSetting(COLORREF color) {
    StoreColor(g_keys[2], color);
}

void ResetCompareColorCaches() {
    for (TColorKey& key : g_keys) {
        key.cache = kNotRead;
    }
}

std::shared_ptr<COLORREF> PickColorAt(HWND owner, POINT screen, COLORREF current) {
    g_dialogPoint = screen;
    COLORREF custom[16] = {};
    custom[0] = current;
    CHOOSECOLORW cc;
    cc.hwndOwner = owner;
    cc.rgbResult = 0xFFFFFF;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ANYCOLOR;
    cc.lpfnHook = PlaceColorDialog;
    if (!ChooseColorW(&cc)) {
        return nullptr;
    }
    return std::make_shared<COLORREF>(cc.rgbResult);
}

POINT ColorDialogPointBelow(RECT buttonOnScreen) {
    return POINT{buttonOnScreen.left - GetDpiScale()->ScaleValue(6), buttonOnScreen.bottom + GetDpiScale()->ScaleValue(2)};
}

POINT ColorDialogPointBelow(CXFrame* button) {
    RECT r = button->GetHostRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    POINT p{r.left, r.top};
    if (HWND host = button->GetHwnd()) {
        ClientToScreen(host, &p);
    }
    return ColorDialogPointBelow(RECT{p.x, p.y, p.x + w, p.y + h});
}
