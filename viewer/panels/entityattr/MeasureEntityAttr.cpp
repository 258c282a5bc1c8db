/*
 * Reads and edits the colours, text size and text rotation of measure objects, which are block
 * references whose parts hold the actual geometry and text. A record sorts the parts of its block
 * into four id lists, samples one part for each shown value, and sends every edit through
 * EditParts, which writes the chosen lists in one transaction. The managers build a record from
 * the entity and its custom type, keep it, and expose its values as panel fields. Perimeter, area
 * and length are copied from the custom type at construction and offered as read-only totals. The
 * lists must be filled before ReadShared runs, since it looks at their first entries.
 */
#include "viewer/panels/entityattr/MeasureEntityAttr.h"

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "kithost/KitDebugLog.h"
#include "measure/CustomEntityType.h"

using entityattr_detail::DegreesOf;
using entityattr_detail::MakeField;
using entityattr_detail::MakeGroup;
using entityattr_detail::RadiansOf;

namespace {

// Tells an edit's apply function which list a part came from, and so which class it may be cast
// to.
enum PartList { kOtherList, kTextList, kMTextList, kDimensionList };

// The colour reported when a block has no part to sample, or when that part cannot be opened.
OdCmColor Aci7() {
    OdCmColor color;
    color.setColorIndex(7);
    return color;
}

// Turns a failed open into a null pointer, so sampling falls back to the defaults instead of
// failing the whole record.
template <class T>
OdSmartPtr<T> OpenForRead(const OdDbObjectId& id) {
    try {
        return T::cast(id.openObject(OdDb::kForRead).get());
    } catch (const OdError&) {
        return OdSmartPtr<T>();
    }
}

// Declared without a body on purpose of use: a type record with no specialisation below compiles
// but does not link.
template <class T>
const wchar_t* CstypeOf();
template <>
const wchar_t* CstypeOf<CCEMeasureCircleType>() {
    return L"QzDbMeasureCircle";
}
template <>
const wchar_t* CstypeOf<CCEMeasureHatchType>() {
    return L"QzDbMeasureHatch";
}
template <>
const wchar_t* CstypeOf<CCEMeasureAreaType>() {
    return L"QzDbMeasureArea";
}
template <>
const wchar_t* CstypeOf<CCEMeasurePerimeterType>() {
    return L"QzDbMeasurePerimeter";
}
template <>
const wchar_t* CstypeOf<CCEMeasurePolylineType>() {
    return L"QzDbMeasurePolyline";
}
template <>
const wchar_t* CstypeOf<CCEMeasureCoordinateType>() {
    return L"QzDbMeasureCoordinate";
}

// Single-line texts are reset to left/baseline where they stand before a new height or angle.
void ResetJustification(OdDbText* text) {
    if (text->horizontalMode() != OdDb::kTextLeft || text->verticalMode() != OdDb::kTextBase) {
        // Read before the modes change, so the same start point can be put back afterwards. A text
        // that is already left/baseline is not touched.
        const OdGePoint3d start = text->position();
        text->setHorizontalMode(OdDb::kTextLeft);
        text->setVerticalMode(OdDb::kTextBase);
        text->setPosition(start);
        text->setAlignmentPoint(start);
    }
}

// Accepts null and gives an empty name, which lets the error logging use it without checks.
OdString ClassNameOf(const OdDbEntity* entity) {
    return entity && entity->isA() ? entity->isA()->name() : OdString();
}

}  // namespace

// --- the record ---

