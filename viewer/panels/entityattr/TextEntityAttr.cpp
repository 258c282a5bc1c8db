/*
 * Reads and edits single-line and multi-line texts through two tables of plain functions, so that
 * one record class and one manager template serve both kit types. A manager checks an entity's
 * kind, makes a record from it and keeps it; the record copies style, text, height and rotation,
 * with the angle turned into degrees. An edit runs the other way: the field calls the manager, the
 * manager passes the value to its records, and each record compares it with its copy, stores it
 * and writes the entity. The function tables cast without checking, so the kind has to be tested
 * before any of them is called.
 */
#include "viewer/panels/entityattr/TextEntityAttr.h"

#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"

using entityattr_detail::DegreesOf;
using entityattr_detail::MakeField;
using entityattr_detail::MakeGroup;
using entityattr_detail::RadiansOf;

namespace {

const OdDbText* Text(const OdDbEntity* e) {
    return static_cast<const OdDbText*>(e);
}
// The overload follows the constness of the argument, so the reading functions, which get a const
// entity, cannot reach a setter.
OdDbText* Text(OdDbEntity* e) {
    return static_cast<OdDbText*>(e);
}
const OdDbMText* MText(const OdDbEntity* e) {
    return static_cast<const OdDbMText*>(e);
}
OdDbMText* MText(OdDbEntity* e) {
    return static_cast<OdDbMText*>(e);
}

}  // namespace

const TTextKitCalls& SingleLineTextCalls() {
    // The entries fill TTextKitCalls by position. Height and rotation have the same signature, for
    // reading and for writing, so swapping them would still compile and would mix up the two
    // values. The lambdas must capture nothing, or they would not convert to function pointers.
    static const TTextKitCalls calls = {
        [] { return static_cast<const OdRxClass*>(OdDbText::desc()); },
        [](const OdDbEntity* e) { return CString(Text(e)->textString().c_str()); },
        [](const OdDbEntity* e) { return Text(e)->height(); },
        [](const OdDbEntity* e) { return Text(e)->rotation(); },
        [](const OdDbEntity* e) { return Text(e)->textStyle(); },
        [](OdDbEntity* e, const CString& s) { Text(e)->setTextString(OdString(s.GetString())); },
        [](OdDbEntity* e, double h) { Text(e)->setHeight(h); },
        [](OdDbEntity* e, double r) { Text(e)->setRotation(r); },
        [](OdDbEntity* e, const OdDbObjectId& id) { Text(e)->setTextStyle(id); },
    };
    // The static table lives until the program ends, which the records count on when they keep a
    // reference to it.
    return calls;
}

const TTextKitCalls& MultiLineTextCalls() {
    // Same positions as in the single-line table; the kit's names differ, with contents for the
    // text and textHeight for the height.
    static const TTextKitCalls calls = {
        [] { return static_cast<const OdRxClass*>(OdDbMText::desc()); },
        [](const OdDbEntity* e) { return CString(MText(e)->contents().c_str()); },
        [](const OdDbEntity* e) { return MText(e)->textHeight(); },
        [](const OdDbEntity* e) { return MText(e)->rotation(); },
        [](const OdDbEntity* e) { return MText(e)->textStyle(); },
        [](OdDbEntity* e, const CString& s) { MText(e)->setContents(OdString(s.GetString())); },
        [](OdDbEntity* e, double h) { MText(e)->setTextHeight(h); },
        [](OdDbEntity* e, double r) { MText(e)->setRotation(r); },
        [](OdDbEntity* e, const OdDbObjectId& id) { MText(e)->setTextStyle(id); },
    };
    return calls;
}

// The entity must not be null, as its id is read before ReadOwnFrom can test it. The table is set
// before the body runs, and the body needs it; a virtual call made here reaches this class's
// ReadOwnFrom, not that of a derived class.
CTextEntityAttrBase::CTextEntityAttrBase(const OdDbEntity* entity, EntityAttrEventCallback callback,
                                         const TTextKitCalls& calls)
    : CEntityAttrBase(entity->objectId(), std::move(callback)), m_calls(calls) {
    ReadOwnFrom(entity);
}

void CTextEntityAttrBase::ReadOwnFrom(const OdDbEntity* entity) {
    // A null entity or one of another kind leaves the four values as they were.
    if (!entity || !entity->isKindOf(m_calls.kind())) {
        return;
    }
    m_textStyle = m_calls.style(entity);
    m_text = m_calls.text(entity);
    m_height = m_calls.height(entity);
    m_rotation = DegreesOf(m_calls.rotation(entity));
}

void CTextEntityAttrBase::SetTextStyle(const OdDbObjectId& id) {
    if (id == m_textStyle) {
        return;
    }
    m_textStyle = id;
    // The function pointer is copied into the lambda, which therefore holds nothing that belongs
    // to the record.
    auto set = m_calls.setStyle;
    WriteEntity([set, id](OdDbEntity* e) { set(e, id); }, 1, m_calls.kind());
}

