/*
 * Lays out a string along an arc and turns it into single-character text entities. placeChars
 * computes an angle for each character from the fields and a width function, and characterTexts
 * makes a text at each angle on the baseline radius. explode supplies estimated widths, and
 * getGeomExtents measures the exploded texts, so the box depends on the same estimate. The centre
 * and the angles are stored in the OCS of the normal, which is why the normal is written before
 * the centre.
 */
#include "kit/db/DbArcAlignedText.h"

#include <cmath>
#include <vector>

#include "kit/db/DbOcs.h"
#include "kit/db/DbText.h"

ODRX_DEFINE_MEMBERS2(OdDbArcAlignedText, OdDbEntity, L"AcDbArcAlignedText", L"ARCALIGNEDTEXT",
                     L"ObjectDBX Classes")

namespace {
using namespace OdDbField;
constexpr double kPi = 3.14159265358979323846;

// Every flag is written, defaults or not: other readers take a missing one for whatever they assume.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbArcAlignedText::kTextString,
     .name = "textString",
     .type = kString,
     .dxf = 1,
     .subclass = "AcDbArcAlignedText"},
    {.id = OdDbArcAlignedText::kFontName, .name = "fontName", .type = kString, .dxf = 2},
    {.id = OdDbArcAlignedText::kBigFontName, .name = "bigFontName", .type = kString, .dxf = 3},
    {.id = OdDbArcAlignedText::kTextStyle,
     .name = "textStyle",
     .type = kSymbolRef,
     .dxf = 7,
     .table = kTextStyleTable},
    {.id = OdDbArcAlignedText::kCenterPoint, .name = "center", .type = kPoint3d, .dxf = 10},
    {.id = OdDbArcAlignedText::kRadius, .name = "radius", .type = kDouble, .dxf = 40, .def = {1}},
    {.id = OdDbArcAlignedText::kWidthFactor, .name = "widthFactor", .type = kDouble, .dxf = 41, .def = {1}},
    {.id = OdDbArcAlignedText::kTextSize, .name = "textSize", .type = kDouble, .dxf = 42, .def = {0.2}},
    {.id = OdDbArcAlignedText::kCharSpacing, .name = "charSpacing", .type = kDouble, .dxf = 43},
    {.id = OdDbArcAlignedText::kOffsetFromArc, .name = "offsetFromArc", .type = kDouble, .dxf = 44},
    {.id = OdDbArcAlignedText::kRightOffset, .name = "rightOffset", .type = kDouble, .dxf = 45},
    {.id = OdDbArcAlignedText::kLeftOffset, .name = "leftOffset", .type = kDouble, .dxf = 46},
    {.id = OdDbArcAlignedText::kStartAngle, .name = "startAngle", .type = kAngle, .dxf = 50, .def = {kPi}},
    {.id = OdDbArcAlignedText::kEndAngle, .name = "endAngle", .type = kAngle, .dxf = 51},
    {.id = OdDbArcAlignedText::kReversed, .name = "reversed", .type = kInt16, .dxf = 70},
    {.id = OdDbArcAlignedText::kDirection, .name = "direction", .type = kInt16, .dxf = 71, .def = {1}},
    {.id = OdDbArcAlignedText::kAlignment, .name = "alignment", .type = kInt16, .dxf = 72, .def = {2}},
    {.id = OdDbArcAlignedText::kSide, .name = "side", .type = kInt16, .dxf = 73, .def = {1}},
    {.id = OdDbArcAlignedText::kBold, .name = "bold", .type = kInt16, .dxf = 74},
    {.id = OdDbArcAlignedText::kItalic, .name = "italic", .type = kInt16, .dxf = 75},
    {.id = OdDbArcAlignedText::kUnderline, .name = "underline", .type = kInt16, .dxf = 76},
    {.id = OdDbArcAlignedText::kCharset, .name = "charset", .type = kInt16, .dxf = 77},
    {.id = OdDbArcAlignedText::kPitchAndFamily, .name = "pitchAndFamily", .type = kInt16, .dxf = 78},
    {.id = OdDbArcAlignedText::kFontType, .name = "fontType", .type = kInt16, .dxf = 79},
    {.id = OdDbArcAlignedText::kColorIndex, .name = "colorIndex", .type = kInt32, .dxf = 90, .def = {256}},
    {.id = OdDbArcAlignedText::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
    {.id = OdDbArcAlignedText::kWizard, .name = "wizard", .type = kInt16, .dxf = 280},
    {.id = OdDbArcAlignedText::kArcId,
     .name = "arc",
     .type = kObjectId,
     .dxf = 330,
     .flags = kDxfSkipDefault},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbArcAlignedText, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

// The width a character takes, as the kit estimates a text's box: narrow characters at 0.6 of the
// height, wide ones (CJK and the like) at the full height.
double charWidth(wchar_t c, double size, double widthFactor) {
    // The limit is ASCII, so an accented Latin letter also counts as wide. At size 2 and factor 1
    // an "A" takes 1.2 and an "é" takes 2.
    return (c < 0x80 ? 0.6 : 1.0) * size * widthFactor;
}

// Blanks get an entry too, since they take up room; characterTexts drops them later.
struct TPlacedChar {
    wchar_t ch;
    double angle;  // of the character's baseline middle, in the OCS
};

}  // namespace

