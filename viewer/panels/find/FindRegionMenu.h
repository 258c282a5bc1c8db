// The scope menu that the find windows share: "全图", then "选择区域" until a rectangle was picked,
// after that "上次区域" and "重选区域"; the ticked item shows the check icon.
#pragma once

#include "ui/controls/XMenuEx.h"

// The region menu's commands.
enum FindTextRegionCommand : int {
    kFindRegionWhole = 1,
    kFindRegionPick = 2,
    kFindRegionLast = 3,
    kFindRegionPickAgain = 4,
};

// Makes the menu on first use (the observer hears its command event), fills it for the scope state and
// pops it up owned by owner, its left edge at the anchor's and its top just below it.
void PopupFindRegionMenu(XPtr<CXMenuEx>& menu, IEventObserver* observer, HWND owner, RECT anchor, bool hasRegion,
                         bool hasLastRegion);
