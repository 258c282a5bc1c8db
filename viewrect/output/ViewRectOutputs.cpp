/*
 * Connects each output kind to a maker that builds its class from the shared source; it has to run
 * before a manager is asked to create an output.
 */
#include "viewrect/output/ViewRectOutputs.h"

#include "viewrect/output/ViewRectExporters.h"
#include "viewrect/output/ViewRectManager.h"
#include "viewrect/output/ViewRectPrinter.h"

void RegisterViewRectOutputs() {
    RegisterViewRectOutputMaker(vr_print, [](const TViewRectOutputSource& s) -> std::shared_ptr<CViewRectOutput> {
        // Printing writes no files, so the source's folder is passed on by the other two makers
        // alone.
        return std::make_shared<CViewRectPrinter>(s.database, s.device, s.kernel, s.drawingPath);
    });
    RegisterViewRectOutputMaker(vr_topdf, [](const TViewRectOutputSource& s) -> std::shared_ptr<CViewRectOutput> {
        return std::make_shared<CViewRectToPdfExporter>(s.database, s.device, s.kernel, s.drawingPath, s.folder);
    });
    RegisterViewRectOutputMaker(vr_toimg, [](const TViewRectOutputSource& s) -> std::shared_ptr<CViewRectOutput> {
        return std::make_shared<CViewRectToImageExporter>(s.database, s.device, s.kernel, s.drawingPath, s.folder);
    });
}
