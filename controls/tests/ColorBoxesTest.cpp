// The drawing-colour and text-colour boxes: what the face shows for each kind of colour, picks with
// injected clicks, and "自定义" answered by a scripted colour dialog.
#include <gtest/gtest.h>

#include "controls/ColorComboBox.h"
#include "controls/CustomColorDialog.h"
#include "controls/TextColorComboBox.h"
#include "controls/tests/ControlsTestSupport.h"
#include "kithost/KitHelpers.h"

namespace np::controls::testing {
namespace {

// Boxes built here add each reported colour to reported, so its size also tells whether a step
// reported anything. SetColor does not report: tests that call it before a pick still expect a
// single entry.
class ColorBoxesTest : public ControlsUiTest {
protected:
    // Scripted answers and recorded requests live outside the fixture. Emptying both keeps an
    // unused answer from being taken by the next test in the process.
    void TearDown() override {
        np::win::ClearScriptedColorDialogAnswers();
        np::win::TakeAnsweredColorDialogRequests();
        ControlsUiTest::TearDown();
    }
    XPtr<CColorComboBox> MakeColorBox(bool withByLayer = true) {
        MakeHost();
        XPtr<CColorComboBox> box(new CColorComboBox());
        Place(box.p, 20, 20, 160, 28);
        box->SetListItemSize(SIZE{128, 24}, true);
        box->SetTextGap(9);
        box->TextColor = 0x4D433D;
        box->SetSelChangedHandler([this](const OdCmColor& c) { reported.push_back(c); });
        box->Create(m_root.p, withByLayer, false);
        return box;
    }
    std::vector<OdCmColor> reported;
};

// Rows 0 and 1 are ByLayer and ByBlock, indexes 1 to 7 follow on rows 2 to 8, then 9 and 8 on rows
// 9 and 10; the custom row comes after these 11.
TEST_F(ColorBoxesTest, FaceShowsRowsIndexColoursTrueColoursAndMixes) {
    XPtr<CColorComboBox> box = MakeColorBox();
    ASSERT_EQ(int(box->ShownItems().size()), 11);
    EXPECT_EQ(box->CustomRowIndex(), 11);
    struct TCase {
        const char* name;
        OdCmColor color;
        int row;
        std::wstring text;
        // A COLORREF holds its bytes as 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 is blue.
        COLORREF swatch;
    };
    std::uint32_t aci30 = 0;
    CmColorToRgb(OdCmColor::fromACI(30), aci30);
    const TCase cases[] = {
        {"index 256 is ByLayer", OdCmColor::fromACI(256), 0, L"跟随图层", 0xFFFFFF},
        {"index 0 is ByBlock", OdCmColor::fromACI(0), 1, L"跟随图块", 0xFFFFFF},
        {"index 1", OdCmColor::fromACI(1), 2, L"红", 0x0000FF},
        {"index 9 before 8", OdCmColor::fromACI(9), 9, L"浅灰", 0xC0C0C0},
        {"index 30 is no row", OdCmColor::fromACI(30), -1, L"30", aci30},
        {"true colour", OdCmColor::fromRGB(12, 34, 56), -1, L"(12,34,56)", RGB(12, 34, 56)},
        {"true red is not the red row", OdCmColor::fromRGB(255, 0, 0), -1, L"(255,0,0)", 0x0000FF},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        box->SetColor(t.color);
        EXPECT_EQ(box->GetCurSel(), t.row);
        EXPECT_EQ(box->FaceText(), t.text);
        EXPECT_EQ(box->FaceSwatchColor(), t.swatch);
    }
    box->ShowColors({OdCmColor::fromACI(1), OdCmColor::fromACI(1)});
    EXPECT_EQ(box->FaceText(), L"*多种*") << "two colours are several, equal or not";
    EXPECT_EQ(box->GetCurSel(), -1);
}

TEST_F(ColorBoxesTest, WithoutByLayerRowsByLayerIsAWhiteCustomColour) {
    XPtr<CColorComboBox> box = MakeColorBox(false);
    // Both special rows go, 11 - 2 = 9, so ByLayer has no row and is shown as the true colour
    // white.
    EXPECT_EQ(int(box->ShownItems().size()), 9);
    box->SetColor(OdCmColor(OdCmEntityColor::kByLayer));
    EXPECT_EQ(box->GetCurSel(), -1);
    EXPECT_EQ(box->FaceText(), L"(255,255,255)");
}

TEST_F(ColorBoxesTest, DisplayColourPaintsTheByLayerSwatchOnly) {
    XPtr<CColorComboBox> box = MakeColorBox();
    box->SetColor(OdCmColor(OdCmEntityColor::kByLayer));
    box->SetDisplayColor(OdCmColor(OdCmEntityColor::kByLayer));
    EXPECT_EQ(box->FaceSwatchColor(), 0xFFFFFFu);
    // The display colour is what a ByLayer swatch is painted with; ByLayer itself has no RGB value
    // to paint and shows white.
    box->SetDisplayColor(OdCmColor::fromACI(5));
    EXPECT_EQ(box->FaceSwatchColor(), 0xFF0000u);
}

TEST_F(ColorBoxesTest, PickedRowsReportTheirColour) {
    XPtr<CColorComboBox> box = MakeColorBox();
    // Row 2 is made current first so that the click on row 5 is a change. Row 5 holds index 4, as
    // these rows run one ahead of the index.
    box->SetColor(OdCmColor::fromACI(1));
    OpenList(box.p);
    ClickRow(box.p, 5);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], OdCmColor::fromACI(4));
    EXPECT_EQ(box->GetCurSel(), 5);
}

