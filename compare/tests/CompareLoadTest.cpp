// Loading a drawing for comparison: the program's SHX fonts on every text style, font switches out of
// multiline texts through the blocks the active space uses, a missing file, a second load, the
// zoom-out limit.
#include <fstream>
#include <sstream>

#include "compare/PCPCadRenderWork.h"
#include "compare/tests/CompareRenderTestSupport.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/testdata/TestFiles.h"
#include "kit/testdata/TitleBlockDrawings.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Process.h"

namespace {

using namespace cmp_test;

// The kit log's lines written while the body runs.
std::string CaptureLog(const std::function<void()>& body) {
    const fs::path log = np::test::ScratchFolder("np-compare-log-") / "log.txt";
    // Removes lines left by an earlier capture, so that the counts cover this body alone.
    fs::remove(log);
    SetKitDebugLogOn(true);
    np::SetDebugOutputSink(np::DebugSink::File, log.string());
    // A failed ASSERT inside the body leaves only the lambda, so the log is still switched off and
    // read; the calling test has to check the outcome again afterwards.
    body();
    // The sink is taken off the file before the file is opened for reading.
    np::SetDebugOutputSink(np::DebugSink::None);
    SetKitDebugLogOn(false);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    // The search goes on one character after the last hit, so overlapping hits count as well: "aa"
    // is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(MTextFontCodes, FontSwitchesGoAndEverythingElseStays) {
    // A switch runs from \f or \F through the next semicolon, so x\Ftxt.shx;y\fArial;z becomes
    // xyz. One without a semicolon takes the rest of the text with it. A text made up of nothing
    // but a switch stays as it is, since removing it would leave no text. Codes such as \P and
    // \H2.5; are not touched.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"\\fSimSun|b0|i0|c134|p2;abc", L"abc"},
        {L"\\A1;{\\fArial|b0;abc}", L"\\A1;{abc}"},
        {L"x\\Ftxt.shx;y\\fArial;z", L"xyz"},
        {L"{\\fArial|b0;Text}", L"{Text}"},
        {L"plain \\P text \\H2.5;big", L"plain \\P text \\H2.5;big"},
        {L"\\fArial|b0;", L"\\fArial|b0;"},
        {L"ab\\fArial no end", L"ab"},
        {L"", L""},
    };
    for (auto [in, expected] : cases) {
        OdString contents(in);
        const bool changed = CPCPCadRender::StripMTextFontCodes(contents);
        EXPECT_EQ(std::wstring(contents.c_str()), std::wstring(expected)) << OdString(in).c_str();
        // The text is edited in place, and the return value must be true exactly when it came out
        // different; the text that is only a switch therefore answers false.
        EXPECT_EQ(changed, std::wstring(in) != std::wstring(expected));
    }
}

TEST(ZoomOutLimit, TheLargerSideCovers150Pixels) {
    // The limit is 150 divided by the larger side: 150 / 3000 = 0.05, and 150 / 300 = 0.5 for the
    // box 20 wide and 300 high. The third box has no height and its x runs from 5 down to -295;
    // the side still counts as 300.
    const std::pair<OdGeExtents3d, double> cases[] = {
        {OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(3000, 1500, 0)), 0.05},
        {OdGeExtents3d(OdGePoint3d(-10, -100, 0), OdGePoint3d(10, 200, 0)), 0.5},
        {OdGeExtents3d(OdGePoint3d(5, 5, 0), OdGePoint3d(-295, 5, 0)), 0.5},
    };
    for (const auto& [box, expected] : cases) {
        EXPECT_DOUBLE_EQ(CPCPCadRender::MinPixelsPerUnit(box), expected);
    }
}

// Like the helpers below, it returns an id and not the open object. The pointers are released on
// return, so the test can open the same object again, for reading or writing.
OdDbObjectId AddStyle(OdDbDatabase* db, const wchar_t* name, const wchar_t* file, const wchar_t* big) {
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getTextStyleTableId().openObject(OdDb::kForWrite));
    OdDbTextStyleTableRecordPtr rec = OdDbTextStyleTableRecord::createObject();
    rec->setName(name);
    rec->setFileName(file);
    rec->setBigFontFileName(big);
    return table->add(rec.get());
}

OdDbObjectId AddMText(const OdDbObjectId& block, const wchar_t* contents) {
    OdDbBlockTableRecordPtr owner = OdDbBlockTableRecord::cast(block.openObject(OdDb::kForWrite));
    OdDbMTextPtr mtext = OdDbMText::createObject();
    mtext->setContents(contents);
    return owner->appendOdDbEntity(mtext.get());
}

OdDbObjectId AddBlock(OdDbDatabase* db, const wchar_t* name) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(name);
    return OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite))->add(block.get());
}

void Insert(const OdDbObjectId& owner, const OdDbObjectId& block) {
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(owner.openObject(OdDb::kForWrite));
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    // Only the block is set; the reference keeps its default place and scale.
    ref->setBlockTableRecord(block);
    space->appendOdDbEntity(ref.get());
}

