#include "kithost/GsModelByDeviation.h"

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/runtime/OdError.h"

namespace {

constexpr double kPointTolerance = 1e-10;

OdGeExtents3d EmptyExtents() {
    return OdGeExtents3d(OdGePoint3d(1e20, 1e20, 1e20), OdGePoint3d(-1e20, -1e20, -1e20));
}

// Opens for read; null for an object that is gone (erased or never there), which is simply passed by.
OdDbObjectPtr OpenForRead(const OdDbObjectId& id) {
    if (id.isNull() || id.isErased()) {
        return OdDbObjectPtr();
    }
    try {
        return id.openObject(OdDb::kForRead);
    } catch (const OdError&) {
        return OdDbObjectPtr();
    }
}

}  // namespace

bool HasGraphicsNode(const OdDbObject* object) {
    if (!object || !OdDbEntity::cast(object)) {
        return false;
    }
    OdDbBlockTableRecordPtr owner = OdDbBlockTableRecord::cast(OpenForRead(object->ownerId()));
    return owner && owner->isLayout();
}

bool ExtentsMeet(const OdGeExtents3d& e, const OdGeExtents3d& b) {
    const double t = kPointTolerance;
    const OdGePoint3d& en = e.minPoint();
    const OdGePoint3d& ex = e.maxPoint();
    const OdGePoint3d& bn = b.minPoint();
    const OdGePoint3d& bx = b.maxPoint();
    return !(en.x - t > bx.x || en.y - t > bx.y || en.z - t > bx.z || bn.x > ex.x + t || bn.y > ex.y + t ||
             bn.z > ex.z + t);
}

void CEntityByDeviation::Refresh(std::map<OdDbObjectId, int>& refreshed, const MarkGraphicsModified& mark) {
    if (!baseInfo) {
        return;
    }
    if (!baseInfo->graphicsOwner.isNull()) {
        OdDbObjectPtr owner = OpenForRead(baseInfo->graphicsOwner);
        // An owner that is gone is forgotten, and the walk below finds the current one.
        if (owner && HasGraphicsNode(owner.get())) {
            if (!refreshed.count(baseInfo->graphicsOwner)) {
                if (mark) {
                    mark(baseInfo->graphicsOwner);
                }
                refreshed[baseInfo->graphicsOwner] = 0;
            }
            return;
        }
        baseInfo->graphicsOwner = OdDbObjectId();
    }
    std::vector<OdDbObjectId> ids;
    CollectGraphicsOwners(baseInfo->entity, refreshed, ids, mark);
    if (ids.size() == 1) {
        baseInfo->graphicsOwner = ids.front();
    }
}

void CEntityByDeviation::CollectGraphicsOwners(OdDbObjectId id, std::map<OdDbObjectId, int>& refreshed,
                                               std::vector<OdDbObjectId>& ids,
                                               const MarkGraphicsModified& mark) {
    for (int guard = 0; guard < 10000 && !id.isNull(); ++guard) {
        OdDbObjectPtr object = OpenForRead(id);
        if (!object) {
            return;
        }
        if (HasGraphicsNode(object.get())) {
            ids.push_back(id);
            if (!refreshed.count(id)) {
                if (mark) {
                    mark(id);
                }
                refreshed[id] = 0;
            }
            return;
        }
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(object);
        if (!block) {
            id = object->ownerId();
            continue;
        }
        if (block->isLayout()) {
            return;
        }
        OdDbObjectIdArray refs;
        block->getBlockReferenceIds(refs, true, false);
        for (const OdDbObjectId& ref : refs) {
            CollectGraphicsOwners(ref, refreshed, ids, mark);
        }
        return;
    }
}

void CGsModelByDeviation::AddEntity(OdDbEntity* entity, const std::shared_ptr<OdGeMatrix3d>& transform) {
    if (!entity) {
        return;
    }
    auto entry = std::make_shared<CEntityByDeviation>();
    entry->baseInfo = std::make_shared<TEntityByDeviationBaseInfo>();
    entry->baseInfo->entity = entity->objectId();
    entry->key = entries.size();
    entry->extents = EmptyExtents();
    OdGeExtents3d ext;
    if (entity->getGeomExtents(ext) == eOk && ext.isValidExtents()) {
        if (transform) {
            ext.transformBy(*transform);
        }
        entry->extents = ext;
    }
    entries[entry->key] = entry;
}

void CGsModelByDeviation::RemoveEntity(OdDbEntity* entity) {
    if (!entity) {
        return;
    }
    const OdDbObjectId id = entity->objectId();
    // Keys in insertion order, so "the first entry" does not depend on the hash map's order.
    for (std::uint64_t key = 0; key < entries.size(); ++key) {
        auto it = entries.find(key);
        if (it == entries.end() || !it->second || !it->second->baseInfo) {
            continue;
        }
        if (it->second->baseInfo->entity == id) {
            it->second->baseInfo->graphicsOwner = OdDbObjectId();
            it->second.reset();
            break;
        }
    }
    refreshedObjects.erase(id);
}

void CGsModelByDeviation::ResetGraphicsOwners() {
    for (auto& [key, entry] : entries) {
        if (entry && entry->baseInfo) {
            entry->baseInfo->graphicsOwner = OdDbObjectId();
        }
    }
}

void CGsModelByDeviation::MarkAllPending() {
    pendingKeys.clear();
    refreshedObjects.clear();
    for (const auto& [key, entry] : entries) {
        pendingKeys[key] = 0;
    }
}

namespace {

void RefreshPending(CGsModelByDeviation& cache, const OdGeExtents3d& box, const OdGeMatrix3d* worldToEye) {
    if (cache.pendingKeys.empty()) {
        return;
    }
    std::vector<std::uint64_t> done;
    for (const auto& [key, unused] : cache.pendingKeys) {
        auto it = cache.entries.find(key);
        if (it == cache.entries.end() || !it->second) {
            done.push_back(key);
            continue;
        }
        OdGeExtents3d e = it->second->extents;
        if (worldToEye) {
            e.transformBy(*worldToEye);
        }
        if (!ExtentsMeet(e, box)) {
            continue;
        }
        it->second->Refresh(cache.refreshedObjects, cache.markModified);
        done.push_back(key);
    }
    for (std::uint64_t key : done) {
        cache.pendingKeys.erase(key);
    }
}

}  // namespace

void CGsModelByDeviation::RefreshVisible(const OdGeExtents3d& box) {
    RefreshPending(*this, box, nullptr);
}

void CGsModelByDeviation::RefreshVisible(const OdGeExtents3d& box, const OdGeMatrix3d& worldToEye) {
    RefreshPending(*this, box, &worldToEye);
}

void CGsModelByDeviation::AddViewportEntries(const OdGeMatrix3d& modelToPaper,
                                             const OdGeExtents3d& viewportBox,
                                             const OdGeMatrix3d& paperViewing,
                                             CGsModelByDeviation& layout) const {
    for (std::uint64_t key = 0; key < entries.size(); ++key) {
        auto it = entries.find(key);
        if (it == entries.end() || !it->second) {
            continue;
        }
        auto copy = std::make_shared<CEntityByDeviation>();
        copy->baseInfo = it->second->baseInfo;
        copy->key = layout.entries.size();
        copy->extents = it->second->extents;
        copy->extents.transformBy(modelToPaper);
        OdGeExtents3d seen = copy->extents;
        seen.transformBy(paperViewing);
        if (ExtentsMeet(seen, viewportBox)) {
            layout.entries[copy->key] = copy;
        }
    }
}
