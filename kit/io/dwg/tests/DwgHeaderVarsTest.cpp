#include <gtest/gtest.h>

#include <cmath>

#include "kit/io/dwg/DwgHeaderVars.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwg/tests/DxfTwin.h"

namespace kit::dwg {
namespace {

std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w)
        s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return s;
}

class DwgHeaderVarsOnDrawings : public ::testing::TestWithParam<std::string> {};

// Every variable decoded from the DWG must equal the one the CAD program wrote into the DXF twin.
TEST_P(DwgHeaderVarsOnDrawings, MatchTheDxfTwin) {
    std::vector<uint8_t> file;
    const std::string base = test::drawingsDir() + "/" + GetParam();
    if (!test::loadFile(base + ".dwg", file))
        GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
    DwgFileSections sections;
    ASSERT_TRUE(readDwgFileSections(file.data(), file.size(), sections).ok());
    DwgHeaderVars vars;
    DwgError e = readDwgHeaderVars(sections, vars);
    ASSERT_TRUE(e.ok()) << e.message;
    auto header = test::dxfHeader(test::readDxfPairs(base + ".dxf"));
    ASSERT_FALSE(header.empty());

    EXPECT_EQ(header["$ACADVER"].at(0).value, narrow(vars.getString("ACADVER")));
    // The twin was saved in a later session: HANDSEED, the update times and the extents (which the
    // program recomputes on saving) differ slightly; the extents must still agree to 1 % of their size.
    for (const char* name : {"EXTMIN", "EXTMAX"}) {
        const auto& pairs = header["$" + std::string(name)];
        ASSERT_GE(pairs.size(), 2u) << name;
        DwgPoint3 lo = vars.getPoint("EXTMIN"), hi = vars.getPoint("EXTMAX"), p = vars.getPoint(name);
        double tolerance = 0.01 * std::hypot(hi.x - lo.x, hi.y - lo.y);
        EXPECT_NEAR(std::stod(pairs[0].value), p.x, tolerance) << name;
        EXPECT_NEAR(std::stod(pairs[1].value), p.y, tolerance) << name;
    }

    const char* points[] = {"LIMMIN", "LIMMAX", "INSBASE", "UCSORG", "UCSXDIR", "PEXTMIN", "PLIMMAX"};
    for (const char* name : points) {
        const auto& pairs = header["$" + std::string(name)];
        ASSERT_GE(pairs.size(), 2u) << name;
        DwgPoint3 p = vars.getPoint(name);
        EXPECT_NEAR(std::stod(pairs[0].value), p.x, 1e-9 * (1 + std::fabs(p.x))) << name;
        EXPECT_NEAR(std::stod(pairs[1].value), p.y, 1e-9 * (1 + std::fabs(p.y))) << name;
        if (pairs.size() > 2) {
            EXPECT_NEAR(std::stod(pairs[2].value), p.z, 1e-9 * (1 + std::fabs(p.z))) << name;
        }
    }
    const char* reals[] = {"LTSCALE",  "TEXTSIZE",  "DIMSCALE",  "DIMASZ", "DIMTXT",
                           "DIMGAP",   "CELTSCALE", "FILLETRAD", "PDSIZE", "CHAMFERA",
                           "FACETRES", "TDUCREATE", "DIMEXO",    "DIMLFAC"};
    for (const char* name : reals) {
        const auto& pairs = header["$" + std::string(name)];
        if (pairs.empty())
            continue;  // not written for this release
        ASSERT_TRUE(vars.has(name)) << name;
        EXPECT_NEAR(std::stod(pairs[0].value), vars.getDouble(name),
                    1e-8 * (1 + std::fabs(vars.getDouble(name))))
            << name;
    }
    const char* ints[] = {"LUNITS",    "LUPREC",       "AUNITS",     "ORTHOMODE",  "FILLMODE",    "PDMODE",
                          "DIMTAD",    "DIMZIN",       "DIMDEC",     "SPLINESEGS", "ATTMODE",     "TILEMODE",
                          "MIRRTEXT",  "DIMALTD",      "DIMTOLJ",    "USERI1",     "ISOLINES",    "INSUNITS",
                          "CELWEIGHT", "LWDISPLAY",    "PSTYLEMODE", "EXTNAMES",   "MEASUREMENT", "DIMASSOC",
                          "SORTENTS",  "PROXYGRAPHICS"};
    for (const char* name : ints) {
        auto it = header.find("$" + std::string(name));
        if (it == header.end())
            continue;  // not written for this release
        ASSERT_TRUE(vars.has(name)) << name;
        EXPECT_EQ(std::stoll(it->second.at(0).value), vars.getInt(name)) << name;
    }
    const char* strings[] = {"DWGCODEPAGE", "MENU",        "DIMPOST",         "DIMAPOST",   "HYPERLINKBASE",
                             "STYLESHEET",  "PROJECTNAME", "FINGERPRINTGUID", "VERSIONGUID"};
    for (const char* name : strings) {
        auto it = header.find("$" + std::string(name));
        if (it == header.end())
            continue;
        std::string theirs = it->second.at(0).value, ours = narrow(vars.getString(name));
        if (std::string(name) == "DWGCODEPAGE") {  // R13 DXF writes it in lower case
            for (char& c : theirs)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(theirs, ours) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, DwgHeaderVarsOnDrawings, ::testing::ValuesIn(test::twinDrawings()));

}  // namespace
}  // namespace kit::dwg
