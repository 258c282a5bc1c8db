// The drawing's list of field objects (FIELDLIST), kept as read: the R13 sample's record goes to DXF as the
// list's own groups and back to the bit, lists with fields go into every release as its record and through
// DXF and back, and DXF groups of another form than a whole list stay whole in a proxy.
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgKeptFieldList.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
#include "kit/io/dwgw/tests/DwgReadBack.h"
#include "kit/io/dwgw/tests/KeptGroups.h"
#include "kit/io/dwgw/tests/RunPython.h"
#include "kit/io/dxf/DxfDatabaseIo.h"

namespace kit::dwg {
namespace {

using test::readDwg;
using test::readDxf;
using test::sameGroups;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::KeptEnvironment);

constexpr uint64_t kFieldList = 0x105B;  // example_r13.dwg's, under ACAD_FIELDLIST

// The fields as comparable texts.
std::vector<std::string> shown(const std::vector<DwgKeptValue>& fields) {
    std::vector<std::string> out;
    for (const DwgKeptValue& v : fields) {
        if (const int64_t* i = std::get_if<int64_t>(&v))
            out.push_back(std::to_string(*i));
        else if (const uint64_t* h = std::get_if<uint64_t>(&v))
            out.push_back("#" + std::to_string(*h));
        else
            out.push_back("?");
    }
    return out;
}

std::vector<std::string> fieldsOf(const OdDbObject* obj) {
    std::vector<DwgKeptValue> fields;
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    if (!kept || !dwgDecodeKeptFields(obj, *kept, fields))
        return {"does not decode"};
    return shown(fields);
}

OdDbObjectPtr fieldListOf(OdDbDatabase* db) {
    return db->getOdDbObjectId(OdDbHandle(kFieldList)).openObject();
}

OdResBufPtr chain(std::vector<OdResBufPtr> items) {
    OdResBufPtr head;
    OdResBuf* tail = nullptr;
    for (OdResBufPtr& rb : items)
        tail = tail ? odResBufLink(tail, std::move(rb)) : (head = rb).get();
    return head;
}

// A list's groups: its two markers around `middle`.
OdResBufPtr groupsOfList(std::initializer_list<OdResBufPtr> middle) {
    std::vector<OdResBufPtr> all = {OdResBuf::newRb(100, OdString(L"AcDbIdSet"))};
    all.insert(all.end(), middle.begin(), middle.end());
    all.push_back(OdResBuf::newRb(100, OdString(L"AcDbFieldList")));
    return chain(std::move(all));
}

// Gives the list the R13 record of `fields` (count, flag, then code and handle of each field).
::testing::AssertionResult giveRecord(OdDbObject* list, const std::vector<DwgKeptValue>& fields) {
    OdDbProxyData& kept = *odDbKeptDataOf(list);
    DwgBitWriter data(DwgVersion::R13), handles(DwgVersion::R13);
    std::string error;
    if (!dwgWriteKeptFields(list, fields, DwgVersion::R13, data, handles, error))
        return ::testing::AssertionFailure() << error;
    kept.dwgData.assign(data.bytes().begin(), data.bytes().end());
    kept.dwgDataBits = data.position();
    kept.dwgHandles.clear();
    kept.dwgHandleCodes.clear();
    for (size_t i = 2; i + 1 < fields.size(); i += 2) {
        kept.dwgHandleCodes.push_back(int(std::get<int64_t>(fields[i])));
        kept.dwgHandles.push_back(
            list->database()->getOdDbObjectId(OdDbHandle(std::get<uint64_t>(fields[i + 1]))));
    }
    return ::testing::AssertionSuccess();
}

// The R13 sample, the one drawing that holds a field list, and its list.
class KeptFieldLists : public ::testing::Test {
protected:
    void SetUp() override {
        db = readDwg(test::drawingsDir() + "/example_r13.dwg");
        if (!db)
            GTEST_SKIP() << "the shared drawings are missing";
        list = fieldListOf(db.get());
        ASSERT_TRUE(dwgIsFieldList(list.get()));
    }

