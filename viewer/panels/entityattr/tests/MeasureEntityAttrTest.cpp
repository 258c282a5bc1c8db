// Measure objects and leader annotations in the panel: the manager their record names, the values
// their parts share, the totals of their records, edits of all parts in one step, refused edits, and
// the two texts of a leader.
#include <gtest/gtest.h>

#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "measure/CustomEntityType.h"
#include "measure/MeasureFigure.h"
#include "viewer/panels/entityattr/AllEntityAttrMge.h"
#include "viewer/panels/entityattr/LeaderEntityAttr.h"
#include "viewer/panels/entityattr/tests/EntityAttrTestSupport.h"

using namespace entityattr_testing;

namespace {

// Rotations are entered and checked in degrees here, while setRotation takes radians. MText
// converts with this factor: 30 goes in as 30 * kPi / 180, and the panel's field is expected to
// give 30 back.
constexpr double kPi = 3.141592653589793;

// The tests work in the same steps. The part helpers create entities with the drawing's defaults
// but do not store them; Commit puts them with a record into a block and returns the id of its
// reference; Manager loads such ids into a panel manager. Parts leads from a reference back to the
// stored entities, so that the checks read the drawing and not the pointers that were handed to
// Commit.
class MeasureEntityAttrTest : public EntityAttrDrawingTest {
protected:
    OdDbEntityPtr Line(int color) {
        OdDbLinePtr line = OdDbLine::createObject();
        line->setDatabaseDefaults(m_db.get());
        line->setStartPoint({0, 0, 0});
        line->setEndPoint({10, 0, 0});
        line->setColorIndex(std::int16_t(color));
        return line;
    }
    OdDbEntityPtr Hatch() {
        OdDbHatchPtr hatch = OdDbHatch::createObject();
        hatch->setDatabaseDefaults(m_db.get());
        hatch->setColorIndex(5);
        return hatch;
    }
    // Later tests expect the defaults literally: colour 3 and height 2.5 are what they look for
    // after an undo or a refused edit, so a change here breaks those checks.
    OdDbEntityPtr MText(const wchar_t* contents, int color = 3, double height = 2.5, double degrees = 0) {
        OdDbMTextPtr text = OdDbMText::createObject();
        text->setDatabaseDefaults(m_db.get());
        text->setContents(contents);
        text->setTextHeight(height);
        text->setRotation(degrees * kPi / 180);
        text->setColorIndex(std::int16_t(color));
        return text;
    }
    OdDbEntityPtr Text(double height, int color = 4, bool centred = false) {
        OdDbTextPtr text = OdDbText::createObject();
        text->setDatabaseDefaults(m_db.get());
        text->setTextString(L"10.00m");
        text->setPosition({2, 3, 0});
        text->setHeight(height);
        text->setColorIndex(std::int16_t(color));
        // The centred form has an alignment point, (5, 3), apart from its position, (2, 3). The
        // size test needs such a text to see that a size write puts both modes back to left and
        // base line.
        if (centred) {
            text->setHorizontalMode(OdDb::kTextCenter);
            text->setVerticalMode(OdDb::kTextVertMid);
            text->setAlignmentPoint({5, 3, 0});
        }
        return text;
    }
    // The measured points lie 10 apart and the dimension line runs at y = 5. Text height, gaps and
    // part colours are left to the style, so the values checked after an edit are those the edit
    // wrote.
    OdDbEntityPtr Dimension() {
        OdDbAlignedDimensionPtr dim = OdDbAlignedDimension::createObject();
        dim->setDatabaseDefaults(m_db.get());
        dim->setDimensionStyle(m_db->getDimStyleStandardId());
        dim->setFieldPoint(OdDbAlignedDimension::kXLine1Point, {0, 0, 0});
        dim->setFieldPoint(OdDbAlignedDimension::kXLine2Point, {10, 0, 0});
        dim->setFieldPoint(OdDbAlignedDimension::kDefPoint, {0, 5, 0});
        return dim;
    }
    OdDbObjectId Commit(const CCustomEntityTypeBase& record, const std::vector<OdDbEntityPtr>& parts,
                        const wchar_t* className = L"CMeasureDragger") {
        // EXPECT is used because ASSERT returns without a value and compiles only in void
        // functions. A failed commit is therefore reported, and the null id still goes on to the
        // caller.
        const OdDbObjectId id = CommitMeasureBlock(m_db.get(), className, record, parts, OdDbObjectId(), nullptr);
        EXPECT_FALSE(id.isNull());
        return id;
    }
    std::shared_ptr<CAllEntityAttrMge> Manager(const std::vector<OdDbObjectId>& ids) {
        auto manager = std::make_shared<CAllEntityAttrMge>();
        // The callback is set before the entities are added, so whatever is reported while adding
        // is recorded too. Tests that compare events clear m_events just before the edit they look
        // at.
        manager->SetAttrEventCallback(Recorder());
        manager->AddEntities(ids);
        return manager;
    }
    // The parts of a measure object's block, in block order.
    std::vector<OdDbObjectId> Parts(OdDbObjectId reference) {
        // The id has to name a block reference, since the result of the cast is used straight
        // away. The tests index the returned list by the order in which the parts were given to
        // Commit.
        OdDbBlockReferencePtr ref = OdDbBlockReference::cast(Entity(reference).get());
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject().get());
        std::vector<OdDbObjectId> ids;
        for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
            ids.push_back(it->objectId());
        }
        return ids;
    }
    // Gives the raw contents, format codes included, and needs the id of a multi-line text.
    std::wstring Contents(OdDbObjectId id) { return OdDbMText::cast(Entity(id).get())->contents().c_str(); }
};

