// The manager the properties panel talks to: it takes the selected entities in batches, reads the
// program's own annotation record of block references, sorts every entity into a per-type manager
// (made as new types appear), offers one type entry per manager and "全部" over all of them, passes the
// managers' events on to the panel and writes the common properties to every entity at once.
// CNormalEntAttrMge holds the entities no typed manager takes.
#pragma once

#include <memory>
#include <vector>

#include "viewer/panels/entityattr/EntityAttrMgeBase.h"

// A per-type manager's factory: the new manager holding the entity, or null when the entity (with its
// annotation record) is not of that manager's type.
using EntityAttrChildFactory = std::shared_ptr<CEntityAttrMgeBase> (*)(
    OdDbEntityPtr entity, std::shared_ptr<CCustomEntityTypeBase> custom, EntityAttrEventCallback callback);

struct TEntityAttrFactoryRow {
    const wchar_t* manager;
    EntityAttrChildFactory create;
};

// The factories in the order they are asked; rows whose manager is not part of the program yet have
// no function and are passed over, so their entities reach the fallbacks.
const std::vector<TEntityAttrFactoryRow>& EntityAttrChildFactories();

class CAllEntityAttrMge : public CEntityAttrMgeBase {
public:
    CAllEntityAttrMge() = default;
    ~CAllEntityAttrMge() override;

    void SetMode(int mode) override;
    void SetAttrEventCallback(EntityAttrEventCallback callback) override {
        m_eventCallback = std::move(callback);
    }
    void SetRefreshCallback(EntityAttrRefreshCallback callback) override {
        m_refreshCallback = std::move(callback);
    }
    int AddEntities(const std::vector<OdDbObjectId>& ids) override;
    void RemoveEntities(const std::vector<OdDbObjectId>& ids) override;
    int AddEntity(OdDbObjectId id, std::shared_ptr<CCustomEntityTypeBase> custom) override;
    void RemoveEntity(OdDbObjectId id) override;
    void GetEntityAttrData(std::vector<std::shared_ptr<TEntityAttrData>>& list) override;
    int GetEntityCount() override;

    void GetColors(std::vector<OdCmColor>& list) override;
    void GetLinetypes(std::vector<OdDbObjectId>& list) override;
    void GetLineWeights(std::vector<OdDb::LineWeight>& list) override;
    void GetLayers(std::vector<OdDbObjectId>& list) override;
    void GetLinetypeScales(std::vector<double>& list) override;
    void SetColor(const OdCmColor& color) override;
    void SetLinetype(const OdDbObjectId& id) override;
    void SetLineWeight(OdDb::LineWeight weight) override;
    void SetLayer(const OdDbObjectId& id) override;
    void SetLinetypeScale(double scale) override;

    void OnChildEvent(EntityAttrEvent event, OdDbEntityPtr entity,
                      std::shared_ptr<CEntAttrEventBaseParam> param);
    std::shared_ptr<CEntityAttrMgeBase> CreateChildManager(OdDbEntityPtr entity,
                                                           std::shared_ptr<CCustomEntityTypeBase> custom);

    const std::vector<std::shared_ptr<CEntityAttrMgeBase>>& Children() const { return m_children; }
    bool HasRefreshCallback() const { return bool(m_refreshCallback); }
    bool HasAttrEventCallback() const { return bool(m_eventCallback); }

private:
    template <class Fn>
    void EachChild(Fn fn);

    std::vector<std::shared_ptr<CEntityAttrMgeBase>> m_children;
    int m_batch = 1;
    EntityAttrRefreshCallback m_refreshCallback;
    EntityAttrEventCallback m_eventCallback;
};

class CNormalEntAttrMge : public CSameTypeEntAttrMgeBase {
public:
    std::shared_ptr<CEntityAttrBase> CreateEntityAttr(OdDbEntityPtr entity,
                                                      std::shared_ptr<CCustomEntityTypeBase> custom) override;
    std::shared_ptr<TEntityAttrData> GetTypeAttrData() override;
};

// The annotation record in the XData of a block reference's block; null for any other entity or
// shape of XData.
std::shared_ptr<CCustomEntityTypeBase> ReadCustomEntityType(const OdDbEntity* entity);
