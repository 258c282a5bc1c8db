// Full screen and back, the simple drag item's events, path compaction, skinned menus, font names read
// from font files, and files opened for writing.

#include <filesystem>
#include <fstream>

#include "app/StringHelpers.h"
#include "app/tests/ShellUiTest.h"
#include "app/windows/FontFileNames.h"
#include "app/windows/FullScreenManager.h"
#include "app/windows/ShellHelpers.h"
#include "app/windows/ShellWindows.h"
#include "app/windows/SimpleDragItem.h"
#include "ui/core/SkinLoader.h"
#include "ui/draw/XText.h"

namespace np::app::testing {
namespace {

class FullScreenTest : public ShellUiTest {
protected:
    void SetUp() override {
        ShellUiTest::SetUp();
        td::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}},
                         {RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 984}}});
        RECT r{100, 100, 900, 700};
        window = new CXWindow();
        ASSERT_NE(window->Create(nullptr, &r, L"main", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME),
                  nullptr);
    }
    void TearDown() override {
        CFullScreenManager::GetInstance()->LeaveFullScreen(window->m_hWnd);
        window = nullptr;
        ShellUiTest::TearDown();
    }
    RECT WindowRect() {
        RECT r{};
        GetWindowRect(window->m_hWnd, &r);
        return r;
    }
    XPtr<CXWindow> window;
};

TEST_F(FullScreenTest, EntersTheWholeMonitorAndComesBack) {
    CFullScreenManager* m = CFullScreenManager::GetInstance();
    const RECT normal = WindowRect();
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window->m_hWnd, GWL_STYLE));
    const RECT full = m->EnterFullScreen(window->m_hWnd);
    const RECT monitor{0, 0, 1920, 1080};
    EXPECT_TRUE(EqualRect(&full, &monitor)) << "the task bar's area too";
    RECT now = WindowRect();
    EXPECT_TRUE(EqualRect(&now, &monitor));
    const DWORD fullStyle = static_cast<DWORD>(GetWindowLongPtrW(window->m_hWnd, GWL_STYLE));
    EXPECT_EQ(fullStyle & (WS_CAPTION | WS_THICKFRAME), 0u);
    EXPECT_NE(fullStyle & WS_MAXIMIZE, 0u);
    EXPECT_TRUE(m->IsFullScreen(window->m_hWnd));

    // Entering again saves the normal rectangle again, not the full-screen one.
    m->EnterFullScreen(window->m_hWnd);
    const RECT back = m->LeaveFullScreen(window->m_hWnd);
    EXPECT_TRUE(EqualRect(&back, &normal));
    now = WindowRect();
    EXPECT_TRUE(EqualRect(&now, &normal));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window->m_hWnd, GWL_STYLE)), style);
    EXPECT_FALSE(m->IsFullScreen(window->m_hWnd));

    // Leaving a window never switched changes nothing.
    const RECT again = m->LeaveFullScreen(window->m_hWnd);
    EXPECT_TRUE(EqualRect(&again, &normal));
}

TEST_F(FullScreenTest, CoversTheSecondMonitorItStandsOn) {
    MoveWindow(window->m_hWnd, 2000, 100, 800, 600, FALSE);
    const RECT full = CFullScreenManager::GetInstance()->EnterFullScreen(window->m_hWnd);
    const RECT second{1920, 0, 3200, 1024};
    EXPECT_TRUE(EqualRect(&full, &second));
}

