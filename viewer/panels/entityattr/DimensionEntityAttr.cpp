#include "viewer/panels/entityattr/DimensionEntityAttr.h"

#include "kit/db/Db2LineAngularDimension.h"
#include "kit/db/Db3PointAngularDimension.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbArcDimension.h"
#include "kit/db/DbDiametricDimension.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbRadialDimension.h"
#include "kit/db/DbRadialDimensionLarge.h"
#include "kit/db/DbRotatedDimension.h"

using entityattr_detail::DegreesOf;
using entityattr_detail::MakeField;
using entityattr_detail::MakeGroup;
using entityattr_detail::RadiansOf;

// --- records ---

CDimensionEntityAttrBase::CDimensionEntityAttrBase(const OdDbDimension* dimension, EntityAttrEventCallback callback)
    : CEntityAttrBase(dimension->objectId(), std::move(callback)) {
    ReadOwnFrom(dimension);
}

void CDimensionEntityAttrBase::ReadOwnFrom(const OdDbEntity* entity) {
    const auto* dimension = dynamic_cast<const OdDbDimension*>(entity);
    if (!dimension) {
        return;
    }
    m_dimColor = dimension->dimclrd();
    m_textColor = dimension->dimclrt();
    m_textSize = dimension->dimtxt();
    m_arrowSize = dimension->dimasz();
    m_textRotation = DegreesOf(dimension->textRotation());
}

void CDimensionEntityAttrBase::WriteDimension(const std::function<void(OdDbDimension*)>& apply, int updatedValue) {
    WriteEntity(
        [&apply](OdDbEntity* e) {
            auto* dimension = static_cast<OdDbDimension*>(e);
            apply(dimension);
            // The picture follows its variables; a picture that cannot be made leaves the old one.
            dimension->recomputeDimBlock();
        },
        updatedValue, OdDbDimension::desc());
}

void CDimensionEntityAttrBase::SetDimColor(const OdCmColor& color) {
    if (color == m_dimColor) {
        return;
    }
    m_dimColor = color;
    WriteDimension(
        [color](OdDbDimension* d) {
            d->setDimclrd(color);
            d->setDimclre(color);
            d->setColor(color);
        },
        0);
}

void CDimensionEntityAttrBase::SetTextColor(const OdCmColor& color) {
    if (color == m_textColor) {
        return;
    }
    m_textColor = color;
    WriteDimension([color](OdDbDimension* d) { d->setDimclrt(color); }, 0);
}

void CDimensionEntityAttrBase::SetTextSize(double size) {
    if (EntityAttrRealsEqual(size, m_textSize)) {
        return;
    }
    m_textSize = size;
    WriteDimension(
        [size](OdDbDimension* d) {
            d->setDimtxt(size);
            d->setDimgap(size);
            d->setDimexe(size);
            d->setDimexo(size);
        },
        1);
}

void CDimensionEntityAttrBase::SetArrowSize(double size) {
    if (EntityAttrRealsEqual(size, m_arrowSize)) {
        return;
    }
    m_arrowSize = size;
    WriteDimension([size](OdDbDimension* d) { d->setDimasz(size); }, 1);
}

void CDimensionEntityAttrBase::SetTextRotation(double degrees) {
    if (EntityAttrRealsEqual(degrees, m_textRotation)) {
        return;
    }
    m_textRotation = degrees;
    const double radians = RadiansOf(degrees);
    WriteDimension([radians](OdDbDimension* d) { d->setTextRotation(radians); }, 1);
}

CMeasuredDimEntityAttr::CMeasuredDimEntityAttr(const OdDbDimension* dimension, EntityAttrEventCallback callback)
    : CDimensionEntityAttrBase(dimension, std::move(callback)), m_measurement(dimension->measurement()) {}

bool CMeasuredDimEntityAttr::Refresh(const OdDbDimension* dimension) {
    const double value = dimension->measurement();
    if (EntityAttrRealsEqual(value, m_measurement)) {
        return false;
    }
    m_measurement = value;
    return true;
}

