// The windows the platform draws and waits on itself (message boxes, the colour dialog, popup menus)
// announce themselves once they are on the screen, before their loop waits for the user: tests drive
// them from here, as a person would with keys and clicks.
#pragma once

#include <functional>
#include <string>

#include "platform/win/WinUser.h"

namespace np::win {

// kind: "MessageBox", "ColorDialog" or "PopupMenu".
using ModalShownHook = std::function<void(HWND window, const std::wstring& kind)>;

// Replaces the hook (an empty function removes it).
void SetModalShownHook(ModalShownHook hook);
bool HasModalShownHook();
// Called by the platform's own modal windows.
void NotifyModalShown(HWND window, const std::wstring& kind);

}  // namespace np::win
