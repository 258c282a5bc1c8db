// What the small windows that float over the view while a tool runs (view rotation, cloud settings) do
// with the messages they share: keys go on to the view, so Esc and the tool's keys keep working while
// such a window has the focus; Alt+F4 does nothing, as the tool closes the window; its end raises the
// end flag.
#pragma once

#include "ui/windows/XWindow.h"
#include "view/CadViewWndBase.h"

// True when the message was taken (result set); WM_DESTROY is marked and left to the window as well.
bool HandleToolWindowMessage(CXWindow& window, ICadViewWndBase* view, UINT msg, WPARAM wParam, LPARAM lParam,
                             LRESULT& result);
