// The draw order of a block (SORTENTSTABLE) goes to DXF with its own groups (the block, then entity and
// sort handle pairs), comes back from DXF with them, and goes into every DWG release as its record.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbKeptData.h"
#include "kit/io/dwgw/DwgKeptSortents.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/tests/KeptGroups.h"
#include "kit/io/dwgw/tests/RunPython.h"

namespace kit::dwg {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::KeptEnvironment);

const OdDb::DwgVersion kReleases[] = {OdDb::vAC14, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21,
                                      OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

std::string hex(uint64_t h) {
    std::ostringstream out;
    out << std::uppercase << std::hex << h;
    return out.str();
}

// The draw-order tables of a drawing, by handle.
std::vector<OdDbObjectPtr> sortTables(OdDbDatabase* db) {
    std::vector<OdDbObjectPtr> out;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (!obj.isNull() && !id.isErased() && dwgIsKeptSortents(obj.get()))
            out.push_back(obj);
    });
    return out;
}

// The fields as text (numbers, handles with a #), for comparing and reading.
std::vector<std::string> textOf(const std::vector<DwgKeptValue>& fields) {
    std::vector<std::string> out;
    for (const DwgKeptValue& v : fields) {
        if (const int64_t* i = std::get_if<int64_t>(&v))
            out.push_back(std::to_string(*i));
        else if (const uint64_t* h = std::get_if<uint64_t>(&v))
            out.push_back("#" + hex(*h));
        else
            out.push_back("(not a number or handle)");
    }
    return out;
}

std::vector<std::string> fieldsOf(const OdDbObject* obj) {
    std::vector<DwgKeptValue> fields;
    EXPECT_TRUE(dwgDecodeKeptFields(obj, *odDbKeptDataOf(obj), fields)) << handleOf(obj->objectId());
    return textOf(fields);
}

// The table of the 2000 sample, kept as its record, goes to DXF as the groups the DXF reference gives:
// its one entry names an entity erased before the file was saved, which stays a null reference.
TEST(KeptSortents, DwgRecordGoesToDxfAsItsGroups) {
    OdDbDatabasePtr db = test::readDwg(test::drawingsDir() + "/entities-2000/PolyLine2D.dwg");
    if (db.isNull())
        GTEST_SKIP() << "PolyLine2D.dwg not found";
    const std::vector<OdDbObjectPtr> tables = sortTables(db.get());
    ASSERT_EQ(tables.size(), 1u);
    const OdDbObject* table = tables[0].get();
    const OdDbProxyData* kept = odDbKeptDataOf(table);
    ASSERT_EQ(kept->dwgVersion, OdDb::vAC15);
    EXPECT_FALSE(odDbKeptGoesAsDxfProxy(table));
    OdResBufPtr groups = odDbKeptDxfGroups(table, *kept);
    const std::vector<std::pair<int, std::string>> want = {
        {100, "AcDbSortentsTable"}, {330, "#31"}, {331, "#0"}, {5, "237"}};
    const std::vector<test::Group> got = test::flatten(groups.get());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].code, want[i].first) << i;
        EXPECT_EQ(got[i].text, want[i].second) << i;
    }
    // The block it orders is the one whose extension dictionary holds it.
    OdDbObjectPtr dict = table->ownerId().openObject();
    ASSERT_FALSE(dict.isNull());
    EXPECT_EQ(handleOf(dict->ownerId()), 0x1Fu);
}

// Into every release, and from there to DXF, the table keeps its fields; in its own release it goes
// back to the bit.
TEST(KeptSortents, DwgRecordGoesIntoEveryRelease) {
    OdDbDatabasePtr db = test::readDwg(test::drawingsDir() + "/entities-2000/PolyLine2D.dwg");
    if (db.isNull())
        GTEST_SKIP() << "PolyLine2D.dwg not found";
    const OdDbObjectPtr table = sortTables(db.get()).at(0);
    const std::vector<std::string> want = fieldsOf(table.get());
    ASSERT_EQ(want.size(), 4u);
    for (OdDb::DwgVersion release : kReleases) {
        SCOPED_TRACE(int(release));
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), release, back));
        OdDbObjectPtr b = back->getOdDbObjectId(table->objectId().getHandle()).openObject();
        ASSERT_TRUE(!b.isNull() && dwgIsKeptSortents(b.get()));
        const OdDbProxyData* kb = odDbKeptDataOf(b.get());
        EXPECT_EQ(kb->dwgVersion, release);
        EXPECT_EQ(fieldsOf(b.get()), want);
        if (release == OdDb::vAC15) {
            EXPECT_EQ(kb->dwgDataBits, odDbKeptDataOf(table.get())->dwgDataBits);
            EXPECT_TRUE(kb->dwgData == odDbKeptDataOf(table.get())->dwgData);
        }
        EXPECT_TRUE(test::sameGroups(odDbKeptDxfGroups(table.get(), *odDbKeptDataOf(table.get())).get(),
                                     odDbKeptDxfGroups(b.get(), *kb).get()));
    }
}

