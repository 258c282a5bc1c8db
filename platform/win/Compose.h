// Composition of window surfaces. Private to platform/win.
#pragma once

#include <cairo.h>

#include "platform/win/WinInternal.h"

namespace np::win {

// True when the screen point lies on the window: inside its rectangle and region, and not on a
// fully transparent pixel of a layered window. Lock() held.
bool PointInWindowShape(const Window& w, POINT screen);
// The window with its children drawn over it, region and layered transparency applied: a new
// ARGB32 surface of the window's size that the caller destroys. Null for an unknown window.
cairo_surface_t* ComposeWindow(HWND hwnd);
// The same picture painted into pixels the caller holds (ARGB32 rows of `stride` bytes, the window's
// size, as WindowPictureSize gives it); false for an unknown window or another size. area: only that
// part (window coordinates) is painted, the rest of the pixels left as they are; null for all.
bool ComposeWindowInto(HWND hwnd, unsigned char* data, int stride, int width, int height,
                       const RECT* area = nullptr);
bool WindowPictureSize(HWND hwnd, int& width, int& height);
// All visible top-level windows over the desktop colour, bottom to top.
cairo_surface_t* ComposeScreen();
// The window blended over what lies below it on the screen, cut to its rectangle: how a
// translucent window looks where nothing composites the desktop.
cairo_surface_t* ComposeOverScreen(HWND hwnd);

}  // namespace np::win
