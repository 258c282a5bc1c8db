/*
 * Binds the inherited snap search to one view pair and turns pixel positions into world points
 * when no snap is kept.
 */
#include "edit/QZSimpleSnapMge.h"

#include "kithost/KitViewHelpers.h"

ODRX_CONS_DEFINE_MEMBERS(CQZSimpleSnapMge, CQZSnapManager)

void CQZSimpleSnapMge::Attach(OdGsViewPtr computingView, OdGsViewPtr markerView, OdGsModelPtr model) {
    ActivateSnapContext(computingView, markerView, model, nullptr);
}

void CQZSimpleSnapMge::Detach() {
    DeactivateSnapContext();
}

OdGePoint3d CQZSimpleSnapMge::GetSnapPoint(POINT device, OdGsViewPtr view) {
    const OdGePoint3d kept = GetKeptSnapPoint();
    // The range excludes 0, a cleared snap, and 100, the reset kind.
    if (IsActive() && GetSnapKind() >= 1 && GetSnapKind() <= 99) {
        return kept;
    }
    if (view.isNull()) {
        return OdGePoint3d(0, 0, 0);
    }
    OdGePoint3d world = DeviceToWorld(view.get(), OdGePoint3d(device.x, device.y, 0));
    world.z = 0;
    return world;
}

int CQZSimpleSnapMge::MarkerHalfSizeForDpi(int dpi) {
    // At 120 DPI the 7.5 becomes 7.
    return dpi == 96 ? 6 : int(6.0 * dpi / 96.0);
}
