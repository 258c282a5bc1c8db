// Labels and buttons as code builds them: a multi-line label cut short with dots beside one that
// shows every row, and buttons made through their setters (strip pictures, state texts and colours,
// offsets) in their four states, painted on the headless display and compared with committed pictures
// at 100 % and 150 %; and the setters against the skin attributes of the same names.
#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/XButton.h"
#include "ui/controls/XStatic.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/DpiScale.h"
#include "ui/core/PropertyMap.h"
#include "ui/draw/XText.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::PictureCanvas;
using np::ui::testing::TempSkinFolder;
using np::ui::testing::UiTest;
namespace fs = std::filesystem;

XPtr<CXStatic> Label(int width, int height, const std::wstring& text, bool ellipsis) {
    XPtr<CXStatic> label(new CXStatic());
    PropertyMap map;
    map["Multiline"].Text = L"true";
    map["Text"].Text = text;
    map["NormalColor"].Text = L"31,35,41";
    label->SetProperties(&map);
    label->MultilineEllipsis = ellipsis ? TRUE : FALSE;
    label->SetRect(RECT{0, 0, width, height}, true);
    label->LayoutChars();
    return label;
}

// Rows of the picture, between top and bottom, holding ink (anything not white).
int InkRows(const PictureCanvas& canvas, int top, int bottom) {
    int rows = 0;
    for (int y = std::max(0, top); y < std::min(canvas.height(), bottom); ++y) {
        if (canvas.RunOf(y, 0xFFFFFF) < canvas.width()) {
            ++rows;
        }
    }
    return rows;
}

class LabelButtonTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        m_skin = std::make_unique<TempSkinFolder>();
    }
    void TearDown() override {
        m_skin.reset();
        *GetDpiScale() = TDpiScale{100, false};
        UiTest::TearDown();
    }
    std::unique_ptr<TempSkinFolder> m_skin;
};

class LabelButtonGoldenTest : public LabelButtonTest, public ::testing::WithParamInterface<int> {};

// A strip of three parts (normal grey, hover blue, pressed dark blue), 3 x 28 x 24 pixels.
void WriteStrip(TempSkinFolder& skin) {
    skin.WritePng("strip.png", 84, 24, [](int x, int) {
        return x < 28 ? 0xE3E5E8u : x < 56 ? 0x4096FFu : 0x0F5FCCu;
    });
}

TEST_P(LabelButtonGoldenTest, LabelsAndButtonStatesLookAsKept) {
    const int percent = GetParam();
    *GetDpiScale() = TDpiScale{percent, percent != 100};
    auto s = [&](int v) { return v * percent / 100; };
    WriteStrip(*m_skin);
    PictureCanvas canvas(s(420), s(150));
    canvas.Fill(0xFFFFFF);

    // Three rows of text in a label two rows high: with dots the second row ends in them and nothing
    // follows; without, every row that fits is drawn.
    // A short first row never ends in dots (it ends before the fifth character).
    const std::wstring text = L"标题\n第二行的文字很长需要换行，第三行也很长还要换行";
    XPtr<CXStatic> cut = Label(120, 80, text, true);
    XPtr<CXStatic> whole = Label(120, 80, text, false);
    const int dots = cut->EllipsisIndex();
    ASSERT_GE(dots, 4);
    const int secondRowTop = cut->Chars[2].Rect.top;
    const int secondRowBottom = cut->Chars[2].Rect.bottom;
    EXPECT_EQ(cut->Chars[dots].Rect.top, secondRowTop) << "the dots end the second row";
    ASSERT_GT(whole->Chars.back().Rect.top, secondRowTop) << "the text has a third row";
    const int top = s(10);
    cut->Paint(canvas.dc(), RECT{s(10), top, s(10) + cut->GetWidth(), top + cut->GetHeight()});
    whole->Paint(canvas.dc(), RECT{s(150), top, s(150) + whole->GetWidth(), top + whole->GetHeight()});
    GdiFlush();
    PictureCanvas cutOnly(cut->GetWidth(), cut->GetHeight());
    cutOnly.Fill(0xFFFFFF);
    cut->Paint(cutOnly.dc(), RECT{0, 0, cut->GetWidth(), cut->GetHeight()});
    GdiFlush();
    EXPECT_GT(InkRows(cutOnly, secondRowTop, secondRowBottom), 0);
    EXPECT_EQ(InkRows(cutOnly, secondRowBottom + 1, cut->GetHeight()), 0) << "nothing after the dots";
    // The dots stand where the row's last characters were: three dots, no glyph, in that cell.
    const RECT cell = cut->Chars[dots].Rect;
    int dotInk = 0;
    for (int y = cell.top; y < cell.bottom; ++y) {
        for (int x = cell.left; x < std::min(cutOnly.width(), cell.left + 9); ++x) {
            dotInk += cutOnly.At(x, y) != 0xFFFFFF;
        }
    }
    EXPECT_GT(dotInk, 0);
    EXPECT_EQ(InkRows(cutOnly, cell.top, cell.bottom) > 0, true);

    // One button per state, built only through setters.
    const wchar_t* texts[] = {L"常规", L"悬停", L"按下", L"选中"};
    for (int state = 0; state < 4; ++state) {
        XPtr<CXButton> button(new CXButton());
        button->SetRect(RECT{0, 0, 90, 36}, true);
        button->SetBkgStripImage(L"\\strip.png");
        button->SetTextFont(new CXText());
        button->SetTextAll(texts[state]);
        button->SetTextDown(L"按下");
        button->SetTextPushed(L"选中");
        button->SetTextColorAll(RGB(31, 35, 41));
        button->TextColor[kStatePushed] = RGB(255, 255, 255);
        button->SetTextAlign(1);
        button->SetTextOffset(s(10), 0);
        button->SetBold(state == kStatePushed);
        button->SetState(state);
        const int left = s(10) + state * s(100);
        button->Relayout();
        button->Paint(canvas.dc(), RECT{left, s(100), left + button->GetWidth(), s(100) + button->GetHeight()});
    }
    GdiFlush();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            pixels.push_back(0xFF000000u | canvas.At(x, y));
        }
    }
    const std::string name = "labels-buttons-" + std::to_string(percent);
    np::ui::testing::ExpectGoldenPicture(pixels, canvas.width(), canvas.height(),
                                         fs::path(NP_SOURCE_DIR) / "ui" / "controls" / "tests" / "golden" /
                                             (name + ".png"),
                                         name);
}

