#include "kit/db/Db.h"

namespace OdDb {

namespace {
struct VersionName {
    DwgVersion v;
    const char* name;
};
constexpr VersionName kVersions[] = {{vAC09, "AC1009"}, {vAC12, "AC1012"}, {vAC14, "AC1014"},
                                     {vAC15, "AC1015"}, {vAC18, "AC1018"}, {vAC21, "AC1021"},
                                     {vAC24, "AC1024"}, {vAC27, "AC1027"}, {vAC32, "AC1032"}};
}  // namespace

const char* acadVerString(DwgVersion v) {
    for (const auto& e : kVersions) {
        if (e.v == v)
            return e.name;
    }
    return "";
}

DwgVersion versionFromAcadVer(const OdString& acadVer) {
    OdString s = OdString(acadVer).trim().upper();
    // R13 files of the later kind say AC1013; older R12 variants say AC1006/AC1004.
    if (s == L"AC1013")
        return vAC12;
    if (s == L"AC1006" || s == L"AC1004" || s == L"AC1003" || s == L"AC1002")
        return vAC09;
    for (const auto& e : kVersions) {
        if (s == OdString(e.name))
            return e.v;
    }
    return kDHL_Unknown;
}

bool isValidLineWeight(int v) {
    // By layer, by block and by default: what almost every entity has, asked of every entity read.
    if (v < 0)
        return v >= -3;
    static constexpr int kValid[] = {0,  5,  9,  13,  15,  18,  20,  25,  30,  35,  40, 50, 53, 60,
                                     70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    for (int w : kValid) {
        if (w == v)
            return true;
    }
    return false;
}

namespace {
constexpr int kDwgWeights[24] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
}  // namespace

LineWeight lineWeightFromDwgIndex(int index) {
    if (index >= 0 && index < 24)
        return LineWeight(kDwgWeights[index]);
    if (index == 30)
        return kLnWtByBlock;
    if (index == 31)
        return kLnWtByLwDefault;
    return kLnWtByLayer;
}

int dwgIndexFromLineWeight(LineWeight w) {
    for (int i = 0; i < 24; ++i) {
        if (kDwgWeights[i] == w)
            return i;
    }
    if (w == kLnWtByBlock)
        return 30;
    if (w == kLnWtByLwDefault)
        return 31;
    return 29;
}

namespace {

// keptAsTheFileWas: a drawing read in that release is saved in it again when the caller asks for "as
// the file was". R13 is written only on request (the version converter): a drawing opened from R13 and
// saved plainly moves on to the current release, as it always did.
struct VersionCode {
    int code;
    DwgVersion version;
    bool keptAsTheFileWas;
};
constexpr VersionCode kVersionCodes[] = {
    {33, vAC32, true}, {31, vAC27, true}, {29, vAC24, true}, {27, vAC21, true},
    {25, vAC18, true}, {23, vAC15, true}, {21, vAC14, true}, {19, vAC12, false},
};

}  // namespace

DwgVersion versionOfCode(int code, DwgVersion asTheFileWas) {
    if (code == kVersionCodeAsTheFileWas) {
        for (const auto& c : kVersionCodes) {
            if (c.version == asTheFileWas && c.keptAsTheFileWas)
                return asTheFileWas;
        }
        return kDHL_CURRENT;
    }
    for (const auto& c : kVersionCodes) {
        if (c.code == code)
            return c.version;
    }
    return kDHL_Unknown;
}

int codeOfVersion(DwgVersion v) {
    for (const auto& c : kVersionCodes) {
        if (c.version == v)
            return c.code;
    }
    return 0;
}

}  // namespace OdDb
