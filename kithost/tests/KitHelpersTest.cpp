// The measure styles written into drawings, colour and unit conversions, and the per-drawing caches.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/render/GsCairoDevices.h"
#include "kithost/CadEntityHighlightMge.h"
#include "kithost/CadLineStyleCacheMge.h"
#include "kithost/CadTextStyleCacheMge.h"
#include "kithost/KitHelpers.h"

namespace {

// Opened for writing because tests add records through the result. The id must belong to a symbol
// table: callers use the returned pointer without testing it for null.
OdDbSymbolTablePtr Table(const OdDbObjectId& id) {
    return OdDbSymbolTable::cast(id.openObject(OdDb::kForWrite).get());
}

// Counts by walking a new iterator to its end. Tests compare two counts, so they do not depend on
// how many records a new drawing brings along.
int RecordCount(const OdDbObjectId& tableId) {
    int n = 0;
    for (auto it = Table(tableId)->newIterator(); !it->done(); it->step()) {
        ++n;
    }
    return n;
}

TEST(MeasureStyles, NewDrawingGetsTheProgramsStylesBoundTogether) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    const OdDbObjectId dim = GetMeasureDimStyle(db.get());
    ASSERT_FALSE(dim.isNull());
    OdDbDimStyleTableRecordPtr dimRecord = GetMeasureDimStyleRecord(db.get());
    ASSERT_TRUE(dimRecord);
    EXPECT_EQ(dimRecord->objectId(), dim);
    EXPECT_EQ(dimRecord->getName(), OdString(L"MIREL_DIMENSION_DF"));
    EXPECT_DOUBLE_EQ(dimRecord->dimtxt(), 300.0);
    EXPECT_DOUBLE_EQ(dimRecord->dimgap(), 150.0);
    EXPECT_EQ(dimRecord->dimdec(), 2);

    const OdDbObjectId text = GetMeasureTextStyle(db.get());
    // The dimension style refers to its text style by id, so both helpers have to arrive at the
    // same record and not at two records with equal names.
    EXPECT_EQ(dimRecord->dimtxsty(), text);
    OdDbTextStyleTableRecordPtr textRecord =
        OdDbTextStyleTableRecord::cast(text.openObject(OdDb::kForRead).get());
    ASSERT_TRUE(textRecord);
    EXPECT_EQ(textRecord->getName(), OdString(L"MIREL_DIMENSION_TS"));
    EXPECT_EQ(textRecord->fileName(), OdString(L"DovOvIvoUni.shx"));
    EXPECT_EQ(textRecord->bigFontFileName(), OdString(L"DovOvIvoBig.shx"));
    // Asking again finds the same records.
    EXPECT_EQ(GetMeasureDimStyle(db.get()), dim);
    EXPECT_EQ(GetMeasureTextStyle(db.get()), text);
}

TEST(MeasureStyles, OlderNamesAreTakenOver) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    // The test keeps this pointer after adding the record, and so can see the later rename through
    // it without opening the record again.
    OdDbDimStyleTableRecordPtr oldDim = OdDbDimStyleTableRecord::createObject();
    oldDim->setName(L"MIREL_MEASURE_DS");
    const OdDbObjectId oldDimId = Table(db->getDimStyleTableId())->add(oldDim.get());
    OdDbTextStyleTableRecordPtr oldText = OdDbTextStyleTableRecord::createObject();
    oldText->setName(L"MIREL_MEASURE_TS");
    // A font file other than the expected one shows that taking over an old text style also
    // replaces its fonts, not just its name.
    oldText->setFileName(L"txt.shx");
    const OdDbObjectId oldTextId = Table(db->getTextStyleTableId())->add(oldText.get());
    // Counted after the old style was added and before the helper runs, so an equal count
    // afterwards means the record was renamed in place.
    const int dimStyles = RecordCount(db->getDimStyleTableId());

    EXPECT_EQ(GetMeasureDimStyle(db.get()), oldDimId);
    EXPECT_EQ(RecordCount(db->getDimStyleTableId()), dimStyles) << "no second dimension style";
    EXPECT_EQ(oldDim->getName(), OdString(L"MIREL_DIMENSION_DF"));

    // Other tests in this process also ask for the text style, so the state of the rename is reset
    // first; otherwise the outcome could depend on the order in which tests run.
    np_test::ResetMeasureTextStyleRename();
    EXPECT_EQ(GetMeasureTextStyle(db.get()), oldTextId);
    EXPECT_EQ(oldText->getName(), OdString(L"MIREL_DIMENSION_TS"));
    EXPECT_EQ(oldText->fileName(), OdString(L"DovOvIvoUni.shx"));
}

