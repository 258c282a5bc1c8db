// An annotative leader's data for its scale (ACDB_LEADEROBJECTCONTEXTDATA_CLASS) between DWG and DXF as
// its own record: the records of the leader drawings of 2000 and 2018 translate to the groups of the
// 2018 twin, go into every release from R14 to 2018 as that release's record (its version the
// release's), come from the twin's DXF into DWG as the drawing's record, and a DWG saved as DXF and back
// is the DWG it was. ezdxf reads the DXF saves as it reads the twin, and the leader keeps its shape.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbProxyObject.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/tests/KeptGroups.h"
#include "kit/io/dwgw/tests/RunPython.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/testdata/ScratchFolder.h"

namespace kit::dwg {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::KeptEnvironment);

constexpr uint64_t kContext = 0x783;  // the leader's data for its one scale
constexpr uint64_t kLeader = 0x72E;
constexpr uint64_t kScale = 0xB7;
const char* const kClass = "ACDB_LEADEROBJECTCONTEXTDATA_CLASS";

OdDbDatabasePtr readDrawing(const std::string& name) {
    const std::string path = test::drawingsDir() + "/" + name;
    return name.ends_with(".dwg") ? test::readDwg(path) : test::readDxf(path);
}

OdDbObjectPtr objectOf(OdDbDatabase* db, uint64_t handle) {
    return db->getOdDbObjectId(OdDbHandle(handle)).openObject();
}

std::string classOf(const OdDbObject* obj) {
    auto proxy = OdDbProxyObject::cast(obj);
    return proxy.isNull() ? std::string() : proxy->proxyData().originalDxfName.toUtf8();
}

// The version a record of `release` carries: 3 before 2013, 4 from 2013 on.
int64_t versionOf(OdDb::DwgVersion release) {
    return release >= OdDb::vAC27 ? 4 : 3;
}

// The twin's groups with the version (the first group 70) a record of `release` gives.
OdResBufPtr twinGroupsFor(const OdDbObject* twin, OdDb::DwgVersion release) {
    OdResBufPtr groups = odResBufCopyChain(odDbKeptDataOf(twin)->dxfGroups.get());
    for (OdResBuf* rb = groups.get(); rb; rb = rb->next().get())
        if (rb->restype() == 70) {
            rb->setInt16(static_cast<int16_t>(versionOf(release)));
            break;
        }
    return groups;
}

// Two fields of one kind and value (colours by their value word).
bool sameValue(const DwgKeptValue& a, const DwgKeptValue& b) {
    auto same = [&b](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, DwgColor>)
            return v.rgb == std::get<T>(b).rgb;
        else
            return v == std::get<T>(b);
    };
    return a.index() == b.index() && std::visit(same, a);
}

::testing::AssertionResult sameFields(const std::vector<DwgKeptValue>& want,
                                      const std::vector<DwgKeptValue>& got) {
    if (want.size() != got.size())
        return ::testing::AssertionFailure() << got.size() << " fields, not " << want.size();
    for (size_t i = 0; i < want.size(); ++i)
        if (!sameValue(want[i], got[i]))
            return ::testing::AssertionFailure() << "field " << i << " differs";
    return ::testing::AssertionSuccess();
}

using test::sameRecord;

// The leader draws from its own points: they and its extents are the source's.
void expectSameLeader(OdDbDatabase* source, OdDbDatabase* back) {
    auto a = OdDbLeader::cast(objectOf(source, kLeader).get());
    auto b = OdDbLeader::cast(objectOf(back, kLeader).get());
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull()) << "the leader is no leader";
    ASSERT_EQ(a->numVertices(), b->numVertices());
    for (int i = 0; i < a->numVertices(); ++i)
        EXPECT_LT(a->vertexAt(i).distanceTo(b->vertexAt(i)), 1e-12) << "vertex " << i;
    OdGeExtents3d ea, eb;
    ASSERT_EQ(a->getGeomExtents(ea), eOk);
    ASSERT_EQ(b->getGeomExtents(eb), eOk);
    EXPECT_LT(ea.minPoint().distanceTo(eb.minPoint()), 1e-9);
    EXPECT_LT(ea.maxPoint().distanceTo(eb.maxPoint()), 1e-9);
}