CCustomDimEntAttrBase::CCustomDimEntAttrBase(const OdDbBlockReference* reference, EntityAttrEventCallback callback)
    : CEntityAttrBase(reference->objectId(), std::move(callback)) {
    // A reference whose block cannot be opened throws, so no half-built record exists.
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(reference->blockTableRecord().safeOpenObject().get());
    if (!block) {
        throw OdError(eNotThatKindOfClass);
    }
    // Ids are stored in block order. The leader record relies on this when it takes m_mtexts[0]
    // and m_mtexts[1] as its first and second text.
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr part;
        // One part that cannot be opened is left out of the lists and the rest are still read.
        // Later edits will not reach it.
        try {
            part = it->entity();
        } catch (const OdError&) {
            continue;
        }
        if (!part) {
            continue;
        }
        // isKindOf also accepts derived classes, so an attribute definition lands among the
        // single-line texts.
        if (part->isKindOf(OdDbText::desc())) {
            m_texts.push_back(it->objectId());
        } else if (part->isKindOf(OdDbMText::desc())) {
            m_mtexts.push_back(it->objectId());
        } else if (part->isKindOf(OdDbDimension::desc())) {
            m_dimensions.push_back(it->objectId());
        } else {
            m_others.push_back(it->objectId());
        }
    }
    ReadShared();
}

// Takes one part as the sample for the whole block and resets each value to its default first. It
// runs at construction and again when an edit fails, so that the held values match the drawing.
void CCustomDimEntAttrBase::ReadShared() {
    m_dimColor = Aci7();
    // Any other part outranks a dimension as the source. With two lines and a dimension, the first
    // line's colour is shown; if that line cannot be opened, the colour stays at index 7 and the
    // dimension is not tried.
    if (!m_others.empty()) {
        if (OdDbEntityPtr part = OpenForRead<OdDbEntity>(m_others.front())) {
            m_dimColor = part->color();
        }
    } else if (!m_dimensions.empty()) {
        if (OdDbDimensionPtr d = OpenForRead<OdDbDimension>(m_dimensions.front())) {
            m_dimColor = d->dimclrd();
        }
    }
    m_textColor = Aci7();
    m_textSize = 0;
    m_textRotation = 0;
    // Multi-line text comes first, then single-line text, then the dimension's own text settings.
    // A block with none of them reports size 0 and rotation 0.
    if (!m_mtexts.empty()) {
        if (OdDbMTextPtr t = OpenForRead<OdDbMText>(m_mtexts.front())) {
            m_textColor = t->color();
            m_textSize = t->textHeight();
            // The kit stores radians while the record holds degrees, so a quarter turn of about
            // 1.5708 is held as 90.
            m_textRotation = DegreesOf(t->rotation());
        }
    } else if (!m_texts.empty()) {
        if (OdDbTextPtr t = OpenForRead<OdDbText>(m_texts.front())) {
            m_textColor = t->color();
            m_textSize = t->height();
            m_textRotation = DegreesOf(t->rotation());
        }
    } else if (!m_dimensions.empty()) {
        if (OdDbDimensionPtr d = OpenForRead<OdDbDimension>(m_dimensions.front())) {
            m_textColor = d->dimclrt();
            m_textSize = d->dimtxt();
            m_textRotation = DegreesOf(d->textRotation());
        }
    }
}

