// The text search over remote texts and arc-aligned texts: which of them are found (a remote text
// holding an expression never is), the corners of their extents as their boxes, their places through a
// block reference, and replacing in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/KitStartup.h"
#include "viewer/panels/find/FindTextSearch.h"

namespace {

// Builds small drawings in memory, runs the text search over them and compares the texts, kinds,
// boxes and replacements it gives with what the entities themselves report. The fixture starts the
// kit and makes one database with an empty block, which the helpers fill with remote texts, arc
// texts and a reference. Each test adds its entities first and attaches its search afterwards,
// then works on the matches that search returned. Expected boxes are computed from the entities'
// own extents, so no font measurement is written into the tests.
class FindArcAndRemoteText : public ::testing::Test {
protected:
    void SetUp() override {
        odKitInitialize();
        db = odDbCreateDatabase(true);
        block = AddBlock(L"STAMP");
    }
    // A null owner stands for model space; the text placed inside the block passes the block's id.
    // The returned id lets a test open the entity again later, after the pointer it was built with
    // is gone.
    OdDbObjectId Add(OdDbEntity* entity, OdDbObjectId owner = OdDbObjectId()) {
        OdDbBlockTableRecordPtr into = OdDbBlockTableRecord::cast(
            (owner.isNull() ? db->getModelSpaceId() : owner).openObject(OdDb::kForWrite));
        entity->setDatabaseDefaults(db.get());
        return into->appendOdDbEntity(entity);
    }
    OdDbObjectId AddBlock(const wchar_t* name) {
        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
        OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::createObject();
        b->setName(name);
        return blocks->add(b);
    }
    OdDbObjectId Remote(const wchar_t* contents, double y, bool expression) {
        RTextPtr r = RText::createObject();
        r->setPoint(OdGePoint3d(0, y, 0));
        r->setHeight(2.5);
        r->setContents(contents);
        r->setToExpression(expression);
        return Add(r.get());
    }
    OdDbObjectId Arc(const wchar_t* text, OdDbObjectId owner = OdDbObjectId()) {
        OdDbArcAlignedTextPtr a = OdDbArcAlignedText::createObject();
        a->setTextString(text);
        // With radius 10 about (50, 0) and the angles pi and 0, the arc's ends lie at (40, 0) and
        // (60, 0), well away from the remote texts at x = 0.
        a->setCenter(OdGePoint3d(50, 0, 0));
        a->setRadius(10);
        a->setStartAngle(3.14159265358979);
        a->setEndAngle(0);
        a->setTextSize(2);
        a->setAlignment(OdDbArcAlignedText::kCenter);
        return Add(a.get(), owner);
    }
    void Reference(double x, double y) {
        OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
        ref->setBlockTableRecord(block);
        ref->setPosition(OdGePoint3d(x, y, 0));
        Add(ref.get());
    }
    TTextMatches Find(CFindTextSearch& search, const wchar_t* text) {
        TTextMatches matches;
        // Both options are off, so a part of a text matches and case does not count: "sheet" finds
        // "SHEET notes.txt".
        search.SearchText(text, false, false, matches);
        return matches;
    }

