/*
 * Implements block attributes and attribute definitions: their field tables, DWG and DXF input and
 * output, and the multi-line text either class can hold. The shared work sits in the templates of
 * OdDbAttributeMTextIo, and the members of both classes mostly forward to them. DWG data passes
 * through the field tables, whose custom rows call back into those templates, while DXF input goes
 * through attDxfInGroup and DXF output through dxfOutFields. The kAttType field and the held
 * m_mtext describe the same state and must change together: type 1 is single-line, and setting a
 * text stores 2 for an attribute and 4 for a definition.
 */
#include "kit/db/DbAttribute.h"

#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"

ODRX_DEFINE_MEMBERS2(OdDbAttribute, OdDbText, L"AcDbAttribute", L"ATTRIB", L"")
ODRX_DEFINE_MEMBERS2(OdDbAttributeDefinition, OdDbText, L"AcDbAttributeDefinition", L"ATTDEF", L"")

OdDbAttributeMText::OdDbAttributeMText(const OdDbAttributeMText& other)
    : mode(other.mode),
      reactorCount(other.reactorCount),
      xdicMissing(other.xdicMissing),
      dataStoreData(other.dataStoreData),
      color(other.color),
      linetypeScale(other.linetypeScale),
      linetypeFlags(other.linetypeFlags),
      plotStyleFlags(other.plotStyleFlags),
      materialFlags(other.materialFlags),
      shadow(other.shadow),
      fullVisualStyle(other.fullVisualStyle),
      faceVisualStyle(other.faceVisualStyle),
      edgeVisualStyle(other.edgeVisualStyle),
      invisibility(other.invisibility),
      lineweight(other.lineweight),
      layer(other.layer),
      annotationFlag(other.annotationFlag),
      reallyLocked(other.reallyLocked) {
    // The text is held by smart pointer, so copying the pointer would leave two attributes sharing
    // one text and an edit to either would show in both. A source without a text leaves this one
    // null.
    if (other.text) {
        text = OdDbMText::createObject();
        text->copyFrom(other.text.get());
    }
}

// The multi-line part of attributes and definitions, which keep it alike.
struct OdDbAttributeMTextIo {
    // One way to the private m_mtext of either class. It returns the unique_ptr itself by
    // reference, so callers can replace or reset the holder as well as read it.
    template <class T>
    static std::unique_ptr<OdDbAttributeMText>& held(T* a) {
        return a->m_mtext;
    }
    template <class T>
    static const std::unique_ptr<OdDbAttributeMText>& held(const T* a) {
        return a->m_mtext;
    }

