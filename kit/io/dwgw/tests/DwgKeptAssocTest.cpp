// The objects of the associative framework and the solids' history between DWG and DXF as their own
// records: every release's record in the shared drawings translates to the groups of the drawing's DXF
// twin, goes into each other release as that release's record (the very record of that release's
// drawing, where the two hold the same values), comes from the twin's DXF into DWG as the record, and a
// DWG saved as DXF and back is the DWG it was. ezdxf reads the DXF saves with no audit error.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbProxyObject.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwgw/DwgKeptAssoc.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/tests/KeptGroups.h"
#include "kit/io/dwgw/tests/RunPython.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/testdata/ScratchFolder.h"

namespace kit::dwg {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::KeptEnvironment);

struct Sample {
    const char* name;
    OdDb::DwgVersion release;
};

const Sample kSamples[] = {{"example_r14", OdDb::vAC14},  {"example_2000", OdDb::vAC15},
                           {"example_2004", OdDb::vAC18}, {"example_2007", OdDb::vAC21},
                           {"example_2010", OdDb::vAC24}, {"example_2013", OdDb::vAC27},
                           {"example_2018", OdDb::vAC32}};

// The classes and how many objects of each every sample holds.
const std::map<std::string, int> kClasses = {
    {"DIMASSOC", 8},
    {"ACDBASSOCNETWORK", 2},
    {"ACDBASSOCACTION", 1},
    {"ACDBASSOCDEPENDENCY", 1},
    {"ACDBASSOCGEOMDEPENDENCY", 1},
    {"ACDBASSOCALIGNEDDIMACTIONBODY", 1},
    {"ACDBASSOCOSNAPPOINTREFACTIONPARAM", 1},
    {"ACDBASSOCVERTEXACTIONPARAM", 1},
    {"ACDBASSOCPERSSUBENTMANAGER", 1},
    {"ACDBPERSSUBENTMANAGER", 1},
    {"ACAD_EVALUATION_GRAPH", 1},
    {"ACSH_HISTORY_CLASS", 1},
    {"ACSH_SWEEP_CLASS", 1},
    {"ACDBDETAILVIEWSTYLE", 1},
    {"ACDBSECTIONVIEWSTYLE", 1},
};

// The view styles, whose records of 2018 hold a part older ones do not, and whose DXF of 2000 gives no
// colours (nothing to make a record of).
bool viewStyle(const std::string& cls) {
    return cls == "ACDBDETAILVIEWSTYLE" || cls == "ACDBSECTIONVIEWSTYLE";
}

OdDbDatabasePtr readDrawing(const std::string& name) {
    const std::string path = test::drawingsDir() + "/" + name;
    return name.ends_with(".dwg") ? test::readDwg(path) : test::readDxf(path);
}

std::string classOf(const OdDbObject* obj) {
    auto proxy = OdDbProxyObject::cast(obj);
    return proxy.isNull() ? std::string() : proxy->proxyData().originalDxfName.toUtf8();
}

// The handles of the objects of the classes above, with their class.
std::map<uint64_t, std::string> assocObjects(OdDbDatabase* db) {
    std::map<uint64_t, std::string> out;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (!obj.isNull() && kClasses.count(classOf(obj.get())))
            out[static_cast<uint64_t>(id.getHandle())] = classOf(obj.get());
    });
    return out;
}

OdDbObjectPtr objectOf(OdDbDatabase* db, uint64_t handle) {
    return db->getOdDbObjectId(OdDbHandle(handle)).openObject();
}

// The values as text, each with its kind, to compare and to show.
std::string describe(const std::vector<DwgKeptValue>& values) {
    std::ostringstream out;
    out.precision(17);
    for (const DwgKeptValue& v : values) {
        if (const auto* i = std::get_if<int64_t>(&v))
            out << "i" << *i << " ";
        else if (const auto* d = std::get_if<double>(&v))
            out << "d" << *d << " ";
        else if (const auto* t = std::get_if<std::wstring>(&v))
            out << "t'" << OdString(t->c_str()).toUtf8() << "' ";
        else if (const auto* h = std::get_if<uint64_t>(&v))
            out << "#" << std::hex << *h << std::dec << " ";
        else if (const auto* c = std::get_if<DwgColor>(&v))
            out << "c" << std::hex << c->rgb << std::dec << "/" << c->index << " ";
    }
    return out.str();
}

using test::sameRecord;

