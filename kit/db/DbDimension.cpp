/*
 * Files dimensions of nine kinds and keeps the block that holds their picture in step with their
 * points. The common rows followed by a kind's own rows form one field table, which filing, grips
 * and transforms walk, so they need little code for a single kind. A dimension in a drawing has
 * its picture moved along or made again by recomputeDimBlock. One outside a drawing gathers
 * transforms in its insertion fields, until applyDimBlockTransform puts them into a new block and
 * placePicture sets the fields back to identity.
 */
#include "kit/db/DbDimension.h"

#include <algorithm>
#include <cmath>

#include "kit/db/Db2LineAngularDimension.h"
#include "kit/db/Db3PointAngularDimension.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbArcDimension.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDiametricDimension.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbOrdinateDimension.h"
#include "kit/db/DbRadialDimension.h"
#include "kit/db/DbRadialDimensionLarge.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbSymbolTable.h"

// The base class is registered without a constructor, so an object is created as one of the kinds.
// The rotated kind holds the DXF name DIMENSION, and odDbDimensionClassForType picks a class from
// group 70.
ODRX_NO_CONS_DEFINE_MEMBERS2(OdDbDimension, OdDbEntity, L"AcDbDimension")
ODRX_DEFINE_MEMBERS2(OdDbRotatedDimension, OdDbDimension, L"AcDbRotatedDimension", L"DIMENSION", L"")
ODRX_DEFINE_MEMBERS2(OdDbAlignedDimension, OdDbDimension, L"AcDbAlignedDimension", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDbOrdinateDimension, OdDbDimension, L"AcDbOrdinateDimension", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDb3PointAngularDimension, OdDbDimension, L"AcDb3PointAngularDimension", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDb2LineAngularDimension, OdDbDimension, L"AcDb2LineAngularDimension", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDbRadialDimension, OdDbDimension, L"AcDbRadialDimension", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDbDiametricDimension, OdDbDimension, L"AcDbDiametricDimension", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDbRadialDimensionLarge, OdDbDimension, L"AcDbRadialDimensionLarge", L"", L"")
ODRX_DEFINE_MEMBERS2(OdDbArcDimension, OdDbDimension, L"AcDbArcDimension", L"ARC_DIMENSION",
                     L"ObjectDBX Classes")

