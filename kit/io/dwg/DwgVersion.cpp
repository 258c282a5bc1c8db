/*
 * Translates between DWG version tags and DwgVersion values, and turns a DwgStatus into readable
 * text; both version lookups scan one table, so an entry added there works in both directions.
 */
#include "kit/io/dwg/DwgVersion.h"
#include "kit/io/dwg/DwgStatus.h"

namespace kit::dwg {

namespace {
struct VersionTag {
    const char* tag;
    DwgVersion version;
};
constexpr VersionTag kTags[] = {
    {"AC1012", DwgVersion::R13},   {"AC1014", DwgVersion::R14},   {"AC1015", DwgVersion::R2000},
    {"AC1018", DwgVersion::R2004}, {"AC1021", DwgVersion::R2007}, {"AC1024", DwgVersion::R2010},
    {"AC1027", DwgVersion::R2013}, {"AC1032", DwgVersion::R2018},
};
}  // namespace

// The whole view must match: "AC1015" gives R2000, while a longer view starting with it matches
// nothing and leaves `out` untouched.
bool dwgVersionFromTag(std::string_view tag, DwgVersion& out) {
    for (const auto& t : kTags) {
        if (tag == t.tag) {
            out = t.version;
            return true;
        }
    }
    return false;
}

const char* dwgVersionTag(DwgVersion v) {
    for (const auto& t : kTags) {
        if (t.version == v)
            return t.tag;
    }
    // Callers get a static string, not null, even for a value outside the table.
    return "?";
}

const char* dwgStatusName(DwgStatus s) {
    // With no default case, compilers can warn when a new status lacks a text here.
    switch (s) {
        case DwgStatus::Ok:
            return "ok";
        case DwgStatus::NotDwg:
            return "not a DWG file";
        case DwgStatus::UnsupportedVersion:
            return "unsupported DWG version";
        case DwgStatus::Truncated:
            return "truncated DWG file";
        case DwgStatus::Encrypted:
            return "password-protected DWG file";
        case DwgStatus::Damaged:
            return "damaged DWG file";
    }
    return "?";
}

}  // namespace kit::dwg
