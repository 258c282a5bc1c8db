#pragma once
// What the frame print tests share: a private CUPS server for a suite, the kit's render and plot devices,
// and the screen of a drawing view over generated sheets, which the print engine prints from.
#include <filesystem>
#include <memory>

#include "kit/db/DbHostAppServices.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsModule.h"
#include "kit/render/PlotPrinters.h"
#include "output/CadPrinterContext.h"
#include "output/tests/ExportTestSupport.h"
#include "platform/print/tests/CupsFixture.h"
#include "viewrect/output/tests/ViewRectOutputTestSupport.h"

namespace np::viewrect::test {

// A server with the IPP Everywhere queue "Office"; null when CUPS or poppler's tools are missing.
inline np::print::testing::CupsServer* StartPrintServer() {
    namespace fs = std::filesystem;
    if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/sbin/ippeveprinter") || !fs::exists("/usr/bin/pdfinfo") ||
        !fs::exists("/usr/bin/pdftoppm")) {
        return nullptr;
    }
    auto* server = new np::print::testing::CupsServer();
    server->AddEverywhereQueue();
    return server;
}

// The kit's devices that printing needs, registered once for the process.
inline void PrepareKitForPrinting() {
    ExportTestKit();
    odRenderRegisterModules();
    odDbSetPlotDeviceSource(odPlotPrinterSource());
    if (!odrxIsClassRegistered(L"CCPContextForDbDatabase")) {
        CCPContextForDbDatabase::rxInit();
    }
}

// Sheets shown by a drawing view's screen zoomed to their extents. Members go in reverse order: the
// screen before the drawing, the drawing before its host services.
struct TSheetScreen {
    OdDbHostAppServices services;
    TSheets sheets;
    OdGsBitmapDevicePtr screen;
    OdGsLayoutHelperPtr helper;

    explicit TSheetScreen(int count) : sheets(count) {
        sheets.db->setAppServices(&services);
        screen = OdGsBitmapDevice::createObject();
        OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(sheets.db.get());
        helper = OdDbGsManager::setupActiveLayoutViews(screen.get(), ctx.get());
        helper->onSize(OdGsDCRect(0, 800, 0, 600));
        if (OdGsView* v = helper->activeView()) {
            v->zoomExtents(sheets.extents.minPoint(), sheets.extents.maxPoint());
        }
    }
};

}  // namespace np::viewrect::test