// Runs apply on each part of the chosen lists as one undo step. Callers set their new value before
// calling; if the write fails, ReadShared replaces it with what the drawing holds. updatedValue is
// passed on with each part's notification.
void CCustomDimEntAttrBase::EditParts(const std::function<void(OdDbEntity*, int)>& apply, bool others, bool texts,
                                      bool dimensions, PartOpen open, int updatedValue) {
    OdDbBlockReferencePtr reference = OpenEntityForWriteAs<OdDbBlockReference>(m_objectId);
    if (!reference) {
        ReadShared();
        return;
    }
    OdDbDatabase* db = reference->database();
    // Kept so that the caller's setting can be restored on both outcomes.
    const bool wasDisabled = db && db->isUndoRecordingDisabled();
    bool inTransaction = false;
    bool written = false;
    try {
        if (db) {
            db->disableUndoRecording(false);
            db->startUndoRecord();
            db->startTransaction();
            // Set once the transaction is open, so a throw from the calls above does not abort one
            // that never began.
            inTransaction = true;
        }
        auto each = [&](const std::vector<OdDbObjectId>& ids, int list) {
            for (const OdDbObjectId& id : ids) {
                OdDbEntityPtr part;
                // Dimensions are opened by their class whatever the mode, because every apply
                // function casts that list to OdDbDimension.
                if (list == kDimensionList) {
                    part = OpenEntityForWriteAs<OdDbDimension>(id);
                } else if (open == PartOpen::Text && list == kTextList) {
                    part = OpenEntityForWriteAs<OdDbText>(id);
                } else if (open == PartOpen::Text && list == kMTextList) {
                    part = OpenEntityForWriteAs<OdDbMText>(id);
                } else {
                    part = OpenEntityForWrite(id);
                }
                // A part that cannot be opened is skipped and the edit goes on, still counting as
                // written.
                if (!part) {
                    continue;
                }
                apply(part.get(), list);
                // Sent per part while the transaction is still open, ahead of the single callback
                // for the whole reference.
                NotifyEntityUpdated(part, updatedValue);
            }
        };
        if (others) {
            each(m_others, kOtherList);
        }
        if (texts) {
            each(m_texts, kTextList);
            each(m_mtexts, kMTextList);
        }
        if (dimensions) {
            each(m_dimensions, kDimensionList);
        }
        if (inTransaction) {
            // Cleared before the commit, so a throw from endTransaction is not followed by an
            // abort of the same transaction.
            inTransaction = false;
            db->endTransaction();
        }
        written = true;
    } catch (const OdError& e) {
        LogDebug(L"Change entity attr error:name:%s[%s]", ClassNameOf(reference.get()).c_str(),
                 e.description().c_str());
    } catch (...) {
        LogDebug(L"Change entity attr error:name:%s: Unknown exception is caught...", ClassNameOf(reference.get()).c_str());
    }
    if (inTransaction) {
        // Takes back every part written so far; the step it started stays empty, and undo passes over it.
        db->abortTransaction();
    }
    if (db) {
        db->disableUndoRecording(wasDisabled);
    }
    // Reading again after the abort drops the value the setter had already stored.
    if (!written) {
        ReadShared();
        return;
    }
    // Fires once per edit with the block reference, not with the parts, and after the undo setting
    // is back.
    if (m_callback) {
        m_callback(AttrModified, reference, nullptr);
    }
}

// Changes the drawn geometry and leaves texts alone. An equal colour returns before EditParts, so
// no undo step is started.
void CCustomDimEntAttrBase::SetDimColor(const OdCmColor& color) {
    if (color == m_dimColor) {
        return;
    }
    m_dimColor = color;
    EditParts(
        [color](OdDbEntity* part, int list) {
            if (list == kDimensionList) {
                auto* d = static_cast<OdDbDimension*>(part);
                // Dimension lines and extension lines have colours of their own, so both are set
                // along with the entity's colour.
                d->setDimclrd(color);
                d->setDimclre(color);
                d->setColor(color);
                // A dimension is drawn from a generated block, which keeps its old look until it
                // is recomputed.
                d->recomputeDimBlock();
            } else {
                part->setColor(color);
            }
        },
        true, false, true, PartOpen::Entity, 0);
}

// The counterpart of SetDimColor for texts. On a dimension it sets just the text colour, so its
// lines keep theirs.
void CCustomDimEntAttrBase::SetTextColor(const OdCmColor& color) {
    if (color == m_textColor) {
        return;
    }
    m_textColor = color;
    EditParts(
        [color](OdDbEntity* part, int list) {
            if (list == kDimensionList) {
                auto* d = static_cast<OdDbDimension*>(part);
                d->setDimclrt(color);
                d->recomputeDimBlock();
            } else {
                part->setColor(color);
            }
        },
        false, true, true, PartOpen::Entity, 0);
}

