// How the desktop (a window manager, a task bar) treats a top-level window. The platform judges it
// from the window's class and styles; a window that knows better says what it is.
#pragma once

#include "platform/win/WinUser.h"

namespace np::win {

enum class DesktopWindowType {
    Auto,       // judged: menus, tooltips and drop lists by class, owned windows as dialogs
    Normal,     // a main window: in the task bar, placed and decorated by the window manager
    Dialog,     // a window over its owner
    PopupMenu,  // a context or cascading menu
    DropDown,   // a list dropped from a control
    Tooltip,
};

// False for a handle that is not a window of this process.
bool SetDesktopWindowType(HWND hwnd, DesktopWindowType type);

// What the desktop is told the window is (never Auto).
DesktopWindowType DesktopWindowTypeOf(HWND hwnd);

}  // namespace np::win