    OdDbDatabasePtr db;
    OdDbObjectPtr list;
};

// The R13 sample's list (empty) is the list's own DXF record, not a proxy, and its fields make its
// record again to the bit; the R13 twin carries the same three bits in its record of the class, and reads
// as them.
TEST_F(KeptFieldLists, TheR13RecordGoesToDxfAsItsGroupsAndBackToTheBit) {
    OdDbDatabasePtr twin = readDxf(test::drawingsDir() + "/example_r13.dxf");
    ASSERT_TRUE(twin);
    const OdDbProxyData& kept = *odDbKeptDataOf(list.get());
    ASSERT_EQ(kept.dwgVersion, OdDb::vAC12);
    EXPECT_FALSE(odDbKeptGoesAsDxfProxy(list.get()));
    const OdResBufPtr want = groupsOfList({OdResBuf::newRb(90, int64_t{0}), OdResBuf::newRb(90, int64_t{0})});
    EXPECT_TRUE(sameGroups(want.get(), odDbKeptDxfGroups(list.get(), kept).get()));

    std::vector<DwgKeptValue> fields;
    ASSERT_TRUE(dwgDecodeKeptFields(list.get(), kept, fields));
    DwgBitWriter data(DwgVersion::R13), handles(DwgVersion::R13);
    std::string error;
    ASSERT_TRUE(dwgWriteKeptFields(list.get(), fields, DwgVersion::R13, data, handles, error)) << error;
    ASSERT_EQ(data.position(), kept.dwgDataBits);
    EXPECT_EQ(data.bytes(), std::vector<uint8_t>(kept.dwgData.begin(), kept.dwgData.end()));
    EXPECT_EQ(handles.position(), 0u);

    // The twin's record (class FIELDLIST, the data's size in bits and the data) is read as that data.
    OdDbObjectPtr twinList = fieldListOf(twin.get());
    const OdDbProxyData* twinKept = odDbKeptDataOf(twinList.get());
    ASSERT_NE(twinKept, nullptr);
    EXPECT_TRUE(test::sameRecord(kept, *twinKept));
    EXPECT_TRUE(sameGroups(want.get(), odDbKeptDxfGroups(twinList.get(), *twinKept).get()));
}

// Lists with fields (the sample has none: these name other objects of the drawing for them) go into every
// release as the list's record with their references and flag, and from DWG to DXF and back as they were.
TEST_F(KeptFieldLists, ListsGoIntoEveryReleaseAndThroughDxfAsTheirRecord) {
    const uint64_t a = static_cast<uint64_t>(db->getNamedObjectsDictionaryId().getHandle());
    const uint64_t b = static_cast<uint64_t>(db->getLayerZeroId().getHandle());
    const std::vector<std::vector<DwgKeptValue>> cases = {
        {int64_t{0}, int64_t{0}},
        {int64_t{1}, int64_t{1}, int64_t{4}, a},
        {int64_t{2}, int64_t{0}, int64_t{4}, a, int64_t{4}, b},
    };
    for (const std::vector<DwgKeptValue>& c : cases) {
        SCOPED_TRACE(testing::PrintToString(shown(c)));
        ASSERT_TRUE(giveRecord(list.get(), c));
        ASSERT_EQ(fieldsOf(list.get()), shown(c));
        for (OdDb::DwgVersion release : test::kDwgWriteReleases) {
            SCOPED_TRACE(int(release));
            DwgVersion v;
            ASSERT_TRUE(dwgVersionOfDb(release, v));
            EXPECT_FALSE(dwgKeptGoesAsProxy(list.get(), v));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), release, back));
            OdDbObjectPtr got = fieldListOf(back.get());
            ASSERT_TRUE(dwgIsFieldList(got.get()));
            EXPECT_EQ(odDbKeptDataOf(got.get())->dwgVersion, release) << "the release's own record";
            EXPECT_EQ(fieldsOf(got.get()), shown(c));
        }
        for (OdDb::DwgVersion dxfRelease : {OdDb::vAC15, OdDb::vAC32}) {
            SCOPED_TRACE("through DXF " + std::to_string(int(dxfRelease)));
            std::string text, message;
            ASSERT_EQ(dxf::DxfWriteDatabase(db.get(), dxfRelease, false, text, message), eOk) << message;
            EXPECT_TRUE(std::regex_search(text, std::regex("\nFIELDLIST\r?\n  5\r?\n105B\r?\n")))
                << "the list's own record, not a proxy";
            OdDbDatabasePtr fromDxf = OdDbDatabase::createObject();
            ASSERT_EQ(dxf::DxfReadDatabase(fromDxf.get(), text, message), eOk) << message;
            OdDbObjectPtr read = fieldListOf(fromDxf.get());
            ASSERT_TRUE(dwgIsFieldList(read.get()));
            EXPECT_EQ(fieldsOf(read.get()), shown(c));
            OdDbDatabasePtr back;
            ASSERT_TRUE(test::writeAndReadBackDwg(fromDxf.get(), OdDb::vAC14, back));
            EXPECT_EQ(fieldsOf(fieldListOf(back.get()).get()), shown(c));
        }
    }
}

