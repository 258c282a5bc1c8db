// The drawings with title-block frames: every variant written as DWG 2018, DWG 2000 and DXF, the three
// read back to the same drawing and to what its record says, the same bytes on every run, and the
// fixture's SHX fonts.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/fonts/FontLibrary.h"
#include "kit/fonts/ShxFont.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/ScratchFolder.h"
#include "kit/testdata/TestFiles.h"
#include "kit/testdata/TitleBlockDrawings.h"
#include "kit/testdata/TitleBlockRecord.h"

namespace fs = std::filesystem;

namespace {

// What a drawing holds, in a form to compare between its files: per layout the top-level entities
// (class and layer, in order), the layers with their flags, and the named blocks with their sizes.
struct Summary {
    std::map<std::string, std::vector<std::string>> layouts;
    std::map<std::string, std::string> layers;
    std::map<std::string, int> blocks;
    bool operator==(const Summary&) const = default;
};

std::vector<std::string> entitiesOf(const OdDbObjectId& blockId) {
    std::vector<std::string> out;
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr e = it->entity();
        out.push_back(e->isA()->name().toUtf8() + "@" + e->layer().toUtf8());
    }
    return out;
}

Summary summarize(OdDbDatabase* db) {
    Summary s;
    OdDbDictionaryPtr layouts = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject());
    for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
        OdDbLayoutPtr layout = OdDbLayout::cast(it->objectId().openObject());
        s.layouts[layout->getLayoutName().toUtf8()] = entitiesOf(layout->getBlockTableRecordId());
    }
    OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject());
    for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) {
        OdDbLayerTableRecordPtr l = OdDbLayerTableRecord::cast(it->getRecord());
        s.layers[l->getName().toUtf8()] = std::string(l->isOff() ? "off" : "on") + (l->isFrozen() ? ",frozen" : "");
    }
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
    for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step()) {
        OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(it->getRecord());
        if (!b->isAnonymous() && b->getName().toUtf8()[0] != '*')
            s.blocks[b->getName().toUtf8()] = int(entitiesOf(b->objectId()).size());
    }
    return s;
}

class TitleBlockVariant : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { odKitInitialize(); }
};