// Every record of every sample goes to DXF as the groups of the twin, not as a proxy record, and
// both forms decode to as many values.
TEST(KeptAssoc, DwgRecordsTranslateToTheGroupsOfTheirDxfTwins) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.name);
        // The twin of R14 holds these objects as proxy records: DXF of R14 has no groups for them.
        if (s.release < OdDb::vAC15)
            continue;
        OdDbDatabasePtr dwg = readDrawing(std::string(s.name) + ".dwg");
        OdDbDatabasePtr dxf = readDrawing(std::string(s.name) + ".dxf");
        if (!dwg || !dxf)
            GTEST_SKIP() << "the shared drawings are missing";
        std::map<std::string, int> seen;
        for (const auto& [handle, cls] : assocObjects(dwg.get())) {
            SCOPED_TRACE(cls + " #" + std::to_string(handle));
            ++seen[cls];
            OdDbObjectPtr a = objectOf(dwg.get(), handle), b = objectOf(dxf.get(), handle);
            // DXF files before 2007 have no solids' history: the twins of 2000 and 2004 leave it out.
            if (b.isNull() && s.release <= OdDb::vAC18 &&
                (cls == "ACAD_EVALUATION_GRAPH" || cls == "ACSH_HISTORY_CLASS" || cls == "ACSH_SWEEP_CLASS"))
                continue;
            ASSERT_FALSE(b.isNull());
            EXPECT_EQ(classOf(b.get()), cls);
            if (viewStyle(cls) && s.release == OdDb::vAC15) {
                std::vector<DwgKeptValue> fields;
                EXPECT_FALSE(dwgDecodeKeptFields(b.get(), *odDbKeptDataOf(b.get()), fields)) << "no colours";
                continue;
            }
            test::expectTranslatesToTwin(a.get(), b.get());
        }
        EXPECT_EQ(seen, kClasses);
    }
}

// The classes whose parts carry a version that files up to 2010 and files from 2013 on give apart.
bool versioned(const std::string& cls) {
    return cls == "ACDBASSOCNETWORK" || cls == "ACDBASSOCACTION" || cls == "ACDBASSOCALIGNEDDIMACTIONBODY" ||
           cls == "ACDBASSOCOSNAPPOINTREFACTIONPARAM" || cls == "ACDBASSOCVERTEXACTIONPARAM" ||
           cls == "ACDBASSOCPERSSUBENTMANAGER";
}

// Written into each release, from the DWG of every other release and from the twins' DXF, each object
// reads back as a record of that release (not a proxy record of another): the record that release's
// sample holds, to the bit, where the source holds the same values; else one that decodes to the
// source's values. What a record of the release cannot hold goes whole in a proxy record, reading back
// as the source's data: a part of a version the release does not write, and the class of a persistent
// subentity id the drawings up to 2010 name, which files of 2013 on have no number known for.
TEST(KeptAssoc, WrittenIntoEachReleaseTheyAreThatReleasesRecords) {
    std::map<std::string, OdDbDatabasePtr> records;
    for (const Sample& s : kSamples)
        if (!(records[s.name] = readDrawing(std::string(s.name) + ".dwg")))
            GTEST_SKIP() << "the shared drawings are missing";
    for (const Sample& from : kSamples)
        for (const char* form : {".dwg", ".dxf"}) {
            if (from.release < OdDb::vAC15 && std::string(form) == ".dxf")
                continue;  // proxy records there
            OdDbDatabasePtr source = readDrawing(std::string(from.name) + form);
            ASSERT_FALSE(source.isNull());
            for (const Sample& to : kSamples) {
                SCOPED_TRACE(std::string(from.name) + form + " as " + to.name);
                OdDbDatabasePtr back;
                ASSERT_TRUE(test::writeAndReadBackDwg(source.get(), to.release, back));
                OdDbDatabase* sample = records[to.name].get();
                int bitForBit = 0;
                for (const auto& [handle, cls] : assocObjects(source.get())) {
                    SCOPED_TRACE(cls + " #" + std::to_string(handle));
                    OdDbObjectPtr a = objectOf(source.get(), handle), b = objectOf(back.get(), handle);
                    ASSERT_FALSE(b.isNull());
                    const bool newer = to.release >= OdDb::vAC27;
                    const bool noNumber = handle == 0x396 && newer && from.release <= OdDb::vAC24;
                    if (viewStyle(cls) && from.release == OdDb::vAC15 && std::string(form) == ".dxf") {
                        if (to.release == OdDb::vAC14)
                            EXPECT_EQ(classOf(b.get()), "ACAD_PROXY_OBJECT");
                        else
                            EXPECT_EQ(odDbKeptDataOf(b.get())->dwgVersion, OdDb::kDHL_Unknown) << "kept whole";
                        continue;
                    }
                    const bool whole = noNumber || (versioned(cls) && newer != (from.release >= OdDb::vAC27)) ||
                                       (viewStyle(cls) && (to.release >= OdDb::vAC32) != (from.release >= OdDb::vAC32));
                    // A proxy record of R14 cannot say the release of its data: it stays a proxy record.
                    if (whole && to.release == OdDb::vAC14) {
                        EXPECT_EQ(classOf(b.get()), "ACAD_PROXY_OBJECT");
                        continue;
                    }
                    ASSERT_EQ(classOf(b.get()), cls);
                    const OdDbProxyData& kept = *odDbKeptDataOf(b.get());
                    std::vector<DwgKeptValue> want, got, theirs;
                    ASSERT_TRUE(dwgDecodeKeptFields(a.get(), *odDbKeptDataOf(a.get()), want));
                    if (whole) {
                        EXPECT_EQ(kept.dwgVersion,
                                  std::string(form) == ".dwg" ? from.release : OdDb::kDHL_Unknown)
                            << "kept whole";
                        ASSERT_TRUE(dwgDecodeKeptFields(b.get(), kept, got));
                        EXPECT_EQ(describe(got), describe(want));
                        continue;
                    }
                    EXPECT_EQ(kept.dwgVersion, to.release);
                    ASSERT_TRUE(dwgDecodeKeptFields(b.get(), kept, got));
                    EXPECT_EQ(describe(got), describe(want));
                    OdDbObjectPtr c = objectOf(sample, handle);
                    ASSERT_TRUE(dwgDecodeKeptFields(c.get(), *odDbKeptDataOf(c.get()), theirs));
                    if (describe(theirs) == describe(want)) {
                        EXPECT_TRUE(sameRecord(*odDbKeptDataOf(c.get()), kept));
                        ++bitForBit;
                    }
                }
                // The dimension associations hold the same values in every sample (but for one point, which
                // DXF's text rounds).
                EXPECT_GE(bitForBit, 7);
            }
        }
}

