// The pop-up menu: widths and heights, items lit and sub-menus opened by the mouse (once per enter),
// choices closing the chain innermost first with only the root reporting, and presses outside.
#include "ui/controls/XMenuEx.h"

#include "platform/win/DesktopWindow.h"

#include <string>
#include <vector>

#include "ui/controls/tests/ControlPictures.h"
#include "ui/tests/UiTestSupport.h"
#include "ui/windows/UiModule.h"

namespace np::ui::testing {
namespace {

namespace wt = np::win::test;

// A menu that writes its popups and closes to the journal.
class CJournalMenu : public CXMenuEx {
public:
    explicit CJournalMenu(std::string name) : m_label(std::move(name)) {}
    void OnPopup() override { Journal().push_back(m_label + ":popup"); }
    void OnBeforeClose() override {
        if (m_hWnd && ::IsWindowVisible(m_hWnd)) {
            Journal().push_back(m_label + ":close");
        }
    }

private:
    std::string m_label;
};

class XMenuExTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(GetUiModule().AddMessageLoop(&m_loop));
        m_owner.Create(nullptr, nullptr, L"owner", WS_POPUP | WS_VISIBLE);
        ::MoveWindow(m_owner.m_hWnd, 0, 0, 800, 600, TRUE);
        m_ownerFrame = new CRecordingFrame(L"owner");
        m_ownerFrame->SetBackground(MakeBrush(RGB(255, 255, 255)).p);
        m_owner.SetRootFrame(m_ownerFrame);
        Pump();
    }
    void TearDown() override {
        for (auto& m : m_menus) {
            m->RemoveEventObserver(kMenuItemChosen, &m_observer);
        }
        m_menus.clear();
        GetUiModule().RemoveMessageLoop();
        UiTest::TearDown();
    }
    void Pump() { np::ui::testing::PumpThroughLoop(m_loop); }
    void MoveTo(POINT p) {
        wt::MoveMouse(p.x, p.y);
        Pump();
    }
    void ClickAt(POINT p) {
        MoveTo(p);
        wt::Press(wt::Button::Left);
        Pump();
        wt::Release(wt::Button::Left);
        Pump();
    }
    void Tick() {
        wt::AdvanceClock(20);
        Pump();
    }
    XPtr<CJournalMenu> NewMenu(const std::string& name) {
        XPtr<CJournalMenu> menu(new CJournalMenu(name));
        menu->ItemHoverBkg = MakeBrush(RGB(0xE6, 0xF0, 0xFF)).p;
        menu->MenuBkg = MakeBrush(RGB(255, 255, 255)).p;
        menu->AddEventObserver(kMenuItemChosen, &m_observer);
        m_menus.push_back(menu);
        return menu;
    }
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR param) {
        auto* item = dynamic_cast<CXMenuItem2*>(reinterpret_cast<CXElement*>(param));
        if (id == kMenuItemChosen) {
            m_chosen.push_back({sender, item ? item->GetData() : -1});
        }
        return 0;
    }
    // Centre of an item in screen coordinates.
    POINT Centre(CXMenuItem2* item) {
        const RECT r = item->GetHostRect();
        return ScreenPoint(item->GetHwnd(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    RECT WindowRect(CXWindow& w) {
        RECT r{};
        ::GetWindowRect(w.m_hWnd, &r);
        return r;
    }
    static bool Shown(CXWindow& w) { return w.m_hWnd && ::IsWindowVisible(w.m_hWnd); }

    struct Chosen {
        CXElement* sender;
        int command;
    };
    CMessageLoop m_loop;
    CXWindow m_owner;
    XPtr<CRecordingFrame> m_ownerFrame;
    std::vector<XPtr<CJournalMenu>> m_menus;
    std::vector<Chosen> m_chosen;
    TXEventObserverObj<XMenuExTest> m_observer{this, nullptr, &XMenuExTest::OnMenuEvent};
};

// Gives an item's labels exact widths: empty texts whose gaps are the widths.
void SetLabelWidths(CXMenuItem2* item, int text, int shortcut) {
    item->TextLabel->SetText(L"");
    item->TextLabel->Gaps = RECT{text, 0, 0, 0};
    if (item->ShortcutLabel) {
        item->ShortcutLabel->SetText(L"");
        item->ShortcutLabel->Gaps = RECT{shortcut, 0, 0, 0};
    }
}

TEST_F(XMenuExTest, WidthIsTextPlusShortcutPlusGapPlusIconColumn) {
    struct Case {
        int percent;
        bool withoutIcons;
        int text[2];
        int shortcut[2];
        int width;
    };
    // Items panel margins 4 and 6 (unscaled pixels, as set in code).
    const Case cases[] = {
        {100, false, {60, 20}, {10, 40}, 10 + 60 + 40 + 10 + 46},
        {100, true, {60, 20}, {10, 40}, 10 + 60 + 40 + 10},
        {150, false, {60, 20}, {10, 40}, 10 + 60 + 40 + 15 + 69},
        {150, true, {60, 20}, {10, 40}, 10 + 60 + 40 + 15},
        {100, false, {0, 0}, {0, 0}, 10},  // no text and no shortcut width: the margins alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.percent << "% icons " << !c.withoutIcons);
        GetDpiScale()->enabled = c.percent != 100;
        GetDpiScale()->percent = c.percent;
        XPtr<CXMenuEx> menu(new CXMenuEx());
        menu->WithoutIcons = c.withoutIcons;
        menu->GetItemsPanel()->SetMargin(RECT{4, 0, 6, 0}, false);
        for (int i = 0; i < 2; ++i) {
            CXMenuItem2* item = menu->AppendItem(L"x", i, L"y");
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->IconPanel != nullptr, !c.withoutIcons);
            SetLabelWidths(item, c.text[i], c.shortcut[i]);
        }
        EXPECT_EQ(menu->CalcItemWidth(), c.width);
        SIZE size{};
        menu->GetPopupSize(&size);
        EXPECT_EQ(size.cx, c.width);
    }
}

TEST_F(XMenuExTest, ItemIconIsCentredAndTakesTheFileMadeForTheScale) {
    TempSkinFolder skin;
    skin.WritePng("copy.png", 16, 16, [](int, int) { return 0x1677FF; });
    skin.WritePng("copy@150.png", 24, 24, [](int, int) { return 0x1677FF; });
    GetDpiScale()->enabled = true;
    GetDpiScale()->percent = 150;
    XPtr<CXMenuItem2> item(CreateMenuItem(L"复制", L"Ctrl+C", L"\\copy.png", false));
    ASSERT_NE(item->IconImage, nullptr);
    EXPECT_EQ(item->IconImage->GetDrawType(), kDrawCenter);
    EXPECT_EQ(item->IconImage->GetImagePercent(), 150);
    EXPECT_EQ(item->IconImage->GetSize().cx, 24);
    EXPECT_EQ(item->IconPanel->GetBackground(), item->IconImage.p);
    EXPECT_EQ(item->IconPanel->GetWidth(), 54);
    EXPECT_EQ(item->ArrowPanel->GetWidth(), 15);
    EXPECT_EQ(item->ShortcutLabel->GetMargin().left, 15);
    // A file that cannot be read leaves the column without a picture.
    XPtr<CXMenuItem2> missing(CreateMenuItem(L"粘贴", L"", L"\\nothing.png", false));
    EXPECT_EQ(missing->IconImage->GetBitmap(), nullptr);
    EXPECT_EQ(missing->ShortcutLabel, nullptr);
}

TEST_F(XMenuExTest, HeightCountsVisibleItemsSeparatorsMarginsAndFivePixels) {
    XPtr<CXMenuEx> menu(new CXMenuEx());
    menu->GetItemsPanel()->SetMargin(RECT{0, 4, 0, 4}, false);
    menu->AppendItem(L"打开", 1);
    menu->AddSeparator(MakeBrush(RGB(0xE3, 0xE5, 0xE8)).p, RECT{8, 3, 8, 3});
    menu->AppendItem(L"保存", 2, L"Ctrl+S");
    CXMenuItem2* hidden = menu->AppendItem(L"隐藏", 3);
    hidden->SetVisible(false);
    SIZE size{};
    menu->GetPopupSize(&size);
    EXPECT_EQ(size.cy, 30 + (1 + 3 + 3) + 30 + 5 + 4 + 4);

    // A null text makes no item; texts and commands are kept.
    EXPECT_EQ(CreateMenuItem(nullptr, L"", L"", false), nullptr);
    auto* open = dynamic_cast<CXMenuItem2*>(menu->GetItemsPanel()->GetChild(0));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetText(), L"打开");
    EXPECT_EQ(open->GetData(), 1);
    EXPECT_EQ(open->OwnerMenu, menu.p);
    auto* line = dynamic_cast<CXMenuBase*>(menu->GetItemsPanel()->GetChild(1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Kind, kMenuKindSeparator);
}

TEST_F(XMenuExTest, MenuWindowIsMadeSquareBorderlessAndWithItsShadow) {
    XPtr<CXMenuEx> menu(new CXMenuEx());
    menu->MenuBkg = MakeBrush(RGB(255, 255, 255)).p;
    menu->MenuShadowImage = MakeBrush(RGB(0, 0, 0)).p;
    menu->AppendItem(L"打开", 1);
    ASSERT_EQ(menu->PopupMenuAt(m_owner.m_hWnd, POINT{200, 200}), S_OK);
    Pump();
    ASSERT_TRUE(Shown(*menu));
    const RECT borders = menu->GetBorderWidths();
    EXPECT_EQ(borders.left + borders.top + borders.right + borders.bottom, 0);
    EXPECT_FALSE(menu->RoundRegionEnabled);
    EXPECT_TRUE(menu->ShadowEnabled);
    EXPECT_EQ(menu->ShadowImage.p, menu->MenuShadowImage.p);
    EXPECT_EQ(menu->RootPanel->GetBackground(), menu->MenuBkg.p);
    SIZE size{};
    menu->GetPopupSize(&size);
    EXPECT_EQ(WindowRect(*menu).left, 200);
    EXPECT_EQ(WindowRect(*menu).bottom - WindowRect(*menu).top, size.cy);
    menu->Close();
}

TEST_F(XMenuExTest, StandAloneItemReportsEachEnterAndLeaveOnce) {
    XPtr<CXMenuItem2> item(CreateMenuItem(L"单独", L"", L"", true));
    item->SetDockType(kDockAbsolute);
    item->SetRect(RECT{0, 0, 120, 30}, false);
    item->SetMargin(RECT{50, 50, 0, 0}, false);
    item->HoverBkg = MakeBrush(RGB(0xE6, 0xF0, 0xFF)).p;
    std::vector<int> events;
    struct Recorder {
        std::vector<int>* events;
        UINT On(int id, CXElement*, INT_PTR) {
            events->push_back(id);
            return 0;
        }
    } recorder{&events};
    TXEventObserverObj<Recorder> observer(&recorder, &Recorder::On, &Recorder::On);
    for (int id : {kMenuItemClick, kMenuItemEnter, kMenuItemLeave, static_cast<int>(kFrameEventClick)}) {
        item->AddEventObserver(id, &observer);
    }
    m_ownerFrame->AddChild(static_cast<CXFrame*>(item.p));
    Pump();
    MoveTo(ScreenPoint(m_owner.m_hWnd, 10, 10));
    MoveTo(ScreenPoint(m_owner.m_hWnd, 60, 60));
    EXPECT_EQ(events, (std::vector<int>{kMenuItemEnter}));
    EXPECT_EQ(item->GetBackground(), item->HoverBkg.p);
    MoveTo(ScreenPoint(m_owner.m_hWnd, 70, 62));
    ClickAt(ScreenPoint(m_owner.m_hWnd, 70, 62));
    EXPECT_EQ(events, (std::vector<int>{kMenuItemEnter, kMenuItemClick}));
    MoveTo(ScreenPoint(m_owner.m_hWnd, 300, 300));
    EXPECT_EQ(events, (std::vector<int>{kMenuItemEnter, kMenuItemClick, kMenuItemLeave}));
    EXPECT_EQ(item->GetBackground(), nullptr);
    for (int id : {kMenuItemClick, kMenuItemEnter, kMenuItemLeave, static_cast<int>(kFrameEventClick)}) {
        item->RemoveEventObserver(id, &observer);
    }
}

// Root: A (opens sub1), B. Sub1: C (opens sub2), D. Sub2: E.
class XMenuChainTest : public XMenuExTest {
protected:
    void SetUp() override {
        XMenuExTest::SetUp();
        root = NewMenu("root");
        sub1 = NewMenu("sub1");
        sub2 = NewMenu("sub2");
        root->GetItemsPanel()->SetMargin(RECT{4, 4, 4, 4}, false);
        a = root->AppendItem(L"插入", 10);
        b = root->AppendItem(L"删除", 11, L"Del");
        c = sub1->AppendItem(L"图块", 20);
        d = sub1->AppendItem(L"图片", 21);
        e = sub2->AppendItem(L"外部参照", 30);
        AttachSubMenu(root.p, a, sub1.p);
        AttachSubMenu(sub1.p, c, sub2.p);
        root->PopupMenuAt(m_owner.m_hWnd, ScreenPoint(m_owner.m_hWnd, 100, 100));
        Pump();
        Journal().clear();
    }
    void TearDown() override {
        root = sub1 = sub2 = nullptr;
        XMenuExTest::TearDown();
    }
    XPtr<CJournalMenu> root, sub1, sub2;
    CXMenuItem2 *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
};

TEST_F(XMenuChainTest, HoverOpensTheSubMenuOnceBesideItsItem) {
    ASSERT_TRUE(Shown(*root));
    EXPECT_EQ(np::win::DesktopWindowTypeOf(root->m_hWnd), np::win::DesktopWindowType::PopupMenu)
        << "a window manager treats it as a menu";
    MoveTo(Centre(a));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"sub1:popup"}));
    ASSERT_TRUE(Shown(*sub1));
    EXPECT_EQ(root->GetHotItem(), a);
    EXPECT_EQ(a->GetBackground(), root->ItemHoverBkg.p);
    // To the right of the item, at its top, item right + right margin (0) + 3.
    const RECT item = a->GetHostRect();
    const POINT topLeft = ScreenPoint(root->m_hWnd, item.left, item.top);
    const RECT sub = WindowRect(*sub1);
    EXPECT_EQ(sub.left, topLeft.x + (item.right - item.left) + 3);
    EXPECT_EQ(sub.top, topLeft.y);
    SIZE size{};
    sub1->GetPopupSize(&size);
    EXPECT_EQ(sub.right - sub.left, size.cx);
    EXPECT_EQ(sub.bottom - sub.top, size.cy);

    // Moving within the item opens nothing more.
    MoveTo(POINT{Centre(a).x + 5, Centre(a).y});
    EXPECT_EQ(Journal(), (std::vector<std::string>{"sub1:popup"}));

    // Into the sub-menu: the item stays lit. To the other item of the root: the sub-menu closes.
    MoveTo(Centre(d));
    EXPECT_EQ(a->GetBackground(), root->ItemHoverBkg.p);
    EXPECT_EQ(sub1->GetHotItem(), d);
    MoveTo(Centre(b));
    EXPECT_FALSE(Shown(*sub1));
    EXPECT_TRUE(Shown(*root));
    EXPECT_EQ(root->GetHotItem(), b);
    EXPECT_EQ(a->GetBackground(), nullptr);
}

