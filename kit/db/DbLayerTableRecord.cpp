#include "kit/db/DbLayerTableRecord.h"

#include <cstdlib>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbSymbolTable.h"

ODRX_DEFINE_MEMBERS2(OdDbLayerTableRecord, OdDbSymbolTableRecord, L"AcDbLayerTableRecord", L"LAYER", L"")

struct OdDbLayerIo {
    static OdDbLayerTableRecord* self(OdDbObject* o) { return static_cast<OdDbLayerTableRecord*>(o); }
    static const OdDbLayerTableRecord* self(const OdDbObject* o) {
        return static_cast<const OdDbLayerTableRecord*>(o);
    }

    // DWG flags: separate bits before 2000, one word with the lineweight index after.
    static OdResult dwgInFlags(OdDbObject* o, OdDbDwgFiler* f) {
        auto* l = self(o);
        int flags = l->flags() & ~7;
        if (f->dwgVersion() < OdDb::vAC15) {
            if (f->rdB())
                flags |= 1;
            // The second bit is set for layers that are off (all on layers of the R13/R14 drawings have 0).
            l->m_off = f->rdB();
            if (f->rdB())
                flags |= 2;
            if (f->rdB())
                flags |= 4;
        } else {
            int w = f->rdBS();
            if (w & 1)
                flags |= 1;
            l->m_off = (w & 2) != 0;
            if (w & 4)
                flags |= 2;
            if (w & 8)
                flags |= 4;
            l->setFieldBool(OdDbLayerTableRecord::kPlottable, (w & 16) != 0);
            l->setFieldInt(OdDbLayerTableRecord::kLineWeight, OdDb::lineWeightFromDwgIndex((w >> 5) & 31));
        }
        l->setFieldInt(OdDbSymbolTableRecord::kFlags, flags);
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void dwgOutFlags(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* l = self(o);
        if (f->dwgVersion() < OdDb::vAC15) {
            f->wrB(l->isFrozen());
            f->wrB(l->m_off);
            f->wrB(l->VPDFLT());
            f->wrB(l->isLocked());
        } else {
            int w = (l->isFrozen() ? 1 : 0) | (l->m_off ? 2 : 0) | (l->VPDFLT() ? 4 : 0) |
                    (l->isLocked() ? 8 : 0) | (l->isPlottable() ? 16 : 0) |
                    (OdDb::dwgIndexFromLineWeight(l->lineWeight()) << 5);
            f->wrBS(std::int16_t(w));
        }
    }
    static OdResult dwgInColor(OdDbObject* o, OdDbDwgFiler* f) {
        auto* l = self(o);
        f->rdCMC(l->m_color);
        // Before 2004 the colour is a bare index and a negative one means the layer is off.
        if (l->m_color.isByACI() && l->m_color.colorIndex() < 0) {
            l->m_off = true;
            l->m_color.setColorIndex(std::int16_t(-l->m_color.colorIndex()));
        }
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void dwgOutColor(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* l = self(o);
        OdCmColor c = l->m_color;
        if (f->dwgVersion() < OdDb::vAC18 && l->m_off && c.isByACI())
            c.setColorIndex(std::int16_t(-c.colorIndex()));
        f->wrCMC(c);
    }
    static OdResult dxfInColor(OdDbObject* o, OdDbDxfFiler* f) {
        auto* l = self(o);
        // The current item is 62, 420 or 430.
        for (;;) {
            f->pushBackItem();
            int code = f->nextItem();
            if (code == 62) {
                int aci = f->rdInt32();
                l->m_off = aci < 0;
                if (!l->m_color.isByColor())
                    l->m_color.setColorIndex(std::int16_t(std::abs(aci)));
            } else if (code == 420) {
                std::uint32_t rgb = std::uint32_t(f->rdInt32());
                l->m_color.setRGB(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
            } else if (code == 430) {
                OdString name = f->rdString();
                int bar = name.find(L'$');
                if (bar >= 0)
                    l->m_color.setNames(name.mid(bar + 1), name.left(bar));
                else
                    l->m_color.setNames(name);
            }
            int next = f->nextItem();
            if (next != 62 && next != 420 && next != 430) {
                f->pushBackItem();
                return eOk;
            }
        }
    }
    static void dxfOutColor(const OdDbObject* o, OdDbDxfFiler* f) {
        auto* l = self(o);
        int aci = l->m_color.colorIndex();
        if (aci <= 0 || aci > 255)
            aci = 7;
        f->wrInt16(62, std::int16_t(l->m_off ? -aci : aci));
        if (l->m_color.isByColor() && f->dwgVersion() >= OdDb::vAC18) {
            f->wrInt32(420, std::int32_t(l->m_color.color() & 0xFFFFFF));
            if (!l->m_color.colorName().isEmpty()) {
                f->wrString(430, l->m_color.bookName().isEmpty()
                                     ? l->m_color.colorName()
                                     : l->m_color.bookName() + L"$" + l->m_color.colorName());
            }
        }
    }
};

namespace {

constexpr short kColorCodes[] = {62, 420, 430};
constexpr OdDbFieldIo kFlagsIo{.dwgIn = &OdDbLayerIo::dwgInFlags, .dwgOut = &OdDbLayerIo::dwgOutFlags};
constexpr OdDbFieldIo kColorIo{.dwgIn = &OdDbLayerIo::dwgInColor,
                               .dwgOut = &OdDbLayerIo::dwgOutColor,
                               .dxfIn = &OdDbLayerIo::dxfInColor,
                               .dxfOut = &OdDbLayerIo::dxfOutColor,
                               .dxfCodes = kColorCodes};

using namespace OdDbField;
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbLayerTableRecord::kLayerFlags,
     .name = "layerFlags",
     .type = kCustom,
     .dwg = "BS",
     .subclass = "AcDbLayerTableRecord",
     .io = &kFlagsIo},
    {.id = OdDbLayerTableRecord::kColor,
     .name = "color",
     .type = kCustom,
     .dxf = 62,
     .dwg = "CMC",
     .io = &kColorIo},
    {.id = OdDbLayerTableRecord::kPlotStyle,
     .name = "plotStyle",
     .type = kObjectId,
     .dxf = 390,
     .dwg = "H",
     .dwgFrom = OdDb::vAC15,
     .flags = kNotInR12},
    {.id = OdDbLayerTableRecord::kMaterial,
     .name = "material",
     .type = kObjectId,
     .dxf = 347,
     .dwg = "H",
     .dwgFrom = OdDb::vAC21,
     .flags = kNotInR12 | kDxfSkipDefault},
    {.id = OdDbLayerTableRecord::kLinetype,
     .name = "linetype",
     .type = kSymbolRef,
     .dxf = 6,
     .dwg = "H",
     .table = kLinetypeTable},
    {.id = OdDbLayerTableRecord::kPlottable,
     .name = "plottable",
     .type = kBool,
     .dxf = 290,
     .def = {1},
     .flags = kNotInR12},
    {.id = OdDbLayerTableRecord::kLineWeight,
     .name = "lineWeight",
     .type = kInt16,
     .dxf = 370,
     .def = {-3},
     .flags = kNotInR12},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbLayerTableRecord, OdDbSymbolTableRecord::kFieldCount);

}  // namespace

const OdDbFieldTable& OdDbLayerTableRecord::fields() {
    static const OdDbFieldTable table(&OdDbSymbolTableRecord::fields(), kRows);
    return table;
}

void OdDbLayerTableRecord::setIsOff(bool off) {
    assertWriteEnabled();
    m_off = off;
}

void OdDbLayerTableRecord::setIsFrozen(bool frozen) {
    setFlags(frozen ? flags() | 1 : flags() & ~1);
}
void OdDbLayerTableRecord::setVPDFLT(bool v) {
    setFlags(v ? flags() | 2 : flags() & ~2);
}
void OdDbLayerTableRecord::setIsLocked(bool locked) {
    setFlags(locked ? flags() | 4 : flags() & ~4);
}

void OdDbLayerTableRecord::setIsHidden(bool v) {
    assertWriteEnabled();
    m_hidden = v;
}

OdCmColor OdDbLayerTableRecord::color() const {
    return m_color;
}

void OdDbLayerTableRecord::setColor(const OdCmColor& c) {
    // A layer has a real colour: ByLayer and ByBlock make no sense here.
    if (c.isByLayer() || c.isByBlock())
        throw OdError(eInvalidInput);
    assertWriteEnabled();
    m_color = c;
}

OdCmTransparency OdDbLayerTableRecord::transparency() const {
    if (!m_transparency.isByLayer())
        return m_transparency;
    OdResBufPtr rb = xData(L"AcCmTransparency");
    if (rb && rb->next() && rb->next()->restype() == OdResBuf::kDxfXdInteger32) {
        OdCmTransparency t;
        t.serializeIn(std::uint32_t(rb->next()->getInt32()));
        return t;
    }
    return OdCmTransparency(std::uint8_t(255));
}

OdString OdDbLayerTableRecord::description() const {
    if (!m_description.isEmpty())
        return m_description;
    // AcAecLayerStandard: a standard name, then the description.
    OdResBufPtr rb = xData(L"AcAecLayerStandard");
    if (rb && rb->next() && rb->next()->next())
        return rb->next()->next()->getString();
    return OdString();
}

void OdDbLayerTableRecord::setTransparency(const OdCmTransparency& t) {
    assertWriteEnabled();
    m_transparency = t;
}

void OdDbLayerTableRecord::setDescription(const OdString& d) {
    assertWriteEnabled();
    m_description = d;
}

void OdDbLayerTableRecord::copyFrom(const OdRxObject* source) {
    OdDbSymbolTableRecord::copyFrom(source);
    auto* src = static_cast<const OdDbLayerTableRecord*>(source);
    m_off = src->m_off;
    m_color = src->m_color;
    m_hidden = src->m_hidden;
    m_inUse = src->m_inUse;
    m_transparency = src->m_transparency;
    m_description = src->m_description;
}

void odDbGenerateLayerUsageData(OdDbDatabase* db) {
    OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject());
    if (!layers)
        return;
    std::vector<OdDbObjectId> used;
    used.push_back(db->getCLAYER());
    used.push_back(db->getLayerZeroId());
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbEntityPtr ent = OdDbEntity::cast(id.openObject());
        if (ent)
            used.push_back(ent->layerId());
    });
    for (const auto& id : layers->recordIds()) {
        OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(id.openObject());
        if (layer)
            layer->setInUse(std::find(used.begin(), used.end(), id) != used.end());
    }
}
