// What the plug-in host needs of the main window that loads the plug-in: its window, and a new
// layout of the title bar once the plug-in's window is known.
#pragma once

#include "platform/win/WinUser.h"

class IQZHostWindow {
public:
    virtual HWND GetHostHwnd() = 0;
    // Sizes the title-bar frame that holds the plug-in panel to the plug-in's window and lays the
    // title bar out again.
    virtual void FitHostWindow() = 0;

protected:
    ~IQZHostWindow() = default;
};
