#include "ui/controls/XStatic.h"

#include <vector>

#include "ui/tests/UiTestSupport.h"

namespace {

using np::ui::testing::MakeBrush;
using np::ui::testing::ScreenPoint;
using np::ui::testing::UiTest;
namespace wt = np::win::test;

using XStaticTest = UiTest;

XPtr<CXStatic> MultilineLabel(int width, const std::wstring& text) {
    XPtr<CXStatic> label(new CXStatic());
    PropertyMap map;
    map["Multiline"].Text = L"true";
    map["Text"].Text = text;
    label->SetProperties(&map);
    label->SetRect(RECT{0, 0, width, 200}, false);
    return label;
}

TEST_F(XStaticTest, ColourPropertiesFollowTheirOrder) {
    XPtr<CXStatic> label(new CXStatic());
    PropertyMap map;
    map["Color"].Text = L"10,20,30";
    map["NormalColor"].Text = L"1,2,3";
    label->SetProperties(&map);
    EXPECT_EQ(label->NormalColor, RGB(1, 2, 3));
    EXPECT_EQ(label->OnColor, RGB(10, 20, 30));
    EXPECT_EQ(label->DisableColor, RGB(10, 20, 30));

    XPtr<CXStatic> normalOnly(new CXStatic());
    PropertyMap only;
    only["NormalColor"].Text = L"200,0,0";
    normalOnly->SetProperties(&only);
    EXPECT_EQ(normalOnly->OnColor, RGB(200, 0, 0));
    EXPECT_EQ(normalOnly->DownColor, RGB(200, 0, 0));
    EXPECT_EQ(normalOnly->DisableColor, 0u);
    normalOnly->SetEnable(false);
    EXPECT_EQ(normalOnly->StateColor(), 0u);
}

TEST_F(XStaticTest, MultilineRowsBreakAtLineFeedsAndTheLabelWidth) {
    XPtr<CXStatic> label = MultilineLabel(300, L"ab\r\ncd");
    const SIZE size = label->LayoutChars();
    EXPECT_EQ(label->Text, L"ab\ncd");
    ASSERT_EQ(label->Chars.size(), 4u);
    const int h = label->Chars[0].Rect.bottom - label->Chars[0].Rect.top;
    EXPECT_EQ(label->Chars[2].Rect.left, 0);
    EXPECT_EQ(label->Chars[2].Rect.top, std::max(h, 12) + label->LineGap);
    EXPECT_EQ(size.cx, 300);
    EXPECT_EQ(size.cy, label->Chars.back().Rect.bottom);

    // Wrapping at the width: every row holds what fits.
    XPtr<CXStatic> narrow = MultilineLabel(40, L"图纸图纸图纸");
    narrow->LayoutChars();
    for (const TLabelChar& c : narrow->Chars) {
        EXPECT_LE(c.Rect.right, 40);
    }
    EXPECT_GT(narrow->Chars.back().Rect.top, 0);
}

TEST_F(XStaticTest, ACharacterWiderThanTheLabelGetsARowOfItsOwn) {
    XPtr<CXStatic> label = MultilineLabel(3, L"WWW");
    label->LayoutChars();
    ASSERT_EQ(label->Chars.size(), 3u);
    EXPECT_EQ(label->Chars[0].Rect.top, 0);
    EXPECT_GT(label->Chars[1].Rect.top, label->Chars[0].Rect.top);
    EXPECT_GT(label->Chars[2].Rect.top, label->Chars[1].Rect.top);
    XPtr<CXStatic> empty = MultilineLabel(0, L"abc");
    EXPECT_EQ(empty->GetDesiredSize().cx, 0);
    EXPECT_EQ(empty->GetDesiredSize().cy, 0);
}

TEST_F(XStaticTest, CharacterGapFollowsOnlyWideCharacters) {
    XPtr<CXStatic> label = MultilineLabel(400, L"i图i");
    PropertyMap gap;
    gap["TextGap"].Text = L"5,2";
    label->SetProperties(&gap);
    label->LayoutDirty = TRUE;
    label->LayoutChars();
    ASSERT_EQ(label->Chars.size(), 3u);
    const LONG narrow = label->Chars[0].Rect.right - label->Chars[0].Rect.left;
    const LONG wide = label->Chars[1].Rect.right - label->Chars[1].Rect.left;
    ASSERT_LT(narrow, 10);
    ASSERT_GE(wide, 10);
    EXPECT_EQ(label->Chars[1].Rect.left, label->Chars[0].Rect.right);
    EXPECT_EQ(label->Chars[2].Rect.left, label->Chars[1].Rect.right + 5);
}

// Dark pixels of the label's own painting in the rows [top, bottom).
int InkRows(CXStatic* label, int top, int bottom) {
    const RECT r = label->GetRect();
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateArgbBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    label->Paint(dc, all);
    GdiFlush();
    int ink = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, h); ++y) {
        for (int x = 0; x < w; ++x) {
            ink += (GetPixel(dc, x, y) & 0xFF) < 0x80;
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
}

TEST_F(XStaticTest, MultilineLayoutFollowsTheWidthItIsGivenAndShowsEveryRow) {
    struct Case {
        const char* how;
        EDockType dock;
        bool autoWidth;
        int panelWidth;
        int expectedWidth;
    };
    // The label's own "Rect" is 120 wide; its parent gives it another width in each case.
    const Case cases[] = {
        {"a top row set wider by SetWidth", kDockTop, false, 200, 200},
        {"a top row set narrower by SetWidth", kDockTop, false, 70, 70},
        {"auto width clamped to a narrower parent", kDockAbsolute, true, 70, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        XPtr<CXDockPanel> panel(new CXDockPanel());
        panel->SetParentVisible(true);
        panel->SetRect(RECT{0, 0, c.panelWidth, 400}, false);
        XPtr<CXStatic> label = MultilineLabel(120, L"第一行的文字比较长需要换行\n第二行");
        label->SetRect(RECT{0, 0, 120, 30}, false);
        label->SetDockType(c.dock);
        PropertyMap autos;
        autos["AutoHeight"].Text = L"true";
        autos["AutoWidth"].Text = c.autoWidth ? L"true" : L"false";
        label->SetProperties(&autos);
        panel->AddChild(label.p);
        // The label reports its size at its own width first, as a dialog sizing itself would.
        label->GetDesiredSize();
        for (int pass = 0; pass < 2; ++pass) {
            panel->Relayout();
            const RECT r = label->GetRect();
            ASSERT_EQ(r.right - r.left, c.expectedWidth);
            ASSERT_FALSE(label->Chars.empty());
            for (const TLabelChar& ch : label->Chars) {
                EXPECT_LE(ch.Rect.right, c.expectedWidth) << "wrapped at the width the label has";
            }
            if (c.dock == kDockTop) {
                EXPECT_EQ(r.bottom - r.top, label->Chars.back().Rect.bottom)
                    << "as tall as its rows, pass " << pass;
            }
            EXPECT_EQ(label->GetDesiredSize().cy, label->Chars.back().Rect.bottom);
        }
        const TLabelChar& last = label->Chars.back();
        EXPECT_GT(InkRows(label.p, last.Rect.top, last.Rect.bottom), 0) << "the last row is drawn";
        panel->RemoveChild(label.p);
    }
}

TEST_F(XStaticTest, MultilineLayoutIsMeasuredAgainAfterAFontChange) {
    XPtr<CXStatic> label = MultilineLabel(300, L"ab\ncd");
    const SIZE small = label->GetDesiredSize();
    ASSERT_TRUE(label->TextDraw && label->TextDraw->Font);
    label->TextDraw->Font->Size = -24;
    label->TextDraw->Font->DropHandle();
    const SIZE large = label->GetDesiredSize();
    EXPECT_GT(large.cy, small.cy + 10) << "rows of the larger font";
    label->Relayout();
    EXPECT_EQ(label->Chars.back().Rect.bottom, large.cy);
}

TEST(LabelLinks, OnlyWebAddressesAreOpened) {
    struct Case {
        const wchar_t* href;
        bool opens;
    };
    const Case cases[] = {
        {L"http://www.example.cn/help", true},
        {L"HTTPS://example.cn", true},
        {L"file:///etc/passwd", false},
        {L"C:\\Windows\\system32\\cmd.exe", false},
        {L"calc", false},
        {L"http://", false},
        {L"https:///local", false},
        {L"http://a.cn/\" --evil", false},
        {L"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOpenableLink(c.href), c.opens) << std::string(c.href, c.href + wcslen(c.href));
    }
}

struct Recorder {
    UINT OnEvent(int id, CXElement* sender, INT_PTR) {
        events.push_back(id);
        senders.push_back(sender);
        return 0;
    }
    std::vector<int> events;
    std::vector<CXElement*> senders;
};

TEST_F(XStaticTest, EntersOnceClicksAndALinkClickIsNoLabelClick) {
    XPtr<CXDockPanel> root(new CXDockPanel());
    root->SetBackground(MakeBrush(RGB(255, 255, 255)).p);
    XPtr<CXStatic> plain(new CXStatic());
    plain->SetDockType(kDockTop);
    plain->SetRect(RECT{0, 0, 0, 30}, false);
    plain->SetText(L"说明");
    root->AddChild(static_cast<CXFrame*>(plain.p));
    XPtr<CXStatic> linked = MultilineLabel(200, L"<font href=\"cmd.exe\">WWWWWWWWWW</font>");
    linked->SetDockType(kDockFill);
    root->AddChild(static_cast<CXFrame*>(linked.p));
    Recorder recorder;
    TXEventObserverObj<Recorder> observer(&recorder, &Recorder::OnEvent);
    for (int id : {606, 607, kLabelClick}) {
        plain->AddEventObserver(id, &observer);
        linked->AddEventObserver(id, &observer);
    }
    CXWindow window;
    RECT r{100, 100, 300, 200};
    window.Create(nullptr, &r, L"labels", WS_POPUP | WS_VISIBLE);
    window.SetRootFrame(root);
    window.FlushPendingLayouts();
    wt::PumpUntilIdle();

    POINT p = ScreenPoint(window.m_hWnd, 20, 10);
    wt::Click(p.x, p.y);
    wt::PumpUntilIdle();
    EXPECT_EQ(recorder.events, (std::vector<int>{606, kLabelClick}));
    ASSERT_FALSE(linked->Chars.empty());
    const RECT first = linked->Chars[0].Rect;
    p = ScreenPoint(window.m_hWnd, (first.left + first.right) / 2, 30 + (first.top + first.bottom) / 2);
    recorder.events.clear();
    recorder.senders.clear();
    wt::Click(p.x, p.y);
    wt::PumpUntilIdle();
    ASSERT_GE(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0], 607);
    EXPECT_EQ(recorder.senders[0], static_cast<CXElement*>(plain.p));
    EXPECT_EQ(recorder.events[1], 606) << "entered once";
    EXPECT_EQ(recorder.senders[1], static_cast<CXElement*>(linked.p));
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), 606), 1);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), kLabelClick), 0)
        << "the link is handled, not a label click";
    for (int id : {606, 607, kLabelClick}) {
        plain->RemoveEventObserver(id, &observer);
        linked->RemoveEventObserver(id, &observer);
    }
}

}  // namespace