// The annotation colour comes from the line; the text values come from a multi-line text if there
// is one, even when a single-line text stands before it. In the third case Text has colour 4 and
// size 1.5, yet 6, 3.0 and 45 are expected from the MText behind it. Without a source the
// fallbacks show: colour 7, size 0, rotation 0.
TEST_F(MeasureEntityAttrTest, TheSharedValuesComeFromTheFirstSourceInOrder) {
    struct TCase {
        const char* name;
        // Held as a function so that the entities of a case are created when its turn comes, just
        // before they are committed.
        std::function<std::vector<OdDbEntityPtr>()> parts;
        int dimColor, textColor;
        double size, rotation;
    } cases[] = {
        {"a line, a hatch and a multi-line text",
         [&] { return std::vector<OdDbEntityPtr>{Line(1), Hatch(), MText(L"A", 3, 4.0, 30)}; }, 1, 3, 4.0, 30.0},
        {"neither texts nor dimensions", [&] { return std::vector<OdDbEntityPtr>{Line(2), Hatch()}; }, 2, 7, 0, 0},
        {"a text before a multi-line text",
         [&] { return std::vector<OdDbEntityPtr>{Text(1.5), MText(L"B", 6, 3.0, 45), Line(1)}; }, 1, 6, 3.0, 45.0},
        {"a text alone", [&] { return std::vector<OdDbEntityPtr>{Text(1.5, 4)}; }, 7, 4, 1.5, 0},
    };
    for (const TCase& c : cases) {
        auto manager = Manager({Commit(CCEMeasureAreaType(40, 100), c.parts())});
        auto entry = EntryNamed(*manager, L"测量面积");
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(ColorIndices(FindField(entry, L"标注颜色")), std::vector<int>{c.dimColor}) << c.name;
        EXPECT_EQ(ColorIndices(FindField(entry, L"文字颜色")), std::vector<int>{c.textColor}) << c.name;
        // The count is asserted first because front() on an empty vector is undefined. It also
        // proves that the object gives one size, even where its block holds two texts of different
        // heights.
        ASSERT_EQ(DoubleValues(FindField(entry, L"文字大小")).size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(DoubleValues(FindField(entry, L"文字大小")).front(), c.size) << c.name;
        // A tolerance is needed here, as the angle has gone from degrees to radians and back and
        // may differ in its last digits.
        EXPECT_NEAR(DoubleValues(FindField(entry, L"文字旋转")).front(), c.rotation, 1e-9) << c.name;
    }
}

// Totals add up over all records of a kind: the area case expects 4 + 0 + 6 = 10 and 10 + 0 + 25 =
// 35. A zero total is still shown, as the circle case demands. A negative polyline length is left
// out of the sum, so 7 and -2 give 7 and not 5. A coordinate mark has no totals at all.
TEST_F(MeasureEntityAttrTest, EachRecordKindGetsItsEntryGroupsAndTotals) {
    struct TCase {
        const char* name;
        std::vector<std::shared_ptr<CCustomEntityTypeBase>> records;
        const wchar_t* title;
        std::vector<std::wstring> shared;
        std::vector<std::pair<std::wstring, double>> totals;
    } cases[] = {
        {"area measures",
         {std::make_shared<CCEMeasureAreaType>(4, 10), std::make_shared<CCEMeasureAreaType>(0, 0),
          std::make_shared<CCEMeasureAreaType>(6, 25)},
         L"测量面积",
         {L"标注颜色", L"文字颜色", L"文字大小", L"文字旋转"},
         {{L"周长", 10}, {L"面积", 35}}},
        {"zero-valued circle measures",
         {std::make_shared<CCEMeasureCircleType>(0, 0, 0)},
         L"测量圆",
         {L"标注颜色", L"文字颜色", L"文字大小", L"文字旋转"},
         {{L"周长", 0}, {L"面积", 0}}},
        {"hatch measures", {std::make_shared<CCEMeasureHatchType>(8, 3)}, L"测量填充面积",
         {L"标注颜色", L"文字颜色", L"文字大小", L"文字旋转"}, {{L"周长", 8}, {L"面积", 3}}},
        {"perimeter measures", {std::make_shared<CCEMeasurePerimeterType>(12)}, L"测量周长",
         {L"标注颜色", L"文字颜色", L"文字大小", L"文字旋转"}, {{L"周长", 12}}},
        {"polyline measures", {std::make_shared<CCEMeasurePolylineType>(7), std::make_shared<CCEMeasurePolylineType>(-2)},
         L"连续测量", {L"标注颜色", L"文字颜色"}, {{L"测量长度", 7}}},
        {"coordinate marks", {std::make_shared<CCEMeasureCoordinateType>()}, L"测坐标",
         {L"标注颜色", L"文字颜色", L"文字大小", L"文字旋转"}, {}},
    };
    for (const TCase& c : cases) {
        std::vector<OdDbObjectId> ids;
        for (const auto& record : c.records) {
            ids.push_back(Commit(*record, {Line(1), MText(L"x")}));
        }
        auto manager = Manager(ids);
        auto entries = EntriesOf(*manager);
        // Objects of one kind give a single entry without the 全部 entry in front, which the next
        // test finds once two kinds are mixed. The assertion also guards the calls of front()
        // below.
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries.front()->name.Str(), c.title) << c.name;
        EXPECT_EQ(entries.front()->count, int(ids.size())) << c.name;
        EXPECT_EQ(FieldNames(entries.front(), L"标注属性"), c.shared) << c.name;
        // The third group exists only for kinds with totals; the other two are there in either
        // case.
        const bool withTotals = !c.totals.empty();
        EXPECT_EQ(GroupNames(entries.front()).size(), withTotals ? 3u : 2u) << c.name;
        for (const auto& [field, total] : c.totals) {
            EXPECT_EQ(DoubleValues(FindField(entries.front(), field)), std::vector<double>{total}) << c.name;
            // Totals are computed from the records and cannot be typed in, hence a getter without
            // a setter.
            EXPECT_FALSE(FindField(entries.front(), field)->doubleCB->setter) << c.name;
        }
    }
}

