// Dimensions in the panel: the entries by kind, the shared values within the tolerance, edits written
// as the dimension's own overrides with its style untouched, the measured totals and how they follow
// grip edits, and refused edits.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDiametricDimension.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbOrdinateDimension.h"
#include "kit/db/DbRadialDimension.h"
#include "kit/db/DbRadialDimensionLarge.h"
#include "kit/db/DbRotatedDimension.h"
#include "viewer/panels/entityattr/AllEntityAttrMge.h"
#include "viewer/panels/entityattr/DimensionEntityAttr.h"
#include "viewer/panels/entityattr/tests/EntityAttrTestSupport.h"

using namespace entityattr_testing;

namespace {

// Used to state angles in radians next to the degrees the panel shows.
constexpr double kPi = 3.141592653589793;

class DimensionEntityAttrTest : public EntityAttrDrawingTest {
protected:
    // Defaults and style are set before the dimension joins the drawing, and its block is built
    // afterwards. A failed build is reported but does not stop the helper, so the id is returned
    // in either case.
    OdDbObjectId AddDimension(OdDbDimensionPtr dim) {
        dim->setDatabaseDefaults(m_db.get());
        dim->setDimensionStyle(m_db->getDimStyleStandardId());
        const OdDbObjectId id = Append(dim.get());
        EXPECT_EQ(dim->recomputeDimBlock(), eOk);
        return id;
    }
    // Both points share y, so the dimension measures exactly the given length; y just keeps
    // several of them apart in the drawing.
    OdDbObjectId AddAligned(double length, double y = 0) {
        OdDbAlignedDimensionPtr dim = OdDbAlignedDimension::createObject();
        dim->setFieldPoint(OdDbAlignedDimension::kXLine1Point, {0, y, 0});
        dim->setFieldPoint(OdDbAlignedDimension::kXLine2Point, {length, y, 0});
        dim->setFieldPoint(OdDbAlignedDimension::kDefPoint, {0, y + 5, 0});
        return AddDimension(dim);
    }
    // The second point lies 2 higher than the first. For a length of 30 the straight distance
    // would be about 30.07, so a result of exactly 30 shows that the horizontal distance is
    // measured.
    OdDbObjectId AddRotated(double length) {
        OdDbRotatedDimensionPtr dim = OdDbRotatedDimension::createObject();
        dim->setFieldPoint(OdDbRotatedDimension::kXLine1Point, {0, 20, 0});
        dim->setFieldPoint(OdDbRotatedDimension::kXLine2Point, {length, 22, 0});
        dim->setFieldPoint(OdDbRotatedDimension::kDefPoint, {0, 30, 0});
        return AddDimension(dim);
    }
    // The points lie 20 apart, from x = 40 to x = 60.
    OdDbObjectId AddDiametric() {
        OdDbDiametricDimensionPtr dim = OdDbDiametricDimension::createObject();
        dim->setFieldPoint(OdDbDiametricDimension::kChordPoint, {40, 0, 0});
        dim->setFieldPoint(OdDbDiametricDimension::kDefPoint, {60, 0, 0});
        return AddDimension(dim);
    }
    OdDbObjectId AddRadial() {
        OdDbRadialDimensionPtr dim = OdDbRadialDimension::createObject();
        dim->setFieldPoint(OdDbRadialDimension::kDefPoint, {80, 0, 0});
        dim->setFieldPoint(OdDbRadialDimension::kChordPoint, {90, 0, 0});
        return AddDimension(dim);
    }
    // Sets defaults and style itself and skips the block build of AddDimension; the test that uses
    // it looks at the entry's name and count, not at a measurement.
    OdDbObjectId AddLargeRadial() {
        OdDbRadialDimensionLargePtr dim = OdDbRadialDimensionLarge::createObject();
        dim->setDatabaseDefaults(m_db.get());
        dim->setDimensionStyle(m_db->getDimStyleStandardId());
        dim->setFieldPoint(OdDbRadialDimensionLarge::kDefPoint, {100, 0, 0});
        dim->setFieldPoint(OdDbRadialDimensionLarge::kChordPoint, {400, 0, 0});
        return Append(dim.get());
    }
    // Given no points at all, since the one thing checked is which entry it falls into.
    OdDbObjectId AddOrdinate() {
        OdDbOrdinateDimensionPtr dim = OdDbOrdinateDimension::createObject();
        dim->setDatabaseDefaults(m_db.get());
        dim->setDimensionStyle(m_db->getDimStyleStandardId());
        return Append(dim.get());
    }
    OdDbDimensionPtr Dim(OdDbObjectId id) { return OdDbDimension::cast(Entity(id).get()); }
    // The dimension stays open for writing as long as the returned pointer lives. Used as a
    // temporary it closes at the end of the statement, before a manager reads it.
    OdDbDimensionPtr DimForWrite(OdDbObjectId id) { return OdDbDimension::cast(id.openObject(OdDb::kForWrite).get()); }
    std::shared_ptr<CAllEntityAttrMge> Manager(const std::vector<OdDbObjectId>& ids) {
        auto manager = std::make_shared<CAllEntityAttrMge>();
        // Set before the entities are added, so that the records are made with the recording
        // callback.
        manager->SetAttrEventCallback(Recorder());
        manager->AddEntities(ids);
        return manager;
    }
    double StyleTextSize() {
        return OdDbDimStyleTableRecord::cast(m_db->getDimStyleStandardId().openObject().get())->dimtxt();
    }
};

TEST_F(DimensionEntityAttrTest, TextSizesWithinTheToleranceShowOneValue) {
    struct TCase {
        // A gap of 1e-11 counts as the same size and gives one value; a gap of 1e-5 gives two.
        double second;
        std::size_t values;
    } cases[] = {{2.5 + 1e-11, 1}, {2.50001, 2}};
    for (const TCase& c : cases) {
        const OdDbObjectId a = AddAligned(10), b = AddAligned(20, 40);
        // The overrides are in place before the manager is made, because its records read their
        // values when the dimensions are added.
        DimForWrite(a)->setDimtxt(2.5);
        DimForWrite(b)->setDimtxt(c.second);
        auto manager = Manager({a, b});
        auto entry = EntryNamed(*manager, L"对齐长度标注");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->count, 2);
        EXPECT_EQ(DoubleValues(FindField(entry, L"文字大小")).size(), c.values) << c.second;
    }
}

