/*
 * Maps a text style's values to DXF groups and DWG fields through a row table laid over the base
 * class's table, and keeps the TrueType face apart from it in the ACAD extended data. The first
 * row has no plain value of its own: it calls a reader and a writer that go through the record's
 * flags. setFont() packs the face's properties into one integer and font() unpacks them, so the
 * two must agree on the bit layout.
 */
#include "kit/db/DbTextStyleTableRecord.h"

#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"

ODRX_DEFINE_MEMBERS2(OdDbTextStyleTableRecord, OdDbSymbolTableRecord, L"AcDbTextStyleTableRecord", L"STYLE",
                     L"")

namespace {

// DWG keeps the shape-file and vertical flags as two bits before the values.
OdResult dwgInFlags(OdDbObject* o, OdDbDwgFiler* f) {
    // The bits are read into locals first, so the shape bit leaves the stream before the vertical
    // one. The setters then touch only bits 1 and 4 of the record's flags and keep the others.
    auto* s = static_cast<OdDbTextStyleTableRecord*>(o);
    bool shape = f->rdB();
    bool vertical = f->rdB();
    s->setIsShapeFile(shape);
    s->setIsVertical(vertical);
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}

void dwgOutFlags(const OdDbObject* o, OdDbDwgFiler* f) {
    auto* s = static_cast<const OdDbTextStyleTableRecord*>(o);
    f->wrB(s->isShapeFile());
    f->wrB(s->isVertical());
}

constexpr OdDbFieldIo kFlagsIo{.dwgIn = &dwgInFlags, .dwgOut = &dwgOutFlags};

using namespace OdDbField;
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbTextStyleTableRecord::kStyleFlags,
     .name = "styleFlags",
     .type = kCustom,
     .dwg = "B",
     .subclass = "AcDbTextStyleTableRecord",
     .io = &kFlagsIo},
    {.id = OdDbTextStyleTableRecord::kTextSize, .name = "textSize", .type = kDouble, .dxf = 40, .dwg = "BD"},
    {.id = OdDbTextStyleTableRecord::kXScale,
     .name = "xScale",
     .type = kDouble,
     .dxf = 41,
     .dwg = "BD",
     .def = {1}},
    {.id = OdDbTextStyleTableRecord::kObliquing,
     .name = "obliquingAngle",
     .type = kAngle,
     .dxf = 50,
     .dwg = "BD"},
    {.id = OdDbTextStyleTableRecord::kGenerationFlags,
     .name = "generationFlags",
     .type = kInt16,
     .dxf = 71,
     .dwg = "RC"},
    {.id = OdDbTextStyleTableRecord::kPriorSize,
     .name = "priorSize",
     .type = kDouble,
     .dxf = 42,
     .dwg = "BD",
     .def = {0.2}},
    {.id = OdDbTextStyleTableRecord::kFileName,
     .name = "fileName",
     .type = kString,
     .dxf = 3,
     .dwg = "T",
     .defText = L"txt"},
    {.id = OdDbTextStyleTableRecord::kBigFontFileName,
     .name = "bigFontFileName",
     .type = kString,
     .dxf = 4,
     .dwg = "T"},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbTextStyleTableRecord, OdDbSymbolTableRecord::kFieldCount);

}  // namespace

const OdDbFieldTable& OdDbTextStyleTableRecord::fields() {
    static const OdDbFieldTable table(&OdDbSymbolTableRecord::fields(), kRows);
    return table;
}

void OdDbTextStyleTableRecord::setIsBackwards(bool v) {
    // Only bit 2 changes. With flags 6, clearing it leaves 4, so a style that is also upside down
    // stays so.
    std::int64_t g = fieldInt(kGenerationFlags);
    setFieldInt(kGenerationFlags, v ? (g | 2) : (g & ~2));
}

void OdDbTextStyleTableRecord::setIsUpsideDown(bool v) {
    std::int64_t g = fieldInt(kGenerationFlags);
    setFieldInt(kGenerationFlags, v ? (g | 4) : (g & ~4));
}

// A bold face with charset 1 and pitchAndFamily 0x22 packs to 0x02000000 | 0x0100 | 0x22 =
// 0x02000122. Charset and pitch are masked to eight bits each so that neither spills into its
// neighbour.
void OdDbTextStyleTableRecord::setFont(const OdString& typeface, bool bold, bool italic, int charset,
                                       int pitchAndFamily) {
    // The files keep the face in the ACAD extended data: 1000 face name, 1071 packed flags.
    std::int32_t packed = (italic ? 0x01000000 : 0) | (bold ? 0x02000000 : 0) | ((charset & 0xFF) << 8) |
                          (pitchAndFamily & 0xFF);
    OdResBufPtr rb = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"));
    rb->setNext(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, typeface))
        ->setNext(OdResBuf::newRb(OdResBuf::kDxfXdInteger32, std::int64_t(packed)));
    // With no face, only the application name stays in the chain, and font() then answers false.
    if (typeface.isEmpty())
        rb->setNext(nullptr);
    OdResult res = setXData(rb);
    if (res != eOk)
        throw OdError(res);
}

// The early return leaves the caller's variables untouched; past it, all five are written.
bool OdDbTextStyleTableRecord::font(OdString& typeface, bool& bold, bool& italic, int& charset,
                                    int& pitchAndFamily) const {
    OdResBufPtr rb = xData(L"ACAD");
    if (!rb || !rb->next() || rb->next()->restype() != OdResBuf::kDxfXdAsciiString)
        return false;
    typeface = rb->next()->getString();
    // The flags are optional: a face with no integer behind it reads as neither bold nor italic,
    // with charset and pitch 0.
    std::int32_t packed = 0;
    if (OdResBufPtr flags = rb->next()->next(); flags && flags->restype() == OdResBuf::kDxfXdInteger32)
        packed = flags->getInt32();
    italic = (packed & 0x01000000) != 0;
    bold = (packed & 0x02000000) != 0;
    charset = (packed >> 8) & 0xFF;
    pitchAndFamily = packed & 0xFF;
    return !typeface.isEmpty();
}
