#include "kit/db/DbText.h"

#include <cmath>

#include "kit/db/DbFiler.h"
#include "kit/db/DbOcs.h"

ODRX_DEFINE_MEMBERS2(OdDbText, OdDbEntity, L"AcDbText", L"TEXT", L"")

namespace {

bool isZ(const OdGeVector3d& n) {
    return n.x == 0.0 && n.y == 0.0 && n.z > 0.0;
}

OdGePoint3d toWcs(const OdGePoint3d& p, const OdGeVector3d& n) {
    if (isZ(n))
        return p;
    OdGePoint3d q = p;
    return q.transformBy(odDbOcsToWcs(n));
}

OdGePoint3d toOcs(const OdGePoint3d& p, const OdGeVector3d& n) {
    if (isZ(n))
        return p;
    OdGePoint3d q = p;
    return q.transformBy(odDbWcsToOcs(n));
}

OdResult dwgIn(OdDbObject* o, OdDbDwgFiler* f) {
    return odDbDwgInTextData(static_cast<OdDbText*>(o), f);
}
void dwgOut(const OdDbObject* o, OdDbDwgFiler* f) {
    odDbDwgOutTextData(static_cast<const OdDbText*>(o), f);
}
constexpr OdDbFieldIo kDwgIo{.dwgIn = &dwgIn, .dwgOut = &dwgOut};

using namespace OdDbField;
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbText::kDwgData,
     .name = "dwgData",
     .type = kCustom,
     .dwg = "custom",
     .subclass = "AcDbText",
     .io = &kDwgIo},
    {.id = OdDbText::kThickness, .name = "thickness", .type = kDouble, .dxf = 39, .flags = kDxfSkipDefault},
    {.id = OdDbText::kPosition, .name = "position", .type = kPoint3d, .dxf = 10},
    {.id = OdDbText::kHeight, .name = "height", .type = kDouble, .dxf = 40, .def = {0.2}},
    {.id = OdDbText::kTextString, .name = "textString", .type = kString, .dxf = 1},
    {.id = OdDbText::kRotation, .name = "rotation", .type = kAngle, .dxf = 50, .flags = kDxfSkipDefault},
    {.id = OdDbText::kWidthFactor,
     .name = "widthFactor",
     .type = kDouble,
     .dxf = 41,
     .def = {1},
     .flags = kDxfSkipDefault},
    {.id = OdDbText::kOblique, .name = "oblique", .type = kAngle, .dxf = 51, .flags = kDxfSkipDefault},
    {.id = OdDbText::kTextStyle,
     .name = "textStyle",
     .type = kSymbolRef,
     .dxf = 7,
     .dwg = "H",
     .table = kTextStyleTable},
    {.id = OdDbText::kGeneration, .name = "generation", .type = kInt16, .dxf = 71, .flags = kDxfSkipDefault},
    {.id = OdDbText::kHorzMode, .name = "horzMode", .type = kInt16, .dxf = 72, .flags = kDxfSkipDefault},
    {.id = OdDbText::kAlignment, .name = "alignmentPoint", .type = kPoint3d, .dxf = 11},
    {.id = OdDbText::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
    {.id = OdDbText::kVertMode,
     .name = "vertMode",
     .type = kInt16,
     .dxf = 73,
     .subclass = "AcDbText",
     .flags = kDxfSkipDefault},
};
ODDB_CHECK_FIELD_ROWS(kRows, OdDbText, 0);
constexpr OdDbFieldTable kTable(nullptr, kRows);

}  // namespace

const OdDbFieldTable& OdDbText::fields() {
    return kTable;
}

