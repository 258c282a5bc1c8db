// Multileader styles and table styles between DWG and DXF as their own records: the record of each
// shared DWG translates to the groups the CAD program wrote in the drawing's DXF twin, ezdxf reads the
// DXF save as it reads the twin, and a style read from DXF or from DWG of another release goes into
// each release as that release's record, reading back as that release's twin.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
#include "kit/io/dwgw/DwgKeptMaterial.h"
#include "kit/io/dwgw/DwgKeptTable.h"
#include "kit/io/dwgw/DwgKeptTableStyle.h"
#include "kit/io/dwgw/DwgOutFiler.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/tests/RunPython.h"
#include "kit/io/dwgw/tests/KeptGroups.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "platform/core/Process.h"

namespace kit::dwg {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::KeptEnvironment);

// The twins' styles.
constexpr uint64_t kMLeaderStyle = 0x2AF;
constexpr uint64_t kTableStyle = 0x29B;
constexpr uint64_t kCellStyleMap2000 = 0xAD9;  // example_2000.dwg's
constexpr uint64_t kSampleTableStyle = 0xD1;
constexpr uint64_t kLeaderTableStyle = 0x87;  // the 2018 leader drawing's
constexpr uint64_t kRasterVariables = 0x80E;  // the leader drawings'
// Visual styles: a plain one, one whose edge setting is negative, ones with true colours (of 2004 on).
constexpr uint64_t kFlat = 0x282;
constexpr uint64_t kDim = 0x28C;
constexpr uint64_t kColorChange = 0x291;
constexpr uint64_t kShaded = 0x296;
// Materials: ByLayer, ByBlock and Global (maps scaled), one with colours of its own.
constexpr uint64_t kMaterials[] = {0x269, 0x271, 0x279, 0x765};
constexpr uint64_t kGoldenSand = 0x765;
// The entity drawings' ByLayer, ByBlock and Global (maps scaled): maps naming empty files, planar mappers
// in those of 2018, box ones in those of 2000, and channel flags of their own in those of 2018.
constexpr uint64_t kEntityMaterials[] = {0x96, 0x97, 0x98};
constexpr uint64_t kSun = 0x761;  // a true colour, the date and time of the drawing's sun
constexpr uint64_t kLight = 0x75E;  // a spotlight: name, position and target, angles

OdDbDatabasePtr readDrawing(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/" + name, bytes))
        return OdDbDatabasePtr();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    if (name.ends_with(".dwg"))
        return odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr) == eOk ? db
                                                                                       : OdDbDatabasePtr();
    std::string message;
    return dxf::DxfReadDatabase(db.get(), std::string(bytes.begin(), bytes.end()), message) == eOk
               ? db
               : OdDbDatabasePtr();
}

OdDbObjectPtr objectOf(OdDbDatabase* db, uint64_t handle) {
    return db->getOdDbObjectId(OdDbHandle(handle)).openObject();
}