    // A multi-line record (2018 on) embeds its text after the attribute type: the text's own entity
    // header (no handle, extended data or graphics; of the handles only the layer), its data, and two
    // flags.
    template <class T>
    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        // The cast is unchecked: T must be the class whose field table names this function.
        T* a = static_cast<T*>(o);
        // Dropped before anything is read, so a single-line record or a failed read does not keep
        // the text of an earlier one.
        held(a).reset();
        // The kAttType row stands before the kMText row, so the type is already known here. Type 1
        // ends the row with no further bits read; type 2 or 4 goes on to the embedded text.
        if (a->fieldInt(T::kAttType) <= 1)
            return eOk;
        // Filled as a local and handed over only at the end, so each error return below discards
        // the half-read data.
        auto m = std::make_unique<OdDbAttributeMText>();
        // These reads must match the writes in dwgOut in type and order. The values carry no tags
        // in the stream, so one read too many or too few shifts everything after it.
        m->mode = f->rdBB();
        m->reactorCount = f->rdBL();
        m->xdicMissing = f->rdB();
        m->dataStoreData = f->rdB();
        m->color = f->rdBS();
        m->linetypeScale = f->rdBD();
        m->linetypeFlags = f->rdBB();
        m->plotStyleFlags = f->rdBB();
        m->materialFlags = f->rdBB();
        m->shadow = f->rdRC();
        m->fullVisualStyle = f->rdB();
        m->faceVisualStyle = f->rdB();
        m->edgeVisualStyle = f->rdB();
        m->invisibility = f->rdBS();
        m->lineweight = f->rdRC();
        m->layer = f->rdH();
        // One check covers the whole run of reads above, before the embedded text is read from the
        // same stream.
        if (f->isError())
            return eDwgObjectImproperlyRead;
        m->text = OdDbMText::createObject();
        if (OdResult r = m->text->dwgInEmbedded(f); r != eOk)
            return r;
        m->annotationFlag = f->rdB();
        m->reallyLocked = f->rdB();
        if (f->isError())
            return eDwgObjectImproperlyRead;
        held(a) = std::move(m);
        return eOk;
    }
    template <class T>
    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        const T* a = static_cast<const T*>(o);
        // The same test as in dwgIn, so writer and reader agree on whether an embedded text
        // follows the type.
        if (a->fieldInt(T::kAttType) <= 1)
            return;
        // A record marked multi-line needs its text even when none is held: the single-line one.
        OdDbAttributeMText made;
        // Points either at the held data or at `made`, which is declared outside the branch so
        // that it lives until the last write.
        const OdDbAttributeMText* m = held(a).get();
        if (!m || !m->text) {
            // For example, type 2 with no held text writes a text built from the single-line
            // string, with default header values and the attribute's layer. The attribute itself
            // stays unchanged.
            made.text = mtextFromTextPart(a);
            made.layer = a->layerId();
            m = &made;
        }
        f->wrBB(m->mode);
        f->wrBL(m->reactorCount);
        f->wrB(m->xdicMissing);
        f->wrB(m->dataStoreData);
        f->wrBS(m->color);
        f->wrBD(m->linetypeScale);
        f->wrBB(m->linetypeFlags);
        f->wrBB(m->plotStyleFlags);
        f->wrBB(m->materialFlags);
        f->wrRC(m->shadow);
        f->wrB(m->fullVisualStyle);
        f->wrB(m->faceVisualStyle);
        f->wrB(m->edgeVisualStyle);
        f->wrBS(m->invisibility);
        f->wrRC(m->lineweight);
        f->wrH(5, m->layer);
        m->text->dwgOutEmbedded(f);
        f->wrB(m->annotationFlag);
        f->wrB(m->reallyLocked);
    }

    // A multi-line text showing the single-line text where it stands.
    static OdDbMTextPtr mtextFromTextPart(const OdDbText* t) {
        // Used only for writing, when the type says multi-line but no text is held.
        OdDbMTextPtr m = OdDbMText::createObject();
        m->setNormal(t->normal());
        m->setLocation(t->position());
        m->setRotation(t->rotation());
        // A height of zero or less is not passed on; the new text then keeps its default height.
        if (t->height() > 0)
            m->setTextHeight(t->height());
        // With this attachment the text extends up and to the right from the single-line text's
        // position.
        m->setAttachment(OdDbMText::kBottomLeft);
        m->setTextStyle(t->textStyle());
        m->setContents(t->textString());
        return m;
    }

    // Changes the held text and kAttType together; multiLineType is the value the calling class
    // uses for a multi-line record.
    template <class T>
    static void set(T* a, const OdDbMText* text, int multiLineType) {
        // m_mtext is a plain member changed without a field setter, so the write check is made
        // here, before anything is altered.
        a->assertWriteEnabled();
        if (!text) {
            held(a).reset();
            // The type must fall back to 1 with the text; if it stayed above 1, dwgOut would still
            // write an embedded text.
            a->setFieldInt(T::kAttType, 1);
            return;
        }
        auto m = std::make_unique<OdDbAttributeMText>();
        if (const OdDbAttributeMText* old = held(a).get()) {
            // Replacing the text of an attribute that is already multi-line keeps the flags,
            // colour, layer and other values held beside it.
            m = std::make_unique<OdDbAttributeMText>(*old);
        } else {
            // A new holder has no layer of its own yet, so it starts with the attribute's.
            m->layer = a->layerId();
        }
        m->text = OdDbMText::createObject();
        // The caller keeps its own text. `text` may even be the one held now, because the old
        // holder is released only by the move below, after the copy is made.
        m->text->copyFrom(text);
        held(a) = std::move(m);
        a->setFieldInt(T::kAttType, multiLineType);
    }
    // Hands out an independent copy, so editing it does not touch the attribute until it is passed
    // back through set(). A single-line attribute gives a null pointer.
    template <class T>
    static OdDbMTextPtr copy(const T* a) {
        if (!held(a) || !held(a)->text)
            return OdDbMTextPtr();
        OdDbMTextPtr m = OdDbMText::createObject();
        m->copyFrom(held(a)->text.get());
        return m;
    }

    // DXF 2018 writes a multi-line record's text after its own groups: the attribute type (71), the
    // "really locked" flag (72) and the text's place (11), then the text's groups after an "Embedded
    // Object" marker, running to the end of the record.
    template <class T>
    static void dxfOut(const T* a, OdDbDxfFiler* f) {
        const OdDbAttributeMText* m = held(a).get();
        // Files before 2018 get only the single-line part. Unlike dwgOut, this makes no substitute
        // when no text is held.
        if (!m || !m->text || f->dwgVersion() < OdDb::vAC32)
            return;
        f->wrInt16(71, std::int16_t(a->fieldInt(T::kAttType)));
        f->wrInt16(72, std::int16_t(m->reallyLocked));
        f->wrPoint3d(11, m->text->location());
        // The marker must follow 71, 72 and 11: attDxfInGroup takes what comes before it as the
        // attribute's own groups and what comes after it as the embedded text's.
        f->wrString(101, L"Embedded Object");
        m->text->dxfOutEmbedded(f);
    }

    template <class T>
    static OdResult transformBy(T* a, const OdGeMatrix3d& xform) {
        // The qualified call is needed: a plain a->transformBy would go through the virtual
        // override straight back into this template without end.
        OdResult r = a->OdDbText::transformBy(xform);
        // The multi-line text has its own world placement, so it must be moved as well, and only
        // once the single-line part has accepted the transform.
        if (r == eOk && held(a) && held(a)->text) {
            a->assertWriteEnabled();
            r = held(a)->text->transformBy(xform);
        }
        return r;
    }
    template <class T>
    static OdResult extents(const T* a, OdGeExtents3d& extents) {
        // The multi-line text's box stands in for the single-line one; the two are not joined,
        // since only the multi-line text is shown.
        if (held(a) && held(a)->text)
            return held(a)->text->getGeomExtents(extents);
        return a->OdDbText::getGeomExtents(extents);
    }
    // The text's style and the layer kept for it follow the attribute into another drawing.
    template <class T>
    static void translateIds(T* a, const OdDbIdMapping& idMap) {
        a->OdDbText::translateIds(idMap);
        if (OdDbAttributeMText* m = held(a).get()) {
            idMap.translate(m->layer);
            if (m->text)
                m->text->translateIds(idMap);
        }
    }
    template <class T>
    static void copyFrom(T* a, const OdRxObject* source) {
        a->OdDbText::copyFrom(source);
        // The source may be of another class, such as a plain text. The cast then gives null and
        // any multi-line text held here is dropped.
        const T* src = dynamic_cast<const T*>(source);
        if (src && held(src))
            held(a) = std::make_unique<OdDbAttributeMText>(*held(src));
        else
            held(a).reset();
    }
};

