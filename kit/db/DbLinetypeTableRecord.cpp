/*
 * Keeps a linetype's dashes and carries them through DWG and DXF. The description, pattern length
 * and alignment are ordinary table rows, while the dashes live in m_dashes and reach the files
 * through the four functions of OdDbLinetypeIo. In DWG the texts of the dashes share one
 * fixed-size area and are matched to their dashes by order alone. As the table does not hold the
 * dashes, copyFrom and translateIds handle them separately.
 */
#include "kit/db/DbLinetypeTableRecord.h"

#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"

ODRX_DEFINE_MEMBERS2(OdDbLinetypeTableRecord, OdDbSymbolTableRecord, L"AcDbLinetypeTableRecord", L"LTYPE",
                     L"")

struct OdDbLinetypeIo {
    using Dash = OdDbLinetypeTableRecord::Dash;
    static OdDbLinetypeTableRecord* self(OdDbObject* o) { return static_cast<OdDbLinetypeTableRecord*>(o); }
    static const OdDbLinetypeTableRecord* self(const OdDbObject* o) {
        return static_cast<const OdDbLinetypeTableRecord*>(o);
    }

    // The text bit is not stored but follows from a non-empty text: a text dash with absolute
    // rotation gives 1 | 2 = 3.
    static int shapeFlags(const Dash& d) {
        return (d.rotationAbsolute ? 1 : 0) | (!d.text.isEmpty() ? 2 : 0) | (d.isShape ? 4 : 0);
    }