// A drawing saved as DXF and that DXF saved as DWG of the drawing's release: every object's record is
// the one the drawing had, to the bit.
TEST(KeptAssoc, DwgToDxfToDwgIsTheOriginalRecord) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.name);
        OdDbDatabasePtr dwg = readDrawing(std::string(s.name) + ".dwg");
        if (!dwg)
            GTEST_SKIP() << "the shared drawings are missing";
        for (OdDb::DwgVersion dxfRelease : {OdDb::vAC32, OdDb::vAC15}) {
            std::string text, message;
            ASSERT_EQ(dxf::DxfWriteDatabase(dwg.get(), dxfRelease, false, text, message), eOk) << message;
            OdDbDatabasePtr viaDxf = OdDbDatabase::createObject();
            ASSERT_EQ(dxf::DxfReadDatabase(viaDxf.get(), text, message), eOk) << message;
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(viaDxf.get(), s.release, back));
            const auto objects = assocObjects(dwg.get());
            EXPECT_EQ(assocObjects(viaDxf.get()), objects);
            for (const auto& [handle, cls] : objects) {
                SCOPED_TRACE(cls + " #" + std::to_string(handle));
                OdDbObjectPtr mid = objectOf(viaDxf.get(), handle);
                ASSERT_FALSE(mid.isNull());
                EXPECT_EQ(odDbKeptDataOf(mid.get())->dwgVersion, OdDb::kDHL_Unknown)
                    << "read from DXF groups";
                OdDbObjectPtr b = objectOf(back.get(), handle);
                ASSERT_FALSE(b.isNull());
                EXPECT_TRUE(
                    sameRecord(*odDbKeptDataOf(objectOf(dwg.get(), handle).get()), *odDbKeptDataOf(b.get())));
            }
        }
    }
}

