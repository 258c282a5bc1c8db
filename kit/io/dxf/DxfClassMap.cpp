/*
 * Answers two questions from one constant table: which row belongs to a DXF record type, and which
 * row belongs to a kit class name. The first goes through a hash index built on first use. The
 * second compares class names row by row, then tries a short alias list whose DXF name is fed back
 * into the first look-up. Both hand out pointers to rows of the table itself, so callers neither
 * own nor free them, and equal results can be compared by address. A null result means that no row
 * was found. Nothing changes after the index is built, so the reader's worker threads can ask at
 * the same time.
 */
#include "kit/io/dxf/DxfClassMap.h"

#include <unordered_map>

namespace dxf {

namespace {

// Stands in the appName position of many rows below. A row with nullptr there has no class record,
// so the two are not interchangeable. It has to be constexpr because the constexpr table is
// initialised from it.
constexpr const char* kDbx = "ObjectDBX Classes";

// The entity and object types of DXF files and the kit classes they become. Types with several kit
// classes (DIMENSION, POLYLINE, VERTEX, INSERT) list their first class here; the reader picks the
// exact one from the record's own groups.
constexpr TDxfClassInfo kClasses[] = {
    // entities of every version
    {"3DFACE", "AcDbFace", nullptr, 0, true, false},
    {"3DSOLID", "AcDb3dSolid", nullptr, 0, true, false},
    {"ARC", "AcDbArc", nullptr, 0, true, false},
    {"ATTDEF", "AcDbAttributeDefinition", nullptr, 0, true, false},
    {"ATTRIB", "AcDbAttribute", nullptr, 0, true, false},
    {"BODY", "AcDbBody", nullptr, 0, true, false},
    {"CIRCLE", "AcDbCircle", nullptr, 0, true, false},
    {"DIMENSION", "AcDbRotatedDimension", nullptr, 0, true, false},
    {"ELLIPSE", "AcDbEllipse", nullptr, 0, true, false},
    {"INSERT", "AcDbBlockReference", nullptr, 0, true, false},
    {"LEADER", "AcDbLeader", nullptr, 0, true, false},
    {"LINE", "AcDbLine", nullptr, 0, true, false},
    {"MLINE", "AcDbMline", nullptr, 0, true, false},
    {"MTEXT", "AcDbMText", nullptr, 0, true, false},
    {"OLEFRAME", "AcDbOleFrame", nullptr, 0, true, false},
    {"OLE2FRAME", "AcDbOle2Frame", nullptr, 0, true, false},
    {"POINT", "AcDbPoint", nullptr, 0, true, false},
    {"POLYLINE", "AcDb2dPolyline", nullptr, 0, true, false},
    {"RAY", "AcDbRay", nullptr, 0, true, false},
    {"REGION", "AcDbRegion", nullptr, 0, true, false},
    {"SEQEND", "AcDbSequenceEnd", nullptr, 0, true, false},
    {"SHAPE", "AcDbShape", nullptr, 0, true, false},
    {"SOLID", "AcDbSolid", nullptr, 0, true, false},
    {"SPLINE", "AcDbSpline", nullptr, 0, true, false},
    {"TEXT", "AcDbText", nullptr, 0, true, false},
    {"TOLERANCE", "AcDbFcf", nullptr, 0, true, false},
    {"TRACE", "AcDbTrace", nullptr, 0, true, false},
    {"VERTEX", "AcDb2dVertex", nullptr, 0, true, false},
    {"VIEWPORT", "AcDbViewport", nullptr, 0, true, false},
    {"XLINE", "AcDbXline", nullptr, 0, true, false},
    {"BLOCK", "AcDbBlockBegin", nullptr, 0, true, false},
    {"ENDBLK", "AcDbBlockEnd", nullptr, 0, true, false},
    {"LWPOLYLINE", "AcDbPolyline", kDbx, 0, true, true},
    {"HATCH", "AcDbHatch", kDbx, 0, true, true},
    {"IMAGE", "AcDbRasterImage", "ISM", 127, true, true},
    // entities with class records in every version
    {"ACAD_TABLE", "AcDbTable", kDbx, 1025, true, false},
    {"ARC_DIMENSION", "AcDbArcDimension", kDbx, 1025, true, false},
    {"MULTILEADER", "AcDbMLeader", "ACDB_MLEADER_CLASS", 1025, true, false},
    {"WIPEOUT", "AcDbWipeout", "WipeOut", 127, true, false},
    {"LIGHT", "AcDbLight", "SCENEOE", 1025, true, false},
    {"MESH", "AcDbSubDMesh", kDbx, 0, true, false},
    {"SURFACE", "AcDbSurface", kDbx, 0, true, false},
    {"EXTRUDEDSURFACE", "AcDbExtrudedSurface", kDbx, 0, true, false},
    {"LOFTEDSURFACE", "AcDbLoftedSurface", kDbx, 0, true, false},
    {"REVOLVEDSURFACE", "AcDbRevolvedSurface", kDbx, 0, true, false},
    {"SWEPTSURFACE", "AcDbSweptSurface", kDbx, 0, true, false},
    {"PLANESURFACE", "AcDbPlaneSurface", kDbx, 0, true, false},
    {"NURBSURFACE", "AcDbNurbSurface", kDbx, 0, true, false},
    {"UNDERLAY", "AcDbUnderlayReference", kDbx, 1153, true, false},
    {"ARCALIGNEDTEXT", "AcDbArcAlignedText", kDbx, 0, true, false},
    {"RTEXT", "RText", kDbx, 0, true, false},
    {"ACAD_PROXY_ENTITY", "AcDbProxyEntity", nullptr, 0, true, false},
    // objects
    {"DICTIONARY", "AcDbDictionary", nullptr, 0, false, false},
    {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", kDbx, 0, false, false},
    {"ACDBPLACEHOLDER", "AcDbPlaceHolder", kDbx, 0, false, false},
    {"LAYOUT", "AcDbLayout", kDbx, 0, false, false},
    {"DICTIONARYVAR", "AcDbDictionaryVar", kDbx, 0, false, false},
    {"XRECORD", "AcDbXrecord", kDbx, 0, false, true},
    {"GROUP", "AcDbGroup", nullptr, 0, false, false},
    {"MLINESTYLE", "AcDbMlineStyle", nullptr, 0, false, false},
    {"PLOTSETTINGS", "AcDbPlotSettings", kDbx, 0, false, false},
    {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, false, true},
    {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, false, true},
    {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, false, true},
    {"WIPEOUTVARIABLES", "AcDbWipeoutVariables", "WipeOut", 0, false, false},
    {"MATERIAL", "AcDbMaterial", kDbx, 1153, false, false},
    {"VISUALSTYLE", "AcDbVisualStyle", kDbx, 4095, false, false},
    {"TABLESTYLE", "AcDbTableStyle", kDbx, 4095, false, false},
    {"SCALE", "AcDbScale", kDbx, 1153, false, false},
    {"MLEADERSTYLE", "AcDbMLeaderStyle", "ACDB_MLEADERSTYLE_CLASS", 4095, false, false},
    {"CELLSTYLEMAP", "AcDbCellStyleMap", kDbx, 1152, false, false},
    {"TABLECONTENT", "AcDbTableContent", kDbx, 1152, false, false},
    {"TABLEGEOMETRY", "AcDbTableGeometry", kDbx, 1152, false, false},
    {"SORTENTSTABLE", "AcDbSortentsTable", kDbx, 0, false, false},
    {"SPATIAL_FILTER", "AcDbSpatialFilter", kDbx, 0, false, false},
    {"SPATIAL_INDEX", "AcDbSpatialIndex", kDbx, 0, false, false},
    {"LAYER_INDEX", "AcDbLayerIndex", kDbx, 0, false, false},
    {"IDBUFFER", "AcDbIdBuffer", kDbx, 0, false, false},
    {"FIELD", "AcDbField", kDbx, 1152, false, false},
    {"FIELDLIST", "AcDbFieldList", kDbx, 1152, false, false},
    {"SUN", "AcDbSun", "SCENEOE", 1153, false, false},
    {"DIMASSOC", "AcDbDimAssoc", "AcDbDimAssoc", 0, false, false},
    {"ACAD_PROXY_OBJECT", "AcDbProxyObject", nullptr, 0, false, false},
    // symbol table records
    {"APPID", "AcDbRegAppTableRecord", nullptr, 0, false, false},
    {"BLOCK_RECORD", "AcDbBlockTableRecord", nullptr, 0, false, false},
    {"DIMSTYLE", "AcDbDimStyleTableRecord", nullptr, 0, false, false},
    {"LAYER", "AcDbLayerTableRecord", nullptr, 0, false, false},
    {"LTYPE", "AcDbLinetypeTableRecord", nullptr, 0, false, false},
    {"STYLE", "AcDbTextStyleTableRecord", nullptr, 0, false, false},
    {"UCS", "AcDbUCSTableRecord", nullptr, 0, false, false},
    {"VIEW", "AcDbViewTableRecord", nullptr, 0, false, false},
    {"VPORT", "AcDbViewportTableRecord", nullptr, 0, false, false},
};

// Kit classes that file under a DXF name of a more general class.
struct TAlias {
    // Compared whole and with case. A name that also has a row in kClasses would never be looked
    // up here, since that table is searched first.
    const char* className;
    // The key for the second look-up, spelled exactly as in the first column of kClasses.
    const char* dxfName;
};
// The way back from classes the reader picks by a record's flags. A POLYLINE with group 70 = 8
// becomes AcDb3dPolyline, and this list leads that class to POLYLINE again. AcDb2dPolyline,
// AcDbRotatedDimension, AcDb2dVertex and AcDbBlockReference are absent because they have rows of
// their own.
constexpr TAlias kAliases[] = {
    {"AcDbAlignedDimension", "DIMENSION"},
    {"AcDb2LineAngularDimension", "DIMENSION"},
    {"AcDb3PointAngularDimension", "DIMENSION"},
    {"AcDbDiametricDimension", "DIMENSION"},
    {"AcDbRadialDimension", "DIMENSION"},
    {"AcDbOrdinateDimension", "DIMENSION"},
    {"AcDbRadialDimensionLarge", "LARGE_RADIAL_DIMENSION"},
    {"AcDb3dPolyline", "POLYLINE"},
    {"AcDbPolygonMesh", "POLYLINE"},
    {"AcDbPolyFaceMesh", "POLYLINE"},
    {"AcDb3dPolylineVertex", "VERTEX"},
    {"AcDbPolygonMeshVertex", "VERTEX"},
    {"AcDbPolyFaceMeshVertex", "VERTEX"},
    {"AcDbFaceRecord", "VERTEX"},
    {"AcDbMInsertBlock", "INSERT"},
};

}  // namespace

// The match is exact: "line" or an empty name finds nothing, while "LINE" gives the AcDbLine row.
// The reader turns a record whose type gives null here into a proxy.
const TDxfClassInfo* DxfClassFor(std::string_view dxfName) {
    // Asked for every record of a file: a hash look-up instead of a walk through the table.
    static const std::unordered_map<std::string_view, const TDxfClassInfo*> kByName = [] {
        // Runs once, on the first call. The language makes other threads that arrive meanwhile
        // wait for it, and afterwards the map is only read. The keys are views, not copies, which
        // holds because they point at string literals that live as long as the program.
        std::unordered_map<std::string_view, const TDxfClassInfo*> byName;
        // By reference, since the address of each row is stored: a copy would leave pointers to a
        // loop variable that is gone.
        for (const auto& c : kClasses) {
            byName.emplace(c.dxfName, &c);  // the first entry of a name wins, as in the table
        }
        return byName;
    }();
    auto it = kByName.find(dxfName);
    return it == kByName.end() ? nullptr : it->second;
}

// The row returned may carry another class name than the one asked for. "AcDb3dPolyline" has no
// row, its alias gives POLYLINE, and that row's className is "AcDb2dPolyline". Callers that need
// the specific class must keep the name they passed in.
const TDxfClassInfo* DxfClassByName(std::string_view className) {
    // There is no index by class name, so a name without a row costs a comparison with the whole
    // table before the aliases are tried.
    for (const auto& c : kClasses) {
        if (className == c.className) {
            return &c;
        }
    }
    // Reached only when no row carries the name itself, so a class with its own row keeps that
    // row's application name and flags.
    for (const auto& a : kAliases) {
        if (className == a.className) {
            // The alias holds only a name, so the flags and application come from the general
            // type's row: "AcDbMInsertBlock" gets the INSERT row, with a null appName and
            // therefore no class record.
            return DxfClassFor(a.dxfName);
        }
    }
    return nullptr;
}

}  // namespace dxf
