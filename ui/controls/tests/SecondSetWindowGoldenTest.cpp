// A window of the second set of controls built from a skin by the real loader, driven with a person's
// clicks, wheel and keys on the headless display, and compared with a committed golden picture:
// at 100 and 150 %: tab 2 selected, the scrolled list with a selected row, the tree expanded with a selected
// row, a choice made in the drop list, and a context menu open with its sub-menu.
//
// NP_UPDATE_GOLDEN=1 writes the picture anew. On a mismatch the test leaves this run's picture and a
// difference picture (changed pixels red over a faded copy) in the temporary folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/ImageCodec.h"
#include "ui/controls/XDropListCtrl.h"
#include "ui/controls/XListBox.h"
#include "ui/controls/XMenuEx.h"
#include "ui/controls/XProgressCtrl.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XTabCtrl.h"
#include "ui/controls/XTreeCtrl.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/SkinFiles.h"
#include "ui/tests/UiTestSupport.h"
#include "ui/windows/UiModule.h"

namespace np::ui::testing {
namespace {

namespace fs = std::filesystem;
namespace wt = np::win::test;

// Glyph edges may differ a little between FreeType builds: a pixel may be off by more than kLoose in
// some channel on at most kLooseShare of the picture (about 170 pixels, fewer than a misplaced control
// changes), and the mean difference must stay under kMean.
constexpr int kLoose = 64;
constexpr double kLooseShare = 0.001;
constexpr double kMean = 0.5;

const fs::path kHere = fs::path(NP_SOURCE_DIR) / "ui" / "controls" / "tests";
const POINT kWindowAt{40, 40};

template <class T>
T* Find(CXWindow& window, const wchar_t* name) {
    XPtr<CXFrame> found;
    if (!window.GetRootFrame() || window.GetRootFrame()->FindChild(name, &found.p) != S_OK) {
        return nullptr;
    }
    return dynamic_cast<T*>(found.p);  // the window's tree keeps it alive
}

XPtr<CXDraw> Brush(COLORREF color) {
    return XPtr<CXDraw>(MakeBrush(color).p);
}

void SetBorder(CXFrame* frame, const wchar_t* colour) {
    PropertyMap map;
    map["BorderClr"].Text = colour;
    map["BorderStyle"].Text = L"0";
    frame->SetProperties(&map);
}

// The window at the UI scale of the parameter (percent), its size from the skin.
class SecondSetWindowTest : public UiTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GetDpiScale()->enabled = GetParam() != 100;
        GetDpiScale()->percent = GetParam();
        m_width = GetDpiScale()->ScaleValue(520);
        m_height = GetDpiScale()->ScaleValue(340);
        ASSERT_TRUE(GetUiModule().AddMessageLoop(&m_loop));
        GetSkinFileManager()->Source().Open((kHere / "skins").wstring());
    }
    void TearDown() override {
        if (m_tree) {
            m_tree->RemoveEventObserver(kTreeItemRightClick, &m_observer);
        }
        m_menu = nullptr;
        m_subMenu = nullptr;
        m_window = nullptr;
        GetUiModule().RemoveMessageLoop();
        UiTest::TearDown();
    }
    void Pump() { np::ui::testing::PumpThroughLoop(m_loop); }
    void MoveTo(POINT p) {
        wt::MoveMouse(p.x, p.y);
        Pump();
    }
    void Click(POINT p, wt::Button button = wt::Button::Left) {
        MoveTo(p);
        wt::Press(button);
        Pump();
        wt::Release(button);
        Pump();
        wt::AdvanceClock(1000);  // no two clicks make a double click
        Pump();
    }
    POINT Centre(CXFrame* frame) {
        const RECT r = frame->GetHostRect();
        return ScreenPoint(frame->GetHwnd(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The context menu of the tree: built in code by its owner, as menus are.
    UINT OnTreeEvent(int id, CXElement*, INT_PTR) {
        if (id == kTreeItemRightClick && m_menu) {
            POINT cursor{};
            ::GetCursorPos(&cursor);
            m_menu->PopupMenuAt(m_window->m_hWnd, cursor);
        }
        return 0;
    }
    void BuildMenus() {
        m_menu = new CXMenuEx();
        m_subMenu = new CXMenuEx();
        for (CXMenuEx* menu : {m_menu.p, m_subMenu.p}) {
            menu->MenuBkg = Brush(RGB(255, 255, 255));
            menu->ItemHoverBkg = Brush(RGB(0xE6, 0xF0, 0xFF));
            XPtr<CSDImage> arrow(new CSDImage());
            arrow->SetDrawType(kDrawCenter);
            arrow->LoadFile(L"\\img\\menu_arrow.png", false, true, true);
            menu->ArrowImage = arrow.p;
            menu->ItemTextColor = RGB(0x1F, 0x23, 0x29);
            menu->GetItemsPanel()->SetMargin(RECT{4, 4, 4, 0}, false);
            SetBorder(menu->RootPanel.p, L"227,229,232");
        }
        m_menu->AppendItem(L"复制", 1, L"Ctrl+C", L"\\img\\menu_copy.png");
        m_menu->AppendItem(L"粘贴", 2, L"Ctrl+V");
        m_menu->AddSeparator(Brush(RGB(0xE3, 0xE5, 0xE8)).p, RECT{8, 4, 8, 4});
        CXMenuItem2* exportItem = m_menu->AppendItem(L"导出", 3);
        m_menu->AppendItem(L"属性", 4);
        m_subMenu->AppendItem(L"PDF", 31);
        m_subMenu->AppendItem(L"图片", 32);
        AttachSubMenu(m_menu.p, exportItem, m_subMenu.p);
        m_exportItem = exportItem;
    }

    // The screen under the window, as opaque 0xAARRGGBB.
    std::vector<std::uint32_t> WindowPixels() {
        const wt::Image screen = wt::CaptureScreen();
        std::vector<std::uint32_t> px;
        px.reserve(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                px.push_back(0xFF000000u | screen.At(kWindowAt.x + x, kWindowAt.y + y));
            }
        }
        return px;
    }

    int m_width = 0;
    int m_height = 0;
    CMessageLoop m_loop;
    XPtr<CXWindow> m_window;
    CXTreeCtrl* m_tree = nullptr;
    XPtr<CXMenuEx> m_menu;
    XPtr<CXMenuEx> m_subMenu;
    CXMenuItem2* m_exportItem = nullptr;
    TXEventObserverObj<SecondSetWindowTest> m_observer{this, &SecondSetWindowTest::OnTreeEvent};
};

TEST_P(SecondSetWindowTest, DrivenWindowMatchesTheGoldenPicture) {
    m_window = new CXWindow();
    ASSERT_EQ(LoadSkinElement(L"\\SecondSetWindow.xml", "SecondSetWindow", m_window.p), S_OK);
    ASSERT_NE(m_window->GetRootFrame(), nullptr);
    RECT at{kWindowAt.x, kWindowAt.y, kWindowAt.x + m_width, kWindowAt.y + m_height};
    ASSERT_NE(m_window->Create(nullptr, &at, L"图纸设置", WS_POPUP | WS_VISIBLE), nullptr);
    ::SetFocus(m_window->m_hWnd);
    Pump();

    auto* tabs = Find<CXTabCtrl>(*m_window, L"tabs");
    auto* scroll = Find<CXScrollFrame>(*m_window, L"layerScroll");
    auto* list = Find<CXListBox>(*m_window, L"layerList");
    m_tree = Find<CXTreeCtrl>(*m_window, L"drawingTree");
    auto* drop = Find<CXDropListCtrl>(*m_window, L"paper");
    auto* progress = Find<CXProgressCtrl>(*m_window, L"progress");
    ASSERT_TRUE(tabs && scroll && list && m_tree && drop && progress);
    EXPECT_EQ(tabs->GetSelectedIndex(), 0);
    ASSERT_EQ(scroll->GetContent(), list);

    // The owner's part: entries of the drop list, the context menu, the progress value.
    for (const wchar_t* paper : {L"A4 (210×297)", L"A3 (297×420)", L"A2 (420×594)", L"A1 (594×841)"}) {
        drop->AddEntry(paper);
    }
    SetBorder(drop->GetMenu()->GetList(), L"201,205,212");
    BuildMenus();
    m_tree->AddEventObserver(kTreeItemRightClick, &m_observer);
    progress->SetProgress(0.62f);
    Pump();

    // Tab 2.
    Click(Centre(tabs->GetChild(1)));
    EXPECT_EQ(tabs->GetSelectedIndex(), 1);

    // The list, two notches down, then its fourth visible row.
    MoveTo(Centre(scroll));
    wt::Wheel(-2 * WHEEL_DELTA);
    Pump();
    ASSERT_GT(list->GetChild(0)->GetHostRect().top, -1000);
    EXPECT_LT(list->GetHostRect().top, scroll->GetHostRect().top);
    CXFrame* row = nullptr;
    for (int i = 0; i < list->GetChildCount() && !row; ++i) {
        CXFrame* item = list->GetChild(i);
        if (item->GetHostRect().top >= scroll->GetHostRect().top + 3 * item->GetHeight()) {
            row = item;
        }
    }
    ASSERT_NE(row, nullptr);
    Click(Centre(row));
    EXPECT_EQ(list->GetSelectedItem(), row);

    // The tree: the first item expanded by its icon, then down twice with the keys.
    CXTreeItem* sheet = AsTreeItem(m_tree->GetChild(0));
    ASSERT_NE(sheet, nullptr);
    const RECT icon = sheet->GetIconRect();
    const RECT sheetHost = sheet->GetHostRect();
    Click(ScreenPoint(m_window->m_hWnd, sheetHost.left + (icon.left + icon.right) / 2,
                      sheetHost.top + (icon.top + icon.bottom) / 2));
    EXPECT_TRUE(sheet->IsExpanded());
    MoveTo(ScreenPoint(m_window->m_hWnd, m_width - 4, m_height - 4));
    wt::Key(VK_DOWN);
    wt::Key(VK_DOWN);
    Pump();
    EXPECT_EQ(m_tree->GetSelectedItem(), AsTreeItem(m_tree->GetChild(1)));

    // The drop list: open, choose the second entry.
    Click(Centre(drop));
    ASSERT_TRUE(::IsWindowVisible(drop->GetMenu()->m_hWnd));
    Click(Centre(drop->GetMenu()->GetEntry(1)));
    EXPECT_FALSE(::IsWindowVisible(drop->GetMenu()->m_hWnd));
    EXPECT_EQ(drop->GetSelectedIndex(), 1);
    EXPECT_EQ(drop->Texts[0], L"A3 (297×420)");

    // The context menu on a sub-item of the tree, and its sub-menu from the hovered "导出".
    Click(Centre(sheet->GetChild(1)), wt::Button::Right);
    ASSERT_TRUE(::IsWindowVisible(m_menu->m_hWnd));
    MoveTo(Centre(m_exportItem));
    ASSERT_TRUE(::IsWindowVisible(m_subMenu->m_hWnd));
    // Rest inside the sub-menu's first row so its hover shows as well.
    MoveTo(Centre(m_subMenu->GetItemsPanel()->GetChild(0)));
    Pump();

    const std::vector<std::uint32_t> actual = WindowPixels();
    const std::string tag = std::to_string(GetParam());
    ExpectGoldenPicture(actual, m_width, m_height, kHere / "golden" / ("second_set_window-" + tag + ".png"),
                        "second_set_window-" + tag, {kLoose, kLooseShare, kMean});
}

INSTANTIATE_TEST_SUITE_P(Scales, SecondSetWindowTest, ::testing::Values(100, 150));

}  // namespace
}  // namespace np::ui::testing