// The first `na` bits of `a` are those of `b`, which has as many (what follows them in the last byte is
// not the record's).
::testing::AssertionResult sameBits(const OdBinaryData& a, uint64_t na, const OdBinaryData& b, uint64_t nb) {
    if (na != nb)
        return ::testing::AssertionFailure() << na << " bits wanted, " << nb << " given";
    for (uint64_t i = 0; i < na; ++i) {
        const int x = (a[i / 8] >> (7 - i % 8)) & 1, y = (b[i / 8] >> (7 - i % 8)) & 1;
        if (x != y)
            return ::testing::AssertionFailure() << "bit " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

// The handles of the materials `db` holds.
std::vector<uint64_t> materialsOf(OdDbDatabase* db) {
    std::vector<uint64_t> out;
    db->forEachObject([&](const OdDbObjectId& id) {
        if (OdDbObjectPtr obj = id.openObject();
            !obj.isNull() && obj->isA()->name() == OdString(L"AcDbMaterial"))
            out.push_back(static_cast<uint64_t>(id.getHandle()));
    });
    return out;
}

struct Translated {
    const char* drawing;
    uint64_t handle;
};

// The object under `handle` goes into `through` whole, as a proxy, and the drawing comes back from there
// into `back` (`home`), where the object (`b`) is of its class again.
::testing::AssertionResult wholeThroughAndBack(OdDbDatabase* source, uint64_t handle, OdDb::DwgVersion through,
                                               OdDb::DwgVersion back, OdDbDatabasePtr& home, OdDbObjectPtr& b) {
    OdDbObjectPtr a = objectOf(source, handle);
    DwgVersion release;
    if (a.isNull() || !dwgVersionOfDb(through, release))
        return ::testing::AssertionFailure() << "no object to take through";
    if (!dwgKeptGoesAsProxy(a.get(), release))
        return ::testing::AssertionFailure() << "not a proxy in " << int(through);
    OdDbDatabasePtr middle;
    if (auto written = test::writeAndReadBackDwg(source, through, middle); !written)
        return written;
    if (auto written = test::writeAndReadBackDwg(middle.get(), back, home); !written)
        return written;
    b = objectOf(home.get(), handle);
    if (b.isNull() || b->isA() != a->isA())
        return ::testing::AssertionFailure() << "read back as another class";
    return ::testing::AssertionSuccess();
}

// Visual styles the drawings of 2010 on hold (the first of the sample's is its 0xB8), as lists of
// properties; the twin of 2018 gives the Realistic style (0x28B) a value its drawing does not have.
std::vector<Translated> visualStyleLists() {
    std::vector<Translated> out;
    for (const char* drawing : {"example_2010", "example_2013", "example_2018"})
        for (uint64_t h = 0x282; h <= 0x299; ++h)
            if (!(h == 0x28B && std::string(drawing) == "example_2018"))
                out.push_back({drawing, h});
    for (uint64_t h = 0xB8; h <= 0xCF; ++h)
        out.push_back({"sample_2018", h});
    return out;
}

// The visual styles, materials, sun and light of every shared drawing that holds them, after cases (the
// twins of 2000 and 2004 leave the sun out), and the materials of the entity drawing with a twin.
void addStylesOfEveryRelease(std::vector<Translated>& cases) {
    const std::vector<Translated> lists = visualStyleLists();
    cases.insert(cases.end(), lists.begin(), lists.end());
    for (const char* drawing :
         {"example_2000", "example_2004", "example_2007", "example_2010", "example_2013", "example_2018"}) {
        for (uint64_t h : kMaterials)
            cases.push_back({drawing, h});
        if (std::string(drawing) > "example_2004")
            cases.push_back({drawing, kSun});
        cases.push_back({drawing, kLight});
    }
    for (uint64_t h : kEntityMaterials)
        cases.push_back({"entities-2018/Leader", h});
}

// Every release's record of the twins' styles (and a style that is annotative, whose flags the record
// orders its own way) and raster variables translates to the twin's groups exactly, and both forms decode
// alike; so do the visual styles of every release, lists of properties from 2010 on.
TEST(KeptStyles, DwgRecordsTranslateToTheGroupsOfTheirDxfTwins) {
    std::vector<Translated> cases = {
        {"example_2000", kMLeaderStyle}, {"example_2004", kMLeaderStyle}, {"example_2007", kMLeaderStyle},
        {"example_2010", kMLeaderStyle}, {"example_2013", kMLeaderStyle}, {"example_2018", kMLeaderStyle},
        {"sample_2018", 0xE5},           {"example_2000", kTableStyle},   {"example_2004", kTableStyle},
        {"example_2007", kTableStyle},   {"example_2010", kTableStyle},   {"example_2013", kTableStyle},
        {"sample_2018", kSampleTableStyle}, {"entities-2018/Leader", kRasterVariables},
        {"example_2000", kFlat},         {"example_2000", kDim},          {"example_2004", kFlat},
        {"example_2004", kColorChange},  {"example_2007", kShaded},       {"example_2007", kDim},
    };
    addStylesOfEveryRelease(cases);
    for (const Translated& c : cases) {
        SCOPED_TRACE(std::string(c.drawing) + " #" + std::to_string(c.handle));
        OdDbDatabasePtr dwg = readDrawing(std::string(c.drawing) + ".dwg");
        OdDbDatabasePtr dxf = readDrawing(std::string(c.drawing) + ".dxf");
        if (!dwg || !dxf)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbObjectPtr a = objectOf(dwg.get(), c.handle), b = objectOf(dxf.get(), c.handle);
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
        EXPECT_EQ(a->isA(), b->isA());
        test::expectTranslatesToTwin(a.get(), b.get());
    }
}

// A record whose data are not the layout to the bit is no style to translate: it stays whole, as a proxy.
// So does the table style's cell style map.
TEST(KeptStyles, DataThatAreNoWholeStyleGoAsAProxy) {
    OdDbDatabasePtr dwg = readDrawing("example_2000.dwg");
    if (!dwg)
        GTEST_SKIP() << "the shared drawings are missing";
    for (uint64_t handle : {kMLeaderStyle, kTableStyle, kCellStyleMap2000}) {
        SCOPED_TRACE(handle);
        OdDbObjectPtr obj = objectOf(dwg.get(), handle);
        ASSERT_FALSE(obj.isNull());
        OdDbProxyData* kept = odDbKeptDataOf(obj.get());
        ASSERT_NE(kept, nullptr);
        ASSERT_FALSE(odDbKeptGoesAsDxfProxy(obj.get()));
        // One byte short, and one reference too many.
        OdDbProxyData cut = *kept;
        cut.dwgData.resize(cut.dwgData.size() - 1);
        cut.dwgDataBits = cut.dwgData.size() * 8;
        OdDbProxyData more = *kept;
        more.dwgHandles.push_back(dwg->getLayerZeroId());
        more.dwgHandleCodes.push_back(5);
        for (const OdDbProxyData* bad : {&cut, &more}) {
            std::vector<DwgKeptValue> fields;
            EXPECT_FALSE(dwgDecodeKeptFields(obj.get(), *bad, fields));
            EXPECT_TRUE(odDbKeptDxfGroups(obj.get(), *bad).isNull());
        }
    }
}

struct Written {
    const char* source;  // a drawing's DWG or DXF
    uint64_t handle;
    OdDb::DwgVersion release;
    const char* expected;  // the twin of that release
};

// A style from a twin's DXF, or from the DWG of another release, written into a release and read back
// translates to the groups of that release's twin: the drawing is the same in every twin. Going up, the
// fields newer releases add take the values the CAD program gave them.
TEST(KeptStyles, WrittenIntoAReleaseTheyReadBackAsThatReleasesTwin) {
    const Written cases[] = {
        {"example_2018.dxf", kMLeaderStyle, OdDb::vAC32, "example_2018"},
        {"example_2018.dxf", kMLeaderStyle, OdDb::vAC15, "example_2000"},
        {"example_2007.dxf", kMLeaderStyle, OdDb::vAC24, "example_2010"},
        {"example_2000.dwg", kMLeaderStyle, OdDb::vAC32, "example_2018"},
        {"example_2018.dwg", kMLeaderStyle, OdDb::vAC18, "example_2004"},
        {"example_2013.dwg", kMLeaderStyle, OdDb::vAC21, "example_2007"},
        {"sample_2018.dxf", 0xE5, OdDb::vAC27, "sample_2018"},
        {"example_2018.dxf", kTableStyle, OdDb::vAC15, "example_2000"},
        {"example_2018.dxf", kTableStyle, OdDb::vAC21, "example_2007"},
        {"example_2000.dwg", kTableStyle, OdDb::vAC21, "example_2007"},
        {"example_2007.dwg", kTableStyle, OdDb::vAC18, "example_2004"},
        {"example_2004.dxf", kTableStyle, OdDb::vAC14, "example_2000"},
        // Table styles between the older form and the record of 2010 on, with its cell styles.
        {"example_2000.dwg", kTableStyle, OdDb::vAC32, "example_2018"},
        {"example_2018.dxf", kTableStyle, OdDb::vAC24, "example_2010"},
        {"example_2010.dwg", kTableStyle, OdDb::vAC21, "example_2007"},
        {"example_2013.dwg", kTableStyle, OdDb::vAC15, "example_2000"},
        {"sample_2018.dwg", kSampleTableStyle, OdDb::vAC27, "sample_2018"},
        {"example_2010.dwg", kTableStyle, OdDb::vAC32, "example_2018"},
        {"entities-2018/Leader.dxf", kRasterVariables, OdDb::vAC15, "entities-2018/Leader"},
        {"entities-2000/Leader.dwg", kRasterVariables, OdDb::vAC32, "entities-2018/Leader"},
        {"example_2007.dxf", kShaded, OdDb::vAC15, "example_2000"},
        {"example_2004.dwg", kColorChange, OdDb::vAC21, "example_2007"},
        {"example_2007.dwg", kDim, OdDb::vAC18, "example_2004"},
        {"example_2000.dwg", kDim, OdDb::vAC14, "example_2000"},
        // Lists of properties: those of 2013 on go into 2010 as the first part of the list; going up,
        // the properties 2010 does not store take the values later files give most styles.
        {"example_2018.dwg", kFlat, OdDb::vAC24, "example_2010"},
        {"example_2013.dwg", kShaded, OdDb::vAC32, "example_2018"},
        {"example_2018.dwg", kColorChange, OdDb::vAC27, "example_2013"},
        {"example_2018.dxf", kColorChange, OdDb::vAC27, "example_2013"},
        {"example_2018.dxf", kDim, OdDb::vAC24, "example_2010"},
        {"example_2010.dxf", kDim, OdDb::vAC24, "example_2010"},
        {"sample_2018.dxf", 0xC3, OdDb::vAC32, "sample_2018"},
        {"example_2010.dwg", kFlat, OdDb::vAC32, "example_2018"},
        {"example_2010.dxf", kShaded, OdDb::vAC27, "example_2013"},
        {"example_2018.dxf", kGoldenSand, OdDb::vAC21, "example_2007"},
        {"example_2007.dwg", 0x279, OdDb::vAC32, "example_2018"},
        {"example_2013.dwg", kGoldenSand, OdDb::vAC24, "example_2010"},
        // Materials and lights of 2000 and 2004 records, going up and coming down (those of 2000 and R14
        // hold no values of their own where later records have them).
        {"example_2000.dwg", 0x279, OdDb::vAC32, "example_2018"},
        {"example_r14.dwg", kLight, OdDb::vAC21, "example_2007"},
        {"example_2018.dxf", 0x271, OdDb::vAC15, "example_2000"},
        {"example_2007.dwg", 0x279, OdDb::vAC18, "example_2004"},
        {"example_2000.dwg", kLight, OdDb::vAC27, "example_2013"},
        {"example_2004.dwg", kLight, OdDb::vAC15, "example_2000"},
        {"example_2018.dxf", kLight, OdDb::vAC18, "example_2004"},
        {"example_2010.dwg", kLight, OdDb::vAC14, "example_2000"},
        {"example_2018.dxf", kSun, OdDb::vAC21, "example_2007"},
        {"example_2007.dwg", kSun, OdDb::vAC32, "example_2018"},
        {"example_2018.dxf", kLight, OdDb::vAC24, "example_2010"},
        {"example_2010.dwg", kLight, OdDb::vAC27, "example_2013"},
    };
    for (const Written& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " #" + std::to_string(c.handle) + " as " +
                     std::to_string(int(c.release)));
        OdDbDatabasePtr source = readDrawing(c.source);
        OdDbDatabasePtr twin = readDrawing(std::string(c.expected) + ".dxf");
        if (!source || !twin)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(source.get(), c.release, back));
        OdDbObjectPtr b = objectOf(back.get(), c.handle);
        ASSERT_FALSE(b.isNull());
        EXPECT_EQ(b->isA(), objectOf(source.get(), c.handle)->isA());
        const OdDbProxyData* kept = odDbKeptDataOf(b.get());
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->dwgVersion, c.release) << "read back as the release's own record";
        OdResBufPtr groups = odDbKeptDxfGroups(b.get(), *kept);
        ASSERT_FALSE(groups.isNull());
        EXPECT_TRUE(test::sameGroups(odDbKeptDataOf(objectOf(twin.get(), c.handle).get())->dxfGroups.get(),
                                     groups.get()));
    }
}

