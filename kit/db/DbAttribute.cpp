#include "kit/db/DbAttribute.h"

#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbFiler.h"

ODRX_DEFINE_MEMBERS2(OdDbAttribute, OdDbText, L"AcDbAttribute", L"ATTRIB", L"")
ODRX_DEFINE_MEMBERS2(OdDbAttributeDefinition, OdDbText, L"AcDbAttributeDefinition", L"ATTDEF", L"")

namespace {

using namespace OdDbField;
// DWG order after the text data: version (2010+), type (2018+), tag, field length, flags, lock
// position (2007+), and for definitions an unknown byte (2010+) and the prompt.
constexpr OdDbFieldDef kAttribRows[] = {
    {
        .id = OdDbAttribute::kAttVersion,
        .name = "attVersion",
        .type = kInt8,
        .dxf = -1,
        .dwg = "RC",
        .dwgFrom = OdDb::vAC24,
        .subclass = "AcDbAttribute",
    },
    {.id = OdDbAttribute::kAttType,
     .name = "attType",
     .type = kInt8,
     .dxf = -1,
     .dwg = "RC",
     .dwgFrom = OdDb::vAC32,
     .def = {1}},
    {.id = OdDbAttribute::kTag, .name = "tag", .type = kString, .dxf = 2, .dwg = "T"},
    {.id = OdDbAttribute::kFieldLength, .name = "fieldLength", .type = kInt16, .dxf = 73, .dwg = "BS"},
    {.id = OdDbAttribute::kAttFlags, .name = "attFlags", .type = kInt16, .dxf = 70, .dwg = "RC"},
    {.id = OdDbAttribute::kLockPosition,
     .name = "lockPosition",
     .type = kBool,
     .dxf = 280,
     .dwg = "B",
     .dwgFrom = OdDb::vAC21,
     .flags = kNotInR12},
};
ODDB_CHECK_FIELD_ROWS(kAttribRows, OdDbAttribute, OdDbText::kFieldCount);

// The prompt is read in DWG order (last) into the prompt row of the DXF order.
OdResult dwgInPrompt(OdDbObject* o, OdDbDwgFiler* f) {
    static_cast<OdDbAttributeDefinition*>(o)->setPrompt(f->rdT());
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}
void dwgOutPrompt(const OdDbObject* o, OdDbDwgFiler* f) {
    f->wrT(static_cast<const OdDbAttributeDefinition*>(o)->prompt());
}
constexpr OdDbFieldIo kPromptIo{.dwgIn = &dwgInPrompt, .dwgOut = &dwgOutPrompt};
constexpr OdDbFieldDef kAttdefRows[] = {
    {
        .id = OdDbAttributeDefinition::kAttVersion,
        .name = "attVersion",
        .type = kInt8,
        .dxf = -1,
        .dwg = "RC",
        .dwgFrom = OdDb::vAC24,
        .subclass = "AcDbAttributeDefinition",
    },
    {.id = OdDbAttributeDefinition::kAttType,
     .name = "attType",
     .type = kInt8,
     .dxf = -1,
     .dwg = "RC",
     .dwgFrom = OdDb::vAC32,
     .def = {1}},
    {.id = OdDbAttributeDefinition::kPrompt, .name = "prompt", .type = kString, .dxf = 3, .dwg = ""},
    {.id = OdDbAttributeDefinition::kTag, .name = "tag", .type = kString, .dxf = 2, .dwg = "T"},
    {.id = OdDbAttributeDefinition::kFieldLength,
     .name = "fieldLength",
     .type = kInt16,
     .dxf = 73,
     .dwg = "BS"},
    {.id = OdDbAttributeDefinition::kAttFlags, .name = "attFlags", .type = kInt16, .dxf = 70, .dwg = "RC"},
    {.id = OdDbAttributeDefinition::kLockPosition,
     .name = "lockPosition",
     .type = kBool,
     .dxf = 280,
     .dwg = "B",
     .dwgFrom = OdDb::vAC21,
     .flags = kNotInR12},
    {.id = OdDbAttributeDefinition::kAttDefUnknown,
     .name = "unknown",
     .type = kInt8,
     .dxf = -1,
     .dwg = "RC",
     .dwgFrom = OdDb::vAC24},
    {.id = OdDbAttributeDefinition::kPromptDwg,
     .name = "promptDwg",
     .type = kCustom,
     .dwg = "T",
     .io = &kPromptIo},
};
ODDB_CHECK_FIELD_ROWS(kAttdefRows, OdDbAttributeDefinition, OdDbText::kFieldCount);

}  // namespace

const OdDbFieldTable& OdDbAttribute::fields() {
    static const OdDbFieldTable table(&OdDbText::fields(), kAttribRows);
    return table;
}

const OdDbFieldTable& OdDbAttributeDefinition::fields() {
    static const OdDbFieldTable table(&OdDbText::fields(), kAttdefRows);
    return table;
}