// The records of 2000 and 2018 go to DXF as the twin's groups, not as a proxy record: DXF of 2018 gives
// either of them with the twin's very groups, DXF of 2000 (or of the record's own release) with the
// version a record of that release has. Both decode to as many fields as the twin, the one of 2018 to the
// twin's.
TEST(KeptLeaderContext, DwgRecordsTranslateToTheGroupsOfTheTwin) {
    OdDbDatabasePtr twin = readDrawing("entities-2018/Leader.dxf");
    if (!twin)
        GTEST_SKIP() << "the shared drawings are missing";
    OdDbObjectPtr b = objectOf(twin.get(), kContext);
    ASSERT_EQ(classOf(b.get()), kClass);
    std::vector<DwgKeptValue> theirs;
    ASSERT_TRUE(dwgDecodeKeptFields(b.get(), *odDbKeptDataOf(b.get()), theirs));
    for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC32}) {
        const std::string name =
            release == OdDb::vAC15 ? "entities-2000/Leader.dwg" : "entities-2018/Leader.dwg";
        SCOPED_TRACE(name);
        OdDbDatabasePtr dwg = readDrawing(name);
        ASSERT_FALSE(dwg.isNull());
        OdDbObjectPtr a = objectOf(dwg.get(), kContext);
        ASSERT_EQ(classOf(a.get()), kClass);
        const OdDbProxyData& kept = *odDbKeptDataOf(a.get());
        ASSERT_EQ(kept.dwgVersion, release);
        EXPECT_FALSE(odDbKeptGoesAsDxfProxy(a.get()));
        for (OdDb::DwgVersion dxfRelease : {OdDb::kDHL_Unknown, OdDb::vAC15, OdDb::vAC32}) {
            SCOPED_TRACE("DXF " + std::to_string(int(dxfRelease)));
            OdResBufPtr groups = odDbKeptDxfGroups(a.get(), kept, dxfRelease);
            ASSERT_FALSE(groups.isNull());
            const OdDb::DwgVersion stamped = dxfRelease == OdDb::kDHL_Unknown ? release : dxfRelease;
            EXPECT_TRUE(test::sameGroups(twinGroupsFor(b.get(), stamped).get(), groups.get()));
        }
        std::vector<DwgKeptValue> fields;
        ASSERT_TRUE(dwgDecodeKeptFields(a.get(), kept, fields));
        ASSERT_EQ(fields.size(), theirs.size());
        EXPECT_EQ(std::get<uint64_t>(fields[1]), kScale);
        EXPECT_EQ(std::get<int64_t>(fields[2]), 3) << "three points";
        if (release == OdDb::vAC32) {
            EXPECT_TRUE(sameFields(theirs, fields));
        }
    }
}

// From each source (the DWG of 2000 and of 2018, the twin's DXF) into each release, R14 to 2018: the object
// reads back as that release's own record, not a proxy, with the source's fields and the release's version;
// into the release of a drawing whose record holds the same values, it is that record to the bit; and taken
// from there back into the source's release, it is the source's record. The leader keeps its shape.
TEST(KeptLeaderContext, WrittenIntoEachReleaseItIsThatReleasesRecord) {
    struct Source {
        const char* name;
        OdDb::DwgVersion release;  // of the DWG the source is (its twin's for the DXF)
        const char* sameValues;    // the drawing whose record holds the source's values
    };
    const Source sources[] = {{"entities-2000/Leader.dwg", OdDb::vAC15, "entities-2000/Leader.dwg"},
                              {"entities-2018/Leader.dwg", OdDb::vAC32, "entities-2018/Leader.dwg"},
                              {"entities-2018/Leader.dxf", OdDb::vAC32, "entities-2018/Leader.dwg"}};
    const OdDb::DwgVersion targets[] = {OdDb::vAC14, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21,
                                        OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};
    for (const Source& from : sources) {
        OdDbDatabasePtr source = readDrawing(from.name), record = readDrawing(from.sameValues);
        if (!source || !record)
            GTEST_SKIP() << "the shared drawings are missing";
        OdDbObjectPtr a = objectOf(source.get(), kContext);
        std::vector<DwgKeptValue> want;
        ASSERT_TRUE(dwgDecodeKeptFields(a.get(), *odDbKeptDataOf(a.get()), want));
        const OdDbProxyData& sample = *odDbKeptDataOf(objectOf(record.get(), kContext).get());
        for (OdDb::DwgVersion to : targets) {
            SCOPED_TRACE(std::string(from.name) + " as " + std::to_string(int(to)));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(source.get(), to, back));
            OdDbObjectPtr b = objectOf(back.get(), kContext);
            ASSERT_EQ(classOf(b.get()), kClass);
            const OdDbProxyData& kept = *odDbKeptDataOf(b.get());
            ASSERT_EQ(kept.dwgVersion, to) << "read back as the release's own record";
            std::vector<DwgKeptValue> got;
            ASSERT_TRUE(dwgDecodeKeptFields(b.get(), kept, got));
            EXPECT_TRUE(sameFields(want, got));
            OdResBufPtr groups = odDbKeptDxfGroups(b.get(), kept);
            ASSERT_FALSE(groups.isNull());
            const std::vector<test::Group> flat = test::flatten(groups.get());
            ASSERT_GT(flat.size(), 1u);
            EXPECT_EQ(test::text(flat[1]), "70=" + std::to_string(versionOf(to)));
            if (to == from.release) {
                EXPECT_TRUE(sameRecord(sample, kept));
            }
            OdDbDatabasePtr home;
            ASSERT_TRUE(test::writeAndReadBackDwg(back.get(), from.release, home));
            EXPECT_TRUE(sameRecord(sample, *odDbKeptDataOf(objectOf(home.get(), kContext).get())));
            expectSameLeader(source.get(), back.get());
        }
    }
}