namespace {

// DXF 70 is the kind plus flags; DWG keeps only the flags (bit 0: default text position, bit 1:
// block used) and the kind is the record type. Bit 3 has no DXF group; every DWG dimension we have
// seen carries it, so one read from DXF does too.
constexpr int kDwgFlagBit3 = 8;

// Turns group 70 into the DWG flags. Bit 128 means that the user placed the text, the reverse of
// DWG bit 0, and 32 becomes bit 1. So 33 gives 1 + 2 + 8 = 11, and 160 gives 2 + 8 = 10. The kind
// in the low bits is not stored, as the object's class already tells it.
OdResult dxfInType(OdDbObject* o, OdDbDxfFiler* f) {
    int v = f->rdInt32();
    int flags = ((v & 128) ? 0 : 1) | kDwgFlagBit3;
    if (v & 32)
        flags |= 2;
    o->setFieldInt(OdDbDimension::kFlags, flags);
    // The flag's index lies beyond the common rows, where another kind keeps different data, so
    // the class is checked before the row is touched.
    if (auto* ord = dynamic_cast<OdDbOrdinateDimension*>(o))
        ord->setFieldInt(OdDbOrdinateDimension::kOrdinateFlags, (v & 64) ? 1 : 0);
    return eOk;
}

// Builds group 70 again from the class and the flags, the reverse of dxfInType. For kind 1, flags
// of 11 give 1 + 32 = 33, and flags of 10 give 1 + 32 + 128 = 161. DWG bit 3 is dropped, and
// dxfInType sets it again on reading.
void dxfOutType(const OdDbObject* o, OdDbDxfFiler* f) {
    auto* d = static_cast<const OdDbDimension*>(o);
    int flags = int(o->fieldInt(OdDbDimension::kFlags));
    const int blockUsed = (flags & 2) ? 32 : 0;
    int v = int(d->kind()) | blockUsed | ((flags & 1) ? 0 : 128);
    if (auto* ord = dynamic_cast<const OdDbOrdinateDimension*>(d)) {
        if (ord->fieldInt(OdDbOrdinateDimension::kOrdinateFlags) & 1)
            v |= 64;
    }
    // The arc kind writes 5, the number of the three-point angular kind, in place of its own
    // kind(). The value is built anew, so the block and text bits have to be added again.
    if (dynamic_cast<const OdDbArcDimension*>(d))
        v = 5 | blockUsed | ((flags & 1) ? 0 : 128);
    f->wrInt16(70, std::int16_t(v));
}

// Lists the group that the two callbacks take care of.
constexpr short kTypeCodes[] = {70};
constexpr OdDbFieldIo kTypeIo{.dxfIn = &dxfInType, .dxfOut = &dxfOutType, .dxfCodes = kTypeCodes};
// Has no callbacks. The rotatedMarker row uses it to carry a subclass marker with no data of its
// own.
constexpr OdDbFieldIo kMarkerOnly{};

using namespace OdDbField;
constexpr auto v15 = OdDb::vAC15;
// The common rows, in DWG order except for the style and block handles. The text position is split
// into a 2-D point and an elevation, as DWG keeps it, while DXF writes both as one 3-D group 11;
// elevation is therefore marked read-only for DXF. The flags row has no DXF group because dxfType
// carries its bits in group 70. New dimensions start with flags 1 + 2 + 8 = 11.
constexpr OdDbFieldDef kRows[] = {
    {.id = OdDbDimension::kClassVersion,
     .name = "classVersion",
     .type = kInt8,
     .dxf = 280,
     .dwg = "RC",
     .dwgFrom = OdDb::vAC24,
     .subclass = "AcDbDimension",
     .flags = kDxfSkipDefault},
    {.id = OdDbDimension::kNormal,
     .name = "normal",
     .type = kVector3d,
     .dxf = 210,
     .dwg = "3BD",
     .def = {0, 0, 1},
     .flags = kDxfSkipDefault},
    {.id = OdDbDimension::kTextPosition, .name = "textPosition", .type = kPoint2d, .dxf = 11, .dwg = "2RD"},
    {.id = OdDbDimension::kElevation,
     .name = "elevation",
     .type = kDouble,
     .dxf = 31,
     .dwg = "BD",
     .flags = kDxfReadOnly},
    {.id = OdDbDimension::kFlags,
     .name = "flags",
     .type = kInt16,
     .dxf = -1,
     .dwg = "RC",
     .def = {1 | 2 | kDwgFlagBit3}},
    {.id = OdDbDimension::kUserText,
     .name = "userText",
     .type = kString,
     .dxf = 1,
     .dwg = "T",
     .flags = kDxfSkipDefault},
    {.id = OdDbDimension::kTextRotation,
     .name = "textRotation",
     .type = kAngle,
     .dxf = 53,
     .dwg = "BD",
     .flags = kDxfSkipDefault},
    {.id = OdDbDimension::kHorizontalRotation,
     .name = "horizontalRotation",
     .type = kAngle,
     .dxf = 51,
     .dwg = "BD",
     .flags = kDxfSkipDefault},
    {.id = OdDbDimension::kInsScale,
     .name = "insScale",
     .type = kPoint3d,
     .dxf = -1,
     .dwg = "3BD",
     .def = {1, 1, 1}},
    {.id = OdDbDimension::kInsRotation,
     .name = "insRotation",
     .type = kAngle,
     .dxf = 54,
     .dwg = "BD",
     .flags = kDxfSkipDefault},
    {.id = OdDbDimension::kAttachment,
     .name = "attachment",
     .type = kInt16,
     .dxf = 71,
     .dwg = "BS",
     .dwgFrom = v15,
     .def = {5}},
    {.id = OdDbDimension::kLineSpacingStyle,
     .name = "lineSpacingStyle",
     .type = kInt16,
     .dxf = 72,
     .dwg = "BS",
     .dwgFrom = v15,
     .def = {1}},
    {.id = OdDbDimension::kLineSpacingFactor,
     .name = "lineSpacingFactor",
     .type = kDouble,
     .dxf = 41,
     .dwg = "BD",
     .dwgFrom = v15,
     .def = {1}},
    {.id = OdDbDimension::kMeasurement,
     .name = "measurement",
     .type = kDouble,
     .dxf = 42,
     .dwg = "BD",
     .dwgFrom = v15},
    {.id = OdDbDimension::kUnknownBit,
     .name = "unknownBit",
     .type = kBool,
     .dxf = -1,
     .dwg = "B",
     .dwgFrom = OdDb::vAC21},
    {.id = OdDbDimension::kFlipArrow1,
     .name = "flipArrow1",
     .type = kBool,
     .dxf = 74,
     .dwg = "B",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfSkipDefault},
    {.id = OdDbDimension::kFlipArrow2,
     .name = "flipArrow2",
     .type = kBool,
     .dxf = 75,
     .dwg = "B",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfSkipDefault},
    {.id = OdDbDimension::kClonePoint,
     .name = "clonePoint",
     .type = kPoint2d,
     .dxf = 12,
     .dwg = "2RD",
     .flags = kDxfSkipDefault},
    {.id = OdDbDimension::kDimStyle,
     .name = "dimStyle",
     .type = kSymbolRef,
     .dxf = 3,
     .dwg = "H",
     .table = kDimStyleTable},
    {.id = OdDbDimension::kBlock,
     .name = "block",
     .type = kSymbolRef,
     .dxf = 2,
     .dwg = "H",
     .table = kBlockTable},
    {.id = OdDbDimension::kDxfType, .name = "dxfType", .type = kCustom, .dxf = 70, .io = &kTypeIo},
};
// The last argument is the index of the first row: 0 for the common rows and
// OdDbDimension::kFieldCount for the rows of a kind, which follow them.
ODDB_CHECK_FIELD_ROWS(kRows, OdDbDimension, 0);
// The table has no parent, so the common rows start at index 0. The entity's own groups are
// written apart from it, by dxfOutEntityGroups.
constexpr OdDbFieldTable kTable(nullptr, kRows);

// Rows of the kinds, in DWG order; the definition point row is written with the common part in DXF.
constexpr OdDbFieldDef kRotatedRows[] = {
    {.id = OdDbRotatedDimension::kXLine1Point,
     .name = "xLine1Point",
     .type = kPoint3d,
     .dxf = 13,
     .dwg = "3BD",
     .subclass = "AcDbAlignedDimension"},
    {.id = OdDbRotatedDimension::kXLine2Point,
     .name = "xLine2Point",
     .type = kPoint3d,
     .dxf = 14,
     .dwg = "3BD"},
    {.id = OdDbRotatedDimension::kDefPoint, .name = "defPoint", .type = kPoint3d, .dxf = 10, .dwg = "3BD"},
    {.id = OdDbRotatedDimension::kOblique,
     .name = "oblique",
     .type = kAngle,
     .dxf = 52,
     .dwg = "BD",
     .flags = kDxfSkipDefault},
    {.id = OdDbRotatedDimension::kRotation, .name = "rotation", .type = kAngle, .dxf = 50, .dwg = "BD"},
    {.id = OdDbRotatedDimension::kRotatedMarker,
     .name = "rotatedMarker",
     .type = kCustom,
     .subclass = "AcDbRotatedDimension",
     .io = &kMarkerOnly},
};
ODDB_CHECK_FIELD_ROWS(kRotatedRows, OdDbRotatedDimension, OdDbDimension::kFieldCount);
// The same rows in the same order as the first four of the rotated kind, which adds its rotation
// and a second subclass marker.
constexpr OdDbFieldDef kAlignedRows[] = {
    {.id = OdDbAlignedDimension::kXLine1Point,
     .name = "xLine1Point",
     .type = kPoint3d,
     .dxf = 13,
     .dwg = "3BD",
     .subclass = "AcDbAlignedDimension"},
    {.id = OdDbAlignedDimension::kXLine2Point,
     .name = "xLine2Point",
     .type = kPoint3d,
     .dxf = 14,
     .dwg = "3BD"},
    {.id = OdDbAlignedDimension::kDefPoint, .name = "defPoint", .type = kPoint3d, .dxf = 10, .dwg = "3BD"},
    {.id = OdDbAlignedDimension::kOblique,
     .name = "oblique",
     .type = kAngle,
     .dxf = 52,
     .dwg = "BD",
     .flags = kDxfSkipDefault},
};
ODDB_CHECK_FIELD_ROWS(kAlignedRows, OdDbAlignedDimension, OdDbDimension::kFieldCount);
// The ordinateFlags row has no DXF group, because its bit travels as 64 in group 70 through
// dxfInType and dxfOutType.
constexpr OdDbFieldDef kOrdinateRows[] = {
    {.id = OdDbOrdinateDimension::kDefPoint,
     .name = "defPoint",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbOrdinateDimension"},
    {.id = OdDbOrdinateDimension::kDefiningPoint,
     .name = "definingPoint",
     .type = kPoint3d,
     .dxf = 13,
     .dwg = "3BD"},
    {.id = OdDbOrdinateDimension::kLeaderEndPoint,
     .name = "leaderEndPoint",
     .type = kPoint3d,
     .dxf = 14,
     .dwg = "3BD"},
    {.id = OdDbOrdinateDimension::kOrdinateFlags,
     .name = "ordinateFlags",
     .type = kInt8,
     .dxf = -1,
     .dwg = "RC"},
};
ODDB_CHECK_FIELD_ROWS(kOrdinateRows, OdDbOrdinateDimension, OdDbDimension::kFieldCount);
constexpr OdDbFieldDef k3PointRows[] = {
    {.id = OdDb3PointAngularDimension::kDefPoint,
     .name = "defPoint",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDb3PointAngularDimension"},
    {.id = OdDb3PointAngularDimension::kXLine1Point,
     .name = "xLine1Point",
     .type = kPoint3d,
     .dxf = 13,
     .dwg = "3BD"},
    {.id = OdDb3PointAngularDimension::kXLine2Point,
     .name = "xLine2Point",
     .type = kPoint3d,
     .dxf = 14,
     .dwg = "3BD"},
    {.id = OdDb3PointAngularDimension::kCenterPoint,
     .name = "centerPoint",
     .type = kPoint3d,
     .dxf = 15,
     .dwg = "3BD"},
};
ODDB_CHECK_FIELD_ROWS(k3PointRows, OdDb3PointAngularDimension, OdDbDimension::kFieldCount);
// The definition point's place depends on the kind: last here, first in the radial rows, second in
// the diametric ones. Code that needs it asks defPointRow() and does not count on a fixed offset.
constexpr OdDbFieldDef k2LineRows[] = {
    {.id = OdDb2LineAngularDimension::kArcPoint,
     .name = "arcPoint",
     .type = kPoint2d,
     .dxf = 16,
     .dwg = "2RD",
     .subclass = "AcDb2LineAngularDimension"},
    {.id = OdDb2LineAngularDimension::kXLine1Start,
     .name = "xLine1Start",
     .type = kPoint3d,
     .dxf = 13,
     .dwg = "3BD"},
    {.id = OdDb2LineAngularDimension::kXLine1End,
     .name = "xLine1End",
     .type = kPoint3d,
     .dxf = 14,
     .dwg = "3BD"},
    {.id = OdDb2LineAngularDimension::kXLine2Start,
     .name = "xLine2Start",
     .type = kPoint3d,
     .dxf = 15,
     .dwg = "3BD"},
    {.id = OdDb2LineAngularDimension::kDefPoint,
     .name = "defPoint",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD"},
};
ODDB_CHECK_FIELD_ROWS(k2LineRows, OdDb2LineAngularDimension, OdDbDimension::kFieldCount);
constexpr OdDbFieldDef kRadialRows[] = {
    {.id = OdDbRadialDimension::kDefPoint,
     .name = "defPoint",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbRadialDimension"},
    {.id = OdDbRadialDimension::kChordPoint, .name = "chordPoint", .type = kPoint3d, .dxf = 15, .dwg = "3BD"},
    {.id = OdDbRadialDimension::kLeaderLength,
     .name = "leaderLength",
     .type = kDouble,
     .dxf = 40,
     .dwg = "BD"},
};
ODDB_CHECK_FIELD_ROWS(kRadialRows, OdDbRadialDimension, OdDbDimension::kFieldCount);
// The chord point comes before the definition point here, the other way round from the radial
// rows, so the two kinds cannot share code that goes by row position.
constexpr OdDbFieldDef kDiametricRows[] = {
    {.id = OdDbDiametricDimension::kChordPoint,
     .name = "chordPoint",
     .type = kPoint3d,
     .dxf = 15,
     .dwg = "3BD",
     .subclass = "AcDbDiametricDimension"},
    {.id = OdDbDiametricDimension::kDefPoint, .name = "defPoint", .type = kPoint3d, .dxf = 10, .dwg = "3BD"},
    {.id = OdDbDiametricDimension::kLeaderLength,
     .name = "leaderLength",
     .type = kDouble,
     .dxf = 40,
     .dwg = "BD"},
};
ODDB_CHECK_FIELD_ROWS(kDiametricRows, OdDbDiametricDimension, OdDbDimension::kFieldCount);
// The first three rows sit where a radial dimension has them, so the radius picture reads them alike.
constexpr OdDbFieldDef kRadialLargeRows[] = {
    {.id = OdDbRadialDimensionLarge::kDefPoint,
     .name = "defPoint",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbRadialDimensionLarge"},
    {.id = OdDbRadialDimensionLarge::kChordPoint, .name = "chordPoint", .type = kPoint3d, .dxf = 15, .dwg = "3BD"},
    {.id = OdDbRadialDimensionLarge::kLeaderLength,
     .name = "leaderLength",
     .type = kDouble,
     .dxf = 40,
     .dwg = "BD"},
    {.id = OdDbRadialDimensionLarge::kOverrideCenter,
     .name = "overrideCenter",
     .type = kPoint3d,
     .dxf = 13,
     .dwg = "3BD"},
    {.id = OdDbRadialDimensionLarge::kJogPoint, .name = "jogPoint", .type = kPoint3d, .dxf = 14, .dwg = "3BD"},
    {.id = OdDbRadialDimensionLarge::kJogAngle, .name = "jogAngle", .type = kAngle, .dxf = 50, .dwg = "BD"},
};
ODDB_CHECK_FIELD_ROWS(kRadialLargeRows, OdDbRadialDimensionLarge, OdDbDimension::kFieldCount);
// Groups 41, 70 and 71 also occur in the common part with other meanings. The AcDbArcDimension
// marker on the first row separates the two uses.
constexpr OdDbFieldDef kArcRows[] = {
    {.id = OdDbArcDimension::kDefPoint,
     .name = "defPoint",
     .type = kPoint3d,
     .dxf = 10,
     .dwg = "3BD",
     .subclass = "AcDbArcDimension"},
    {.id = OdDbArcDimension::kXLine1Point, .name = "xLine1Point", .type = kPoint3d, .dxf = 13, .dwg = "3BD"},
    {.id = OdDbArcDimension::kXLine2Point, .name = "xLine2Point", .type = kPoint3d, .dxf = 14, .dwg = "3BD"},
    {.id = OdDbArcDimension::kArcCenter, .name = "arcCenter", .type = kPoint3d, .dxf = 15, .dwg = "3BD"},
    {.id = OdDbArcDimension::kIsPartial, .name = "isPartial", .type = kBool, .dxf = 70, .dwg = "B"},
    {.id = OdDbArcDimension::kArcStartParam,
     .name = "arcStartParam",
     .type = kDouble,
     .dxf = 40,
     .dwg = "BD"},
    {.id = OdDbArcDimension::kArcEndParam, .name = "arcEndParam", .type = kDouble, .dxf = 41, .dwg = "BD"},
    {.id = OdDbArcDimension::kHasLeader, .name = "hasLeader", .type = kBool, .dxf = 71, .dwg = "B"},
    {.id = OdDbArcDimension::kLeader1Point,
     .name = "leader1Point",
     .type = kPoint3d,
     .dxf = 16,
     .dwg = "3BD"},
    {.id = OdDbArcDimension::kLeader2Point,
     .name = "leader2Point",
     .type = kPoint3d,
     .dxf = 17,
     .dwg = "3BD"},
};
ODDB_CHECK_FIELD_ROWS(kArcRows, OdDbArcDimension, OdDbDimension::kFieldCount);

// True for a normal along +Z of whatever length, where object and world coordinates agree and the
// conversion can be skipped. The comparison is exact, so a slightly tilted normal still goes
// through the matrix, as does (0, 0, -1).
bool isZ(const OdGeVector3d& n) {
    return n.x == 0.0 && n.y == 0.0 && n.z > 0.0;
}

}  // namespace

// The dimension style and block handles come last in DWG, after the kind's data: the kinds' tables are
// the common rows followed by their own, and the DWG filing moves the two handle rows to the end.
const OdDbFieldTable& OdDbDimension::fields() {
    // The kinds pass this table as the parent of their own, which is what puts the common rows
    // first in each of them.
    return kTable;
}

// The local static is built on the first call, so a kind's table does not depend on the order in
// which globals are set up.
#define ODDB_DIMENSION_FIELDS(ClassName, Rows)                             \
    const OdDbFieldTable& ClassName::fields() {                            \
        static const OdDbFieldTable table(&OdDbDimension::fields(), Rows); \
        return table;                                                      \
    }
ODDB_DIMENSION_FIELDS(OdDbRotatedDimension, kRotatedRows)
ODDB_DIMENSION_FIELDS(OdDbAlignedDimension, kAlignedRows)
ODDB_DIMENSION_FIELDS(OdDbOrdinateDimension, kOrdinateRows)
ODDB_DIMENSION_FIELDS(OdDb3PointAngularDimension, k3PointRows)
ODDB_DIMENSION_FIELDS(OdDb2LineAngularDimension, k2LineRows)
ODDB_DIMENSION_FIELDS(OdDbRadialDimension, kRadialRows)
ODDB_DIMENSION_FIELDS(OdDbDiametricDimension, kDiametricRows)
ODDB_DIMENSION_FIELDS(OdDbRadialDimensionLarge, kRadialLargeRows)
ODDB_DIMENSION_FIELDS(OdDbArcDimension, kArcRows)

OdRxClass* odDbDimensionClassForType(int dxfType) {
    // The low three bits hold the kind and the higher ones are flags, so 166 (128 + 32 + 6) still
    // gives the ordinate class.
    switch (dxfType & 7) {
        case 0:
            return OdDbRotatedDimension::desc();
        case 1:
            return OdDbAlignedDimension::desc();
        case 2:
            return OdDb2LineAngularDimension::desc();
        case 3:
            return OdDbDiametricDimension::desc();
        case 4:
            return OdDbRadialDimension::desc();
        case 5:
            // dxfOutType writes 5 for an arc dimension as well; that class is registered under a
            // DXF name of its own, ARC_DIMENSION.
            return OdDb3PointAngularDimension::desc();
        case 6:
            return OdDbOrdinateDimension::desc();
        // Reached just for 7, the one three-bit value without a kind.
        default:
            return OdDbRotatedDimension::desc();
    }
}

// The position is stored in object coordinates, with the elevation as its z, and is returned in
// world coordinates.
OdGePoint3d OdDbDimension::textPosition() const {
    OdGePoint3d p = fieldPoint(kTextPosition);
    p.z = fieldDouble(kElevation);
    return isZ(normal()) ? p : p.transformBy(odDbOcsToWcs(normal()));
}

// Takes a world point and stores it the way textPosition() reads it. It also clears bit 0 of the
// flags, so flags of 11 become 10 and the text counts as placed by the user. A caller that just
// moves the dimension has to save that bit and set it again.
void OdDbDimension::setTextPosition(const OdGePoint3d& p) {
    OdGePoint3d q = p;
    if (!isZ(normal()))
        q.transformBy(odDbWcsToOcs(normal()));
    setFieldPoint(kTextPosition, OdGePoint3d(q.x, q.y, 0));
    setFieldDouble(kElevation, q.z);
    setFieldInt(kFlags, fieldInt(kFlags) & ~1);
}

OdGeScale3d OdDbDimension::dimBlockScale() const {
    OdGePoint3d s = fieldPoint(kInsScale);
    return OdGeScale3d(s.x, s.y, s.z);
}

// Gives the transform from the picture block to the place where the dimension shows it, made from
// the insertion fields.
OdGeMatrix3d OdDbDimension::dimBlockTransform() const {
    OdGePoint3d clone = dimBlockPosition();
    OdGeScale3d s = dimBlockScale();
    // A zero factor would flatten the picture and leave a matrix without an inverse, so the whole
    // scale falls back to 1.
    if (s.sx == 0 || s.sy == 0 || s.sz == 0)
        s = OdGeScale3d(1, 1, 1);
    OdGeMatrix3d rot;
    rot.setToRotation(fieldDouble(kInsRotation), OdGeVector3d(0, 0, 1));
    // The factors work from right to left: scale, turn, then move. With scale 2, a turn of 90
    // degrees and a position of (5, 0), the point (1, 0) goes to (2, 0), to (0, 2) and ends at (5,
    // 2).
    return OdGeMatrix3d::translation(clone.asVector()) * rot * OdGeMatrix3d::scaling(s);
}

// Formats the stored measurement with a fixed number of decimals and does not consult the
// dimension style; measurementText() does that. A measurement of 12.5 with two decimals and the
// text "<> typ" gives "12.50 typ".
OdString OdDbDimension::formatMeasurement(int decimals) const {
    OdString value;
    value.format(L"%.*f", decimals, measurement());
    OdString text = dimensionText();
    if (text.isEmpty())
        return value;
    if (text == L" ")
        return OdString();  // a single space hides the text
    // Text without "<>" is returned unchanged, so it takes the place of the figure altogether.
    text.replace(L"<>", value);
    return text;
}

// Builds the text in layers: the formatted number, then the sign of the kind, then the style's
// prefix and suffix, and last the user's own text. Each layer wraps the result of the one before,
// so their order matters.
OdString OdDbDimension::measurementText() const {
    OdDbDimStyleTableRecordPtr style = effectiveStyle();
    bool angular = kind() == kAngular2Line || kind() == kAngular3Point;
    // The points say what is measured; the stored figure only serves a dimension without points.
    double value = computedMeasurement();
    if (value == 0.0)
        value = measurement();
    OdString number = odDbFormatDimValue(style.get(), value, angular);
    // Radii and diameters say what they measure.
    if (kind() == kRadius)
        number = L"R" + number;
    else if (kind() == kDiameter)
        number = L"%%c" + number;
    OdString post = style ? OdString(style->fieldString(angular ? OdDbDimStyleTableRecord::kDIMAPOST
                                                                 : OdDbDimStyleTableRecord::kDIMPOST))
                          : OdString();
    // With "<> mm" the number takes the place of the mark; a plain " mm" has no mark and is put
    // after the number. Both turn R5 into "R5 mm".
    if (!post.isEmpty()) {
        // The replacement is tried on a copy, and a count of 0 means that there was no mark to
        // replace.
        OdString withPost = post;
        if (withPost.replace(L"<>", number) == 0)
            withPost = number + post;
        number = withPost;
    }
    // Comes last so that "<>" in the user's text stands for the number with its sign, prefix and
    // suffix: "2x <>" gives "2x R5 mm".
    OdString text = dimensionText();
    if (text.isEmpty())
        return number;
    if (text == L" ")
        return OdString();  // a single space hides the text
    text.replace(L"<>", number);
    return text;
}

OdResult OdDbDimension::getGeomExtents(OdGeExtents3d& extents) const {
    // Starts from an empty box, so what the caller passed in is not added to.
    extents = OdGeExtents3d();
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(dimBlockId().openObject());
    // A damaged drawing's dimension block may hold the dimension itself (or one that comes back to it).
    const OdDbExtentsChainGuard entry(dimBlockId());
    // When this block is already being measured further up the call chain, entered() is false and
    // the defining points below serve instead, which ends the recursion.
    if (block && entry.entered())
        odDbAddTransformedExtents(block->entityIds(), dimBlockTransform(), extents);
    // Also reached when the block exists but gives no extents, for example because it is empty.
    if (!extents.isValidExtents()) {
        // No block yet: the defining points at least.
        extents.addPoint(dimLinePoint());
        extents.addPoint(textPosition());
    }
    return eOk;
}

OdResult OdDbDimension::transformBy(const OdGeMatrix3d& xform) {
    // A dimension in a drawing has its picture block changed at once. One that is not there yet
    // may still share the block of the dimension it was copied from, so the code below leaves the
    // block alone and records the transform in the insertion fields.
    if (database() && !objectId().isNull())
        return transformInDrawing(xform);
    // Outside a drawing (a copy on its way in): the points move; the block goes along through the
    // insertion transform, which is applied when the copy is appended.
    for (unsigned i = 0; i < numFields(); ++i) {
        const OdDbFieldDef& def = fieldDef(i);
        // The insertion scale is stored as a 3-D point but holds three factors, and a move would
        // add the shift to them.
        if (def.type != OdDbField::kPoint3d || i == unsigned(kInsScale))
            continue;
        OdGePoint3d p = fieldPoint(i);
        setFieldPoint(i, p.transformBy(xform));
    }
    OdGePoint3d t = textPosition();
    // Taken before the insertion fields are overwritten below, because dimBlockTransform() reads
    // them. The new transform goes on the left and so works after what is already gathered, which
    // lets several calls add up.
    OdGeMatrix3d m = xform * dimBlockTransform();
    OdGeVector3d x = m.getCsXAxis(), y = m.getCsYAxis(), z = m.getCsZAxis();
    setFieldPoint(kClonePoint, OdGePoint3d(m.getCsOrigin().x, m.getCsOrigin().y, 0));
    // Splits the matrix back into the fields: the lengths of the axes are the factors and the
    // direction of the x axis is the turn. A turn of 90 degrees with scale 2 has the x axis (0, 2,
    // 0), so the factor is 2 and the angle is atan2(2, 0), a quarter turn.
    setFieldPoint(kInsScale, OdGePoint3d(x.length(), y.length(), z.length()));
    setFieldDouble(kInsRotation, std::atan2(x.y, x.x));
    // Saved first, because setTextPosition clears the flag; without this a moved dimension would
    // count its text as placed by the user.
    bool defaultPos = isUsingDefaultTextPosition();
    setTextPosition(t.transformBy(xform));
    if (defaultPos)
        setFieldInt(kFlags, fieldInt(kFlags) | 1);
    // A move, turn or even scale carries the picture along; a stretch or mirror would distort or
    // reverse its arrows and text, so the picture is made again.
    OdGeVector3d ax = xform.getCsXAxis(), ay = xform.getCsYAxis();
    bool rigid = std::fabs(ax.length() - ay.length()) < 1e-9 * std::max(1.0, ax.length()) &&
                 std::fabs(ax.dotProduct(ay)) < 1e-9 * std::max(1.0, ax.length() * ay.length()) &&
                 ax.crossProduct(ay).z > 0;
    if (!rigid && database() && !objectId().isNull())
        recomputeDimBlock();
    return eOk;
}

OdResult OdDbDimension::transformInDrawing(const OdGeMatrix3d& xform) {
    // Drawing and the files take the picture block as it stands (its insertion fields are not
    // applied), so the picture itself follows: moved with the points, or made again for a turn or a
    // scale, whose text must stay readable and whose figure changes.
    assertWriteEnabled();
    // The points and the text position change before the picture is dealt with, so that a picture
    // made again starts from the new places.
    for (unsigned i = 0; i < numFields(); ++i) {
        const OdDbFieldDef& def = fieldDef(i);
        if (def.type != OdDbField::kPoint3d || i == unsigned(kInsScale) || i == unsigned(kClonePoint))
            continue;
        OdGePoint3d p = fieldPoint(i);
        setFieldPoint(i, p.transformBy(xform));
    }
    // Read before setTextPosition clears the flag, and set again after it.
    const bool defaultPos = isUsingDefaultTextPosition();
    setTextPosition(textPosition().transformBy(xform));
    if (defaultPos)
        setFieldInt(kFlags, fieldInt(kFlags) | 1);
    const OdGeVector3d shift = xform.getCsOrigin().asVector();
    // The matrix is a plain move if a translation by its own origin gives the same matrix. A turn
    // about the origin has a shift of zero, which makes the identity here, so it does not match.
    const bool translation = xform.isEqualTo(OdGeMatrix3d::translation(shift));
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(dimBlockId().openObject(OdDb::kForWrite));
    // Only a block whose name starts with *D is moved in place. A block of another name may be in
    // use elsewhere, and moving its entities would change it there too. A dimension without a
    // block gets one made here.
    if (!translation || !block || block->getName().left(2).upper() != L"*D")
        return recomputeDimBlock();
    // Ids that do not open as an entity are passed over.
    for (const OdDbObjectId& id : block->entityIds())
        if (OdDbEntityPtr e = OdDbEntity::cast(id.openObject(OdDb::kForWrite)))
            e->transformBy(xform);
    return eOk;
}

// Puts the transform gathered in the insertion fields into the picture itself. Drawing and filing
// take the block as it stands, so until this has run a moved copy would show its picture at the
// old place.
OdResult OdDbDimension::applyDimBlockTransform() {
    const OdGeMatrix3d m = dimBlockTransform();
    // An identity transform leaves nothing to apply, and the present block is kept.
    if (m.isEqualTo(OdGeMatrix3d()))
        return eOk;
    // The new block has to go into the drawing's block table, so the dimension must be in a
    // database by now.
    OdDbDatabase* db = database();
    if (!db)
        return eNoDatabase;
    OdRxObjectPtrArray pieces;
    if (odDbExplodeBlock(dimBlockId(), m, nullptr, pieces) != eOk) {
        // The block may be the original's: a new one is generated rather than that one refilled.
        assertWriteEnabled();
        setDimBlockId(OdDbObjectId());
        return recomputeDimBlock();
    }
    // Passing no block makes placePicture create one, so the block that the pieces came from stays
    // as it was for other dimensions that use it.
    return placePicture(nullptr, pieces);
}

// Puts the pieces into the given block, or into a new one that becomes the dimension's block when
// null is passed. The pieces must already be in world coordinates, because the insertion fields
// are set to identity at the end.
OdResult OdDbDimension::placePicture(OdDbBlockTableRecord* block, const OdRxObjectPtrArray& pieces) {
    // Keeps a new record alive to the end of the function, as block is then just a raw pointer to
    // it.
    OdDbBlockTableRecordPtr fresh;
    if (!block) {
        // Needs a database, which applyDimBlockTransform has checked before it calls this with a
        // null block.
        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(database()->getBlockTableId().openObject(OdDb::kForWrite));
        if (!blocks)
            return eNoDatabase;
        fresh = OdDbBlockTableRecord::createObject();
        OdString name;
        // The number of blocks is a first guess that spares trying the low numbers. With 7 records
        // the search starts at *D7 and goes up until a name is free.
        for (std::size_t n = blocks->recordIds().size();; ++n) {
            name.format(L"*D%zu", n);
            if (!blocks->has(name))
                break;
        }
        fresh->setName(name);
        assertWriteEnabled();
        // The dimension is pointed at the new block here, which replaces its link to the earlier
        // one; that block itself is not erased.
        setDimBlockId(blocks->add(fresh));
        block = fresh.get();
    }
    for (auto& piece : pieces)
        block->appendOdDbEntity(OdDbEntity::cast(piece));
    // The block now holds world coordinates.
    setFieldPoint(kClonePoint, OdGePoint3d());
    // Without this reset the transform would count twice: a picture already enlarged by 2 would
    // come out of explode() enlarged by 4.
    setFieldPoint(kInsScale, OdGePoint3d(1, 1, 1));
    setFieldDouble(kInsRotation, 0.0);
    return eOk;
}

// The pieces are made with the insertion transform applied, so they come out right for a copy
// whose transform is still waiting too.
OdResult OdDbDimension::explode(OdRxObjectPtrArray& entitySet) const {
    return odDbExplodeBlock(dimBlockId(), dimBlockTransform(), this, entitySet);
}

OdResult OdDbDimension::getGripPoints(OdGePoint3dArray& points) const {
    // Starts after the common rows, which would otherwise offer the insertion scale as a grip,
    // since it is stored as a 3-D point. An aligned dimension gives its two extension line points,
    // the definition point and then the text position, four in all. The order of a kind's rows
    // thus sets the order of its grips.
    for (unsigned i = kFieldCount; i < numFields(); ++i) {
        if (fieldDef(i).type == OdDbField::kPoint3d)
            points.push_back(fieldPoint(i));
    }
    points.push_back(textPosition());
    return eOk;
}

OdResult OdDbDimension::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    // The definition point comes with the common part.
    bool common = subclass == L"AcDbDimension" || subclass.isEmpty();
    // The point is stored in a row of the kind, yet its group comes under AcDbDimension. An empty
    // subclass counts as common because R12 files have no markers.
    if (code == 10 && common) {
        setFieldPoint(defPointRow(), filer->rdPoint3d(10));
        return eOk;
    }
    // Stored directly and not through setTextPosition, which would take the point as world
    // coordinates and clear the flag for the default position.
    if (code == 11 && common) {
        OdGePoint3d p = filer->rdPoint3d(11);
        setFieldPoint(kTextPosition, OdGePoint3d(p.x, p.y, 0));
        setFieldDouble(kElevation, p.z);
        return eOk;
    }
    return OdDbEntity::dxfInGroup(filer, code, subclass);
}

// Writes the groups in DXF order, which is not the order of the table: the header, the entity's
// groups, the common rows with groups 10 and 11 put between them, and then the kind's rows.
void OdDbDimension::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    bool r12 = filer->dwgVersion() <= OdDb::vAC09;
    if (!r12)
        filer->wrSubclassMarker(L"AcDbDimension");
    // Common part, with the definition point and the text position (3-D) where readers look for them.
    dxfOutRows(filer, kClassVersion, L"AcDbDimension", kTextPosition);
    // The definition point is one of the kind's rows, so it is fetched through defPointRow() and
    // left out of the loop at the end.
    filer->wrPoint3d(10, fieldPoint(defPointRow()));
    OdGePoint3d t = fieldPoint(kTextPosition);
    filer->wrPoint3d(11, OdGePoint3d(t.x, t.y, fieldDouble(kElevation)));
    // Goes on after the elevation, because group 11 has just carried both that and the text
    // position.
    dxfOutRows(filer, kElevation + 1, L"AcDbDimension", kFieldCount);
    for (unsigned i = kFieldCount; i < numFields(); ++i) {
        const OdDbFieldDef& def = fieldDef(i);
        // A kind may have several markers: the rotated one writes AcDbAlignedDimension ahead of
        // its first point and AcDbRotatedDimension at its last row.
        if (def.subclass && !r12)
            filer->wrSubclassMarker(OdString(def.subclass));
        // The marker has to be written before this test. In the ordinate rows the definition point
        // is the first row and carries the marker, so skipping the whole row would lose it.
        if (i != defPointRow())
            dxfOutRow(filer, i);
    }
}

// Nothing is left to finish, since the groups are stored in their rows as they arrive.
OdResult OdDbDimension::dxfInEnd(OdDbDxfFiler*) {
    return eOk;
}