// Each file of the variant reads back to one drawing: the same entities on the same layers in every
// layout, the same layers and blocks; and that drawing is the one its record describes.
TEST_P(TitleBlockVariant, ItsDwgAndDxfFilesReadToTheSameDrawingItsRecordDescribes) {
    const std::string name = GetParam();
    const fs::path folder = np::test::ScratchFolder("np_titleblock_") / name;
    ASSERT_TRUE(odWriteTitleBlockVariant(name, folder, true));
    const Json::Value truth = np::test::ParseRecord(np::test::FileBytes(folder / (name + ".json")));
    ASSERT_EQ(name, truth["variant"].asString());
    if (!truth["drawing"].asBool()) {
        // The file that is not a drawing: the reader refuses it with the kit's error, never an empty drawing.
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        OdResult res = eOk;
        try {
            res = db->readFile(OdString::fromUtf8((folder / (name + ".dwg")).string()));
        } catch (const OdError& e) {
            res = e.code();
        }
        EXPECT_NE(eOk, res);
        return;
    }
    const Summary dwg = summarize(np::test::ReadDrawing(folder / (name + ".dwg")).get());
    EXPECT_TRUE(dwg == summarize(np::test::ReadDrawing(folder / (name + "_2000.dwg")).get())) << "DWG 2000 differs from DWG 2018";
    EXPECT_TRUE(dwg == summarize(np::test::ReadDrawing(folder / (name + ".dxf")).get())) << "DXF differs from DWG 2018";
    EXPECT_TRUE(dwg == summarize(odGenerateTitleBlockDrawing(name).db.get())) << "the files differ from the drawing made";

    for (const Json::Value& layout : truth["layouts"]) {
        const std::string layoutName = layout["name"].asString();
        SCOPED_TRACE(layoutName);
        ASSERT_TRUE(dwg.layouts.count(layoutName));
        const std::vector<std::string>& entities = dwg.layouts.at(layoutName);
        EXPECT_EQ(layout["entities"].asUInt(), entities.size());
        std::map<std::string, unsigned> byLayer;
        for (const std::string& e : entities)
            ++byLayer[e.substr(e.find('@') + 1)];
        for (const std::string& layer : layout["byLayer"].getMemberNames())
            EXPECT_EQ(layout["byLayer"][layer].asUInt(), byLayer[layer]) << layer;
        for (const Json::Value& sheet : layout["sheets"]) {
            EXPECT_FALSE(sheet["cells"].empty());
            EXPECT_EQ(4u, sheet["corners"].size());
        }
    }
    for (const std::string& layer : truth["layers"].getMemberNames()) {
        ASSERT_TRUE(dwg.layers.count(layer)) << layer;
        const Json::Value& flags = truth["layers"][layer];
        EXPECT_EQ(std::string(flags["off"].asBool() ? "off" : "on") + (flags["frozen"].asBool() ? ",frozen" : ""),
                  dwg.layers.at(layer));
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, TitleBlockVariant, ::testing::ValuesIn(odTitleBlockVariantNames()),
                         [](const auto& info) { return info.param; });

TEST(TitleBlockDrawings, TheTableHoldsEveryKindOfSheetTheTestsNeed) {
    odKitInitialize();
    const Json::Value sheets = np::test::ParseRecord(odGenerateTitleBlockDrawing("sheets").truthJson);
    std::vector<std::string> layouts;
    for (const Json::Value& l : sheets["layouts"])
        layouts.push_back(l["name"].asString());
    EXPECT_EQ((std::vector<std::string>{"Model", "布局1", "布局2"}), layouts);
    EXPECT_EQ(6u, sheets["layouts"][0]["frames"].size());
    EXPECT_EQ(1u, sheets["layouts"][1]["frames"].size());
    EXPECT_EQ(2u, sheets["layouts"][2]["frames"].size());
    // Reading order: the first row's tops above the second row's, left to right within a row.
    const Json::Value& frames = sheets["layouts"][0]["frames"];
    for (unsigned i = 1; i < 3; ++i)
        EXPECT_LT(frames[i - 1]["rect"][0].asDouble(), frames[i]["rect"][0].asDouble());
    EXPECT_GT(frames[2]["rect"][1].asDouble(), frames[3]["rect"][3].asDouble());
    // Hidden layers and the outer border leave only what recognition keeps.
    for (const char* hidden : {"layer_off", "layer_frozen", "layer_defpoints"})
        EXPECT_TRUE(np::test::ParseRecord(odGenerateTitleBlockDrawing(hidden).truthJson)["layouts"][0]["frames"].empty()) << hidden;
    EXPECT_EQ(1u, np::test::ParseRecord(odGenerateTitleBlockDrawing("outer_border").truthJson)["layouts"][0]["frames"].size());
    // Nested blocks name their occurrences "outer->inner".
    const Json::Value nested = np::test::ParseRecord(odGenerateTitleBlockDrawing("block_nested").truthJson);
    ASSERT_EQ(2u, nested["layouts"][0]["frames"].size());
    EXPECT_NE(std::string::npos, nested["layouts"][0]["frames"][0]["occurrence"].asString().find("->"));
    // The compare pair says what changed.
    EXPECT_EQ(5u, np::test::ParseRecord(odGenerateTitleBlockDrawing("compare_b").truthJson)["differences"].size());
    EXPECT_EQ(1000, np::test::ParseRecord(odGenerateTitleBlockDrawing("compare_b_shifted").truthJson)["shift"][0].asDouble());
    EXPECT_FALSE(odGenerateTitleBlockDrawing("no such variant").db);
}

TEST(TitleBlockDrawings, TwoRunsWriteTheSameBytes) {
    odKitInitialize();
    const fs::path root = np::test::ScratchFolder("np_titleblock_twice_");
    for (const std::string& name : odTitleBlockVariantNames()) {
        ASSERT_TRUE(odWriteTitleBlockVariant(name, root / "first", true));
        ASSERT_TRUE(odWriteTitleBlockVariant(name, root / "second", true));
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(root / "first")) {
        const fs::path twin = root / "second" / entry.path().filename();
        EXPECT_TRUE(np::test::FileBytes(entry.path()) == np::test::FileBytes(twin)) << entry.path().filename();
        ++files;
    }
    // Four files a drawing (two DWG, the DXF, the record), two for the one that is not a drawing, and
    // the two fonts.
    EXPECT_EQ(int(odTitleBlockVariantNames().size()) * 4, files);
}

TEST(TitleBlockDrawings, FixtureFontsHoldEveryCharacterOfTheTitleBlock) {
    odKitInitialize();
    const std::vector<unsigned char> shxBytes = odTitleBlockShxFont(), bigBytes = odTitleBlockBigFont();
    auto shx = std::make_shared<OdShxFont>();
    auto big = std::make_shared<OdShxFont>();
    ASSERT_TRUE(shx->load(shxBytes));
    ASSERT_TRUE(big->load(bigBytes));
    EXPECT_EQ(OdShxFont::kShapes, shx->kind());
    EXPECT_EQ(OdShxFont::kBigfont, big->kind());
    OdTextFonts fonts;
    fonts.shx = shx;
    fonts.bigFont = big;
    const Json::Value truth = np::test::ParseRecord(odGenerateTitleBlockDrawing("sheets").truthJson);
    std::set<std::string> texts;
    for (const Json::Value& layout : truth["layouts"])
        for (const Json::Value& sheet : layout["sheets"])
            for (const Json::Value& cell : sheet["cells"])
                texts.insert(cell["text"].asString());
    ASSERT_GT(texts.size(), 10u);
    for (const std::string& text : texts) {
        const OdTextLayout layout = odLayoutText(fonts, OdString::fromUtf8(text).str());
        EXPECT_EQ(0, layout.missing) << text;
        EXPECT_TRUE(layout.runs.empty()) << text << ": every character comes from the SHX fonts";
    }
    // The big font draws the strokes the fixture says, scaled to capital height 1.
    OdShxGlyph g;
    ASSERT_TRUE(big->glyph(0xCDBC, g)) << "图 in GBK";
    const auto strokes = odTitleBlockBigFontStrokes(L'图');
    std::size_t segments = 0;
    for (const auto& s : g.strokes)
        segments += s.size() - 1;
    EXPECT_EQ(strokes.size() / 2, segments);
    EXPECT_TRUE(odTitleBlockBigFontStrokes(L'龘').empty());
}

}  // namespace