TEST_F(XMenuChainTest, ClickOnAnItemWithASubMenuChoosesNothing) {
    MoveTo(Centre(a));
    ClickAt(Centre(a));
    Tick();
    EXPECT_TRUE(m_chosen.empty());
    EXPECT_TRUE(Shown(*root));
    EXPECT_EQ(root->GetChosenItem(), nullptr);
    // The sub-menu took the press as one outside itself.
    EXPECT_FALSE(Shown(*sub1));
}

TEST_F(XMenuChainTest, ChoosingADeepItemClosesInnermostFirstAndOnlyTheRootReports) {
    MoveTo(Centre(a));
    MoveTo(Centre(c));
    ASSERT_TRUE(Shown(*sub2));
    Journal().clear();
    ClickAt(Centre(e));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"sub2:close", "sub1:close", "root:close"}));
    EXPECT_FALSE(Shown(*root));
    EXPECT_FALSE(Shown(*sub1));
    EXPECT_FALSE(Shown(*sub2));
    ASSERT_EQ(m_chosen.size(), 1u);
    EXPECT_EQ(m_chosen[0].sender, static_cast<CXElement*>(root.p));
    EXPECT_EQ(m_chosen[0].command, 30);
    EXPECT_EQ(root->GetChosenItem(), e);
    EXPECT_EQ(sub1->GetChosenItem(), nullptr);

    // Shown again, the chosen item is cleared until the next choice.
    root->PopupMenuAt(m_owner.m_hWnd, ScreenPoint(m_owner.m_hWnd, 100, 100));
    Pump();
    EXPECT_EQ(root->GetChosenItem(), nullptr);
    ClickAt(Centre(b));
    ASSERT_EQ(m_chosen.size(), 2u);
    EXPECT_EQ(m_chosen[1].command, 11);
}