TEST_F(LabelButtonTest, TheEllipsisNeedsARowEndingAtTheFifthCharacterOrLater) {
    struct Case {
        const wchar_t* text;
        int width;
        bool dots;
    };
    const Case cases[] = {
        {L"短文字", 300, false},                       // one row: the last row never counts
        {L"abc\nde", 300, false},                     // rows of three and two: no row ends at the fifth
        {L"abc\ndefgh\nijk", 300, true},             // the second row ends at the fifth character
        {L"abcdefghijklmnopqrstuvwxyz", 40, true},     // wrapped rows of one long word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        XPtr<CXStatic> label = Label(c.width, 200, c.text, true);
        const int e = label->EllipsisIndex();
        if (!c.dots) {
            EXPECT_EQ(e, -1);
            continue;
        }
        ASSERT_GE(e, 1);
        // The row end the dots belong to: the first entry at 4 or later that the next one starts left of.
        int end = 4;
        while (end + 1 < static_cast<int>(label->Chars.size()) &&
               label->Chars[end + 1].Rect.left >= label->Chars[end].Rect.left) {
            ++end;
        }
        EXPECT_LE(e, end);
        EXPECT_GE(e, end - 3);
        EXPECT_EQ(label->Chars[e].Rect.top, label->Chars[end].Rect.top) << "on the same row";
        // The characters from the dots to the row's end are just wide enough for them (over 9 pixels),
        // or the dots take the last three's place.
        int room = 0;
        for (int k = e; k <= end; ++k) {
            room += label->Chars[k].Rect.right - label->Chars[k].Rect.left;
        }
        EXPECT_TRUE(room > 9 || e == end - 3) << room;
    }
    // Without the flag nothing is cut.
    EXPECT_EQ(Label(40, 200, L"abcdefghijklmnopqrstuvwxyz", false)->EllipsisIndex(), -1);
}

TEST_F(LabelButtonTest, ABackgroundStripIsCutInThreeForTheStates) {
    m_skin->WritePng("strip100.png", 100, 20, [](int x, int) { return x < 33 ? 0xFF0000u : 0x00FF00u; });
    XPtr<CXButton> button(new CXButton());
    button->SetBkgStripImage(L"\\strip100.png");
    ASSERT_TRUE(button->Bkg[kStateNormal] && button->Bkg[kStateHover] && button->Bkg[kStatePressed]);
    EXPECT_EQ(button->Bkg[kStateNormal]->GetSize().cx, 33);
    EXPECT_EQ(button->Bkg[kStateHover]->GetSize().cx, 33);
    EXPECT_EQ(button->Bkg[kStatePressed]->GetSize().cx, 34);
    EXPECT_EQ(button->Bkg[kStatePressed].p, button->Bkg[kStatePushed].p) << "pushed shows the pressed part";
    EXPECT_EQ(button->Bkg[kStateNormal]->GetSize().cy, 20);
    button->SetIconStripImage(L"\\strip100.png");
    EXPECT_EQ(button->Ico[kStateHover]->GetSize().cx, 33);
    EXPECT_EQ(button->GetIcoNormal(), button->Ico[kStateNormal].p);
}

