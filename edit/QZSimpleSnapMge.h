// The object snap of the compare views, where the user picks a base point on each of two drawings:
// the search and markers of the snap manager without tools, contexts, settings, listeners or grid.
// The compare view binds it to one view at a time and hands it pixel positions itself.
#pragma once

#include "edit/QZSnapManager.h"
#include "platform/core/WinTypes.h"

class CQZSimpleSnapMge : public CQZSnapManager {
public:
    ODRX_DECLARE_MEMBERS(CQZSimpleSnapMge);

    // Detaches from the view it served first; a null computing view leaves it detached.
    void Attach(OdGsViewPtr computingView, OdGsViewPtr markerView, OdGsModelPtr model);
    void Detach();
    // The snap point while one is kept, else the device point as a world point of the view (z = 0).
    OdGePoint3d GetSnapPoint(POINT device, OdGsViewPtr view);
    using CQZSnapManager::GetSnapPoint;

    void SetDpi(int dpi) { m_dpi = dpi; }
    int GetDpi() const { return m_dpi; }
    // The marker's half size the compare view sets for a DPI: 6 pixels at 96, scaled and truncated.
    static int MarkerHalfSizeForDpi(int dpi);

    // No listeners and no grid take part here.
    void AddSnapListener(const void*, SnapListenerFn) override {}
    void SetBackgroundGrid(OdGiDrawable*) override {}

protected:
    double SnapDpi() const override { return double(m_dpi); }

private:
    int m_dpi = 96;
};
using CQZSimpleSnapMgePtr = OdSmartPtr<CQZSimpleSnapMge>;