// --- the manager base ---

std::shared_ptr<CEntityAttrBase> CDimEntAttrMgeBase::CreateEntityAttr(OdDbEntityPtr entity,
                                                                      std::shared_ptr<CCustomEntityTypeBase> custom) {
    const auto* dimension = dynamic_cast<const OdDbDimension*>(entity.get());
    if (custom || !dimension) {
        return nullptr;
    }
    std::shared_ptr<CDimensionEntityAttrBase> record = CreateDimAttr(dimension);
    return record ? Keep(record) : nullptr;
}

std::shared_ptr<CDimensionEntityAttrBase> CDimEntAttrMgeBase::CreateDimAttr(const OdDbDimension*) {
    return nullptr;
}

void CDimEntAttrMgeBase::OnEntityRemoved(OdDbObjectId id) {
    const bool held = std::any_of(m_typed.begin(), m_typed.end(),
                                  [&id](const auto& r) { return r->GetObjectId() == id; });
    if (held) {
        RemoveDimAttr(id);
        CTypedEntAttrMge::OnEntityRemoved(id);
    }
}

std::shared_ptr<TEntityAttrData> CDimEntAttrMgeBase::GetTypeAttrData() {
    auto data = std::make_shared<TEntityAttrData>();
    data->name = TypeTitle();
    data->count = GetEntityCount();
    return data;
}

void CDimEntAttrMgeBase::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    using M = CDimEntAttrMgeBase;
    auto dimColor = MakeField(L"标注颜色", kEAFColor);
    dimColor->colorCB = BindAttrCB<TEAttrColorCB>(this, &M::GetDimColors, &M::SetDimColor);
    auto textColor = MakeField(L"文字颜色", kEAFColor);
    textColor->colorCB = BindAttrCB<TEAttrColorCB>(this, &M::GetTextColors, &M::SetTextColor);
    auto textSize = MakeField(L"文字大小", kEAFDouble);
    textSize->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, &M::GetTextSizes, &M::SetTextSize);
    auto arrowSize = MakeField(L"箭头大小", kEAFDouble);
    arrowSize->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, &M::GetArrowSizes, &M::SetArrowSize);
    auto rotation = MakeField(L"文字旋转", kEAFAngle);
    rotation->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, &M::GetTextRotations, &M::SetTextRotation);
    groups.push_back(MakeGroup(L"标注属性", {dimColor, textColor, textSize, arrowSize, rotation}));
}

void CDimEntAttrMgeBase::GetDimColors(std::vector<OdCmColor>& list) {
    for (const auto& r : m_typed) {
        AddDistinctColor(list, r->GetDimColor());
    }
}

void CDimEntAttrMgeBase::GetTextColors(std::vector<OdCmColor>& list) {
    for (const auto& r : m_typed) {
        AddDistinctColor(list, r->GetTextColor());
    }
}

void CDimEntAttrMgeBase::SetDimColor(const OdCmColor& color) {
    EachTyped([&color](CDimensionEntityAttrBase& r) { r.SetDimColor(color); });
}

void CDimEntAttrMgeBase::SetTextColor(const OdCmColor& color) {
    EachTyped([&color](CDimensionEntityAttrBase& r) { r.SetTextColor(color); });
}

void CDimEntAttrMgeBase::SetTextSize(double size) {
    EachTyped([size](CDimensionEntityAttrBase& r) { r.SetTextSize(size); });
}

void CDimEntAttrMgeBase::SetArrowSize(double size) {
    EachTyped([size](CDimensionEntityAttrBase& r) { r.SetArrowSize(size); });
}

void CDimEntAttrMgeBase::SetTextRotation(double degrees) {
    EachTyped([degrees](CDimensionEntityAttrBase& r) { r.SetTextRotation(degrees); });
}

// --- the measured kinds ---

template <class Record, class KitClass>
std::shared_ptr<CDimensionEntityAttrBase> CMeasuredDimEntAttrMge<Record, KitClass>::CreateDimAttr(
    const OdDbDimension* dimension) {
    if (!dimension->isKindOf(KitClass::desc())) {
        return nullptr;
    }
    auto record = std::make_shared<Record>(dimension, m_eventCallback);
    m_kind.push_back(record);
    return record;
}

