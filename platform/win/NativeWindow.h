// Windows of the display itself inside the program's windows: another program's window placed in one
// of ours (a plug-in's panel, an embedded web page), reached through a window handle like any other.
// Only the X11 backend has them; on the headless backend every call answers 0 or null.
#pragma once

#include <cstdint>

#include "platform/win/WinUser.h"

namespace np::win {

// The display's id of a top-level window (its X window), made now when the window has none yet;
// 0 on the headless backend and for child or hidden windows.
std::uint64_t GetNativeWindowId(HWND topLevel);

// A window handle for a display window that another client made inside one of the program's
// top-level windows: a child of that top-level window whose rectangle, moves and sizes are the
// display window's. Null for the root window, for the program's own display windows, for a window
// outside the program's windows and for a window that does not exist. The same id gives the same
// handle while it lives; the handle goes away once the display window is found gone.
HWND AdoptNativeWindow(std::uint64_t id);

// A display window of the program's own as a child of parent (a top-level window, or a child of one),
// at rect in parent's client coordinates: something another client can put its window into. It is
// shown, hidden, moved and destroyed with its handle. Null on the headless backend.
HWND CreateNativeChildWindow(HWND parent, const RECT& rect);

// The display id behind a handle of the two kinds above; 0 for any other window.
std::uint64_t NativeIdOfChild(HWND hwnd);

}  // namespace np::win
