#include "viewer/panels/entityattr/EntityAttrBase.h"

#include <cmath>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kithost/KitDebugLog.h"

namespace {

std::function<void()>& UndoStartProbe() {
    static std::function<void()> probe;
    return probe;
}

OdString ClassNameOf(const OdDbEntity* entity) {
    return entity && entity->isA() ? entity->isA()->name() : OdString();
}

}  // namespace

namespace entityattr_test {
void SetUndoStartProbe(std::function<void()> probe) {
    UndoStartProbe() = std::move(probe);
}
}  // namespace entityattr_test

bool EntityAttrRealsEqual(double a, double b) {
    return std::fabs(a - b) <= kEntityAttrRealTolerance;
}

OdDbEntityPtr OpenEntityForWrite(const OdDbObjectId& id) {
    try {
        return OdDbEntity::cast(id.safeOpenObject(OdDb::kForWrite).get());
    } catch (const OdError& e) {
        LogDebug(L"Open entity error for modify:[%s]", e.description().c_str());
    } catch (...) {
        LogDebug(L"Open entity error for modify: Unknown exception is caught...");
    }
    return OdDbEntityPtr();
}

CEntityAttrBase::CEntityAttrBase(const OdDbObjectId& id, EntityAttrEventCallback callback)
    : m_objectId(id), m_callback(std::move(callback)) {
    OdDbEntityPtr entity = OdDbEntity::cast(id.safeOpenObject().get());
    if (!entity) {
        throw OdError(eNotThatKindOfClass);
    }
    ReadCommonFrom(entity.get());
}

void CEntityAttrBase::ReadCommonFrom(const OdDbEntity* entity) {
    m_color = entity->color();
    m_linetype = entity->linetypeId();
    m_lineWeight = entity->lineWeight();
    m_layer = entity->layerId();
    m_linetypeScale = entity->linetypeScale();
}

void CEntityAttrBase::RereadCommon() {
    // An erased entity still holds what the drawing last had for it.
    if (OdDbEntityPtr entity = OdDbEntity::cast(m_objectId.openObject(OdDb::kForRead, true).get())) {
        ReadCommonFrom(entity.get());
        ReadOwnFrom(entity.get());
    }
}

void CEntityAttrBase::NotifyEntityUpdated(OdDbEntityPtr entity, int value) {
    if (m_callback) {
        m_callback(EntityUpdated, entity, std::make_shared<CEntAttrEventBaseParam>(std::int64_t(value)));
    }
}

bool CEntityAttrBase::WriteEntity(const std::function<void(OdDbEntity*)>& apply, int updatedValue,
                                  const OdRxClass* kind) {
    OdDbEntityPtr entity = OpenEntityForWrite(m_objectId);
    if (!entity || (kind && !entity->isKindOf(kind))) {
        RereadCommon();
        return false;
    }
    OdDbDatabase* db = entity->database();
    // The undo switch goes back as it was found, so the tools after this write still record.
    const bool wasDisabled = db && db->isUndoRecordingDisabled();
    bool inTransaction = false;
    bool written = false;
    try {
        if (db) {
            db->disableUndoRecording(false);
            if (UndoStartProbe()) {
                UndoStartProbe()();
            }
            db->startUndoRecord();
            // The write's own changes, so a failure takes back exactly them and never an earlier step.
            db->startTransaction();
            inTransaction = true;
        }
        apply(entity.get());
        if (m_callback) {
            m_callback(AttrModified, entity, nullptr);
        }
        if (inTransaction) {
            inTransaction = false;
            db->endTransaction();
        }
        written = true;
    } catch (const OdError& e) {
        LogDebug(L"Change entity attr error:name:%s[%s]", ClassNameOf(entity.get()).c_str(), e.description().c_str());
    } catch (...) {
        LogDebug(L"Change entity attr error:name:%s: Unknown exception is caught...", ClassNameOf(entity.get()).c_str());
    }
    if (inTransaction) {
        db->abortTransaction();
    }
    if (db) {
        db->disableUndoRecording(wasDisabled);
    }
    if (!written) {
        ReadCommonFrom(entity.get());
        ReadOwnFrom(entity.get());
    }
    NotifyEntityUpdated(entity, updatedValue);
    return written;
}

void CEntityAttrBase::SetColor(const OdCmColor& color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    WriteEntity([value = m_color](OdDbEntity* e) { e->setColor(value); }, 0);
}

void CEntityAttrBase::SetLinetype(const OdDbObjectId& id) {
    if (id == m_linetype) {
        return;
    }
    m_linetype = id;
    WriteEntity([id](OdDbEntity* e) { e->setLinetype(id); }, 1);
}

void CEntityAttrBase::SetLineWeight(OdDb::LineWeight weight) {
    if (weight == m_lineWeight) {
        return;
    }
    m_lineWeight = weight;
    WriteEntity([weight](OdDbEntity* e) { e->setLineWeight(weight); }, 1);
}

void CEntityAttrBase::SetLayer(const OdDbObjectId& id) {
    if (id == m_layer) {
        return;
    }
    m_layer = id;
    WriteEntity(
        [id](OdDbEntity* e) {
            // Entities never go onto a layer the user cannot see in the layer lists.
            OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(id.safeOpenObject().get());
            if (!layer) {
                throw OdError(eNotThatKindOfClass);
            }
            if (layer->isHidden()) {
                throw OdError(eInvalidInput);
            }
            e->setLayer(id);
        },
        0);
}

void CEntityAttrBase::SetLinetypeScale(double scale) {
    if (EntityAttrRealsEqual(scale, m_linetypeScale)) {
        return;
    }
    m_linetypeScale = scale;
    WriteEntity([scale](OdDbEntity* e) { e->setLinetypeScale(scale); }, 1);
}