// DXF groups of a whole list decode (the form we write, and one giving the flag alone with the references
// after the second marker); anything else is no list we know and goes into DWG whole, the save succeeding.
TEST_F(KeptFieldLists, DxfGroupsOfAnotherFormGoIntoDwgWhole) {
    const OdDbObjectId a = db->getNamedObjectsDictionaryId(), b = db->getLayerZeroId();
    const std::string ha = "#" + std::to_string(static_cast<uint64_t>(a.getHandle())),
                      hb = "#" + std::to_string(static_cast<uint64_t>(b.getHandle()));
    auto i90 = [](int64_t v) { return OdResBuf::newRb(90, v); };
    auto ref = [](const OdDbObjectId& id) { return OdResBuf::newRb(330, id); };
    const struct {
        const char* what;
        OdResBufPtr groups;
        std::vector<std::string> fields;  // empty: no list
    } cases[] = {
        {"ours", groupsOfList({i90(2), i90(1), ref(a), ref(b)}), {"2", "1", "4", ha, "4", hb}},
        {"flag alone, references after the marker",
         chain({OdResBuf::newRb(100, OdString(L"AcDbIdSet")), i90(0),
                OdResBuf::newRb(100, OdString(L"AcDbFieldList")), ref(a), ref(b)}),
         {"2", "0", "4", ha, "4", hb}},
        {"no fields", groupsOfList({}), {"0", "0"}},
        {"count of more than given", groupsOfList({i90(3), i90(0), ref(a)}), {}},
        {"a flag of another meaning", groupsOfList({i90(0), i90(2)}), {}},
        {"a group of no list", groupsOfList({i90(0), i90(0), OdResBuf::newRb(91, int64_t{1})}), {}},
        {"no second marker", chain({OdResBuf::newRb(100, OdString(L"AcDbIdSet")), i90(0), i90(0)}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OdDbProxyData& kept = *odDbKeptDataOf(list.get());
        // Kept as read from DXF: its groups, no DWG data.
        OdDbProxyData fromDxf;
        fromDxf.originalDxfName = kept.originalDxfName;
        fromDxf.originalClassName = kept.originalClassName;
        fromDxf.applicationName = kept.applicationName;
        fromDxf.dxfGroups = c.groups;
        kept = fromDxf;
        std::vector<DwgKeptValue> fields;
        const bool decodes = dwgDecodeKeptFields(list.get(), kept, fields);
        EXPECT_EQ(decodes, !c.fields.empty());
        if (decodes) {
            EXPECT_EQ(shown(fields), c.fields);
        }
        EXPECT_EQ(dwgKeptGoesAsProxy(list.get(), DwgVersion::R2018), c.fields.empty());
        OdDbDatabasePtr back;
        ASSERT_TRUE(test::writeAndReadBackDwg(db.get(), OdDb::vAC32, back));
        OdDbObjectPtr got = fieldListOf(back.get());
        ASSERT_TRUE(dwgIsFieldList(got.get()));
        if (decodes) {
            EXPECT_EQ(fieldsOf(got.get()), c.fields);
        } else {
            const OdDbProxyData* whole = odDbKeptDataOf(got.get());
            EXPECT_TRUE(sameGroups(c.groups.get(), whole->dxfGroups.get())) << "kept whole";
        }
    }
}

// Saved as DXF, ezdxf reads the list as a FIELDLIST with no audit error.
TEST_F(KeptFieldLists, SavedAsDxfEzdxfReadsTheList) {
    if (runPython("import ezdxf\nprint('ok')\n").find("ok") == std::string::npos)
        GTEST_SKIP() << "ezdxf is missing";
    for (OdDb::DwgVersion release : {OdDb::vAC15, OdDb::vAC32}) {
        SCOPED_TRACE(int(release));
        std::string text, message;
        ASSERT_EQ(dxf::DxfWriteDatabase(db.get(), release, false, text, message), eOk) << message;
        const auto file = std::filesystem::temp_directory_path() /
                          ("np_fieldlist_" + std::to_string(GetCurrentProcessId()) + ".dxf");
        std::ofstream(file) << text;
        const std::string seen = runPython("import ezdxf\ndoc = ezdxf.readfile('" + file.string() +
                                           "')\n"
                                           "a = doc.audit()\n"
                                           "print('errors', len(a.errors))\n"
                                           "e = doc.entitydb.get('105B')\n"
                                           "print(e.dxftype() if e else None)\n");
        std::filesystem::remove(file);
        EXPECT_EQ(seen, "errors 0\nFIELDLIST\n");
    }
}

}  // namespace
}  // namespace kit::dwg

#endif