OdResult odDbDwgInTextData(OdDbText* t, OdDbDwgFiler* f) {
    if (f->dwgVersion() < OdDb::vAC15) {
        double elevation = f->rdBD();
        OdGePoint2d ins = f->rd2RD();
        OdGePoint2d align = f->rd2RD();
        t->setFieldVector(OdDbText::kNormal, f->rd3BD().asVector());
        t->setFieldDouble(OdDbText::kThickness, f->rdBD());
        t->setFieldDouble(OdDbText::kOblique, f->rdBD());
        t->setFieldDouble(OdDbText::kRotation, f->rdBD());
        t->setFieldDouble(OdDbText::kHeight, f->rdBD());
        t->setFieldDouble(OdDbText::kWidthFactor, f->rdBD());
        t->setFieldString(OdDbText::kTextString, f->rdTV());
        t->setFieldInt(OdDbText::kGeneration, f->rdBS());
        t->setFieldInt(OdDbText::kHorzMode, f->rdBS());
        t->setFieldInt(OdDbText::kVertMode, f->rdBS());
        // A left-aligned text has no use for its alignment point, which R14 files leave at 0,0; the
        // kit holds the insertion point there, as later releases and DXF give it.
        if (t->isDefaultAlignment() && align.x == 0.0 && align.y == 0.0)
            align = ins;
        t->setFieldPoint(OdDbText::kPosition, OdGePoint3d(ins.x, ins.y, elevation));
        t->setFieldPoint(OdDbText::kAlignment, OdGePoint3d(align.x, align.y, elevation));
    } else {
        int flags = f->rdRC();
        double elevation = (flags & 0x01) ? 0.0 : f->rdRD();
        OdGePoint2d ins = f->rd2RD();
        OdGePoint2d align = ins;
        if (!(flags & 0x02)) {
            align.x = f->rdDD(ins.x);
            align.y = f->rdDD(ins.y);
        }
        OdGeVector3d n = f->rdBE();
        t->setFieldVector(OdDbText::kNormal, n);
        t->setFieldDouble(OdDbText::kThickness, f->rdBT());
        t->setFieldDouble(OdDbText::kOblique, (flags & 0x04) ? 0.0 : f->rdRD());
        t->setFieldDouble(OdDbText::kRotation, (flags & 0x08) ? 0.0 : f->rdRD());
        t->setFieldDouble(OdDbText::kHeight, f->rdRD());
        t->setFieldDouble(OdDbText::kWidthFactor, (flags & 0x10) ? 1.0 : f->rdRD());
        t->setFieldString(OdDbText::kTextString, f->rdT());
        t->setFieldInt(OdDbText::kGeneration, (flags & 0x20) ? 0 : f->rdBS());
        t->setFieldInt(OdDbText::kHorzMode, (flags & 0x40) ? 0 : f->rdBS());
        t->setFieldInt(OdDbText::kVertMode, (flags & 0x80) ? 0 : f->rdBS());
        t->setFieldPoint(OdDbText::kPosition, OdGePoint3d(ins.x, ins.y, elevation));
        t->setFieldPoint(OdDbText::kAlignment, OdGePoint3d(align.x, align.y, elevation));
    }
    return f->isError() ? eDwgObjectImproperlyRead : eOk;
}

