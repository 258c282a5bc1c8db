// What the small windows that float over the view while a tool runs (view rotation, cloud settings)
// share: keys go on to the view, so Esc and the tool's keys keep working while such a window has the
// focus; Alt+F4 does nothing, as the tool closes the window; its end raises the end flag. They follow the
// main window and find their controls by name.
#pragma once

#include <functional>

#include "ui/windows/XWindow.h"
#include "view/CadViewWndBase.h"

// True when the message was taken (result set); WM_DESTROY is marked and left to the window as well.
bool HandleToolWindowMessage(CXWindow& window, ICadViewWndBase* view, UINT msg, WPARAM wParam, LPARAM lParam,
                             LRESULT& result);

// The window follows the main window's moves (when there is a main window) until it stops following.
void FollowMainWindow(CXWindow* window, std::function<void(RECT)> onMoved);
void StopFollowingMainWindow(CXWindow* window);

// The named element of the window's skin; null when it has none.
XPtr<CXFrame> FindNamedFrame(CXWindow& window, const wchar_t* name);