// Applies one height to every single-line text, multi-line text and dimension in the block,
// whatever their sizes were before.
void CCustomDimEntAttrBase::SetTextSize(double size) {
    if (EntityAttrRealsEqual(size, m_textSize)) {
        return;
    }
    m_textSize = size;
    EditParts(
        [size](OdDbEntity* part, int list) {
            if (list == kTextList) {
                auto* t = static_cast<OdDbText*>(part);
                // Must come before setHeight, so that the text grows from its start point rather
                // than from a centre or right alignment point.
                ResetJustification(t);
                t->setHeight(size);
            } else if (list == kMTextList) {
                static_cast<OdDbMText*>(part)->setTextHeight(size);
            } else {
                auto* d = static_cast<OdDbDimension*>(part);
                // The text gap and both extension line distances follow the text height, so a size
                // of 2.5 sets all four to 2.5.
                d->setDimtxt(size);
                d->setDimgap(size);
                d->setDimexe(size);
                d->setDimexo(size);
                d->recomputeDimBlock();
            }
        },
        false, true, true, PartOpen::Text, 1);
}

// Takes degrees, as the panel shows them, and compares them with the held degrees. The conversion
// is done once, outside the apply function, so 90 reaches each part as about 1.5708.
void CCustomDimEntAttrBase::SetTextRotation(double degrees) {
    if (EntityAttrRealsEqual(degrees, m_textRotation)) {
        return;
    }
    m_textRotation = degrees;
    const double radians = RadiansOf(degrees);
    EditParts(
        [radians](OdDbEntity* part, int list) {
            if (list == kTextList) {
                auto* t = static_cast<OdDbText*>(part);
                // Resetting first makes the text turn about its start point.
                ResetJustification(t);
                t->setRotation(radians);
            } else if (list == kMTextList) {
                static_cast<OdDbMText*>(part)->setRotation(radians);
            } else {
                auto* d = static_cast<OdDbDimension*>(part);
                d->setTextRotation(radians);
                d->recomputeDimBlock();
            }
        },
        false, true, true, PartOpen::Text, 1);
}

// Dereferences type without a check, so the caller must pass a non-null one, as CreateCustomAttr
// does. The totals are copied here and EditParts never refreshes them.
CMeasureCircleDEntAttr::CMeasureCircleDEntAttr(const OdDbBlockReference* r,
                                               const std::shared_ptr<CCEMeasureCircleType>& type,
                                               EntityAttrEventCallback cb)
    : CCustomDimEntAttrBase(r, std::move(cb)), m_perimeter(type->perimeter), m_area(type->area) {}

CMeasureHatchDEntAttr::CMeasureHatchDEntAttr(const OdDbBlockReference* r,
                                             const std::shared_ptr<CCEMeasureHatchType>& type,
                                             EntityAttrEventCallback cb)
    : CCustomDimEntAttrBase(r, std::move(cb)), m_perimeter(type->perimeter), m_area(type->area) {}

CMeasureAreaDEntAttr::CMeasureAreaDEntAttr(const OdDbBlockReference* r, const std::shared_ptr<CCEMeasureAreaType>& type,
                                           EntityAttrEventCallback cb)
    : CCustomDimEntAttrBase(r, std::move(cb)), m_perimeter(type->perimeter), m_area(type->area) {}

// Takes both totals, like the circle and hatch records.
CMeasurePerimeterDEntAttr::CMeasurePerimeterDEntAttr(const OdDbBlockReference* r,
                                                     const std::shared_ptr<CCEMeasurePerimeterType>& type,
                                                     EntityAttrEventCallback cb)
    : CCustomDimEntAttrBase(r, std::move(cb)), m_perimeter(type->perimeter) {}

// This kind carries a length in place of perimeter and area.
CMeasurePolylineDEntAttr::CMeasurePolylineDEntAttr(const OdDbBlockReference* r,
                                                   const std::shared_ptr<CCEMeasurePolylineType>& type,
                                                   EntityAttrEventCallback cb)
    : CCustomDimEntAttrBase(r, std::move(cb)), m_length(type->length) {}

