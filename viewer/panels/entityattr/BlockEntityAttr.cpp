#include "viewer/panels/entityattr/BlockEntityAttr.h"

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/ge/GeScale3d.h"

using entityattr_detail::DegreesOf;
using entityattr_detail::MakeField;
using entityattr_detail::MakeGroup;
using entityattr_detail::RadiansOf;

CBlockEntityAttr::CBlockEntityAttr(const OdDbEntity* entity, EntityAttrEventCallback callback)
    : CEntityAttrBase(entity->objectId(), std::move(callback)) {
    ReadOwnFrom(entity);
    const auto* reference = dynamic_cast<const OdDbBlockReference*>(entity);
    if (!reference) {
        return;
    }
    try {
        OdDbObjectPtr block = reference->blockTableRecord().openObject(OdDb::kForRead);
        if (const auto* record = dynamic_cast<const OdDbBlockTableRecord*>(block.get())) {
            m_blockName = CString(record->getName().c_str());
        }
    } catch (const OdError&) {
        // The name stays "*none*".
    }
}

void CBlockEntityAttr::ReadOwnFrom(const OdDbEntity* entity) {
    const auto* reference = dynamic_cast<const OdDbBlockReference*>(entity);
    if (!reference) {
        return;
    }
    const OdGeScale3d scale = reference->scaleFactors();
    m_scaleX = scale.sx;
    m_scaleY = scale.sy;
    m_scaleZ = scale.sz;
    m_rotation = DegreesOf(reference->rotation());
}

void CBlockEntityAttr::SetScale(double& factor, double value) {
    if (EntityAttrRealsEqual(value, 0.0) || EntityAttrRealsEqual(value, factor)) {
        return;
    }
    factor = value;
    const OdGeScale3d scale(m_scaleX, m_scaleY, m_scaleZ);
    WriteEntity([scale](OdDbEntity* e) { static_cast<OdDbBlockReference*>(e)->setScaleFactors(scale); }, 1,
                OdDbBlockReference::desc());
}

void CBlockEntityAttr::SetScaleX(double value) {
    SetScale(m_scaleX, value);
}

void CBlockEntityAttr::SetScaleY(double value) {
    SetScale(m_scaleY, value);
}

void CBlockEntityAttr::SetScaleZ(double value) {
    SetScale(m_scaleZ, value);
}

void CBlockEntityAttr::SetRotation(double degrees) {
    if (EntityAttrRealsEqual(degrees, m_rotation)) {
        return;
    }
    m_rotation = degrees;
    const double radians = RadiansOf(degrees);
    WriteEntity([radians](OdDbEntity* e) { static_cast<OdDbBlockReference*>(e)->setRotation(radians); }, 1,
                OdDbBlockReference::desc());
}

std::shared_ptr<CEntityAttrMgeBase> CBlockEntAttrMge::Create(OdDbEntityPtr entity,
                                                             std::shared_ptr<CCustomEntityTypeBase> custom,
                                                             EntityAttrEventCallback callback) {
    return CreateTypedEntAttrMge<CBlockEntAttrMge, OdDbBlockReference>(std::move(entity), std::move(custom),
                                                                       std::move(callback));
}

std::shared_ptr<CEntityAttrBase> CBlockEntAttrMge::CreateEntityAttr(OdDbEntityPtr entity,
                                                                    std::shared_ptr<CCustomEntityTypeBase> custom) {
    if (!TakesEntity<OdDbBlockReference>(entity, custom)) {
        return nullptr;
    }
    return Keep(std::make_shared<CBlockEntityAttr>(entity.get(), m_eventCallback));
}

std::shared_ptr<TEntityAttrData> CBlockEntAttrMge::GetTypeAttrData() {
    auto data = std::make_shared<TEntityAttrData>();
    data->name = L"图块";
    data->count = GetEntityCount();
    return data;
}

void CBlockEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    auto name = MakeField(L"块名称", kEAFString);
    name->stringCB =
        BindAttrCB<TEAttrStringCB>(this, &CBlockEntAttrMge::GetBlockNames, &CBlockEntAttrMge::SetBlockName, false);
    auto real = [this](const wchar_t* title, int kind, void (CBlockEntAttrMge::*getter)(std::vector<double>&),
                       void (CBlockEntAttrMge::*setter)(double)) {
        auto field = MakeField(title, kind);
        field->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, getter, setter);
        return field;
    };
    groups.push_back(MakeGroup(
        L"块属性", {name, real(L"X轴比例", kEAFDouble, &CBlockEntAttrMge::GetScalesX, &CBlockEntAttrMge::SetScaleX),
                    real(L"Y轴比例", kEAFDouble, &CBlockEntAttrMge::GetScalesY, &CBlockEntAttrMge::SetScaleY),
                    real(L"Z轴比例", kEAFDouble, &CBlockEntAttrMge::GetScalesZ, &CBlockEntAttrMge::SetScaleZ),
                    real(L"旋转", kEAFAngle, &CBlockEntAttrMge::GetRotations, &CBlockEntAttrMge::SetRotation)}));
}

void CBlockEntAttrMge::GetBlockNames(std::vector<CString>& list) {
    for (const auto& r : m_typed) {
        AddDistinctString(list, r->GetBlockName());
    }
}

void CBlockEntAttrMge::SetScaleX(double value) {
    EachTyped([value](CBlockEntityAttr& r) { r.SetScaleX(value); });
}

void CBlockEntAttrMge::SetScaleY(double value) {
    EachTyped([value](CBlockEntityAttr& r) { r.SetScaleY(value); });
}

void CBlockEntAttrMge::SetScaleZ(double value) {
    EachTyped([value](CBlockEntityAttr& r) { r.SetScaleZ(value); });
}

void CBlockEntAttrMge::SetRotation(double degrees) {
    EachTyped([degrees](CBlockEntityAttr& r) { r.SetRotation(degrees); });
}
