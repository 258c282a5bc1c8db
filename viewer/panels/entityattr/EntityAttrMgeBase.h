// The attribute managers: CEntityAttrMgeBase is what the panel asks (counts, the property trees, the
// distinct values of the common properties and their writes); CSameTypeEntAttrMgeBase holds the
// records of entities of one type and is the base of every per-type manager.
//
// The panel's rows and queued callbacks hold getters and setters bound to a manager, not the manager:
// every bound call goes through a reference by the manager's serial number, which no later manager
// gets again, so a call that outlives its manager does nothing even when a new manager took its
// address.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kithost/QZDatabaseReactor.h"
#include "measure/CustomEntityType.h"
#include "view/EntityAttrHooks.h"
#include "viewer/panels/entityattr/EntityAttrBase.h"

class CEntityAttrMgeBase;

// Whether the manager of that serial number still lives.
bool IsEntityAttrMgeAlive(std::uint64_t serial);

// A manager as a bound call reaches it: null once that manager is gone.
class TEntityAttrMgeRef {
public:
    TEntityAttrMgeRef() = default;
    explicit TEntityAttrMgeRef(CEntityAttrMgeBase* manager);
    CEntityAttrMgeBase* Get() const;
    template <class T>
    T* As() const {
        return dynamic_cast<T*>(Get());
    }

private:
    CEntityAttrMgeBase* m_manager = nullptr;
    std::uint64_t m_serial = 0;
};

using EntityAttrRefreshCallback = std::function<void()>;

class CEntityAttrMgeBase : public IEntityAttrMge {
public:
    CEntityAttrMgeBase();
    ~CEntityAttrMgeBase() override;
    CEntityAttrMgeBase(const CEntityAttrMgeBase&) = delete;
    CEntityAttrMgeBase& operator=(const CEntityAttrMgeBase&) = delete;

    std::uint64_t GetSerial() const { return m_serial; }
    TEntityAttrMgeRef Ref() { return TEntityAttrMgeRef(this); }
    int GetMode() const { return m_mode; }

    void SetMode(int mode) override { m_mode = mode; }
    virtual void SetAttrEventCallback(EntityAttrEventCallback) {}
    virtual void SetRefreshCallback(EntityAttrRefreshCallback) {}
    int AddEntities(const std::vector<OdDbObjectId>& ids) override = 0;
    void RemoveEntities(const std::vector<OdDbObjectId>& ids) override = 0;
    virtual int AddEntity(OdDbObjectId id, std::shared_ptr<CCustomEntityTypeBase> custom) = 0;
    virtual void RemoveEntity(OdDbObjectId id) = 0;
    virtual void GetEntityAttrData(std::vector<std::shared_ptr<TEntityAttrData>>& list) = 0;
    int GetEntityCount() override = 0;

    virtual void GetColors(std::vector<OdCmColor>& list) = 0;
    virtual void GetLinetypes(std::vector<OdDbObjectId>& list) = 0;
    virtual void GetLineWeights(std::vector<OdDb::LineWeight>& list) = 0;
    virtual void GetLayers(std::vector<OdDbObjectId>& list) = 0;
    virtual void GetLinetypeScales(std::vector<double>& list) = 0;
    virtual void SetColor(const OdCmColor& color) = 0;
    virtual void SetLinetype(const OdDbObjectId& id) = 0;
    virtual void SetLineWeight(OdDb::LineWeight weight) = 0;
    virtual void SetLayer(const OdDbObjectId& id) = 0;
    virtual void SetLinetypeScale(double scale) = 0;

protected:
    // The group "常规属性" with its five fields bound to this manager's common getters and setters;
    // the layer's setter only when the mode lets the layer be edited.
    std::shared_ptr<TEntityAttrGroupData> MakeCommonGroup();

    int m_mode = 1;

private:
    std::uint64_t m_serial = 0;
};

void AddDistinctColor(std::vector<OdCmColor>& list, const OdCmColor& color);
void AddDistinctObjectId(std::vector<OdDbObjectId>& list, const OdDbObjectId& id);
void AddDistinctString(std::vector<CString>& list, const CString& text);

// A field whose getter and setter call members of the manager through its reference.
template <class CB, class Mge, class Value, class Arg>
std::shared_ptr<CB> BindAttrCB(Mge* manager, void (Mge::*getter)(std::vector<Value>&),
                               void (Mge::*setter)(Arg), bool withSetter = true) {
    auto cb = std::make_shared<CB>();
    const TEntityAttrMgeRef ref(manager);
    cb->getter = [ref, getter](std::vector<Value>& list) {
        if (Mge* m = ref.As<Mge>()) {
            (m->*getter)(list);
        }
    };
    if (withSetter) {
        cb->setter = [ref, setter](Arg value) {
            if (Mge* m = ref.As<Mge>()) {
                (m->*setter)(value);
            }
        };
    }
    return cb;
}

class CSameTypeEntAttrMgeBase : public CEntityAttrMgeBase {
public:
    // With watchReactor the manager hears of later changes of its entities through the program's
    // object reactor.
    explicit CSameTypeEntAttrMgeBase(bool watchReactor = false);
    ~CSameTypeEntAttrMgeBase() override;

    void SetAttrEventCallback(EntityAttrEventCallback callback) override {
        m_eventCallback = std::move(callback);
    }
    int AddEntities(const std::vector<OdDbObjectId>&) override { return 0; }
    void RemoveEntities(const std::vector<OdDbObjectId>&) override {}
    int AddEntity(OdDbObjectId id, std::shared_ptr<CCustomEntityTypeBase> custom) override;
    void RemoveEntity(OdDbObjectId id) override;
    void GetEntityAttrData(std::vector<std::shared_ptr<TEntityAttrData>>& list) override;
    int GetEntityCount() override { return int(m_records.size()); }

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

    // The per-type hooks.
    virtual std::shared_ptr<CEntityAttrBase> CreateEntityAttr(OdDbEntityPtr entity,
                                                              std::shared_ptr<CCustomEntityTypeBase> custom);
    virtual void OnEntityRemoved(OdDbObjectId id) { (void)id; }
    virtual void OnEntityModified(std::shared_ptr<CEntityAttrBase> record, QZObjectRactorType type) {
        (void)record;
        (void)type;
    }
    virtual std::shared_ptr<TEntityAttrData> GetTypeAttrData();
    virtual void AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) { (void)groups; }

    const std::vector<std::shared_ptr<CEntityAttrBase>>& Records() const { return m_records; }

protected:
    void OnObjectReactor(const OdDbObject* object, QZObjectRactorType type);

    std::vector<std::shared_ptr<CEntityAttrBase>> m_records;
    EntityAttrEventCallback m_eventCallback;
    CQZObjectRactorPtr m_reactor;
};