// Each setter leaves a button as the skin attribute of the same name does (at 150 %, so that the
// scaled and the unscaled ones differ).
TEST_F(LabelButtonTest, TheSettersDoWhatTheirSkinAttributesDo) {
    *GetDpiScale() = TDpiScale{150, true};
    struct Case {
        const char* attribute;
        const wchar_t* value;
        std::function<void(CXButton&)> set;
    };
    const Case cases[] = {
        {"TextOffset", L"7,3", [](CXButton& b) { b.SetTextOffset(7, 3); }},
        {"TextOffset2", L"5,2", [](CXButton& b) { b.SetTextOffset2(5, 2); }},
        {"TextMargin2", L"4,2,6,8", [](CXButton& b) { b.SetTextMargin2(RECT{4, 2, 6, 8}); }},
        {"BkgIconRect", L"1,2,30,40", [](CXButton& b) { b.SetBkgIconRect(RECT{1, 2, 30, 40}, true); }},
        {"BkgIconMargin", L"2,4,6,8", [](CXButton& b) { b.SetBkgIconMargin(RECT{2, 4, 6, 8}); }},
        {"ForceIconSize", L"16,12", [](CXButton& b) { b.SetForceIconSize(16, 12); }},
        {"IconDockType", L"7", [](CXButton& b) { b.SetIconDockType(EBoxPlace{7}); }},
        {"HandleCursor", L"true", [](CXButton& b) { b.SetHandCursor(true); }},
        {"Text2", L"副标题", [](CXButton& b) { b.SetText2(L"副标题"); }},
        {"TextDown", L"按下", [](CXButton& b) { b.SetTextDown(L"按下"); }},
        {"TextPushed", L"选中", [](CXButton& b) { b.SetTextPushed(L"选中"); }},
        {"TextShadow", L"true", [](CXButton& b) { b.SetTextShadow(true); }},
        {"TextFixAlpha", L"true", [](CXButton& b) { b.SetTextFixAlpha(true); }},
        {"TextSurportAlpha", L"true", [](CXButton& b) { b.SetTextSupportAlpha(true); }},
    };
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        XPtr<CXButton> skinned(new CXButton());
        XPtr<CXButton> coded(new CXButton());
        for (CXButton* b : {skinned.p, coded.p}) {
            b->SetTextFont(new CXText());
            b->Text2Draw = new CXText();
        }
        PropertyMap map;
        map[c.attribute].Text = c.value;
        skinned->SetProperties(&map);
        c.set(*coded);
        EXPECT_TRUE(same(coded->TextMargin, skinned->TextMargin));
        EXPECT_TRUE(same(coded->TextMargin2, skinned->TextMargin2));
        EXPECT_TRUE(same(coded->BkgIconRect, skinned->BkgIconRect));
        EXPECT_TRUE(same(coded->BkgIconMargin, skinned->BkgIconMargin));
        EXPECT_EQ(coded->ForceIconSize.cx, skinned->ForceIconSize.cx);
        EXPECT_EQ(coded->ForceIconSize.cy, skinned->ForceIconSize.cy);
        EXPECT_EQ(coded->IconDockType, skinned->IconDockType);
        EXPECT_EQ(coded->GetCursorType(), skinned->GetCursorType());
        EXPECT_EQ(coded->Text2, skinned->Text2);
        for (int state = 0; state < 4; ++state) {
            EXPECT_EQ(coded->StateText(state), skinned->StateText(state));
        }
        for (auto member : {&CXText::Shadow, &CXText::FixAlpha, &CXText::SurportAlpha}) {
            EXPECT_EQ(coded->TextDraw->*member, skinned->TextDraw->*member);
            EXPECT_EQ(coded->Text2Draw->*member, skinned->Text2Draw->*member);
        }
    }
    // "TextFont" keeps the drawable the button has when none is given.
    XPtr<CXButton> bare(new CXButton());
    CXText* had = bare->TextDraw.p;
    bare->SetTextFont(nullptr);
    EXPECT_EQ(bare->TextDraw.p, had);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Scales, LabelButtonGoldenTest, ::testing::Values(100, 150));