// --- the manager base ---

std::shared_ptr<CEntityAttrBase> CCstmDimEntAttrMgeBase::CreateEntityAttr(OdDbEntityPtr entity,
                                                                          std::shared_ptr<CCustomEntityTypeBase> custom) {
    // Anything but a block reference with a custom type gives null, and nothing is kept.
    const auto* reference = dynamic_cast<const OdDbBlockReference*>(entity.get());
    if (!custom || !reference) {
        return nullptr;
    }
    std::shared_ptr<CCustomDimEntAttrBase> record = CreateCustomAttr(reference, custom);
    // CreateCustomAttr has by now put the record in the subclass's own list, where it has one;
    // Keep receives the same object for the shared list.
    return record ? Keep(record) : nullptr;
}

// The default accepts nothing. A kind has to override it before its manager can hold records.
std::shared_ptr<CCustomDimEntAttrBase> CCstmDimEntAttrMgeBase::CreateCustomAttr(
    const OdDbBlockReference*, const std::shared_ptr<CCustomEntityTypeBase>&) {
    return nullptr;
}

// Ids this manager does not hold are ignored. For a held one the subclass drops its typed entry
// first and the base removes the record after that, which keeps the two lists in step.
void CCstmDimEntAttrMgeBase::OnEntityRemoved(OdDbObjectId id) {
    const bool held = std::any_of(m_typed.begin(), m_typed.end(),
                                  [&id](const auto& r) { return r->GetObjectId() == id; });
    if (held) {
        RemoveCustomAttr(id);
        CTypedEntAttrMge::OnEntityRemoved(id);
    }
}

std::shared_ptr<TEntityAttrData> CCstmDimEntAttrMgeBase::GetTypeAttrData() {
    auto data = std::make_shared<TEntityAttrData>();
    // The title comes from the virtual TypeTitle, so each kind supplies just its name.
    data->name = TypeTitle();
    data->count = GetEntityCount();
    return data;
}

void CCstmDimEntAttrMgeBase::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    using M = CCstmDimEntAttrMgeBase;
    auto dimColor = MakeField(L"标注颜色", kEAFColor);
    dimColor->colorCB = BindAttrCB<TEAttrColorCB>(this, &M::GetDimColors, &M::SetDimColor);
    auto textColor = MakeField(L"文字颜色", kEAFColor);
    textColor->colorCB = BindAttrCB<TEAttrColorCB>(this, &M::GetTextColors, &M::SetTextColor);
    std::vector<std::shared_ptr<TEntityAttrFieldData>> fields = {dimColor, textColor};
    // Without this flag the group has the two colour fields alone. Size and rotation are then not
    // offered, though the records still hold them.
    if (m_showTextItems) {
        auto size = MakeField(L"文字大小", kEAFDouble);
        size->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, &M::GetTextSizes, &M::SetTextSize);
        auto rotation = MakeField(L"文字旋转", kEAFAngle);
        rotation->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, &M::GetTextRotations, &M::SetTextRotation);
        fields.push_back(size);
        fields.push_back(rotation);
    }
    groups.push_back(MakeGroup(L"标注属性", std::move(fields)));
}

void CCstmDimEntAttrMgeBase::GetDimColors(std::vector<OdCmColor>& list) {
    // Goes through the values held by the records and does not open the drawing.
    for (const auto& r : m_typed) {
        AddDistinctColor(list, r->GetDimColor());
    }
}

void CCstmDimEntAttrMgeBase::GetTextColors(std::vector<OdCmColor>& list) {
    for (const auto& r : m_typed) {
        AddDistinctColor(list, r->GetTextColor());
    }
}

// Every record runs its own EditParts. Three objects that need the change start three undo
// records, and a failure in one does not roll back the others.
void CCstmDimEntAttrMgeBase::SetDimColor(const OdCmColor& color) {
    EachTyped([&color](CCustomDimEntAttrBase& r) { r.SetDimColor(color); });
}

