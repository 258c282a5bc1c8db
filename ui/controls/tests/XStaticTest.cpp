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
