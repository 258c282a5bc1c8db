// The audit's repairs of links a damaged file leaves behind: each case breaks a fresh drawing in one
// way; the audit without fixing finds it and changes nothing, with fixing mends it, and a later audit
// finds nothing left.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"

namespace {

// Adds an empty block record of that name to the block table and returns its id, which the cases
// use to fill, link or erase it.
OdDbObjectId AddBlock(OdDbDatabase* db, const wchar_t* name) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(name);
    return blocks->add(block);
}

// Appends the entity and returns its new id. The id passed in has to open as a block record, since
// the cast result is used directly. Callers may pass the raw pointer of a temporary, which lives
// until the end of the full expression and so through this call.
OdDbObjectId Append(const OdDbObjectId& blockId, OdDbEntity* ent) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject(OdDb::kForWrite));
    return block->appendOdDbEntity(ent);
}

// Places a reference to `block` inside `into`, so Insert(a, b) makes A contain B. Passing the same
// id twice makes a block that contains itself.
OdDbObjectId Insert(const OdDbObjectId& into, const OdDbObjectId& block) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(block);
    return Append(into, ref.get());
}

// One kind of damage together with its check. The damage function runs first and returns the
// check, which is called only after the repairing audit. The check therefore captures ids and the
// database pointer by value, as the locals of the damage function are gone by then.
struct TCase {
    const char* name;
    // Breaks the drawing; answers a check of the mended drawing.
    std::function<std::function<void()>(OdDbDatabase*)> damage;
};

