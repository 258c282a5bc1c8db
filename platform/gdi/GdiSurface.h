// The meeting point of the windows layer and GDI: a device context on a Cairo image surface.
//
// Each window owns an ARGB32 (premultiplied) Cairo image surface. GetDC/BeginPaint ask for a DC on it
// with the place of the client's (0,0) on the surface and an optional clip, and give it back with
// GdiDeleteSurfaceDC. GDI drawing on such a DC keeps the surface opaque (alpha 255 on written pixels);
// AlphaBlend composites onto it.
#pragma once

#include <cairo.h>

#include "platform/gdi/Gdi.h"

// A DC drawing on surface. originX/originY: where client (0,0) lies on the surface. clip: surface
// coordinates, null for the whole surface. The surface is referenced for the DC's life. Null when the
// surface is not an ARGB32 or RGB24 image surface.
HDC GdiCreateSurfaceDC(cairo_surface_t* surface, int originX, int originY, const RECT* clip);
BOOL GdiDeleteSurfaceDC(HDC dc);
// Where drawing on a surface DC went, in surface coordinates: false when it may have gone anywhere
// (any GDI drawing counts as the whole surface; Cairo drawing counts its clip); an empty rectangle
// when nothing was drawn.
bool GdiSurfaceDCDrawnBounds(HDC dc, RECT* bounds);

// The screen: a surface of our own of the given size until the windows layer hands another over.
// GdiCreateScreenDC gives a DC on it (delete with GdiDeleteSurfaceDC); CreateCompatibleDC(nullptr)
// makes a memory DC compatible with it.
void GdiSetScreenSurface(cairo_surface_t* surface);
cairo_surface_t* GdiGetScreenSurface();
HDC GdiCreateScreenDC();

// Dots per inch GetDeviceCaps answers (LOGPIXELSX/Y): 96 unless the environment variable NP_SCREEN_DPI
// gives another value (screenshots at 150 % run with 144), or the windows layer sets one.
void GdiSetScreenDpi(int dpi);
int GdiGetScreenDpi();

// Cairo drawing onto whatever dc draws on, in dc's logical coordinates and inside its clip, for
// anti-aliased vector work (views, previews). Pixels are premultiplied ARGB; 24-bit and bottom-up
// bitmaps are drawn through a copy that GdiEndCairo writes back. Pair every begin with an end, and
// make no GDI call on dc in between.
cairo_t* GdiBeginCairo(HDC dc);
void GdiEndCairo(HDC dc, cairo_t* cr);

// The pixels of a bitmap: rows top-down through `stride` (negative for a bottom-up DIB).
struct GdiPixels {
    BYTE* firstRow = nullptr;
    long stride = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};
BOOL GdiGetBitmapPixels(HBITMAP bitmap, GdiPixels* pixels);
