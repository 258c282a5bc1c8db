// The drawing context of print pages and previews: plot styles as the layout's page setup asks for
// them (grey for a monochrome printer), text no coarser than the printer can show, lineweights of
// points by the print's switch, and the print's cancel flag as the kit's abort request.
#pragma once

#include <atomic>

#include "kit/db/DbLayout.h"
#include "kit/gi/GiContextForDbDatabase.h"

class CCPContextForDbDatabase : public OdGiContextForDbDatabase {
    ODRX_DECLARE_MEMBERS(CCPContextForDbDatabase);

public:
    CCPContextForDbDatabase() = default;

    unsigned textQuality() const override;
    unsigned lineWeightConfiguration(LineWeightStyle kind) const override;
    bool regenAbort() const override;
    PStyleType plotStyleType() const override;
    void plotStyle(const OdDbObjectId& nameId, OdPsPlotStyleData& data) const override;
    using OdGiContextForDbDatabase::plotStyle;

    // Takes the layout's plot-style switches and, when they ask for styles, its style sheet.
    void LoadPlotStyleTable(const OdDbLayout* layout);

    int grayscale = 0;
    bool plotPlotStyles = false;
    bool showPlotStyles = false;
    bool pointLineweight = true;
    int lineCapStyle = 2;
    int lineJoinStyle = 2;
    const std::atomic<int>* abortFlag = nullptr;

private:
    bool StylesWanted() const { return isPlotGeneration() ? plotPlotStyles : showPlotStyles; }
};
using CCPContextForDbDatabasePtr = OdSmartPtr<CCPContextForDbDatabase>;
