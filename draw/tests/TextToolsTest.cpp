// The text tools driven through the editor as the view drives them, the text windows answering with
// scripted answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/TextDraw.h"
#include "draw/TextModify.h"
#include "draw/tests/TextToolTestSupport.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "kit/gi/GiRasterImage.h"
#include "kithost/CadLayerCacheMge.h"
#include "platform/win/WinUser.h"
#include "view/TextCfgResult.h"

using namespace editor_test;

namespace {

// Drives the text tools from start to click to Esc and checks what lands in model space. A
// scripted answer stands in for the settings window; the tool then shows a preview at the cursor,
// and a click puts it into the drawing. The fixture remembers how many entities model space held
// beforehand, and whatever comes after that count is taken as new. Tests that run several cases in
// one drawing therefore renew the count before each case.
class TextToolsTest : public DrawToolTest {
protected:
    void SetUp() override {
        DrawToolTest::SetUp();
        // SetUp runs before each test, but the static initialiser runs once per program, so the
        // classes are registered a single time.
        static const bool registered = [] {
            RegisterTextToolClasses();
            return true;
        }();
        (void)registered;
        // Built over the view's database, so the base SetUp runs first. It also comes before the
        // editor, and TearDown releases them the other way round.
        m_view.layers = std::make_shared<CCadLayerCacheMge>(m_view.database, [] {});
        m_editor = MakeEditor();
        m_before = ModelSpaceIds().size();
    }
    void TearDown() override {
        m_editor.reset();
        m_view.layers.reset();
        DrawToolTest::TearDown();
    }
    template <class T>
    std::vector<OdSmartPtr<T>> NewEntities() const {
        std::vector<OdSmartPtr<T>> out;
        const auto ids = ModelSpaceIds();
        // Counts on model space listing entities in the order they were added. Entities of another
        // type fail the cast and are skipped.
        for (size_t i = m_before; i < ids.size(); ++i) {
            if (OdSmartPtr<T> e = T::cast(ids[i].openObject().get())) {
                out.push_back(e);
            }
        }
        return out;
    }
    std::vector<std::wstring> NewTexts() const {
        std::vector<std::wstring> out;
        for (const auto& t : NewEntities<OdDbText>()) {
            out.push_back(t->textString().c_str());
        }
        return out;
    }
    // By default there is no numbering, and if it is switched on it starts at 1 with the number in
    // front. A new answer is made on each call, so changes made for an earlier case do not carry
    // over.
    void Answer(const std::wstring& text, int numbering = 0, int start = 1, int numberFirst = 1) {
        auto answer = std::make_shared<TQZTextCfgResult>();
        answer->text = text;
        answer->height = 5.0;
        answer->addOrder = numbering;
        answer->startOrder = start;
        answer->orderPosition = numberFirst;
        m_view.textCfgAnswer = answer;
    }
    // Esc as the view hands it on: the editor lets the tool go.
    void Esc() { m_editor->CancelTool(); }
    template <class T>
    T* Tool() const {
        // Gives null both when no tool is active and when the active one is of another type, so
        // tests use it to check that a tool has ended.
        return dynamic_cast<T*>(m_editor->GetActiveDragger());
    }
    // The centre of a text's box, in the plane.
    static OdGePoint3d Centre(const OdGePoint3dArray& corners) {
        // The average of the corners is the middle of the box whatever their order, and also when
        // the box is turned. The array must not be empty.
        double x = 0, y = 0;
        for (const auto& p : corners) {
            x += p.x, y += p.y;
        }
        return OdGePoint3d(x / corners.size(), y / corners.size(), 0);
    }
};


// Each text tool places its text with the default font in a fresh profile, where this test program has
// no DovOvIvo files beside it: the text is drawn in the replacement font where it was placed, never
// left invisible. The picture of the view is read before and after, around the placing click.
TEST_F(TextToolsTest, EveryTextToolsTextIsDrawnWhereItWasPlacedEvenWithoutItsFontFiles) {
    struct TCase {
        const char* name;
        int toolId;
        int numbering;
        std::vector<POINT> clicks;
    } cases[] = {
        {"single line", 117, 0, {{120, 80}}},
        {"numbered", 117, 1, {{120, 150}, {120, 220}}},
        {"multi-line", 119, 0, {{300, 200}}},
    };
    // On a black background any pixel with a non-zero channel counts as drawn.
    m_bitmap->setBackgroundColor(0);
    // Counts the drawn pixels in a window reaching 60 pixels to each side and 12 up and down.
    // Around (120, 80) these are columns 60 to 179 and rows 68 to 91.
    auto inkAround = [&](POINT p) {
        m_bitmap->update();
        OdGiRasterImagePtr image = m_bitmap->rasterImage();
        const std::uint32_t rowBytes = image ? image->scanLineSize() : 0;
        const int bytesPerPixel = image ? image->pixelFormat().bitsPerPixel / 8 : 0;
        std::vector<std::uint8_t> rows(size_t(rowBytes) * 300);
        if (image) {
            image->scanLines(rows.data(), 0, std::min<std::uint32_t>(300, image->pixelHeight()));
        }
        int lit = 0;
        // The window is cut at the edges of the 400 by 300 picture, so a point near the border
        // does not read outside it.
        for (int y = std::max(0, int(p.y) - 12); y < std::min(300, int(p.y) + 12); ++y) {
            const std::uint8_t* row = rows.data() + size_t(y) * rowBytes;
            for (int x = std::max(0, int(p.x) - 60); x < std::min(400, int(p.x) + 60); ++x) {
                const std::uint8_t* px = row + x * bytesPerPixel;
                // A pixel counts once, whatever its colour, since its three channels are joined
                // before the test.
                lit += (px[0] | px[1] | px[2]) != 0 ? 1 : 0;
            }
        }
        return lit;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(L"审核 Door 900", c.numbering);
        // The texts of earlier cases stay in the drawing, so the count starts anew here.
        m_before = ModelSpaceIds().size();
        std::vector<int> before;
        for (const POINT& p : c.clicks) {
            // Taken for all points before the tool starts, so neither the preview nor an earlier
            // text of the same case is part of the base value.
            before.push_back(inkAround(p));
        }
        m_editor->StartTool(c.toolId);
        for (const POINT& p : c.clicks) {
            Move(p.x, p.y);
            Click(p.x, p.y);
        }
        // The numbered tool still has its next text on the cursor here; Esc removes that preview
        // before the picture is read.
        Esc();
        // Takes the cursor into a corner outside all the windows that are read.
        Move(5, 295);
        const size_t placed = NewEntities<OdDbText>().size() + NewEntities<OdDbMText>().size();
        ASSERT_EQ(placed, c.clicks.size());
        for (size_t i = 0; i < c.clicks.size(); ++i) {
            // The increase is compared, not the total, so drawing lines that already cross the
            // window do not count as text.
            EXPECT_GT(inkAround(c.clicks[i]) - before[i], 40) << "nothing drawn where text " << i << " was placed";
        }
    }
}

}  // namespace