// Data that are not the layout to the bit are no such object to translate: they stay whole, in a proxy
// record, in DXF and in other releases.
TEST(KeptAssoc, DataOfAnotherFormStayAWholeProxy) {
    OdDbDatabasePtr dwg = readDrawing("example_2018.dwg");
    if (!dwg)
        GTEST_SKIP() << "the shared drawings are missing";
    struct Change {
        const char* what;
        void (*apply)(OdDbProxyData&);
    };
    const Change changes[] = {
        {"one bit more",
         [](OdDbProxyData& k) {
             k.dwgData.push_back(0);
             k.dwgDataBits += 1;
         }},
        {"one byte less",
         [](OdDbProxyData& k) {
             k.dwgData.pop_back();
             k.dwgDataBits = k.dwgData.size() * 8;
         }},
        {"a reference more",
         [](OdDbProxyData& k) {
             k.dwgHandles.push_back(k.dwgHandles.empty() ? OdDbObjectId() : k.dwgHandles.back());
             k.dwgHandleCodes.push_back(4);
         }},
        {"a reference of another kind",
         [](OdDbProxyData& k) {
             if (!k.dwgHandleCodes.empty())
                 k.dwgHandleCodes.front() = 2;
         }},
    };
    // A dimension association, a network, a dependency, the evaluation graph, the history, the sweep, a
    // section view style.
    for (uint64_t handle : {0x3B4u, 0x38Eu, 0x397u, 0x2E3u, 0x2E4u, 0x2E2u, 0x2B1u}) {
        OdDbObjectPtr obj = objectOf(dwg.get(), handle);
        ASSERT_FALSE(obj.isNull());
        ASSERT_FALSE(odDbKeptGoesAsDxfProxy(obj.get()));
        const OdDbProxyData original = *odDbKeptDataOf(obj.get());
        for (const Change& c : changes) {
            SCOPED_TRACE(classOf(obj.get()) + " with " + c.what);
            OdDbProxyData& kept = *odDbKeptDataOf(obj.get());
            c.apply(kept);
            if (kept.dwgHandleCodes == original.dwgHandleCodes && kept.dwgData == original.dwgData &&
                kept.dwgHandles.size() == original.dwgHandles.size())
                continue;  // no reference to change
            std::vector<DwgKeptValue> fields;
            EXPECT_FALSE(dwgDecodeKeptFields(obj.get(), kept, fields));
            EXPECT_TRUE(odDbKeptGoesAsDxfProxy(obj.get()));
            EXPECT_TRUE(dwgKeptGoesAsProxy(obj.get(), DwgVersion::R2000));
            EXPECT_FALSE(dwgKeptGoesAsProxy(obj.get(), DwgVersion::R2018))
                << "its own release takes it as it is";
            kept = original;
        }
    }
}

// Groups of another order (as another program may write them) are no record to make: the object goes
// into DWG whole in a proxy record and reads back with the very groups.
TEST(KeptAssoc, DxfGroupsOfAnotherOrderGoIntoDwgWhole) {
    OdDbDatabasePtr dxf = readDrawing("example_2018.dxf");
    if (!dxf)
        GTEST_SKIP() << "the shared drawings are missing";
    OdDbObjectPtr obj = objectOf(dxf.get(), 0x2E4);
    ASSERT_FALSE(obj.isNull());
    OdDbProxyData& kept = *odDbKeptDataOf(obj.get());
    // The two trailing flags swapped with the reference before them.
    OdResBuf* g = kept.dxfGroups.get();
    while (g && g->restype() != 360)
        g = g->next().get();
    ASSERT_NE(g, nullptr);
    const OdDbObjectId id = g->getObjectId();
    g->setRestype(280);
    g->setInt16(0);
    OdResBuf* last = g;
    while (last->next())
        last = last->next().get();
    odResBufLink(last, OdResBuf::newRb(360, id));
    const OdResBufPtr groups = odResBufCopyChain(kept.dxfGroups.get());
    std::vector<DwgKeptValue> fields;
    EXPECT_FALSE(dwgDecodeKeptFields(obj.get(), kept, fields));
    OdDbDatabasePtr back;
    ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), OdDb::vAC32, back));
    OdDbObjectPtr b = objectOf(back.get(), 0x2E4);
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(classOf(b.get()), "ACSH_HISTORY_CLASS");
    EXPECT_TRUE(test::sameGroups(groups.get(), odDbKeptDataOf(b.get())->dxfGroups.get()));
}