void CTextEntityAttrBase::SetText(const CString& text) {
    // An exact comparison: a change of case or one added space counts as an edit.
    if (text.Str() == m_text.Str()) {
        return;
    }
    m_text = text;
    auto set = m_calls.setText;
    WriteEntity([set, text](OdDbEntity* e) { set(e, text); }, 1, m_calls.kind());
}

void CTextEntityAttrBase::SetHeight(double height) {
    // Compared within a tolerance, so entering the shown value again does not write the entity.
    if (EntityAttrRealsEqual(height, m_height)) {
        return;
    }
    m_height = height;
    auto set = m_calls.setHeight;
    WriteEntity([set, height](OdDbEntity* e) { set(e, height); }, 1, m_calls.kind());
}

void CTextEntityAttrBase::SetRotation(double degrees) {
    if (EntityAttrRealsEqual(degrees, m_rotation)) {
        return;
    }
    m_rotation = degrees;
    auto set = m_calls.setRotation;
    // The record keeps degrees and the kit gets radians: 90 is stored as 90 and written as pi / 2.
    // No full turns are taken off, so 450 stays 450.
    const double radians = RadiansOf(degrees);
    WriteEntity([set, radians](OdDbEntity* e) { set(e, radians); }, 1, m_calls.kind());
}

template <class Record>
void CTextEntAttrMgeBase<Record>::AddTypeGroups(std::vector<std::shared_ptr<TEntityAttrGroupData>>& groups) {
    using Mge = CTextEntAttrMgeBase<Record>;
    auto style = MakeField(L"字体样式", kEAFTextStyle);
    style->objectIdCB = BindAttrCB<TEAttrObjectIDCB>(this, &Mge::GetTextStyles, &Mge::SetTextStyle);
    auto text = MakeField(L"文字内容", kEAFString);
    text->stringCB = BindAttrCB<TEAttrStringCB>(this, &Mge::GetTexts, &Mge::SetText);
    auto height = MakeField(L"文字高度", kEAFDouble);
    height->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, &Mge::GetHeights, &Mge::SetHeight);
    // An angle field still uses the double callback; the field kind is what sets it apart from the
    // height.
    auto rotation = MakeField(L"文字旋转", kEAFAngle);
    rotation->doubleCB = BindAttrCB<TEAttrDoubleCB>(this, &Mge::GetRotations, &Mge::SetRotation);
    groups.push_back(MakeGroup(L"文字属性", {style, text, height, rotation}));
}

// The body above is in this source file, so it must be instantiated here for both records. Without
// these lines other files would fail to link, and a further record class needs a line of its own.
template class CTextEntAttrMgeBase<CTextEntityAttr>;
template class CTextEntAttrMgeBase<CMTextEntityAttr>;

std::shared_ptr<CEntityAttrMgeBase> CTextEntAttrMge::Create(OdDbEntityPtr entity,
                                                            std::shared_ptr<CCustomEntityTypeBase> custom,
                                                            EntityAttrEventCallback callback) {
    return CreateTypedEntAttrMge<CTextEntAttrMge, OdDbText>(std::move(entity), std::move(custom), std::move(callback));
}

std::shared_ptr<CEntityAttrBase> CTextEntAttrMge::CreateEntityAttr(OdDbEntityPtr entity,
                                                                   std::shared_ptr<CCustomEntityTypeBase> custom) {
    // Keeps the static casts of the function table valid: an entity that is not taken never
    // becomes a record.
    if (!TakesEntity<OdDbText>(entity, custom)) {
        return nullptr;
    }
    // The record gets the callback the manager holds at this moment; one set later does not reach
    // it through this call.
    return Keep(std::make_shared<CTextEntityAttr>(entity.get(), m_eventCallback));
}

std::shared_ptr<TEntityAttrData> CTextEntAttrMge::GetTypeAttrData() {
    auto data = std::make_shared<TEntityAttrData>();
    data->name = L"单行文本";
    data->count = GetEntityCount();
    return data;
}

std::shared_ptr<CEntityAttrMgeBase> CMTextEntAttrMge::Create(OdDbEntityPtr entity,
                                                             std::shared_ptr<CCustomEntityTypeBase> custom,
                                                             EntityAttrEventCallback callback) {
    return CreateTypedEntAttrMge<CMTextEntAttrMge, OdDbMText>(std::move(entity), std::move(custom),
                                                              std::move(callback));
}

std::shared_ptr<CEntityAttrBase> CMTextEntAttrMge::CreateEntityAttr(OdDbEntityPtr entity,
                                                                    std::shared_ptr<CCustomEntityTypeBase> custom) {
    if (!TakesEntity<OdDbMText>(entity, custom)) {
        return nullptr;
    }
    return Keep(std::make_shared<CMTextEntityAttr>(entity.get(), m_eventCallback));
}

std::shared_ptr<TEntityAttrData> CMTextEntAttrMge::GetTypeAttrData() {
    auto data = std::make_shared<TEntityAttrData>();
    data->name = L"多行文本";
    data->count = GetEntityCount();
    return data;
}
