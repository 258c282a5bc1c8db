// Printer device contexts: what the spooler layer needs of GDI to give a printer a DC. A printer DC draws
// its pages as vectors onto a Cairo surface (a PDF surface whose unit is the point) at the printer's
// resolution: lines, shapes and text stay paths, bitmaps become images of their own size, and the DC's
// (0, 0) is the top-left corner of the printable area, as on a Windows printer DC.
#pragma once

#include <cairo.h>

#include <functional>

#include "platform/gdi/Gdi.h"

// GetDeviceCaps indexes of a printer's page.
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int NUMCOLORS = 24;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
// TECHNOLOGY answers.
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;

// The page of a printer in device pixels, its printable area and resolution.
struct TGdiPageGeometry {
    int physicalWidth = 0;
    int physicalHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    int printableWidth = 0;
    int printableHeight = 0;
    int dpiX = 600;
    int dpiY = 600;
    bool color = true;
};

// A printer DC of that page; onDelete runs once when DeleteDC lets the DC go (the spooler ends what the
// DC still holds open). Null for a page without area or resolution.
HDC GdiCreatePrinterDC(const TGdiPageGeometry& page, std::function<void()> onDelete);
bool GdiIsPrinterDC(HDC dc);
bool GdiGetPrinterPage(HDC dc, TGdiPageGeometry* page);
// Drawing between the two goes onto surface, whose size the caller set to the physical page in points.
BOOL GdiBeginPrinterPage(HDC dc, cairo_surface_t* surface);
// Ends the page on the surface (cairo_show_page); FALSE without a page begun.
BOOL GdiEndPrinterPage(HDC dc);
// Drops a page begun without showing it (an aborted document).
void GdiDropPrinterPage(HDC dc);