TEST_F(DimensionEntityAttrTest, TheGroupsOfAnEntryAndTheirFieldsInOrder) {
    auto manager = Manager({AddAligned(10)});
    auto entry = EntryNamed(*manager, L"对齐长度标注");
    ASSERT_TRUE(entry);
    EXPECT_EQ(GroupNames(entry), (std::vector<std::wstring>{L"常规属性", L"标注属性", L"统计"}));
    EXPECT_EQ(FieldNames(entry, L"标注属性"),
              (std::vector<std::wstring>{L"标注颜色", L"文字颜色", L"文字大小", L"箭头大小", L"文字旋转"}));
    EXPECT_EQ(FindField(entry, L"文字旋转")->kind, kEAFAngle);
    // A field without a setter cannot be edited: the measured length is shown but not written.
    EXPECT_FALSE(FindField(entry, L"测量长度")->doubleCB->setter);
    auto diametric = Manager({AddDiametric()});
    // A diametric dimension has no statistics group, which the grip test further down builds on.
    EXPECT_EQ(GroupNames(EntriesOf(*diametric).front()), (std::vector<std::wstring>{L"常规属性", L"标注属性"}));
    EXPECT_EQ(EntriesOf(*diametric).front()->name.Str(), L"直径标注");
}

TEST_F(DimensionEntityAttrTest, AnEqualValueOrTheOwnColourWritesAndSendsNothing) {
    const OdDbObjectId id = AddAligned(10);
    auto manager = Manager({id});
    auto entry = EntriesOf(*manager).front();
    const double size = DoubleValues(FindField(entry, L"文字大小")).front();
    const int color = ColorIndices(FindField(entry, L"标注颜色")).front();
    // Adding the dimension left undo steps of its own; with those cleared, hasUndo speaks for the
    // three edits below alone.
    m_db->clearUndo();
    // Just inside the tolerance, so the setter treats it as the size already there.
    FindField(entry, L"文字大小")->doubleCB->setter(size + 0.9e-10);
    FindField(entry, L"标注颜色")->colorCB->setter(AciColor(color));
    FindField(entry, L"文字旋转")->doubleCB->setter(1e-11);
    EXPECT_TRUE(m_events.empty());
    EXPECT_FALSE(m_db->hasUndo());
}