// Each drawing saved as DXF (ASCII and binary) of 2000 and of 2018, read back and saved as DWG of its
// release: the record is the drawing's to the bit, and the object went through DXF as its groups.
TEST(KeptLeaderContext, DwgToDxfToDwgIsTheOriginalRecord) {
    for (const char* name : {"entities-2000/Leader.dwg", "entities-2018/Leader.dwg"}) {
        OdDbDatabasePtr dwg = readDrawing(name);
        if (!dwg)
            GTEST_SKIP() << "the shared drawings are missing";
        const OdDbProxyData& original = *odDbKeptDataOf(objectOf(dwg.get(), kContext).get());
        for (OdDb::DwgVersion dxfRelease : {OdDb::vAC15, OdDb::vAC32})
            for (bool binary : {false, true}) {
                SCOPED_TRACE(std::string(name) + " through DXF " + std::to_string(int(dxfRelease)) +
                             (binary ? " binary" : ""));
                std::string text, message;
                ASSERT_EQ(dxf::DxfWriteDatabase(dwg.get(), dxfRelease, binary, text, message), eOk)
                    << message;
                OdDbDatabasePtr viaDxf = OdDbDatabase::createObject();
                ASSERT_EQ(dxf::DxfReadDatabase(viaDxf.get(), text, message), eOk) << message;
                OdDbObjectPtr mid = objectOf(viaDxf.get(), kContext);
                ASSERT_EQ(classOf(mid.get()), kClass) << "not a proxy record";
                EXPECT_EQ(odDbKeptDataOf(mid.get())->dwgVersion, OdDb::kDHL_Unknown)
                    << "read from its groups";
                OdDbDatabasePtr back;
                ASSERT_TRUE(test::writeAndReadBackDwg(viaDxf.get(), dwg->originalFileVersion(), back));
                EXPECT_TRUE(sameRecord(original, *odDbKeptDataOf(objectOf(back.get(), kContext).get())));
                expectSameLeader(dwg.get(), back.get());
            }
    }
}

// Data not of the layout to the bit, or of a version no record of their release has, are no such object
// to translate: they stay whole, a proxy in DXF and in other releases, and their own release takes them
// as they are. So do DXF groups of another version: into DWG they go whole, with the very groups.
TEST(KeptLeaderContext, DataOfAnotherFormStayWhole) {
    OdDbDatabasePtr dwg = readDrawing("entities-2018/Leader.dwg"),
                    old = readDrawing("entities-2000/Leader.dwg");
    if (!dwg || !old)
        GTEST_SKIP() << "the shared drawings are missing";
    OdDbObjectPtr obj = objectOf(dwg.get(), kContext);
    ASSERT_FALSE(odDbKeptGoesAsDxfProxy(obj.get()));
    const OdDbProxyData original = *odDbKeptDataOf(obj.get());
    const OdDbProxyData older = *odDbKeptDataOf(objectOf(old.get(), kContext).get());
    struct Change {
        const char* what;
        void (*apply)(OdDbProxyData& kept, const OdDbProxyData& older);
    };
    const Change changes[] = {
        {"one bit more",
         [](OdDbProxyData& k, const OdDbProxyData&) {
             k.dwgData.push_back(0);
             k.dwgDataBits += 1;
         }},
        {"one byte less",
         [](OdDbProxyData& k, const OdDbProxyData&) {
             k.dwgData.pop_back();
             k.dwgDataBits = k.dwgData.size() * 8;
         }},
        {"a reference more",
         [](OdDbProxyData& k, const OdDbProxyData&) {
             k.dwgHandles.push_back(k.dwgHandles.back());
             k.dwgHandleCodes.push_back(5);
         }},
        {"a soft reference to the scale",
         [](OdDbProxyData& k, const OdDbProxyData&) { k.dwgHandleCodes[0] = 4; }},
        {"the version of 2000 in a record of 2018",
         [](OdDbProxyData& k, const OdDbProxyData& o) {
             k.dwgData = o.dwgData;
             k.dwgDataBits = o.dwgDataBits;
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        OdDbProxyData& kept = *odDbKeptDataOf(obj.get());
        c.apply(kept, older);
        std::vector<DwgKeptValue> fields;
        EXPECT_FALSE(dwgDecodeKeptFields(obj.get(), kept, fields));
        EXPECT_TRUE(odDbKeptGoesAsDxfProxy(obj.get()));
        EXPECT_TRUE(dwgKeptGoesAsProxy(obj.get(), DwgVersion::R2000));
        EXPECT_FALSE(dwgKeptGoesAsProxy(obj.get(), DwgVersion::R2018)) << "its own release takes it as it is";
        kept = original;
    }

    OdDbDatabasePtr dxf = readDrawing("entities-2018/Leader.dxf");
    ASSERT_FALSE(dxf.isNull());
    OdDbObjectPtr fromDxf = objectOf(dxf.get(), kContext);
    OdDbProxyData& groups = *odDbKeptDataOf(fromDxf.get());
    for (OdResBuf* rb = groups.dxfGroups.get(); rb; rb = rb->next().get())
        if (rb->restype() == 70) {
            rb->setInt16(5);
            break;
        }
    std::vector<DwgKeptValue> fields;
    EXPECT_FALSE(dwgDecodeKeptFields(fromDxf.get(), groups, fields));
    const OdResBufPtr want = odResBufCopyChain(groups.dxfGroups.get());
    OdDbDatabasePtr back;
    ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), OdDb::vAC32, back));
    OdDbObjectPtr b = objectOf(back.get(), kContext);
    ASSERT_EQ(classOf(b.get()), kClass);
    EXPECT_EQ(odDbKeptDataOf(b.get())->dwgVersion, OdDb::kDHL_Unknown) << "kept whole";
    EXPECT_TRUE(test::sameGroups(want.get(), odDbKeptDataOf(b.get())->dxfGroups.get()));
}

