/*
 * Holds a multiline text, carries it through DWG and DXF, and derives its plain text, box and
 * single lines. Simple values are table rows; contents, background and columns are members read
 * and written by OdDbMTextIo. Columns have three file forms: a DWG block from vAC32, an embedded
 * object ending a DXF record from vAC32, and plain groups in DXF from vAC21, which dxfInGroup
 * collects. odDbMTextPlainText strips the formatting, getBoundingPoints estimates a box from that
 * text when no size is stored, and explode places the lines from the box's top left corner.
 */
#include "kit/db/DbMText.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbFiler.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbText.h"

ODRX_DEFINE_MEMBERS2(OdDbMText, OdDbEntity, L"AcDbMText", L"MTEXT", L"")

struct OdDbMTextIo {
    // Bounds the column count and the heights kept from DXF; dwgInColumns refuses a count above
    // the same number.
    static constexpr std::size_t kMaxColumns = 10000;
    static OdDbMText* self(OdDbObject* o) { return static_cast<OdDbMText*>(o); }
    static const OdDbMText* self(const OdDbObject* o) { return static_cast<const OdDbMText*>(o); }

    // DXF splits long contents into 250-character pieces: 3 for all but the last, 1 for the last.
    static OdResult dxfInContents(OdDbObject* o, OdDbDxfFiler* f) {
        // The first item has already been taken when this is called; putting it back lets the loop
        // see its code.
        f->pushBackItem();
        OdString text;
        for (int code = f->nextItem(); code == 1 || code == 3; code = f->nextItem())
            text += f->rdString();
        // The loop stops one item too late, so that item goes back for the next reader.
        f->pushBackItem();
        self(o)->setContents(text);
        return eOk;
    }
    static void dxfOutContents(const OdDbObject* o, OdDbDxfFiler* f) {
        OdString text = self(o)->contents();
        int pos = 0;
        // Strictly more than 250, so that a last piece remains for group 1: 600 characters go out
        // as 250, 250 and 100, exactly 250 as a single group 1, and an empty text as one empty
        // group 1.
        while (text.getLength() - pos > 250) {
            f->wrString(3, text.mid(pos, 250));
            pos += 250;
        }
        f->wrString(1, text.mid(pos));
    }
    static OdResult dwgInContents(OdDbObject* o, OdDbDwgFiler* f) {
        self(o)->setContents(f->rdT());
        return eOk;
    }
    static void dwgOutContents(const OdDbObject* o, OdDbDwgFiler* f) { f->wrT(self(o)->contents()); }