TEST(KitColours, IndexAndTrueColoursBecomeWindowsColours) {
    struct TCase {
        OdCmColor color;
        bool ok;
        std::uint32_t rgb;
    };
    // A Windows colour holds red in its lowest byte, so red 0x12, green 0x34, blue 0x56 becomes
    // 0x563412, index 1 (red) 0x0000FF and index 5 (blue) 0xFF0000. By-layer, by-block and index 0
    // carry no colour of their own: the conversion returns false and yields white.
    const TCase cases[] = {
        {OdCmColor::fromACI(1), true, 0x0000FF},
        {OdCmColor::fromACI(5), true, 0xFF0000},
        {OdCmColor::fromRGB(0x12, 0x34, 0x56), true, 0x563412},
        {OdCmColor(OdCmEntityColor::kByLayer), false, 0xFFFFFF},
        {OdCmColor(OdCmEntityColor::kByBlock), false, 0xFFFFFF},
        {OdCmColor::fromACI(0), false, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        // Starting from 0 shows that the output is written even when the conversion returns false,
        // since those cases expect white.
        std::uint32_t rgb = 0;
        EXPECT_EQ(CmColorToRgb(c.color, rgb), c.ok);
        EXPECT_EQ(rgb, c.rgb);
    }
    const OdCmColor back = RgbToCmColor(0x563412);
    EXPECT_TRUE(back.isByColor());
    EXPECT_EQ(back.red(), 0x12);
    EXPECT_EQ(back.blue(), 0x56);
}

TEST(KitProgress, PhasesMapIntoTheConversionsSpan) {
    struct TCase {
        int kind;
        int percent;
        float expected;  // negative: not reported
    };
    // With start 0.5 and span 0.5, kind 1 at its end stands a fifth into the span: 0.5 + 0.5 x 0.2
    // = 0.6. Kind 2 at 50 percent stands at three fifths: 0.5 + 0.5 x 0.6 = 0.8, halfway between
    // that point and the end. Kind 5 at 50 percent stands at half the span, 0.75.
    const TCase cases[] = {{2, 50, 0.8f},  {1, 100, 0.6f}, {3, 0, 0.5f}, {4, 100, 1.0f},
                           {5, 50, 0.75f}, {6, 0, 0.5f},   {0, 50, -1},  {7, 50, -1}};
    for (const auto& c : cases) {
        // Reset for each case, so for kinds 0 and 7 the value stays at -1 only if the callback is
        // not called at all.
        float got = -1;
        MapKitProgress([&](float v) { got = v; }, 0.5f, 0.5f, c.kind, c.percent);
        EXPECT_NEAR(got, c.expected, 1e-6) << "kind " << c.kind;
    }
}

TEST(FileNames, ForbiddenCharactersAreRemoved) {
    EXPECT_EQ(RemoveFileNameChars(L"a b:c"), L"abc");
    // Blanks, comma, semicolon, equals sign and backquote go along with the characters Windows
    // forbids, while letters outside ASCII stay.
    EXPECT_EQ(RemoveFileNameChars(L"<>/\\\":;?,*|=` 图纸"), L"图纸");
}

TEST(Units, MillimetresPerUnit) {
    // Codes 0 and 99 fall back to 1, which passes lengths through unchanged. The others are plain
    // factors: code 1 gives 25.4, code 2 gives 12 x 25.4 = 304.8 and code 10 gives 3 x 304.8 =
    // 914.4.
    const std::pair<int, double> cases[] = {
        {0, 1},    {4, 1},      {1, 25.4},   {22, 25.4}, {2, 304.8},
        {6, 1000}, {10, 914.4}, {13, 0.001}, {99, 1},    {20, 3.08567758128e19}};
    for (const auto& [code, mm] : cases) {
        EXPECT_DOUBLE_EQ(MillimetersPerUnit(code), mm) << code;
    }
}

TEST(StyleCaches, LinetypesListedOnceWithCopiesAndWithoutByBlockByLayerOnRequest) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbLinetypeTableRecordPtr dashed = OdDbLinetypeTableRecord::createObject();
    dashed->setName(L"DASHED");
    dashed->setComments(L"__ __ __");
    Table(db->getLinetypeTableId())->add(dashed.get());

    CCadLineStyleCacheMge cache(db);
    cache.Build();
    // A second build must not append the table's records again; the counts below would then be too
    // high.
    cache.Build();
    std::vector<std::shared_ptr<TCadLineStyleCacheData>> all, plain;
    cache.GetLineStyles(all, 1);
    cache.GetLineStyles(plain, 0);
    // The four are by-block, by-layer, Continuous and the added DASHED. Flag 0 leaves out the
    // first two, hence two in the plain list.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(plain.size(), 2u);
    std::vector<std::wstring> names;
    for (const auto& r : plain) {
        names.push_back(r->name);
    }
    EXPECT_NE(std::find(names.begin(), names.end(), L"Continuous"), names.end());
    // DASHED was added last and the list keeps the table's order, so it is the last entry.
    EXPECT_EQ(plain.back()->description, L"__ __ __");
    const auto special = cache.GetSpecialLinetypeIds();
    ASSERT_EQ(special.size(), 3u);
    // The order of these ids is fixed: by-block comes first and Continuous third.
    EXPECT_EQ(special[0], db->getLinetypeByBlockId());
    EXPECT_EQ(special[2], db->getLinetypeContinuousId());

    // Writes into a record that was handed out. The next request must still give DASHED, which
    // holds only if each request returns copies and not the cache's own records.
    plain.back()->name = L"changed";
    std::vector<std::shared_ptr<TCadLineStyleCacheData>> again;
    cache.GetLineStyles(again, 0);
    EXPECT_EQ(again.back()->name, L"DASHED");
}

