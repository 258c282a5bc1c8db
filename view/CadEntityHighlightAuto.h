// One user's hold on an entity's highlight: the entity lights up when the hold is made and goes dark
// when the last hold on it is let go (the manager counts the holds per entity).
#pragma once

#include <memory>

#include "kit/db/DbObjectId.h"
#include "kithost/CadEntityHighlightMge.h"

class CCadEntityHighlightAuto {
public:
    CCadEntityHighlightAuto(const OdDbObjectId& id, std::shared_ptr<CCadEntityHighlightMge> mge)
        : m_id(id), m_mge(std::move(mge)) {
        if (m_mge) {
            m_mge->AddHighlight(m_id);
        }
    }
    ~CCadEntityHighlightAuto() {
        if (m_mge) {
            m_mge->RemoveHighlight(m_id);
        }
    }
    CCadEntityHighlightAuto(const CCadEntityHighlightAuto&) = delete;
    CCadEntityHighlightAuto& operator=(const CCadEntityHighlightAuto&) = delete;

    const OdDbObjectId& GetId() const { return m_id; }

private:
    OdDbObjectId m_id;
    std::shared_ptr<CCadEntityHighlightMge> m_mge;
};
