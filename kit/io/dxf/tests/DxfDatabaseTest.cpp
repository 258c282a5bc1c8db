/*
 * Checks the DXF reader and writer against the drawing database, with literal snippets for single
 * rules and real drawings for whole files. A typical test reads bytes into a database, writes that
 * in one or more versions and forms, and reads the output again. Two comparisons serve this: a
 * summary of counts and names, which ezdxf can produce as well, and a walk over the objects and
 * fields of two databases. Tests that need ezdxf are skipped where it is not installed. The last
 * test needs no drawing: it hands proxy records built in memory straight to the functions that
 * decode them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/DbText.h"
#include "kit/db/DbVertex.h"
#include "kit/db/ResBufItems.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfFileFormat.h"
#include "kit/io/dxf/DxfFilers.h"
#include "kit/io/dxf/DxfTokenizer.h"
#include "kit/io/dxf/tests/DxfTestFiles.h"
#include "kit/io/dxf/tests/EzdxfReference.h"
#include "kit/runtime/OdError.h"

namespace dxf {
namespace {

// Binary mode keeps CR LF pairs and the bytes of binary DXF as they are. A file that cannot be
// opened gives an empty string rather than an error.
std::string Load(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the database holds, in the shape of the summaries: entity counts of every layout block (the
// layout's name comes from the layout dictionary), and the names of the tables.
TDxfSummary SummarizeDatabase(OdDbDatabase* db) {
    // Names come from the symbol tables and entities from a walk over the block table, so entities
    // inside ordinary block definitions are not counted. The block table must exist; a missing
    // layer, linetype or style table counts as empty.
    TDxfSummary s;
    auto names = [&](OdDbField::Table t, std::set<std::string>& out) {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getSymbolTableId(t).openObject());
        for (const auto& id : table ? table->recordIds() : OdDbObjectIdArray()) {
            OdDbSymbolTableRecordPtr rec = OdDbSymbolTableRecord::cast(id.openObject());
            if (rec && !rec->isErased()) {
                out.insert(rec->getName().toUtf8());
            }
        }
    };
    names(OdDbField::kLayerTable, s.layers);
    names(OdDbField::kLinetypeTable, s.linetypes);
    names(OdDbField::kTextStyleTable, s.styles);
    names(OdDbField::kBlockTable, s.blocks);
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
    for (const auto& id : blocks->recordIds()) {
        OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(id.openObject());
        std::string layout;
        // The order of these tests matters. The model space is known by its id, whatever its
        // layout object is called; next a block takes the name of its layout; a paper space
        // without a layout object falls back to Layout1. A block that passes none of them is an
        // ordinary definition and is skipped.
        if (id == db->getModelSpaceId()) {
            layout = "Model";
        } else if (!btr->getLayoutId().isNull()) {
            layout = db->symbolName(btr->getLayoutId()).toUtf8();
        } else if (id == db->getPaperSpaceId()) {
            layout = "Layout1";
        } else {
            continue;
        }
        // Indexing creates the entry even when the block holds nothing, so an empty layout is
        // still compared as present.
        auto& counts = s.layouts[layout];
        for (const auto& eid : btr->entityIds()) {
            OdDbObjectPtr ent = eid.openObject();
            if (ent && !ent->isErased()) {
                // Counted under the DXF record name and not the kit's class name, because ezdxf's
                // summary has the same keys.
                ++counts[DxfTypeName(ent.get())];
                ++s.entities;
            }
        }
    }
    return s;
}

class DxfDatabase : public ::testing::Test {
protected:
    // The tests that use readFile and writeFile find the DXF format through the registry, so it
    // has to be registered before them. DxfReadDatabase and DxfWriteDatabase are called directly.
    static void SetUpTestSuite() {
        odDbInitializeClasses();
        odRegisterDxfFormat();
    }
    // Null after a failed read, whose message is then already recorded as a test failure; callers
    // stop on the pointer with ASSERT_TRUE.
    static OdDbDatabasePtr Read(std::string_view data) {
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        std::string message;
        OdResult res = DxfReadDatabase(db.get(), data, message);
        EXPECT_EQ(res, eOk) << message;
        return res == eOk ? db : OdDbDatabasePtr();
    }
};

// Layouts and text styles must agree exactly. For layers, linetypes and blocks the reference first
// passes through WithoutEzdxfAdditions, together with our names and the file's version. Only the
// reference is adjusted this way, never our own sets.
void ExpectSameAsEzdxf(const TDxfSummary& ours, const TDxfSummary& ref, EDxfVersion version,
                       const std::string& what) {
    EXPECT_EQ(ours.layouts, ref.layouts) << what;
    EXPECT_EQ(ours.layers, test::WithoutEzdxfAdditions(ref.layers, ours.layers, version)) << what;
    EXPECT_EQ(ours.linetypes, test::WithoutEzdxfAdditions(ref.linetypes, ours.linetypes, version)) << what;
    EXPECT_EQ(ours.styles, ref.styles) << what;
    EXPECT_EQ(ours.blocks, test::WithoutEzdxfAdditions(ref.blocks, ours.blocks, version)) << what;
}

// R12 files give blocks no handles: references to them compare by name there.
bool SameId(const OdDbObjectId& a, const OdDbObjectId& b, bool byName) {
    // Names are tried only when both ids know their database, and a nameless first record falls
    // back to handles. With byName, a block held as 1F in one database and as 2A in the other
    // counts as the same if the two records share a name.
    if (byName && a.database() && b.database()) {
        OdString na = a.database()->symbolName(a);
        if (!na.isEmpty()) {
            return na == b.database()->symbolName(b);
        }
    }
    return a.getHandle() == b.getHandle();
}

bool SameValue(const OdDbFieldValue& a, const OdDbFieldValue& b, bool byName = false) {
    // Values of different kinds never compare equal, so an integer 1 is not taken for true. The
    // std::get calls below rely on this check, since they throw when the kind is another.
    if (a.index() != b.index()) {
        return false;
    }
    if (auto* d = std::get_if<double>(&a)) {
        double e = std::get<double>(b);
        // The allowed gap grows with the numbers: for 1000 it is 1e-12, for 1 it is 1e-15, about
        // four steps of a double. The tiny constant adds slack only right next to zero. A NaN
        // makes the comparison false, so it does not even equal itself.
        return std::fabs(*d - e) <= 1e-15 * std::max(std::fabs(*d), std::fabs(e)) + 1e-300;
    }
    if (auto* p = std::get_if<OdGePoint3d>(&a)) {
        const OdGePoint3d& q = std::get<OdGePoint3d>(b);
        return SameValue(p->x, q.x) && SameValue(p->y, q.y) && SameValue(p->z, q.z);
    }
    if (auto* id = std::get_if<OdDbObjectId>(&a)) {
        // Only references look at byName; the coordinates above are compared without it, as it
        // means nothing for numbers.
        return SameId(*id, std::get<OdDbObjectId>(b), byName);
    }
    return a == b;
}

// Every object of `a` is in `b` under the same handle, of the same class, with the same field values
// (references compared by handle) and, for proxies, the same kept groups.
void ExpectSameDatabase(OdDbDatabase* a, OdDbDatabase* b, const std::string& what) {
    // The walk goes one way: an object that only `b` has goes unnoticed. An ASSERT inside the
    // callback leaves just the callback, so a broken object ends its own comparison and the walk
    // goes on with the next one.
    int compared = 0;
    const bool r12 = a->originalFileVersion() <= OdDb::vAC09;
    a->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr x = id.openObject();
        if (!x || x->isErased()) {
            return;
        }
        if (r12 && (!OdDbBlockTableRecord::cast(x).isNull() || !OdDbSymbolTable::cast(x).isNull() ||
                    !OdDbBlockBegin::cast(x).isNull() || !OdDbBlockEnd::cast(x).isNull())) {
            return;  // R12 files have no handles for these; every read makes them anew
        }
        OdDbObjectPtr y = b->getOdDbObjectId(id.getHandle()).openObject();
        ASSERT_TRUE(y) << what << ": no object " << id.getHandle().ascii().toUtf8() << " ("
                       << x->isA()->name().toUtf8() << ")";
        ASSERT_EQ(x->isA()->name(), y->isA()->name()) << what;
        // The counts have to agree before the loop, which uses the rows of `x` to index both
        // objects.
        ASSERT_EQ(x->numFields(), y->numFields());
        for (unsigned row = 0; row < x->numFields(); ++row) {
            // Dimensions are written with their block marked as their own (group 70 bit 32), as every
            // version since R13 files them; an R12 file may lack that bit.
            if (r12 && x->isA()->name().toUtf8().ends_with("Dimension") &&
                std::string_view(x->fieldDef(row).name) == "flags" &&
                (x->fieldInt(row) ^ y->fieldInt(row)) == 2) {
                // The exclusive or equals 2 only when that single bit differs. Flags 0 against 2
                // are let through; 0 against 3 differ in two bits, go on to the comparison below
                // and fail there.
                continue;
            }
            EXPECT_TRUE(SameValue(x->getField(row), y->getField(row), r12))
                << what << ": " << x->isA()->name().toUtf8() << " " << id.getHandle().ascii().toUtf8()
                << " field " << x->fieldDef(row).name;
        }
        // Both pointers stay null unless the object is a proxy. The cast of `y` is used without a
        // check because the class names were asserted equal above.
        const OdDbProxyData* px = nullptr;
        const OdDbProxyData* py = nullptr;
        if (auto pe = OdDbProxyEntity::cast(x)) {
            px = &pe->proxyData();
            py = &OdDbProxyEntity::cast(y)->proxyData();
        } else if (auto po = OdDbProxyObject::cast(x)) {
            px = &po->proxyData();
            py = &OdDbProxyObject::cast(y)->proxyData();
        }
        if (px) {
            EXPECT_EQ(px->originalDxfName, py->originalDxfName) << what;
            const OdResBuf* r = px->dxfGroups.get();
            const OdResBuf* s = py->dxfGroups.get();
            // Walks both chains in step and compares group codes only, not their values. It stops
            // at the end of the shorter chain, so the check after it, that both ran out together,
            // is what finds a missing or extra group at the tail.
            for (; r && s; r = r->next().get(), s = s->next().get()) {
                ASSERT_EQ(r->restype(), s->restype()) << what << " " << px->originalDxfName.toUtf8();
            }
            EXPECT_TRUE(!r && !s) << what << ": kept groups differ in length for "
                                  << px->originalDxfName.toUtf8() << " " << id.getHandle().ascii().toUtf8();
        }
        ++compared;
    });
    // Without this, a source database with nothing to compare would pass as equal to anything.
    EXPECT_GT(compared, 0) << what;
}

TEST_F(DxfDatabase, RealFilesGiveTheLayoutsAndTablesEzdxfSees) {
    auto files = test::RealDxfFiles();
    NP_REQUIRE_DXF_FILES(files);
    if (!test::HaveEzdxf()) {
        GTEST_SKIP() << "ezdxf is not installed";
    }
    for (const auto& path : files) {
        // The file is read as a document first, since its Version() is needed to adjust the
        // reference; the database is then filled from that same document.
        CDxfDocument doc;
        TDxfError error;
        ASSERT_TRUE(doc.ReadFile(path.string(), error)) << error.message;
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        std::string message;
        ASSERT_EQ(DxfReadDatabase(db.get(), doc, message), eOk) << path << ": " << message;
        bool ok = false;
        TDxfSummary ref = test::EzdxfSummary(path.string(), ok);
        ASSERT_TRUE(ok);
        ExpectSameAsEzdxf(SummarizeDatabase(db.get()), ref, doc.Version(), path.filename().string());
    }
}

// One write to try: a drawing by its file name and the version to write it in.
struct TWriteCase {
    std::string file;
    OdDb::DwgVersion version;
};

TEST_F(DxfDatabase, WrittenFilesLoadInEzdxfAndReadBackTheSame) {
    auto files = test::RealDxfFiles();
    NP_REQUIRE_DXF_FILES(files);
    if (!test::HaveEzdxf()) {
        GTEST_SKIP() << "ezdxf is not installed";
    }
    // Every version we write from the newest drawing, and every drawing in its own version.
    std::vector<TWriteCase> cases;
    // Six versions from one drawing. The loop after this adds each real drawing in its own
    // version, which is the case where objects are also compared field by field.
    for (OdDb::DwgVersion v :
         {OdDb::vAC09, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC24, OdDb::vAC27}) {
        cases.push_back({"example_2018.dxf", v});
    }
    for (const auto& path : files) {
        CDxfDocument doc;
        TDxfError error;
        ASSERT_TRUE(doc.ReadFile(path.string(), error));
        cases.push_back({path.filename().string(), DxfToDwgVersion(doc.Version())});
    }
    auto dir = std::filesystem::temp_directory_path() / ("kit_dxf_db_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& c : cases) {
        // Read anew for each case, so every case starts from the state of the file and not from
        // what an earlier write may have left.
        OdDbDatabasePtr source = Read(Load(test::DrawingsDir() / c.file));
        ASSERT_TRUE(source) << c.file;
        SCOPED_TRACE(c.file);
        TDxfSummary before = SummarizeDatabase(source.get());
        EDxfVersion target;
        // Not every version value has a DXF counterpart, so the conversion reports success apart
        // from its result. The names and the ezdxf comparison below need the DXF version.
        ASSERT_TRUE(DxfFromDwgVersion(c.version, target));
        for (bool binary : {false, true}) {
            std::string what = c.file + " as " + DxfVersionName(target) + (binary ? " binary" : " ascii");
            std::string data;
            std::string message;
            ASSERT_EQ(DxfWriteDatabase(source.get(), c.version, binary, data, message), eOk)
                << what << message;
            auto out = dir / "out.dxf";
            // The stream is a temporary that closes at the end of this statement, so the file is
            // complete before ezdxf opens it.
            std::ofstream(out, std::ios::binary | std::ios::trunc)
                .write(data.data(), std::streamsize(data.size()));
            bool ok = false;
            TDxfSummary ref = test::EzdxfSummary(out.string(), ok);
            ASSERT_TRUE(ok) << "ezdxf cannot read " << what;
            OdDbDatabasePtr back = Read(data);
            ASSERT_TRUE(back) << what;
            TDxfSummary after = SummarizeDatabase(back.get());
            // ezdxf sees what we read back; both see what was written.
            ExpectSameAsEzdxf(after, ref, target, what);
            if (target != EDxfVersion::kR12) {
                EXPECT_EQ(after.layouts, before.layouts) << what;
                EXPECT_EQ(after.layers, before.layers) << what;
                EXPECT_EQ(after.blocks, before.blocks) << what;
            } else {
                // An R12 file takes other entities in place of those its readers do not know, so
                // counts by type cannot be held against the source. What can still be asked is a
                // model space that is not empty and an unchanged set of layers.
                EXPECT_FALSE(after.layouts["Model"].empty()) << what;
                EXPECT_EQ(after.layers, before.layers) << what;
            }
            // Equality field by field is asked only of a drawing written in the version it came
            // from, since another version may have to store things differently.
            if (c.version == source->originalFileVersion()) {
                ExpectSameDatabase(source.get(), back.get(), what);
            }
        }
    }
    std::filesystem::remove_all(dir);
}

TEST_F(DxfDatabase, BrokenFilesGiveTheKitErrorNamingTheLine) {
    struct TCase {
        const char* name;
        std::string data;
        OdResult code;
        const char* where;
    };
    const TCase cases[] = {
        {"bad group code", "0\nSECTION\n2\nENTITIES\n0\nLINE\nabc\n0\n0\nENDSEC\n0\nEOF\n", eInvalidDxfCode,
         "line 7"},
        {"truncated", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n", eEndOfFile, "line 9"},
        {"bad number", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1.x\n0\nENDSEC\n0\nEOF\n", eDxfReadError,
         "line 8"},
        {"record outside a table", "0\nSECTION\n2\nTABLES\n0\nLAYER\n2\nX\n0\nENDSEC\n0\nEOF\n",
         eBadDxfSequence, "line 5"},
    };
    auto dir = std::filesystem::temp_directory_path() / ("kit_dxf_err_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& c : cases) {
        auto path = dir / "broken.dxf";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.data;
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        // Broken DXF content surfaces as an OdError thrown by readFile, so a plain return counts
        // as a failure here, even one that carries an error code.
        try {
            OdResult res = db->readFile(OdString::fromUtf8(path.string()));
            ADD_FAILURE() << c.name << ": read gave " << res << " without an error";
        } catch (const OdError& e) {
            EXPECT_EQ(e.code(), c.code) << c.name;
            EXPECT_NE(e.description().toUtf8().find(c.where), std::string::npos)
                << c.name << ": " << e.description().toUtf8();
        }
    }
    // Not a drawing at all: the registry finds no format.
    auto path = dir / "text.dxf";
    // Unlike the cases above, a file that no registered format recognises ends in a returned code
    // and not in an exception.
    std::ofstream(path) << "just some text\n";
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    EXPECT_EQ(db->readFile(OdString::fromUtf8(path.string())), eNotADrawingFile);
    std::filesystem::remove_all(dir);
}

TEST_F(DxfDatabase, RegisteredFormatsWriteAndReadBothForms) {
    auto files = test::RealDxfFiles();
    NP_REQUIRE_DXF_FILES(files);
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    ASSERT_EQ(db->readFile(OdString::fromUtf8((test::DrawingsDir() / "sample_2018.dxf").string())), eOk);
    TDxfSummary before = SummarizeDatabase(db.get());
    auto dir = std::filesystem::temp_directory_path() / ("kit_dxf_reg_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct TCase {
        OdDb::SaveType type;
        OdDb::DwgVersion version;
        bool binary;
    };
    // The save type picks the form, kDxf for text and kDxb for binary, independently of the
    // version; the last case is R12 in binary.
    for (const TCase& c : {TCase{OdDb::kDxf, OdDb::vAC24, false}, TCase{OdDb::kDxb, OdDb::vAC18, true},
                           TCase{OdDb::kDxb, OdDb::vAC09, true}}) {
        auto path = dir / "out.dxf";
        ASSERT_EQ(db->writeFile(OdString::fromUtf8(path.string()), c.type, c.version), eOk) << c.version;
        std::string bytes = Load(path);
        // The sentinel at the start tells the binary form from text, so it must be there exactly
        // when the binary type was asked for.
        EXPECT_EQ(bytes.starts_with(kDxfBinarySentinel), c.binary);
        OdDbDatabasePtr back = odDbCreateDatabase(false);
        ASSERT_EQ(back->readFile(OdString::fromUtf8(path.string())), eOk);
        EXPECT_EQ(back->originalFileVersion(), c.version);
        // R12 is left out, as its files may hold other entity types than the drawing had.
        if (c.version != OdDb::vAC09) {
            EXPECT_EQ(SummarizeDatabase(back.get()).layouts, before.layouts) << c.version;
        }
    }
    // Versions DXF has no layout of its own for are refused before anything is written.
    EXPECT_NE(db->writeFile(OdString::fromUtf8((dir / "x.dxf").string()), OdDb::kDxf, OdDb::kDHL_Unknown),
              eOk);
    // A file here, even an empty one, would mean that the target was opened before the version was
    // looked at.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.dxf"));
    std::filesystem::remove_all(dir);
}

TEST_F(DxfDatabase, ANewDrawingSavedAsDxfLoadsInEzdxf) {
    if (!test::HaveEzdxf()) {
        GTEST_SKIP() << "ezdxf is not installed";
    }
    // A drawing made by the kit itself (not read from a file) carries the records a new drawing needs,
    // among them the display style that other readers parse field by field.
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    auto dir = std::filesystem::temp_directory_path() / ("kit_dxf_new_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (OdDb::DwgVersion version : {OdDb::vAC32, OdDb::vAC24, OdDb::vAC15}) {
        auto path = dir / ("new_" + std::to_string(int(version)) + ".dxf");
        ASSERT_EQ(db->writeFile(OdString::fromUtf8(path.string()), OdDb::kDxf, version), eOk) << version;
        bool ok = false;
        TDxfSummary ref = test::EzdxfSummary(path.string(), ok);
        EXPECT_TRUE(ok) << "ezdxf could not read our new drawing written as " << version;
        // Counting the key shows whether ezdxf saw the layout at all; indexing would create an
        // empty Model entry and hide its absence.
        EXPECT_EQ(ref.layouts.count("Model"), 1u) << version;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(DxfDatabase, WhatWeReadWeCanWriteAndReadAgain) {
    // A block record without a name (found by fuzzing): read, it must not make our output unreadable.
    std::string data =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\n"
        "BLOCK_RECORD\n5\n1\n70\n1\n0\nBLOCK_RECORD\n5\n1F\n100\nAcDbSymbolTableRecord\n100\n"
        "AcDbBlockTableRecord\n2\n\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n20\n100\n"
        "AcDbEntity\n8\n0\n100\nAcDbLine\n10\n1.0\n20\n2.0\n30\n0.0\n11\n3.0\n21\n4.0\n31\n0.0\n0\nENDSEC\n"
        "0\nEOF\n";
    OdDbDatabasePtr db = Read(data);
    ASSERT_TRUE(db);
    for (OdDb::DwgVersion v : {OdDb::vAC09, OdDb::vAC15, OdDb::vAC32}) {
        for (bool binary : {false, true}) {
            std::string out;
            std::string message;
            ASSERT_EQ(DxfWriteDatabase(db.get(), v, binary, out, message), eOk) << message;
            OdDbDatabasePtr back = Read(out);
            ASSERT_TRUE(back) << v;
            // The one LINE of the ENTITIES section must still be the model space's one line after
            // each of the six round trips, three versions in two forms.
            EXPECT_EQ(SummarizeDatabase(back.get()).layouts["Model"]["LINE"], 1) << v;
        }
    }
}

TEST_F(DxfDatabase, TextFollowsTheCodePageOfTheVersionWritten) {
    // A GBK file of 2000 with a Chinese layer name.
    std::string gbk = "\xCD\xBC\xB2\xE3";  // 图层
    std::string data =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_936\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n5\n2\n70\n1\n0\nLAYER\n5\n10\n100\n"
        "AcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\n" +
        gbk + "\n70\n0\n62\n7\n6\nContinuous\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    OdDbDatabasePtr db = Read(data);
    ASSERT_TRUE(db);
    EXPECT_FALSE(db->symbolIdByName(OdDbField::kLayerTable, OdString(L"图层")).isNull());
    // One version to write and the bytes the layer name must have in that file.
    struct TCase {
        OdDb::DwgVersion version;
        std::string bytes;
    };
    // The AC15 and AC09 files hold text in the drawing's code page, so the name takes the four GBK
    // bytes. The AC32 file holds UTF-8, where the same two characters take six.
    for (const TCase& c : {TCase{OdDb::vAC15, gbk}, TCase{OdDb::vAC32, "图层"}, TCase{OdDb::vAC09, gbk}}) {
        std::string out;
        std::string message;
        ASSERT_EQ(DxfWriteDatabase(db.get(), c.version, false, out, message), eOk) << message;
        // The line ends around the name make it match a whole value, not a part of a longer one.
        EXPECT_NE(out.find("\n" + c.bytes + "\r\n"), std::string::npos) << c.version;
        OdDbDatabasePtr back = Read(out);
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->symbolIdByName(OdDbField::kLayerTable, OdString(L"图层")).isNull()) << c.version;
    }
    // A code page without those characters keeps them as escapes.
    db->setDWGCODEPAGE(L"ANSI_1252");
    std::string out;
    std::string message;
    ASSERT_EQ(DxfWriteDatabase(db.get(), OdDb::vAC15, false, out, message), eOk);
    // Each escape is the code point of a character in hexadecimal, 56FE and 5C42 for the two of
    // this name. The read that follows has to turn them back, or the layer would exist only under
    // its escaped spelling.
    EXPECT_NE(out.find("\\U+56FE\\U+5C42"), std::string::npos);
    OdDbDatabasePtr back = Read(out);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->symbolIdByName(OdDbField::kLayerTable, OdString(L"图层")).isNull());
}

// A caret and control characters in a text take the caret form in every release and both forms ("^ " a
// caret, whatever follows it; "^I" a tab, "^J" a line feed), and read back as they were.
TEST_F(DxfDatabase, CaretsAndControlCharactersReadBackInEveryForm) {
    // The value after group 1 decodes to caret, A, caret, tab, caret, line feed, caret, end,
    // caret. Its last pair ends in a blank, so anything that trims trailing blanks on the way
    // would lose the final caret.
    const std::string data =
        "0\nSECTION\n2\nENTITIES\n0\nTEXT\n5\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n1\n20\n2\n30\n0\n40\n"
        "2.5\n1\n^ A^ ^I^ ^J^ end^ \n0\nENDSEC\n0\nEOF\n";
    OdDbDatabasePtr db = Read(data);
    ASSERT_TRUE(db);
    // A missing entity gives a placeholder string, so it fails the comparison with a readable
    // value instead of being dereferenced.
    auto textOf = [](OdDbDatabase* d) {
        OdDbTextPtr t = OdDbText::cast(d->getOdDbObjectId(OdDbHandle(0x2A)).openObject().get());
        return t.isNull() ? std::string("(no text)") : t->textString().toUtf8();
    };
    const std::string text = "^A^\t^\n^end^";
    ASSERT_EQ(textOf(db.get()), text);
    for (OdDb::DwgVersion version : {OdDb::vAC09, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC24, OdDb::vAC27,
                                     OdDb::vAC32}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::to_string(int(version)) + (binary ? " binary" : " ascii"));
            std::string out, message;
            ASSERT_EQ(DxfWriteDatabase(db.get(), version, binary, out, message), eOk) << message;
            // This search works for the binary form too, as text values stand there as plain
            // bytes. It shows that the writer encodes the carets and does not merely depend on a
            // lenient reader.
            EXPECT_NE(out.find("^ A^ ^I^ ^J^ end^ "), std::string::npos);
            OdDbDatabasePtr back = Read(out);
            ASSERT_TRUE(back);
            EXPECT_EQ(textOf(back.get()), text);
        }
    }
}

TEST_F(DxfDatabase, UnknownTypesSurviveWithTheirClassRecords) {
    // An object and an entity of an application's classes, with references and extended data.
    std::string data =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n9\n$HANDSEED\n5\n100\n0\nENDSEC\n"
        "0\nSECTION\n2\nCLASSES\n0\nCLASS\n1\nMYOBJ\n2\nAcMyObject\n3\nMyApp\n90\n1\n91\n1\n280\n0\n281\n0\n"
        "0\nCLASS\n1\nMYENT\n2\nAcMyEntity\n3\nMyApp\n90\n3\n91\n1\n280\n0\n281\n1\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nAPPID\n5\n9\n70\n1\n0\nAPPID\n5\n12\n100\nAcDbSymbolTableRecord"
        "\n"
        "100\nAcDbRegAppTableRecord\n2\nMYAPP\n70\n0\n0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nMYENT\n5\n40\n100\nAcDbEntity\n8\n0\n100\nAcMyEntity\n10\n1.5\n20\n2."
        "5\n30\n0.0\n"
        "340\n41\n1\nlabel\n1001\nMYAPP\n1000\nnote\n1040\n2.0\n0\nENDSEC\n"
        "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n100\nAcDbDictionary\n3\nMY\n350\n41\n"
        "0\nMYOBJ\n5\n41\n330\nC\n100\nAcMyObject\n90\n7\n330\n40\n0\nENDSEC\n0\nEOF\n";
    OdDbDatabasePtr db = Read(data);
    ASSERT_TRUE(db);
    // Run on the first read and again on each database read back, so the same demands hold before
    // and after writing; `what` tells which of them failed.
    auto check = [](OdDbDatabase* d, const std::string& what) {
        OdDbProxyEntityPtr ent = OdDbProxyEntity::cast(d->getOdDbObjectId(OdDbHandle(0x40)).openObject());
        ASSERT_TRUE(ent) << what;
        EXPECT_EQ(ent->originalDxfName(), L"MYENT") << what;
        EXPECT_EQ(ent->originalClassName(), L"AcMyEntity") << what;
        EXPECT_EQ(ent->proxyData().applicationName, L"MyApp") << what;
        EXPECT_FALSE(ent->xData(L"MYAPP").isNull()) << what;
        int n = 0;
        // The entity refers to object 41, whose record stands later in the file, in OBJECTS. The
        // reference must still end at that handle, so it has to work for an object not yet read
        // when its handle is met.
        for (const OdResBuf* p = ent->proxyData().dxfGroups.get(); p; p = p->next().get()) {
            if (p->restype() == 340) {
                EXPECT_EQ(p->getObjectId().getHandle(), OdDbHandle(0x41)) << what;
            }
            ++n;
        }
        // Three of the six are the point, kept as separate groups 10, 20 and 30; the marker, the
        // reference 340 and the label make up the rest. The extended data from group 1001 on is
        // not among them and is checked through xData above.
        EXPECT_EQ(n, 6) << what;  // marker, point, reference, text
        OdDbProxyObjectPtr obj = OdDbProxyObject::cast(d->getOdDbObjectId(OdDbHandle(0x41)).openObject());
        ASSERT_TRUE(obj) << what;
        EXPECT_EQ(obj->ownerId().getHandle(), OdDbHandle(0xC)) << what;
        // The 1 comes from group 90 of the MYOBJ class record, not from the object's own groups,
        // so this fails if objects are not tied to the class record of their type.
        EXPECT_EQ(obj->proxyData().proxyFlags, 1) << what;
    };
    check(db.get(), "read");
    for (bool binary : {false, true}) {
        std::string out;
        std::string message;
        ASSERT_EQ(DxfWriteDatabase(db.get(), OdDb::vAC32, binary, out, message), eOk) << message;
        if (!binary) {
            EXPECT_NE(out.find("MYENT\r\n  2\r\nAcMyEntity\r\n  3\r\nMyApp"), std::string::npos);
        }
        OdDbDatabasePtr back = Read(out);
        ASSERT_TRUE(back);
        check(back.get(), binary ? "binary" : "ascii");
    }
}

// The header variables of a document by name ("$ACADVER"), each with the groups after its 9-group.
std::map<std::string, std::vector<TDxfGroup>> HeaderVariables(const CDxfDocument& doc) {
    // A document without a HEADER section, or with an empty one, gives an empty map. The variables
    // are read from the section's first record alone, since they are told apart by groups of code
    // 9 and not by records of their own.
    std::map<std::string, std::vector<TDxfGroup>> vars;
    const TDxfSection* header = doc.FindSection("HEADER");
    if (!header || header->records.empty()) {
        return vars;
    }
    std::vector<TDxfGroup>* current = nullptr;
    for (const auto& g : header->records.front().groups) {
        if (g.code == 9) {
            // The pointer stays good while more names are inserted, because std::map does not move
            // its elements. Groups before the first 9 belong to no variable and are dropped; a
            // name that occurs twice gathers the groups of both places.
            current = &vars[g.text];
        } else if (current) {
            current->push_back(g);
        }
    }
    return vars;
}

std::string ThumbnailBytes(const CDxfDocument& doc) {
    // Joins the chunks of group 310 in file order, so a writer may split the picture differently
    // and still compare equal. Without the section, or without such groups, the result is empty,
    // which the test takes as no picture.
    std::string bytes;
    if (const TDxfSection* s = doc.FindSection("THUMBNAILIMAGE")) {
        for (const auto& r : s->records) {
            for (const auto& g : r.groups) {
                if (g.code == 310) {
                    bytes += g.text;
                }
            }
        }
    }
    return bytes;
}

// A drawing written back in the version it was read from keeps every header variable of the file
// (those the kit does not model with their groups as read) and its preview picture.
TEST_F(DxfDatabase, HeaderVariablesAndThumbnailSurviveWritingBack) {
    auto files = test::RealDxfFiles();
    NP_REQUIRE_DXF_FILES(files);
    // These count the pictures and the unmodelled variables that the drawings really offered. Both
    // must end above zero, or the test would pass on drawings that have neither.
    int pictures = 0;
    int kept = 0;
    for (const auto& path : files) {
        CDxfDocument source;
        TDxfError error;
        ASSERT_TRUE(source.ReadFile(path.string(), error)) << error.message;
        OdDbDatabasePtr db = Read(Load(path));
        ASSERT_TRUE(db) << path;
        const auto sourceVars = HeaderVariables(source);
        const std::string picture = ThumbnailBytes(source);
        pictures += picture.empty() ? 0 : 1;
        for (bool binary : {false, true}) {
            const std::string what = path.filename().string() + (binary ? " binary" : " ascii");
            std::string data;
            std::string message;
            ASSERT_EQ(DxfWriteDatabase(db.get(), db->originalFileVersion(), binary, data, message), eOk)
                << what << ": " << message;
            CDxfDocument written;
            ASSERT_TRUE(written.Read(data, error)) << what << ": " << error.message;
            const auto writtenVars = HeaderVariables(written);
            for (const auto& [name, groups] : sourceVars) {
                auto it = writtenVars.find(name);
                ASSERT_NE(it, writtenVars.end()) << what << ": " << name << " was lost";
                // Each variable of the source must be present in the output. Its groups are
                // compared only if the kit has no system variable of that name, looked up without
                // the leading dollar sign, and it is not one of the four named here, whose values
                // may rightly differ, such as the next free handle.
                if (!db->hasSysVar(OdString::fromUtf8(name.substr(1))) && name != "$HANDSEED" &&
                    name != "$ACADVER" && name != "$ACADMAINTVER" && name != "$DWGCODEPAGE") {
                    EXPECT_EQ(it->second, groups) << what << ": " << name;
                    ++kept;
                }
            }
            EXPECT_EQ(ThumbnailBytes(written), picture) << what;
        }
    }
    EXPECT_GT(pictures, 0) << "no drawing with a preview picture to check";
    EXPECT_GT(kept, 0) << "no drawing with a header variable the kit does not model";
}

// Two records of a file with one handle: the first keeps it, the later one takes a handle above every
// handle of the file, and both are loaded.
TEST_F(DxfDatabase, DuplicateHandlesGiveTheLaterObjectANewOne) {
    std::string data = "0\nSECTION\n2\nENTITIES\n";
    // Appends one LINE with the given handle and start x. The x tells the records apart once their
    // handles no longer can.
    auto line = [&](const char* handle, const char* x) {
        data += std::string("0\nLINE\n5\n") + handle + "\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n" + x +
                "\n20\n0\n30\n0\n11\n9\n21\n9\n31\n0\n";
    };
    line("2A", "1");
    line("2A", "2");
    line("30", "3");
    data += "0\nENDSEC\n0\nEOF\n";
    OdDbDatabasePtr db = Read(data);
    ASSERT_TRUE(db);
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    ASSERT_TRUE(ms);
    // Filled in the order of the model space, which must be the order of the file for the checks
    // by index below.
    std::vector<std::pair<std::uint64_t, double>> lines;  // handle, start x
    for (const auto& id : ms->entityIds()) {
        OdDbLinePtr l = OdDbLine::cast(id.openObject());
        ASSERT_TRUE(l);
        lines.emplace_back(id.getHandle().value(), l->startPoint().x);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::make_pair(std::uint64_t(0x2A), 1.0));
    EXPECT_EQ(lines[2], std::make_pair(std::uint64_t(0x30), 3.0));
    // The largest handle of the file is 30, on a record that follows the duplicate. A reader that
    // looked only at the handles met so far could give out 2B, which this check refuses.
    EXPECT_GT(lines[1].first, 0x30u);
    EXPECT_EQ(lines[1].second, 2.0);
}

// A POLYLINE's default widths (its 40 and 41) are those of each vertex that names none of its own, as
// other programs write them; a vertex's own width stands.
TEST_F(DxfDatabase, VerticesWithoutWidthsTakeTheirPolylinesDefaults) {
    // Ends with group code 10, so whatever is appended has to begin with the x coordinate.
    const std::string vertex = "0\nVERTEX\n8\n0\n10\n";
    const std::string data = "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n"
                             "40\n2.0\n41\n0.5\n" +
                             vertex + "0\n20\n0\n30\n0\n" +                     // no widths
                             vertex + "10\n20\n10\n30\n0\n40\n1.0\n" +         // its own start width
                             vertex + "20\n20\n0\n30\n0\n40\n0\n41\n0\n" +    // widths of nought
                             "0\nSEQEND\n8\n0\n0\nENDSEC\n0\nEOF\n";
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    std::string message;
    ASSERT_EQ(DxfReadDatabase(db.get(), data, message), eOk) << message;
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->entityIds().size(), 1u);
    OdDb2dPolylinePtr pline = OdDb2dPolyline::cast(model->entityIds().front().openObject());
    ASSERT_TRUE(pline);
    std::vector<std::pair<double, double>> widths;
    for (const OdDbObjectPtr& obj : pline->vertexList().open())
        if (OdDb2dVertexPtr v = OdDb2dVertex::cast(obj))
            widths.emplace_back(v->startWidth(), v->endWidth());
    // The first vertex takes both defaults. The second keeps its own start width 1.0 and takes the
    // end width 0.5, so the two are filled in separately. The third stays at zero, so a width of
    // nought must not be mistaken for one that was not given.
    const std::vector<std::pair<double, double>> expected = {{2.0, 0.5}, {1.0, 0.5}, {0.0, 0.0}};
    EXPECT_EQ(widths, expected);
}

// Entity after entity names its layer and linetype: each gets the record of its own table that the name
// (in any case) names, also where a layer and a linetype share a name and more names come and go than a
// reader keeps at hand; a layer the file does not define stays a name.
TEST_F(DxfDatabase, EntitiesFindTheLayersAndLinetypesTheyName) {
    // Cycling through seven layers makes neighbouring entities name different ones, so a reader
    // that reuses its last lookup has to notice each change.
    const std::vector<std::string> layers = {"Walls", "Doors", "L1", "L2", "L3", "L4", "L5"};
    std::string data = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n70\n2\n";
    for (const char* lt : {"Walls", "DASHED"})
        data += std::string("0\nLTYPE\n2\n") + lt + "\n70\n0\n3\n\n72\n65\n73\n0\n40\n0.0\n";
    data += "0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n7\n";
    for (const std::string& layer : layers)
        data += "0\nLAYER\n2\n" + layer + "\n70\n0\n62\n7\n6\nCONTINUOUS\n";
    data += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    struct Named {
        std::string layer, linetype;          // as the entity names them
        std::string wantLayer, wantLinetype;  // the records' names; an empty layer: none found
    };
    std::vector<Named> lines;
    // Three rounds of nine lines give 27 entities. The middle round puts the linetype Walls on the
    // seven layers, so one of its lines has a layer and a linetype of the same name; the other
    // rounds use DASHED. The two extra lines add a spelling in another case and a layer the file
    // does not define.
    for (int round = 0; round < 3; ++round) {
        for (const std::string& layer : layers)
            lines.push_back({layer, round == 1 ? "Walls" : "DASHED", layer, round == 1 ? "Walls" : "DASHED"});
        lines.push_back({"WALLS", "dashed", "Walls", "DASHED"});
        lines.push_back({"Missing", "Walls", "", "Walls"});
    }
    for (const Named& n : lines)
        data +=
            "0\nLINE\n8\n" + n.layer + "\n6\n" + n.linetype + "\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
    data += "0\nENDSEC\n0\nEOF\n";
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    std::string message;
    ASSERT_EQ(DxfReadDatabase(db.get(), data, message), eOk) << message;
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    ASSERT_TRUE(model);
    const auto ids = model->entityIds();
    // Entities are matched to expectations by position, so none may be dropped or moved, the one
    // on the undefined layer included.
    ASSERT_EQ(ids.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i) + " on " + lines[i].layer);
        OdDbEntityPtr e = OdDbEntity::cast(ids[i].openObject());
        ASSERT_TRUE(e);
        // The ids, not their names: a layer and a linetype may be called alike.
        const OdDbObjectId layer =
            lines[i].wantLayer.empty()
                ? OdDbObjectId()
                : db->symbolIdByName(OdDbField::kLayerTable, OdString::fromUtf8(lines[i].wantLayer));
        // Guards the next check: if the lookup itself failed, two null ids would compare equal.
        // Only the undefined layer is expected to be null.
        EXPECT_TRUE(lines[i].wantLayer.empty() || !layer.isNull());
        EXPECT_EQ(e->layerId(), layer);
        const OdDbObjectId linetype =
            db->symbolIdByName(OdDbField::kLinetypeTable, OdString::fromUtf8(lines[i].wantLinetype));
        EXPECT_FALSE(linetype.isNull());
        EXPECT_EQ(e->linetypeId(), linetype);
    }
}

// Read into a database that holds objects already, a record whose handle an erased object keeps takes
// a new handle, as one whose handle a live object holds does; a handle only referred to so far is the
// record's own.
TEST_F(DxfDatabase, HandlesHeldInTheDatabaseGoToNoRecordOfTheFile) {
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    OdDbLinePtr erased = OdDbLine::createObject();
    OdDbLinePtr live = OdDbLine::createObject();
    // Sets up three states of a handle before the read: 2A held by an object that is then erased,
    // 2B held by a live one, and 2C known only as an id that has no object yet.
    db->addOdDbObject(erased.get(), OdDbObjectId(), OdDbHandle(0x2A));
    db->addOdDbObject(live.get(), OdDbObjectId(), OdDbHandle(0x2B));
    erased->erase();
    const OdDbObjectId referred = db->getOdDbObjectId(OdDbHandle(0x2C), true);
    std::string data = "0\nSECTION\n2\nENTITIES\n";
    for (const char* handle : {"2A", "2B", "2C"}) {
        data += std::string("0\nLINE\n5\n") + handle +
                "\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n7\n20\n0\n30\n0\n11\n9\n21\n9\n31\n0\n";
    }
    data += "0\nENDSEC\n0\nEOF\n";
    std::string message;
    ASSERT_EQ(DxfReadDatabase(db.get(), data, message), eOk) << message;
    // The last argument of openObject lets an erased object be opened. Comparing pointers proves
    // that the very same object still has the handle, not just a line that looks alike.
    EXPECT_EQ(db->getOdDbObjectId(OdDbHandle(0x2A)).openObject(OdDb::kForRead, true).get(), erased.get());
    EXPECT_EQ(db->getOdDbObjectId(OdDbHandle(0x2B)).openObject().get(), live.get());
    // The id was taken before the read and must now open the object of record 2C. Had that record
    // been given another handle, this earlier reference would lead nowhere.
    OdDbLinePtr own = OdDbLine::cast(referred.openObject());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->startPoint(), OdGePoint3d(7, 0, 0));
    int read = 0;
    // A start x of 7 marks the lines that came from the file. One of them sits at 2C and the other
    // two had to move past the handles in use, so all three are expected at 2C or above.
    db->forEachObject([&](const OdDbObjectId& id) {
        if (auto l = OdDbLine::cast(id.openObject()); l && l->startPoint() == OdGePoint3d(7, 0, 0)) {
            ++read;
            EXPECT_GE(id.getHandle().value(), 0x2Cu);
        }
    });
    EXPECT_EQ(read, 3);
}

// A DXF of 2007 to 2013 gives a text's columns as plain groups with a 50 for each column's height; the
// text keeps the rotation its own 50 gave, wherever that stands.
TEST_F(DxfDatabase, ColumnHeightsOfAnOlderTextAreNotItsRotation) {
    // In the first case the 50 with 30 is the rotation, and the two 50s after group 49 are the
    // heights 5 and 4 of two columns. The last case has only such heights, so the rotation must
    // come out as 0 and not as 5 or 4 degrees.
    const struct {
        const char* name;
        const char* groups;
        double degrees;
    } cases[] = {
        {"rotation before the columns", "50\n30\n75\n2\n76\n2\n78\n0\n79\n0\n48\n13\n49\n1.5\n50\n5\n50\n4\n", 30},
        {"rotation alone", "50\n30\n", 30},
        {"columns and no rotation", "75\n2\n76\n2\n48\n13\n49\n1.5\n50\n5\n50\n4\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = std::string("0\nSECTION\n2\nENTITIES\n0\nMTEXT\n5\n2F\n100\nAcDbEntity\n8\n0\n"
                                             "100\nAcDbMText\n10\n5\n20\n6\n30\n0\n40\n0.25\n41\n13\n71\n1\n1\na b c\n") +
                                 c.groups + "0\nENDSEC\n0\nEOF\n";
        OdDbDatabasePtr db = Read(data);
        ASSERT_TRUE(db);
        OdDbMTextPtr m = OdDbMText::cast(db->getOdDbObjectId(OdDbHandle(0x2F)).openObject().get());
        ASSERT_TRUE(m);
        // The file gives degrees and the object radians: 30 becomes about 0.5236. The arc cosine
        // of -1 is pi.
        EXPECT_NEAR(m->rotation(), c.degrees * std::acos(-1.0) / 180, 1e-12);
        EXPECT_EQ(m->location(), OdGePoint3d(5, 6, 0));
    }
}

// A multi-line attribute of DXF 2018: its own part carries its attribute type (71), 72 and 11, and its
// text follows as an embedded multi-line text. None of it lands on the single-line text (71 2 would
// mirror it, 72 5 stretch it between two points, 41 80 widen it): it goes to the attribute's
// multi-line text, and the records after it are read.
TEST_F(DxfDatabase, MultiLineAttributesKeepTheirSingleLineValueAndTheirLines) {
    // The single-line half that the three attribute records of this test share: the text, its
    // place at (5, 12) and its height of 4.
    const std::string part = "10\n5\n20\n12\n30\n0\n40\n4\n1\nline one\n7\nStandard\n";
    // Codes change their meaning at group 101. Before it, 71 is 2 and 72 is 0, and both belong to
    // the attribute; after it, 71 is 1 and 72 is 5, and they belong to the multi-line text, as
    // does the 41 with its width of 80.
    const std::string embedded = "71\n2\n72\n0\n11\n5\n21\n12\n31\n0\n101\nEmbedded Object\n10\n5\n20\n12\n30\n0\n"
                                 "40\n4\n41\n80\n46\n0\n71\n1\n72\n5\n1\nline one\\Pline two\n7\nStandard\n";
    // The handle in `text` is that of the object to check: in the second case the ATTRIB that
    // follows the INSERT, not the INSERT itself.
    const struct {
        const char* name;
        std::string records;
        OdDbHandle text;
    } cases[] = {
        {"definition",
         "0\nATTDEF\n5\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n" + part +
             "100\nAcDbAttributeDefinition\n280\n0\n3\nNote\n2\nNOTE\n70\n0\n73\n0\n74\n0\n280\n0\n" + embedded,
         OdDbHandle(0x2A)},
        {"attribute",
         "0\nINSERT\n5\n2B\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n66\n1\n2\n*Model_Space\n"
         "10\n0\n20\n0\n30\n0\n0\nATTRIB\n5\n2C\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n" +
             part + "100\nAcDbAttribute\n280\n0\n2\nNOTE\n70\n0\n73\n0\n74\n0\n280\n0\n" + embedded +
             "0\nSEQEND\n5\n2D\n100\nAcDbEntity\n8\n0\n",
         OdDbHandle(0x2C)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = "0\nSECTION\n2\nENTITIES\n" + c.records +
                                 "0\nLINE\n5\n2E\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n7\n20\n0\n30\n0\n"
                                 "11\n9\n21\n9\n31\n0\n0\nENDSEC\n0\nEOF\n";
        OdDbDatabasePtr db = Read(data);
        ASSERT_TRUE(db);
        OdDbTextPtr t = OdDbText::cast(db->getOdDbObjectId(c.text).openObject().get());
        ASSERT_TRUE(t);
        EXPECT_EQ(t->textString(), OdString(L"line one"));
        EXPECT_EQ(t->position(), OdGePoint3d(5, 12, 0));
        EXPECT_EQ(t->horizontalMode(), OdDb::kTextLeft);
        EXPECT_FALSE(t->isMirroredInX());
        EXPECT_EQ(t->widthFactor(), 1.0);
        EXPECT_EQ(t->height(), 4.0);
        // The LINE behind the record shows that reading went on at the right place after the
        // embedded text.
        EXPECT_TRUE(OdDbLine::cast(db->getOdDbObjectId(OdDbHandle(0x2E)).openObject().get()));
        const OdDbAttribute* att = OdDbAttribute::cast(t.get()).get();
        const OdDbAttributeDefinition* def = OdDbAttributeDefinition::cast(t.get()).get();
        // Just one of the two casts succeeds in each case; `def` is used only when the object is
        // not an attribute.
        const OdDbMText* lines = att ? att->mtextAttribute() : def->mtextAttributeDefinition();
        ASSERT_TRUE(lines);
        EXPECT_EQ(OdString(L"line one\\Pline two"), lines->contents());
        EXPECT_EQ(OdGePoint3d(5, 12, 0), lines->location());
        EXPECT_EQ(80.0, lines->width());
        EXPECT_EQ(4.0, lines->textHeight());
        // From the 71 of 1 after the embedded marker; the 2 before the marker must not reach this
        // field. The flow direction below comes in the same way from the later 72.
        EXPECT_EQ(OdDbMText::kTopLeft, lines->attachment());
        EXPECT_EQ(OdDbMText::kByStyle, lines->flowDirection());
        EXPECT_EQ(t->textStyle(), lines->textStyle());
    }
    // A writer that puts the text's alignment in the attribute's part, with no embedded text: it stays.
    const std::string data = "0\nSECTION\n2\nENTITIES\n0\nATTDEF\n5\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n" +
                             part + "100\nAcDbAttributeDefinition\n3\nNote\n2\nNOTE\n70\n0\n72\n1\n11\n50\n21\n12\n"
                             "31\n0\n0\nENDSEC\n0\nEOF\n";
    OdDbDatabasePtr db = Read(data);
    ASSERT_TRUE(db);
    OdDbTextPtr t = OdDbText::cast(db->getOdDbObjectId(OdDbHandle(0x2A)).openObject().get());
    ASSERT_TRUE(t);
    // With no embedded text, 72 and 11 in the attribute's part belong to the text itself: the 1
    // centres it, and 11 and 21 give the point (50, 12). A reader that dropped these groups for
    // every attribute would fail here.
    EXPECT_EQ(t->horizontalMode(), OdDb::kTextCenter);
    EXPECT_EQ(t->alignmentPoint(), OdGePoint3d(50, 12, 0));
}

TEST_F(DxfDatabase, HandlesStayAsInTheFile) {
    auto files = test::RealDxfFiles();
    NP_REQUIRE_DXF_FILES(files);
    CDxfDocument doc;
    TDxfError error;
    ASSERT_TRUE(doc.ReadFile((test::DrawingsDir() / "example_2018.dxf").string(), error));
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    std::string message;
    ASSERT_EQ(DxfReadDatabase(db.get(), doc, message), eOk) << message;
    int checked = 0;
    for (const auto& r : doc.FindSection("ENTITIES")->records) {
        if (r.type == "VERTEX" || r.type == "SEQEND" || r.type == "ATTRIB") {
            continue;  // kept inside their polyline or insert
        }
        std::uint64_t h = 0;
        // The document keeps a handle as hexadecimal text in group 5. Parsed, it must lead to an
        // object whose DXF type is that of the record, so a renumbered or swapped object is
        // noticed.
        ASSERT_TRUE(DxfParseHandle(r.Text(5), h));
        OdDbObjectPtr obj = db->getOdDbObjectId(OdDbHandle(h)).openObject();
        ASSERT_TRUE(obj) << r.type << " " << r.Text(5);
        EXPECT_EQ(DxfTypeName(obj.get()), r.type);
        ++checked;
    }
    // Keeps the test from passing when the loop skipped nearly everything.
    EXPECT_GT(checked, 50);
    std::vector<TDxfGroup> scratch;
    const auto* seed = doc.HeaderVariable("$HANDSEED", scratch);
    ASSERT_TRUE(seed);
    std::uint64_t h = 0;
    ASSERT_TRUE(DxfParseHandle(seed->front().text, h));
    // The next free handle is the file's own: its value is no object's handle to count past.
    EXPECT_EQ(db->handseed().value(), h);
}


// A proxy record's groups, from its subclass marker on: the integers given, then `data` as one chunk
// after its bit size (93), then `handles` references, each a soft pointer.
struct TProxyCase {
    const char* what;
    const wchar_t* marker;
    // The claimed size in bits, kept apart from the byte count so that a case can claim more than
    // its bytes hold.
    std::uint32_t dataBits;
    std::size_t dataBytes;
    int handles;
    bool endMark;         // 94 after the references
    int release;          // 95, or none when 0
    // Passed to odDbTakeDxfProxyRecord as the release of the file, which counts only when the
    // record names none of its own.
    OdDb::DwgVersion file;
    OdDb::DwgVersion taken;  // kDHL_Unknown: the groups stay
};

OdResBufPtr ProxyGroups(const TProxyCase& c) {
    OdResBufPtr head = OdResBuf::newRb(100, OdString(c.marker));
    OdResBufPtr tail = head;
    // Links a group to the end and moves the tail on, so the chain has the order of the calls
    // below while `head` keeps hold of its start.
    auto add = [&](OdResBufPtr rb) { tail = tail->setNext(rb.get()); };
    add(OdResBuf::newRb(90, std::int32_t{499}));
    // 507 is the number the test expects back. The 499 before it differs, so taking the wrong one
    // of the two groups would show.
    add(OdResBuf::newRb(91, std::int32_t{507}));
    add(OdResBuf::newRb(93, std::int32_t(c.dataBits)));
    OdBinaryData data(c.dataBytes, 0x5A);
    add(OdResBuf::newRb(310, data));
    for (int i = 0; i < c.handles; ++i) {
        // Null ids are enough, because the test checks how many references are taken and not where
        // they lead.
        add(OdResBuf::newRb(330, OdDbObjectId()));
    }
    if (c.endMark) {
        add(OdResBuf::newRb(94, std::int32_t{0}));
    }
    // The record's own release and the format in group 70 are added together or not at all; a
    // release of 0 stands for a record that names neither.
    if (c.release != 0) {
        add(OdResBuf::newRb(95, std::int32_t(c.release)));
        add(OdResBuf::newRb(70, std::int16_t{0}));
    }
    return head;
}

// The same groups in the compact form readers keep them in until a chain is asked for.
OdDbKeptGroups CompactGroups(const OdResBufPtr& chain) {
    OdDbKeptGroups kept;
    OdResBufItems* items = kept.itemsToAppend();
    for (const OdResBuf* p = chain.get(); p; p = p->next().get()) {
        items->addItem(p);
    }
    return kept;
}

// R13 and R14 files write records of DWG data with no release or format: their data is DWG data of the
// file's release. A record that does not fit its data, or ends its references unmarked, stays as groups.
// Both forms of kept groups give the same.
TEST(DxfProxyRecords, RecordsOfOldFilesAreDataOfTheFilesRelease) {
    // The bits must fit the bytes: 13 or 16 fit into two bytes, 17 do not. A reference needs the
    // end mark after it, while a record without references does without. A record's own release
    // wins: 23 gives AC15 although the file is AC14. Records that name none take the release of an
    // AC12 or AC14 file; with an AC15 or unknown file they stay as groups.
    const TProxyCase cases[] = {
        {"R13 zombie, no references", L"AcDbZombieObject", 13, 2, 0, false, 0, OdDb::vAC12, OdDb::vAC12},
        {"R14 proxy with a reference", L"AcDbProxyObject", 16, 2, 1, true, 0, OdDb::vAC14, OdDb::vAC14},
        {"R13 zombie entity", L"AcDbZombieEntity", 8, 1, 0, false, 0, OdDb::vAC12, OdDb::vAC12},
        {"references with no end mark", L"AcDbZombieObject", 13, 2, 1, false, 0, OdDb::vAC12, OdDb::kDHL_Unknown},
        {"more bits than data", L"AcDbZombieObject", 17, 2, 0, false, 0, OdDb::vAC12, OdDb::kDHL_Unknown},
        {"no release in a 2000 file", L"AcDbProxyObject", 13, 2, 0, true, 0, OdDb::vAC15, OdDb::kDHL_Unknown},
        {"no release, file unknown", L"AcDbZombieObject", 13, 2, 0, false, 0, OdDb::kDHL_Unknown,
         OdDb::kDHL_Unknown},
        {"own release wins", L"AcDbProxyObject", 13, 2, 0, true, 23, OdDb::vAC14, OdDb::vAC15},
        {"not a record of DWG data", L"AcDbXrecord", 13, 2, 0, false, 0, OdDb::vAC12, OdDb::kDHL_Unknown},
    };
    for (const TProxyCase& c : cases) {
        for (const bool compact : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (compact ? ", compact" : ", chain"));
            OdDbProxyData data;
            if (compact) {
                data.dxfGroups = CompactGroups(ProxyGroups(c));
                // Makes sure the compact form was really stored; otherwise this half of the cases
                // would only test the chain again.
                ASSERT_NE(data.dxfGroups.items(), nullptr);
            } else {
                data.dxfGroups = ProxyGroups(c);
            }
            const bool proxyMarker = std::wstring_view(c.marker) != L"AcDbXrecord";
            int counted = -1;
            // The number can be asked for without taking the record, and records whose data is
            // refused below still have one. Only the Xrecord marker gives none, and then `counted`
            // keeps its -1.
            EXPECT_EQ(odDbDxfProxyRecordNumber(data, counted), proxyMarker);
            EXPECT_EQ(counted, proxyMarker ? 507 : -1);
            int number = -1;
            const bool taken = odDbTakeDxfProxyRecord(data, number, c.file);
            ASSERT_EQ(taken, c.taken != OdDb::kDHL_Unknown);
            if (!taken) {
                // A refusal must leave everything as it was: the groups still there, the version
                // unknown and `number` untouched.
                EXPECT_FALSE(data.dxfGroups.isNull());
                EXPECT_EQ(data.dwgVersion, OdDb::kDHL_Unknown);
                EXPECT_EQ(number, -1);
                continue;
            }
            // Taking a record moves it: the groups are gone, and the data, its size in bits and
            // the references stand in the DWG members instead. The size stays as given, 13 bits in
            // two bytes and not rounded up to 16.
            EXPECT_TRUE(data.dxfGroups.isNull());
            EXPECT_EQ(data.dwgVersion, c.taken);
            EXPECT_EQ(number, 507);
            EXPECT_EQ(data.dwgDataBits, c.dataBits);
            EXPECT_EQ(data.dwgData, OdBinaryData(c.dataBytes, 0x5A));
            EXPECT_EQ(data.dwgHandles.size(), std::size_t(c.handles));
        }
    }
}

}  // namespace
}  // namespace dxf
