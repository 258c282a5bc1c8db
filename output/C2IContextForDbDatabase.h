// The drawing context and the colour converter of the image export: plot styles as the exported
// layout plots them, and colours made grey or black and white for the picture.
#pragma once

#include "kit/gi/GiContextForDbDatabase.h"

class CC2IContextForDbDatabase : public OdGiContextForDbDatabase {
    ODRX_DECLARE_MEMBERS(CC2IContextForDbDatabase);

public:
    CC2IContextForDbDatabase() = default;
    // None unless the switch that counts is on (plot plot-styles while generating a plot, else show
    // plot-styles); then by colour for a colour-dependent drawing, else by name.
    PStyleType plotStyleType() const override;

    int m_plotPlotStyles = 0;
    int m_showPlotStyles = 0;
};
using CC2IContextForDbDatabasePtr = OdSmartPtr<CC2IContextForDbDatabase>;

// mode 1 grey, 2 black and white (black on a white background, white on any other); else unchanged.
// The flag byte above the colour is kept.
class C2IColorConversionCallback : public OdColorConverterCallback {
public:
    C2IColorConversionCallback(int mode, int whiteBackground) : m_mode(mode), m_whiteBackground(whiteBackground) {}
    ODCOLORREF convert(ODCOLORREF c) const override { return Convert(c); }
    ODCOLORREF Convert(ODCOLORREF c) const;
    // Background colours stay as they are.
    bool convertBackgroundColors() const { return false; }

private:
    int m_mode;
    int m_whiteBackground;
};