namespace {

// The field table takes plain function pointers, so these wrappers bind the templates to one class
// each.
template <class T>
OdResult dwgInMText(OdDbObject* o, OdDbDwgFiler* f) {
    return OdDbAttributeMTextIo::dwgIn<T>(o, f);
}
template <class T>
void dwgOutMText(const OdDbObject* o, OdDbDwgFiler* f) {
    OdDbAttributeMTextIo::dwgOut<T>(o, f);
}
constexpr OdDbFieldIo kAttribMTextIo{.dwgIn = &dwgInMText<OdDbAttribute>,
                                     .dwgOut = &dwgOutMText<OdDbAttribute>};
constexpr OdDbFieldIo kAttdefMTextIo{.dwgIn = &dwgInMText<OdDbAttributeDefinition>,
                                     .dwgOut = &dwgOutMText<OdDbAttributeDefinition>};

using namespace OdDbField;
// DWG order after the text data: version (2010+), type (2018+) and a multi-line one's text, tag, field
// length, flags, lock position (2007+), and for definitions an unknown byte (2010+) and the prompt.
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
    {.id = OdDbAttribute::kMText,
     .name = "mtext",
     .type = kCustom,
     .dwg = "custom",
     .dwgFrom = OdDb::vAC32,
     .io = &kAttribMTextIo},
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
// The enum in the class starts at OdDbText::kFieldCount and lists the fields in the order of these
// rows; a new row belongs at the same place in both.
ODDB_CHECK_FIELD_ROWS(kAttribRows, OdDbAttribute, OdDbText::kFieldCount);

// The prompt is read in DWG order (last) into the prompt row of the DXF order.
OdResult dwgInPrompt(OdDbObject* o, OdDbDwgFiler* f) {
    // The value goes into the prompt field through its setter; nothing is stored under kPromptDwg,
    // which only marks the place in the DWG order.
    static_cast<OdDbAttributeDefinition*>(o)->setPrompt(f->rdT());
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}
void dwgOutPrompt(const OdDbObject* o, OdDbDwgFiler* f) {
    f->wrT(static_cast<const OdDbAttributeDefinition*>(o)->prompt());
}
constexpr OdDbFieldIo kPromptIo{.dwgIn = &dwgInPrompt, .dwgOut = &dwgOutPrompt};
// The prompt has two rows here: kPrompt gives it DXF group 3 ahead of the tag's group 2, and
// kPromptDwg, the last row, gives it its place in DWG.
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
    {.id = OdDbAttributeDefinition::kMText,
     .name = "mtext",
     .type = kCustom,
     .dwg = "custom",
     .dwgFrom = OdDb::vAC32,
     .io = &kAttdefMTextIo},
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
    // Built once, on the first call, and chained to the text's table, so the inherited fields keep
    // their numbers and these rows follow them.
    static const OdDbFieldTable table(&OdDbText::fields(), kAttribRows);
    return table;
}