TEST(StyleCaches, TextStylesKeepAddedOnesAndHandOutCopies) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    CCadTextStyleCacheMge cache(db);
    cache.Build();
    std::vector<std::shared_ptr<TCadTextStyleCacheData>> styles;
    cache.GetTextStyles(styles);
    ASSERT_FALSE(styles.empty());
    const size_t before = styles.size();
    const OdDbObjectId id = GetMeasureTextStyle(db.get());
    // The helper put this style into the drawing after the cache was built, so the cache learns of
    // it only through this call.
    cache.AddTextStyle(id, L"MIREL_DIMENSION_TS");
    cache.Build();  // already built: unchanged
    styles.front()->name = L"changed";
    std::vector<std::shared_ptr<TCadTextStyleCacheData>> again;
    cache.GetTextStyles(again);
    ASSERT_EQ(again.size(), before + 1);
    EXPECT_NE(again.front()->name, L"changed");
    EXPECT_EQ(again.back()->id, id);
    // Clearing also drops the built state, so the next build reads the table again. The count
    // stays the same, but the new style now comes from the table and not from the explicit add.
    cache.Clear();
    cache.Build();
    std::vector<std::shared_ptr<TCadTextStyleCacheData>> fresh;
    cache.GetTextStyles(fresh);
    EXPECT_EQ(fresh.size(), before + 1) << "a rebuilt list reads the table, which now holds the new style";
}

