// The layer, linetype, lineweight, measure-category and text-style boxes filled from the caches of a
// drawing built here, with picks made by injected clicks.
#include <gtest/gtest.h>

#include "controls/LayerComboBox.h"
#include "controls/LineStyleComboBox.h"
#include "controls/LineWeightComboBox.h"
#include "controls/MeasureLayerCbB.h"
#include "controls/TextStyleComboBox.h"
#include "controls/tests/ControlsTestSupport.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kithost/CadLineStyleCacheMge.h"
#include "kithost/CadTextStyleCacheMge.h"

namespace np::controls::testing {
namespace {

// Each test starts from a drawing with 33 layers: the layer "0" that a new drawing has, 墙体, 门窗 and
// L0 to L29. Rows of a box match the cache entries by position, so entries[1] is 墙体 and entries[2]
// is 门窗, the one layer that is off, frozen and locked. Changing the AddLayer calls in SetUp shifts
// these indexes and the row counts the tests expect.
class CadBoxesTest : public ControlsUiTest {
protected:
    void SetUp() override {
        ControlsUiTest::SetUp();
        db = odDbCreateDatabase(true);
        OdDbRegAppTableRecordPtr app = OdDbRegAppTableRecord::createObject();
        app->setName(L"QZPLANORA");
        Table(db->getRegAppTableId())->add(app.get());
        AddLayer(L"墙体", false, false, false, 1);
        AddLayer(L"门窗", true, true, true, 5);
        for (int i = 0; i < 30; ++i) {
            AddLayer((L"L" + std::to_wstring(i)).c_str(), false, false, false, 7);
        }
        db->disableUndoRecording(true);
        layers = std::make_shared<CCadLayerCacheMge>(db, [] {});
        // A fatal failure here ends SetUp before MakeHost, and googletest then skips the test
        // body, so no test runs with unfilled entries or without a host.
        ASSERT_EQ(layers->LoadLayerCache(), 1);
        layers->GetLayerList(entries);
        MakeHost();
    }
    // Opens the table for writing. Each caller uses the returned pointer as a temporary, so the
    // table is held for one statement and the next AddLayer can open it again.
    static OdDbSymbolTablePtr Table(const OdDbObjectId& id) {
        return OdDbSymbolTable::cast(id.openObject(OdDb::kForWrite).get());
    }
    void AddLayer(const wchar_t* name, bool off, bool frozen, bool locked, int aci) {
        OdDbLayerTableRecordPtr r = OdDbLayerTableRecord::createObject();
        r->setName(name);
        r->setIsOff(off);
        r->setIsFrozen(frozen);
        r->setIsLocked(locked);
        r->setColor(OdCmColor::fromACI(std::int16_t(aci)));
        Table(db->getLayerTableId())->add(r.get());
    }