// A drawing whose model space is drawn in reverse order: its sort table made as DXF reading makes one.
struct Ordered {
    OdDbDatabasePtr db;
    uint64_t table = 0, block = 0;
    std::vector<std::pair<uint64_t, uint64_t>> entries;  // entity, sort handle
};

Ordered reverseModelSpace() {
    Ordered o;
    o.db = test::readDxf(test::drawingsDir() + "/example_2000.dxf");
    if (o.db.isNull())
        return o;
    OdDbBlockTableRecordPtr ms =
        OdDbBlockTableRecord::cast(o.db->getModelSpaceId().openObject(OdDb::kForWrite));
    std::vector<uint64_t> entities;
    for (const OdDbObjectId& e : ms->entityIds())
        if (!e.isErased() && entities.size() < 5)
            entities.push_back(handleOf(e));
    o.block = handleOf(ms->objectId());
    OdDbProxyObjectPtr table = OdDbProxyObject::createObject();
    OdDbProxyData& d = table->proxyData();
    d.originalDxfName = L"SORTENTSTABLE";
    d.originalClassName = L"AcDbSortentsTable";
    d.applicationName = L"ObjectDBX Classes";
    d.dxfGroups = OdResBuf::newRb(100, OdString(L"AcDbSortentsTable"));
    OdResBuf* tail = odResBufLink(d.dxfGroups.get(), OdResBuf::newRb(330, ms->objectId()));
    for (size_t i = 0; i < entities.size(); ++i) {
        const uint64_t sort = entities[entities.size() - 1 - i];
        o.entries.emplace_back(entities[i], sort);
        tail = odResBufLink(tail, OdResBuf::newRb(331, o.db->getOdDbObjectId(OdDbHandle(entities[i]))));
        tail = odResBufLink(tail, OdResBuf::newRb(5, OdString::fromUtf8(hex(sort))));
    }
    ms->createExtensionDictionary();
    OdDbDictionaryPtr dict = OdDbDictionary::cast(ms->extensionDictionary().openObject(OdDb::kForWrite));
    o.table = handleOf(dict->setAt(L"ACAD_SORTENTS", table.get()));
    return o;
}

// The fields such a table decodes to.
std::vector<std::string> fieldsOf(const Ordered& o) {
    std::vector<DwgKeptValue> out = {o.block, int64_t(o.entries.size())};
    for (const auto& [entity, sort] : o.entries) {
        out.emplace_back(entity);
        out.emplace_back(sort);
    }
    return textOf(out);
}

