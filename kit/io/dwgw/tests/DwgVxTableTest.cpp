// The VX table of R13-2000 files (a control and a record per paper-space viewport shown) is DWG's own:
// DXF holds none of it, files of R13-2000 get their drawing's VX table back bit for bit (or a control
// with no records when the drawing has none), and the releases from 2004 on get none.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <map>

#include "kit/db/DbKeptData.h"
#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/tests/KeptGroups.h"

namespace kit::dwg {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::KeptEnvironment);

constexpr int kVxControl = 0x46;
constexpr int kVxRecord = 0x47;

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

// The VX objects of a drawing by handle.
std::map<uint64_t, const OdDbProxyData*> vxObjects(OdDbDatabase* db, std::vector<OdDbObjectPtr>& held) {
    std::map<uint64_t, const OdDbProxyData*> out;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (obj.isNull() || id.isErased())
            return;
        // A proxy record of type 70 or 71 read back from DXF counts as well.
        const OdDbProxyData* kept = odDbKeptDataOf(obj.get());
        if (kept && (kept->dwgClassNumber == kVxControl || kept->dwgClassNumber == kVxRecord)) {
            out[handleOf(id)] = kept;
            held.push_back(obj);
        }
    });
    return out;
}

OdDbDatabasePtr readSource(const std::string& name) {
    const std::string path = test::drawingsDir() + "/" + name;
    return name.ends_with(".dxf") ? test::readDxf(path) : test::readDwg(path);
}

struct Source {
    const char* name;
    size_t vxObjects;  // the control and its records as read
};
// Drawings of each release that has a VX table, one whose table has no records (no viewports in its
// paper space), and drawings without one: a DXF twin and a 2018 file.
const Source kSources[] = {
    {"example_r13.dwg", 3}, {"example_r14.dwg", 3}, {"example_2000.dwg", 3},
    {"sample_2000.dwg", 1}, {"example_2000.dxf", 0}, {"example_2018.dwg", 0},
};

TEST(VxTable, SourcesHoldTheirVxTable) {
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.name);
        OdDbDatabasePtr db = readSource(s.name);
        if (db.isNull())
            GTEST_SKIP() << s.name << " not found under " << test::drawingsDir();
        std::vector<OdDbObjectPtr> held;
        const auto vx = vxObjects(db.get(), held);
        EXPECT_EQ(vx.size(), s.vxObjects);
        for (const auto& [h, kept] : vx) {
            OdDbObjectPtr obj = db->getOdDbObjectId(OdDbHandle(h)).openObject();
            EXPECT_TRUE(odDbKeptIsVxTable(obj.get())) << h;
        }
    }
}

// DXF of each version holds no VX object, not even as a proxy record.
TEST(VxTable, DxfHoldsNone) {
    for (const Source& s : kSources) {
        OdDbDatabasePtr db = readSource(s.name);
        if (db.isNull())
            GTEST_SKIP() << s.name << " not found";
        for (OdDb::DwgVersion version : {OdDb::vAC15, OdDb::vAC18, OdDb::vAC32}) {
            for (bool binary : {false, true}) {
                SCOPED_TRACE(std::string(s.name) + " as DXF " + std::to_string(int(version)) +
                             (binary ? " binary" : ""));
                std::string text, message;
                ASSERT_EQ(dxf::DxfWriteDatabase(db.get(), version, binary, text, message), eOk) << message;
                EXPECT_EQ(text.find("VX_"), std::string::npos);
                OdDbDatabasePtr back = OdDbDatabase::createObject();
                ASSERT_EQ(dxf::DxfReadDatabase(back.get(), text, message), eOk) << message;
                std::vector<OdDbObjectPtr> held;
                EXPECT_TRUE(vxObjects(back.get(), held).empty());
            }
        }
    }
}