namespace {

std::wstring Shown(const std::vector<TMarkupChar>& chars) {
    std::wstring s;
    for (const TMarkupChar& c : chars) {
        s.push_back(static_cast<wchar_t>(c.Char));
    }
    return s;
}

TEST(LabelMarkup, AttributesComeFromTheTagAndInsertedTextStaysText) {
    std::vector<TMarkupChar> chars;
    ParseMarkupText(L"<font color=\"#FF0000\">see href=\"cmd.exe\" here</font>", chars);
    ASSERT_FALSE(chars.empty());
    EXPECT_TRUE(std::none_of(chars.begin(), chars.end(), [](const TMarkupChar& c) { return c.Link; }));
    EXPECT_EQ(Shown(chars), L"see href=\"cmd.exe\" here");

    // A layer name from a drawing, put into the program's own markup.
    const std::wstring layer = L"<font href=\"C:\\evil.exe\">A&B</font>";
    chars.clear();
    ParseMarkupText(L"<font color=\"#0000FF\">图层: " + EscapeMarkupText(layer) + L"</font>", chars);
    EXPECT_TRUE(std::none_of(chars.begin(), chars.end(), [](const TMarkupChar& c) { return c.Link; }));
    EXPECT_EQ(Shown(chars), L"图层: " + layer);
    EXPECT_TRUE(std::all_of(chars.begin(), chars.end(), [](const TMarkupChar& c) { return c.HasColor; }));
}

}  // namespace
