// An entity that is not (yet) in the drawing, shown in a view as a transient drawable: the previews of
// the markup tools and the moving copies of the edit operations. It draws the entity with its own
// colour, layer, linetype and lineweight.
#pragma once

#include "kit/db/DbEntity.h"
#include "kit/gi/GiDrawable.h"

class CTransientEntity : public OdGiDrawable {
public:
    ODRX_DECLARE_MEMBERS(CTransientEntity);
    CTransientEntity() = default;

    static OdSmartPtr<CTransientEntity> Make(OdDbEntityPtr entity);
    const OdDbEntityPtr& GetEntity() const { return m_entity; }

    bool worldDraw(OdGiWorldDraw* wd) const override;

private:
    OdDbEntityPtr m_entity;
};
using CTransientEntityPtr = OdSmartPtr<CTransientEntity>;