// Each source written in each release and read back: R14 and 2000 hold the source's VX objects under
// their handles with their data to the bit, or, for a source without, one control of no records; the
// releases from 2004 on hold none.
TEST(VxTable, DwgOfEachReleaseHoldsWhatItDefines) {
    for (const Source& s : kSources) {
        OdDbDatabasePtr db = readSource(s.name);
        if (db.isNull())
            GTEST_SKIP() << s.name << " not found";
        std::vector<OdDbObjectPtr> held;
        const auto source = vxObjects(db.get(), held);
        for (OdDb::DwgVersion release : test::kDwgWriteReleases) {
            SCOPED_TRACE(std::string(s.name) + " as " + std::to_string(int(release)));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), release, back));
            std::vector<OdDbObjectPtr> heldBack;
            const auto got = vxObjects(back.get(), heldBack);
            if (release >= OdDb::vAC18) {
                EXPECT_TRUE(got.empty());
                continue;
            }
            // The header names the control.
            std::vector<uint8_t> bytes;
            ASSERT_EQ(odDwgWriteDatabase(db.get(), release, bytes), eOk);
            DwgFile file;
            ASSERT_TRUE(file.read(bytes.data(), bytes.size()).ok());
            const uint64_t control = file.header().getHandle("VX_CONTROL");
            ASSERT_TRUE(got.count(control)) << control;
            EXPECT_EQ(got.at(control)->dwgClassNumber, kVxControl);
            if (source.empty()) {
                ASSERT_EQ(got.size(), 1u);
                const OdDbProxyData* control = got.begin()->second;
                EXPECT_EQ(control->dwgClassNumber, kVxControl);
                EXPECT_GE(got.begin()->first, static_cast<uint64_t>(db->handseed()));
                EXPECT_LT(got.begin()->first, static_cast<uint64_t>(back->handseed()));
                // The count of records, nothing else.
                DwgBitReader data(control->dwgData.data(), control->dwgData.size(), DwgVersion::R2000);
                EXPECT_EQ(data.readBS(), 0);
                EXPECT_EQ(data.position(), control->dwgDataBits);
                EXPECT_TRUE(control->dwgHandles.empty());
                continue;
            }
            ASSERT_EQ(got.size(), source.size());
            for (const auto& [h, kept] : source) {
                SCOPED_TRACE(h);
                ASSERT_TRUE(got.count(h));
                const OdDbProxyData* b = got.at(h);
                EXPECT_EQ(b->dwgClassNumber, kept->dwgClassNumber);
                EXPECT_EQ(b->dwgDataBits, kept->dwgDataBits);
                EXPECT_TRUE(b->dwgData == kept->dwgData);
                ASSERT_EQ(b->dwgHandles.size(), kept->dwgHandles.size());
                for (size_t i = 0; i < kept->dwgHandles.size(); ++i) {
                    EXPECT_EQ(handleOf(b->dwgHandles[i]), handleOf(kept->dwgHandles[i]));
                    EXPECT_EQ(b->dwgHandleCodes[i], kept->dwgHandleCodes[i]);
                }
            }
        }
    }
}

// A drawing whose VX table was erased is written with a control of its own, and nothing in the file
// names the erased objects: not the viewport that was shown through one of the records.
TEST(VxTable, ErasedTableLeavesNoReferenceBehind) {
    OdDbDatabasePtr db = readSource("example_2000.dwg");
    if (db.isNull())
        GTEST_SKIP() << "example_2000.dwg not found";
    std::vector<OdDbObjectPtr> held;
    const auto source = vxObjects(db.get(), held);
    ASSERT_EQ(source.size(), 3u);
    held.clear();
    for (const auto& [h, kept] : source)
        db->getOdDbObjectId(OdDbHandle(h)).openObject(OdDb::kForWrite)->erase();
    for (OdDb::DwgVersion release : {OdDb::vAC14, OdDb::vAC15}) {
        SCOPED_TRACE(int(release));
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), release, back));
        for (const auto& [h, kept] : source)
            EXPECT_TRUE(back->getOdDbObjectId(OdDbHandle(h)).isNull()) << h;
        std::vector<OdDbObjectPtr> heldBack;
        const auto got = vxObjects(back.get(), heldBack);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got.begin()->second->dwgClassNumber, kVxControl);
    }
}

}  // namespace
}  // namespace kit::dwg

#endif