const OdDbFieldTable& OdDbAttributeDefinition::fields() {
    static const OdDbFieldTable table(&OdDbText::fields(), kAttdefRows);
    return table;
}

// Both classes share the row layout up to the flags, so one set of helpers serves them.
namespace {
// Changes one bit and keeps the others: with flags 4, setting bit 1 gives 5, and clearing it again
// gives 4.
template <class T>
void setFlagBit(T* obj, unsigned row, int bit, bool v) {
    std::int64_t f = obj->fieldInt(row);
    obj->setFieldInt(row, v ? (f | bit) : (f & ~std::int64_t(bit)));
}
// A tag needs at least one character and no space: "PART_NO" passes, "PART NO" does not.
bool validTag(const OdString& t) {
    return !t.isEmpty() && t.find(L' ') < 0;
}
}  // namespace

void OdDbAttribute::setTag(const OdString& t) {
    // Checked before the field is touched, so a refused tag leaves the old one in place.
    if (!validTag(t))
        throw OdError(eInvalidInput);
    setFieldString(kTag, t);
}

void OdDbAttribute::setInvisible(bool v) {
    // Bit 1 is the one isInvisible() tests.
    setFlagBit(this, kAttFlags, 1, v);
}

void OdDbAttribute::setAttributeFromBlock(const OdDbAttributeDefinition* def,
                                          const OdGeMatrix3d& blockTransform) {
    if (!def)
        return;
    // The text is taken over as it stands in the definition, in block coordinates; the transform
    // at the end places it.
    copyTextFrom(def);
    // Sets type 2 here even though the definition holds 4, and a single-line definition makes the
    // attribute single-line again.
    setMTextAttribute(def->mtextAttributeDefinition());
    // Throws when the definition's tag is empty or holds a space, in which case the steps below
    // are not reached.
    setTag(def->tag());
    setFieldInt(kAttFlags, def->fieldInt(OdDbAttributeDefinition::kAttFlags));
    setFieldBool(kLockPosition, def->lockPositionInBlock());
    setPropertiesFrom(def);
    // Must come after both texts are in place, because it moves whatever the attribute holds at
    // that moment.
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
// A multi-line attribute (DXF 2018) repeats 71, 72 and 11 in its own part (its attribute type, a
// "really locked" flag and the text's place) and ends with its text as an embedded multi-line text
// after a 101 marker. Other writers may put the text's 71, 72 and 11 in the attribute's part too, so
// those are read as the text's; once the embedded text shows the record is multi-line, the text part's
// own values are put back (71 2 would mirror the single-line text, 72 5 stretch it) and the embedded
// groups read into the attribute's multi-line text.
namespace {
bool isAttributePart(const OdString& subclass) {
    return subclass == L"AcDbAttribute" || subclass == L"AcDbAttributeDefinition";
}

// Looks at each group before the text's own reader does. With `handled` left false the group's
// value is still unread and the caller passes it to OdDbText; textPart carries the saved placement
// from one call to the next.
OdResult attDxfInGroup(OdDbText* t, OdDbDxfFiler* filer, int code, const OdString& subclass, bool& handled,
                       OdDbTextDxfPlacement& textPart, std::unique_ptr<OdDbAttributeMText>& mtext,
                       int multiLineType) {
    handled = false;
    if (code == 100) {
        // Each subclass marker begins a new part, so a placement saved in an earlier one no longer
        // counts.
        textPart = OdDbTextDxfPlacement{};
    } else if (isAttributePart(subclass) && !textPart.kept &&
               (code == 71 || code == 72 || code == 11 || code == 21 || code == 31)) {
        // Saves the text part's values just before the first of these groups overwrites them. The
        // `kept` test stops a later group from saving values that are already overwritten.
        textPart = {true, t->fieldInt(OdDbText::kGeneration), t->fieldInt(OdDbText::kHorzMode),
                    t->fieldPoint(OdDbText::kAlignment)};
    } else if (isAttributePart(subclass) && code == 101) {
        auto m = std::make_unique<OdDbAttributeMText>();
        m->layer = t->layerId();
        // Stands when the attribute's part gave no type above 1.
        std::int64_t type = multiLineType;
        if (textPart.kept) {
            // The attribute's 71 and 72 were read into the text's fields, so they are picked up
            // there. For example, a text part with 0 and 0 followed by 71 2 and 72 1 gives type 2
            // and reallyLocked true, and then both fields return to 0.
            if (t->fieldInt(OdDbText::kGeneration) > 1)
                type = t->fieldInt(OdDbText::kGeneration);
            m->reallyLocked = t->fieldInt(OdDbText::kHorzMode) != 0;
            t->setFieldInt(OdDbText::kGeneration, textPart.generation);
            t->setFieldInt(OdDbText::kHorzMode, textPart.horzMode);
            t->setFieldPoint(OdDbText::kAlignment, textPart.alignment);
        }
        // The embedded text runs to the end of the record (or to a further subclass marker, or the
        // extended data).
        m->text = OdDbMText::createObject();
        int next = filer->nextItem();
        for (; next > 0 && next != 100 && next != 1001; next = filer->nextItem()) {
            OdResult r = m->text->dxfInGroup(filer, next, L"AcDbMText");
            // Groups the multi-line text does not know are passed over; any other failure ends the
            // read.
            if (r != eOk && r != eNotApplicable)
                return r;
        }
        // The group that ended the loop belongs to the caller, so it is given back. A negative
        // code means there is no such group to return.
        if (next >= 0)
            filer->pushBackItem();
        // Handed over only when the whole text was read; an error return above leaves the
        // attribute's previous one.
        mtext = std::move(m);
        // The row is looked up by name because the object is known here only as an OdDbText, which
        // has no constant for it.
        t->setField(unsigned(t->findField("attType")), OdDbFieldValue(type));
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
    // The 2 is the type used when the record itself gives none above 1.
    OdResult r = attDxfInGroup(this, filer, code, subclass, handled, m_dxfTextPart, m_mtext, 2);
    if (r != eOk)
        return r;
    // A handled group has already had its value taken from the filer, so it must not reach the
    // text's reader too.
    return handled ? eOk : OdDbText::dxfInGroup(filer, code, subclass);
}

OdResult OdDbAttributeDefinition::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    bool handled = false;
    // A definition falls back to type 4, the same value setMTextAttributeDefinition stores.
    OdResult r = attDxfInGroup(this, filer, code, subclass, handled, m_dxfTextPart, m_mtext, 4);
    if (r != eOk)
        return r;
    return handled ? eOk : OdDbText::dxfInGroup(filer, code, subclass);
}

void OdDbAttribute::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    // The vertical mode is held back from the text's rows and written below as 74.
    dxfOutRows(filer, 0, L"AcDbEntity", OdDbText::kVertMode);
    dxfOutRows(filer, OdDbText::kFieldCount, L"AcDbText");
    // Written after the attribute's own rows because the reader accepts 74 only in that part.
    // Baseline text writes no group.
    if (verticalMode() != OdDb::kTextBase)
        filer->wrInt16(74, std::int16_t(verticalMode()));
    // Must stay last: the embedded text runs to the end of the record, so groups written after it
    // would be read as part of it.
    OdDbAttributeMTextIo::dxfOut(this, filer);
}

void OdDbAttributeDefinition::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    dxfOutRows(filer, 0, L"AcDbEntity", OdDbText::kVertMode);
    dxfOutRows(filer, OdDbText::kFieldCount, L"AcDbText");
    if (verticalMode() != OdDb::kTextBase)
        filer->wrInt16(74, std::int16_t(verticalMode()));
    // Last here as well, for the same reason as in the attribute's writer.
    OdDbAttributeMTextIo::dxfOut(this, filer);
}

