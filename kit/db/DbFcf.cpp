/*
 * Splits a tolerance text into lines, compartments and runs, and lays these out as boxes in a flat
 * frame that is then mapped to the world. layout takes its runs from parse and its sizes from
 * textHeight and frameGap; getGeomExtents calls layout with estimated widths and passes the box
 * corners through frameToWorld. A size comes from the entity's own field if positive, else from
 * the dimension style that styleOf opens, else from a constant.
 */
#include "kit/db/DbFcf.h"

#include <cwctype>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbOcs.h"

ODRX_DEFINE_MEMBERS2(OdDbFcf, OdDbEntity, L"AcDbFcf", L"TOLERANCE", L"")

namespace {
using namespace OdDbField;
// The first three rows have no DXF code and are in DWG only up to vAC14, so an entity from DXF or
// a later DWG takes its height and gap from the dimension style.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbFcf::kUnknown,
     .name = "unknown",
     .type = kInt16,
     .dwg = "BS",
     .dwgTo = OdDb::vAC14,
     .subclass = "AcDbFcf"},
    {.id = OdDbFcf::kHeight, .name = "height", .type = kDouble, .dwg = "BD", .dwgTo = OdDb::vAC14},
    {.id = OdDbFcf::kDimGap, .name = "dimGap", .type = kDouble, .dwg = "BD", .dwgTo = OdDb::vAC14},
    {.id = OdDbFcf::kLocation, .name = "location", .type = kPoint3d, .dxf = 10, .dwg = "3BD"},
    {.id = OdDbFcf::kDirection,
     .name = "direction",
     .type = kVector3d,
     .dxf = 11,
     .dwg = "3BD",
     .def = {1, 0, 0}},
    {.id = OdDbFcf::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .dwg = "3BD",
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
    {.id = OdDbFcf::kText, .name = "text", .type = kString, .dxf = 1, .dwg = "T"},
    {.id = OdDbFcf::kDimStyle,
     .name = "dimStyle",
     .type = kSymbolRef,
     .dxf = 3,
     .dwg = "H",
     .table = kDimStyleTable},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbFcf, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);
}  // namespace

const OdDbFieldTable& OdDbFcf::fields() {
    return kTable;
}

namespace {

// An entity without a style of its own uses its database's current one. With neither, the result
// is null, which callers test before use.
OdDbDimStyleTableRecordPtr styleOf(const OdDbFcf* f) {
    OdDbObjectId id = f->dimensionStyle();
    if (id.isNull() && f->database())
        id = f->database()->getDIMSTYLE();
    return OdDbDimStyleTableRecord::cast(id.openObject());
}

// Starts with the font switch to the tolerance symbols: "{\Fgdt;" in any letter case.
bool isSymbolSwitch(const std::wstring& s, std::size_t i) {
    // Lower case, because each character of the text is lowered before the comparison. Its length
    // of 7 is the distance parse skips.
    static const wchar_t kSwitch[] = L"{\\fgdt;";
    for (std::size_t k = 0; kSwitch[k]; ++k)
        if (i + k >= s.size() || wchar_t(std::towlower(s[i + k])) != kSwitch[k])
            return false;
    return true;
}

}  // namespace

// For example, "{\Fgdt;j}%%v0.1%%vA" gives one line of three compartments: the symbol j, the text
// 0.1 and the text A. Empty text gives no lines at all.
std::vector<std::vector<std::vector<OdDbFcf::Run>>> OdDbFcf::parse(const OdString& text) {
    std::vector<std::vector<std::vector<Run>>> lines;
    const std::wstring& s = text.str();
    if (s.empty())
        return lines;
    // A new line starts with one empty compartment, so lines.back().back() is valid in every
    // branch below.
    lines.emplace_back(1);
    auto plain = [&](wchar_t c) {
        std::vector<Run>& runs = lines.back().back();
        // Neighbouring plain characters join one run; a symbol before them forces a new run, as a
        // run holds either text or one symbol.
        if (runs.empty() || runs.back().symbol)
            runs.push_back({});
        runs.back().text += c;
    };
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == L'\n' || s.compare(i, 2, L"^J") == 0) {
            lines.emplace_back(1);
            i += s[i] == L'\n' ? 1 : 2;
        } else if (s.compare(i, 3, L"%%v") == 0 || s.compare(i, 3, L"%%V") == 0) {
            // A separator opens the next compartment at once, so a trailing "%%v" leaves an empty
            // one at the end.
            lines.back().emplace_back();
            i += 3;
        } else if (isSymbolSwitch(s, i)) {
            // Every character up to the closing brace is one symbol.
            for (i += 7; i < s.size() && s[i] != L'}'; ++i)
                lines.back().back().push_back({OdString(), s[i]});
            // Steps over the closing brace. If the brace is missing, i ends one past the size and
            // the loop condition still stops.
            ++i;
        } else if (s[i] == L'{' || s[i] == L'}') {
            // Braces that are not part of a symbol switch are dropped from the text.
            ++i;
        } else {
            plain(s[i++]);
        }
    }
    return lines;
}

