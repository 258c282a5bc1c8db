/*
 * Draws the held entity through odGiDrawDbEntity. With no entity, or a draw context that is not an
 * OdGiDbVectorizer, worldDraw draws nothing and still returns true.
 */
#include "edit/input/TransientEntity.h"

#include "kit/gi/GiVectorizer.h"

// Made directly (never by name), so the class needs no registration.
ODRX_CONS_DEFINE_MEMBERS(CTransientEntity, OdGiDrawable)

OdSmartPtr<CTransientEntity> CTransientEntity::Make(OdDbEntityPtr entity) {
    OdSmartPtr<CTransientEntity> drawable = createObject();
    drawable->m_entity = std::move(entity);
    return drawable;
}

bool CTransientEntity::worldDraw(OdGiWorldDraw* wd) const {
    auto* vectorizer = dynamic_cast<OdGiDbVectorizer*>(wd);
    if (!m_entity || !vectorizer) {
        return true;
    }
    OdGiSubEntityTraits& traits = wd->subEntityTraits();
    // The traits are set before the geometry is drawn, so that it comes out with the entity's own
    // look.
    traits.setLayer(m_entity->layerId());
    traits.setTrueColor(m_entity->color());
    traits.setLineType(m_entity->linetypeId());
    traits.setLineWeight(m_entity->lineWeight());
    traits.setLineTypeScale(m_entity->linetypeScale());
    odGiDrawDbEntity(m_entity.get(), vectorizer);
    return true;
}
