// A scoped highlight of one entity: made through MakeEntityHighlightAuto, it keeps the entity
// highlighted for as long as any owner holds it. The manager counts per id, so scopes may nest.
#pragma once

#include <memory>

#include "kit/db/DbObjectId.h"
#include "kithost/CadEntityHighlightMge.h"

class CCadEntityHighlightMge;

class CCadEntityHighlightAuto {
public:
    CCadEntityHighlightAuto(const OdDbObjectId& id, std::shared_ptr<CCadEntityHighlightMge> manager);
    ~CCadEntityHighlightAuto();
    CCadEntityHighlightAuto(const CCadEntityHighlightAuto&) = delete;
    CCadEntityHighlightAuto& operator=(const CCadEntityHighlightAuto&) = delete;

    const OdDbObjectId& GetId() const { return m_id; }

private:
    OdDbObjectId m_id;
    std::shared_ptr<CCadEntityHighlightMge> m_manager;
};

// Highlights the id through the manager and answers the scope; without a manager nothing is lit and the
// scope only keeps the id.
std::shared_ptr<CCadEntityHighlightAuto> MakeEntityHighlightAuto(
    const OdDbObjectId& id, std::shared_ptr<CCadEntityHighlightMge> manager);