// Different kinds are kept apart: the areas 3.14 and 1 stay in their own entries and are not
// summed to 4.14. The 全部 entry comes first, then the kinds in the order in which they were added.
TEST_F(MeasureEntityAttrTest, ACircleAndAnAreaMeasureGiveTwoEntries) {
    auto manager = Manager({Commit(CCEMeasureCircleType(1, 6.28, 3.14), {Line(1)}),
                            Commit(CCEMeasureAreaType(4, 1), {Line(1)})});
    std::vector<std::wstring> titles;
    for (const auto& e : EntriesOf(*manager)) {
        titles.push_back(e->name.Str());
    }
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"全部", L"测量圆", L"测量面积"}));
    EXPECT_EQ(DoubleValues(FindField(EntryNamed(*manager, L"测量圆"), L"面积")), std::vector<double>{3.14});
    EXPECT_EQ(DoubleValues(FindField(EntryNamed(*manager, L"测量面积"), L"面积")), std::vector<double>{1.0});
}

// A difference of 1e-11 counts as the same size and 1e-9 as another one, so the tolerance lies
// between the two. The differing text contents play no part in this.
TEST_F(MeasureEntityAttrTest, SizesWithinTheToleranceShowOneValue) {
    struct TCase {
        double second;
        std::size_t values;
    } cases[] = {{2.5 + 1e-11, 1}, {2.5 + 1e-9, 2}};
    for (const TCase& c : cases) {
        auto manager = Manager({Commit(CCEMeasureAreaType(1, 1), {MText(L"a", 3, 2.5)}),
                                Commit(CCEMeasureAreaType(1, 1), {MText(L"b", 3, c.second)})});
        EXPECT_EQ(DoubleValues(FindField(EntriesOf(*manager).front(), L"文字大小")).size(), c.values) << c.second;
    }
}