// Builds the list anew on each call and touches no drawing while doing so; the lambdas act only
// when the test calls them. That makes it usable while the tests are being registered, where only
// the number and the names are needed.
std::vector<TCase> Cases() {
    return {
        {"no model space",
         [](OdDbDatabase* db) -> std::function<void()> {
             // As read from a file whose model-space record lost its name.
             OdDbSymbolTableRecordPtr model =
                 OdDbSymbolTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
             // The record and its contents stay, only the name changes. The check asks that the
             // drawing has a model space again, not how the audit provides it.
             model->setName(L"Renamed");
             return [db] { EXPECT_FALSE(db->getModelSpaceId().isNull()); };
         }},
        {"block holding itself",
         [](OdDbDatabase* db) -> std::function<void()> {
             OdDbObjectId a = AddBlock(db, L"A");
             Append(a, OdDbLine::createObject().get());
             OdDbObjectId self = Insert(a, a);
             return [self, a] {
                 EXPECT_TRUE(self.isErased());
                 // One entity remains: the line stays and only the insert that closes the loop is
                 // erased.
                 EXPECT_EQ(OdDbBlockTableRecord::cast(a.openObject())->entityIds().size(), 1u);
             };
         }},
        {"blocks holding each other",
         [](OdDbDatabase* db) -> std::function<void()> {
             OdDbObjectId a = AddBlock(db, L"A");
             OdDbObjectId b = AddBlock(db, L"B");
             OdDbObjectId ab = Insert(a, b);
             OdDbObjectId ba = Insert(b, a);
             // Makes the loop reachable from model space.
             Insert(db->getModelSpaceId(), a);
             // Comparing the two flags for inequality fails both when neither insert is erased and
             // when both are, so the audit may choose which one goes but must not remove more than
             // needed.
             return [ab, ba] { EXPECT_NE(ab.isErased(), ba.isErased()) << "exactly one insert closes the loop"; };
         }},
        {"entity owned by an erased block",
         [](OdDbDatabase* db) -> std::function<void()> {
             // As read from a file whose entity names a block record that is gone.
             OdDbObjectId gone = AddBlock(db, L"Gone");
             gone.openObject(OdDb::kForWrite)->erase();
             // The line is appended to model space first and only then has its owner overwritten,
             // so model space still lists an entity that names another owner.
             OdDbObjectId line = Append(db->getModelSpaceId(), OdDbLine::createObject().get());
             line.openObject(OdDb::kForWrite)->setOwnerId(gone);
             OdDbObjectId model = db->getModelSpaceId();
             return [line, model] {
                 EXPECT_EQ(line.openObject()->ownerId(), model);
                 OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(model.openObject());
                 const auto& ids = ms->entityIds();
                 EXPECT_NE(std::find(ids.begin(), ids.end(), line), ids.end());
             };
         }},
        {"layer table lost",
         [](OdDbDatabase* db) -> std::function<void()> {
             // As read from a damaged file whose layer table's control object did not survive.
             db->setSymbolTableId(OdDbField::kLayerTable, OdDbObjectId());
             return [db] {
                 // Opens the table through the drawing's id and casts it, so an id that leads to
                 // no symbol table fails too.
                 EXPECT_FALSE(OdDbSymbolTable::cast(db->getLayerTableId().openObject()).isNull());
             };
         }},
        {"markers of a block that is gone",
         [](OdDbDatabase* db) -> std::function<void()> {
             // A block's begin and end markers left without their block: in model space they would
             // be drawn as entities of their own.
             OdDbEntityPtr begin = OdDbBlockBegin::createObject();
             OdDbEntityPtr end = OdDbBlockEnd::createObject();
             // Added to the database directly and not through a block, so the markers have no
             // block that lists them.
             OdDbObjectId beginId = db->addOdDbObject(begin.get());
             OdDbObjectId endId = db->addOdDbObject(end.get());
             OdDbObjectId model = db->getModelSpaceId();
             return [beginId, endId, model] {
                 EXPECT_TRUE(beginId.isErased());
                 EXPECT_TRUE(endId.isErased());
                 // A new drawing has an empty model space, so an empty list shows that the markers
                 // were not adopted there, unlike the homeless lines of the other cases.
                 EXPECT_TRUE(OdDbBlockTableRecord::cast(model.openObject())->entityIds().empty());
             };
         }},
        {"owner cycle",
         [](OdDbDatabase* db) -> std::function<void()> {
             OdDbObjectId first = Append(db->getModelSpaceId(), OdDbLine::createObject().get());
             OdDbObjectId second = Append(db->getModelSpaceId(), OdDbLine::createObject().get());
             // Both owners exist and neither is erased, so looking at one owner link alone shows
             // nothing wrong; the chain has to be followed to see that it never reaches a block.
             first.openObject(OdDb::kForWrite)->setOwnerId(second);
             second.openObject(OdDb::kForWrite)->setOwnerId(first);
             OdDbObjectId model = db->getModelSpaceId();
             return [first, second, model] {
                 EXPECT_EQ(first.openObject()->ownerId(), model);
                 EXPECT_EQ(second.openObject()->ownerId(), model);
             };
         }},
        {"dictionary entry naming a handle no object has",
         [](OdDbDatabase* db) -> std::function<void()> {
             // As read from a file whose dictionary names a handle it does not hold.
             OdDbDictionaryPtr nod =
                 OdDbDictionary::cast(db->getNamedObjectsDictionaryId().openObject(OdDb::kForWrite));
             // Passing true asks for an id for the handle although no object has it, which gives
             // the entry a non-null id that leads nowhere.
             nod->setAtId(L"MY_ENTRY", db->getOdDbObjectId(OdDbHandle(0xFFFFF), true));
             OdDbObjectId nodId = db->getNamedObjectsDictionaryId();
             return [nodId] { EXPECT_FALSE(OdDbDictionary::cast(nodId.openObject())->has(L"MY_ENTRY")); };
         }},
        {"layout whose block is erased",
         [](OdDbDatabase* db) -> std::function<void()> {
             OdDbObjectId layouts = db->getLayoutDictionaryId();
             OdDbObjectId layout = OdDbDictionary::cast(layouts.openObject())->getAt(L"Layout1");
             OdDbObjectId paper = OdDbLayout::cast(layout.openObject())->getBlockTableRecordId();
             paper.openObject(OdDb::kForWrite)->erase();
             return [layout] {
                 // The block id is read again from the layout, because the repair may have given
                 // it another block than the erased one.
                 OdDbObjectId block = OdDbLayout::cast(layout.openObject())->getBlockTableRecordId();
                 OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(block.openObject());
                 // Leaves only this lambda on failure; the test goes on to its last audit.
                 ASSERT_FALSE(btr.isNull());
                 // The link has to hold in both directions: the layout names the block and the
                 // block names the layout.
                 EXPECT_EQ(btr->getLayoutId(), layout);
             };
         }},
        {"two layouts sharing one block",
         [](OdDbDatabase* db) -> std::function<void()> {
             OdDbDictionaryPtr layouts =
                 OdDbDictionary::cast(db->getLayoutDictionaryId().openObject(OdDb::kForWrite));
             OdDbObjectId first = layouts->getAt(L"Layout1");
             OdDbLayoutPtr second = OdDbLayout::createObject();
             second->setLayoutName(L"Layout2");
             // Both layouts now name the block of Layout1, while a block can name only one layout
             // in return.
             second->setBlockTableRecordId(OdDbLayout::cast(first.openObject())->getBlockTableRecordId());
             OdDbObjectId secondId = layouts->setAt(L"Layout2", second.get());
             // The repair meets the same layout under two keys and must not take the second
             // listing for a further layout in need of a block.
             layouts->setAtId(L"Layout2 again", secondId);  // listed twice, as a duplicated range gives
             return [first, secondId] {
                 OdDbObjectId a = OdDbLayout::cast(first.openObject())->getBlockTableRecordId();
                 OdDbObjectId b = OdDbLayout::cast(secondId.openObject())->getBlockTableRecordId();
                 EXPECT_NE(a, b);
                 // The second layout's block must name it in return; different ids alone would not
                 // show that.
                 EXPECT_EQ(OdDbBlockTableRecord::cast(b.openObject())->getLayoutId(), secondId);
             };
         }},
        {"block naming another block's layout",
         [](OdDbDatabase* db) -> std::function<void()> {
             OdDbObjectId paper = AddBlock(db, L"*Paper_Space7");
             OdDbBlockTableRecordPtr model =
                 OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
             OdDbObjectId modelLayout = model->getLayoutId();
             // The layout belongs to the model-space block, so this block names a layout that does
             // not name it back. The repair clears the link and makes no layout for the block.
             OdDbBlockTableRecord::cast(paper.openObject(OdDb::kForWrite))->setLayoutId(modelLayout);
             return [paper] { EXPECT_TRUE(OdDbBlockTableRecord::cast(paper.openObject())->getLayoutId().isNull()); };
         }},
    };
}

