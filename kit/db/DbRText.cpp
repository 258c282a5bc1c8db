/*
 * Describes the remote text entity's fields in a table and does its geometry through a temporary
 * single-line text. Exploding, extents and transforming each build that text from the current
 * fields; the first two use its result directly, while transforming copies the placement back into
 * the fields.
 */
#include "kit/db/DbRText.h"

#include <cmath>

#include "kit/db/DbOcs.h"
#include "kit/db/DbText.h"

ODRX_DEFINE_MEMBERS2(RText, OdDbEntity, L"RText", L"RTEXT", L"ObjectDBX Classes")

namespace {
using namespace OdDbField;
constexpr OdDbFieldDef kRows[] = {
    {.id = RText::kPoint, .name = "point", .type = kPoint3d, .dxf = 10, .subclass = "RText"},
    {.id = RText::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
    // Radians in the file, unlike the angles of most entities.
    {.id = RText::kRotation, .name = "rotation", .type = kDouble, .dxf = 50},
    {.id = RText::kHeight, .name = "height", .type = kDouble, .dxf = 40, .def = {0.2}},
    {.id = RText::kTextStyle, .name = "textStyle", .type = kSymbolRef, .dxf = 7, .table = kTextStyleTable},
    {.id = RText::kFlags, .name = "flags", .type = kInt16, .dxf = 70},
    {.id = RText::kContents, .name = "contents", .type = kString, .dxf = 1},
};
ODDB_CHECK_FIELD_ROWS(kRows, RText, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);
}  // namespace

const OdDbFieldTable& RText::fields() {
    return kTable;
}

void RText::setNormal(const OdGeVector3d& n) {
    setFieldVector(kNormal, odDbSafeNormal(n));
}

void RText::setHeight(double h) {
    // Written as a negation so that NaN is refused along with zero and negative heights.
    if (!(h > 0))
        throw OdError(eInvalidInput);
    setFieldDouble(kHeight, h);
}

void RText::setToExpression(bool expression) {
    // Touches bit 0 alone: flags of 3 become 2 when the expression bit is cleared.
    setFlags(expression ? flags() | kDieselExpression : flags() & ~kDieselExpression);
}

OdResult RText::dwgInFields(OdDbDwgFiler*) {
    return eNotImplementedYet;
}

namespace {

// A single-line text in the remote text's style, height and place.
OdDbTextPtr textIn(const RText& r, const OdString& contents) {
    OdDbTextPtr text = OdDbText::createObject();
    text->setPropertiesFrom(&r);
    text->setNormal(odDbSafeNormal(r.normal()));
    text->setPosition(r.point());
    text->setAlignmentPoint(r.point());
    text->setRotation(r.rotation());
    // A stored height of zero or less leaves the new text at its own initial height.
    if (r.height() > 0)
        text->setHeight(r.height());
    text->setTextStyle(r.textStyle());
    text->setTextString(contents);
    return text;
}

}  // namespace

OdResult RText::explode(OdRxObjectPtrArray& entitySet) const {
    // Empty contents add nothing and still count as success.
    if (!contents().isEmpty())
        entitySet.push_back(OdRxObjectPtr(textIn(*this, contents()).get()));
    return eOk;
}

OdResult RText::getGeomExtents(OdGeExtents3d& extents) const {
    if (contents().isEmpty() || !(height() > 0))
        return eInvalidExtents;
    return textIn(*this, contents())->getGeomExtents(extents);
}

OdResult RText::transformBy(const OdGeMatrix3d& xform) {
    // As a text does: through a text in its place, which carries the scaling into height and rotation.
    OdDbTextPtr text = textIn(*this, L"x");
    // The text is transformed first and the fields are written last, so a failure on either return
    // leaves this entity unchanged.
    if (OdResult res = text->transformBy(xform); res != eOk)
        return res;
    // There is no field for a width factor or mirroring, so a transform that needs one is refused;
    // the 1e-9 tolerance absorbs rounding.
    if (std::abs(text->widthFactor() - 1.0) > 1e-9 || text->isMirroredInX() || text->isMirroredInY())
        return eCannotScaleNonUniformly;
    setFieldVector(kNormal, text->normal());
    setPoint(text->position());
    setRotation(text->rotation());
    setFieldDouble(kHeight, text->height());
    return eOk;
}

OdResult RText::getGripPoints(OdGePoint3dArray& points) const {
    points.push_back(point());
    return eOk;
}

OdResult RText::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    // The insertion point is the only grip, so the index values are not looked at and several
    // indices still move it just once.
    if (!indices.empty())
        setPoint(point() + offset);
    return eOk;
}