// The visual styles, materials, sun and light of each twin, and the table styles of 2010 on (their cell
// styles made from the older form DXF gives), written into the twin's own release, are the records of its
// drawing to the bit: DXF to DWG gives what the CAD program wrote. (The twins print some
// reals of a material and a light to 15 or 16 digits, short of what the record holds: those match to that
// precision, in a record of as many bits.)
TEST(KeptStyles, FromTheTwinsTheyAreTheDrawingsRecordsToTheBit) {
    std::vector<Translated> cases = {
        {"example_2010", kTableStyle}, {"example_2013", kTableStyle}, {"sample_2018", kSampleTableStyle}};
    addStylesOfEveryRelease(cases);
    std::string last;
    OdDbDatabasePtr dwg, back;
    for (const Translated& c : cases) {
        SCOPED_TRACE(std::string(c.drawing) + " #" + std::to_string(c.handle));
        if (last != c.drawing) {
            last = c.drawing;
            dwg = readDrawing(last + ".dwg");
            OdDbDatabasePtr dxf = readDrawing(last + ".dxf");
            if (!dwg || !dxf)
                GTEST_SKIP() << "the shared drawings are missing";
            ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), dwg->originalFileVersion(), back));
        }
        OdDbObjectPtr a = objectOf(dwg.get(), c.handle), b = objectOf(back.get(), c.handle);
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
        const OdDbProxyData* ka = odDbKeptDataOf(a.get());
        const OdDbProxyData* kb = odDbKeptDataOf(b.get());
        ASSERT_TRUE(ka && kb);
        EXPECT_EQ(kb->dwgVersion, ka->dwgVersion);
        EXPECT_TRUE(sameBits(ka->dwgStrings, ka->dwgStringBits, kb->dwgStrings, kb->dwgStringBits));
        const OdString cls = a->isA()->name();
        if (cls != OdString(L"AcDbMaterial") && cls != OdString(L"AcDbLight")) {
            EXPECT_TRUE(sameBits(ka->dwgData, ka->dwgDataBits, kb->dwgData, kb->dwgDataBits));
            continue;
        }
        EXPECT_EQ(ka->dwgDataBits, kb->dwgDataBits);
        std::vector<DwgKeptValue> fa, fb;
        ASSERT_TRUE(dwgDecodeKeptFields(a.get(), *ka, fa));
        ASSERT_TRUE(dwgDecodeKeptFields(b.get(), *kb, fb));
        ASSERT_EQ(fa.size(), fb.size());
        for (size_t i = 0; i < fa.size(); ++i) {
            if (const double* x = std::get_if<double>(&fa[i]))
                EXPECT_NEAR(*x, std::get<double>(fb[i]), 1e-14 * std::max(1.0, std::fabs(*x))) << i;
            else if (const int64_t* n = std::get_if<int64_t>(&fa[i]))
                EXPECT_EQ(*n, std::get<int64_t>(fb[i])) << i;
            else if (const DwgColor* c = std::get_if<DwgColor>(&fa[i]))
                EXPECT_EQ(c->rgb, std::get<DwgColor>(fb[i]).rgb) << i;
            else
                EXPECT_EQ(std::get<std::wstring>(fa[i]), std::get<std::wstring>(fb[i])) << i;
        }
    }
}

// Materials, the sun and lights of 2007 on go into 2000 and 2004 as those releases' records, the records
// of those releases' drawings to the bit, where the records can hold them; where they cannot (a material
// with values 2007 added, a true colour before 2004) they go whole. Either way they come back from there as
// the records they were. One whose DXF groups hold a value no sample shows the record of (a procedural
// map) is no material to convert: it stays whole, as its groups, in every release.
TEST(KeptStyles, ObjectsOfLaterReleasesGoIntoOlderOnesAsTheirRecordsOrWhole) {
    OdDbDatabasePtr dwg = readDrawing("example_2018.dwg");
    OdDbDatabasePtr dxf = readDrawing("example_2018.dxf");
    if (!dwg || !dxf)
        GTEST_SKIP() << "the shared drawings are missing";
    struct Case {
        uint64_t handle;
        OdDb::DwgVersion older;
        const char* sample;  // whose record it is there; null: it goes whole
    };
    const Case cases[] = {
        {kGoldenSand, OdDb::vAC15, nullptr},         {kGoldenSand, OdDb::vAC18, nullptr},
        {0x269, OdDb::vAC15, "example_2000"},        {0x279, OdDb::vAC18, "example_2004"},
        {kSun, OdDb::vAC15, nullptr},                {kSun, OdDb::vAC18, "example_2004"},
        {kLight, OdDb::vAC15, "example_2000"},       {kLight, OdDb::vAC18, "example_2004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.handle) + " into " + std::to_string(int(c.older)));
        DwgVersion v;
        ASSERT_TRUE(dwgVersionOfDb(c.older, v));
        EXPECT_EQ(dwgKeptGoesAsProxy(objectOf(dwg.get(), c.handle).get(), v), c.sample == nullptr);
        OdDbDatabasePtr middle, back;
        ASSERT_TRUE(test::writeAndReadBackDwg(dwg.get(), c.older, middle));
        ASSERT_TRUE(test::writeAndReadBackDwg(middle.get(), OdDb::vAC32, back));
        const OdDbProxyData* ka = odDbKeptDataOf(objectOf(dwg.get(), c.handle).get());
        const OdDbProxyData* km = odDbKeptDataOf(objectOf(middle.get(), c.handle).get());
        const OdDbProxyData* kb = odDbKeptDataOf(objectOf(back.get(), c.handle).get());
        ASSERT_TRUE(ka && km && kb);
        if (c.sample) {
            EXPECT_EQ(km->dwgVersion, c.older);
            OdDbDatabasePtr sample = readDrawing(std::string(c.sample) + ".dwg");
            ASSERT_FALSE(sample.isNull());
            const OdDbProxyData* ks = odDbKeptDataOf(objectOf(sample.get(), c.handle).get());
            ASSERT_NE(ks, nullptr);
            EXPECT_TRUE(sameBits(ks->dwgData, ks->dwgDataBits, km->dwgData, km->dwgDataBits));
        } else {
            EXPECT_EQ(km->dwgVersion, ka->dwgVersion) << "kept whole";
        }
        EXPECT_EQ(kb->dwgVersion, ka->dwgVersion);
        EXPECT_TRUE(sameBits(ka->dwgData, ka->dwgDataBits, kb->dwgData, kb->dwgDataBits));
        EXPECT_TRUE(sameBits(ka->dwgStrings, ka->dwgStringBits, kb->dwgStrings, kb->dwgStringBits));
    }
    OdDbObjectPtr material = objectOf(dxf.get(), kGoldenSand);
    ASSERT_FALSE(material.isNull());
    OdDbProxyData* kept = odDbKeptDataOf(material.get());
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(dwgKeptClassIsConvertible(material.get()));
    for (OdResBuf* rb = kept->dxfGroups.get(); rb; rb = rb->next().get())
        if (rb->restype() == 72)
            rb->setValue(std::int64_t{2});
    const OdResBufPtr fromFile = odResBufCopyChain(kept->dxfGroups.get());
    EXPECT_FALSE(dwgKeptClassIsConvertible(material.get()));
    OdDbDatabasePtr back;
    ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), OdDb::vAC32, back));
    OdDbObjectPtr b = objectOf(back.get(), kGoldenSand);
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(b->isA(), material->isA());
    EXPECT_TRUE(test::sameGroups(fromFile.get(), odDbKeptDxfGroups(b.get(), *odDbKeptDataOf(b.get())).get()));
}