// The parameter is an index into Cases(), so a case added to that list runs without further
// changes.
class DbAuditRepair : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DbAuditRepair, FoundThenMendedThenClean) {
    // Copied, because the vector that Cases() returns is a temporary that is gone after this
    // statement.
    const TCase c = Cases()[GetParam()];
    OdDbDatabasePtr db = odDbCreateDatabase();
    {
        // Shows that the findings of the next audit come from the damage and not from the new
        // drawing.
        OdDbAuditInfo clean;
        db->auditDatabase(&clean);
        ASSERT_EQ(clean.numErrors(), 0) << "a new drawing needs no repair";
    }
    std::function<void()> check = c.damage(db.get());
    OdDbAuditInfo find;
    db->auditDatabase(&find);
    EXPECT_GT(find.numErrors(), 0);
    // Without the fix flag the audit only reports, so the damage is still in place for the
    // repairing audit below.
    EXPECT_EQ(find.numFixes(), 0);
    OdDbAuditInfo fix;
    fix.setFixErrors(true);
    db->auditDatabase(&fix);
    // Each finding has to be mended. An audit that found nothing would pass here with 0 equal to
    // 0, but the check and the last audit would then catch the damage left behind.
    EXPECT_EQ(fix.numFixes(), fix.numErrors());
    check();
    OdDbAuditInfo again;
    db->auditDatabase(&again);
    EXPECT_EQ(again.numErrors(), 0);
}

