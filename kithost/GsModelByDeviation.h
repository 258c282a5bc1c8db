// The OLE objects of a drawing as one layout shows them, so that after a zoom only the ones that come
// into view are generated again; the others wait as pending until they do.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/ge/GeMatrix3d.h"

class OdDbEntity;
class OdDbObject;

// Whether the kit draws the object with a graphics node of its own: an entity straight in a layout's
// block (model space or a paper space); everything below is drawn as part of such an entity.
bool HasGraphicsNode(const OdDbObject* object);
// Tells the graphics that an object must be generated again.
using MarkGraphicsModified = std::function<void(const OdDbObjectId& object)>;

struct TEntityByDeviationBaseInfo {
    OdDbObjectId entity;
    // The first object with a graphics node above the entity; null until found.
    OdDbObjectId graphicsOwner;
};

class CEntityByDeviation {
public:
    std::shared_ptr<TEntityByDeviationBaseInfo> baseInfo;
    std::uint64_t key = 0;
    OdGeExtents3d extents;

    void Refresh(std::map<OdDbObjectId, int>& refreshed, const MarkGraphicsModified& mark);
    static void CollectGraphicsOwners(OdDbObjectId id, std::map<OdDbObjectId, int>& refreshed,
                                      std::vector<OdDbObjectId>& ids, const MarkGraphicsModified& mark);
};

// Whether box e meets box b within the kit's point tolerance.
bool ExtentsMeet(const OdGeExtents3d& e, const OdGeExtents3d& b);

class CGsModelByDeviation {
public:
    std::unordered_map<std::uint64_t, std::shared_ptr<CEntityByDeviation>> entries;
    std::unordered_map<std::uint64_t, int> pendingKeys;
    std::map<OdDbObjectId, int> refreshedObjects;
    // How owners are marked modified; set by the device while the cache is its current one.
    MarkGraphicsModified markModified;

    void AddEntity(OdDbEntity* entity, const std::shared_ptr<OdGeMatrix3d>& transform);
    void RemoveEntity(OdDbEntity* entity);
    void ResetGraphicsOwners();
    void RefreshVisible(const OdGeExtents3d& box);
    void RefreshVisible(const OdGeExtents3d& box, const OdGeMatrix3d& worldToEye);
    void AddViewportEntries(const OdGeMatrix3d& modelToPaper, const OdGeExtents3d& viewportBox,
                            const OdGeMatrix3d& paperViewing, CGsModelByDeviation& layout) const;
    // Every key of the entries becomes pending; the refreshed objects are forgotten.
    void MarkAllPending();
};