// A drawing saved as DXF of 2000 and of 2018, text and binary, and that DXF saved as DWG of the drawing's
// release: its materials, sun and light are the records the drawing had, to the bit (a light's colour going
// through either form of its DXF groups). So are the materials of every entity drawing, whose maps name
// files and whose mappers are planar (2018) or box ones all the same (2000), and the table styles of 2018
// whose table's own cell style the older form cannot hold (the example's and the leader drawing's), which
// go as proxy records.
TEST(KeptStyles, DwgToDxfToDwgIsTheOriginalRecord) {
    std::vector<uint64_t> styles(std::begin(kMaterials), std::end(kMaterials));
    styles.insert(styles.end(), {kSun, kLight});
    std::vector<uint64_t> styles2018 = styles;
    styles2018.push_back(kTableStyle);
    struct Case {
        std::string drawing;
        std::vector<uint64_t> handles;  // none: the drawing's materials
    };
    std::vector<Case> cases = {{"example_r14", styles},
                               {"example_2000", styles},
                               {"example_2004", styles},
                               {"example_2018", styles2018}};
    std::error_code missing;
    for (const char* dir : {"entities-2000", "entities-2018"})
        for (const auto& entry : std::filesystem::directory_iterator(test::drawingsDir() + "/" + dir, missing))
            if (entry.path().extension() == ".dwg")
                cases.push_back({std::string(dir) + "/" + entry.path().stem().string(), {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing);
        OdDbDatabasePtr dwg = readDrawing(c.drawing + ".dwg");
        if (!dwg)
            GTEST_SKIP() << "the shared drawings are missing";
        std::vector<uint64_t> handles = c.handles;
        if (handles.empty()) {
            // The entity drawings hold three materials each, and no sun or light.
            handles = materialsOf(dwg.get());
            EXPECT_EQ(handles.size(), 3u);
            if (c.drawing == "entities-2018/Leader")
                handles.push_back(kLeaderTableStyle);
        }
        // Another program wrote the 2000 polyline drawing: its materials' texts go without the terminating
        // zero, which DXF has no way to say. From DXF they are the same fields in the CAD program's form.
        const bool unterminated = c.drawing == "entities-2000/PolyLine2D";
        for (OdDb::DwgVersion dxfRelease : {OdDb::vAC15, OdDb::vAC32})
            for (bool binary : {false, true}) {
                SCOPED_TRACE(std::to_string(int(dxfRelease)) + (binary ? " binary" : ""));
                std::string text, message;
                ASSERT_EQ(dxf::DxfWriteDatabase(dwg.get(), dxfRelease, binary, text, message), eOk) << message;
                OdDbDatabasePtr viaDxf = OdDbDatabase::createObject();
                ASSERT_EQ(dxf::DxfReadDatabase(viaDxf.get(), text, message), eOk) << message;
                OdDbDatabasePtr back;
                ASSERT_TRUE(test::writeAndReadBackDwg(viaDxf.get(), dwg->originalFileVersion(), back));
                for (uint64_t h : handles) {
                    SCOPED_TRACE(h);
                    OdDbObjectPtr a = objectOf(dwg.get(), h);
                    const OdDbProxyData* ka = a.isNull() ? nullptr : odDbKeptDataOf(a.get());
                    const OdDbProxyData* km = odDbKeptDataOf(objectOf(viaDxf.get(), h).get());
                    const OdDbProxyData* kb = odDbKeptDataOf(objectOf(back.get(), h).get());
                    ASSERT_TRUE(ka && km && kb);
                    // Read from its DXF groups, or from the DWG data of its proxy record.
                    EXPECT_EQ(km->dwgVersion, odDbKeptGoesAsDxfProxy(a.get()) ? ka->dwgVersion : OdDb::kDHL_Unknown);
                    EXPECT_EQ(kb->dwgVersion, ka->dwgVersion);
                    if (unterminated) {
                        const OdResBufPtr want = odDbKeptDxfGroups(a.get(), *ka);
                        ASSERT_FALSE(want.isNull());
                        EXPECT_TRUE(test::sameGroups(
                            want.get(), odDbKeptDxfGroups(objectOf(back.get(), h).get(), *kb).get()));
                        EXPECT_NE(ka->dwgDataBits, kb->dwgDataBits);
                        continue;
                    }
                    EXPECT_TRUE(sameBits(ka->dwgData, ka->dwgDataBits, kb->dwgData, kb->dwgDataBits));
                    EXPECT_TRUE(sameBits(ka->dwgStrings, ka->dwgStringBits, kb->dwgStrings, kb->dwgStringBits));
                }
            }
    }
}

// The entity drawings' materials go into other releases as those releases' records where they can hold
// them, and come back from there as the records they were: those of 2000 into 2007 on (what 2007 added at
// its defaults), those of 2018 into 2010; those of 2018, whose channel flags are their own, into 2000 and
// 2004 whole. The twin's go into 2000 whole, as their groups, and from there into 2018 as its records.
TEST(KeptStyles, TheEntityDrawingsMaterialsGoIntoOtherReleasesAndComeBack) {
    struct Case {
        const char* source;
        uint64_t handle;
        OdDb::DwgVersion through;
        bool whole;
    };
    const Case cases[] = {
        {"entities-2000/Leader.dwg", 0x98, OdDb::vAC32, false},
        {"entities-2000/circle.dwg", 0x96, OdDb::vAC21, false},
        {"entities-2000/Text.dwg", 0x97, OdDb::vAC18, false},
        {"entities-2018/Leader.dwg", 0x98, OdDb::vAC24, false},
        {"entities-2018/Leader.dwg", 0x98, OdDb::vAC15, true},
        {"entities-2018/Arc.dwg", 0x96, OdDb::vAC18, true},
        {"entities-2018/Leader.dxf", 0x97, OdDb::vAC15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " #" + std::to_string(c.handle) + " through " +
                     std::to_string(int(c.through)));
        OdDbDatabasePtr source = readDrawing(c.source);
        if (!source)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbObjectPtr a = objectOf(source.get(), c.handle);
        ASSERT_FALSE(a.isNull());
        ASSERT_TRUE(dwgIsKeptMaterial(a.get()));
        DwgVersion through;
        ASSERT_TRUE(dwgVersionOfDb(c.through, through));
        EXPECT_EQ(dwgKeptGoesAsProxy(a.get(), through), c.whole);
        OdDbDatabasePtr middle, back;
        ASSERT_TRUE(test::writeAndReadBackDwg(source.get(), c.through, middle));
        const bool fromDxf = std::string(c.source).ends_with(".dxf");
        ASSERT_TRUE(test::writeAndReadBackDwg(middle.get(),
                                              fromDxf ? OdDb::vAC32 : source->originalFileVersion(), back));
        const OdDbProxyData* ka = odDbKeptDataOf(a.get());
        const OdDbProxyData* km = odDbKeptDataOf(objectOf(middle.get(), c.handle).get());
        const OdDbProxyData* kb = odDbKeptDataOf(objectOf(back.get(), c.handle).get());
        ASSERT_TRUE(ka && km && kb);
        EXPECT_EQ(km->dwgVersion, c.whole ? ka->dwgVersion : c.through);
        // In the other release it is the same material: the same DXF groups.
        EXPECT_TRUE(test::sameGroups(odDbKeptDxfGroups(a.get(), *ka).get(),
                                     odDbKeptDxfGroups(objectOf(middle.get(), c.handle).get(), *km).get()));
        if (fromDxf) {
            EXPECT_EQ(kb->dwgVersion, OdDb::vAC32);
            EXPECT_TRUE(test::sameGroups(ka->dxfGroups.get(),
                                         odDbKeptDxfGroups(objectOf(back.get(), c.handle).get(), *kb).get()));
            continue;
        }
        EXPECT_EQ(kb->dwgVersion, ka->dwgVersion);
        EXPECT_TRUE(sameBits(ka->dwgData, ka->dwgDataBits, kb->dwgData, kb->dwgDataBits));
        EXPECT_TRUE(sameBits(ka->dwgStrings, ka->dwgStringBits, kb->dwgStrings, kb->dwgStringBits));
    }
}

// A map that names a file carries the name, and a mapper of its own (here a cylinder for the diffuse
// map, whose file makes the others planar) its group, into every release and back: the name in the
// record's texts (of 2007 on) or its data (before).
TEST(KeptStyles, MapsNamingFilesAndMappersOfTheirOwnGoIntoEveryRelease) {
    OdDbDatabasePtr dxf = readDrawing("example_2018.dxf");
    if (!dxf)
        GTEST_SKIP() << "the shared drawings are missing";
    OdDbObjectPtr material = objectOf(dxf.get(), 0x269);
    ASSERT_FALSE(material.isNull());
    OdDbProxyData* kept = odDbKeptDataOf(material.get());
    ASSERT_NE(kept, nullptr);
    std::size_t changed = 0;
    for (OdResBuf* rb = kept->dxfGroups.get(); rb; rb = rb->next().get())
        if (rb->restype() == 72) {
            rb->setValue(std::int64_t{1});
            const OdResBufPtr name = OdResBuf::newRb(3, OdString(L"textures/wood grain.jpg"));
            name->setNext(OdResBuf::newRb(73, std::int64_t{3}).get());
            rb->insert(name.get());
            ++changed;
            break;
        }
    ASSERT_EQ(changed, 1u);
    const OdResBufPtr want = odResBufCopyChain(kept->dxfGroups.get());
    ASSERT_TRUE(dwgKeptClassIsConvertible(material.get()));
    for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC32}) {
        SCOPED_TRACE(int(release));
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), release, back));
        OdDbObjectPtr b = objectOf(back.get(), 0x269);
        ASSERT_FALSE(b.isNull());
        const OdDbProxyData* kb = odDbKeptDataOf(b.get());
        ASSERT_NE(kb, nullptr);
        EXPECT_EQ(kb->dwgVersion, release) << "the release's own record";
        EXPECT_TRUE(test::sameGroups(want.get(), odDbKeptDxfGroups(b.get(), *kb).get()));
    }
}