// Saved as DXF (ASCII and binary) of 2000 and 2018, each drawing passes ezdxf's audit, and ezdxf reads the
// object (not a proxy record) with the twin's tags, its handle, owner and reactors among them; DXF of 2000
// with the version of a record of 2000.
TEST(KeptLeaderContext, SavedAsDxfEzdxfReadsTheTwinsObject) {
    const std::string script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print('errors %d' % len(doc.audit().errors))
o = doc.entitydb[sys.argv[2]]
def shown(v):
    if isinstance(v, float): return '%.12g' % v
    if isinstance(v, (tuple, list)) or hasattr(v, 'x'): return ','.join('%.12g' % c for c in v)
    return str(v)
print(o.dxftype(), ' '.join('%d=%s' % (t.code, shown(t.value)) for s in o.xtags.subclasses for t in s))
)";
    if (!std::filesystem::exists(test::drawingsDir() + "/entities-2018/Leader.dxf"))
        GTEST_SKIP() << "the shared drawings are missing";
    const std::filesystem::path dir = np::test::ScratchFolder("np_kept_leader_context_");
    std::ofstream(dir / "tags.py") << script;
    auto run = [&](const std::string& file) {
        return runPython("import runpy, sys\nsys.argv = ['x', '" + file + "', '783']\nrunpy.run_path('" +
                         (dir / "tags.py").string() + "')\n");
    };
    const std::string twin = run(test::drawingsDir() + "/entities-2018/Leader.dxf");
    if (twin.empty())
        GTEST_SKIP() << "ezdxf is not installed";
    const std::string twinObject = twin.substr(twin.find('\n') + 1);
    ASSERT_EQ(twinObject.rfind(std::string(kClass) + " 0=" + kClass + " 5=783 ", 0), 0u) << twin;
    ASSERT_NE(twinObject.find(" 330=782 100=AcDbObjectContextData 70=4 290=1 "), std::string::npos) << twin;
    for (const char* name : {"entities-2000/Leader.dwg", "entities-2018/Leader.dwg"})
        for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC32})
            for (bool binary : {false, true}) {
                SCOPED_TRACE(std::string(name) + " as " + std::to_string(int(release)) +
                             (binary ? " binary" : ""));
                OdDbDatabasePtr dwg = readDrawing(name);
                ASSERT_FALSE(dwg.isNull());
                std::string text, message;
                ASSERT_EQ(dxf::DxfWriteDatabase(dwg.get(), release, binary, text, message), eOk) << message;
                const auto file = dir / (std::to_string(int(dwg->originalFileVersion())) + "_" +
                                         std::to_string(int(release)) + (binary ? "b" : "") + ".dxf");
                std::ofstream(file, std::ios::binary) << text;
                std::string want = "errors 0\n" + twinObject;
                want.replace(want.find(" 70=4 "), 6, " 70=" + std::to_string(versionOf(release)) + " ");
                EXPECT_EQ(run(file.string()), want);
            }
}

}  // namespace
}  // namespace kit::dwg

#endif