// One edit of the object has to reach parts of three types and still be a single undo step. The
// checks index parts by block order: 1 is the single-line text, 2 the multi-line text, 3 the
// dimension.
TEST_F(MeasureEntityAttrTest, ATextSizeWritesEveryTextPartAndDimensionInOneStep) {
    const OdDbObjectId id = Commit(CCEMeasureAreaType(1, 1), {Line(1), Text(2.0, 4, true), MText(L"m"), Dimension()});
    const std::vector<OdDbObjectId> parts = Parts(id);
    ASSERT_EQ(parts.size(), 4u);
    auto manager = Manager({id});
    // Steps left over from building the drawing are dropped, so that hasUndo at the end speaks of
    // the size edit alone.
    m_db->clearUndo();
    m_events.clear();
    FindField(EntriesOf(*manager).front(), L"文字大小")->doubleCB->setter(3.5);
    OdDbTextPtr text = OdDbText::cast(Entity(parts[1]).get());
    EXPECT_EQ(text->horizontalMode(), OdDb::kTextLeft);
    EXPECT_EQ(text->verticalMode(), OdDb::kTextBase);
    EXPECT_DOUBLE_EQ(text->height(), 3.5);
    EXPECT_DOUBLE_EQ(OdDbMText::cast(Entity(parts[2]).get())->textHeight(), 3.5);
    OdDbDimensionPtr dim = OdDbDimension::cast(Entity(parts[3]).get());
    // The size is not only the text height of a dimension: the gap and both extension line
    // distances take the same value.
    for (double v : {dim->dimtxt(), dim->dimgap(), dim->dimexe(), dim->dimexo()}) {
        EXPECT_DOUBLE_EQ(v, 3.5);
    }
    // The line is no text part; three parts updated, then the object itself.
    EXPECT_EQ(m_events, (std::vector<TSeenEvent>{{1, 1}, {1, 1}, {1, 1}, {0, -1}}));
    // A single undo restores both texts, and nothing is left to undo after it. Had each part been
    // written in its own step, the first undo would have brought back just one of them.
    m_db->undo();
    EXPECT_DOUBLE_EQ(OdDbText::cast(Entity(parts[1]).get())->height(), 2.0);
    EXPECT_DOUBLE_EQ(OdDbMText::cast(Entity(parts[2]).get())->textHeight(), 2.5);
    EXPECT_FALSE(m_db->hasUndo());
}