TEST_F(XMenuChainTest, PressOutsideClosesAtTheNextTickAndStillReachesTheWindow) {
    MoveTo(Centre(a));
    ASSERT_TRUE(Shown(*sub1));
    // A press inside the open sub-menu, on its bottom padding, closes nothing.
    const RECT sub = WindowRect(*sub1);
    ClickAt(POINT{sub.left + 10, sub.bottom - 2});
    EXPECT_FALSE(root->ClosePending);
    EXPECT_FALSE(sub1->ClosePending);
    Tick();
    EXPECT_TRUE(Shown(*root));
    EXPECT_TRUE(Shown(*sub1));

    Journal().clear();
    ClickAt(ScreenPoint(m_owner.m_hWnd, 700, 500));
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "owner:down"), Journal().end());
    EXPECT_TRUE(root->ClosePending);
    EXPECT_TRUE(Shown(*root));
    Tick();
    EXPECT_FALSE(Shown(*root));
    EXPECT_FALSE(Shown(*sub1));
    EXPECT_FALSE(root->ClosePending);
    EXPECT_TRUE(m_chosen.empty());
}

TEST_F(XMenuChainTest, ClosingTheRootClosesTheOpenSubMenusToo) {
    MoveTo(Centre(a));
    MoveTo(Centre(c));
    ASSERT_TRUE(Shown(*sub2));
    Journal().clear();
    root->Close();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"sub2:close", "sub1:close", "root:close"}));
    EXPECT_FALSE(Shown(*sub1));
    EXPECT_FALSE(Shown(*sub2));
}

