// A kit view in its interactivity mode (fast, coarser frames) for the length of a drag or a zoom
// burst; afterwards the view's earlier state comes back and its device draws a full frame again.
#pragma once

#include "kit/gs/GsView.h"
#include "kit/runtime/RxVariantValue.h"

class CViewInteractivityMode {
public:
    // enable: a boolean variant, frameRate: a double variant; either may be null.
    CViewInteractivityMode(OdRxVariantValue enable, OdRxVariantValue frameRate, OdGsView* view);
    ~CViewInteractivityMode();
    CViewInteractivityMode(const CViewInteractivityMode&) = delete;
    CViewInteractivityMode& operator=(const CViewInteractivityMode&) = delete;

    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
    OdGsView* m_view = nullptr;
    double m_savedFrameRate = 0;
    bool m_wasInteractive = false;
};
