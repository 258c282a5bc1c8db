// What the tests and diagnostics may ask of the X11 backend's desktop integration. Private to
// platform/win.
#pragma once

#include "platform/win/WinUser.h"

namespace np::win {

// Whether keys of the X display go through an input method (a server such as fcitx or ibus, or
// Xlib's local one); false on other backends.
bool X11InputMethodOpen();

// The X window that shows a top-level window; 0 when it is not on an X display (yet).
unsigned long X11WindowOf(HWND hwnd);

}  // namespace np::win