TEST_F(ColorBoxesTest, CustomColourComesFromTheDialogPlacedUnderTheFace) {
    XPtr<CColorComboBox> box = MakeColorBox();
    box->SetColor(OdCmColor::fromACI(3));
    // The answer must be queued before the click, since the dialog is opened and answered while
    // ClickRow runs.
    np::win::PushScriptedColorDialogAnswer({true, RGB(10, 20, 30)});
    OpenList(box.p);
    ClickRow(box.p, box->CustomRowIndex());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], OdCmColor::fromRGB(10, 20, 30));
    EXPECT_TRUE(reported[0].isByColor());
    EXPECT_EQ(box->FaceText(), L"(10,20,30)");
    EXPECT_EQ(box->GetCurSel(), -1) << "no row stays selected";
    const auto asked = np::win::TakeAnsweredColorDialogRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].flags, 0x113u);
    // The dialog starts from white although the box showed index 3.
    EXPECT_EQ(asked[0].initial, 0xFFFFFFu);
    // The hook moves the dialog under the face, keeping its size.
    XPtr<CXWindow> dialog(new CXWindow());
    RECT r{0, 0, 300, 200};
    dialog->Create(nullptr, &r, L"colour", WS_POPUP);
    // The hook receives just the window handle and the message, so it finds the face through state
    // kept outside its arguments. Returning 0 leaves the message to the dialog's default handling.
    EXPECT_EQ(ColorDialogHook(dialog->m_hWnd, WM_INITDIALOG, 0, 0), 0u);
    RECT placed{};
    ::GetWindowRect(dialog->m_hWnd, &placed);
    const RECT face = box->GetHostRect();
    // GetHostRect is relative to the host window, whose screen origin is 100,100. With the face at
    // 20,20 and 28 high, the dialog lands at 120 and 100 + 48 + 2 = 150.
    EXPECT_EQ(placed.left, 100 + face.left);
    EXPECT_EQ(placed.top, 100 + face.bottom + 2);
    EXPECT_EQ(placed.right - placed.left, 300);
    ::DestroyWindow(dialog->m_hWnd);
}

TEST_F(ColorBoxesTest, CancelledCustomColourLeavesEverything) {
    XPtr<CColorComboBox> box = MakeColorBox();
    box->SetColor(OdCmColor::fromACI(3));
    np::win::PushScriptedColorDialogAnswer({false, 0});
    OpenList(box.p);
    ClickRow(box.p, box->CustomRowIndex());
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(box->GetCurSel(), 4);
    EXPECT_EQ(box->FaceText(), L"绿");
}