// A table style that one form cannot hold without loss goes into releases of that form whole, as a
// proxy, and comes back from there as it was: the records of the 2018 example and of the 2018 leader
// drawing (the table's own cell style of each is not the one the older form gives back) through 2007 and
// 2000, and an older style with its title suppressed (where a record of 2010 on keeps that is not known)
// through 2018. None goes into a typed record of the other form, nor to DXF as anything but what it is.
TEST(KeptStyles, TableStylesTheOtherFormCannotHoldGoWholeAndComeBack) {
    struct Case {
        const char* source;
        uint64_t handle;
        OdDb::DwgVersion through, back;
        bool suppressTitle;
    };
    const Case cases[] = {{"example_2018.dwg", kTableStyle, OdDb::vAC21, OdDb::vAC32, false},
                          {"entities-2018/Leader.dwg", kLeaderTableStyle, OdDb::vAC15, OdDb::vAC32, false},
                          {"example_2000.dwg", kTableStyle, OdDb::vAC32, OdDb::vAC15, true},
                          {"example_2004.dxf", kTableStyle, OdDb::vAC24, OdDb::vAC18, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        OdDbDatabasePtr source = readDrawing(c.source);
        if (!source)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbObjectPtr a = objectOf(source.get(), c.handle);
        ASSERT_FALSE(a.isNull());
        OdDbProxyData* kept = odDbKeptDataOf(a.get());
        ASSERT_NE(kept, nullptr);
        if (c.suppressTitle) {
            // The title's flag is the group 280 after the margins (DXF), or the record's bit after them.
            if (kept->dwgVersion == OdDb::kDHL_Unknown) {
                for (OdResBuf* rb = kept->dxfGroups.get(); rb; rb = rb->next().get())
                    if (rb->restype() == 280) {
                        rb->setValue(std::int64_t{1});
                        break;
                    }
            } else {
                std::vector<DwgKeptValue> fields;
                ASSERT_TRUE(dwgDecodeKeptFields(a.get(), *kept, fields));
                fields[5] = int64_t{1};
                DwgVersion v;
                ASSERT_TRUE(dwgVersionOfDb(kept->dwgVersion, v));
                DwgBitWriter data(v), handles(v);
                std::string error;
                ASSERT_TRUE(dwgWriteKeptFields(a.get(), fields, v, data, handles, error)) << error;
                kept->dwgData.assign(data.bytes().begin(), data.bytes().end());
                kept->dwgDataBits = data.position();
            }
        }
        // The records of 2018 go to DXF as proxy records too; the others as the older form.
        const OdResBufPtr want = odDbKeptDxfGroups(a.get(), *kept);
        EXPECT_EQ(odDbKeptGoesAsDxfProxy(a.get()), !c.suppressTitle);
        OdDbDatabasePtr home;
        OdDbObjectPtr b;
        ASSERT_TRUE(wholeThroughAndBack(source.get(), c.handle, c.through, c.back, home, b));
        const OdDbProxyData* kb = odDbKeptDataOf(b.get());
        ASSERT_NE(kb, nullptr);
        if (!want.isNull()) {
            EXPECT_TRUE(test::sameGroups(want.get(), odDbKeptDxfGroups(b.get(), *kb).get()));
        }
        if (kept->dwgVersion != OdDb::kDHL_Unknown && kept->dwgVersion == c.back) {
            EXPECT_TRUE(sameBits(kept->dwgData, kept->dwgDataBits, kb->dwgData, kb->dwgDataBits));
            EXPECT_TRUE(sameBits(kept->dwgStrings, kept->dwgStringBits, kb->dwgStrings, kb->dwgStringBits));
        }
    }
}

// The fields of a table style record of 2010 on (a code, then its value) that the table's own cell style
// takes: from the record's first cell style mark to the mark that ends that cell style.
std::pair<std::size_t, std::size_t> tablesOwnCellStyle(const std::vector<DwgKeptValue>& f) {
    std::size_t begin = f.size();
    for (std::size_t i = 0; i + 1 < f.size(); i += 2) {
        const std::wstring* mark = std::get_if<std::wstring>(&f[i + 1]);
        if (mark && begin == f.size() && *mark == L"CELLSTYLE")
            begin = i;
        else if (mark && begin != f.size() && *mark == L"CELLSTYLE_END")
            return {begin, i + 2};
    }
    return {f.size(), f.size()};
}

std::vector<DwgKeptValue> recordOf(OdDbDatabase* db, uint64_t handle) {
    std::vector<DwgKeptValue> fields;
    OdDbObjectPtr obj = objectOf(db, handle);
    if (const OdDbProxyData* kept = obj.isNull() ? nullptr : odDbKeptDataOf(obj.get()))
        dwgTableStyleRecordFieldsFromKept(obj.get(), *kept, fields);
    return fields;
}

// What keeps the table styles of the 2018 example and the 2018 leader drawing out of the older form is
// the table's own cell style, and nothing else: the example's has the text height and last two margins of
// a format with nothing set (0.18, in a metric drawing) and no borders, the leader's a data type of 4 and
// no margins. With the table's cell style of a record of the same units that converts (the 2018 sample's,
// the 2018 arc drawing's) each converts; that record with theirs does not.
TEST(KeptStyles, TableStylesOf2018TheOlderFormCannotHoldDifferInTheTablesOwnCellStyleAlone) {
    struct Case {
        const char* refused;
        uint64_t handle;
        const char* converted;  // a drawing of the same units whose style converts
        uint64_t convertedHandle;
    };
    const Case cases[] = {{"example_2018.dwg", kTableStyle, "sample_2018.dwg", kSampleTableStyle},
                          {"entities-2018/Leader.dwg", kLeaderTableStyle, "entities-2018/Arc.dwg", kLeaderTableStyle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        OdDbDatabasePtr a = readDrawing(c.refused), b = readDrawing(c.converted);
        if (!a || !b)
            GTEST_SKIP() << "the shared drawings are missing";
        const std::vector<DwgKeptValue> refused = recordOf(a.get(), c.handle);
        const std::vector<DwgKeptValue> converts = recordOf(b.get(), c.convertedHandle);
        ASSERT_FALSE(refused.empty());
        ASSERT_FALSE(converts.empty());
        std::vector<DwgKeptValue> old;
        EXPECT_FALSE(dwgTableStyleOldFromRecord(refused, nullptr, old));
        EXPECT_TRUE(dwgTableStyleOldFromRecord(converts, nullptr, old));
        EXPECT_TRUE(odDbKeptGoesAsDxfProxy(objectOf(a.get(), c.handle).get()));
        // Each record with the other's table cell style.
        const auto [ra, rb] = tablesOwnCellStyle(refused);
        const auto [ca, cb] = tablesOwnCellStyle(converts);
        ASSERT_LT(rb, refused.size());
        ASSERT_LT(cb, converts.size());
        std::vector<DwgKeptValue> mended(refused.begin(), refused.begin() + ra);
        mended.insert(mended.end(), converts.begin() + ca, converts.begin() + cb);
        mended.insert(mended.end(), refused.begin() + rb, refused.end());
        std::vector<DwgKeptValue> spoilt(converts.begin(), converts.begin() + ca);
        spoilt.insert(spoilt.end(), refused.begin() + ra, refused.begin() + rb);
        spoilt.insert(spoilt.end(), converts.begin() + cb, converts.end());
        EXPECT_TRUE(dwgTableStyleOldFromRecord(mended, nullptr, old));
        EXPECT_FALSE(dwgTableStyleOldFromRecord(spoilt, nullptr, old));
    }
}

// A table style record of 2010 on written into another release of 2010 on is that release's record: the
// first long of its head is the one that release's records have (0 in 2010 and 2013, 8 in 2018), the rest
// as it was. Records the samples of two releases both have (the example's of 2010 and 2013, the 2018
// sample's) go into the other release as its sample's record to the bit; the two styles the older form
// cannot hold come back from 2010 or 2013 to the bit.
TEST(KeptStyles, TableStyleRecordsGoIntoEachReleaseOf2010OnAsThatReleasesRecord) {
    struct Case {
        const char* source;
        uint64_t handle;
        OdDb::DwgVersion release;
        const char* expected;  // the drawing whose record it is there
        uint64_t expectedHandle;
    };
    const Case cases[] = {
        {"example_2010.dwg", kTableStyle, OdDb::vAC27, "example_2013.dwg", kTableStyle},
        {"example_2013.dwg", kTableStyle, OdDb::vAC32, "sample_2018.dwg", kSampleTableStyle},
        {"sample_2018.dwg", kSampleTableStyle, OdDb::vAC24, "example_2010.dwg", kTableStyle},
        {"sample_2018.dwg", kSampleTableStyle, OdDb::vAC27, "example_2013.dwg", kTableStyle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " as " + std::to_string(int(c.release)));
        OdDbDatabasePtr source = readDrawing(c.source), expected = readDrawing(c.expected);
        if (!source || !expected)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(source.get(), c.release, back));
        const OdDbProxyData* ke = odDbKeptDataOf(objectOf(expected.get(), c.expectedHandle).get());
        const OdDbProxyData* kb = odDbKeptDataOf(objectOf(back.get(), c.handle).get());
        ASSERT_TRUE(ke && kb);
        EXPECT_EQ(kb->dwgVersion, c.release);
        EXPECT_TRUE(sameBits(ke->dwgData, ke->dwgDataBits, kb->dwgData, kb->dwgDataBits));
        EXPECT_TRUE(sameBits(ke->dwgStrings, ke->dwgStringBits, kb->dwgStrings, kb->dwgStringBits));
    }
    struct Through {
        const char* source;
        uint64_t handle;
        OdDb::DwgVersion through;
        const char* sample;  // a drawing of that release, whose record's head it takes
    };
    const Through throughs[] = {{"example_2018.dwg", kTableStyle, OdDb::vAC27, "example_2013.dwg"},
                                {"entities-2018/Leader.dwg", kLeaderTableStyle, OdDb::vAC24, "example_2010.dwg"}};
    for (const Through& c : throughs) {
        SCOPED_TRACE(std::string(c.source) + " through " + std::to_string(int(c.through)));
        OdDbDatabasePtr source = readDrawing(c.source), sample = readDrawing(c.sample);
        if (!source || !sample)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbDatabasePtr middle, back;
        ASSERT_TRUE(test::writeAndReadBackDwg(source.get(), c.through, middle));
        ASSERT_TRUE(test::writeAndReadBackDwg(middle.get(), OdDb::vAC32, back));
        const std::vector<DwgKeptValue> original = recordOf(source.get(), c.handle);
        const std::vector<DwgKeptValue> there = recordOf(middle.get(), c.handle);
        const std::vector<DwgKeptValue> head = recordOf(sample.get(), kTableStyle);
        ASSERT_FALSE(original.empty());
        ASSERT_EQ(there.size(), original.size());
        ASSERT_GT(head.size(), 8u);
        // The head's first long is the eighth field (after the marker, the version and the description).
        ASSERT_EQ(std::get<int64_t>(there[6]), 90);
        EXPECT_TRUE(test::sameKeptValue(there[7], head[7]));
        EXPECT_FALSE(test::sameKeptValue(there[7], original[7]));
        for (std::size_t i = 0; i < original.size(); ++i) {
            if (i != 7) {
                EXPECT_TRUE(test::sameKeptValue(there[i], original[i])) << i;
            }
        }
        const OdDbProxyData* ka = odDbKeptDataOf(objectOf(source.get(), c.handle).get());
        const OdDbProxyData* kb = odDbKeptDataOf(objectOf(back.get(), c.handle).get());
        ASSERT_TRUE(ka && kb);
        EXPECT_TRUE(sameBits(ka->dwgData, ka->dwgDataBits, kb->dwgData, kb->dwgDataBits));
        EXPECT_TRUE(sameBits(ka->dwgStrings, ka->dwgStringBits, kb->dwgStrings, kb->dwgStringBits));
    }
}

// The 2018 leader drawing's DXF twin comes from another program: no record version before the
// description, and a fill colour of none for rows that are not filled, where the CAD program gives 7.
// A record gives 7 back there, so the style goes into 2018 whole and reads back as the groups it had.
// With the CAD program's 7 it goes as the record the older form gives: that of the other imperial
// drawings of the set (the arc's) to the bit, not the leader drawing's own, whose table's cell style no
// group of the twin holds.
TEST(KeptStyles, TableStylesOfAnotherProgramsDxfGoWholeOrAsTheRecordTheOlderFormGives) {
    OdDbDatabasePtr arc = readDrawing("entities-2018/Arc.dwg");
    OdDbDatabasePtr leader = readDrawing("entities-2018/Leader.dwg");
    if (!arc || !leader || !readDrawing("entities-2018/Leader.dxf"))
        GTEST_SKIP() << "the shared drawings are missing";
    for (bool asTheCadProgram : {false, true}) {
        SCOPED_TRACE(asTheCadProgram ? "fill colour 7" : "fill colour none");
        OdDbDatabasePtr dxf = readDrawing("entities-2018/Leader.dxf");
        OdDbObjectPtr style = objectOf(dxf.get(), kLeaderTableStyle);
        ASSERT_FALSE(style.isNull());
        OdDbProxyData* kept = odDbKeptDataOf(style.get());
        ASSERT_NE(kept, nullptr);
        std::size_t fills = 0;
        for (OdResBuf* rb = kept->dxfGroups.get(); rb; rb = rb->next().get())
            if (rb->restype() == 63 && rb->getInt64() == 257) {
                ++fills;
                if (asTheCadProgram)
                    rb->setValue(std::int64_t{7});
            }
        EXPECT_EQ(fills, 3u);
        const OdResBufPtr groups = odResBufCopyChain(kept->dxfGroups.get());
        DwgVersion release;
        ASSERT_TRUE(dwgVersionOfDb(OdDb::vAC32, release));
        EXPECT_EQ(dwgKeptGoesAsProxy(style.get(), release), !asTheCadProgram);
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), OdDb::vAC32, back));
        const OdDbProxyData* kb = odDbKeptDataOf(objectOf(back.get(), kLeaderTableStyle).get());
        ASSERT_NE(kb, nullptr);
        if (!asTheCadProgram) {
            EXPECT_EQ(kb->dwgVersion, OdDb::kDHL_Unknown);
            EXPECT_TRUE(test::sameGroups(groups.get(), kb->dxfGroups.get()));
            continue;
        }
        const OdDbProxyData* ka = odDbKeptDataOf(objectOf(arc.get(), kLeaderTableStyle).get());
        const OdDbProxyData* kl = odDbKeptDataOf(objectOf(leader.get(), kLeaderTableStyle).get());
        ASSERT_TRUE(ka && kl);
        EXPECT_EQ(kb->dwgVersion, OdDb::vAC32);
        EXPECT_TRUE(sameBits(ka->dwgData, ka->dwgDataBits, kb->dwgData, kb->dwgDataBits));
        EXPECT_TRUE(sameBits(ka->dwgStrings, ka->dwgStringBits, kb->dwgStrings, kb->dwgStringBits));
        EXPECT_FALSE(sameBits(kl->dwgData, kl->dwgDataBits, kb->dwgData, kb->dwgDataBits));
    }
}