    // Declared before layers: members are destroyed in reverse order, so the fixture lets go of
    // the cache before the drawing it was loaded from.
    OdDbDatabasePtr db;
    std::shared_ptr<CCadLayerCacheMge> layers;
    LayerEntries entries;
    std::vector<OdDbObjectId> picked;
    std::vector<int> weights;
};

TEST_F(CadBoxesTest, LayerBoxShowsOneLayerTheFirstForUnknownAndSeveral) {
    XPtr<CLayerComboBox> box(new CLayerComboBox());
    Place(box.p, 20, 20, 200, 28);
    box->SetListItemSize(SIZE{200, 32}, true);
    box->SetLayers({entries[2]->id});  // before the box is built: shown when it is
    box->Create(m_root.p, entries);
    EXPECT_EQ(box->GetCurSel(), 2);
    EXPECT_EQ(box->FaceText(), L"门窗");
    // The model space id belongs to an object that is no layer, so the box falls back to row 0
    // instead of clearing the selection.
    box->SetLayers({db->getModelSpaceId()});
    EXPECT_EQ(box->GetCurSel(), 0);
    box->SetLayers({entries[1]->id, entries[2]->id});
    EXPECT_EQ(box->GetCurSel(), -1);
    EXPECT_EQ(box->FaceText(), L"*多种*");
}

TEST_F(CadBoxesTest, LayerPicksReportIdsAndAnEmptyBoxReportsNothing) {
    XPtr<CLayerComboBox> box(new CLayerComboBox());
    Place(box.p, 20, 20, 200, 28);
    box->SetListItemSize(SIZE{200, 32}, true);
    box->SetSelChangedHandler([this](OdDbObjectId id) { picked.push_back(id); });
    box->Create(m_root.p, entries);
    OpenList(box.p);
    RECT r{};
    ::GetWindowRect(box->DropList()->m_hWnd, &r);
    // Twelve rows are the box's own limit, since the test sets none: 12 * 32 = 384, plus 8 for the
    // list padding, makes 392 pixels.
    EXPECT_EQ(r.bottom - r.top, 12 * 32 + 8) << "twelve rows of the 33 layers";
    ClickRow(box.p, 1);
    EXPECT_EQ(picked, std::vector<OdDbObjectId>{entries[1]->id});
    // An index outside the rows falls back to the first layer...
    EXPECT_FALSE(box->OnItemSelected(99));
    EXPECT_EQ(picked.back(), entries[0]->id);
    // ...but with no layers at all there is nothing to report.
    XPtr<CLayerComboBox> empty(new CLayerComboBox());
    Place(empty.p, 20, 60, 200, 28);
    empty->SetSelChangedHandler([this](OdDbObjectId id) { picked.push_back(id); });
    empty->Create(m_root.p, {});
    const std::size_t before = picked.size();
    EXPECT_FALSE(empty->OnItemSelected(3));
    EXPECT_FALSE(empty->OnItemSelected(-1));
    EXPECT_EQ(picked.size(), before);
}

TEST_F(CadBoxesTest, ToolBarBoxShowsTheStateIconsOfEachLayer) {
    XPtr<CLayerComboBoxTB> box(new CLayerComboBoxTB());
    Place(box.p, 20, 20, 220, 28);
    box->SetListItemSize(SIZE{240, 32}, true);
    box->SetIconGap(4);
    box->SetTextGap(8);
    box->SetTextColor(0x333333);
    box->SetSelChangedHandler([this](OdDbObjectId id) { picked.push_back(id); });
    box->SetParent(m_root.p);
    box->Create(entries, entries[1]->id);
    // The second argument picks the icon: 0 for on or off, 1 for frozen, 2 for locked. Row 2 is 门窗
    // with all three flags set, row 1 is 墙体 with none.
    EXPECT_EQ(box->RowIconFile(2, 0), L"\\Viewer\\docframe\\ic_light_off.png");
    EXPECT_EQ(box->RowIconFile(2, 1), L"\\Viewer\\docframe\\ic_freeze.png");
    EXPECT_EQ(box->RowIconFile(2, 2), L"\\Viewer\\docframe\\icon_lock.png");
    EXPECT_EQ(box->RowIconFile(1, 0), L"\\Viewer\\docframe\\ic_light_on.png");
    EXPECT_EQ(box->RowIconFile(1, 1), L"\\Viewer\\docframe\\ic_unfreeze.png");
    EXPECT_EQ(box->RowIconFile(1, 2), L"\\Viewer\\docframe\\icon_unlock.png");
    EXPECT_EQ(box->FaceText(), L"墙体");
    box->SelectLayer(OdDbObjectId());
    EXPECT_EQ(box->GetCurSel(), 1) << "a null id changes nothing";
    box->SelectLayer(entries[2]->id);
    EXPECT_EQ(box->FaceIconFile(), L"\\Viewer\\docframe\\ic_light_off.png");
    // Filling the box with a null current id leaves no row selected, while the face still shows
    // the last selected layer. Code that wants the current layer must go by the index, not by the
    // face.
    box->Create(entries, OdDbObjectId());
    EXPECT_EQ(box->GetCurSel(), -1);
    EXPECT_EQ(box->FaceText(), L"门窗") << "the face keeps what it showed";
    box->ClearLayers();
    EXPECT_EQ(box->FaceText(), L"0");
    EXPECT_EQ(box->FaceIconFile(), L"\\Viewer\\docframe\\ic_light_on.png");
    OpenList(box.p);
    EXPECT_EQ(box->DropList(), nullptr) << "no items, no list";
}

TEST_F(CadBoxesTest, LineweightBarsFollowTheWeightAtTheSystemDpi) {
    XPtr<CLineWeightComboBox> box(new CLineWeightComboBox());
    Place(box.p, 20, 20, 200, 28);
    box->SetListItemSize(SIZE{200, 32}, true);
    box->SetSelChangedHandler([this](int w) { weights.push_back(w); });
    box->Create(m_root.p);
    ASSERT_EQ(box->Items().size(), 27u);
    struct TCase {
        int weight;
        int pixels;
    };
    // The expected values agree with weight * 96 / 2540, cut to whole pixels and not below 1: 50
    // gives 1.89 and so 1, 53 gives 2.003 and so 2, 211 gives 7.97 and so 7.
    for (const auto& t : {TCase{0, 1}, TCase{50, 1}, TCase{53, 2}, TCase{70, 2}, TCase{80, 3}, TCase{106, 4},
                          TCase{140, 5}, TCase{200, 7}, TCase{211, 7}}) {
        SCOPED_TRACE(t.weight);
        EXPECT_EQ(LineWeightToPixels(t.weight), t.pixels);
    }
    EXPECT_EQ(box->RowBarHeight(15), 2) << "0.53 mm";
    EXPECT_EQ(box->RowBarHeight(26), 7) << "2.11 mm";
    EXPECT_EQ(LineWeightLabel(211), L"2.11毫米");
    EXPECT_EQ(LineWeightLabel(25), L"0.25毫米");
    // 27 is one past the last row. The box falls back to reporting -1, and weights holds nothing
    // else because no earlier step made a pick.
    EXPECT_FALSE(box->OnItemSelected(27));
    EXPECT_EQ(weights, std::vector<int>{-1});
    box->SetLineWeight(-3);
    EXPECT_EQ(box->GetCurSel(), 2);
    // 17 is not one of the offered weights, so row 0 becomes current. ShowSample below depends on
    // that: it changes the bar of row 0, which is on the face because row 0 is selected.
    box->SetLineWeight(17);
    EXPECT_EQ(box->GetCurSel(), 0);
    box->ShowSample(211);
    EXPECT_EQ(box->RowBarHeight(0), 7);
    EXPECT_EQ(box->FaceBarHeight(), 7) << "row 0 is current: its bar is on the face";
    // The same weight twice still counts as several, and the bar drops from 7 pixels back to 1.
    box->SetLineWeights({25, 25});
    EXPECT_EQ(box->FaceText(), L"*多种*");
    EXPECT_EQ(box->FaceBarHeight(), 1);
}

TEST_F(CadBoxesTest, LineweightBarsAt150Percent) {
    SetScale(150);
    // The smallest bar grows with the scale too, from 1 pixel to 2, while 53 * 144 / 2540 = 3.005
    // gives 3.
    EXPECT_EQ(LineWeightToPixels(0), 2);
    EXPECT_EQ(LineWeightToPixels(53), 3) << "144 DPI";
}

TEST_F(CadBoxesTest, LinetypeRowsShowSamplesAndNames) {
    OdDbLinetypeTableRecordPtr dashed = OdDbLinetypeTableRecord::createObject();
    dashed->setName(L"DASHED");
    dashed->setComments(L"__ __ __ __");
    Table(db->getLinetypeTableId())->add(dashed.get());
    // Without comments this linetype gets an empty sample, not the neutral one.
    OdDbLinetypeTableRecordPtr bare = OdDbLinetypeTableRecord::createObject();
    bare->setName(L"BARE");
    const OdDbObjectId bareId = Table(db->getLinetypeTableId())->add(bare.get());
    CCadLineStyleCacheMge cache(db);
    cache.Build();
    std::vector<std::shared_ptr<TCadLineStyleCacheData>> styles;
    cache.GetLineStyles(styles, 1);
    XPtr<CLineStyleComboBox> box(new CLineStyleComboBox());
    Place(box.p, 20, 20, 200, 28);
    box->SetListItemSize(SIZE{240, 32}, true);
    box->SetLinetype(db->getModelSpaceId());  // no linetype: shown as the first entry
    box->Create(m_root.p, styles, cache.GetSpecialLinetypeIds());
    EXPECT_EQ(box->GetCurSel(), 0);
    for (std::size_t i = 0; i < styles.size(); ++i) {
        const auto& row = box->Items()[i];
        const std::wstring text = row.begin()->second->text;
        if (styles[i]->name == L"DASHED") {
            EXPECT_EQ(text, L"__ __ __ __");
        } else if (styles[i]->id == bareId) {
            EXPECT_EQ(text, L"");
        } else {
            EXPECT_EQ(text, NeutralLinetypeSample()) << "ByLayer, ByBlock and Continuous";
        }
    }
    box->SetLinetypes({bareId, bareId});
    EXPECT_EQ(box->FaceName(), L"*多种*");
    EXPECT_EQ(box->FaceSample(), std::wstring(30, L'_'));
}

TEST_F(CadBoxesTest, LinetypeSampleWidthsScale) {
    SetScale(150);
    XPtr<CLineStyleComboBox> box(new CLineStyleComboBox());
    EXPECT_EQ(box->FaceSampleWidth(), 60);
    EXPECT_EQ(box->ListSampleWidth(), 96);
}

TEST_F(CadBoxesTest, MeasureCategoriesFromTheCache) {
    layers->AddCustomMeasureLayer(L"墙面", OdCmColor(OdCmEntityColor::kByLayer));
    MeasureLayerEntries infos;
    layers->GetMeasureLayerInfos(infos);
    // One category is there beside the added one, which comes last; infos[1] below relies on that
    // order.
    ASSERT_EQ(infos.size(), 2u);
    XPtr<CMeasureLayerCbB> box(new CMeasureLayerCbB());
    Place(box.p, 20, 20, 200, 24);
    box->SetListItemSize(SIZE{200, 32}, true);
    box->SetLeftPadding(8);
    box->SetSwatchSize(14, 14);
    box->SetSelChangedHandler([this](OdDbObjectId id) { picked.push_back(id); });
    box->SetCurrentLayer(infos[1]->id);
    box->Create(m_root.p, infos);
    EXPECT_EQ(box->FaceText(), L"墙面");
    EXPECT_EQ(box->FaceSwatchColor(), 0xFFFFFFu) << "a ByLayer category shows white";
    // The 14 pixel swatch is centred in the 24 pixel face: (24 - 14) / 2 = 5. The frame is one
    // pixel larger on each side, hence a margin of 4 and a width of 16.
    EXPECT_EQ(box->FaceSwatch()->GetMargin().top, 5);
    EXPECT_EQ(box->FaceFrame()->GetMargin().top, 4);
    EXPECT_EQ(box->FaceFrame()->GetWidth(), 16);
    box->SetItems(infos, db->getModelSpaceId());
    EXPECT_EQ(box->GetCurSel(), 0);
    box->SetItems(infos, OdDbObjectId());
    EXPECT_EQ(box->GetCurSel(), -1);
    OpenList(box.p);
    // Row 0 counts as a pick here because nothing is selected; a click on the current row would
    // close the list without a report.
    ClickRow(box.p, 0);
    EXPECT_EQ(picked, std::vector<OdDbObjectId>{infos[0]->id});
}

TEST_F(CadBoxesTest, TextStylesOneOrSeveral) {
    OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::createObject();
    style->setName(L"仿宋");
    Table(db->getTextStyleTableId())->add(style.get());
    CCadTextStyleCacheMge cache(db);
    cache.Build();
    std::vector<std::shared_ptr<TCadTextStyleCacheData>> styles;
    cache.GetTextStyles(styles);
    // The checks below need styles.back() to be the style added above and to differ from
    // styles[0], or there would not be two different styles to show.
    ASSERT_GE(styles.size(), 2u);
    XPtr<CTextStyleComboBox> box(new CTextStyleComboBox());
    Place(box.p, 20, 20, 200, 28);
    box->SetListItemSize(SIZE{200, 32}, true);
    box->Create(m_root.p, styles);
    box->SetTextStyles({styles.back()->id});
    EXPECT_EQ(box->FaceText(), L"仿宋");
    box->SetTextStyles({db->getModelSpaceId()});
    EXPECT_EQ(box->GetCurSel(), 0);
    box->SetTextStyles({styles[0]->id, styles.back()->id});
    EXPECT_EQ(box->FaceText(), L"*多种*");
    EXPECT_EQ(box->GetCurSel(), -1);
}

}  // namespace
}  // namespace np::controls::testing