template <class Record, class KitClass>
void CMeasuredDimEntAttrMge<Record, KitClass>::RemoveDimAttr(OdDbObjectId id) {
    auto it = std::find_if(m_kind.begin(), m_kind.end(), [&id](const auto& r) { return r->GetObjectId() == id; });
    if (it != m_kind.end()) {
        m_kind.erase(it);
    }
}

template <class Record, class KitClass>
void CMeasuredDimEntAttrMge<Record, KitClass>::OnEntityModified(std::shared_ptr<CEntityAttrBase> base,
                                                                QZObjectRactorType type) {
    auto record = std::dynamic_pointer_cast<Record>(base);
    if (!record || type != kQZWatchedObjectModified) {
        return;
    }
    // Called while the dimension is still open for its change: read it as it stands now.
    OdDbObjectPtr object;
    try {
        object = record->GetObjectId().openObject(OdDb::kForRead);
    } catch (const OdError&) {
        return;
    }
    const auto* dimension = dynamic_cast<const KitClass*>(object.get());
    if (!dimension || !record->Refresh(dimension)) {
        return;
    }
    if (m_eventCallback) {
        auto param = std::make_shared<CEAEventEntReactorParam>();
        param->typeTitle = TypeTitle();
        param->fieldName = StatTitle();
        EntityAttrEventCallback callback = m_eventCallback;
        callback(EntReactorChanged, OdDbEntityPtr(), param);
    }
}

template <class Record, class KitClass>
void CMeasuredDimEntAttrMge<Record, KitClass>::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    using M = CMeasuredDimEntAttrMge<Record, KitClass>;
    CDimEntAttrMgeBase::AddTypeGroups(groups);
    auto total = MakeField(StatTitle(), kEAFDouble);
    total->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, &M::GetMeasuredLengths, static_cast<void (M::*)(double)>(nullptr),
                                                 false);
    groups.push_back(MakeGroup(L"统计", {total}));
}

template <class Record, class KitClass>
void CMeasuredDimEntAttrMge<Record, KitClass>::GetMeasuredLengths(std::vector<double>& list) {
    double total = 0;
    for (const auto& r : m_kind) {
        if (r->GetMeasurement() > 0) {
            total += r->GetMeasurement();
        }
    }
    list.push_back(total);
}

template class CMeasuredDimEntAttrMge<CAlignedDimEntAttr, OdDbAlignedDimension>;
template class CMeasuredDimEntAttrMge<CRotatedDimEntAttr, OdDbRotatedDimension>;
template class CMeasuredDimEntAttrMge<CArcLenDimEntAttr, OdDbArcDimension>;

namespace {

template <class Mge>
std::shared_ptr<CEntityAttrMgeBase> MakeDimManager(OdDbEntityPtr entity, std::shared_ptr<CCustomEntityTypeBase> custom,
                                                   EntityAttrEventCallback callback, const OdRxClass* kind) {
    if (custom || !entity || !entity->isKindOf(kind)) {
        return nullptr;
    }
    auto manager = std::make_shared<Mge>();
    manager->SetAttrEventCallback(std::move(callback));
    return manager->AddEntity(entity->objectId(), std::move(custom)) > 0 ? manager : nullptr;
}

template <class... Kits>
bool IsOneOf(const OdDbDimension* dimension) {
    return (dimension->isKindOf(Kits::desc()) || ...);
}

}  // namespace

#define NP_DIM_CREATE(Mge, Kit)                                                                                    \
    std::shared_ptr<CEntityAttrMgeBase> Mge::Create(OdDbEntityPtr entity, std::shared_ptr<CCustomEntityTypeBase> custom, \
                                                    EntityAttrEventCallback callback) {                              \
        return MakeDimManager<Mge>(std::move(entity), std::move(custom), std::move(callback), Kit::desc());          \
    }

