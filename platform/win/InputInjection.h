// Input as it comes from the user: the display backends and the test driver feed it here, and the
// window manager routes it to windows like Windows' raw input thread does. Private to platform/win.
#pragma once

#include <string>

#include "platform/win/WinUser.h"

namespace np::win {

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

void InjectMouseMove(POINT screen);
void InjectMouseButton(MouseButton button, bool down);
void InjectWheel(int delta, bool horizontal);
void InjectKey(int vk, bool down);
// Characters typed through an input method: WM_CHAR for each, to the focus window.
void InjectText(const std::wstring& text);
// Another program became active.
void InjectAppDeactivation();
HCURSOR CurrentCursor();

}  // namespace np::win