    static OdResult dwgInBackground(OdDbObject* o, OdDbDwgFiler* f) {
        auto* m = self(o);
        m->m_bgFlags = f->rdBL();
        // Bit 1 decides whether scale, colour and transparency follow at all. The writer must use
        // the same test, or the data after them would be read out of step.
        if (m->m_bgFlags & 1) {
            m->m_bgScale = f->rdBD();
            f->rdCMC(m->m_bgColor);
            m->m_bgTransparency = std::uint32_t(f->rdBL());
        }
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void dwgOutBackground(const OdDbObject* o, OdDbDwgFiler* f) {
        auto* m = self(o);
        f->wrBL(m->m_bgFlags);
        if (m->m_bgFlags & 1) {
            f->wrBD(m->m_bgScale);
            f->wrCMC(m->m_bgColor);
            f->wrBL(std::int32_t(m->m_bgTransparency));
        }
    }
    static OdResult dxfInBackground(OdDbObject* o, OdDbDxfFiler* f) {
        auto* m = self(o);
        f->pushBackItem();
        // Takes the groups in whatever order they come and stops at the first foreign code, which
        // is left for the caller.
        for (;;) {
            int code = f->nextItem();
            switch (code) {
                case 90:
                    m->m_bgFlags = f->rdInt32();
                    break;
                case 45:
                    m->m_bgScale = f->rdDouble();
                    break;
                case 63:
                    m->m_bgColor.setColorIndex(std::int16_t(f->rdInt32()));
                    break;
                case 421: {
                    // Red is the highest of the three bytes: 16744448 is 0xFF8000, giving 255,
                    // 128, 0. Written after 63, it replaces the index set from there.
                    std::uint32_t rgb = std::uint32_t(f->rdInt32());
                    m->m_bgColor.setRGB(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
                    break;
                }
                case 441:
                    m->m_bgTransparency = std::uint32_t(f->rdInt32());
                    break;
                default:
                    f->pushBackItem();
                    return eOk;
            }
        }
    }
    static void dxfOutBackground(const OdDbObject* o, OdDbDxfFiler* f) {
        auto* m = self(o);
        // Without flags no group is written, so a text with no background leaves no trace in the
        // DXF.
        if (f->dwgVersion() < OdDb::vAC18 || m->m_bgFlags == 0)
            return;
        f->wrInt32(90, m->m_bgFlags);
        if (m->m_bgFlags & 1) {
            int aci = m->m_bgColor.colorIndex();
            // Only 1 to 255 go out as they are; others, such as 0 or 256, become 7.
            f->wrInt16(63, std::int16_t(aci > 0 && aci < 256 ? aci : 7));
            if (m->m_bgColor.isByColor())
                f->wrInt32(421, std::int32_t(m->m_bgColor.color() & 0xFFFFFF));
            f->wrDouble(45, m->m_bgScale);
            f->wrInt32(441, std::int32_t(m->m_bgTransparency));
        }
    }

    static OdResult dwgInColumns(OdDbObject* o, OdDbDwgFiler* f) {
        auto& c = self(o)->m_columns;
        c.present = f->rdB();
        // The presence bit is the whole block when it is not set.
        if (!c.present)
            return eOk;
        c.version = f->rdBS();
        c.isDefault = f->rdB();
        c.attachment = f->rdBL();
        c.xDir = f->rd3BD().asVector();
        c.insertion = f->rd3BD();
        c.rectWidth = f->rdBD();
        c.rectHeight = f->rdBD();
        c.extWidth = f->rdBD();
        c.extHeight = f->rdBD();
        c.type = f->rdBS();
        // Without this, reading into a text that already has heights would append to them.
        c.heights.clear();
        if (c.type != 0) {
            c.count = f->rdBL();
            c.columnWidth = f->rdBD();
            c.gutter = f->rdBD();
            c.autoHeight = f->rdB();
            c.flowReversed = f->rdB();
            // The heights are in the file only for type 2 with auto height off; dwgOutColumns
            // writes them under the same condition.
            if (c.type == 2 && !c.autoHeight) {
                // The count sets how many values the loop reads, so it is checked first.
                if (c.count < 0 || c.count > 10000)
                    return eDwgObjectImproperlyRead;
                for (int i = 0; i < c.count; ++i)
                    c.heights.push_back(f->rdBD());
            }
        }
        return f->isError() ? eDwgObjectImproperlyRead : eOk;
    }
    static void dwgOutColumns(const OdDbObject* o, OdDbDwgFiler* f) {
        const auto& c = self(o)->m_columns;
        f->wrB(c.present);
        if (!c.present)
            return;
        f->wrBS(std::int16_t(c.version));
        f->wrB(c.isDefault);
        f->wrBL(c.attachment);
        f->wr3BD(OdGePoint3d(c.xDir.x, c.xDir.y, c.xDir.z));
        f->wr3BD(c.insertion);
        f->wrBD(c.rectWidth);
        f->wrBD(c.rectHeight);
        f->wrBD(c.extWidth);
        f->wrBD(c.extHeight);
        f->wrBS(std::int16_t(c.type));
        if (c.type != 0) {
            f->wrBL(c.count);
            f->wrBD(c.columnWidth);
            f->wrBD(c.gutter);
            f->wrB(c.autoHeight);
            f->wrB(c.flowReversed);
            if (c.type == 2 && !c.autoHeight) {
                // The reader expects exactly count values, so a short list is filled up: count 3
                // with heights 5 and 4 writes 5, 4, 0.
                for (int i = 0; i < c.count; ++i)
                    f->wrBD(i < int(c.heights.size()) ? c.heights[std::size_t(i)] : 0.0);
            }
        }
    }
    // DXF 2018 carries the frame and columns of a text in columns as the text's embedded object, last
    // in the record: the attachment (70), x direction (10), insertion (11), the frame's and the
    // extents' width and height (40 to 43), then the columns (71 type, 72 count, 44 width, 45 gutter,
    // 73 auto height, 74 flow reversed, 46 each height). It has no groups for the block's version and
    // default flag, which a text in columns of a 2018 file holds as 4 and set.
    static OdResult dxfInColumns(OdDbObject* o, OdDbDxfFiler* f) {
        f->pushBackItem();
        // A different code means there is no embedded object; the columns stay unchanged.
        if (f->nextItem() != 101)
            return eOk;
        // Reads the marker's own text past; the groups of the object follow.
        f->rdString();
        // Collected in a local value, so the text's columns change only when the object has been
        // read to its end.
        OdDbMText::Columns c;
        c.present = true;
        c.version = 4;
        c.isDefault = true;
        c.xDir = OdGeVector3d(1, 0, 0);
        // The codes here mean something else in the text's own rows (10 is the location there, 40
        // the text height), so the object must be read in one go.
        for (;;) {
            switch (f->nextItem()) {
                case 70:
                    c.attachment = f->rdInt32();
                    break;
                case 10:
                    c.xDir = f->rdPoint3d(10).asVector();
                    break;
                case 11:
                    c.insertion = f->rdPoint3d(11);
                    break;
                case 40:
                    c.rectWidth = f->rdDouble();
                    break;
                case 41:
                    c.rectHeight = f->rdDouble();
                    break;
                case 42:
                    c.extWidth = f->rdDouble();
                    break;
                case 43:
                    c.extHeight = f->rdDouble();
                    break;
                case 71:
                    c.type = f->rdInt32();
                    break;
                case 72:
                    c.count = f->rdInt32();
                    break;
                case 44:
                    c.columnWidth = f->rdDouble();
                    break;
                case 45:
                    c.gutter = f->rdDouble();
                    break;
                case 73:
                    c.autoHeight = f->rdInt32() != 0;
                    break;
                case 74:
                    c.flowReversed = f->rdInt32() != 0;
                    break;
                case 46:
                    if (c.heights.size() < kMaxColumns)
                        c.heights.push_back(f->rdDouble());
                    else
                        f->rdDouble();
                    break;
                default: {
                    f->pushBackItem();
                    // DWG gives a height for each column of manual height, and no heights otherwise.
                    c.count = std::clamp(c.count, 0, int(kMaxColumns));
                    if (c.type == 2 && !c.autoHeight)
                        c.heights.resize(std::size_t(c.count), 0.0);
                    else
                        c.heights.clear();
                    // The app handle has no group in the object, so the one already held is
                    // carried over the replacement.
                    const OdDbObjectId app = self(o)->m_columns.app;
                    self(o)->m_columns = c;
                    self(o)->m_columns.app = app;
                    return eOk;
                }
            }
        }
    }
    static void dxfOutColumns(const OdDbObject* o, OdDbDxfFiler* f) {
        const auto& c = self(o)->m_columns;
        // Type 0 means no columns, and DXF before vAC21 has no form for them here.
        if (!c.present || c.type == 0 || f->dwgVersion() < OdDb::vAC21)
            return;
        const bool manualHeights = c.type == 2 && !c.autoHeight;
        auto height = [&](int i) { return i < int(c.heights.size()) ? c.heights[std::size_t(i)] : 0.0; };
        if (f->dwgVersion() < OdDb::vAC32) {
            // 2007 to 2013: plain groups after the text's own, the heights after any rotation (50).
            f->wrInt16(75, std::int16_t(c.type));
            f->wrInt16(76, std::int16_t(c.count));
            f->wrInt16(78, std::int16_t(c.flowReversed));
            f->wrInt16(79, std::int16_t(c.autoHeight));
            f->wrDouble(48, c.columnWidth);
            f->wrDouble(49, c.gutter);
            for (int i = 0; manualHeights && i < c.count; ++i)
                f->wrDouble(50, height(i));
            return;
        }
        // This marker is what dxfInColumns looks for; the group order after it is free for that
        // reader.
        f->wrString(101, L"Embedded Object");
        f->wrInt16(70, std::int16_t(c.attachment));
        f->wrVector3d(10, c.xDir);
        f->wrPoint3d(11, c.insertion);
        f->wrDouble(40, c.rectWidth);
        f->wrDouble(41, c.rectHeight);
        f->wrDouble(42, c.extWidth);
        f->wrDouble(43, c.extHeight);
        f->wrInt16(71, std::int16_t(c.type));
        f->wrInt16(72, std::int16_t(c.count));
        f->wrDouble(44, c.columnWidth);
        f->wrDouble(45, c.gutter);
        f->wrInt16(73, std::int16_t(c.autoHeight));
        f->wrInt16(74, std::int16_t(c.flowReversed));
        for (int i = 0; manualHeights && i < c.count; ++i)
            f->wrDouble(46, height(i));
    }
};

namespace {

// A long text begins with a 3 and a short one with the 1, so both codes must lead to
// dxfInContents.
constexpr short kContentCodes[] = {1, 3};
// The background may begin with any of these, so each one starts dxfInBackground.
constexpr short kBackgroundCodes[] = {90, 45, 63, 421, 441};
constexpr OdDbFieldIo kContentsIo{.dwgIn = &OdDbMTextIo::dwgInContents,
                                  .dwgOut = &OdDbMTextIo::dwgOutContents,
                                  .dxfIn = &OdDbMTextIo::dxfInContents,
                                  .dxfOut = &OdDbMTextIo::dxfOutContents,
                                  .dxfCodes = kContentCodes};
constexpr OdDbFieldIo kBackgroundIo{.dwgIn = &OdDbMTextIo::dwgInBackground,
                                    .dwgOut = &OdDbMTextIo::dwgOutBackground,
                                    .dxfIn = &OdDbMTextIo::dxfInBackground,
                                    .dxfOut = &OdDbMTextIo::dxfOutBackground,
                                    .dxfCodes = kBackgroundCodes};
// Only the marker is listed; the object's other codes would clash with the rows below.
constexpr short kColumnCodes[] = {101};
// The embedded object goes last in the record (after the text style), as other readers take everything
// after it for the object: written by the text's own dxfOutFields.
constexpr OdDbFieldIo kColumnsIo{.dwgIn = &OdDbMTextIo::dwgInColumns,
                                 .dwgOut = &OdDbMTextIo::dwgOutColumns,
                                 .dxfIn = &OdDbMTextIo::dxfInColumns,
                                 .dxfCodes = kColumnCodes};

using namespace OdDbField;
// Rows with dwgFrom are absent from older DWG: line spacing before vAC15, background before vAC18,
// the frame height before vAC21, columns before vAC32. The text style stays last, as dwgInFields
// takes the columns' app handle right behind its handle.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbMText::kLocation,
     .name = "location",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbMText"},
    {.id = OdDbMText::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .dwg = "3BD",
     .def = {0, 0, 1}},
    {.id = OdDbMText::kDirection,
     .name = "direction",
     .type = kVector3d,
     .dxf = 11,
     .dwg = "3BD",
     .def = {1, 0, 0}},
    {.id = OdDbMText::kWidth, .name = "width", .type = kDouble, .dxf = 41, .dwg = "BD"},
    {.id = OdDbMText::kRectHeight,
     .name = "rectHeight",
     .type = kDouble,
     .dxf = 46,
     .dwg = "BD",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfSkipDefault},
    {.id = OdDbMText::kTextHeight,
     .name = "textHeight",
     .type = kDouble,
     .dxf = 40,
     .dwg = "BD",
     .def = {0.2}},
    {.id = OdDbMText::kAttachment, .name = "attachment", .type = kInt16, .dxf = 71, .dwg = "BS", .def = {1}},
    {.id = OdDbMText::kFlowDirection,
     .name = "flowDirection",
     .type = kInt16,
     .dxf = 72,
     .dwg = "BS",
     .def = {1}},
    {.id = OdDbMText::kActualHeight,
     .name = "actualHeight",
     .type = kDouble,
     .dxf = 43,
     .dwg = "BD",
     .flags = kDxfSkipDefault},
    {.id = OdDbMText::kActualWidth,
     .name = "actualWidth",
     .type = kDouble,
     .dxf = 42,
     .dwg = "BD",
     .flags = kDxfSkipDefault},
    {.id = OdDbMText::kContents,
     .name = "contents",
     .type = kCustom,
     .dxf = 1,
     .dwg = "T",
     .io = &kContentsIo},
    {.id = OdDbMText::kLineSpacingStyle,
     .name = "lineSpacingStyle",
     .type = kInt16,
     .dxf = 73,
     .dwg = "BS",
     .dwgFrom = OdDb::vAC15,
     .def = {1}},
    {.id = OdDbMText::kLineSpacingFactor,
     .name = "lineSpacingFactor",
     .type = kDouble,
     .dxf = 44,
     .dwg = "BD",
     .dwgFrom = OdDb::vAC15,
     .def = {1}},
    {.id = OdDbMText::kUnknownBit, .name = "unknownBit", .type = kBool, .dwg = "B", .dwgFrom = OdDb::vAC15},
    {.id = OdDbMText::kBackground,
     .name = "background",
     .type = kCustom,
     .dxf = 90,
     .dwg = "custom",
     .dwgFrom = OdDb::vAC18,
     .io = &kBackgroundIo},
    {.id = OdDbMText::kColumns,
     .name = "columns",
     .type = kCustom,
     .dxf = 101,
     .dwg = "custom",
     .dwgFrom = OdDb::vAC32,
     .io = &kColumnsIo},
    {.id = OdDbMText::kTextStyle,
     .name = "textStyle",
     .type = kSymbolRef,
     .dxf = 7,
     .dwg = "H",
     .table = kTextStyleTable},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbMText, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

}  // namespace

const OdDbFieldTable& OdDbMText::fields() {
    return kTable;
}

// The annotation block's app handle follows the text style in the handle stream; read among the
// block's data it took the style's place, and the text lost its style.
OdResult OdDbMText::dwgInFields(OdDbDwgFiler* filer) {
    const OdResult result = OdDbEntity::dwgInFields(filer);
    // The handle is in the stream only for a text with columns of vAC32 or later; reading one
    // otherwise would take a handle that belongs to something else. A failure of the base is
    // passed on first.
    if (result != eOk || !m_columns.present || filer->dwgVersion() < OdDb::vAC32) {
        return result;
    }
    m_columns.app = filer->rdH();
    return filer->isError() ? eDwgObjectImproperlyRead : eOk;
}

void OdDbMText::dwgOutFields(OdDbDwgFiler* filer) const {
    OdDbEntity::dwgOutFields(filer);
    // Must stay the same condition as in dwgInFields.
    if (m_columns.present && filer->dwgVersion() >= OdDb::vAC32) {
        filer->wrH(5, m_columns.app);
    }
}

void OdDbMText::dxfOutFields(OdDbDxfFiler* filer) const {
    // The base writes the rows first, the text style among them, so the embedded object ends up
    // behind them.
    OdDbEntity::dxfOutFields(filer);
    OdDbMTextIo::dxfOutColumns(this, filer);
}

namespace {
// The rows of a text a multi-line attribute holds, in their DWG order.
constexpr unsigned kEmbeddedRows[] = {OdDbMText::kLocation,         OdDbMText::kNormal,
                                      OdDbMText::kDirection,        OdDbMText::kWidth,
                                      OdDbMText::kRectHeight,       OdDbMText::kTextHeight,
                                      OdDbMText::kAttachment,       OdDbMText::kFlowDirection,
                                      OdDbMText::kActualWidth,      OdDbMText::kActualHeight,
                                      OdDbMText::kContents,         OdDbMText::kTextStyle,
                                      OdDbMText::kLineSpacingStyle, OdDbMText::kLineSpacingFactor,
                                      OdDbMText::kUnknownBit,       OdDbMText::kBackground};
}  // namespace

// Reads the rows in the order kEmbeddedRows gives, which differs from the table's: actual width
// comes before actual height, and the text style before the line spacing. It stops at the first
// row that fails, leaving the earlier ones set.
OdResult OdDbMText::dwgInEmbedded(OdDbDwgFiler* filer) {
    for (unsigned row : kEmbeddedRows) {
        if (OdResult r = dwgInRow(filer, row); r != eOk)
            return r;
    }
    // This form carries no columns, so any left from before are dropped.
    m_columns = Columns();
    return filer->isError() ? eDwgObjectImproperlyRead : eOk;
}

void OdDbMText::dwgOutEmbedded(OdDbDwgFiler* filer) const {
    for (unsigned row : kEmbeddedRows)
        dwgOutRow(filer, row);
}

// The text style is written last. Columns do not go out this way, as their row has no DXF writer
// and only dxfOutFields calls dxfOutColumns.
void OdDbMText::dxfOutEmbedded(OdDbDxfFiler* filer) const {
    dxfOutRows(filer, 0, L"AcDbMText", kColumns);
    dxfOutRow(filer, kTextStyle);
}

void OdDbMText::setNormal(const OdGeVector3d& n) {
    setFieldVector(kNormal, odDbSafeNormal(n));
}

// Falls back to the x axis that belongs to the normal when the stored vector has practically no
// length, so callers can count on a usable direction.
OdGeVector3d OdDbMText::direction() const {
    OdGeVector3d d = fieldVector(kDirection);
    return d.length() > 1e-12 ? d.normal() : odDbOcsXAxis(normal());
}

// A vector without length has no direction and throws; others are stored with length 1, so (0,3,0)
// becomes (0,1,0).
void OdDbMText::setDirection(const OdGeVector3d& d) {
    if (d.length() < 1e-12)
        throw OdError(eInvalidInput);
    setFieldVector(kDirection, d.normal());
}

// No angle is stored: it is measured from the normal's own x axis to the direction, about the
// normal. A change of either one changes it.
double OdDbMText::rotation() const {
    OdGeVector3d n = odDbSafeNormal(normal());
    return odDbOcsXAxis(n).angleTo(direction(), n);
}

// Stores the angle as a direction, worked out with the present normal, so a new normal should be
// set before the rotation.
void OdDbMText::setRotation(double radians) {
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d d = odDbOcsXAxis(n);
    d.rotateBy(radians, n);
    setFieldVector(kDirection, d);
}

void OdDbMText::setTextHeight(double h) {
    // Written as a negation so that NaN is refused along with 0 and negative heights.
    if (!(h > 0))
        throw OdError(eInvalidInput);
    setFieldDouble(kTextHeight, h);
}

void OdDbMText::setAttachment(AttachmentPoint a) {
    // getBoundingPoints computes row and column from this number and relies on the range.
    if (a < kTopLeft || a > kBottomRight)
        throw OdError(eInvalidInput);
    setFieldInt(kAttachment, a);
}

void OdDbMText::setContents(const OdString& s) {
    // The contents are a member outside the field store, so write access is checked here.
    assertWriteEnabled();
    m_contents = s;
}

void OdDbMText::setBackgroundFill(bool on) {
    assertWriteEnabled();
    // Touches bit 1 only, so other flags survive: 16 becomes 17 and then 16 again.
    m_bgFlags = on ? (m_bgFlags | 1) : (m_bgFlags & ~1);
}

void OdDbMText::setBackgroundFillColor(const OdCmColor& c) {
    assertWriteEnabled();
    m_bgColor = c;
}

void OdDbMText::setBackgroundScaleFactor(double s) {
    // Both limits are allowed, and a refused value leaves the object untouched.
    if (s < 1.0 || s > 5.0)
        throw OdError(eOutOfRange);
    assertWriteEnabled();
    m_bgScale = s;
}

OdString OdDbMText::text() const {
    return odDbMTextPlainText(contents());
}

// Goes through the contents once, dropping braces and formatting codes and turning the rest into
// characters. For example {\fArial;Big} one\Ptwo gives "Big one", a line break and "two".
OdString odDbMTextPlainText(const OdString& contents) {
    const std::wstring& s = contents.str();
    std::wstring out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        wchar_t c = s[i];
        if (c == L'{' || c == L'}')
            continue;
        // A backslash at the very end has no code after it and is kept as text.
        if (c != L'\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        // Moves on to the code letter; the loop's own step then passes it, so the cases below add
        // only what lies beyond it.
        wchar_t code = s[++i];
        switch (code) {
            case L'P':
            case L'X':
                out += L'\n';
                break;
            case L'~':
                out += L' ';
                break;
            case L'\\':
            case L'{':
            case L'}':
                out += code;
                break;
            case L'L':
            case L'l':
            case L'O':
            case L'o':
            case L'K':
            case L'k':
                break;
            case L'N':
                break;
            case L'U':
                // \U+XXXX: a character by its code.
                if (i + 5 < s.size() + 0 && s[i + 1] == L'+') {
                    std::wstring hex = s.substr(i + 2, 4);
                    wchar_t* end = nullptr;
                    long v = std::wcstol(hex.c_str(), &end, 16);
                    // True only if the four characters were hexadecimal to the end: 00B0 gives the
                    // degree sign. i then stands on the last digit. Otherwise the two code
                    // characters are kept as text and the rest is read normally.
                    if (end && *end == 0) {
                        out += wchar_t(v);
                        i += 5;
                        break;
                    }
                }
                out += L"\\U";
                break;
            case L'S': {
                // \Sa^b; \Sa/b; \Sa#b; -> a/b
                std::size_t end = s.find(L';', i + 1);
                if (end == std::wstring::npos)
                    end = s.size();
                // The part between the S and the semicolon: 1#2; becomes 1/2.
                std::wstring stack = s.substr(i + 1, end - i - 1);
                for (auto& ch : stack) {
                    if (ch == L'^' || ch == L'#')
                        ch = L'/';
                }
                out += stack;
                // Lands on the semicolon, or at the end of the text when there is none, which ends
                // the loop.
                i = end;
                break;
            }
            default: {
                // Codes with an argument up to ';': \A \C \c \F \f \H \Q \T \W \p
                std::size_t end = s.find(L';', i + 1);
                // Without a semicolon the rest counts as the code's argument, so the result ends
                // here. Letters not listed above are treated this way too.
                if (end == std::wstring::npos)
                    return OdString(out);
                i = end;
                break;
            }
        }
    }
    return OdString(out);
}

// Adds the corners of the text's box in drawing coordinates. A measured size is preferred, then
// the frame's own, and only a dimension still missing is estimated.
void OdDbMText::getBoundingPoints(OdGePoint3dArray& points) const {
    double w = actualWidth() > 0 ? actualWidth() : width();
    double h = actualHeight() > 0 ? actualHeight() : fieldDouble(kRectHeight);
    if (w <= 0 || h <= 0) {
        // No measured box yet: estimate from the plain text.
        OdString plain = text();
        int lines = 1, longest = 0, current = 0;
        for (wchar_t c : plain.str()) {
            if (c == L'\n') {
                ++lines;
                current = 0;
            } else {
                // Counts the characters of the current line and keeps the longest count.
                longest = std::max(longest, ++current);
            }
        }
        // Takes 0.8 of the text height for a character's width. With height 2.5 and spacing factor
        // 1, the lines "ab" and "abcd" give a width of 4 * 2.5 * 0.8 = 8 and a height of 2.5 *
        // 2.667 = 6.6675.
        if (w <= 0)
            w = longest * textHeight() * 0.8;
        if (h <= 0)
            h = textHeight() * (1 + (lines - 1) * 1.667 * lineSpacingFactor());
    }
    int a = int(attachment());
    // Attachments run from 1 at the top left, row by row: (a - 1) % 3 is the column and (a - 1) /
    // 3 the row. For 5 both are 1, so the box is centred on the location.
    double x0 = ((a - 1) % 3) == 0 ? 0 : ((a - 1) % 3) == 1 ? -w / 2 : -w;
    double y0 = ((a - 1) / 3) == 0 ? -h : ((a - 1) / 3) == 1 ? -h / 2 : 0;
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d xd = direction();
    OdGeVector3d yd = n.crossProduct(xd);
    // Lower left, lower right, upper right, upper left. explode takes the fourth as its top left
    // corner, so the order must not change.
    const double corners[4][2] = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
    for (const auto& c : corners)
        points.push_back(location() + xd * c[0] + yd * c[1]);
}

// The result lies along the world axes, so for a turned text it is larger than the text's own box.
OdResult OdDbMText::getGeomExtents(OdGeExtents3d& extents) const {
    OdGePoint3dArray pts;
    getBoundingPoints(pts);
    extents = OdGeExtents3d();
    for (const auto& p : pts)
        extents.addPoint(p);
    return eOk;
}

// Transforms the text's two axes and reads the scales from their new lengths: widths follow the x
// axis and heights the y axis. Scaling x by 2 and y by 3 turns width 10 into 20 and text height 1
// into 3.
OdResult OdDbMText::transformBy(const OdGeMatrix3d& xform) {
    OdGePoint3d p = location();
    OdGeVector3d xd = direction(), n = odDbSafeNormal(normal());
    OdGeVector3d yd = n.crossProduct(xd);
    p.transformBy(xform);
    xd.transformBy(xform);
    yd.transformBy(xform);
    double sx = xd.length(), sy = yd.length();
    // Checked before anything is stored, so a transform that flattens an axis leaves the text as
    // it was.
    if (sx < 1e-12 || sy < 1e-12)
        return eCannotScaleNonUniformly;
    setLocation(p);
    // Taken from the transformed axes, so a mirror turns the normal over instead of giving a
    // negative size: (-1,0,0) and (0,1,0) give (0,0,-1).
    setFieldVector(kNormal, odDbSafeNormal(xd.crossProduct(yd)));
    setFieldVector(kDirection, xd / sx);
    setTextHeight(textHeight() * sy);
    setWidth(width() * sx);
    setFieldDouble(kRectHeight, fieldDouble(kRectHeight) * sy);
    setFieldDouble(kActualWidth, actualWidth() * sx);
    setFieldDouble(kActualHeight, actualHeight() * sy);
    return eOk;
}

OdResult OdDbMText::explode(OdRxObjectPtrArray& entitySet) const {
    // One text per line of the plain text, stacked down from the top of the box.
    OdString plain = text();
    OdGePoint3dArray box;
    getBoundingPoints(box);
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d yd = n.crossProduct(direction());
    OdGePoint3d topLeft = box[3];
    // The same line distance that getBoundingPoints uses for its estimate.
    double step = textHeight() * 1.667 * lineSpacingFactor();
    int line = 0;
    std::wstring current;
    auto flush = [&] {
        // An empty line makes no object but is still counted below, so the following lines keep
        // their places.
        if (!current.empty()) {
            OdDbTextPtr t = OdDbText::createObject();
            t->setPropertiesFrom(this);
            t->setNormal(n);
            t->setHeight(textHeight());
            t->setTextStyle(textStyle());
            t->setRotation(rotation());
            // The first baseline lies one text height below the top, each later one a step
            // further: with height 3 and factor 1, at 3 and 8.001.
            t->setPosition(topLeft - yd * (textHeight() + line * step));
            t->setTextString(current);
            entitySet.push_back(t);
        }
        current.clear();
        ++line;
    };
    for (wchar_t c : plain.str()) {
        if (c == L'\n')
            flush();
        else
            current += c;
    }
    // The last line has no line break after it and would be lost without this call.
    flush();
    return eOk;
}

// The location is the only grip, so the text can be moved but not stretched by grips.
OdResult OdDbMText::getGripPoints(OdGePoint3dArray& points) const {
    points.push_back(location());
    return eOk;
}

OdResult OdDbMText::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    // Moves once, however many indices are given.
    if (!indices.empty())
        setLocation(location() + offset);
    return eOk;
}

OdResult OdDbMText::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    if (subclass == L"AcDbEntity")
        return OdDbEntity::dxfInGroup(filer, code, subclass);
    // The columns of a DXF of 2007 to 2013, from their type (75) on: count (76), flow reversed (78),
    // auto height (79), width (48), gutter (49) and a height (50) for each column of manual height. The
    // frame the 2018 block repeats is the text's own, given before them.
    auto begin = [&] {
        // Only the first 75 sets the block up; another one would otherwise wipe the columns read
        // so far.
        if (m_dxfColumnGroupsBegun)
            return;
        m_dxfColumnGroupsBegun = true;
        // Starts from an empty block, then copies the frame from the fields as they stand now, so
        // groups read later do not reach it.
        m_columns = Columns();
        m_columns.present = true;
        m_columns.version = 4;
        m_columns.isDefault = true;
        m_columns.attachment = int(fieldInt(kAttachment));
        m_columns.xDir = fieldVector(kDirection);
        m_columns.insertion = location();
        m_columns.rectWidth = fieldDouble(kWidth);
        m_columns.rectHeight = fieldDouble(kRectHeight);
        m_columns.extWidth = fieldDouble(kActualWidth);
        m_columns.extHeight = fieldDouble(kActualHeight);
    };
    switch (code) {
        case 75:
            begin();
            m_columns.type = filer->rdInt32();
            return eOk;
        case 50:
            // Before the columns have begun, 50 is the text's rotation; after a 75 the same code
            // is a column height.
            if (!m_dxfColumnGroupsBegun)
                setRotation(filer->rdAngle());
            else if (m_columns.heights.size() < OdDbMTextIo::kMaxColumns)
                m_columns.heights.push_back(filer->rdDouble());
            else
                filer->rdDouble();
            return eOk;
        case 76:
        case 78:
        case 79:
        case 48:
        case 49:
            // Before a 75 these codes are not column data and go to the base class, as 44 and
            // other row codes do.
            if (!m_dxfColumnGroupsBegun)
                break;
            if (code == 76)
                m_columns.count = std::clamp(filer->rdInt32(), 0, int(OdDbMTextIo::kMaxColumns));
            else if (code == 78)
                m_columns.flowReversed = filer->rdInt32() != 0;
            else if (code == 79)
                m_columns.autoHeight = filer->rdInt32() != 0;
            else if (code == 48)
                m_columns.columnWidth = filer->rdDouble();
            else
                m_columns.gutter = filer->rdDouble();
            return eOk;
        default:
            break;
    }
    return OdDbEntity::dxfInGroup(filer, code, subclass);
}

// Gives only the column values; the frame, its insertion and the app handle stay inside. Without
// columns the result keeps its default values.
OdDbMText::ColumnLayout OdDbMText::columnLayout() const {
    ColumnLayout out;
    if (!m_columns.present)
        return out;
    out.type = m_columns.type;
    out.count = m_columns.count;
    out.width = m_columns.columnWidth;
    out.gutter = m_columns.gutter;
    out.autoHeight = m_columns.autoHeight;
    out.heights = m_columns.heights;
    return out;
}

// These members are not table rows, so each must be copied by name, and a new one needs its line
// here. The source must be an OdDbMText, as the cast does not check. m_dxfColumnGroupsBegun
// belongs to reading a DXF and is not copied.
void OdDbMText::copyFrom(const OdRxObject* source) {
    OdDbEntity::copyFrom(source);
    auto* src = static_cast<const OdDbMText*>(source);
    m_contents = src->m_contents;
    m_bgFlags = src->m_bgFlags;
    m_bgScale = src->m_bgScale;
    m_bgColor = src->m_bgColor;
    m_bgTransparency = src->m_bgTransparency;
    m_columns = src->m_columns;
}
