#pragma once

#include <cstdint>

#include "kit/runtime/OdString.h"

// Enumerations shared by the database classes.
namespace OdDb {

enum OpenMode { kNotOpen = -1, kForRead = 0, kForWrite = 1, kForNotify = 2 };

// Drawing file versions, oldest first, so that ranges compare with < and >=.
enum DwgVersion {
    kDHL_Unknown = 0,
    vAC09,  // R11/R12 DXF "AC1009"
    vAC12,  // R13 "AC1012"
    vAC14,  // R14 "AC1014"
    vAC15,  // 2000 "AC1015"
    vAC18,  // 2004 "AC1018"
    vAC21,  // 2007 "AC1021"
    vAC24,  // 2010 "AC1024"
    vAC27,  // 2013 "AC1027"
    vAC32,  // 2018 "AC1032"
    kDHL_CURRENT = vAC32,
    kDHL_MC0_0 = kDHL_Unknown
};

enum SaveType { kDwg = 0, kDxf = 1, kDxb = 2 };

// Group code of the $ACADVER text and back.
const char* acadVerString(DwgVersion v);
DwgVersion versionFromAcadVer(const OdString& acadVer);  // kDHL_Unknown when unknown

// The program's DWG version codes: 33 (2018), 31 (2013), 29 (2010), 27 (2007), 25 (2004), 23 (2000),
// 21 (R14) and 19 (R13), and kVersionCodeAsTheFileWas for the version the drawing was read in. The one map every
// saver goes through. An unknown code gives kDHL_Unknown; "as the file was" gives asTheFileWas when it
// is one of the coded versions from R14 on, else the current version (R13, R12 and new drawings save as
// that).
constexpr int kVersionCodeAsTheFileWas = 32766;
DwgVersion versionOfCode(int code, DwgVersion asTheFileWas = kDHL_Unknown);
// The code of a version; 0 for versions without one (R12).
int codeOfVersion(DwgVersion v);

enum LineWeight {
    kLnWt000 = 0,
    kLnWt005 = 5,
    kLnWt009 = 9,
    kLnWt013 = 13,
    kLnWt015 = 15,
    kLnWt018 = 18,
    kLnWt020 = 20,
    kLnWt025 = 25,
    kLnWt030 = 30,
    kLnWt035 = 35,
    kLnWt040 = 40,
    kLnWt050 = 50,
    kLnWt053 = 53,
    kLnWt060 = 60,
    kLnWt070 = 70,
    kLnWt080 = 80,
    kLnWt090 = 90,
    kLnWt100 = 100,
    kLnWt106 = 106,
    kLnWt120 = 120,
    kLnWt140 = 140,
    kLnWt158 = 158,
    kLnWt200 = 200,
    kLnWt211 = 211,
    kLnWtByLayer = -1,
    kLnWtByBlock = -2,
    kLnWtByLwDefault = -3
};
// Whether v is one of the values above.
bool isValidLineWeight(int v);
// The 5-bit lineweight index of DWG records and back (unknown indexes give ByLayer).
LineWeight lineWeightFromDwgIndex(int index);
int dwgIndexFromLineWeight(LineWeight w);

enum Visibility { kVisible = 0, kInvisible = 1 };

enum ReferenceType { kSoftPointerRef = 0, kHardPointerRef = 1, kSoftOwnershipRef = 2, kHardOwnershipRef = 3 };

enum DuplicateRecordCloning {
    kDrcNotApplicable = 0,
    kDrcIgnore = 1,
    kDrcReplace = 2,
    kDrcXrefMangleName = 3,
    kDrcMangleName = 4,
    kDrcUnmangleName = 5
};

enum DeepCloneType {
    kDcCopy = 0,
    kDcExplode = 1,
    kDcBlock = 2,
    kDcXrefBind = 3,
    kDcSymTableMerge = 4,
    kDcInsert = 6,
    kDcWblock = 7,
    kDcObjects = 8,
    kDcXrefInsert = 9,
    kDcInsertCopy = 10,
    kDcWblkObjects = 11
};

enum UnitsValue {
    kUnitsUndefined = 0,
    kUnitsInches = 1,
    kUnitsFeet = 2,
    kUnitsMiles = 3,
    kUnitsMillimeters = 4,
    kUnitsCentimeters = 5,
    kUnitsMeters = 6,
    kUnitsKilometers = 7,
    kUnitsMax = 24
};

enum MeasurementValue { kEnglish = 0, kMetric = 1 };

enum TextHorzMode {
    kTextLeft = 0,
    kTextCenter = 1,
    kTextRight = 2,
    kTextAlign = 3,
    kTextMid = 4,
    kTextFit = 5
};
enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };

enum Poly2dType { k2dSimplePoly = 0, k2dFitCurvePoly = 1, k2dQuadSplinePoly = 2, k2dCubicSplinePoly = 3 };
enum Poly3dType { k3dSimplePoly = 0, k3dQuadSplinePoly = 1, k3dCubicSplinePoly = 2 };
enum Vertex2dType { k2dVertex = 0, k2dSplineCtlVertex = 1, k2dSplineFitVertex = 2, k2dCurveFitVertex = 3 };

// Object snap kinds.
enum OsnapMode {
    kOsModeEnd = 1,
    kOsModeMid = 2,
    kOsModeCen = 3,
    kOsModeNode = 4,
    kOsModeQuad = 5,
    kOsModeIntersec = 6,
    kOsModeIns = 7,
    kOsModePerp = 8,
    kOsModeTan = 9,
    kOsModeNear = 10,
    kOsModeApint = 11,  // apparent intersection: crossings as seen in the view
    kOsModePar = 12,    // on the line through the last point parallel to the entity
    kOsModeExt = 13     // on the extension of a line or arc past its ends
};

// Which operands of an intersection count as extended (lines to infinite lines, arcs to circles).
enum Intersect { kOnBothOperands = 0, kExtendThis = 1, kExtendArg = 2, kExtendBoth = 3 };

enum XrefStatus {
    kXrfNotAnXref = 0,
    kXrfResolved = 1,
    kXrfUnloaded = 2,
    kXrfUnreferenced = 3,
    kXrfFileNotFound = 4,
    kXrfUnresolved = 5
};

}  // namespace OdDb