TEST_F(DimensionEntityAttrTest, ATextSizeSetsTheFourOverridesOfEveryDimensionAndLeavesTheStyle) {
    // Taken before the edit, to prove afterwards that the override went to the dimensions and not
    // to the style they share.
    const double styleSize = StyleTextSize();
    const OdDbObjectId a = AddAligned(10), b = AddAligned(20, 40);
    auto manager = Manager({a, b});
    FindField(EntriesOf(*manager).front(), L"文字大小")->doubleCB->setter(3.5);
    for (OdDbObjectId id : {a, b}) {
        OdDbDimensionPtr d = Dim(id);
        EXPECT_DOUBLE_EQ(d->dimtxt(), 3.5);
        // One size drives four variables: text size, gap and both extension line distances follow
        // the 3.5 together.
        EXPECT_DOUBLE_EQ(d->dimgap(), 3.5);
        EXPECT_DOUBLE_EQ(d->dimexe(), 3.5);
        EXPECT_DOUBLE_EQ(d->dimexo(), 3.5);
    }
    EXPECT_DOUBLE_EQ(StyleTextSize(), styleSize);
    // The same pair twice: the first dimension is finished with before the second one starts.
    EXPECT_EQ(m_events, (std::vector<TSeenEvent>{{0, -1}, {1, 1}, {0, -1}, {1, 1}}));
    EXPECT_EQ(DoubleValues(FindField(EntriesOf(*manager).front(), L"文字大小")), std::vector<double>{3.5});
    // One undo step per dimension: the last one goes back first.
    m_db->undo();
    // The dimension edited last is back at the style's size, while the first one still has its
    // 3.5.
    EXPECT_DOUBLE_EQ(Dim(b)->dimtxt(), styleSize);
    EXPECT_DOUBLE_EQ(Dim(a)->dimtxt(), 3.5);
}

TEST_F(DimensionEntityAttrTest, AColourEditTouchesOnlyItsVariables) {
    struct TCase {
        const wchar_t* field;
        // The values expected after colour 1 is set. The dimension colour reaches the dimension
        // line, the extension lines and the entity itself, but not the text. The text colour
        // changes the text alone, so the entity keeps 256, the index for ByLayer.
        int clrd, clre, clrt, entity;
    } cases[] = {
        {L"标注颜色", 1, 1, 0, 1},
        {L"文字颜色", 0, 0, 1, 256},
    };
    for (const TCase& c : cases) {
        const OdDbObjectId id = AddAligned(10);
        auto manager = Manager({id});
        FindField(EntriesOf(*manager).front(), c.field)->colorCB->setter(AciColor(1));
        OdDbDimensionPtr d = Dim(id);
        EXPECT_EQ(d->dimclrd().colorIndex(), c.clrd) << c.field;
        EXPECT_EQ(d->dimclre().colorIndex(), c.clre) << c.field;
        EXPECT_EQ(d->dimclrt().colorIndex(), c.clrt) << c.field;
        EXPECT_EQ(d->colorIndex(), c.entity) << c.field;
    }
}