const OdDbFieldTable& OdDbArcAlignedText::fields() {
    return kTable;
}

OdGePoint3d OdDbArcAlignedText::center() const {
    OdGePoint3d c = fieldPoint(kCenterPoint);
    return c.transformBy(odDbOcsToWcs(odDbSafeNormal(normal())));
}

void OdDbArcAlignedText::setCenter(const OdGePoint3d& p) {
    OdGePoint3d c = p;
    setFieldPoint(kCenterPoint, c.transformBy(odDbWcsToOcs(odDbSafeNormal(normal()))));
}

void OdDbArcAlignedText::setNormal(const OdGeVector3d& n) {
    // The world centre is read under the old normal and stored again under the new one, so the
    // text stays in place.
    const OdGePoint3d c = center();
    setFieldVector(kNormal, odDbSafeNormal(n));
    setCenter(c);
}

OdResult OdDbArcAlignedText::dwgInFields(OdDbDwgFiler*) {
    return eNotImplementedYet;
}

// The offset leads away from the arc on the text's own side. With radius 10, offset 1 and height
// 2, the convex side gives 11 for outward tops and 13 for inward ones; the concave side gives 7
// and 9. On a small arc the concave results can drop to zero or below, which placeChars checks.
double OdDbArcAlignedText::baselineRadius() const {
    const double r = radius(), d = offsetFromArc(), h = textSize();
    const bool outward = textDirection() != kInwardToCenter;
    const bool convex = side() != kConcaveSide;
    // Tops away from the centre stand on their baseline; tops towards it hang from it.
    if (convex)
        return outward ? r + d : r + d + h;
    return outward ? r - d - h : r - d;
}

namespace {

// Where each character goes. The angles follow the reading: from the start angle to the end angle,
// clockwise for text whose tops point outward, counter-clockwise for text whose tops point inward.
std::vector<TPlacedChar> placeChars(const OdDbArcAlignedText& t,
                                    const std::function<double(wchar_t)>& width) {
    std::vector<TPlacedChar> placed;
    std::wstring text = t.textString().str();
    const double size = t.textSize();
    const double r = t.radius(), rb = t.baselineRadius();
    // Both radii are divisors below, and n - 1 would wrap around for an empty text. The negated
    // comparisons refuse NaN as well.
    if (text.empty() || !(size > 0) || !(r > 0) || !(rb > 1e-9))
        return placed;
    if (t.isReversedCharOrder())
        text.assign(text.rbegin(), text.rend());
    const bool outward = t.textDirection() != OdDbArcAlignedText::kInwardToCenter;
    const double sign = outward ? -1.0 : 1.0;
    // The sweep is measured in the reading direction. Outward text from 180 to 0 degrees gives -(0
    // - 180), so 180 clockwise; the same angles with inward tops give -180, which wraps to 180 the
    // other way. Equal angles count as a full turn.
    double sweep = std::fmod(sign * (t.endAngle() - t.startAngle()), 2 * kPi);
    if (sweep < 0)
        sweep += 2 * kPi;
    if (sweep <= 1e-12)
        sweep = 2 * kPi;
    const double leftEnd = t.startAngle();
    // The offsets are lengths along the arc; the characters advance along their baseline.
    const double from = t.leftOffset() / r, to = sweep - t.rightOffset() / r;
    double widths = 0;
    for (wchar_t c : text)
        widths += width(c);
    const std::size_t n = text.size();
    double spacing = t.charSpacing();
    double start = from;  // angle from the left end, along the reading direction
    // The angle the text takes on the baseline, with gaps between characters but none after the
    // last.
    const double span = (widths + spacing * double(n - 1)) / rb;
    switch (t.alignment()) {
        case OdDbArcAlignedText::kFit:
            // Fit replaces the stored spacing so that the text fills the range. On a baseline
            // radius of 10, a range of 1 radian and three characters of width 2 leave (10 - 6) / 2
            // = 2 per gap. Text that is too long gets a negative gap and closes up. A single
            // character has no gap and stays at the left end.
            if (n > 1)
                spacing = ((to - from) * rb - widths) / double(n - 1);
            break;
        case OdDbArcAlignedText::kRight:
            start = to - span;
            break;
        case OdDbArcAlignedText::kCenter:
            start = (from + to - span) / 2;
            break;
        // Other values align left, starting at the left offset.
        default:
            break;
    }
    // From here on positions are lengths along the baseline; dividing by its radius turns them
    // back into angles. Half the width is added because the angle marks the character's middle.
    double along = start * rb;
    for (wchar_t c : text) {
        const double w = width(c);
        placed.push_back({c, leftEnd + sign * (along + w / 2) / rb});
        along += w + spacing;
    }
    return placed;
}

}  // namespace

