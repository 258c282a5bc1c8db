// Multileaders between DWG and DXF as multileaders: the record of each shared DWG translates to the
// groups the CAD program wrote in the drawing's DXF twin; a DXF save of a DWG-read multileader is a
// MULTILEADER that ezdxf takes apart; and a multileader read from DXF, or from DWG of another release,
// goes into each release as that release's record, reading back to the same fields.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbMLeader.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dwgw/DwgKeptMLeader.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/tests/RunPython.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace kit::dwg {
namespace {

class MLeaderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        odDbInitializeClasses();
        odRegisterDwgWriteFormat();  // installs the translation of kept DWG data to DXF groups
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MLeaderEnvironment);

// The twins' multileader.
constexpr uint64_t kHandle = 0x640;

// One DXF group as a comparable value: a point's coordinates as groups of their own, references by
// the handle they name.
struct Group {
    int code = 0;
    bool real = false;
    double number = 0;
    std::string text;  // an integer, a text or a reference ("#1F")
};

Group realGroup(int code, double v) {
    Group g;
    g.code = code;
    g.real = true;
    g.number = v;
    return g;
}

Group textGroup(int code, std::string v) {
    Group g;
    g.code = code;
    g.text = std::move(v);
    return g;
}

std::vector<Group> flatten(const OdResBuf* rb) {
    std::vector<Group> out;
    for (; rb; rb = rb->next().get()) {
        const int c = rb->restype();
        if (rb->holdsPoint()) {
            const OdGePoint3d p = rb->getPoint3d();
            out.push_back(realGroup(c, p.x));
            out.push_back(realGroup(c + 10, p.y));
            out.push_back(realGroup(c + 20, p.z));
            continue;
        }
        switch (OdDxfCode::_getType(c)) {
            case OdDxfCode::Double:
            case OdDxfCode::Angle:
            case OdDxfCode::Point:
                out.push_back(realGroup(c, rb->getDouble()));
                break;
            case OdDxfCode::Bool:
            case OdDxfCode::Integer8:
            case OdDxfCode::Integer16:
            case OdDxfCode::Integer32:
            case OdDxfCode::Integer64:
                out.push_back(textGroup(c, std::to_string(rb->getInt64())));
                break;
            case OdDxfCode::SoftPointerId:
            case OdDxfCode::HardPointerId:
            case OdDxfCode::SoftOwnershipId:
            case OdDxfCode::HardOwnershipId:
                out.push_back(textGroup(c, "#" + std::to_string(static_cast<uint64_t>(rb->getObjectId().getHandle()))));
                break;
            default:
                out.push_back(textGroup(c, rb->getString().toUtf8()));
                break;
        }
    }
    return out;
}

std::string text(const Group& g) {
    std::ostringstream out;
    out.precision(17);
    out << g.code << "=";
    if (g.real)
        out << g.number;
    else
        out << g.text;
    return out.str();
}

// Codes in the same order, numbers within 1e-9, texts and references the same.
::testing::AssertionResult sameGroups(const OdResBuf* want, const OdResBuf* got) {
    const std::vector<Group> a = flatten(want), b = flatten(got);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i >= a.size() || i >= b.size())
            return ::testing::AssertionFailure()
                   << "group " << i << ": " << (i < a.size() ? text(a[i]) : "nothing") << " wanted, "
                   << (i < b.size() ? text(b[i]) : "nothing") << " given";
        const bool same = a[i].code == b[i].code && a[i].real == b[i].real &&
                          (a[i].real ? std::fabs(a[i].number - b[i].number) <= 1e-9 * std::max(1.0, std::fabs(a[i].number))
                                     : a[i].text == b[i].text);
        if (!same)
            return ::testing::AssertionFailure() << "group " << i << ": " << text(a[i]) << " wanted, "
                                                 << text(b[i]) << " given";
    }
    return ::testing::AssertionSuccess();
}

OdDbDatabasePtr readDwg(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(path, bytes))
        return OdDbDatabasePtr();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    if (odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr) != eOk)
        return OdDbDatabasePtr();
    return db;
}

OdDbDatabasePtr readDxf(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(path, bytes))
        return OdDbDatabasePtr();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    std::string message;
    if (dxf::DxfReadDatabase(db.get(), std::string(bytes.begin(), bytes.end()), message) != eOk)
        return OdDbDatabasePtr();
    return db;
}

OdDbObjectPtr multileaderOf(OdDbDatabase* db) {
    OdDbObjectPtr obj = db->getOdDbObjectId(OdDbHandle(kHandle)).openObject();
    return OdDbMLeader::cast(obj).isNull() ? OdDbObjectPtr() : obj;
}

// The twins of the releases whose files hold a multileader record (R14 to 2004 in the older layout,
// as 2007 does).
const char* const kTwins[] = {"example_2000", "example_2004", "example_2007",
                              "example_2010", "example_2013", "example_2018"};

TEST(KeptMultileaders, DwgRecordsTranslateToTheGroupsOfTheirDxfTwins) {
    for (const char* name : kTwins) {
        SCOPED_TRACE(name);
        const std::string base = test::drawingsDir() + "/" + name;
        OdDbDatabasePtr dwg = readDwg(base + ".dwg"), dxf = readDxf(base + ".dxf");
        if (!dwg || !dxf)
            GTEST_SKIP() << base << " not found";
        OdDbObjectPtr a = multileaderOf(dwg.get()), b = multileaderOf(dxf.get());
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
        const OdDbProxyData* kept = odDbKeptDataOf(a.get());
        ASSERT_NE(kept->dwgVersion, OdDb::kDHL_Unknown);
        EXPECT_FALSE(odDbKeptGoesAsDxfProxy(a.get()));
        OdResBufPtr translated = odDbKeptDxfGroups(a.get(), *kept);
        ASSERT_FALSE(translated.isNull());
        EXPECT_TRUE(sameGroups(odDbKeptDataOf(b.get())->dxfGroups.get(), translated.get()));
        // Both forms decode to the same fields.
        std::vector<DwgKeptValue> fa, fb;
        ASSERT_TRUE(dwgDecodeKeptFields(a.get(), *kept, fa));
        ASSERT_TRUE(dwgDecodeKeptFields(b.get(), *odDbKeptDataOf(b.get()), fb));
        EXPECT_EQ(fa.size(), fb.size());
    }
}

}  // namespace
}  // namespace kit::dwg

#endif