class TextColorBoxTest : public ColorBoxesTest {
protected:
    // There is no Create call: the box builds itself when it gets its parent, so sizes and
    // rectangles are set before SetParent. The bar starts right under the glyph, 3 + 14 = 17.
    XPtr<CTextColorComboBox> MakeTextBox() {
        MakeHost();
        XPtr<CTextColorComboBox> box(new CTextColorComboBox());
        Place(box.p, 20, 20, 40, 28);
        box->SetListItemSize(SIZE{128, 24}, true);
        box->SetGlyphRect(POINT{4, 3}, SIZE{18, 14});
        box->SetColorBarRect(POINT{4, 17}, SIZE{18, 5});
        box->SetSelChangedHandler([this](const OdCmColor& c) { reported.push_back(c); });
        box->SetParent(m_root.p);
        return box;
    }
};

TEST_F(TextColorBoxTest, BarShowsTheColourAndWhiteInsteadOfThePicture) {
    XPtr<CTextColorComboBox> box = MakeTextBox();
    EXPECT_EQ(box->GetCurSel(), 0) << "built showing ByLayer";
    EXPECT_EQ(box->BarColor(), 0xFFFFFFu) << "white before any layer colour";
    box->SetByLayerColor(OdCmColor::fromACI(1));
    box->SetColor(OdCmColor(OdCmEntityColor::kByLayer));
    EXPECT_EQ(box->BarColor(), 0x0000FFu);
    box->SetColor(OdCmColor::fromACI(7));
    // Without a ByBlock row the row number equals the colour index here, 7 for index 7. ByBlock
    // below therefore selects nothing and paints white.
    EXPECT_EQ(box->GetCurSel(), 7);
    EXPECT_EQ(box->BarColor(), 0xFFFFFFu);
    box->SetColor(OdCmColor::fromRGB(12, 34, 56));
    EXPECT_EQ(box->GetCurSel(), -1);
    EXPECT_EQ(box->BarColor(), RGB(12, 34, 56));
    box->SetColor(OdCmColor(OdCmEntityColor::kByBlock));
    EXPECT_EQ(box->GetCurSel(), -1);
    EXPECT_EQ(box->BarColor(), 0xFFFFFFu);
}

TEST_F(TextColorBoxTest, RgbFindsRowsByLayerOrATrueColour) {
    XPtr<CTextColorComboBox> box = MakeTextBox();
    EXPECT_EQ(box->FindColorByRgb(0xFFFFFF, true), OdCmColor::fromACI(7)) << "no layer colour yet";
    // Once the layer colour is white, white matches both ByLayer and the row of index 7. The flag
    // decides: true prefers ByLayer, false skips it.
    box->SetByLayerColor(OdCmColor::fromACI(7));
    EXPECT_TRUE(box->FindColorByRgb(0xFFFFFF, true).isByLayer());
    EXPECT_EQ(box->FindColorByRgb(0xFFFFFF, false), OdCmColor::fromACI(7));
    EXPECT_EQ(box->FindColorByRgb(RGB(12, 34, 56), true), OdCmColor::fromRGB(12, 34, 56));
}

TEST_F(TextColorBoxTest, WhiteRowAndCustomRowReport) {
    XPtr<CTextColorComboBox> box = MakeTextBox();
    OpenList(box.p);
    // Row 0 is current after building, so row 7 is a real pick; the custom colour further down is
    // then a second entry.
    ClickRow(box.p, 7);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], OdCmColor::fromACI(7));
    EXPECT_EQ(box->BarColor(), 0xFFFFFFu);
    np::win::PushScriptedColorDialogAnswer({true, RGB(1, 2, 3)});
    OpenList(box.p);
    ClickRow(box.p, box->CustomRowIndex());
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], OdCmColor::fromRGB(1, 2, 3));
    EXPECT_EQ(box->BarColor(), RGB(1, 2, 3));
    EXPECT_EQ(box->GetCurSel(), -1);
}

}  // namespace
}  // namespace np::controls::testing