    // DWG: dash count (RC), the dashes, then the text area; the text-style handles are in the handle
    // stream, one per dash.
    static OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
        auto* lt = self(o);
        int n = f->rdRC();
        std::vector<Dash> dashes(static_cast<std::size_t>(n));
        bool anyText = false;
        for (auto& d : dashes) {
            d.length = f->rdBD();
            d.shapeNumber = f->rdBS();
            d.offset.x = f->rdRD();
            d.offset.y = f->rdRD();
            d.scale = f->rdBD();
            d.rotation = f->rdBD();
            int flags = f->rdBS();
            d.rotationAbsolute = (flags & 1) != 0;
            d.isShape = (flags & 4) != 0;
            if (flags & 2) {
                d.text = L" ";  // marks a text dash until the text area gives its text
                anyText = true;
            }
        }
        bool wide = f->dwgVersion() >= OdDb::vAC21;
        // Before vAC21 the area is there even when no dash has text, so it must be read past; from
        // vAC21 it exists only with a text dash. dwgOut applies the same test.
        if (!wide || anyText) {
            OdBinaryData area = f->rdBytes(wide ? 512 : 256);
            // The texts lie back to back, each ended by a zero, in dash order. With one byte a
            // character, GAS takes bytes 0 to 3 and HW bytes 4 to 6.
            std::size_t pos = 0;
            for (auto& d : dashes) {
                if (d.text.isEmpty())
                    continue;
                std::wstring text;
                if (wide) {
                    while (pos + 1 < area.size()) {
                        // Two bytes a character, low byte first.
                        wchar_t c = wchar_t(area[pos] | (area[pos + 1] << 8));
                        pos += 2;
                        if (!c)
                            break;
                        text += c;
                    }
                } else {
                    while (pos < area.size()) {
                        char c = char(area[pos++]);
                        if (!c)
                            break;
                        // Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes
                        // 233.
                        text += wchar_t(static_cast<unsigned char>(c));
                    }
                }
                d.text = text;
            }
        }
        // Plain dashes have a handle too, so this loop must run over the whole list to stay in
        // step.
        for (auto& d : dashes)
            d.shapeStyle = f->rdH();
        lt->m_dashes = std::move(dashes);
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }

    static void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* lt = self(o);
        f->wrRC(std::uint8_t(lt->m_dashes.size()));
        bool anyText = false;
        for (const auto& d : lt->m_dashes) {
            f->wrBD(d.length);
            f->wrBS(std::int16_t(d.shapeNumber));
            f->wrRD(d.offset.x);
            f->wrRD(d.offset.y);
            f->wrBD(d.scale);
            f->wrBD(d.rotation);
            f->wrBS(std::int16_t(shapeFlags(d)));
            anyText = anyText || !d.text.isEmpty();
        }
        bool wide = f->dwgVersion() >= OdDb::vAC21;
        if (!wide || anyText) {
            // Filled with zeros, so the end mark of each text is already in place and is only
            // stepped over.
            OdBinaryData area(wide ? 512 : 256, 0);
            std::size_t pos = 0;
            for (const auto& d : lt->m_dashes) {
                if (d.text.isEmpty())
                    continue;
                for (wchar_t c : d.text.str()) {
                    // Text that does not fit is cut, leaving room for the end mark: the last
                    // character may take bytes 508 and 509, and 510 and 511 stay zero.
                    if (wide && pos + 2 < area.size()) {
                        area[pos++] = std::uint8_t(c & 0xFF);
                        area[pos++] = std::uint8_t((c >> 8) & 0xFF);
                    } else if (!wide && pos + 1 < area.size()) {
                        // One byte holds codes up to 255 only; others are written as a question
                        // mark.
                        area[pos++] = std::uint8_t(c < 256 ? c : '?');
                    }
                }
                pos += wide ? 2 : 1;
            }
            f->wrBytes(area);
        }
        for (const auto& d : lt->m_dashes)
            f->wrH(5, d.shapeStyle);
    }

    // DXF: 73 count, then per dash 49 length, 74 flags, and for complex dashes 75, 340, 46, 50, 44, 45, 9.
    static OdResult dxfIn(OdDbObject* o, OdDbDxfFiler* f) {
        auto* lt = self(o);
        // Start again at the current item (73 or 49).
        f->pushBackItem();
        lt->m_dashes.clear();
        for (;;) {
            int code = f->nextItem();
            if (code == 73) {
                // The count only reserves room, and a negative one counts as 0; the number of
                // dashes comes from the 49 groups.
                lt->m_dashes.reserve(std::size_t(std::max(0, f->rdInt32())));
                continue;
            }
            if (code == 49) {
                Dash d;
                d.length = f->rdDouble();
                lt->m_dashes.push_back(d);
                continue;
            }
            // Ends at a group that is not part of a dash and leaves it for the caller. In the
            // order dxfOut writes, 73 is followed by 40, so the first call stops there with no
            // dashes and the 49 after it starts a second call.
            if (lt->m_dashes.empty() || (code != 74 && code != 75 && code != 340 && code != 46 &&
                                         code != 50 && code != 44 && code != 45 && code != 9)) {
                f->pushBackItem();
                return eOk;
            }
            Dash& d = lt->m_dashes.back();
            switch (code) {
                case 74: {
                    // The text bit is not taken from here, as the text in group 9 decides it.
                    int flags = f->rdInt32();
                    d.rotationAbsolute = (flags & 1) != 0;
                    d.isShape = (flags & 4) != 0;
                    break;
                }
                case 75:
                    d.shapeNumber = f->rdInt32();
                    break;
                case 340:
                    d.shapeStyle = f->rdObjectId();
                    break;
                case 46:
                    d.scale = f->rdDouble();
                    break;
                case 50:
                    d.rotation = f->rdAngle();
                    break;
                case 44:
                    d.offset.x = f->rdDouble();
                    break;
                case 45:
                    d.offset.y = f->rdDouble();
                    break;
                case 9:
                    d.text = f->rdString();
                    break;
                default:
                    break;
            }
        }
    }

    static void dxfOut(const OdDbObject* o, OdDbDxfFiler* f) {
        auto* lt = self(o);
        bool r12 = f->dwgVersion() <= OdDb::vAC09;
        f->wrInt16(73, std::int16_t(lt->m_dashes.size()));
        // Written between the count and the dashes, which is why the pattern length row does not
        // write it.
        f->wrDouble(40, lt->patternLength());
        for (const auto& d : lt->m_dashes) {
            f->wrDouble(49, d.length);
            if (r12)
                continue;
            int flags = shapeFlags(d);
            f->wrInt16(74, std::int16_t(flags));
            // Only a dash with a text (2) or a shape (4) has the further groups; for a plain one
            // the flags are the last.
            if (flags & 6) {
                f->wrInt16(75, std::int16_t(d.shapeNumber));
                f->wrObjectId(340, d.shapeStyle);
                f->wrDouble(46, d.scale);
                f->wrAngle(50, d.rotation);
                f->wrDouble(44, d.offset.x);
                f->wrDouble(45, d.offset.y);
                if (flags & 2)
                    f->wrString(9, d.text);
            }
        }
    }
};

