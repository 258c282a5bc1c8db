/*
 * Defines the snap interface's kit class members and switches an entry's highlight by creating or
 * releasing the highlight object the entry holds.
 */
#include "view/SnapManager.h"

ODRX_NO_CONS_DEFINE_MEMBERS(IQZSnapManager, OdRxObject)

void CQZSMSnapEntry::SetHighlight(int on) {
    if (!entity || (transform && containers.empty())) {
        return;
    }
    if (!on) {
        highlight.reset();
        return;
    }
    if (highlight) {
        return;
    }
    const OdDbEntityPtr& target = containers.empty() ? entity : containers.front();
    highlight = std::make_shared<CCadEntityHighlightAuto>(target->objectId(), highlightMge);
}
