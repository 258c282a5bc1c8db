// The three colours of a drawing comparison (drawing 1, drawing 2, the pixels both cover), kept in the
// compare settings with their defaults, and the colour dialog every colour button of the compare windows
// opens. The viewer's launch window and the compare mode read one process-wide cache.
#pragma once

#include <memory>

#include "platform/core/WinTypes.h"

class CXFrame;

inline constexpr COLORREF kDefaultCad1Color = 0x00FFFF;  // yellow
inline constexpr COLORREF kDefaultCad2Color = 0x0000FF;  // red
inline constexpr COLORREF kDefaultSameColor = 0x808080;  // grey

// The stored colour with its top byte cleared; the default (then written to the settings) while the
// key holds -1. The settings must have been loaded.
COLORREF GetCad1ColorSetting();
COLORREF GetCad2ColorSetting();
COLORREF GetSameColorSetting();
void SetCad1ColorSetting(COLORREF color);
void SetCad2ColorSetting(COLORREF color);
void SetSameColorSetting(COLORREF color);
// Forgets the cached colours, so the next reads go to the settings again (tests, a reloaded file).
void ResetCompareColorCaches();

// The system colour dialog with its top-left corner at a screen point, opening on white with the
// current colour as the first custom colour; null when the user cancels.
std::shared_ptr<COLORREF> PickColorAt(HWND owner, POINT screen, COLORREF current);
// Where a colour button opens the dialog: 6 pixels left of its left edge, 2 below its bottom edge (both
// scaled with the UI).
POINT ColorDialogPointBelow(RECT buttonOnScreen);
// The same for a button of a skinned window, from its place on the screen.
POINT ColorDialogPointBelow(CXFrame* button);