// Both classes share the row layout up to the flags, so one set of helpers serves them.
namespace {
template <class T>
void setFlagBit(T* obj, unsigned row, int bit, bool v) {
    std::int64_t f = obj->fieldInt(row);
    obj->setFieldInt(row, v ? (f | bit) : (f & ~std::int64_t(bit)));
}
bool validTag(const OdString& t) {
    return !t.isEmpty() && t.find(L' ') < 0;
}
}  // namespace

void OdDbAttribute::setTag(const OdString& t) {
    if (!validTag(t))
        throw OdError(eInvalidInput);
    setFieldString(kTag, t);
}

void OdDbAttribute::setInvisible(bool v) {
    setFlagBit(this, kAttFlags, 1, v);
}

void OdDbAttribute::setAttributeFromBlock(const OdDbAttributeDefinition* def,
                                          const OdGeMatrix3d& blockTransform) {
    if (!def)
        return;
    copyTextFrom(def);
    setTag(def->tag());
    setFieldInt(kAttFlags, def->fieldInt(OdDbAttributeDefinition::kAttFlags));
    setFieldBool(kLockPosition, def->lockPositionInBlock());
    setPropertiesFrom(def);
    transformBy(blockTransform);
}

void OdDbAttributeDefinition::setTag(const OdString& t) {
    if (!validTag(t))
        throw OdError(eInvalidInput);
    setFieldString(kTag, t);
}

void OdDbAttributeDefinition::setInvisible(bool v) {
    setFlagBit(this, kAttFlags, 1, v);
}
void OdDbAttributeDefinition::setConstant(bool v) {
    setFlagBit(this, kAttFlags, 2, v);
}

// Attributes keep the vertical alignment in 74 of their own part instead of 73 of the second text part.
// A multi-line attribute (DXF 2018) repeats 71, 72 and 11 in its own part (a multi-line flag and its
// own values) and ends with its text as an embedded multi-line text after a 101 marker. Other writers
// may put the text's 71, 72 and 11 in the attribute's part too, so those are read as the text's; once
// the embedded text shows the record is multi-line, the text part's own values are put back and the
// embedded groups read past (71 2 would mirror the text, 72 5 stretch it): the attribute shows its
// single-line value.
namespace {
bool isAttributePart(const OdString& subclass) {
    return subclass == L"AcDbAttribute" || subclass == L"AcDbAttributeDefinition";
}

OdResult attDxfInGroup(OdDbText* t, OdDbDxfFiler* filer, int code, const OdString& subclass, bool& handled,
                       OdDbTextDxfPlacement& textPart) {
    handled = false;
    if (code == 100) {
        textPart = OdDbTextDxfPlacement{};
    } else if (isAttributePart(subclass) && !textPart.kept &&
               (code == 71 || code == 72 || code == 11 || code == 21 || code == 31)) {
        textPart = {true, t->fieldInt(OdDbText::kGeneration), t->fieldInt(OdDbText::kHorzMode),
                    t->fieldPoint(OdDbText::kAlignment)};
    } else if (isAttributePart(subclass) && code == 101) {
        if (textPart.kept) {
            t->setFieldInt(OdDbText::kGeneration, textPart.generation);
            t->setFieldInt(OdDbText::kHorzMode, textPart.horzMode);
            t->setFieldPoint(OdDbText::kAlignment, textPart.alignment);
        }
        // The embedded text runs to the end of the record (or to a further subclass marker).
        int next = filer->nextItem();
        while (next > 0 && next != 100)
            next = filer->nextItem();
        if (next >= 0)
            filer->pushBackItem();
        handled = true;
        return eOk;
    }
    if (code == 74 &&
        (subclass == L"AcDbAttribute" || subclass == L"AcDbAttributeDefinition" || subclass.isEmpty())) {
        t->setFieldInt(OdDbText::kVertMode, filer->rdInt32());
        handled = true;
    } else if (code == 73 && subclass.isEmpty()) {
        // R12 has no subclass markers: 73 of an attribute is its field length.
        int row = t->findField("fieldLength");
        t->setFieldInt(unsigned(row), filer->rdInt32());
        handled = true;
    }
    return eOk;
}
}  // namespace

OdResult OdDbAttribute::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    bool handled = false;
    attDxfInGroup(this, filer, code, subclass, handled, m_dxfTextPart);
    return handled ? eOk : OdDbText::dxfInGroup(filer, code, subclass);
}

OdResult OdDbAttributeDefinition::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    bool handled = false;
    attDxfInGroup(this, filer, code, subclass, handled, m_dxfTextPart);
    return handled ? eOk : OdDbText::dxfInGroup(filer, code, subclass);
}

void OdDbAttribute::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    dxfOutRows(filer, 0, L"AcDbEntity", OdDbText::kVertMode);
    dxfOutRows(filer, OdDbText::kFieldCount, L"AcDbText");
    if (verticalMode() != OdDb::kTextBase)
        filer->wrInt16(74, std::int16_t(verticalMode()));
}

void OdDbAttributeDefinition::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    dxfOutRows(filer, 0, L"AcDbEntity", OdDbText::kVertMode);
    dxfOutRows(filer, OdDbText::kFieldCount, L"AcDbText");
    if (verticalMode() != OdDb::kTextBase)
        filer->wrInt16(74, std::int16_t(verticalMode()));
}