TEST(Highlight, LastUserSwitchesTheHighlightOff) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbLinePtr line = OdDbLine::createObject();
    OdDbBlockTableRecordPtr space =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
    const OdDbObjectId lineId = space->appendOdDbEntity(line.get());
    OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
    // Declared outside the inner block so that the view outlives the manager, which still has to
    // reach it when it ends.
    OdGsView view(device.get());
    {
        CCadEntityHighlightMge highlights(&view);
        highlights.AddHighlight(lineId);
        // Each add is one hold on the entity, so two removals are needed before the light goes
        // out.
        highlights.AddHighlight(lineId);
        highlights.RemoveHighlight(lineId);
        EXPECT_TRUE(view.isHighlighted(lineId));
        highlights.RemoveHighlight(lineId);
        EXPECT_FALSE(view.isHighlighted(lineId));
        highlights.RemoveHighlight(lineId);  // never added now: nothing happens
        EXPECT_EQ(highlights.Count(lineId), 0);

        highlights.AddHighlight(db->getModelSpaceId());  // not an entity
        EXPECT_EQ(highlights.Count(db->getModelSpaceId()), 0);
        // This hold is deliberately left open, so the end of the block has something to switch
        // off.
        highlights.AddHighlight(lineId);
        EXPECT_TRUE(view.isHighlighted(lineId));
    }
    EXPECT_FALSE(view.isHighlighted(lineId)) << "the manager's end switches every highlight off";
}

TEST(Highlight, ManyIdsAtOnceHoldAsOneByOne) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr space =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
    std::vector<OdDbObjectId> lines;
    for (int i = 0; i < 4; ++i) {
        lines.push_back(space->appendOdDbEntity(OdDbLine::createObject().get()));
    }
    OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
    OdGsView view(device.get());
    CCadEntityHighlightMge highlights(&view);
    highlights.AddHighlight(lines[0]);
    // Listed twice, already held, and an object that is no entity.
    highlights.AddHighlights({lines[0], lines[1], lines[2], lines[2], db->getModelSpaceId()});
    // One hold from the single add and one from the list make 2. The third line was listed twice
    // and also has 2, so a repeated id in one call counts each time.
    EXPECT_EQ(highlights.Count(lines[0]), 2);
    EXPECT_EQ(highlights.Count(lines[1]), 1);
    EXPECT_EQ(highlights.Count(lines[2]), 2);
    EXPECT_EQ(highlights.Count(lines[3]), 0);
    EXPECT_EQ(highlights.Count(db->getModelSpaceId()), 0);
    // Holds are counted in the manager; the view lists a lit entity once, so five holds make three
    // ids.
    EXPECT_EQ(view.highlighted().size(), 3u);

    // One hold is taken from each: 2, 1, 2 and 0 become 1, 0, 1 and 0. An id without holds stays
    // at 0 and does not go negative.
    highlights.RemoveHighlights({lines[0], lines[1], lines[2], lines[3]});
    EXPECT_TRUE(view.isHighlighted(lines[0])) << "one hold of two is left";
    EXPECT_FALSE(view.isHighlighted(lines[1]));
    EXPECT_TRUE(view.isHighlighted(lines[2]));
    EXPECT_EQ(highlights.Count(lines[3]), 0) << "letting go of what was never held changes nothing";
    highlights.RemoveHighlights({lines[0], lines[2]});
    EXPECT_TRUE(view.highlighted().empty());
}

TEST(Highlight, AnEntityErasedWhileLitLosesItsHighlightWhenLetGo) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr space =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
    const OdDbObjectId lineId = space->appendOdDbEntity(OdDbLine::createObject().get());
    OdGsBitmapDevicePtr device = OdGsBitmapDevice::createObject();
    OdGsView view(device.get());
    CCadEntityHighlightMge highlights(&view);
    highlights.AddHighlight(lineId);
    // The entity is erased while a hold is still open, so switching the highlight off must not
    // depend on the entity still being in the drawing.
    lineId.openObject(OdDb::kForWrite)->erase();
    highlights.RemoveHighlight(lineId);
    EXPECT_FALSE(view.isHighlighted(lineId)) << "the view keeps no highlight of an erased entity";
    EXPECT_EQ(highlights.Count(lineId), 0);
}

}  // namespace