TEST_F(DimensionEntityAttrTest, RotationsAreShownInDegreesAndWrittenInRadians) {
    const OdDbObjectId turned = AddAligned(10);
    DimForWrite(turned)->setTextRotation(kPi / 2);
    auto shown = Manager({turned});
    // The comparison is exact, so pi / 2 must convert to 90.0 without a trailing error.
    EXPECT_EQ(DoubleValues(FindField(EntriesOf(*shown).front(), L"文字旋转")), std::vector<double>{90.0});

    const OdDbObjectId id = AddAligned(20, 40);
    auto manager = Manager({id});
    FindField(EntriesOf(*manager).front(), L"文字旋转")->doubleCB->setter(90);
    EXPECT_DOUBLE_EQ(Dim(id)->textRotation(), kPi / 2);
}

TEST_F(DimensionEntityAttrTest, TheTotalAddsThePositiveMeasurements) {
    struct TCase {
        // The 0 in the middle adds nothing, so the sum is 10 + 5 = 15. A lone 0 must still give
        // one value of 0, not an empty list.
        std::vector<double> measured;
        double total;
    } cases[] = {{{10, 0, 5}, 15}, {{0}, 0}};
    for (const TCase& c : cases) {
        std::vector<OdDbObjectId> ids;
        for (double m : c.measured) {
            // Every dimension is drawn 7 long, a length that appears in no expected total, so a
            // total can come only from the measurement written next.
            ids.push_back(AddAligned(7, 50.0 * double(ids.size())));
            DimForWrite(ids.back())->setFieldDouble(OdDbDimension::kMeasurement, m);
        }
        auto manager = Manager(ids);
        EXPECT_EQ(DoubleValues(FindField(EntriesOf(*manager).front(), L"测量长度")), std::vector<double>{c.total});
    }
}