void CCstmDimEntAttrMgeBase::SetTextColor(const OdCmColor& color) {
    EachTyped([&color](CCustomDimEntAttrBase& r) { r.SetTextColor(color); });
}

void CCstmDimEntAttrMgeBase::SetTextSize(double size) {
    EachTyped([size](CCustomDimEntAttrBase& r) { r.SetTextSize(size); });
}

// Takes degrees; each record converts them itself.
void CCstmDimEntAttrMgeBase::SetTextRotation(double degrees) {
    EachTyped([degrees](CCustomDimEntAttrBase& r) { r.SetTextRotation(degrees); });
}

// --- the kinds ---

template <class Record, class TypeRecord>
std::shared_ptr<CCustomDimEntAttrBase> CMeasureKindEntAttrMge<Record, TypeRecord>::CreateCustomAttr(
    const OdDbBlockReference* reference, const std::shared_ptr<CCustomEntityTypeBase>& custom) {
    // The stored type name must match and the cast must succeed. Either failing gives null, so an
    // object of another kind is refused.
    if (!custom || custom->GetType() != CstypeOf<TypeRecord>()) {
        return nullptr;
    }
    std::shared_ptr<TypeRecord> typed = TypeRecord::Cast(custom);
    if (!typed) {
        return nullptr;
    }
    auto record = std::make_shared<Record>(reference, typed, m_eventCallback);
    // Held by its exact type here, since the totals are not part of the shared base record.
    m_kind.push_back(record);
    return record;
}

template <class Record, class TypeRecord>
void CMeasureKindEntAttrMge<Record, TypeRecord>::RemoveCustomAttr(OdDbObjectId id) {
    // An id that is not in the list is no error and changes nothing.
    auto it = std::find_if(m_kind.begin(), m_kind.end(), [&id](const auto& r) { return r->GetObjectId() == id; });
    if (it != m_kind.end()) {
        m_kind.erase(it);
    }
}

// The template's members are defined in this source file, so each kind needs an explicit
// instantiation here to link from elsewhere. The coordinate kind has its own CreateCustomAttr
// further down.
template class CMeasureKindEntAttrMge<CMeasureCircleDEntAttr, CCEMeasureCircleType>;
template class CMeasureKindEntAttrMge<CMeasureHatchDEntAttr, CCEMeasureHatchType>;
template class CMeasureKindEntAttrMge<CMeasureAreaDEntAttr, CCEMeasureAreaType>;
template class CMeasureKindEntAttrMge<CMeasurePerimeterDEntAttr, CCEMeasurePerimeterType>;
template class CMeasureKindEntAttrMge<CMeasurePolylineDEntAttr, CCEMeasurePolylineType>;

namespace {

std::shared_ptr<TEntityAttrFieldData> TotalField(CCstmDimEntAttrMgeBase*, const wchar_t* name,
                                                 std::shared_ptr<TEAttrDoubleCB> cb) {
    auto field = MakeField(name, kEAFDouble);
    field->doubleCB = std::move(cb);
    return field;
}

// Binds a getter with no setter. The cast gives the null pointer a member function type, which a
// bare nullptr lacks and template deduction needs.
template <class Mge>
std::shared_ptr<TEAttrDoubleCB> ReadOnly(Mge* manager, void (Mge::*getter)(std::vector<double>&)) {
    return BindAttrCB<TEAttrDoubleCB>(manager, getter, static_cast<void (Mge::*)(double)>(nullptr), false);
}

}  // namespace

// Defines a manager's static entry point. The type name comes from CstypeOf, the same source
// CreateCustomAttr compares with, so the two checks cannot drift apart.
#define NP_MEASURE_CREATE(Mge, TypeRecord, Show)                                                                    \
    std::shared_ptr<CEntityAttrMgeBase> Mge::Create(OdDbEntityPtr entity, std::shared_ptr<CCustomEntityTypeBase> custom, \
                                                    EntityAttrEventCallback callback) {                               \
        return CreateCustomEntAttrMge<Mge, TypeRecord>(std::move(entity), std::move(custom), std::move(callback),     \
                                                       CstypeOf<TypeRecord>(), Show);                                 \
    }