// Opens the text afresh on each call, so it shows the contents after any edit made in between.
std::wstring ContentsOf(const OdDbObjectId& id) {
    return OdDbMText::cast(id.openObject())->contents().c_str();
}

// Make only constructs the render, with the drawing's own folder as the one entry in its folder
// list. Loading is left to the test, which lets it capture the log around the load, name a missing
// file or load twice.
class LoadTest : public ::testing::Test {
protected:
    void SetUp() override { StartKit(); }
    std::unique_ptr<CPCPCadRender> Make(const fs::path& path) {
        return std::make_unique<CPCPCadRender>(path.wstring(),
                                               std::vector<std::wstring>{path.parent_path().wstring()},
                                               rec.Camera(), rec.Result(), 400, 200, 0xFFFFFF);
    }
    Recorder rec;
};

TEST_F(LoadTest, EveryTextStyleGetsTheProgramsFonts) {
    OdDbDatabasePtr db = FrameDrawing();
    AddStyle(db.get(), L"Chinese", L"hztxt.shx", L"gbcbig.shx");
    AddStyle(db.get(), L"TrueType", L"simsun.ttf", L"");
    AddStyle(db.get(), L"Empty", L"", L"");
    AddStyle(db.get(), L"Roman", L"romans.shx", L"");
    OdDbObjectIdArray styles;
    {
        // The ids are gathered in a scope of their own, so the table and its iterator are released
        // before ReplaceTextStyleFonts has to change the records.
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getTextStyleTableId().openObject());
        for (auto it = table->newIterator(); !it->done(); it->step()) {
            styles.push_back(it->getRecordId());
        }
    }
    // The four added above and the one the drawing already had.
    ASSERT_EQ(styles.size(), 5u);
    const std::string log = CaptureLog([&] { pcp::ReplaceTextStyleFonts(db.get()); });
    for (const OdDbObjectId& id : styles) {
        OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::cast(id.openObject());
        EXPECT_EQ(std::wstring(style->fileName().c_str()), L"DovOvIvoUni.shx");
        EXPECT_EQ(std::wstring(style->bigFontFileName().c_str()), L"DovOvIvoBig.shx");
    }
    // One line for each style, whatever fonts it named before: a big font pair, a TrueType file, a
    // single SHX file or none.
    EXPECT_EQ(CountOf(log, "New font: [DovOvIvoUni.shx][DovOvIvoBig.shx]"), 5) << log;
}

// The revision with many text styles of the title-block test drawings, loaded from its file: every style
// it holds names the program's fonts afterwards, each with its log line.
TEST_F(LoadTest, TheStylesOfATestDrawingAllGetTheProgramsFonts) {
    const fs::path folder = np::test::ScratchFolder("np-compare-styles-");
    ASSERT_TRUE(odWriteTitleBlockVariant("compare_b_styles", folder, true));
    auto render = Make(folder / "compare_b_styles.dwg");
    const std::string log = CaptureLog([&] {
        // Nothing here calls ReplaceTextStyleFonts; the load itself has to do it.
        render->Load(rec.Done(), 96);
        ASSERT_TRUE(rec.WaitFor([&] { return rec.loads.size() == 1; }));
    });
    ASSERT_EQ(rec.loads[0], 1);
    const OdDbDatabasePtr db = render->GetRunningDataForTest()->database;
    int styles = 0;
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getTextStyleTableId().openObject());
    for (auto it = table->newIterator(); !it->done(); it->step()) {
        OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::cast(it->getRecord());
        EXPECT_EQ(std::wstring(style->fileName().c_str()), L"DovOvIvoUni.shx") << style->getName().c_str();
        EXPECT_EQ(std::wstring(style->bigFontFileName().c_str()), L"DovOvIvoBig.shx");
        ++styles;
    }
    // Keeps the test from passing on nothing: with no styles the loop would check no record, and 0
    // log lines would equal 0 styles.
    EXPECT_GE(styles, 3);
    EXPECT_EQ(CountOf(log, "New font: [DovOvIvoUni.shx][DovOvIvoBig.shx]"), styles);
}