TEST_F(XMenuChainTest, KeysLightOpenAndChooseAsThePointerWould) {
    const auto press = [this](int vk) {
        wt::Key(vk);
        Pump();
    };
    press(VK_DOWN);
    EXPECT_EQ(root->GetHotItem(), a);
    EXPECT_EQ(a->GetBackground(), root->ItemHoverBkg.p);
    press(VK_DOWN);
    EXPECT_EQ(root->GetHotItem(), b);
    EXPECT_EQ(a->GetBackground(), nullptr);
    press(VK_DOWN);
    EXPECT_EQ(root->GetHotItem(), a) << "round from the last to the first";
    press(VK_RIGHT);
    ASSERT_TRUE(Shown(*sub1));
    EXPECT_EQ(sub1->GetHotItem(), c);
    press(VK_RIGHT);
    ASSERT_TRUE(Shown(*sub2));
    EXPECT_EQ(sub2->GetHotItem(), e);
    press(VK_LEFT);
    EXPECT_FALSE(Shown(*sub2)) << "Left closes the deepest sub-menu only";
    EXPECT_TRUE(Shown(*sub1));
    press(VK_DOWN);
    EXPECT_EQ(sub1->GetHotItem(), d);
    EXPECT_EQ(root->GetHotItem(), a) << "the root's keys wait while its sub-menu is open";
    press(VK_RETURN);
    ASSERT_EQ(m_chosen.size(), 1u);
    EXPECT_EQ(m_chosen[0].sender, static_cast<CXElement*>(root.p));
    EXPECT_EQ(m_chosen[0].command, 21);
    EXPECT_FALSE(Shown(*root));
}