void odDbDwgOutTextData(const OdDbText* t, OdDbDwgFiler* f) {
    OdGePoint3d ins = t->fieldPoint(OdDbText::kPosition);
    OdGePoint3d align = t->fieldPoint(OdDbText::kAlignment);
    double oblique = t->fieldDouble(OdDbText::kOblique), rotation = t->fieldDouble(OdDbText::kRotation);
    double width = t->fieldDouble(OdDbText::kWidthFactor);
    int gen = int(t->fieldInt(OdDbText::kGeneration)), h = int(t->fieldInt(OdDbText::kHorzMode)),
        v = int(t->fieldInt(OdDbText::kVertMode));
    if (f->dwgVersion() < OdDb::vAC15) {
        f->wrBD(ins.z);
        f->wr2RD(ins.convert2d());
        const bool unused = t->isDefaultAlignment() && align.x == ins.x && align.y == ins.y;
        f->wr2RD(unused ? OdGePoint2d(0, 0) : align.convert2d());
        OdGeVector3d n = t->fieldVector(OdDbText::kNormal);
        f->wr3BD(OdGePoint3d(n.x, n.y, n.z));
        f->wrBD(t->thickness());
        f->wrBD(oblique);
        f->wrBD(rotation);
        f->wrBD(t->height());
        f->wrBD(width);
        f->wrTV(t->textString());
        f->wrBS(std::int16_t(gen));
        f->wrBS(std::int16_t(h));
        f->wrBS(std::int16_t(v));
        return;
    }
    // A flag bit marks a field left out because it has its default value.
    bool alignIsIns = align.x == ins.x && align.y == ins.y;
    int flags = (ins.z == 0.0 ? 0x01 : 0) | (alignIsIns ? 0x02 : 0) | (oblique == 0.0 ? 0x04 : 0) |
                (rotation == 0.0 ? 0x08 : 0) | (width == 1.0 ? 0x10 : 0) | (gen == 0 ? 0x20 : 0) |
                (h == 0 ? 0x40 : 0) | (v == 0 ? 0x80 : 0);
    f->wrRC(std::uint8_t(flags));
    if (!(flags & 0x01))
        f->wrRD(ins.z);
    f->wr2RD(ins.convert2d());
    if (!(flags & 0x02)) {
        f->wrDD(align.x, ins.x);
        f->wrDD(align.y, ins.y);
    }
    f->wrBE(t->fieldVector(OdDbText::kNormal));
    f->wrBT(t->thickness());
    if (!(flags & 0x04))
        f->wrRD(oblique);
    if (!(flags & 0x08))
        f->wrRD(rotation);
    f->wrRD(t->height());
    if (!(flags & 0x10))
        f->wrRD(width);
    f->wrT(t->textString());
    if (!(flags & 0x20))
        f->wrBS(std::int16_t(gen));
    if (!(flags & 0x40))
        f->wrBS(std::int16_t(h));
    if (!(flags & 0x80))
        f->wrBS(std::int16_t(v));
}

OdGePoint3d OdDbText::position() const {
    return toWcs(fieldPoint(kPosition), normal());
}
void OdDbText::setPosition(const OdGePoint3d& p) {
    setFieldPoint(kPosition, toOcs(p, normal()));
}
OdGePoint3d OdDbText::alignmentPoint() const {
    return toWcs(fieldPoint(kAlignment), normal());
}
void OdDbText::setAlignmentPoint(const OdGePoint3d& p) {
    setFieldPoint(kAlignment, toOcs(p, normal()));
}

void OdDbText::setHeight(double h) {
    if (!(h > 0))
        throw OdError(eInvalidInput);
    setFieldDouble(kHeight, h);
}

void OdDbText::mirrorInX(bool v) {
    std::int64_t g = fieldInt(kGeneration);
    setFieldInt(kGeneration, v ? g | 2 : g & ~2);
}

void OdDbText::mirrorInY(bool v) {
    std::int64_t g = fieldInt(kGeneration);
    setFieldInt(kGeneration, v ? g | 4 : g & ~4);
}

void OdDbText::setNormal(const OdGeVector3d& n) {
    OdGePoint3d p = position(), a = alignmentPoint();
    setFieldVector(kNormal, odDbSafeNormal(n));
    setPosition(p);
    setAlignmentPoint(a);
}

OdGePoint3d OdDbText::anchor() const {
    return isDefaultAlignment() ? position() : alignmentPoint();
}

void OdDbText::getBoundingPoints(OdGePoint3dArray& points) const {
    OdGePoint3d corners[4];
    boxCorners(corners);
    points.insert(points.end(), corners, corners + 4);
}