TEST_F(LoadTest, FontSwitchesGoThroughTheBlocksTheSpaceUses) {
    OdDbDatabasePtr db = NewDrawing();
    const OdDbObjectId model = db->getModelSpaceId();
    const OdDbObjectId inner = AddBlock(db.get(), L"INNER");
    const OdDbObjectId outer = AddBlock(db.get(), L"OUTER");
    const OdDbObjectId unused = AddBlock(db.get(), L"UNUSED");
    const OdDbObjectId dimBlock = AddBlock(db.get(), L"*D1");
    const OdDbObjectId inModel = AddMText(model, L"\\fArial|b0;model");
    const OdDbObjectId inInner = AddMText(inner, L"\\fArial|b0;inner");
    const OdDbObjectId inOuter = AddMText(outer, L"\\fArial|b0;outer");
    const OdDbObjectId inUnused = AddMText(unused, L"\\fArial|b0;unused");
    const OdDbObjectId inDim = AddMText(dimBlock, L"\\fArial|b0;1200");
    // INNER is used by OUTER alone, so its text is reached only if the walk follows references
    // inside blocks as well as those in the space.
    Insert(outer, inner);
    for (int i = 0; i < 100; ++i) {
        Insert(model, outer);
    }
    {
        // The scope releases the space and the dimension, both open for writing, before
        // ClearMTextFonts walks them.
        OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(model.openObject(OdDb::kForWrite));
        OdDbAlignedDimensionPtr dim = OdDbAlignedDimension::createObject();
        dim->setDimensionStyle(db->getDimStyleStandardId());
        space->appendOdDbEntity(dim.get());
        // The dimension refers to its block through this id and not through a block reference, so
        // the walk has to treat it as a separate case.
        dim->setDimBlockId(dimBlock);
    }
    // Model space, OUTER (inserted 100 times), INNER and the dimension's block: each walked once.
    EXPECT_EQ(pcp::ClearMTextFonts(db.get()), 4);
    EXPECT_EQ(ContentsOf(inModel), L"model");
    EXPECT_EQ(ContentsOf(inOuter), L"outer");
    EXPECT_EQ(ContentsOf(inInner), L"inner");
    EXPECT_EQ(ContentsOf(inDim), L"1200");
    EXPECT_EQ(ContentsOf(inUnused), L"\\fArial|b0;unused");
}

TEST_F(LoadTest, WithPaperSpaceActiveOnlyPaperSpaceIsCleaned) {
    OdDbDatabasePtr db = NewDrawing();
    // With TILEMODE off, paper space is the active space, and the walk starts there.
    db->setTILEMODE(false);
    const OdDbObjectId paperBlock = AddBlock(db.get(), L"PAPERBLOCK");
    const OdDbObjectId inModel = AddMText(db->getModelSpaceId(), L"\\fArial|b0;model");
    const OdDbObjectId inPaper = AddMText(db->getPaperSpaceId(), L"\\fArial|b0;paper");
    const OdDbObjectId inBlock = AddMText(paperBlock, L"\\fArial|b0;block");
    // Without this insert the block would count as unused, and its text would keep the switch.
    Insert(db->getPaperSpaceId(), paperBlock);
    pcp::ClearMTextFonts(db.get());
    EXPECT_EQ(ContentsOf(inPaper), L"paper");
    EXPECT_EQ(ContentsOf(inBlock), L"block");
    EXPECT_EQ(ContentsOf(inModel), L"\\fArial|b0;model");
}

TEST_F(LoadTest, AMissingFileIsLoggedAndAnswersZero) {
    const fs::path missing = np::test::ScratchFolder("np-compare-") / "no-such-drawing.dwg";
    auto render = Make(missing);
    const std::string log = CaptureLog([&] {
        render->Load(rec.Done(), 96);
        ASSERT_TRUE(rec.WaitFor([&] { return rec.loads.size() == 1; }));
    });
    EXPECT_EQ(rec.loads[0], 0);
    EXPECT_NE(log.find("Load cad error:"), std::string::npos) << log;
    // The failed load keeps no host services either.
    EXPECT_FALSE(render->GetRunningDataForTest()->hostServices);
    // Nothing to draw: view requests are dropped without a word.
    render->RenderCurrentView(1, 0);
    // Drain must succeed although there is nothing to draw: a dropped request may not leave the
    // queue waiting.
    ASSERT_TRUE(rec.Drain(*render));
    EXPECT_TRUE(rec.results.empty());
}

TEST_F(LoadTest, ALoadedDrawingLoadsAgainWithoutReading) {
    OdDbDatabasePtr db = FrameDrawing();
    AddMText(db->getModelSpaceId(), L"\\fArial;kept in memory");
    const fs::path path = WriteDrawing(db.get(), "twice.dxf");
    auto render = Make(path);
    render->Load(rec.Done(), 96);
    ASSERT_TRUE(rec.WaitFor([&] { return rec.loads.size() == 1; }));
    ASSERT_EQ(rec.loads[0], 1);
    const auto state = render->GetRunningDataForTest();
    // Kept only to compare addresses: the same database after the second load means that it was
    // not built anew.
    const OdDbDatabase* first = state->database.get();
    // The edits are made in memory: the file still holds the switch, and it may even go away now.
    EXPECT_NE(np::test::FileBytes(path).find("\\fArial;kept"), std::string::npos);
    // With the file gone, a second load that tried to read it would answer 0, as a missing file
    // does.
    fs::remove(path);
    render->Load(rec.Done(), 96);
    ASSERT_TRUE(rec.WaitFor([&] { return rec.loads.size() == 2; }));
    EXPECT_EQ(rec.loads[1], 1);
    EXPECT_EQ(state->database.get(), first);
    EXPECT_FALSE(state->database->getLWDISPLAY());
    EXPECT_TRUE(state->snapManager);
    EXPECT_TRUE(state->overlayModel);
    EXPECT_EQ(state->overlayModel->renderType(), OdGsModel::kUserFg3);
    // The frame is 3000 x 1500 units: its larger side covers 150 pixels at 0.05 pixels per unit.
    EXPECT_NEAR(state->minPixelsPerUnit, 0.05, 1e-9);
}

}  // namespace
