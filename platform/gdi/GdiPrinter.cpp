// Printer device contexts: pages drawn as vectors onto the spooler's PDF surface.
#include "platform/gdi/GdiPrinter.h"

#include <utility>

#include "platform/gdi/GdiObjects.h"

using namespace np::gdi;

namespace {

Dc* LookupPrinter(HDC dc) {
    Dc* d = LookupDc(dc);
    return d && d->printer ? d : nullptr;
}

}  // namespace

HDC GdiCreatePrinterDC(const TGdiPageGeometry& page, std::function<void()> onDelete) {
    if (page.physicalWidth <= 0 || page.physicalHeight <= 0 || page.printableWidth <= 0 ||
        page.printableHeight <= 0 || page.dpiX <= 0 || page.dpiY <= 0) {
        return nullptr;
    }
    // A memory DC with the stock objects selected, whose target is the page instead of a bitmap.
    HDC dc = CreateCompatibleDC(nullptr);
    Dc* d = LookupDc(dc);
    if (!d) {
        return nullptr;
    }
    d->type = OBJ_DC;
    d->printer = std::make_unique<PrinterPage>();
    d->printer->geometry = page;
    d->printer->onDelete = std::move(onDelete);
    return dc;
}

bool GdiIsPrinterDC(HDC dc) {
    return LookupPrinter(dc) != nullptr;
}

bool GdiGetPrinterPage(HDC dc, TGdiPageGeometry* page) {
    Dc* d = LookupPrinter(dc);
    if (!d || !page) {
        return false;
    }
    *page = d->printer->geometry;
    return true;
}

BOOL GdiBeginPrinterPage(HDC dc, cairo_surface_t* surface) {
    Dc* d = LookupPrinter(dc);
    if (!d || !surface || d->printer->page) {
        return FALSE;
    }
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return FALSE;
    }
    const TGdiPageGeometry& g = d->printer->geometry;
    // Device pixels on a page measured in points, origin at the printable area.
    cairo_scale(cr, 72.0 / g.dpiX, 72.0 / g.dpiY);
    cairo_translate(cr, g.offsetX, g.offsetY);
    d->printer->page = cr;
    return TRUE;
}

BOOL GdiEndPrinterPage(HDC dc) {
    Dc* d = LookupPrinter(dc);
    if (!d || !d->printer->page) {
        return FALSE;
    }
    cairo_t* cr = std::exchange(d->printer->page, nullptr);
    cairo_show_page(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return ok ? TRUE : FALSE;
}

void GdiDropPrinterPage(HDC dc) {
    if (Dc* d = LookupPrinter(dc); d && d->printer->page) {
        cairo_destroy(std::exchange(d->printer->page, nullptr));
    }
}