OdDbMTextPtr OdDbAttribute::getMTextAttribute() const {
    return OdDbAttributeMTextIo::copy(this);
}
void OdDbAttribute::setMTextAttribute(const OdDbMText* text) {
    OdDbAttributeMTextIo::set(this, text, 2);
}
OdResult OdDbAttribute::getGeomExtents(OdGeExtents3d& extents) const {
    return OdDbAttributeMTextIo::extents(this, extents);
}
OdResult OdDbAttribute::transformBy(const OdGeMatrix3d& xform) {
    return OdDbAttributeMTextIo::transformBy(this, xform);
}
// The target ends up multi-line or single-line as the source is, whatever it held before.
void OdDbAttribute::copyFrom(const OdRxObject* source) {
    OdDbAttributeMTextIo::copyFrom(this, source);
}
void OdDbAttribute::translateIds(const OdDbIdMapping& idMap) {
    OdDbAttributeMTextIo::translateIds(this, idMap);
}

OdDbMTextPtr OdDbAttributeDefinition::getMTextAttributeDefinition() const {
    return OdDbAttributeMTextIo::copy(this);
}
void OdDbAttributeDefinition::setMTextAttributeDefinition(const OdDbMText* text) {
    OdDbAttributeMTextIo::set(this, text, 4);
}
OdResult OdDbAttributeDefinition::getGeomExtents(OdGeExtents3d& extents) const {
    return OdDbAttributeMTextIo::extents(this, extents);
}
OdResult OdDbAttributeDefinition::transformBy(const OdGeMatrix3d& xform) {
    return OdDbAttributeMTextIo::transformBy(this, xform);
}
void OdDbAttributeDefinition::copyFrom(const OdRxObject* source) {
    OdDbAttributeMTextIo::copyFrom(this, source);
}
// Covers the ids of the single-line part, the layer kept beside the multi-line text and that
// text's own ids.
void OdDbAttributeDefinition::translateIds(const OdDbIdMapping& idMap) {
    OdDbAttributeMTextIo::translateIds(this, idMap);
}