// A table style of the older form made into the record of 2010 on takes the cell styles' parts that
// form does not hold (here a border's spacing, changed in the DXF twin) from the style's cell style map.
TEST(KeptStyles, TableStylesMadeIntoTheRecordTakeTheRestFromTheirCellStyleMap) {
    OdDbDatabasePtr dxf = readDrawing("example_2010.dxf");
    if (!dxf)
        GTEST_SKIP() << "the shared drawings are missing";
    OdDbObjectPtr style = objectOf(dxf.get(), kTableStyle);
    ASSERT_FALSE(style.isNull());
    OdDbObjectPtr map = objectOf(dxf.get(), 0xE5B);
    ASSERT_TRUE(dwgIsCellStyleMap(map.get()));
    std::size_t changed = 0;
    for (OdResBuf* rb = odDbKeptDataOf(map.get())->dxfGroups.get(); rb && !changed; rb = rb->next().get())
        if (rb->restype() == 40 && rb->getDouble() == 1.125) {
            rb->setDouble(2.5);
            ++changed;
        }
    ASSERT_EQ(changed, 1u);
    OdDbDatabasePtr back;
    ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), OdDb::vAC24, back));
    OdDbObjectPtr b = objectOf(back.get(), kTableStyle);
    ASSERT_FALSE(b.isNull());
    const OdDbProxyData* kept = odDbKeptDataOf(b.get());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->dwgVersion, OdDb::vAC24);
    std::vector<DwgKeptValue> fields;
    ASSERT_TRUE(dwgDecodeKeptFields(b.get(), *kept, fields));
    std::size_t spaced = 0;
    for (const DwgKeptValue& v : fields)
        if (const double* d = std::get_if<double>(&v); d && *d == 2.5)
            ++spaced;
    EXPECT_EQ(spaced, 1u);
    // The older form DXF gives is the same: the spacing is no part of it.
    EXPECT_TRUE(test::sameGroups(odDbKeptDataOf(style.get())->dxfGroups.get(), odDbKeptDxfGroups(b.get(), *kept).get()));
}

