/*
 * Answers a device's questions on lineweights, plot styles and text quality from the database's
 * settings and the loaded plot style table, with fixed defaults where either is absent.
 * plotStyleType picks the mode, and the two plotStyle overloads serve its by-colour and by-name
 * cases.
 */
#include "kit/gi/GiContextForDbDatabase.h"

#include <algorithm>

#include "kit/db/DbDictionary.h"

ODRX_CONS_DEFINE_MEMBERS(OdGiContextForDbDatabase, OdRxObject)

bool OdGiContextForDbDatabase::isLineWeightDisplayOn() const {
    // Any negative mode defers to the database; with no database either, display is off.
    if (m_lwMode >= 0)
        return m_lwMode != 0;
    return m_db && m_db->getLWDISPLAY();
}

void OdGiContext::plotStyle(int, OdPsPlotStyleData& data) const {
    data = OdPsPlotStyleData();
}

void OdGiContext::plotStyle(const OdDbObjectId&, OdPsPlotStyleData& data) const {
    data = OdPsPlotStyleData();
}

unsigned OdGiContext::lineWeightConfiguration(LineWeightStyle kind) const {
    switch (kind) {
        case kPointLineWeight:
            return 1;
        case kLineCapStyle:
        case kLineJoinStyle:
            return 2;
    }
    return 0;
}

OdGiContext::PStyleType OdGiContextForDbDatabase::plotStyleType() const {
    if (!m_psTable)
        return kPsNone;
    // The drawing's mode outranks the table's kind, which decides only when there is no database.
    bool byColor = m_db ? m_db->getPSTYLEMODE() : m_psTable->isAciTableAvailable();
    return byColor ? kPsByColor : kPsByName;
}

void OdGiContextForDbDatabase::plotStyle(int penNumber, OdPsPlotStyleData& data) const {
    data = OdPsPlotStyleData();
    if (m_psTable)
        m_psTable->styleOfColor(penNumber, data);
}

void OdGiContextForDbDatabase::plotStyle(const OdDbObjectId& nameId, OdPsPlotStyleData& data) const {
    data = OdPsPlotStyleData();
    if (!m_psTable)
        return;
    // Stays "Normal" for a null id, no database, no dictionary, or an id the dictionary cannot
    // name.
    OdString name = L"Normal";
    if (!nameId.isNull() && m_db)
        if (OdDbDictionaryPtr dict = OdDbDictionary::cast(m_db->getPlotStyleNameDictionaryId().openObject())) {
            OdString found = dict->nameAt(nameId);
            if (!found.isEmpty())
                name = found;
        }
    m_psTable->styleOfName(name, data);
}

unsigned OdGiContextForDbDatabase::textQuality() const {
    // Clamped before the cast, since -1 would become 4294967295.
    return m_db ? unsigned(std::max(0, m_db->getTEXTQLTY())) : 50;
}
