// What the per-type managers share: the typed record list beside the base's list, its removal, the
// summing and distinct-value getters over it, the field makers and the factory that makes a manager
// for an entity of its kit class.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "viewer/panels/entityattr/EntityAttrMgeBase.h"

// The factory table's maker every per-type manager declares, and with it the record maker of a manager
// that keeps one record per entity.
#define NP_ENT_ATTR_MGE_CREATE                                                                       \
    static std::shared_ptr<CEntityAttrMgeBase> Create(OdDbEntityPtr entity,                          \
                                                      std::shared_ptr<CCustomEntityTypeBase> custom, \
                                                      EntityAttrEventCallback callback);
#define NP_TYPED_ENT_ATTR_MGE_FACTORY                  \
    NP_ENT_ATTR_MGE_CREATE                             \
    std::shared_ptr<CEntityAttrBase> CreateEntityAttr( \
        OdDbEntityPtr entity, std::shared_ptr<CCustomEntityTypeBase> custom) override;

namespace entityattr_detail {

std::shared_ptr<TEntityAttrFieldData> MakeField(const wchar_t* name, int kind);
std::shared_ptr<TEntityAttrGroupData> MakeGroup(const wchar_t* name,
                                                std::vector<std::shared_ptr<TEntityAttrFieldData>> fields);
// Appends the value unless one within the real tolerance is there already.
void AddDistinctReal(std::vector<double>& list, double value);
// Degrees of an angle in radians and back (π divided first, as the records keep them).
double DegreesOf(double radians);
double RadiansOf(double degrees);

}  // namespace entityattr_detail

template <class Record>
class CTypedEntAttrMge : public CSameTypeEntAttrMgeBase {
public:
    using CSameTypeEntAttrMgeBase::CSameTypeEntAttrMgeBase;

    void OnEntityRemoved(OdDbObjectId id) override {
        auto it = std::find_if(m_typed.begin(), m_typed.end(),
                               [&](const std::shared_ptr<Record>& r) { return r->GetObjectId() == id; });
        if (it != m_typed.end()) {
            m_typed.erase(it);
        }
    }
    const std::vector<std::shared_ptr<Record>>& TypedRecords() const { return m_typed; }

protected:
    std::shared_ptr<CEntityAttrBase> Keep(std::shared_ptr<Record> record) {
        m_typed.push_back(record);
        return record;
    }
    // One value: the sum over the typed records (0 for none).
    template <class Getter>
    void Sum(std::vector<double>& list, Getter get) const {
        double sum = 0;
        for (const auto& r : m_typed) {
            sum += ((*r).*get)();
        }
        list.push_back(sum);
    }
    template <class Getter>
    void Distinct(std::vector<double>& list, Getter get) const {
        for (const auto& r : m_typed) {
            entityattr_detail::AddDistinctReal(list, ((*r).*get)());
        }
    }
    // Calls the record setter on every typed record in order; a write's events may change the list.
    template <class Fn>
    void EachTyped(Fn fn) {
        const std::vector<std::shared_ptr<Record>> held = m_typed;
        for (const auto& r : held) {
            fn(*r);
        }
    }

    std::vector<std::shared_ptr<Record>> m_typed;
};

// The manager for an entity of the kit class without the program's annotation record, holding it;
// null otherwise.
template <class Mge, class KitClass>
std::shared_ptr<CEntityAttrMgeBase> CreateTypedEntAttrMge(OdDbEntityPtr entity,
                                                          std::shared_ptr<CCustomEntityTypeBase> custom,
                                                          EntityAttrEventCallback callback) {
    if (custom || !entity || !entity->isKindOf(KitClass::desc())) {
        return nullptr;
    }
    auto manager = std::make_shared<Mge>();
    manager->SetAttrEventCallback(std::move(callback));
    return manager->AddEntity(entity->objectId(), std::move(custom)) > 0 ? manager : nullptr;
}

// The acceptance test of CreateEntityAttr, the same as the factory's.
template <class KitClass>
bool TakesEntity(const OdDbEntityPtr& entity, const std::shared_ptr<CCustomEntityTypeBase>& custom) {
    return !custom && entity && entity->isKindOf(KitClass::desc());
}