// A window procedure that looks its window up while the manager moves it.
class CProbeWindow : public CXWindow {
public:
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override {
        if (msg == WM_WINDOWPOSCHANGED) {
            if (auto data = CFullScreenManager::GetInstance()->Find(hWnd)) {
                switchingSeen.push_back(data->switching);
            }
        }
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    std::vector<DWORD> switchingSeen;
};

TEST_F(FullScreenTest, HandlersSeeTheSwitchingFlagDuringTheMoves) {
    XPtr<CProbeWindow> probe(new CProbeWindow());
    RECT r{100, 100, 500, 400};
    probe->Create(nullptr, &r, L"probe", WS_POPUP | WS_VISIBLE);
    CFullScreenManager::GetInstance()->EnterFullScreen(probe->m_hWnd);
    ASSERT_FALSE(probe->switchingSeen.empty());
    for (DWORD s : probe->switchingSeen) {
        EXPECT_EQ(s, 1u);
    }
    EXPECT_EQ(CFullScreenManager::GetInstance()->Find(probe->m_hWnd)->switching, 0u);
    CFullScreenManager::GetInstance()->LeaveFullScreen(probe->m_hWnd);
}

class DragItemTest : public ShellUiTest {};

// Records the drag events of an item; may leave the frame's own handling to run as well.
class CRecordingDragItem : public CSimpleDragItem {
public:
    LRESULT OnItemDragEnd(WPARAM wParam, LPARAM lParam, BOOL* handled) override {
        const LRESULT r = CSimpleDragItem::OnItemDragEnd(wParam, lParam, handled);
        if (letFrameHandle) {
            *handled = FALSE;
        }
        return r;
    }
    LRESULT OnDragEnd(UINT, WPARAM, LPARAM, BOOL*) override {
        ++frameDragEnds;
        return 0;
    }
    bool letFrameHandle = false;
    int frameDragEnds = 0;
};

struct EventLog {
    std::vector<std::pair<int, INT_PTR>> events;
    UINT OnEvent(int id, CXElement*, INT_PTR param) {
        events.emplace_back(id, param);
        return 0;
    }
};

TEST_F(DragItemTest, ReportsBeginMoveEndAndCaptureLossAsEvents) {
    RegisterShellWindows();
    ElementCreator creator = nullptr;
    ASSERT_TRUE(FindElementClass("CSimpleDragItem", &creator));
    XPtr<CXElement> made(creator());
    EXPECT_NE(dynamic_cast<CSimpleDragItem*>(made.get()), nullptr);

    XPtr<CRecordingDragItem> item(new CRecordingDragItem());
    EventLog log;
    TXEventObserverObj<EventLog> observer(&log, &EventLog::OnEvent);
    for (int id : {kDragItemBegin, kDragItemMove, kDragItemEnd}) {
        item->AddEventObserver(id, &observer);
    }
    BOOL handled = FALSE;
    item->HandleMessage(item, XM_DRAGBEGIN, 0, 11, &handled);
    EXPECT_TRUE(handled);
    item->HandleMessage(item, XM_DRAGMOVE, 0, 12, &handled);
    item->HandleMessage(item, WM_CAPTURECHANGED, 0, 13, &handled);
    item->HandleMessage(item, XM_DRAGEND, 0, 14, &handled);
    const std::vector<std::pair<int, INT_PTR>> expected{
        {kDragItemBegin, 11}, {kDragItemMove, 12}, {kDragItemEnd, 13}, {kDragItemEnd, 14}};
    EXPECT_EQ(log.events, expected) << "losing the capture ends the drag like a drag end";
    EXPECT_EQ(item->frameDragEnds, 0);
    item->letFrameHandle = true;
    item->HandleMessage(item, XM_DRAGEND, 0, 15, &handled);
    EXPECT_EQ(item->frameDragEnds, 1) << "a cleared handled flag lets the frame's handling run";
    for (int id : {kDragItemBegin, kDragItemMove, kDragItemEnd}) {
        item->RemoveEventObserver(id, &observer);
    }
}

class CompactPathTest : public ShellUiTest {
protected:
    int Width(const std::wstring& s) {
        XPtr<CXText> text(new CXText());
        text->Font = new CXFont();
        text->Font->Size = -12;
        text->Format = DT_NOPREFIX | DT_SINGLELINE;
        text->Text = s;
        return text->CalcTextSize().cx;
    }
};

TEST_F(CompactPathTest, ShortensFromTheSecondPartOn) {
    const std::wstring path = L"D:\\项目\\二零二六年\\施工图\\建筑\\平面";
    const std::wstring suffix = L" (3)";
    EXPECT_EQ(CompactPathToWidth(path, Width(path + suffix) + 1, suffix), path + suffix) << "fits: unchanged";
    const std::wstring one = L"D:\\...\\二零二六年\\施工图\\建筑\\平面" + suffix;
    EXPECT_EQ(CompactPathToWidth(path, Width(one), suffix), one);
    const std::wstring two = L"D:\\...\\...\\施工图\\建筑\\平面" + suffix;
    EXPECT_EQ(CompactPathToWidth(path, Width(two), suffix), two);
    const std::wstring three = L"D:\\...\\...\\...\\建筑\\平面" + suffix;
    EXPECT_EQ(CompactPathToWidth(path, Width(three), suffix), three);
    const std::wstring four = L"D:\\...\\...\\...\\...\\平面" + suffix;
    EXPECT_EQ(CompactPathToWidth(path, Width(four), suffix), four);
    EXPECT_EQ(CompactPathToWidth(path, 10, suffix), L"平面" + suffix) << "the worst case";
    EXPECT_EQ(CompactPathToWidth(L"很长的一个文件夹名称", 5, L""), L"很长的一个文件夹名称") << "one part";
}

TEST_F(CompactPathTest, SkinnedMenuItemsFollowTheMenusLook) {
    XPtr<CXMenuEx> menu(new CXMenuEx());
    EXPECT_EQ(CreateSkinMenu(XPtr<CXMenuEx>(), 0), E_POINTER);
    const ULONG before = menu->RefCount();
    ASSERT_EQ(CreateSkinMenu(menu, 0), S_OK);
    EXPECT_EQ(menu->RefCount(), before) << "the handed reference is given up";
    EXPECT_EQ(menu->ItemHeight, 28);
    ASSERT_NE(menu->MenuBkg, nullptr);
    EXPECT_EQ(dynamic_cast<CSDImage*>(menu->MenuBkg.p)->GetFile(), L"\\common\\menu_bk.png");
    EXPECT_EQ(dynamic_cast<CSDImage*>(menu->ItemHoverBkg.p)->GetFile(), L"\\common\\hover.png");
    EXPECT_EQ(dynamic_cast<CSDImage*>(menu->ArrowImage.p)->GetFile(), L"\\common\\icon_arrow.png");

    EXPECT_EQ(AddSkinMenuItem(nullptr, RECT{}, L"打开", 1, nullptr, 0, nullptr), nullptr);
    CXMenuItem2* open = AddSkinMenuItem(menu, RECT{4, 0, 4, 0}, L"打开", 101, nullptr, 0, L"Ctrl+O");
    CXMenuItem2* save = AddSkinMenuItem(menu, RECT{4, 0, 4, 0}, L"另存为", 102, nullptr, 0, nullptr);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(open->GetData(), 101);
    EXPECT_EQ(open->OwnerMenu, menu.p);
    EXPECT_EQ(open->GetHeight(), 28);
    EXPECT_EQ(open->HoverBkg.p, menu->ItemHoverBkg.p);
    EXPECT_EQ(menu->GetItemsPanel()->GetChildCount(), 2);
    EXPECT_EQ(open->GetText(), L"打开");
    if (open->ArrowPanel && save->ArrowPanel) {
        EXPECT_EQ(open->ArrowPanel->GetWidth(), 12) << "with a shortcut";
        EXPECT_EQ(save->ArrowPanel->GetWidth(), 32) << "without one";
    }

    // 150 %: the item height scales.
    *GetDpiScale() = TDpiScale{150, true};
    XPtr<CXMenuEx> scaled(new CXMenuEx());
    CreateSkinMenu(scaled, 0);
    EXPECT_EQ(scaled->ItemHeight, 42);
}

std::wstring Utf8Path(const std::string& path) {
    return Utf8ToWide(path);
}

TEST(FontFileNames, ReadsTheFamilyOrPostScriptNameOfAFontFile) {
    CFontFileNameReader* reader = LoadFontResourceInfoApi();
    ASSERT_TRUE(reader->IsAvailable());
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const char* noto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    if (!std::filesystem::exists(dejavu) || !std::filesystem::exists(noto)) {
        GTEST_SKIP() << "the DejaVu and Noto CJK fonts (fonts-dejavu-core, fonts-noto-cjk) are not installed";
    }
    EXPECT_EQ(reader->GetFontFileFaceName(Utf8Path(dejavu)), L"DejaVu Sans");
    EXPECT_EQ(reader->GetPostScriptName(Utf8Path(dejavu)), L"DejaVuSans");
    // Face 0 of the collection is the Japanese one; it has no Chinese family name.
    EXPECT_EQ(reader->GetFontFileFaceName(Utf8Path(noto)), L"Noto Sans CJK JP");
    EXPECT_EQ(reader->GetPostScriptName(Utf8Path(noto)), L"NotoSansCJKjp-Regular");

    const std::filesystem::path notAFont =
        std::filesystem::temp_directory_path() / "np-appwin-not-a-font.ttf";
    std::ofstream(notAFont) << "plain text, not a font";
    EXPECT_EQ(reader->GetFontFileFaceName(Utf8Path(notAFont.string())), L"");
    std::filesystem::remove(notAFont);
    EXPECT_EQ(reader->GetFontFileFaceName(L"/no/such/font.ttf"), L"");
}


}  // namespace
}  // namespace np::app::testing