// The polyline kind is the one that passes 0 as its last argument; the other five pass 1.
NP_MEASURE_CREATE(CMeasureCircleDEntAttrMge, CCEMeasureCircleType, 1)
NP_MEASURE_CREATE(CMeasureHatchDEntAttrMge, CCEMeasureHatchType, 1)
NP_MEASURE_CREATE(CMeasureAreaDEntAttrMge, CCEMeasureAreaType, 1)
NP_MEASURE_CREATE(CMeasurePerimeterDEntAttrMge, CCEMeasurePerimeterType, 1)
NP_MEASURE_CREATE(CMeasurePolylineDEntAttrMge, CCEMeasurePolylineType, 0)
NP_MEASURE_CREATE(CMeasureCoordinateDEntAttrMge, CCEMeasureCoordinateType, 1)

void CMeasureCircleDEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    using M = CMeasureCircleDEntAttrMge;
    // The shared group must be added first for the statistics to appear below it.
    CCstmDimEntAttrMgeBase::AddTypeGroups(groups);
    groups.push_back(MakeGroup(L"统计", {TotalField(this, L"周长", ReadOnly<M>(this, &M::GetPerimeters)),
                                         TotalField(this, L"面积", ReadOnly<M>(this, &M::GetAreas))}));
}

void CMeasureHatchDEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    using M = CMeasureHatchDEntAttrMge;
    CCstmDimEntAttrMgeBase::AddTypeGroups(groups);
    groups.push_back(MakeGroup(L"统计", {TotalField(this, L"周长", ReadOnly<M>(this, &M::GetPerimeters)),
                                         TotalField(this, L"面积", ReadOnly<M>(this, &M::GetAreas))}));
}

void CMeasureAreaDEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    using M = CMeasureAreaDEntAttrMge;
    CCstmDimEntAttrMgeBase::AddTypeGroups(groups);
    groups.push_back(MakeGroup(L"统计", {TotalField(this, L"周长", ReadOnly<M>(this, &M::GetPerimeters)),
                                         TotalField(this, L"面积", ReadOnly<M>(this, &M::GetAreas))}));
}

void CMeasurePerimeterDEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    using M = CMeasurePerimeterDEntAttrMge;
    // Perimeter is the one total of this kind, so its group has a single field.
    CCstmDimEntAttrMgeBase::AddTypeGroups(groups);
    groups.push_back(MakeGroup(L"统计", {TotalField(this, L"周长", ReadOnly<M>(this, &M::GetPerimeters))}));
}

void CMeasurePolylineDEntAttrMge::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    using M = CMeasurePolylineDEntAttrMge;
    // As with the other kinds, the shared group comes first, here followed by the measured length.
    CCstmDimEntAttrMgeBase::AddTypeGroups(groups);
    groups.push_back(MakeGroup(L"统计", {TotalField(this, L"测量长度", ReadOnly<M>(this, &M::GetLengths))}));
}

std::shared_ptr<CCustomDimEntAttrBase> CMeasureCoordinateDEntAttrMge::CreateCustomAttr(
    const OdDbBlockReference* reference, const std::shared_ptr<CCustomEntityTypeBase>& custom) {
    // The cast serves purely as a check, since nothing is read from the coordinate's type record.
    if (!custom || custom->GetType() != CstypeOf<CCEMeasureCoordinateType>() || !CCEMeasureCoordinateType::Cast(custom)) {
        return nullptr;
    }
    // With no totals to copy, the plain base record is enough. It goes into no typed list here;
    // CreateEntityAttr passes it to Keep.
    return std::make_shared<CCustomDimEntAttrBase>(reference, m_eventCallback);
}