NP_DIM_CREATE(CAlignedDimEntAttrMge, OdDbAlignedDimension)
NP_DIM_CREATE(CRotatedDimEntAttrMge, OdDbRotatedDimension)
NP_DIM_CREATE(CArcLenDimEntAttrMge, OdDbArcDimension)
NP_DIM_CREATE(C2LineAngularDimEntAttrMge, OdDb2LineAngularDimension)
NP_DIM_CREATE(C3PointAngularDimEntAttrMge, OdDb3PointAngularDimension)
NP_DIM_CREATE(CDiametricDimEntAttrMge, OdDbDiametricDimension)
NP_DIM_CREATE(CRadialDimEntAttrMge, OdDbRadialDimension)
NP_DIM_CREATE(COtherDimEntAttrMge, OdDbDimension)

std::shared_ptr<CEntityAttrMgeBase> CRadialDimEntAttrMge::CreateForLarge(OdDbEntityPtr entity,
                                                                         std::shared_ptr<CCustomEntityTypeBase> custom,
                                                                         EntityAttrEventCallback callback) {
    return MakeDimManager<CRadialDimEntAttrMge>(std::move(entity), std::move(custom), std::move(callback),
                                                OdDbRadialDimensionLarge::desc());
}

std::shared_ptr<CDimensionEntityAttrBase> C2LineAngularDimEntAttrMge::CreateDimAttr(const OdDbDimension* d) {
    return IsOneOf<OdDb2LineAngularDimension>(d) ? std::make_shared<CDimensionEntityAttrBase>(d, m_eventCallback)
                                                 : nullptr;
}

std::shared_ptr<CDimensionEntityAttrBase> C3PointAngularDimEntAttrMge::CreateDimAttr(const OdDbDimension* d) {
    return IsOneOf<OdDb3PointAngularDimension>(d) ? std::make_shared<CDimensionEntityAttrBase>(d, m_eventCallback)
                                                  : nullptr;
}

std::shared_ptr<CDimensionEntityAttrBase> CDiametricDimEntAttrMge::CreateDimAttr(const OdDbDimension* d) {
    return IsOneOf<OdDbDiametricDimension>(d) ? std::make_shared<CDimensionEntityAttrBase>(d, m_eventCallback)
                                              : nullptr;
}

std::shared_ptr<CDimensionEntityAttrBase> CRadialDimEntAttrMge::CreateDimAttr(const OdDbDimension* d) {
    return IsOneOf<OdDbRadialDimension, OdDbRadialDimensionLarge>(d)
               ? std::make_shared<CDimensionEntityAttrBase>(d, m_eventCallback)
               : nullptr;
}

std::shared_ptr<CDimensionEntityAttrBase> COtherDimEntAttrMge::CreateDimAttr(const OdDbDimension* d) {
    if (!m_records.empty()) {
        OdDbEntityPtr first = OdDbEntity::cast(m_records.front()->GetObjectId().safeOpenObject().get());
        if (!first) {
            throw OdError(eNotThatKindOfClass);
        }
        // One entry per class, as the normal manager keeps them: the title names the first one's class.
        if (!d->isKindOf(first->isA())) {
            return nullptr;
        }
    }
    return std::make_shared<CDimensionEntityAttrBase>(d, m_eventCallback);
}

std::shared_ptr<TEntityAttrData> COtherDimEntAttrMge::GetTypeAttrData() {
    std::shared_ptr<TEntityAttrData> data = CDimEntAttrMgeBase::GetTypeAttrData();
    if (!m_records.empty()) {
        OdDbEntityPtr first = OdDbEntity::cast(m_records.front()->GetObjectId().safeOpenObject().get());
        if (!first) {
            throw OdError(eNotThatKindOfClass);
        }
        std::wstring name = first->isA()->name().c_str();
        for (std::size_t at; (at = name.find(L"AcDb")) != std::wstring::npos;) {
            name.erase(at, 4);
        }
        data->name = CString(L"标注[") + CString(name.c_str()) + CString(L"]");
    }
    return data;
}