// Visual styles of 2010 on are lists of properties, the older ones records of fixed fields: a style
// kept in either form goes into a release of the other whole, as a proxy. Saved in a release of its own
// form again, it reads back to the groups it had.
TEST(KeptStyles, VisualStylesGoWholeIntoReleasesOfAnotherForm) {
    struct Case {
        const char* source;
        OdDb::DwgVersion through, back;
        const char* twin;  // whose groups it reads back to
    };
    const Case cases[] = {
        {"example_2018.dxf", OdDb::vAC15, OdDb::vAC32, "example_2018"},
        {"example_2013.dwg", OdDb::vAC21, OdDb::vAC27, "example_2013"},
        {"example_2010.dwg", OdDb::vAC15, OdDb::vAC24, "example_2010"},
        {"example_2007.dwg", OdDb::vAC24, OdDb::vAC21, "example_2007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " through " + std::to_string(int(c.through)));
        OdDbDatabasePtr source = readDrawing(c.source);
        OdDbDatabasePtr twin = readDrawing(std::string(c.twin) + ".dxf");
        if (!source || !twin)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbObjectPtr a = objectOf(source.get(), kDim);
        ASSERT_FALSE(a.isNull());
        EXPECT_TRUE(dwgKeptClassIsConvertible(a.get()));
        EXPECT_FALSE(odDbKeptGoesAsDxfProxy(a.get()));
        OdDbDatabasePtr back;
        OdDbObjectPtr b;
        ASSERT_TRUE(wholeThroughAndBack(source.get(), kDim, c.through, c.back, back, b));
        EXPECT_TRUE(test::sameGroups(odDbKeptDataOf(objectOf(twin.get(), kDim).get())->dxfGroups.get(),
                                     odDbKeptDxfGroups(b.get(), *odDbKeptDataOf(b.get())).get()));
    }
}

// Saved as DXF of the twin's release and of 2018, each drawing's styles, materials, sun and light are what ezdxf
// reads of the twin's: the multileader and visual styles' and materials' attributes (a visual style's
// list of properties, a material's matrices), the table style's own groups; the file passes ezdxf's audit.
// (The twins of 2000 and 2004 leave out the sun their drawings hold; DXF of 2000 gives a light's colour in a
// group of its own, which ezdxf reads as the light's version, so a save of 2018 is not compared there.) (The twins of 2004, 2007 and 2018 differ from
// their drawings in the Realistic visual style.)
TEST(KeptStyles, SavedAsDxfEzdxfReadsTheStylesOfTheTwin) {
    const std::string script = R"(
import sys, ezdxf
def fmt(v):
    if isinstance(v, float):
        return '%.9g' % v
    # Points (a light's position and target) to as many digits.
    return '(%s)' % ', '.join('%.9g' % c for c in v) if hasattr(v, 'isclose') else v
def describe(path):
    doc = ezdxf.readfile(path)
    out = []
    kinds = [k for k in ('CELLSTYLEMAP', 'LIGHT', 'MATERIAL', 'MLEADERSTYLE', 'SUN', 'TABLESTYLE', 'VISUALSTYLE')
             if k not in sys.argv[4:]]
    found = list(doc.objects) + list(doc.modelspace().query('LIGHT'))
    for e in sorted((e for e in found if e.dxftype() in kinds), key=lambda e: (e.dxftype(), e.dxf.handle)):
        if e.dxf.handle in sys.argv[3].split(','):
            continue
        if e.dxftype() not in ('TABLESTYLE', 'CELLSTYLEMAP'):
            a = e.dxf.all_existing_dxf_attribs()
            # References to nothing are left out or given as 0, the same either way.
            items = ['%s=%s' % (k, fmt(v)) for k, v in sorted(a.items())
                     if k not in ('owner', 'handle') and not (k.endswith('handle') and v == '0')]
            # ezdxf keeps the groups after the internal-use flag, a visual style's list of properties, as they are.
            if e.dxftype() == 'VISUALSTYLE' and e.acad_xdata:
                items += ['%d=%s' % (t.code, t.value) for t in e.acad_xdata]
            for m in ('diffuse', 'specular', 'reflexion', 'opacity', 'bump', 'refraction'):
                matrix = getattr(e, m + '_mapper_matrix', None)
                if matrix is not None:
                    items.append(m + '=' + ','.join('%.9g' % v for v in matrix))
        else:
            marker = 'AcDbTableStyle' if e.dxftype() == 'TABLESTYLE' else 'AcDbCellStyleMap'
            items = ['%d=%s' % (t.code, t.value) for t in e.xtags.get_subclass(marker)]
        out.append(e.dxftype() + ' ' + ' '.join(items))
    return doc, out
twin, want = describe(sys.argv[1])
ours, got = describe(sys.argv[2])
print('errors %d' % len(ours.audit().errors))
print('\n'.join(want))
print('--')
print('\n'.join(got))
)";
    struct Case {
        const char* drawing;
        OdDb::DwgVersion release;
        const char* leftOut;  // handles
        const char* kindsLeftOut = "";
    };
    const Case cases[] = {{"example_2000", OdDb::vAC15, ""},    {"example_2004", OdDb::vAC18, "28B"},
                          {"example_2007", OdDb::vAC21, "28B"}, {"example_2010", OdDb::vAC24, ""},
                          {"example_2013", OdDb::vAC27, ""},    {"example_2018", OdDb::vAC32, "28B"},
                          {"example_2000", OdDb::vAC32, "75E"}, {"sample_2018", OdDb::vAC32, ""},
                          // The leader drawing's materials (its visual styles and table style are not
                          // the twin's yet).
                          {"entities-2018/Leader", OdDb::vAC32, "", ", 'TABLESTYLE', 'VISUALSTYLE'"},
                          {"entities-2018/Leader", OdDb::vAC15, "", ", 'TABLESTYLE', 'VISUALSTYLE'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drawing) + " as " + std::to_string(int(c.release)));
        const std::string base = test::drawingsDir() + "/" + c.drawing;
        OdDbDatabasePtr dwg = readDrawing(std::string(c.drawing) + ".dwg");
        if (!dwg)
            GTEST_SKIP() << "the shared drawings are missing";
        std::string text, message;
        ASSERT_EQ(dxf::DxfWriteDatabase(dwg.get(), c.release, false, text, message), eOk) << message;
        const auto dir = std::filesystem::temp_directory_path();
        const std::string pid = std::to_string(GetCurrentProcessId());
        const auto scriptFile = dir / ("np_styles_" + pid + ".py");
        const auto dxfFile = dir / ("np_styles_" + pid + ".dxf");
        std::ofstream(scriptFile) << script;
        std::ofstream(dxfFile) << text;
        const std::string seen =
            runPython("import runpy, sys\nsys.argv = ['x', '" + base + ".dxf', '" + dxfFile.string() + "', '" +
                      c.leftOut + "'" + c.kindsLeftOut +
                      (dwg->originalFileVersion() < OdDb::vAC21 ? ", 'SUN'" : "") +
                      // Files of 2010 on keep the cell styles in the table style, which has no map of its own.
                      (dwg->originalFileVersion() >= OdDb::vAC24 ? ", 'CELLSTYLEMAP'" : "") +
                      "]\nrunpy.run_path('" + scriptFile.string() + "')\n");
        std::filesystem::remove(scriptFile);
        std::filesystem::remove(dxfFile);
        if (seen.empty())
            GTEST_SKIP() << "ezdxf is not installed";
        ASSERT_EQ(seen.rfind("errors 0\n", 0), 0u) << seen;
        const std::size_t split = seen.find("\n--\n");
        ASSERT_NE(split, std::string::npos) << seen;
        const std::string want = seen.substr(9, split - 9 + 1), got = seen.substr(split + 4);
        // The table style of the 2018 example has a cell style of the table's own that the groups DXF gives
        // have no place for: it goes as a proxy, which ezdxf does not read as a style.
        if (std::string(c.drawing) == "example_2018") {
            const std::size_t table = want.find("TABLESTYLE");
            ASSERT_NE(table, std::string::npos);
            EXPECT_EQ(got.find("TABLESTYLE"), std::string::npos);
            EXPECT_NE(got.find("VISUALSTYLE description=Flat "), std::string::npos) << got;
            EXPECT_EQ(want.substr(0, table) + want.substr(want.find('\n', table) + 1), got) << seen;
        } else {
            EXPECT_EQ(want, got) << seen;
        }
    }
}

// The entity drawings of 2000 hold box mappers for maps that name (empty) files, where the CAD program's
// DXF leaves out planar ones: saved as DXF, ezdxf reads the sources and the mappers they have.
TEST(KeptStyles, SavedAsDxfTheMaterialsOf2000KeepTheirBoxMappers) {
    OdDbDatabasePtr dwg = readDrawing("entities-2000/Leader.dwg");
    if (!dwg)
        GTEST_SKIP() << "the shared drawings are missing";
    const auto dxfFile =
        std::filesystem::temp_directory_path() / ("np_materials_" + std::to_string(GetCurrentProcessId()) + ".dxf");
    for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC32}) {
        SCOPED_TRACE(int(release));
        std::string text, message;
        ASSERT_EQ(dxf::DxfWriteDatabase(dwg.get(), release, false, text, message), eOk) << message;
        std::ofstream(dxfFile) << text;
        const std::string seen = runPython(
            "import ezdxf\n"
            "doc = ezdxf.readfile('" + dxfFile.string() + "')\n"
            "print('errors %d' % len(doc.audit().errors))\n"
            "for m in sorted((e for e in doc.objects if e.dxftype() == 'MATERIAL'), key=lambda e: e.dxf.name):\n"
            "    maps = ('diffuse', 'specular', 'reflection', 'opacity', 'bump', 'refraction')\n"
            "    print(m.dxf.name, m.dxf.diffuse_map_source, m.dxf.specular_map_source,\n"
            "          ''.join(str(m.dxf.get(k + '_map_projection_method')) for k in maps))\n");
        std::filesystem::remove(dxfFile);
        if (seen.empty())
            GTEST_SKIP() << "ezdxf is not installed";
        EXPECT_EQ(seen, "errors 0\nByBlock 1 1 222222\nByLayer 1 1 222222\nGlobal 1 1 222222\n");
    }
}