TEST_F(DimensionEntityAttrTest, AGripMoveOfAnAlignedDimensionUpdatesItsTotalAndADiametricOneSendsNothing) {
    const OdDbObjectId aligned = AddAligned(10);
    const OdDbObjectId diametric = AddDiametric();
    std::vector<std::wstring> reported;
    auto manager = std::make_shared<CAllEntityAttrMge>();
    manager->SetAttrEventCallback([&](EntityAttrEvent event, OdDbEntityPtr, std::shared_ptr<CEntAttrEventBaseParam> p) {
        // Other events and parameters pass through unrecorded; what is kept is the entry title and
        // field name of each change report.
        if (auto* r = dynamic_cast<CEAEventEntReactorParam*>(p.get()); r && event == EntReactorChanged) {
            reported.push_back(r->typeTitle.Str() + L"/" + r->fieldName.Str());
        }
    });
    manager->AddEntities({aligned, diametric});
    {
        // The inner block matters: leaving it releases the pointer and closes the dimension, and
        // the report is looked for after that.
        OdDbDimensionPtr d = DimForWrite(aligned);
        OdIntArray second;
        // Index 1 is the second extension line point. Moved by 5 it goes from x = 10 to x = 15,
        // which makes the new total 15.
        second.push_back(1);
        ASSERT_EQ(d->moveGripPointsAt(second, OdGeVector3d(5, 0, 0)), eOk);
    }
    EXPECT_EQ(reported, std::vector<std::wstring>{L"对齐长度标注/测量长度"});
    EXPECT_EQ(DoubleValues(FindField(EntryNamed(*manager, L"对齐长度标注"), L"测量长度")), std::vector<double>{15.0});
    // Emptied so that the final check sees nothing but what the diametric edit sends.
    reported.clear();
    {
        OdDbDimensionPtr d = DimForWrite(diametric);
        OdIntArray first;
        first.push_back(0);
        // The move succeeds, yet there is no measured field for this kind to report.
        ASSERT_EQ(d->moveGripPointsAt(first, OdGeVector3d(-5, 0, 0)), eOk);
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(DimensionEntityAttrTest, EachKindGetsItsOwnEntry) {
    auto manager = Manager({AddAligned(10), AddRotated(30), AddRadial(), AddLargeRadial(), AddOrdinate()});
    std::vector<std::pair<std::wstring, int>> entries;
    for (const auto& e : EntriesOf(*manager)) {
        entries.emplace_back(e->name.Str(), e->count);
    }
    // Five dimensions make four entries behind the one for all. The large radial dimension is
    // counted with the plain one, and the ordinate dimension, which has no title of its own, is
    // named after its class.
    EXPECT_EQ(entries, (std::vector<std::pair<std::wstring, int>>{{L"全部", 5},
                                                                  {L"对齐长度标注", 1},
                                                                  {L"线性长度标注", 1},
                                                                  {L"半径标注", 2},
                                                                  {L"标注[OrdinateDimension]", 1}}));
    EXPECT_EQ(DoubleValues(FindField(EntryNamed(*manager, L"对齐长度标注"), L"测量长度")), std::vector<double>{10.0});
    EXPECT_EQ(DoubleValues(FindField(EntryNamed(*manager, L"线性长度标注"), L"测量长度")), std::vector<double>{30.0});
}

TEST_F(DimensionEntityAttrTest, ARefusedSizeIsLoggedRolledBackAndLeavesTheLastUndoStepOnTop) {
    CaptureLog();
    const OdDbObjectId id = AddAligned(10);
    auto manager = Manager({id});
    auto entry = EntriesOf(*manager).front();
    m_db->clearUndo();
    // An accepted edit first, so that a known step lies on top of the undo stack before the
    // refused one.
    FindField(entry, L"箭头大小")->doubleCB->setter(4.0);
    ASSERT_DOUBLE_EQ(Dim(id)->dimasz(), 4.0);
    const double size = Dim(id)->dimtxt();
    // Drops the events of the accepted edit; the later check then covers the refusal alone.
    m_events.clear();
    FindField(entry, L"文字大小")->doubleCB->setter(0.0);
    EXPECT_DOUBLE_EQ(Dim(id)->dimtxt(), size);
    // The gap is compared as well because a text size edit also sets it: a refusal must leave no
    // variable half changed.
    EXPECT_DOUBLE_EQ(Dim(id)->dimgap(), OdDbDimStyleTableRecord::cast(m_db->getDimStyleStandardId().openObject().get())->dimgap());
    EXPECT_EQ(m_events, (std::vector<TSeenEvent>{{1, 1}}));
    EXPECT_NE(Log().find("Change entity attr error:name:AcDbAlignedDimension["), std::string::npos) << Log();
    // The record reads the dimension again.
    EXPECT_EQ(DoubleValues(FindField(entry, L"文字大小")), std::vector<double>{size});
    // The refused edit left no step of its own: one undo takes back the arrow size.
    m_db->undo();
    // Had the refused edit left a step, this undo would have used it up and the arrow size would
    // still be 4.
    EXPECT_DOUBLE_EQ(Dim(id)->dimasz(),
                     OdDbDimStyleTableRecord::cast(m_db->getDimStyleStandardId().openObject().get())->dimasz());
}

TEST_F(DimensionEntityAttrTest, AProgramAnnotationIsNeverADimensionRecord) {
    const OdDbObjectId id = AddAligned(10);
    // The dimension itself is a valid aligned one; the program's type record attached to it is
    // what makes Create return null.
    auto custom = std::shared_ptr<CCustomEntityTypeBase>(std::make_shared<CCELeaderDimensionType>());
    EXPECT_FALSE(CAlignedDimEntAttrMge::Create(Entity(id), custom, {}));
    EXPECT_TRUE(CAlignedDimEntAttrMge::Create(Entity(id), nullptr, {}));
    // The class must match too: without a type record, an aligned dimension is still refused by
    // the manager for rotated ones.
    EXPECT_FALSE(CRotatedDimEntAttrMge::Create(Entity(id), nullptr, {}));
}

}  // namespace