// A sweep's bit blocks come from DXF by their count of bits, whatever groups carry them (another program
// may split them otherwise, or leave out the byte the CAD program adds after them): the record made is
// the one the twin's own groups make. Groups holding fewer bytes than the bits need are no sweep: it goes
// whole.
TEST(KeptAssoc, SweepBitBlocksComeFromTheirCountWhateverGroupsCarryThem) {
    OdDbDatabasePtr twin = readDrawing("example_2018.dxf"), reference;
    if (!twin)
        GTEST_SKIP() << "the shared drawings are missing";
    ASSERT_TRUE(test::writeAndReadBackDwg(twin.get(), OdDb::vAC32, reference));
    const OdDbProxyData& made = *odDbKeptDataOf(objectOf(reference.get(), 0x2E2).get());
    ASSERT_EQ(made.dwgVersion, OdDb::vAC32);
    struct Change {
        const char* what;
        bool whole;  // still a sweep
        void (*apply)(OdResBuf* firstBlock);
    };
    const Change changes[] = {
        {"split in two groups", true,
         [](OdResBuf* g) {
             const OdBinaryData all = g->getBinaryChunk();
             g->setValue(OdBinaryData(all.begin(), all.begin() + 40));
             g->insert(OdResBuf::newRb(310, OdBinaryData(all.begin() + 40, all.end())).get());
         }},
        {"without the byte after the bits", true,
         [](OdResBuf* g) {
             OdBinaryData all = g->getBinaryChunk();
             all.pop_back();
             g->setValue(all);
         }},
        {"a byte short of the bits", false,
         [](OdResBuf* g) {
             OdBinaryData all = g->getBinaryChunk();
             all.resize(all.size() - 2);
             g->setValue(all);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        OdDbDatabasePtr dxf = readDrawing("example_2018.dxf");
        OdDbObjectPtr obj = objectOf(dxf.get(), 0x2E2);
        ASSERT_EQ(classOf(obj.get()), "ACSH_SWEEP_CLASS");
        OdDbProxyData& kept = *odDbKeptDataOf(obj.get());
        OdResBuf* g = kept.dxfGroups.get();
        while (g && g->restype() != 310)
            g = g->next().get();
        ASSERT_NE(g, nullptr);
        c.apply(g);
        const OdResBufPtr groups = odResBufCopyChain(kept.dxfGroups.get());
        std::vector<DwgKeptValue> fields;
        EXPECT_EQ(dwgDecodeKeptFields(obj.get(), kept, fields), c.whole);
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(dxf.get(), OdDb::vAC32, back));
        OdDbObjectPtr b = objectOf(back.get(), 0x2E2);
        ASSERT_EQ(classOf(b.get()), "ACSH_SWEEP_CLASS");
        if (c.whole)
            EXPECT_TRUE(sameRecord(made, *odDbKeptDataOf(b.get())));
        else
            EXPECT_TRUE(test::sameGroups(groups.get(), odDbKeptDataOf(b.get())->dxfGroups.get()));
    }
}

// Saved as DXF of 2000 and 2018, ezdxf finds the records of each class as often as the drawing has
// them, none in a proxy record, and its audit finds no error.
TEST(KeptAssoc, SavedAsDxfEzdxfReadsTheRecordsOfTheTwin) {
    const std::string script = R"(
import sys, collections, ezdxf
doc = ezdxf.readfile(sys.argv[1])
got = collections.Counter(e.dxftype() for e in doc.objects)
print('errors %d' % len(doc.audit().errors))
print(' '.join('%s=%d' % (k, got[k]) for k in sys.argv[2].split(',')))
)";
    std::string kinds, want;
    for (const auto& [cls, n] : kClasses) {
        kinds += (kinds.empty() ? "" : ",") + cls;
        want += (want.empty() ? "" : " ") + cls + "=" + std::to_string(n);
    }
    const std::filesystem::path dir = np::test::ScratchFolder("np_kept_assoc_");
    std::ofstream(dir / "count.py") << script;
    for (const Sample& s : kSamples)
        for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC32}) {
            SCOPED_TRACE(std::string(s.name) + " as " + std::to_string(int(release)));
            OdDbDatabasePtr dwg = readDrawing(std::string(s.name) + ".dwg");
            if (!dwg)
                GTEST_SKIP() << "the shared drawings are missing";
            std::string text, message;
            ASSERT_EQ(dxf::DxfWriteDatabase(dwg.get(), release, false, text, message), eOk) << message;
            const auto file = dir / (std::string(s.name) + "_" + std::to_string(int(release)) + ".dxf");
            std::ofstream(file, std::ios::binary) << text;
            const std::string seen =
                runPython("import runpy, sys\nsys.argv = ['x', '" + file.string() + "', '" + kinds +
                          "']\nrunpy.run_path('" + (dir / "count.py").string() + "')\n");
            if (seen.empty())
                GTEST_SKIP() << "ezdxf is not installed";
            std::vector<std::string> lines;
            for (size_t at = 0, end; (end = seen.find('\n', at)) != std::string::npos; at = end + 1)
                lines.push_back(seen.substr(at, end - at));
            ASSERT_EQ(lines.size(), 2u) << seen;
            EXPECT_EQ(lines[0], "errors 0");
            EXPECT_EQ(lines[1], want) << "none goes as a proxy record";
        }
}

}  // namespace
}  // namespace kit::dwg

#endif