// A multileader style another program made (ezdxf orders the groups its own way) goes into every
// release as its record: saved from there as DXF, ezdxf reads it back as it wrote it.
TEST(KeptStyles, AnotherProgramsMultileaderStyleGoesIntoEveryRelease) {
    const auto dir = std::filesystem::temp_directory_path();
    const std::string pid = std::to_string(GetCurrentProcessId());
    const std::string made = (dir / ("np_styles_made_" + pid + ".dxf")).string();
    const std::string saved = (dir / ("np_styles_saved_" + pid + ".dxf")).string();
    const std::string describe = R"(
def describe(path, drop=()):
    import ezdxf
    doc = ezdxf.readfile(path)
    s = doc.mleader_styles.get('Mine')
    a = s.dxf.all_existing_dxf_attribs()
    return ' '.join('%s=%s' % (k, ('%.9g' % v) if isinstance(v, float) else v) for k, v in sorted(a.items())
                    if k not in ('owner', 'handle') + drop and not (k.endswith('handle') and v == '0'))
)";
    const std::string made2018 = runPython("import ezdxf\n" + describe +
                                       "d = ezdxf.new('R2018')\n"
                                       "s = d.mleader_styles.duplicate_entry('Standard', 'Mine')\n"
                                       "s.dxf.char_height = 2.5\n"
                                       "s.dxf.arrow_head_size = 1.25\n"
                                       "s.dxf.landing_gap_size = 0.7\n"
                                       "s.dxf.text_left_attachment_type = 3\n"
                                       "s.dxf.text_right_attachment_type = 5\n"
                                       "s.dxf.text_angle_type = 2\n"
                                       "s.dxf.text_alignment_type = 2\n"
                                       "s.dxf.text_color = -1023410175\n"
                                       "s.dxf.has_block_scaling = 0\n"
                                       "s.dxf.unknown2 = 0\n"
                                       "s.dxf.block_scale_y = 2.0\n"
                                       "s.dxf.break_gap_size = 0.5\n"
                                       "d.saveas('" + made + "')\n"
                                       "print(describe('" + made + "'))\n");
    if (made2018.empty())
        GTEST_SKIP() << "ezdxf is not installed";
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    std::string message;
    {
        std::ifstream in(made, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(dxf::DxfReadDatabase(db.get(), text, message), eOk) << message;
    }
    // Releases before 2010 store neither the class version nor the attachment direction and the
    // attachments above and below; releases before 2013 not the flag after them (ezdxf's unknown2).
    struct Case {
        OdDb::DwgVersion release;
        const char* notStored;
    };
    const Case cases[] = {
        {OdDb::vAC15, "'unknown1', 'text_attachment_direction', 'text_bottom_attachment_type', "
                      "'text_top_attachment_type', 'unknown2'"},
        {OdDb::vAC21, "'unknown1', 'text_attachment_direction', 'text_bottom_attachment_type', "
                      "'text_top_attachment_type', 'unknown2'"},
        {OdDb::vAC24, "'unknown2',"},
        {OdDb::vAC32, ""},
    };
    for (const Case& c : cases) {
        const OdDb::DwgVersion release = c.release;
        SCOPED_TRACE(int(release));
        const std::string want = runPython("import ezdxf\n" + describe + "print(describe('" + made + "', (" +
                                           c.notStored + ")))\n");
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), release, back));
        std::string text;
        ASSERT_EQ(dxf::DxfWriteDatabase(back.get(), OdDb::vAC32, false, text, message), eOk) << message;
        std::ofstream(saved, std::ios::binary) << text;
        const std::string got = runPython("import ezdxf\n" + describe + "print(describe('" + saved + "'))\n");
        EXPECT_EQ(got, want);
    }
    std::filesystem::remove(made);
    std::filesystem::remove(saved);
}

}  // namespace
}  // namespace kit::dwg

#endif