TEST_F(XMenuChainTest, EscapeClosesOneLevelAndLettersFindItems) {
    wt::Key(VK_DOWN);
    wt::Key(VK_RIGHT);
    Pump();
    ASSERT_TRUE(Shown(*sub1));
    Journal().clear();
    wt::Key(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(Shown(*sub1));
    EXPECT_TRUE(Shown(*root));
    wt::Key(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(Shown(*root));
    EXPECT_TRUE(m_chosen.empty());

    // Letters: the item whose text has it in brackets, chosen when it is the only one.
    XPtr<CJournalMenu> menu = NewMenu("letters");
    menu->AppendItem(L"打开(O)", 1);
    menu->AppendItem(L"保存(S)", 2);
    menu->AppendItem(L"另存为(S)", 3);
    menu->PopupMenuAt(m_owner.m_hWnd, ScreenPoint(m_owner.m_hWnd, 300, 100));
    Pump();
    wt::TypeText(L"s");
    Pump();
    EXPECT_EQ(menu->GetHotItem()->GetData(), 2) << "two items share S: the first is lit, none chosen";
    wt::TypeText(L"s");
    Pump();
    EXPECT_EQ(menu->GetHotItem()->GetData(), 3);
    EXPECT_TRUE(m_chosen.empty());
    wt::TypeText(L"o");
    Pump();
    ASSERT_EQ(m_chosen.size(), 1u);
    EXPECT_EQ(m_chosen[0].command, 1);
}

TEST_F(XMenuChainTest, DestroyingAnItemEmptiesItsSubMenuAndUnlinksIt) {
    XPtr<CXMenuItem2> keepD(d);
    XPtr<CJournalMenu> keepSub2 = sub2;
    EXPECT_EQ(sub2->GetParentMenu(), sub1.p);
    sub1->RemoveAllItems();  // c goes with its last reference
    c = nullptr;
    EXPECT_EQ(sub2->GetItemsPanel()->GetChildCount(), 0);
    EXPECT_EQ(sub2->GetParentMenu(), nullptr);
    // An item kept by someone else no longer points at the menu that dropped it.
    EXPECT_EQ(keepD->OwnerMenu, nullptr);
}

}  // namespace
}  // namespace np::ui::testing