double OdDbFcf::textHeight() const {
    if (fieldDouble(kHeight) > 0)
        return fieldDouble(kHeight);
    OdDbDimStyleTableRecordPtr st = styleOf(this);
    return st && st->dimtxt() > 0 ? st->dimtxt() : 0.18;
}

double OdDbFcf::frameGap() const {
    if (fieldDouble(kDimGap) > 0)
        return fieldDouble(kDimGap);
    OdDbDimStyleTableRecordPtr st = styleOf(this);
    return st && st->dimgap() > 0 ? st->dimgap() : 0.09;
}

OdDbObjectId OdDbFcf::frameTextStyle() const {
    OdDbDimStyleTableRecordPtr st = styleOf(this);
    return st ? st->dimtxsty() : OdDbObjectId();
}

int OdDbFcf::frameLineColor() const {
    OdDbDimStyleTableRecordPtr st = styleOf(this);
    return st ? int(st->fieldInt(OdDbDimStyleTableRecord::kDIMCLRD)) : 0;
}

OdGeMatrix3d OdDbFcf::frameToWorld() const {
    OdGeVector3d n = odDbSafeNormal(fieldVector(kNormal));
    // Removes the part of the direction along the normal: with normal (0,0,1), direction (1,0,1)
    // becomes (1,0,0). A direction parallel to the normal leaves nothing, and the X axis derived
    // from the normal takes over.
    OdGeVector3d d = direction() - n * direction().dotProduct(n);
    d = d.isZeroLength() ? odDbOcsXAxis(n) : d.normal();
    return OdGeMatrix3d().setCoordSystem(location(), d, n.crossProduct(d), n);
}

// With height 0.18 and gap 0.09 a row is 0.36 high: the first spans y 0.18 to -0.18 with its
// baseline at -0.09, the second -0.18 to -0.54. A compartment of one symbol runs from x 0 to 0.36,
// the symbol starting at 0.09.
std::vector<OdDbFcf::Box> OdDbFcf::layout(const TextWidth& width) const {
    std::vector<Box> boxes;
    const double h = textHeight(), gap = frameGap(), rowHeight = h + 2 * gap;
    double top = rowHeight / 2;
    for (const auto& line : parse(text())) {
        double x = 0;
        for (const auto& runs : line) {
            Box b;
            b.x0 = x;
            b.y1 = top;
            b.y0 = top - rowHeight;
            b.baseline = b.y0 + gap;
            double at = x + gap;
            for (const Run& r : runs) {
                b.runX.push_back(at);
                // A symbol takes a square cell of the text height.
                at += r.symbol ? h : width(r.text) * h;
            }
            b.runs = runs;
            b.x1 = at + gap;
            // The next compartment starts where this one ends, so neighbours share an edge.
            x = b.x1;
            boxes.push_back(std::move(b));
        }
        top -= rowHeight;
    }
    return boxes;
}

OdResult OdDbFcf::getGeomExtents(OdGeExtents3d& extents) const {
    // Without the fonts at hand, a character is taken as 0.6 of the text height wide (a wide one 1).
    auto approx = [](const OdString& s) {
        double w = 0;
        for (wchar_t c : s.str())
            w += c < 0x80 ? 0.6 : 1.0;
        return w;
    };
    extents = OdGeExtents3d();
    const OdGeMatrix3d toWorld = frameToWorld();
    for (const Box& b : layout(approx)) {
        for (const OdGePoint3d& p : {OdGePoint3d(b.x0, b.y0, 0), OdGePoint3d(b.x1, b.y1, 0)})
            extents.addPoint(toWorld * p);
        // All four corners are needed, since a turned frame can have its world extremes at any of
        // them.
        extents.addPoint(toWorld * OdGePoint3d(b.x0, b.y1, 0));
        extents.addPoint(toWorld * OdGePoint3d(b.x1, b.y0, 0));
    }
    // Empty text produces no boxes, so no point was added and the result is eInvalidExtents.
    return extents.isValidExtents() ? eOk : eInvalidExtents;
}

OdResult OdDbFcf::transformBy(const OdGeMatrix3d& xform) {
    OdGePoint3d p = location();
    OdGeVector3d d = direction(), n = fieldVector(kNormal);
    p.transformBy(xform);
    d.transformBy(xform);
    n.transformBy(xform);
    setLocation(p);
    // Only unit vectors are stored, so a scale in the matrix does not build up in them. A vector
    // the matrix flattens to zero has no direction, and the old value is kept.
    if (!d.isZeroLength())
        setFieldVector(kDirection, d.normal());
    if (!n.isZeroLength())
        setFieldVector(kNormal, n.normal());
    return eOk;
}