    OdDbDatabasePtr db;
    OdDbObjectId block;
};

// The corners of an entity's extents, upper left, upper right, lower left, lower right.
std::vector<OdGePoint3d> Corners(const OdDbObjectId& id, const OdGeVector3d& shift = OdGeVector3d()) {
    OdGeExtents3d box;
    EXPECT_EQ(OdDbEntity::cast(id.openObject())->getGeomExtents(box), eOk);
    // Adding a shift is enough to place a box through the reference, because Reference sets a
    // position and neither scale nor rotation.
    const OdGePoint3d lo = box.minPoint() + shift, hi = box.maxPoint() + shift;
    return {OdGePoint3d(lo.x, hi.y, lo.z), hi, lo, OdGePoint3d(hi.x, lo.y, lo.z)};
}

TEST_F(FindArcAndRemoteText, FindsRemoteTextsByTheirContentsAndArcTextsButNoExpression) {
    const OdDbObjectId plain = Remote(L"SHEET notes.txt", 40, false);
    // The expression holds both "getvar" and "SHEET", so it would turn up in two of the cases
    // below if expressions were searched.
    Remote(L"$(getvar,dwgname) SHEET", 30, true);
    const OdDbObjectId arc = Arc(L"SHEET ARC");
    const OdDbObjectId inBlock = Arc(L"SHEET IN BLOCK", block);
    Reference(100, 0);
    CFindTextSearch search;
    search.Attach(db, {}, nullptr);
    struct TCase {
        const wchar_t* find;
        std::vector<std::wstring> texts;
        std::vector<std::int32_t> kinds;
    };
    const TCase cases[] = {
        {L"sheet",
         {L"SHEET notes.txt", L"SHEET ARC", L"SHEET IN BLOCK"},
         {kTextKindRText, kTextKindArcAlignedText, kTextKindArcAlignedText}},
        {L"getvar", {}, {}},
        {L"ARC", {L"SHEET ARC"}, {kTextKindArcAlignedText}},
        {L"notes", {L"SHEET notes.txt"}, {kTextKindRText}},
    };
    for (const TCase& c : cases) {
        const TTextMatches matches = Find(search, c.find);
        std::vector<std::wstring> texts;
        std::vector<std::int32_t> kinds;
        for (const TTextMatchPtr& m : matches) {
            texts.push_back(m->baseInfo->text);
            kinds.push_back(m->baseInfo->kind);
        }
        // The vectors are compared element by element, so the order of the matches counts as well:
        // the remote text, the arc text, then the one inside the block.
        EXPECT_EQ(texts, c.texts) << OdString(c.find).toUtf8();
        EXPECT_EQ(kinds, c.kinds) << OdString(c.find).toUtf8();
    }
    // Their boxes are the corners of their extents; the one in the block stands where its reference
    // puts it.
    const TTextMatches matches = Find(search, L"sheet");
    // Stops here on another count, since the loop below indexes the three expected boxes by match.
    ASSERT_EQ(matches.size(), 3u);
    const std::vector<std::vector<OdGePoint3d>> expected = {Corners(plain), Corners(arc),
                                                            Corners(inBlock, OdGeVector3d(100, 0, 0))};
    for (std::size_t i = 0; i < matches.size(); ++i) {
        ASSERT_EQ(matches[i]->points.size(), 4u) << i;
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_TRUE(matches[i]->points[k].isEqualTo(expected[i][k], OdGeTol(1e-9)))
                << i << " corner " << k;
        }
    }
    EXPECT_TRUE(matches[2]->placement);
}

TEST_F(FindArcAndRemoteText, ReplacingWritesTheTextBackAndTheBoxFollows) {
    const OdDbObjectId plain = Remote(L"old.txt", 40, false);
    const OdDbObjectId arc = Arc(L"OLD ARC OLD");
    CFindTextSearch search;
    search.Attach(db, {}, nullptr);
    const TTextMatches matches = Find(search, L"old");
    ASSERT_EQ(matches.size(), 2u);
    struct TCase {
        std::size_t match;
        const wchar_t* replacement;
        std::wstring shown;
    };
    const TCase cases[] = {{0, L"new", L"new.txt"}, {1, L"NEWER", L"NEWER ARC NEWER"}};
    for (const TCase& c : cases) {
        OdDbEntityPtr changed;
        // The find text is upper case while the first entity holds "old.txt", so replacing has to
        // ignore case just as the search did. In the second case one call changes both occurrences
        // in "OLD ARC OLD".
        ASSERT_TRUE(
            search.ReplaceInMatch(matches[c.match], L"OLD", c.replacement, false, false, changed, false));
        ASSERT_TRUE(changed);
        EXPECT_EQ(matches[c.match]->baseInfo->text, c.shown);
        // The box kept in the match belongs to the old text, so replacing has to mark it as not
        // ready; GetHitBoundingPoints is asked for a new one further down.
        EXPECT_EQ(matches[c.match]->pointsReady, 0);
        changed.release();
    }
    EXPECT_EQ(RText::cast(plain.openObject())->contents(), L"new.txt");
    EXPECT_EQ(OdDbArcAlignedText::cast(arc.openObject())->textString(), L"NEWER ARC NEWER");
    // The longer arc text's box is read again from the entity.
    const OdGePoint3dArray& box = GetHitBoundingPoints(matches[1], nullptr);
    const std::vector<OdGePoint3d> now = Corners(arc);
    ASSERT_EQ(box.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(box[k].isEqualTo(now[k], OdGeTol(1e-9))) << k;
    }
    // A search after the change finds them by their new texts.
    EXPECT_EQ(Find(search, L"NEWER").size(), 1u);
    EXPECT_EQ(Find(search, L"new.txt").size(), 1u);
}

}  // namespace
