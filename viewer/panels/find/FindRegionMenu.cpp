/*
 * Builds the scope menu once and refills it at each popup, so its items and tick follow the
 * caller's current state. The choice reaches the caller through the observer.
 */
#include "viewer/panels/find/FindRegionMenu.h"

#include "app/windows/ShellHelpers.h"
#include "ui/core/DpiScale.h"

namespace {

// Items are made with the check icon, so this can only take it away.
void SetMenuItemIcon(CXMenuItem2* item, bool shown) {
    if (item && item->IconPanel && !shown) {
        item->IconPanel->SetBackground(nullptr);
    }
}

}  // namespace

void PopupFindRegionMenu(XPtr<CXMenuEx>& menu, IEventObserver* observer, HWND owner, RECT anchor, bool hasRegion,
                         bool hasLastRegion) {
    // The observer is attached here alone; attaching it at each popup would report one choice
    // several times.
    if (!menu) {
        menu = new CXMenuEx();
        CreateSkinMenu(menu, 0);
        menu->AddEventObserver(kMenuItemChosen, observer);
    }
    menu->HotItem = nullptr;
    menu->RemoveAllItems();
    const wchar_t* icon = L"\\common\\ic_check.png";
    SetMenuItemIcon(AddSkinMenuItem(menu.p, RECT{4, 6, 4, 0}, L"全图", kFindRegionWhole, icon, 0, L"   "), !hasRegion);
    if (!hasLastRegion) {
        SetMenuItemIcon(AddSkinMenuItem(menu.p, RECT{4, 0, 4, 0}, L"选择区域", kFindRegionPick, icon, 0, L" "), false);
    } else {
        SetMenuItemIcon(AddSkinMenuItem(menu.p, RECT{4, 0, 4, 0}, L"上次区域", kFindRegionLast, icon, 0, L" "),
                        hasRegion);
        SetMenuItemIcon(AddSkinMenuItem(menu.p, RECT{4, 0, 4, 0}, L"重选区域", kFindRegionPickAgain, icon, 0, L" "),
                        false);
    }
    SIZE size{};
    menu->GetPopupSize(&size);
    const int gap = GetDpiScale()->ScaleValue(2);
    // With the anchor's bottom at 100, a gap of 2 and a menu 80 high, the popup spans 102 to 182.
    RECT r{anchor.left, anchor.bottom + gap, anchor.left + size.cx, anchor.bottom + gap + size.cy};
    menu->ChosenItem = nullptr;
    menu->PopupAtPoint(owner, &r, false);
}