// The text colour goes to the multi-line text and to the dimension's dimclrt, and the line keeps
// 1. The annotation colour goes to the line and to the dimension's own, dimension line and
// extension line colours, and the multi-line text keeps the 2 from the edit before. The dimension
// thus takes part in both edits.
TEST_F(MeasureEntityAttrTest, ColoursGoToTheirOwnParts) {
    const OdDbObjectId id = Commit(CCEMeasureAreaType(1, 1), {Line(1), MText(L"m", 3), Dimension()});
    const std::vector<OdDbObjectId> parts = Parts(id);
    auto manager = Manager({id});
    auto entry = EntriesOf(*manager).front();
    FindField(entry, L"文字颜色")->colorCB->setter(AciColor(2));
    EXPECT_EQ(Entity(parts[0])->colorIndex(), 1);
    EXPECT_EQ(Entity(parts[1])->colorIndex(), 2);
    EXPECT_EQ(OdDbDimension::cast(Entity(parts[2]).get())->dimclrt().colorIndex(), 2);
    FindField(entry, L"标注颜色")->colorCB->setter(AciColor(6));
    EXPECT_EQ(Entity(parts[0])->colorIndex(), 6);
    EXPECT_EQ(Entity(parts[1])->colorIndex(), 2);
    OdDbDimensionPtr dim = OdDbDimension::cast(Entity(parts[2]).get());
    EXPECT_EQ(dim->dimclrd().colorIndex(), 6);
    EXPECT_EQ(dim->dimclre().colorIndex(), 6);
    EXPECT_EQ(dim->colorIndex(), 6);
}

TEST_F(MeasureEntityAttrTest, ARefusedSizeLeavesTheDrawingAndTheLastUndoStep) {
    CaptureLog();
    const OdDbObjectId id = Commit(CCEMeasureAreaType(1, 1), {Line(1), Text(2.0), MText(L"m"), Dimension()});
    const std::vector<OdDbObjectId> parts = Parts(id);
    auto manager = Manager({id});
    auto entry = EntriesOf(*manager).front();
    m_db->clearUndo();
    // This valid edit comes first to leave an undo step of its own, which the refused size after
    // it must neither remove nor cover.
    FindField(entry, L"文字颜色")->colorCB->setter(AciColor(1));
    ASSERT_EQ(Entity(parts[2])->colorIndex(), 1);
    m_events.clear();
    FindField(entry, L"文字大小")->doubleCB->setter(0.0);
    EXPECT_DOUBLE_EQ(OdDbText::cast(Entity(parts[1]).get())->height(), 2.0);
    EXPECT_DOUBLE_EQ(OdDbMText::cast(Entity(parts[2]).get())->textHeight(), 2.5);
    EXPECT_NE(Log().find("Change entity attr error:name:AcDbBlockReference["), std::string::npos) << Log();
    // The refusal may send other events, but none with event 0, the one that follows a successful
    // write of the object.
    EXPECT_TRUE(std::none_of(m_events.begin(), m_events.end(), [](const TSeenEvent& e) { return e.event == 0; }));
    EXPECT_EQ(DoubleValues(FindField(entry, L"文字大小")), std::vector<double>{2.5});
    // One undo takes back the colour, the step before the refused one.
    m_db->undo();
    // Back to the default colour 3 of MText. If the refused edit had left a step behind, this undo
    // would have used it up and the colour would still be 1.
    EXPECT_EQ(Entity(parts[2])->colorIndex(), 3);
}

TEST_F(MeasureEntityAttrTest, ARecordKindIsMatchedExactly) {
    // A record whose kind differs in case is no measure object: a plain block reference.
    CCEMeasureCircleType record(1, 6.28, 3.14);
    // The constructor fills in the kind; overwriting it with small letters is the only change to
    // an otherwise valid record.
    record.cstype = L"qzdbmeasurecircle";
    auto manager = Manager({Commit(record, {Line(1)})});
    ASSERT_EQ(EntriesOf(*manager).size(), 1u);
    EXPECT_EQ(EntriesOf(*manager).front()->name.Str(), L"图块");
    // Nor does a manager take a parsed record of another case.
    auto renamed = std::make_shared<CCEMeasureCircleType>(1, 6.28, 3.14);
    renamed->cstype = L"qzdbmeasurecircle";
    const OdDbObjectId plain = Commit(CCEMeasureCircleType(1, 6.28, 3.14), {Line(1)});
    // The drawing holds a valid circle record here, so the refusal can only come from the record
    // passed in. The next line is the counter-check: the same entity with an unchanged kind is
    // accepted.
    EXPECT_FALSE(CMeasureCircleDEntAttrMge::Create(Entity(plain), renamed, {}));
    EXPECT_TRUE(CMeasureCircleDEntAttrMge::Create(Entity(plain), std::make_shared<CCEMeasureCircleType>(1, 6.28, 3.14), {}));
}