void OdDbText::boxCorners(OdGePoint3d out[4]) const {
    double h = height();
    double w = 0;
    const OdString& text = textString();
    for (wchar_t c : text.str())
        w += (c < 0x80 ? 0.6 : 1.0) * h;
    w *= widthFactor();
    double x0 = 0, y0 = 0;
    switch (horizontalMode()) {
        case OdDb::kTextCenter:
        case OdDb::kTextMid:
            x0 = -w / 2;
            break;
        case OdDb::kTextRight:
            x0 = -w;
            break;
        default:
            break;
    }
    switch (verticalMode()) {
        case OdDb::kTextBottom:
            y0 = 0;
            break;
        case OdDb::kTextVertMid:
            y0 = -h / 2;
            break;
        case OdDb::kTextTop:
            y0 = -h;
            break;
        default:
            break;
    }
    if (horizontalMode() == OdDb::kTextMid)
        y0 = -h / 2;
    // Aligned and fitted text runs from the position to the alignment point.
    OdGePoint3d origin = anchor();
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d xdir = odDbOcsXAxis(n);
    xdir.rotateBy(rotation(), n);
    if (horizontalMode() == OdDb::kTextAlign || horizontalMode() == OdDb::kTextFit) {
        origin = position();
        OdGeVector3d d = alignmentPoint() - position();
        if (d.length() > 1e-12) {
            w = d.length();
            xdir = d / w;
        }
        x0 = 0;
    }
    OdGeVector3d ydir = n.crossProduct(xdir);
    double slant = std::tan(oblique());
    const double corners[4][2] = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
    for (int k = 0; k < 4; ++k)
        out[k] = origin + xdir * (corners[k][0] + slant * (corners[k][1])) + ydir * corners[k][1];
}

OdResult OdDbText::getGeomExtents(OdGeExtents3d& extents) const {
    OdGePoint3d corners[4];
    boxCorners(corners);
    extents = OdGeExtents3d();
    for (const auto& p : corners)
        extents.addPoint(p);
    return eOk;
}

OdResult OdDbText::transformBy(const OdGeMatrix3d& xform) {
    OdGePoint3d p = position(), a = alignmentPoint();
    OdGeVector3d n = odDbSafeNormal(normal());
    OdGeVector3d xdir = odDbOcsXAxis(n);
    xdir.rotateBy(rotation(), n);
    double oldH = height();
    OdGeVector3d ydir = n.crossProduct(xdir) * oldH;
    p.transformBy(xform);
    a.transformBy(xform);
    xdir.transformBy(xform);
    ydir.transformBy(xform);
    OdGeVector3d newN = xdir.crossProduct(ydir);
    if (newN.length() < 1e-12)
        return eCannotScaleNonUniformly;
    newN = newN.normal();
    double xs = xdir.length();
    double newH = ydir.length();
    setFieldVector(kNormal, newN);
    setPosition(p);
    setAlignmentPoint(a);
    if (!(newH > 0))
        return eCannotScaleNonUniformly;
    // The width factor carries the ratio of the scaling along the baseline to the one across it.
    setWidthFactor(widthFactor() * xs / (newH / oldH));
    setHeight(newH);
    OdGeVector3d refX = odDbOcsXAxis(newN);
    setRotation(refX.angleTo(xdir, newN));
    return eOk;
}

OdResult OdDbText::getGripPoints(OdGePoint3dArray& points) const {
    points.push_back(position());
    if (!isDefaultAlignment())
        points.push_back(alignmentPoint());
    return eOk;
}

OdResult OdDbText::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    for (int i : indices) {
        if (i == 0 || isDefaultAlignment()) {
            setPosition(position() + offset);
            if (!isDefaultAlignment())
                setAlignmentPoint(alignmentPoint() + offset);
        } else if (i == 1) {
            setAlignmentPoint(alignmentPoint() + offset);
        }
    }
    return eOk;
}

OdResult OdDbText::dxfInEnd(OdDbDxfFiler*) {
    if (isDefaultAlignment())
        setFieldPoint(kAlignment, fieldPoint(kPosition));
    return eOk;
}

void OdDbText::copyTextFrom(const OdDbText* other) {
    for (unsigned row = 0; row < unsigned(kFieldCount); ++row) {
        if (fieldDef(row).type != OdDbField::kCustom)
            setField(row, other->getField(row));
    }
}
