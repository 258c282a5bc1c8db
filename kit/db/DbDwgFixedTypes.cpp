/*
 * Maps the fixed DWG object type numbers to names and kit classes, in both directions, from one
 * constant table. One lookup goes from a number to its whole row, the other from a class name back
 * to the number. Both scan the rows in order and keep no state, so they can be called at any time.
 * A miss is reported as null or 0 and is not an error.
 */
#include "kit/db/DbDwgFixedTypes.h"

namespace {

// The numbers rise but have gaps: 0x09, 0x36 and 0x37 are absent, and the list jumps from 0x52 to
// 0x1F2. A row's position is therefore not its type number, and the table must be searched, not
// indexed. Numbers and non-null class names each occur once, which makes the first match the only
// one; a new row has to keep that so.
constexpr TDbDwgFixedType kFixedTypes[] = {
    {0x01, "TEXT", L"AcDbText", true},
    {0x02, "ATTRIB", L"AcDbAttribute", true},
    {0x03, "ATTDEF", L"AcDbAttributeDefinition", true},
    {0x04, "BLOCK", L"AcDbBlockBegin", true},
    {0x05, "ENDBLK", L"AcDbBlockEnd", true},
    {0x06, "SEQEND", L"AcDbSequenceEnd", true},
    {0x07, "INSERT", L"AcDbBlockReference", true},
    {0x08, "MINSERT", L"AcDbMInsertBlock", true},
    {0x0A, "VERTEX_2D", L"AcDb2dVertex", true},
    {0x0B, "VERTEX_3D", L"AcDb3dPolylineVertex", true},
    {0x0C, "VERTEX_MESH", L"AcDbPolygonMeshVertex", true},
    {0x0D, "VERTEX_PFACE", L"AcDbPolyFaceMeshVertex", true},
    {0x0E, "VERTEX_PFACE_FACE", L"AcDbFaceRecord", true},
    {0x0F, "POLYLINE_2D", L"AcDb2dPolyline", true},
    {0x10, "POLYLINE_3D", L"AcDb3dPolyline", true},
    {0x11, "ARC", L"AcDbArc", true},
    {0x12, "CIRCLE", L"AcDbCircle", true},
    {0x13, "LINE", L"AcDbLine", true},
    {0x14, "DIMENSION_ORDINATE", L"AcDbOrdinateDimension", true},
    {0x15, "DIMENSION_LINEAR", L"AcDbRotatedDimension", true},
    {0x16, "DIMENSION_ALIGNED", L"AcDbAlignedDimension", true},
    {0x17, "DIMENSION_ANG3PT", L"AcDb3PointAngularDimension", true},
    {0x18, "DIMENSION_ANG2LN", L"AcDb2LineAngularDimension", true},
    {0x19, "DIMENSION_RADIUS", L"AcDbRadialDimension", true},
    {0x1A, "DIMENSION_DIAMETER", L"AcDbDiametricDimension", true},
    {0x1B, "POINT", L"AcDbPoint", true},
    {0x1C, "3DFACE", L"AcDbFace", true},
    {0x1D, "POLYLINE_PFACE", L"AcDbPolyFaceMesh", true},
    {0x1E, "POLYLINE_MESH", L"AcDbPolygonMesh", true},
    {0x1F, "SOLID", L"AcDbSolid", true},
    {0x20, "TRACE", L"AcDbTrace", true},
    {0x21, "SHAPE", L"AcDbShape", true},
    {0x22, "VIEWPORT", L"AcDbViewport", true},
    {0x23, "ELLIPSE", L"AcDbEllipse", true},
    {0x24, "SPLINE", L"AcDbSpline", true},
    {0x25, "REGION", L"AcDbRegion", true},
    {0x26, "3DSOLID", L"AcDb3dSolid", true},
    {0x27, "BODY", L"AcDbBody", true},
    {0x28, "RAY", L"AcDbRay", true},
    {0x29, "XLINE", L"AcDbXline", true},
    {0x2A, "DICTIONARY", L"AcDbDictionary", false},
    {0x2B, "OLEFRAME", L"AcDbOleFrame", true},
    {0x2C, "MTEXT", L"AcDbMText", true},
    {0x2D, "LEADER", L"AcDbLeader", true},
    {0x2E, "TOLERANCE", L"AcDbFcf", true},
    {0x2F, "MLINE", L"AcDbMline", true},
    {0x30, "BLOCK_CONTROL", L"AcDbBlockTable", false},
    {0x31, "BLOCK_HEADER", L"AcDbBlockTableRecord", false},
    {0x32, "LAYER_CONTROL", L"AcDbLayerTable", false},
    {0x33, "LAYER", L"AcDbLayerTableRecord", false},
    {0x34, "STYLE_CONTROL", L"AcDbTextStyleTable", false},
    {0x35, "STYLE", L"AcDbTextStyleTableRecord", false},
    {0x38, "LTYPE_CONTROL", L"AcDbLinetypeTable", false},
    {0x39, "LTYPE", L"AcDbLinetypeTableRecord", false},
    {0x3C, "VIEW_CONTROL", L"AcDbViewTable", false},
    {0x3D, "VIEW", L"AcDbViewTableRecord", false},
    {0x3E, "UCS_CONTROL", L"AcDbUCSTable", false},
    {0x3F, "UCS", L"AcDbUCSTableRecord", false},
    {0x40, "VPORT_CONTROL", L"AcDbViewportTable", false},
    {0x41, "VPORT", L"AcDbViewportTableRecord", false},
    {0x42, "APPID_CONTROL", L"AcDbRegAppTable", false},
    {0x43, "APPID", L"AcDbRegAppTableRecord", false},
    {0x44, "DIMSTYLE_CONTROL", L"AcDbDimStyleTable", false},
    {0x45, "DIMSTYLE", L"AcDbDimStyleTableRecord", false},
    {0x46, "VX_CONTROL", nullptr, false},
    {0x47, "VX_TABLE_RECORD", nullptr, false},
    {0x48, "GROUP", L"AcDbGroup", false},
    {0x49, "MLINESTYLE", L"AcDbMlineStyle", false},
    {0x4A, "OLE2FRAME", L"AcDbOle2Frame", true},
    {0x4B, "DUMMY", nullptr, false},
    {0x4C, "LONG_TRANSACTION", nullptr, false},
    {0x4D, "LWPOLYLINE", L"AcDbPolyline", true},
    {0x4E, "HATCH", L"AcDbHatch", true},
    {0x4F, "XRECORD", L"AcDbXrecord", false},
    {0x50, "ACDBPLACEHOLDER", L"AcDbPlaceHolder", false},
    {0x51, "VBA_PROJECT", nullptr, false},
    {0x52, "LAYOUT", L"AcDbLayout", false},
    {0x1F2, "ACAD_PROXY_ENTITY", nullptr, true},
    {0x1F3, "ACAD_PROXY_OBJECT", nullptr, false},
};

}  // namespace

// Returns a pointer into the constant table, so it stays valid for the whole run and must not be
// freed. For example 0x13 gives the LINE row, while 0x09 runs through all rows and gives null.
// Callers have to test for null before using the row, and test className separately, as a found
// row may have none.
const TDbDwgFixedType* odDbDwgFixedType(std::uint16_t type) {
    for (const TDbDwgFixedType& t : kFixedTypes) {
        if (t.type == type)
            return &t;
    }
    return nullptr;
}

// The reverse search: AcDbLine gives 0x13, which is 19. No row uses the number 0, so 0 can stand
// for "not found" without ambiguity.
std::uint16_t odDbDwgFixedTypeOfClass(const OdString& className) {
    for (const TDbDwgFixedType& t : kFixedTypes) {
        // The null test comes first so that no string is built from a null pointer. It also means
        // that rows without a class, such as VX_CONTROL, are never found by name.
        if (t.className && className == OdString(t.className))
            return t.type;
    }
    return 0;
}
