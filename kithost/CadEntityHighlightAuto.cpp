/*
 * Ties one hold on an entity's highlight to the lifetime of an object: the constructor takes the
 * hold, the destructor gives it back, and the shared pointer keeps the manager alive until then.
 */
#include "kithost/CadEntityHighlightAuto.h"

#include "kithost/CadEntityHighlightMge.h"

CCadEntityHighlightAuto::CCadEntityHighlightAuto(const OdDbObjectId& id,
                                                 std::shared_ptr<CCadEntityHighlightMge> manager)
    : m_id(id), m_manager(std::move(manager)) {
    if (m_manager) {
        m_manager->AddHighlight(m_id);
    }
}

CCadEntityHighlightAuto::~CCadEntityHighlightAuto() {
    if (m_manager) {
        m_manager->RemoveHighlight(m_id);
    }
}

std::shared_ptr<CCadEntityHighlightAuto> MakeEntityHighlightAuto(
    const OdDbObjectId& id, std::shared_ptr<CCadEntityHighlightMge> manager) {
    return std::make_shared<CCadEntityHighlightAuto>(id, std::move(manager));
}