// Saved as DXF, ezdxf reads the table with no audit error, its block and every entity it names resolving
// to the drawing's; read back, the table goes into every DWG release as its record with its fields.
TEST(KeptSortents, DxfTableResolvesInEzdxfAndGoesIntoEveryRelease) {
    Ordered o = reverseModelSpace();
    if (o.db.isNull())
        GTEST_SKIP() << "example_2000.dxf not found";
    ASSERT_GE(o.entries.size(), 2u);
    const std::vector<std::string> want = fieldsOf(o);
    for (OdDb::DwgVersion version : {OdDb::vAC15, OdDb::vAC18, OdDb::vAC32}) {
        SCOPED_TRACE("DXF " + std::to_string(int(version)));
        std::string text, message;
        ASSERT_EQ(dxf::DxfWriteDatabase(o.db.get(), version, false, text, message), eOk) << message;
        EXPECT_EQ(text.find("ACAD_PROXY_OBJECT"), std::string::npos);
        const auto file = std::filesystem::temp_directory_path() /
                          ("np_sortents_" + std::to_string(GetCurrentProcessId()) + ".dxf");
        std::ofstream(file) << text;
        const std::string seen = runPython(
            "import ezdxf\n"
            "doc = ezdxf.readfile('" + file.string() + "')\n"
            "a = doc.audit()\n"
            "print('errors', len(a.errors))\n"
            "for t in doc.objects.query('SORTENTSTABLE'):\n"
            "    b = doc.entitydb.get(t.dxf.block_record_handle)\n"
            "    print('block', t.dxf.block_record_handle, b.dxftype() if b else None)\n"
            "    for h, s in t.table.items():\n"
            "        e = doc.entitydb.get(h)\n"
            "        print('entry', h, s, e.dxf.owner if e else None)\n");
        std::filesystem::remove(file);
        if (seen.empty())
            GTEST_SKIP() << "ezdxf is not installed";
        std::ostringstream expected;
        expected << "errors 0\nblock " << hex(o.block) << " BLOCK_RECORD\n";
        for (const auto& [entity, sort] : o.entries)
            expected << "entry " << hex(entity) << " " << hex(sort) << " " << hex(o.block) << "\n";
        EXPECT_EQ(seen, expected.str());

        OdDbDatabasePtr fromDxf = OdDbDatabase::createObject();
        ASSERT_EQ(dxf::DxfReadDatabase(fromDxf.get(), text, message), eOk) << message;
        OdDbObjectPtr read = fromDxf->getOdDbObjectId(OdDbHandle(o.table)).openObject();
        ASSERT_TRUE(!read.isNull() && dwgIsKeptSortents(read.get()));
        EXPECT_EQ(fieldsOf(read.get()), want);
        for (OdDb::DwgVersion release : kReleases) {
            SCOPED_TRACE(int(release));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(fromDxf.get(), release, back));
            OdDbObjectPtr b = back->getOdDbObjectId(OdDbHandle(o.table)).openObject();
            ASSERT_TRUE(!b.isNull() && dwgIsKeptSortents(b.get()));
            EXPECT_EQ(odDbKeptDataOf(b.get())->dwgVersion, release);
            EXPECT_EQ(fieldsOf(b.get()), want);
        }
    }
}

// Groups that are not the table's form stay as they were read: DXF keeps them, DWG gets them whole in a
// proxy record.
TEST(KeptSortents, GroupsOfAnotherFormDoNotDecode) {
    Ordered o = reverseModelSpace();
    if (o.db.isNull())
        GTEST_SKIP() << "example_2000.dxf not found";
    OdDbObjectPtr table = o.db->getOdDbObjectId(OdDbHandle(o.table)).openObject(OdDb::kForWrite);
    OdDbProxyData* kept = odDbKeptDataOf(table.get());
    const struct {
        const char* what;
        int dropAt;  // the group left out: a pair's sort handle, the block
    } cases[] = {{"an entity without its sort handle", 3}, {"no block", 1}};
    const OdResBufPtr whole = kept->dxfGroups;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OdResBufPtr head = OdResBuf::newRb(100, OdString(L"AcDbSortentsTable"));
        OdResBuf* tail = head.get();
        int at = 1;
        for (const OdResBuf* rb = whole->next().get(); rb; rb = rb->next().get(), ++at) {
            if (at == c.dropAt)
                continue;
            OdResBufPtr copy = OdResBuf::newRb(rb->restype());
            copy->copyFrom(rb);
            tail = odResBufLink(tail, std::move(copy));
        }
        kept->dxfGroups = head;
        std::vector<DwgKeptValue> fields;
        EXPECT_FALSE(dwgDecodeKeptFields(table.get(), *kept, fields));
        for (const auto& [release, dwgRelease] :
             {std::pair{OdDb::vAC15, DwgVersion::R2000}, std::pair{OdDb::vAC32, DwgVersion::R2018}}) {
            EXPECT_TRUE(dwgKeptGoesAsProxy(table.get(), dwgRelease));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(o.db.get(), release, back));
            OdDbObjectPtr b = back->getOdDbObjectId(OdDbHandle(o.table)).openObject();
            ASSERT_FALSE(b.isNull());
            EXPECT_TRUE(test::sameGroups(head.get(), odDbKeptDataOf(b.get())->dxfGroups.get()));
        }
    }
}

}  // namespace
}  // namespace kit::dwg

#endif