// Keeps the objects the audit names, in the order it names them.
class CNamedObjects : public OdDbAuditInfo {
public:
    // Notes the object and then passes the call on, so the base class handles the report as usual.
    // A report without an object is not noted, which means the list can be shorter than the error
    // count. The using declaration below keeps the other overloads visible, which this override
    // would otherwise hide.
    void printError(const OdDbObject* obj, const OdString& value, const OdString& validation,
                    const OdString& defaultValue) override {
        if (obj)
            named.push_back(obj->objectId());
        OdDbAuditInfo::printError(obj, value, validation, defaultValue);
    }
    using OdDbAuditInfo::printError;
    // An object reported twice appears twice; the expected list below relies on that for model
    // space.
    std::vector<OdDbObjectId> named;
};

// A drawing large enough that the audit looks at its objects side by side: what it finds at the start,
// in the middle and at the end of the drawing is all reported, in handle order, and mended.
TEST(DbAuditLargeDrawing, FindingsAcrossTheWholeDrawingAreReportedInHandleOrderAndMended) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    const OdDbObjectId model = db->getModelSpaceId();
    std::vector<OdDbObjectId> lines;
    {
        // The inner scope releases the block, open for write, before the drawing is audited.
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(model.openObject(OdDb::kForWrite));
        for (int i = 0; i < 60000; ++i) {
            OdDbLinePtr line = OdDbLine::createObject();
            line->setStartPoint(OdGePoint3d(i, 0, 0));
            line->setEndPoint(OdGePoint3d(i, 1, 0));
            // Ids are kept in order of creation, and the expected order below takes the handles to
            // rise with the index.
            lines.push_back(ms->appendOdDbEntity(line.get()));
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One line near each end of the 60000 and one in the middle, all apart from the pair at 40000
    // that is damaged in another way.
    const std::size_t notFinite[] = {3, 29999, 59998};
    for (std::size_t i : notFinite) {
        OdDbLine::cast(lines[i].openObject(OdDb::kForWrite))->setStartPoint(OdGePoint3d(nan, 0, 0));
    }
    // Two lines owning each other far into the drawing, beside thousands that share model space.
    lines[40000].openObject(OdDb::kForWrite)->setOwnerId(lines[40001]);
    lines[40001].openObject(OdDb::kForWrite)->setOwnerId(lines[40000]);

    CNamedObjects find;
    db->auditDatabase(&find);
    // Three lines with a start point that is not finite, two entries in model space's list that it
    // does not own, and two lines without a proper owner: 7 in all.
    EXPECT_EQ(find.numErrors(), 3 + 2 + 2);
    EXPECT_EQ(find.numFixes(), 0);
    const std::vector<OdDbObjectId> expected = {lines[3],  lines[29999], lines[59998], model,
                                                model,     lines[40000], lines[40001]};
    // Comparing whole vectors checks order and repeats as well, so findings gathered side by side
    // have to be put in order before they are reported.
    EXPECT_EQ(find.named, expected)
        << "the numbers in handle order, then model space for the two lines it lists but does not own, then "
           "those two as homeless";

    // A new object, so that counts and names from the first audit do not mix with those of the
    // repair.
    CNamedObjects fix;
    fix.setFixErrors(true);
    db->auditDatabase(&fix);
    EXPECT_EQ(fix.numFixes(), fix.numErrors());
    for (std::size_t i : notFinite) {
        // Asks only that the coordinate is finite again, not which value it was given.
        EXPECT_TRUE(std::isfinite(OdDbLine::cast(lines[i].openObject())->startPoint().x)) << i;
    }
    EXPECT_EQ(lines[40000].openObject()->ownerId(), model);
    EXPECT_EQ(lines[40001].openObject()->ownerId(), model);
    OdDbAuditInfo again;
    db->auditDatabase(&again);
    EXPECT_EQ(again.numErrors(), 0);
}

// The range excludes its upper end, so the indices run from 0 to the last case.
INSTANTIATE_TEST_SUITE_P(Links, DbAuditRepair, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "no model space" becomes "no_model_space". Case names
                             // have to stay distinct after the replacement, because test names
                             // must be unique.
                             std::string name = Cases()[info.param].name;
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

}  // namespace