TEST_F(TextToolsTest, NumberedTextsCountOnBeforeOrAfterTheText) {
    // Numbering starts at 5 in both cases. With the number in front two clicks give 5A and 6A,
    // with the number behind A5 and A6.
    struct TCase {
        int numberFirst;
        std::vector<std::wstring> expected;
    } cases[] = {{1, {L"5A", L"6A"}}, {0, {L"A5", L"A6"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numberFirst);
        m_before = ModelSpaceIds().size();
        Answer(L"A", 1, 5, c.numberFirst);
        m_editor->StartTool(117);
        ASSERT_TRUE(Tool<CDSingleTextDraw>());
        EXPECT_EQ(Tool<CDSingleTextDraw>()->GetPrompt(),
                  L"单行文本：移动以确定文字位置，点击左键完成，Esc或右键退出");
        Click(250, 120);
        Click(300, 160);
        // After the second click a third text already follows the cursor, but it is a preview and
        // must not appear among the new entities.
        EXPECT_EQ(NewTexts(), c.expected);
        ASSERT_TRUE(Tool<CDSingleTextDraw>()) << "numbering keeps the tool";
        Esc();
        EXPECT_FALSE(Tool<CDSingleTextDraw>());
        EXPECT_EQ(NewTexts(), c.expected) << "the text still following the cursor is not placed";
    }
}

TEST_F(TextToolsTest, WithoutNumberingOneClickPlacesOneTextAndEndsTheTool) {
    Answer(L"技术要求");
    m_editor->StartTool(117);
    ASSERT_TRUE(Tool<CDSingleTextDraw>());
    // Only a click adds the text to model space. Were the preview stored there, cancelling would
    // have to remove it again.
    EXPECT_TRUE(NewTexts().empty()) << "the preview is not in the drawing";
    Click(250, 120);
    EXPECT_EQ(NewTexts(), std::vector<std::wstring>{L"技术要求"});
    EXPECT_FALSE(Tool<CDSingleTextDraw>());
    // One undo must take the placed text away completely.
    m_view.database->undo();
    EXPECT_TRUE(NewTexts().empty()) << "one undo step";
}

TEST_F(TextToolsTest, EscAfterThreeNumberedTextsKeepsTheThree) {
    Answer(L"号", 1, 1, 0);
    m_editor->StartTool(117);
    Click(250, 120);
    Click(260, 130);
    Click(270, 140);
    // After the third click this lets a fourth text follow the cursor, so that Esc has something
    // to throw away.
    Move(280, 150);
    auto* snap = dynamic_cast<CTestSnapManager*>(m_editor->GetSnapManager());
    ASSERT_TRUE(snap);
    // Kept as a bare address for comparing. After Esc the tool may be gone, so the pointer must
    // not be followed.
    const void* tool = m_editor->GetActiveDragger();
    // The tool's context is there once although three texts were placed; it is not added again
    // with each number.
    EXPECT_EQ(std::count(snap->contexts.begin(), snap->contexts.end(), tool), 1);
    Esc();
    EXPECT_EQ(NewTexts(), (std::vector<std::wstring>{L"号1", L"号2", L"号3"}));
    EXPECT_FALSE(Tool<CDSingleTextDraw>());
    EXPECT_EQ(std::count(snap->contexts.begin(), snap->contexts.end(), tool), 0)
        << "the tool's snap context went with it";
}

TEST_F(TextToolsTest, ACancelledSettingsWindowLeavesNoTool) {
    // A null answer is how the scripted window reports that the user cancelled.
    m_view.textCfgAnswer = nullptr;
    for (int id : {117, 119}) {
        SCOPED_TRACE(id);
        m_editor->StartTool(id);
        EXPECT_FALSE(Tool<CDSingleTextDraw>());
        EXPECT_FALSE(Tool<CDMulLineTextDraw>());
        // With no tool left, a click must not add anything to the drawing.
        Click(250, 120);
        EXPECT_TRUE(ModelSpaceIds().size() == m_before);
    }
    // Both ids ran, yet each counter stands at 1: tool 117 asks the single-line window and tool
    // 119 the multi-line one.
    EXPECT_EQ(m_view.singleTextAsks, 1);
    EXPECT_EQ(m_view.mulLineTextAsks, 1);
}

TEST_F(TextToolsTest, MeasureLayerTextsMakeHiddenMarkupsUsableFirst) {
    Answer(L"A");
    m_view.markupsVisible = false;
    m_editor->StartTool(118);
    // The hidden markups are shown as soon as the tool starts, before any click.
    EXPECT_EQ(m_view.markupsShown, 1);
    Click(250, 120);
    const auto texts = NewEntities<OdDbText>();
    ASSERT_EQ(texts.size(), 1u);
    // Asking the cache again returns the layer the tool used, so the ids can be compared directly.
    EXPECT_EQ(texts[0]->layerId(), m_view.layers->FindOrCreateDimensionLayer());
    EXPECT_NE(texts[0]->layerId(), m_view.database->getCLAYER());

    // Tool 117 takes the current layer and leaves the markups as they are.
    m_before = ModelSpaceIds().size();
    // Hidden again, so that an unwanted showing by tool 117 would raise the counter from 1 to 2.
    m_view.markupsVisible = false;
    m_editor->StartTool(117);
    Click(250, 120);
    EXPECT_EQ(m_view.markupsShown, 1);
    ASSERT_EQ(NewEntities<OdDbText>().size(), 1u);
    EXPECT_EQ(NewEntities<OdDbText>()[0]->layerId(), m_view.database->getCLAYER());
}

TEST_F(TextToolsTest, ATextIsCentredOnTheRawCursor) {
    Answer(L"ABCD");
    m_editor->StartTool(117);
    // Near the end of a drawing line: object snap would pull the point there, the text tools do not snap.
    Move(203, 148);
    // The raw cursor position counts here. If the point had been snapped to the line end, the
    // centre would miss it by far more than the tolerance.
    Click(203, 148);
    const auto texts = NewEntities<OdDbText>();
    ASSERT_EQ(texts.size(), 1u);
    OdGePoint3dArray corners;
    texts[0]->getBoundingPoints(corners);
    // The text is left-aligned, so its position is not its centre. The box has to be measured to
    // see that the tool shifted the text by the right amount.
    const OdGePoint3d centre = Centre(corners);
    const OdGePoint3d cursor = WorldAt(203, 148);
    EXPECT_NEAR(centre.x, cursor.x, 1e-6);
    EXPECT_NEAR(centre.y, cursor.y, 1e-6);
    EXPECT_DOUBLE_EQ(texts[0]->height(), 5.0);
    EXPECT_EQ(texts[0]->horizontalMode(), OdDb::kTextLeft);
}

TEST_F(TextToolsTest, AnMTextSitsOnTheCursorByItsMiddle) {
    // The middle of the box is on the cursor for each alignment. The location is the attachment
    // point, which equals that middle only for the centred text; for left and right it lies at the
    // side of the box.
    struct TCase {
        int alignment;
        OdDbMText::AttachmentPoint attachment;
        bool locationOnCursor;
    } cases[] = {
        {1, OdDbMText::kMiddleCenter, true},
        {0, OdDbMText::kMiddleLeft, false},
        {2, OdDbMText::kMiddleRight, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        m_before = ModelSpaceIds().size();
        // Filled in by hand because Answer does not set the alignment or the line spacing.
        auto answer = std::make_shared<TQZTextCfgResult>();
        answer->text = L"第一行\r\n第二行很长";
        answer->height = 4.0;
        answer->alignment = c.alignment;
        answer->lineSpacing = 1.5;
        m_view.textCfgAnswer = answer;
        m_editor->StartTool(119);
        ASSERT_TRUE(Tool<CDMulLineTextDraw>());
        // Differs from the click point on purpose: the text must end up where the click is, not
        // where the preview was first shown.
        Move(230, 100);
        Click(250, 120);
        EXPECT_FALSE(Tool<CDMulLineTextDraw>()) << "one text and the tool ends";
        const auto mtexts = NewEntities<OdDbMText>();
        ASSERT_EQ(mtexts.size(), 1u);
        const OdDbMTextPtr& m = mtexts[0];
        EXPECT_EQ(m->attachment(), c.attachment);
        EXPECT_DOUBLE_EQ(m->lineSpacingFactor(), 1.5);
        // The CR LF of the window becomes the paragraph code \P in the contents.
        EXPECT_EQ(std::wstring(m->contents().c_str()), L"第一行\\P第二行很长");
        const OdGePoint3d cursor = WorldAt(250, 120);
        OdGePoint3dArray corners;
        m->getBoundingPoints(corners);
        const OdGePoint3d centre = Centre(corners);
        EXPECT_NEAR(centre.x, cursor.x, 1e-6);
        EXPECT_NEAR(centre.y, cursor.y, 1e-6);
        EXPECT_EQ(m->location().isEqualTo(cursor, OdGeTol(1e-6)), c.locationOnCursor);
    }
}

TEST_F(TextToolsTest, MTextContentsCarryTheWidthFactorAndTypedCodesAsWritten) {
    auto answer = std::make_shared<TQZTextCfgResult>();
    // The backslash and the braces have a meaning in MText contents, so typed ones must be
    // escaped. Left as they are, \T would be read as the start of a code and {A} as a group.
    answer->text = L"C:\\Temp {A}";
    answer->height = 4.0;
    answer->widthFactor = 0.8;
    m_view.textCfgAnswer = answer;
    m_editor->StartTool(119);
    Click(250, 120);
    const auto mtexts = NewEntities<OdDbMText>();
    ASSERT_EQ(mtexts.size(), 1u);
    // The width 0.8 goes in front as a code with four decimals, and the typed characters follow
    // with their escapes.
    EXPECT_EQ(std::wstring(mtexts[0]->contents().c_str()), L"\\W0.8000;C:\\\\Temp \\{A\\}");
    // Turning the contents back to plain text drops the width code and the escapes and gives what
    // was typed.
    EXPECT_EQ(std::wstring(odDbMTextPlainText(mtexts[0]->contents()).c_str()), L"C:\\Temp {A}");
}

TEST_F(TextToolsTest, AKitErrorInThePreviewIsToldAndCommitsNothing) {
    // The kit refuses a text height of 0.
    for (int id : {117, 119}) {
        SCOPED_TRACE(id);
        Answer(L"A");
        // Set after Answer, which fills in a height of 5.0.
        m_view.textCfgAnswer->height = 0.0;
        // Emptied for each tool, so that the size check below means exactly one message per failed
        // start.
        m_view.messageBoxes.clear();
        m_editor->StartTool(id);
        EXPECT_FALSE(Tool<CDSingleTextDraw>());
        EXPECT_FALSE(Tool<CDMulLineTextDraw>());
        ASSERT_EQ(m_view.messageBoxes.size(), 1u);
        // The failed tool has already let go of the editor, so this click must leave the entity
        // count unchanged.
        Click(250, 120);
        EXPECT_EQ(ModelSpaceIds().size(), m_before);
    }
}

TEST_F(TextToolsTest, TheModificationToolEditsThePickedTextOnce) {
    // The fixture registers only the drawing tools; the modification tool is registered here,
    // again once per program.
    static const bool registered = [] {
        RegisterTextModifyToolClass();
        return true;
    }();
    (void)registered;
    OdDbTextPtr text = OdDbText::createObject();
    text->setDatabaseDefaults(m_view.database.get());
    text->setTextString(L"旧");
    text->setHeight(5.0);
    OdDbBlockTableRecordPtr ms =
        OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject(OdDb::kForWrite));
    ms->appendOdDbEntity(text.get());
    // Closes the block that was opened for writing before the tool starts to work on the same
    // drawing.
    ms.release();
    // Adding the text must not count as an undo step when the edit is checked further down.
    m_view.database->clearUndo();

    m_editor->StartTool(116);
    auto* tool = Tool<CDTextModify>();
    ASSERT_TRUE(tool);
    auto* snap = dynamic_cast<CTestSnapManager*>(m_editor->GetSnapManager());
    ASSERT_TRUE(snap);
    // Over nothing the tool picks nothing and a click does nothing.
    Move(100, 100);
    EXPECT_EQ(snap->pickMask, 0x70000u);
    EXPECT_FALSE(tool->GetPick());
    Click(100, 100);
    EXPECT_FALSE(tool->IsEditPending());

    // The test puts the pick into the snap manager itself; the tool takes it over on the next
    // move.
    auto pick = std::make_shared<CQZSMSnapEntry>();
    pick->entity = OdDbEntityPtr(text.get());
    snap->pick = pick;
    Move(120, 100);
    ASSERT_TRUE(tool->GetPick());
    Answer(L"新");
    // Height and font repeat the text's own values, which leaves the string as the intended
    // difference.
    m_view.textCfgAnswer->height = 5.0;
    m_view.textCfgAnswer->fontName = ReadSingleTextData(text.get())->m_fontName;
    int handled = 0;
    // Sent directly and not through Click, because Click first lets 50 units of time pass. That
    // would run the waiting edit before its pending state could be checked.
    m_editor->OnLButtonDown(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 100), &handled);
    ASSERT_TRUE(tool->IsEditPending()) << "the window opens after the click's message";
    // The click only sets the edit waiting. The window has not been asked yet and opens when the
    // timer runs.
    EXPECT_EQ(m_view.textEditAsks, 0);
    m_editor->OnLButtonDown(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 100), &handled);
    Advance(20);  // the timer runs
    EXPECT_EQ(m_view.textEditAsks, 1) << "a second click while the edit waits is ignored";
    EXPECT_FALSE(tool->IsEditPending());
    // The pick is dropped after the edit, so a further edit needs a new move over a text.
    EXPECT_FALSE(tool->GetPick());
    EXPECT_EQ(std::wstring(text->textString().c_str()), L"新");
    EXPECT_TRUE(m_view.database->hasUndo());
    ASSERT_TRUE(Tool<CDTextModify>()) << "the tool stays for further edits";

    // The same values confirmed again: nothing written, no undo step.
    m_view.database->clearUndo();
    snap->pick = pick;
    // The move gives the tool its pick back, since the first edit cleared it.
    Move(120, 100);
    m_editor->OnLButtonDown(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 100), &handled);
    Advance(20);
    // The window was asked a second time, so the missing undo step below comes from the equal
    // values and not from an ignored click.
    EXPECT_EQ(m_view.textEditAsks, 2);
    EXPECT_FALSE(m_view.database->hasUndo());
}
