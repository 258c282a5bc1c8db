/*
 * Turns the two corners of a picked window, given in world coordinates, into a record in the
 * view's eye coordinates, together with the view's transforms as they stand at the call.
 */
#include "view/ExportTextRegion.h"

#include <utility>

#include "kit/gs/GsView.h"
#include "view/CadViewWndBase.h"

std::shared_ptr<TExportTextSelectRect> MakeExportTextRegion(const OdGsView* view,
                                                            const TSelectedWindowRect& picked) {
    if (!view) {
        return nullptr;
    }
    auto region = std::make_shared<TExportTextSelectRect>();
    region->worldToEye = view->viewingMatrix();
    // The inverse takes an eye point back to world first, then the view's own matrix takes it to
    // the device.
    region->eyeToDevice = view->worldToDeviceMatrix() * region->worldToEye.inverse();
    OdGePoint3d first = picked.first;
    OdGePoint3d second = picked.second;
    first.transformBy(region->worldToEye);
    second.transformBy(region->worldToEye);
    if (first.x == second.x || first.y == second.y) {
        return nullptr;
    }
    if (first.x > second.x) {
        std::swap(first.x, second.x);
    }
    // Corners (5, 1) and (2, 8) end as (2, 8) and (5, 1): x and y are swapped independently.
    if (first.y < second.y) {
        std::swap(first.y, second.y);
    }
    region->topLeft = first;
    region->bottomRight = second;
    return region;
}
