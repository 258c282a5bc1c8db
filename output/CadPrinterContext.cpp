/*
 * Answers the kit's questions while a page or preview is drawn: which plot styles apply, how fine
 * text is, how points, caps and joins are treated, and whether to stop. Most answers come from
 * public fields that the creator fills in. LoadPlotStyleTable copies the layout's two switches, on
 * which plotStyleType depends, so it has to run before drawing starts.
 */
#include "output/CadPrinterContext.h"

#include <algorithm>

#include "kit/db/DbHostAppServices.h"

ODRX_DEFINE_MEMBERS2(CCPContextForDbDatabase, OdGiContextForDbDatabase, L"CCPContextForDbDatabase", L"", L"")

unsigned CCPContextForDbDatabase::textQuality() const {
    return std::max(75u, OdGiContextForDbDatabase::textQuality());
}

unsigned CCPContextForDbDatabase::lineWeightConfiguration(LineWeightStyle kind) const {
    switch (kind) {
        case kPointLineWeight:
            return pointLineweight ? 1 : 0;
        case kLineCapStyle:
            return static_cast<unsigned>(lineCapStyle);
        case kLineJoinStyle:
            return static_cast<unsigned>(lineJoinStyle);
    }
    return 0;
}

bool CCPContextForDbDatabase::regenAbort() const {
    return abortFlag && abortFlag->load() != 0;
}

OdGiContext::PStyleType CCPContextForDbDatabase::plotStyleType() const {
    if (!StylesWanted()) {
        return kPsNone;
    }
    OdDbDatabase* db = getDatabase();
    return db && db->getPSTYLEMODE() ? kPsByColor : kPsByName;
}

void CCPContextForDbDatabase::plotStyle(const OdDbObjectId& nameId, OdPsPlotStyleData& data) const {
    OdGiContextForDbDatabase::plotStyle(nameId, data);
    // The base class fills the data first; the extra bit is then added, so the style's other
    // policy bits survive.
    if (grayscale) {
        data.setColorPolicy(data.colorPolicy() | 2);
    }
}

void CCPContextForDbDatabase::LoadPlotStyleTable(const OdDbLayout* layout) {
    if (!layout || getPlotStyleTable()) {
        return;
    }
    plotPlotStyles = layout->hasFlag(OdDbPlotSettings::kPlotPlotStyles);
    showPlotStyles = layout->hasFlag(OdDbPlotSettings::kShowPlotStyles);
    const OdString sheet = layout->getCurrentStyleSheet();
    OdDbDatabase* db = getDatabase();
    // The switches must be copied before this test, since StylesWanted reads them.
    if (!StylesWanted() || sheet.isEmpty() || !db || !db->appServices()) {
        return;
    }
    const OdString path = db->appServices()->findFile(sheet, db);
    if (path.isEmpty()) {
        return;
    }
    OdPsPlotStyleTablePtr table = OdPsPlotStyleTable::createObject();
    if (table->loadFile(path) == eOk) {
        loadPlotStyleTable(table.get());
    }
}