OdResult OdDbArcAlignedText::explode(OdRxObjectPtrArray& entitySet) const {
    // A width factor that is not positive counts as 1 here, and characterTexts leaves it unset on
    // the texts, so a bad value cannot collapse the layout.
    const double size = textSize(), wf = widthFactor() > 0 ? widthFactor() : 1.0;
    characterTexts([size, wf](wchar_t c) { return charWidth(c, size, wf); }, entitySet);
    return eOk;
}

// The caller supplies the character widths. The new texts are appended to entitySet, and what it
// already holds stays.
void OdDbArcAlignedText::characterTexts(const std::function<double(wchar_t)>& width,
                                        OdRxObjectPtrArray& entitySet) const {
    const std::vector<TPlacedChar> placed = placeChars(*this, width);
    const OdGeVector3d n = odDbSafeNormal(normal());
    const OdGeMatrix3d toWcs = odDbOcsToWcs(n);
    // The raw OCS centre is used, not center(), because the angles are OCS angles too; the
    // finished point is converted to world below.
    const OdGePoint3d c = fieldPoint(kCenterPoint);
    const double rb = baselineRadius();
    // Decides which way the characters stand. At the top of the arc, 90 degrees, an outward
    // character gets rotation 0; at the bottom, 270 degrees, an inward one gets 360, so both stand
    // upright.
    const bool outward = textDirection() != kInwardToCenter;
    for (const TPlacedChar& p : placed) {
        if (p.ch == L' ' || p.ch == L'\t')
            continue;
        OdDbTextPtr text = OdDbText::createObject();
        text->setPropertiesFrom(this);
        text->setNormal(n);
        text->setTextString(OdString(std::wstring(1, p.ch)));
        text->setHeight(textSize());
        if (widthFactor() > 0)
            text->setWidthFactor(widthFactor());
        text->setTextStyle(textStyle());
        // The character's x axis is the tangent in the reading direction, its y axis the radius.
        text->setRotation(outward ? p.angle - kPi / 2 : p.angle + kPi / 2);
        // Centred mode matches the angle of the character's middle. Centred text is placed by its
        // alignment point, so that is set along with the position.
        text->setHorizontalMode(OdDb::kTextCenter);
        OdGePoint3d at(c.x + rb * std::cos(p.angle), c.y + rb * std::sin(p.angle), c.z);
        at.transformBy(toWcs);
        text->setPosition(at);
        text->setAlignmentPoint(at);
        entitySet.push_back(OdRxObjectPtr(text.get()));
    }
}

OdResult OdDbArcAlignedText::getGeomExtents(OdGeExtents3d& extents) const {
    OdRxObjectPtrArray parts;
    explode(parts);
    OdGeExtents3d box;
    for (const OdRxObjectPtr& part : parts) {
        OdGeExtents3d one;
        if (OdDbText::cast(part.get())->getGeomExtents(one) == eOk)
            box.addExt(one);
    }
    // An empty or blank text yields no parts and so no box; the caller's extents are left
    // untouched.
    if (!box.isValidExtents())
        return eInvalidExtents;
    extents = box;
    return eOk;
}

OdResult OdDbArcAlignedText::transformBy(const OdGeMatrix3d& xform) {
    const OdGeVector3d n = odDbSafeNormal(normal());
    const OdGeVector3d x = odDbOcsXAxis(n), y = n.crossProduct(x);
    OdGeVector3d xt = x, yt = y;
    xt.transformBy(xform);
    yt.transformBy(xform);
    const double scale = xt.length();
    // Only rotations, uniform scaling and moves keep characters on an arc.
    if (!(scale > 1e-12) || std::abs(yt.length() - scale) > 1e-9 * scale ||
        std::abs(xt.dotProduct(yt)) > 1e-9 * scale * scale)
        return eCannotScaleNonUniformly;
    // The cross product of the moved axes flips the normal under mirroring, so the angles keep
    // their sense of rotation about it.
    OdGeVector3d nt = xt.crossProduct(yt);
    nt = nt.normal();
    OdGePoint3d c = center();
    c.transformBy(xform);
    // How far the arc turns about its new normal.
    const OdGeVector3d refX = odDbOcsXAxis(nt);
    // Angles count from the OCS x axis of the normal, which need not be where the old x axis went.
    // The difference is added to both angles: a plan text rotated by 30 degrees about z gets a
    // turn of 30.
    const double turn = refX.angleTo(xt, nt);
    setFieldVector(kNormal, nt);
    setCenter(c);
    setStartAngle(startAngle() + turn);
    setEndAngle(endAngle() + turn);
    // These fields are lengths and grow with the scale; the width factor is a ratio and stays.
    for (int row : {kRadius, kTextSize, kCharSpacing, kOffsetFromArc, kLeftOffset, kRightOffset})
        setFieldDouble(unsigned(row), fieldDouble(unsigned(row)) * scale);
    return eOk;
}

OdResult OdDbArcAlignedText::getGripPoints(OdGePoint3dArray& points) const {
    points.push_back(center());
    return eOk;
}

OdResult OdDbArcAlignedText::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    // The centre is the sole grip, so the index values don't matter, and several indices still
    // move the text once.
    if (!indices.empty())
        setCenter(center() + offset);
    return eOk;
}