TEST_F(MeasureEntityAttrTest, ALeaderShowsItsTwoTextsAndWritesOnlyTheOneEdited) {
    // The first multi-line text in the block becomes 文本1, the second 文本2; the line before them is
    // skipped.
    const OdDbObjectId id = Commit(CCELeaderDimensionType(), {Line(1), MText(L"上"), MText(L"下")}, L"CDrawCstmLeaderDimDragger");
    const std::vector<OdDbObjectId> parts = Parts(id);
    auto manager = Manager({id});
    auto entry = EntryNamed(*manager, L"箭头标注");
    ASSERT_TRUE(entry);
    EXPECT_EQ(GroupNames(entry), (std::vector<std::wstring>{L"常规属性", L"标注属性", L"文本"}));
    EXPECT_EQ(FieldNames(entry, L"标注属性").size(), 4u);
    EXPECT_EQ(StringValues(FindField(entry, L"文本1")), std::vector<std::wstring>{L"上"});
    EXPECT_EQ(StringValues(FindField(entry, L"文本2")), std::vector<std::wstring>{L"下"});
    m_db->clearUndo();
    m_events.clear();
    // In C++ the backslashes are doubled, so the text typed is {\H0.7x;\S2^;}%%c20\P下. Its codes
    // must reach the contents and come back unchanged, neither interpreted nor escaped.
    const std::wstring typed = L"{\\H0.7x;\\S2^;}%%c20\\P下";
    FindField(entry, L"文本2")->stringCB->setter(CString(typed.c_str()));
    EXPECT_EQ(Contents(parts[1]), L"上");
    EXPECT_EQ(Contents(parts[2]), typed);
    EXPECT_EQ(StringValues(FindField(entry, L"文本2")), std::vector<std::wstring>{typed});
    // Here the event of the object comes before that of the part, the reverse of a size edit,
    // where the parts are reported first.
    EXPECT_EQ(m_events, (std::vector<TSeenEvent>{{0, -1}, {1, 1}}));
    m_db->undo();
    EXPECT_EQ(Contents(parts[2]), L"下");
    // The same text again writes nothing.
    m_events.clear();
    FindField(entry, L"文本1")->stringCB->setter(CString(L"上"));
    EXPECT_TRUE(m_events.empty());
}

// With one text there is nothing behind 文本2: its getter yields no value, not an empty string, and
// its setter finds no target. Typing there must not create a text or spill over into the first
// one.
TEST_F(MeasureEntityAttrTest, ALeaderWithOneTextShowsItFirstAndLeavesTheSecondEmpty) {
    const OdDbObjectId id = Commit(CCELeaderDimensionType(), {Line(1), MText(L"下")}, L"CDrawCstmLeaderDimDragger");
    auto manager = Manager({id});
    auto entry = EntriesOf(*manager).front();
    EXPECT_EQ(StringValues(FindField(entry, L"文本1")), std::vector<std::wstring>{L"下"});
    EXPECT_TRUE(StringValues(FindField(entry, L"文本2")).empty());
    m_events.clear();
    FindField(entry, L"文本2")->stringCB->setter(CString(L"新"));
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(Contents(Parts(id)[1]), L"下");
}

// The two objects are committed under different class names but with the same record type, and
// they land in one entry of count 2. Their texts differ, so both are listed, in the order of
// adding.
TEST_F(MeasureEntityAttrTest, AllLeaderKindsShareOneEntry) {
    auto manager = Manager({Commit(CCELeaderDimensionType(), {Line(1), MText(L"A")}, L"CDrawCstmLeaderDimDragger"),
                            Commit(CCELeaderDimensionType(), {Line(2), MText(L"B")}, L"CDrawCstmMLeaderDimDragger")});
    auto entries = EntriesOf(*manager);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front()->name.Str(), L"箭头标注");
    EXPECT_EQ(entries.front()->count, 2);
    EXPECT_EQ(StringValues(FindField(entries.front(), L"文本1")), (std::vector<std::wstring>{L"A", L"B"}));
}

}  // namespace
