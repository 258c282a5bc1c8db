#include "kit/gi/GiContextForDbDatabase.h"

ODRX_CONS_DEFINE_MEMBERS(OdGiContextForDbDatabase, OdRxObject)

bool OdGiContextForDbDatabase::isLineWeightDisplayOn() const {
    if (m_lwMode >= 0)
        return m_lwMode != 0;
    return m_db && m_db->getLWDISPLAY();
}
