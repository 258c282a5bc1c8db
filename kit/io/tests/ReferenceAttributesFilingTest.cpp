// A block reference keeps its attributes apart from its own data, made only for the references that
// have some: every save a person can choose brings the attributes and the SEQEND that ends them back
// to the reference that owns them, and a reference without any back without any.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/db/DbAttribute.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbSequenceEnd.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/ScratchFolder.h"

namespace {

struct TSave {
    const char* name;
    OdDb::SaveType type;
    OdDb::DwgVersion version;
    const char* extension;
};

void PrintTo(const TSave& save, std::ostream* os) {
    *os << save.name;
}

// DWG before 2004 names the first and the last attribute only, later ones all of them.
const TSave kSaves[] = {{"dwg2000", OdDb::kDwg, OdDb::vAC15, ".dwg"},
                        {"dwg2004", OdDb::kDwg, OdDb::vAC18, ".dwg"},
                        {"dwg2018", OdDb::kDwg, OdDb::vAC32, ".dwg"},
                        {"dxf2018", OdDb::kDxf, OdDb::vAC32, ".dxf"},
                        {"dxf2000", OdDb::kDxf, OdDb::vAC15, ".dxf"}};

const wchar_t* const kTags[] = {L"NO", L"ROOM", L"AREA"};
const wchar_t* const kTexts[] = {L"D-01", L"会议室", L"24.5"};

OdDbObjectId addReference(OdDbDatabase* db, const OdDbObjectId& block, const OdGePoint3d& at, int attributes) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(block);
    ref->setPosition(at);
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    const OdDbObjectId id = ms->appendOdDbEntity(ref);
    for (int i = 0; i < attributes; ++i) {
        OdDbAttributePtr att = OdDbAttribute::createObject();
        att->setTag(kTags[i]);
        att->setTextString(kTexts[i]);
        att->setPosition(OdGePoint3d(at.x + i, at.y, 0));
        ref->appendAttribute(att);
    }
    return id;
}

// The references of model space in order, each with the tags and texts of its attributes and whether
// an end marker follows them.
struct TReference {
    OdGePoint3d position;
    std::vector<std::wstring> attributes;  // "TAG=text"
    bool ended = false;
};

std::vector<TReference> referencesOf(OdDbDatabase* db) {
    std::vector<TReference> out;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
        OdDbBlockReferencePtr ref = OdDbBlockReference::cast(it->entity());
        if (ref.isNull())
            continue;
        TReference r;
        r.position = ref->position();
        for (const OdDbObjectId& id : ref->attributeIds()) {
            OdDbAttributePtr att = OdDbAttribute::cast(id.openObject());
            EXPECT_FALSE(att.isNull());
            if (att.isNull())
                continue;
            EXPECT_EQ(att->ownerId(), ref->objectId());
            r.attributes.push_back(std::wstring(att->tag().c_str()) + L"=" + att->textString().c_str());
        }
        r.ended = !OdDbSequenceEnd::cast(ref->seqendId().openObject()).isNull();
        out.push_back(r);
    }
    return out;
}

class ReferenceAttributesFiling : public ::testing::TestWithParam<TSave> {};

TEST_P(ReferenceAttributesFiling, EachReferenceGetsBackItsOwnAttributesAndEnd) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr door = OdDbBlockTableRecord::createObject();
    door->setName(L"DOOR");
    const OdDbObjectId doorId = blocks->add(door);
    blocks.release();
    door.release();
    // Plain references around attributed ones, as a reader meets them: one struct too many or too few
    // shows as attributes on the wrong reference.
    addReference(db, doorId, OdGePoint3d(0, 0, 0), 0);
    addReference(db, doorId, OdGePoint3d(10, 0, 0), 3);
    addReference(db, doorId, OdGePoint3d(20, 0, 0), 0);
    addReference(db, doorId, OdGePoint3d(30, 0, 0), 1);
    addReference(db, doorId, OdGePoint3d(40, 0, 0), 2);
    const std::vector<TReference> before = referencesOf(db);
    ASSERT_EQ(before.size(), 5u);
    ASSERT_EQ(before[1].attributes.size(), 3u);
    ASSERT_TRUE(before[1].ended);
    ASSERT_FALSE(before[0].ended);

    const TSave& save = GetParam();
    const std::filesystem::path file =
        np::test::ScratchFolder("np_reference_attributes_") / (std::string(save.name) + save.extension);
    ASSERT_EQ(db->writeFile(OdString(file.wstring().c_str()), save.type, save.version), eOk);
    OdDbDatabasePtr back = odDbCreateDatabase(false);
    ASSERT_EQ(back->readFile(OdString(file.wstring().c_str())), eOk);
    const std::vector<TReference> after = referencesOf(back);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].position, before[i].position);
        EXPECT_EQ(after[i].attributes, before[i].attributes);
        EXPECT_EQ(after[i].ended, before[i].ended);
    }
}

INSTANTIATE_TEST_SUITE_P(EverySave, ReferenceAttributesFiling, ::testing::ValuesIn(kSaves),
                         [](const ::testing::TestParamInfo<TSave>& info) { return std::string(info.param.name); });

}  // namespace
