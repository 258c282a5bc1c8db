/*
 * Picks the plot style kind a drawing is exported with and recolours single colour values for the
 * picture. The context decides from two switches set on it from outside, while the converter works
 * from its two constructor arguments and keeps nothing between calls.
 */
#include "output/C2IContextForDbDatabase.h"

#include "kit/runtime/OdError.h"

ODRX_DEFINE_RTTI_MEMBERS_(CC2IContextForDbDatabase, OdGiContextForDbDatabase, L"CC2IContextForDbDatabase", L"",
                          L"", &CC2IContextForDbDatabase::pseudoConstructor)

OdRxObjectPtr CC2IContextForDbDatabase::pseudoConstructor() {
    return OdRxObjectPtr(ODRX_NEW_OBJECT_(CC2IContextForDbDatabase));
}

// Through the registration, as the kit makes its contexts: without it the kit's error 255.
OdSmartPtr<CC2IContextForDbDatabase> CC2IContextForDbDatabase::createObject() {
    return odrxCreateObjectAs<CC2IContextForDbDatabase>(L"CC2IContextForDbDatabase");
}

OdGiContext::PStyleType CC2IContextForDbDatabase::plotStyleType() const {
    const int on = isPlotGeneration() ? m_plotPlotStyles : m_showPlotStyles;
    if (!on)
        return kPsNone;
    // A context without a database counts as a drawing that uses named styles.
    OdDbDatabase* db = getDatabase();
    return db && db->getPSTYLEMODE() ? kPsByColor : kPsByName;
}

ODCOLORREF C2IColorConversionCallback::Convert(ODCOLORREF c) const {
    const ODCOLORREF flags = c & 0xFF000000u;
    if (m_mode == 1) {
        // Red is the low byte and blue the third. The weights add up to 0.9999 and the sum is cut,
        // not rounded, so pure white (255, 255, 255) gives 254.97 and becomes grey 254.
        const double r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        const ODCOLORREF grey = ODCOLORREF(0.2989 * r + 0.587 * g + 0.114 * b) & 0xFF;
        return flags | grey | grey << 8 | grey << 16;
    }
    if (m_mode == 2)
        return flags | (m_whiteBackground ? 0u : 0xFFFFFFu);
    return c;
}