namespace {

// 49 is listed as well as 73 because the pattern length in between splits the dashes from their
// count.
constexpr short kDashCodes[] = {73, 49};
constexpr OdDbFieldIo kDashIo{.dwgIn = &OdDbLinetypeIo::dwgIn,
                              .dwgOut = &OdDbLinetypeIo::dwgOut,
                              .dxfIn = &OdDbLinetypeIo::dxfIn,
                              .dxfOut = &OdDbLinetypeIo::dxfOut,
                              .dxfCodes = kDashCodes};

using namespace OdDbField;
// DWG order: description, pattern length, alignment, dashes. In DXF the pattern length is written with
// the dashes (after 73), so its row is read-only there.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbLinetypeTableRecord::kComments,
     .name = "comments",
     .type = kString,
     .dxf = 3,
     .dwg = "T",
     .subclass = "AcDbLinetypeTableRecord"},
    {.id = OdDbLinetypeTableRecord::kPatternLength,
     .name = "patternLength",
     .type = kDouble,
     .dxf = 40,
     .dwg = "BD",
     .flags = kDxfReadOnly},
    {.id = OdDbLinetypeTableRecord::kAlignment,
     .name = "alignment",
     .type = kInt8,
     .dxf = 72,
     .dwg = "RC",
     .def = {65}},
    {.id = OdDbLinetypeTableRecord::kDashes,
     .name = "dashes",
     .type = kCustom,
     .dxf = 73,
     .dwg = "custom",
     .io = &kDashIo},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbLinetypeTableRecord, OdDbSymbolTableRecord::kFieldCount);

}  // namespace

const OdDbFieldTable& OdDbLinetypeTableRecord::fields() {
    // Built at the first call, since the base table it continues is itself obtained through a
    // function call.
    static const OdDbFieldTable table(&OdDbSymbolTableRecord::fields(), kRows);
    return table;
}

// 255 is the most the one-byte DWG count can hold. Added entries are default dashes of length 0,
// that is dots; shrinking drops entries from the end. The stored pattern length is not recomputed.
void OdDbLinetypeTableRecord::setNumDashes(int n) {
    if (n < 0 || n > 255)
        throw OdError(eInvalidInput);
    assertWriteEnabled();
    m_dashes.resize(std::size_t(n));
}

void OdDbLinetypeTableRecord::setDash(int i, const Dash& d) {
    assertWriteEnabled();
    // at() throws for an index out of range; a negative one turns into a huge number and throws
    // too.
    m_dashes.at(std::size_t(i)) = d;
}

void OdDbLinetypeTableRecord::setDashLengthAt(int i, double length) {
    assertWriteEnabled();
    m_dashes.at(std::size_t(i)).length = length;
}

// The source must be a linetype record, as the cast does not check.
void OdDbLinetypeTableRecord::copyFrom(const OdRxObject* source) {
    OdDbSymbolTableRecord::copyFrom(source);
    m_dashes = static_cast<const OdDbLinetypeTableRecord*>(source)->m_dashes;
}

// The style ids sit inside the dashes, out of the table's sight; without this loop a copied
// linetype would keep the ids of the source drawing.
void OdDbLinetypeTableRecord::translateIds(const OdDbIdMapping& idMap) {
    OdDbSymbolTableRecord::translateIds(idMap);
    for (auto& d : m_dashes) {
        idMap.translate(d.shapeStyle);
    }
}
