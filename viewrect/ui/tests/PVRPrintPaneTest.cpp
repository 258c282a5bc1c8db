// The frame page's print pane in a small window of its own on the headless display, over a manager of a
// generated sheet drawing and a private CUPS server: filled from the engine, used as a person would
// (clicks, typed and pasted text, the focus taken away), every change reaching the engine, the viewer
// configuration and, where the picture changes, a redraw; and prints read back from the queue.
#include "viewrect/ui/PVRPrintPane.h"

#include <algorithm>
#include <cstring>
#include <regex>

#include "app/PVConfigMgr.h"
#include "app/windows/FakeProgress.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/ShellWindows.h"
#include "output/CadPrintField.h"
#include "platform/core/GlobalMemory.h"
#include "platform/core/Utf8.h"
#include "platform/print/WinSpool.h"
#include "platform/print/tests/PrintTestUtil.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/WinUser.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/SkinFiles.h"
#include "ui/windows/UiModule.h"
#include "ui/windows/XWindow.h"
#include "viewrect/output/ViewRectManager.h"
#include "viewrect/output/ViewRectPrinter.h"
#include "viewrect/output/tests/ViewRectPrintTestSupport.h"
#include "viewrect/ui/VROutputProgressWnd.h"

namespace {

using namespace np::viewrect::test;
namespace fs = std::filesystem;
namespace td = np::win::test;
using np::print::testing::CupsServer;

// The smallest window the pane can live in: a white 320 by 500 root with one docked child. The
// child's name is what Open looks up and hands to Bind, and the size is what
// ThePaneFitsItsFrameAndLooksAsKept scales, so at 150 percent it expects 480 by 750.
const char* kHostSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="PaneHost" Rect="0,0,320,500"><Children>
  <CXDockPanel Name="root">
    <Properties><Background><CXBrush Color="255,255,255"/></Background></Properties>
    <Children><CXDockPanel Name="dpCPPrint" DockType="4"/></Children>
  </CXDockPanel>
</Children></Wnd></Skin>)";

// The page's part: its manager and window, and the routing of the events it does not take itself.
class CTestPaneHost : public IPVRPaneHost {
public:
    // Read from the member on each call, so a test can put another manager under a pane that is
    // already open.
    std::shared_ptr<CViewRectManager> GetPaneManager() const override { return manager; }
    HWND GetPaneHostWindow() const override { return window; }
    // The pane is offered each event first, and only an id it refuses is noted. Tests that end
    // with an empty unhandled list thereby prove that the pane took what its own controls raised.
    // Without a pane the id counts as refused.
    UINT Route(int id, CXElement* sender, INT_PTR param) {
        if (!pane || !pane->OnEvent(id, sender, param)) {
            unhandled.push_back(id);
        }
        return 0;
    }

    std::shared_ptr<CViewRectManager> manager;
    HWND window = nullptr;
    // Not owned. Open sets it before Bind, so an event raised during the binding already finds its
    // pane.
    CPVRPane* pane = nullptr;
    std::vector<int> unhandled;
};

// One print server serves the whole suite; the home, drawing, manager, window and pane are made
// anew for each test. A test calls Open, acts through ClickOn, TypeInto, PasteInto or Pick, and
// then compares the labels, the engine, the saved configuration and the output's parameter
// version.
class PVRPrintPaneTest : public UiThreadTest {
protected:
    // The server is started once, as the tests share its queues. A null server is no failure here:
    // SetUp turns it into a skip. The second queue gives the printer tests a device to change to.
    static void SetUpTestSuite() {
        s_server = StartPrintServer();
        if (s_server) {
            s_server->AddLetterOnlyQueue();
        }
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    // GoogleTest still calls TearDown after a skip, so the teardown has to cope with a window and
    // a message loop that were never made.
    void SetUp() override {
        if (!s_server) {
            GTEST_SKIP() << "cupsd, ippeveprinter, pdfinfo or pdftoppm is not installed";
        }
        UiThreadTest::SetUp();
        home = std::make_unique<ExportTestHome>("print-pane");
        PrepareKitForPrinting();
        // The configuration is a singleton and would carry over what the last test clicked, so
        // each test starts from fixed values: Office, landscape, colour kind 4 (the black and
        // white box), fit to paper, millimetres, 1 : 1, no lineweights, GDI printing. Several
        // tests name the boxes these values check, so a change here must be followed there.
        CPVConfigMgr* c = CPVConfigMgr::GetInstance();
        c->lastusedprintname = L"Office";
        c->lastusedppapersize.clear();
        c->isportraitofpaper = 0;
        c->printcolortype = 4;
        c->isfittopaper = 1;
        c->ismmunitforcstmscale = 1;
        c->numeratorforcstmscale = 1;
        c->denominatorforcstmscale = 1;
        c->printenablelw = 0;
        c->isusegdiprint = 1;
        c->Save();
        // A static setting that outlives the test; TearDown puts 100 back.
        CFakeProgressThread::SetStepIntervalForTesting(1);
        // The result is kept so that TearDown removes the loop only if it was really added.
        m_loopAdded = GetUiModule().AddMessageLoop(&m_loop);
        RegisterShellWindows();
        RegisterViewRectWindows();
        screen = std::make_unique<TSheetScreen>(1);
        sheets = &screen->sheets;
        m_helper = screen->helper;
        // Built last because it takes the database, the layout helper and the extents from the
        // sheet screen.
        host.manager = std::make_shared<CViewRectManager>(sheets->db, m_helper, sheets->extents,
                                                          (m_dir / "sheet.dwg").wstring(), L"", L"");
    }
    // Taken down from the outside in: the window goes before the pane bound to its controls, and
    // the pane before the manager it asks for through the host. Messages still queued are pumped
    // while the loop is registered, and the global scale is reset so that a test at 150 percent
    // does not enlarge the next one.
    void TearDown() override {
        if (m_window) {
            m_window->DestroyWindow();
        }
        m_window = nullptr;
        pane.reset();
        host.manager.reset();
        CFakeProgressThread::SetStepIntervalForTesting(100);
        td::PumpUntilIdle();
        if (m_loopAdded) {
            GetUiModule().RemoveMessageLoop();
        }
        *GetDpiScale() = TDpiScale{};
        UiThreadTest::TearDown();
    }
    // Sets the scale in its three places: the global factor, the system DPI (150 percent gives 96
    // * 150 / 100 = 144) and the skin source, which is opened once the other two are in place.
    // Open calls it before it loads the window.
    void SetScale(int percent) {
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        td::SetSystemDpi(static_cast<UINT>(96 * percent / 100));
        GetSkinFileManager()->Source().Open(std::wstring(NP_VIEWRECT_SKIN_W));
    }
    // The pane in its window, the print output current and the pane filled from it, as the print tab
    // does on its first visit.
    void Open(int percent = 100) {
        SetScale(percent);
        // The order matters: the element tree is loaded from the skin first, the pane binds to its
        // frame, and only then is the native window created, so the controls are already wired
        // when the first messages arrive.
        m_window = new CXWindow();
        ASSERT_EQ(LoadSkinElementFromText(kHostSkin, "PaneHost", m_window.p), S_OK);
        CXFrame* frame = nullptr;
        ASSERT_TRUE(SUCCEEDED(m_window->GetRootFrame()->FindChild(L"dpCPPrint", &frame)) && frame);
        // FindChild hands out a reference. It is given back at once, since the window's tree keeps
        // the frame alive for as long as the window is used here.
        frame->Release();
        pane = std::make_unique<CPVRPrintPane>(&host);
        host.pane = pane.get();
        ASSERT_TRUE(pane->Bind(frame, &m_observer)) << "a control of the pane is missing";
        EXPECT_EQ(frame->GetName(), L"dpCPPrint") << "the page finds its pane frame by name";
        RECT r = m_window->GetInitialRect();
        OffsetRect(&r, 40, 40);
        ASSERT_TRUE(m_window->Create(nullptr, &r, L"打印设置", WS_POPUP | WS_VISIBLE));
        // The handle exists only after Create. The pane gets it through the host, and the printer
        // properties test expects it as the owner of the printer's dialog.
        host.window = m_window->m_hWnd;
        SetActiveWindow(m_window->m_hWnd);
        ASSERT_TRUE(host.manager->CreateOutput(vr_print));
        host.manager->SetCurrentOutput(vr_print);
        output = Printer();
        ASSERT_TRUE(output);
        // Registered before Fill, so a redraw caused by the filling itself would be counted; the
        // filling test relies on this to prove there is none.
        output->SetPreviewChangedCallback([this] { ++redraws; });
        pane->Fill(output);
        td::PumpUntilIdle();
    }
    // Looked up in the manager on each call, because tests replace the manager. Null when it has
    // no print output.
    std::shared_ptr<CViewRectPrinter> Printer() const {
        return std::dynamic_pointer_cast<CViewRectPrinter>(host.manager->GetOutput(vr_print));
    }
    // Needs an existing print output. Fetch the engine again after a change of the current output
    // instead of keeping it: going to another output and back replaces it.
    std::shared_ptr<CCadPrinter> Engine() const { return Printer()->GetCadPrinter(); }

    // Searches the window's tree by name. The reference is released before the return, so the
    // caller gets a borrowed pointer that it must not release, or null when there is no such
    // control.
    CXFrame* Find(const wchar_t* name) {
        CXFrame* out = nullptr;
        if (CXFrame* root = m_window->GetRootFrame(); root && SUCCEEDED(root->FindChild(name, &out)) && out) {
            out->Release();
        }
        return out;
    }
    // A missing or differently typed control gives a marker text, so the comparison fails with a
    // readable message instead of crashing on null.
    std::wstring Text(const wchar_t* name) {
        if (auto* label = dynamic_cast<CXStatic*>(Find(name))) {
            return label->GetText();
        }
        return L"<none>";
    }
    std::wstring EditText(const wchar_t* name) {
        auto* edit = dynamic_cast<CXEdit*>(Find(name));
        return edit ? edit->GetText() : L"<none>";
    }
    // A missing box reads as unchecked, so a negative check alone does not show that the box
    // exists.
    bool Checked(const wchar_t* name) {
        auto* box = dynamic_cast<CXCheckBox*>(Find(name));
        return box && box->CheckValue == kChecked;
    }
    // A click in the middle of a control, as a person's (never twice on one spot: no double click).
    void ClickOn(const wchar_t* name) {
        CXFrame* f = Find(name);
        ASSERT_NE(f, nullptr) << np::Utf8FromWide(name);
        ASSERT_TRUE(f->IsVisible()) << np::Utf8FromWide(name);
        // Alternates the click between the middle and 6 pixels to its right. The static lives
        // across calls and tests, so two clicks in a row on one control never share a spot, and
        // the clock is moved on by 1000 as well. Without this, repeated presses of a plus button
        // could arrive as a double click.
        static int nudge = 0;
        nudge = 1 - nudge;
        const RECT r = f->GetHostRect();
        POINT p{(r.left + r.right) / 2 + nudge * 6, (r.top + r.bottom) / 2};
        ::ClientToScreen(m_window->m_hWnd, &p);
        td::AdvanceClock(1000);
        td::Click(p.x, p.y);
        td::PumpUntilIdle();
    }
    // How an edit is left: by losing the focus, by Enter, or not at all. With kNoCommit the
    // messages are only pumped and the edit stays open.
    enum ECommit { kByFocusLoss, kByEnter, kNoCommit };
    // A press on the value box, its text cleared, the keys typed, then Enter or the focus taken away.
    void TypeInto(const std::wstring& box, const std::wstring& keys, ECommit commit = kByFocusLoss) {
        OpenBox(box);
        td::TypeText(keys);
        td::PumpUntilIdle();
        Commit(commit);
    }
    // The same with the text pasted (Ctrl+V) instead of typed.
    void PasteInto(const std::wstring& box, const std::wstring& text, ECommit commit = kByFocusLoss) {
        // Pasting gets past the filter that typing meets: typed, 1.5 loses its point and becomes
        // 15, while a pasted 2.345 arrives whole and is rounded to 2.35. Fractions and negative
        // margins are therefore tested through this helper.
        OpenBox(box);
        ASSERT_TRUE(OpenClipboard(m_window->m_hWnd));
        EmptyClipboard();
        // The clipboard wants a movable block, and the text needs its terminating zero, hence the
        // extra character. Once SetClipboardData has accepted the block, the system owns it, so it
        // is not freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
        td::Key('V', {VK_CONTROL});
        td::PumpUntilIdle();
        Commit(commit);
    }
    // A value box is three controls that share a name behind a prefix: for CPPTMargin,
    // dpCPPTMargin is the panel to press, stCPPTMargin the label shown at rest and edCPPTMargin
    // the edit that takes its place. The edit is emptied at the end, so the keys replace the old
    // value and typing nothing commits an empty text.
    void OpenBox(const std::wstring& box) {
        ClickOn((L"dp" + box).c_str());
        auto* edit = dynamic_cast<CXEdit*>(Find((L"ed" + box).c_str()));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->IsVisible()) << "the press shows the edit";
        ASSERT_TRUE(edit->HasFocus()) << "the press focuses the edit";
        EXPECT_FALSE(Find((L"st" + box).c_str())->IsVisible()) << "the label makes way for the edit";
        edit->SetText(L"");
    }
    // Passing null to SetFocus takes the keyboard focus from the edit without giving it to another
    // control, so no second control reacts.
    void Commit(ECommit commit) {
        if (commit == kByEnter) {
            td::Key(VK_RETURN);
        } else if (commit == kByFocusLoss) {
            ::SetFocus(nullptr);
        }
        td::PumpUntilIdle();
    }
    // Picks a row of a combo box as its drop list does.
    void Pick(CXComboBox* box, const std::wstring& text) {
        ASSERT_NE(box, nullptr);
        // The list is opened first because its rows exist only with it. Rows and strings run in
        // the same order, so the index found in the strings selects the row. The pick is made even
        // when the text is already current, which the test of an unchanged printer uses.
        box->OnClick();
        td::PumpUntilIdle();
        ASSERT_NE(box->DropList(), nullptr);
        const auto& strings = box->Strings();
        const auto at = std::find(strings.begin(), strings.end(), text);
        ASSERT_NE(at, strings.end()) << np::Utf8FromWide(text);
        const auto& rows = box->DropList()->Rows();
        ASSERT_LT(static_cast<std::size_t>(at - strings.begin()), rows.size());
        box->OnListItemPicked(rows[static_cast<std::size_t>(at - strings.begin())].p);
        td::PumpUntilIdle();
    }
    // The value of a key in the saved configuration file, empty when it is not there.
    std::string Saved(const std::string& key) const {
        // The key must stand at the start of the file or right after a line break, so it cannot
        // match the tail of a longer key, and the value ends before CR or LF. The match holds
        // iterators into the text, so the text is kept in a variable of its own until the group
        // has been copied out.
        std::smatch m;
        const std::string text = home->ConfigText();
        return std::regex_search(text, m, std::regex("(^|\n)" + key + "=([^\r\n]*)")) ? m[2].str() : std::string();
    }
    // Compares as a number, so the way the file writes decimals does not matter. A missing key
    // gives -1, which none of the expected scale numbers equals.
    double SavedNumber(const std::string& key) const {
        const std::string text = Saved(key);
        return text.empty() ? -1 : std::stod(text);
    }
    // Recognises the drawing on the manager's thread and waits for it.
    void Recognise() {
        // Both tests that print call this first, so that there are frames to print; the final
        // assertion makes sure that at least one was found. The flag is set by the callback while
        // this thread keeps pumping messages.
        bool done = false;
        host.manager->StartDiscern([&] { done = true; });
        ASSERT_TRUE(td::PumpUntil([&] { return done; }, 120000)) << "recognition did not finish";
        ASSERT_GT(host.manager->GetKernel()->GetViewRectCount(), 0u);
    }
    // Prints every frame and returns the document the queue kept.
    std::string PrintAndKeep() {
        // The queue keeps the documents of earlier tests too, so the new job is recognised by the
        // count growing beyond this one.
        const std::size_t before = s_server->KeptDocuments().size();
        TViewRectOutputParam param;
        Printer()->Output(&param.cancel, &param.failed, &param.files, nullptr);
        EXPECT_EQ(param.failed, 0);
        std::vector<std::string> kept;
        if (!td::PumpUntil([&] {
                kept = s_server->KeptDocuments();
                return kept.size() > before;
            }, 120000)) {
            ADD_FAILURE() << "no job reached the queue";
            return {};
        }
        // The listing order is not relied on: sorted by the time of writing, the newest document,
        // the one just printed, comes last.
        std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
            return fs::last_write_time(a) < fs::last_write_time(b);
        });
        // The printer writes the document while the job is processed: read it once it is whole.
        td::PumpUntil([&] { return !PdfInfoField(PdfInfo(kept.back()), "Pages").empty(); }, 120000);
        return kept.back();
    }
    // The ink's bounds on page 1 in millimetres from the page's left and top edges.
    struct TInk {
        // The starting bounds are inside out, so the first ink pixel sets all four. A blank page
        // leaves them so, with left at 1e9 and right at -1, which is why the tests check the pixel
        // count before they use the bounds.
        double left = 1e9, top = 1e9, right = -1, bottom = -1;
        long pixels = 0;
    };
    TInk InkOf(const std::string& pdf) const {
        // At 50 dots per inch a pixel is 25.4 / 50 = 0.508 mm wide, so a bound can be off by about
        // half a millimetre. Ink in column 118 has its left edge at 59.94 mm and its right edge at
        // 60.45 mm. The margin checks allow 1 mm for this.
        constexpr int kDpi = 50;
        const auto page = np::print::testing::RenderPage(pdf, 1, kDpi, (m_dir / "page").string());
        TInk ink;
        for (int y = 0; y < page.height; ++y) {
            for (int x = 0; x < page.width; ++x) {
                // Only values below 200 count as ink, so the faint pixels at smoothed edges do not
                // widen the bounds.
                if (page.At(x, y) < 200) {
                    ++ink.pixels;
                    ink.left = std::min(ink.left, x * 25.4 / kDpi);
                    ink.top = std::min(ink.top, y * 25.4 / kDpi);
                    // The right and bottom bounds are the far edges of the pixel, hence the added
                    // 1; a single ink pixel is 0.508 mm wide and not 0.
                    ink.right = std::max(ink.right, (x + 1) * 25.4 / kDpi);
                    ink.bottom = std::max(ink.bottom, (y + 1) * 25.4 / kDpi);
                }
            }
        }
        return ink;
    }

    static CupsServer* s_server;
    std::unique_ptr<ExportTestHome> home;
    std::unique_ptr<TSheetScreen> screen;
    // Points into screen and is valid only as long as that lives.
    TSheets* sheets = nullptr;
    OdGsLayoutHelperPtr m_helper;
    CMessageLoop m_loop;
    bool m_loopAdded = false;
    CTestPaneHost host;
    // Passes the events of the bound controls to the host's Route. It holds the host's address, so
    // it is declared after the host.
    TXEventObserver<CTestPaneHost> m_observer{&host, &CTestPaneHost::Route};
    XPtr<CXWindow> m_window;
    std::unique_ptr<CPVRPrintPane> pane;
    // The print output as Open found it. Tests that replace the manager must ask Printer()
    // instead, as this one still belongs to the old manager.
    std::shared_ptr<CViewRectPrinter> output;
    // Counts over the whole test: a second Open does not set it back to 0.
    int redraws = 0;
};
CupsServer* PVRPrintPaneTest::s_server = nullptr;

TEST_F(PVRPrintPaneTest, FillingShowsTheEnginesSettings) {
    struct TCase {
        int colorType;
        int fit;
        int millimetres;
        float numerator, denominator;
        int portrait, lineweights, gdi;
        const wchar_t* colorBox;
    } cases[] = {
        {3, 1, 1, 1, 1, 1, 1, 0, L"ckCPPCGray"},
        {1, 0, 0, 2, 50, 0, 0, 1, L"ckCPPCRed"},
        // A stored colour kind the engine does not know is true colour.
        {7, 0, 1, 3, 120, 1, 1, 1, L"ckCPPCTrueClr"},
    };
    // The values are written to the configuration before a new manager is made, because it is the
    // engine created in Open that takes them up. Reusing the old manager could leave the engine
    // with the settings of the previous case.
    for (const TCase& c : cases) {
        SCOPED_TRACE(np::Utf8FromWide(c.colorBox));
        CPVConfigMgr* config = CPVConfigMgr::GetInstance();
        config->printcolortype = c.colorType;
        config->isfittopaper = c.fit;
        config->ismmunitforcstmscale = c.millimetres;
        config->numeratorforcstmscale = c.numerator;
        config->denominatorforcstmscale = c.denominator;
        config->isportraitofpaper = c.portrait;
        config->printenablelw = c.lineweights;
        config->isusegdiprint = c.gdi;
        host.manager = std::make_shared<CViewRectManager>(sheets->db, m_helper, sheets->extents,
                                                          (m_dir / "sheet.dwg").wstring(), L"", L"");
        // The previous case's window goes first, as Open replaces both the window and the pane.
        if (m_window) {
            m_window->DestroyWindow();
        }
        Open();
        const std::shared_ptr<CCadPrinter> engine = Engine();
        EXPECT_EQ(pane->PrinterBox()->GetText(), L"Office");
        EXPECT_EQ(pane->PrinterBox()->Strings(), engine->DeviceNames());
        EXPECT_EQ(pane->PaperBox()->GetText(), engine->CurrentMedia());
        EXPECT_EQ(pane->PaperBox()->Strings(), engine->MediaNames());
        EXPECT_EQ(Checked(L"ckCPPVertical"), c.portrait != 0);
        EXPECT_EQ(Checked(L"ckCPPHorizontal"), c.portrait == 0);
        // Walks all five colour boxes, so a second checked box fails as well as a missing one.
        for (const wchar_t* box : {L"ckCPPCTrueClr", L"ckCPPCRed", L"ckCPPCBlue", L"ckCPPCGray", L"ckCPPCBlackWhite"}) {
            EXPECT_EQ(Checked(box), std::wstring(box) == c.colorBox) << np::Utf8FromWide(box);
        }
        for (const wchar_t* label : {L"stCPPTMargin", L"stCPPBMargin", L"stCPPLMargin", L"stCPPRMargin"}) {
            EXPECT_EQ(Text(label), L"0.00");
        }
        EXPECT_EQ(Text(L"stCPPrintCount"), L"1");
        EXPECT_EQ(Checked(L"ckCPPFitToPaper"), c.fit != 0);
        // Fit to paper and a custom scale exclude each other: fitting hides both number boxes and
        // disables their row. The numbers are compared only in the other case, for instance 2 and
        // 50 with inches in the second one.
        EXPECT_EQ(Find(L"dpCPPSCNumerator")->IsVisible(), c.fit == 0);
        EXPECT_EQ(Find(L"dpCPPSCDenominator")->IsVisible(), c.fit == 0);
        EXPECT_EQ(Find(L"dpCPPScaleCustom")->IsEnabled(), c.fit == 0);
        if (c.fit) {
            EXPECT_EQ(pane->UnitBox()->GetText(), L"毫米");
        } else {
            EXPECT_EQ(Text(L"stCPPSCNumerator"), std::to_wstring(static_cast<int>(c.numerator)));
            EXPECT_EQ(Text(L"stCPPSCDenominator"), std::to_wstring(static_cast<int>(c.denominator)));
            EXPECT_EQ(pane->UnitBox()->GetText(), c.millimetres ? L"毫米" : L"英寸");
        }
        EXPECT_EQ(Checked(L"ckCPPLWEnable"), c.lineweights != 0);
        EXPECT_EQ(Checked(L"ckCPPLWDisable"), c.lineweights == 0);
        EXPECT_EQ(Checked(L"ckCPPQImage"), c.gdi != 0);
        EXPECT_EQ(Checked(L"ckCPPQSpeed"), c.gdi == 0);
        EXPECT_EQ(Find(L"ckCPPQImage")->GetToolTip(), L"直接绘制到打印机画布，\n速度稍慢，不支持半透明");
        EXPECT_EQ(Find(L"ckCPPQSpeed")->GetToolTip(), L"启用硬件加速渲染成光栅图，\n再绘制到打印机画布，\n速度快，支持半透明");
        // The counter covers the cases before this one too, so it must still be 0 after the third
        // filling.
        EXPECT_EQ(redraws, 0) << "filling changes nothing";
    }
}

TEST_F(PVRPrintPaneTest, MarginButtonsAndEditsCorrectTheValue) {
    Open();
    struct TCase {
        const char* what;
        std::function<void()> act;
        const wchar_t* shown;
        double margin;
        bool redraw;
    };
    // The cases form a chain on one box, each starting from the value the last one left: 12, 15,
    // 2.35, 1.35, 0.4, 0 and so on. Moving or removing one changes what the next sees. A redraw is
    // expected exactly where the value ends up different, so minus at 0 and a repeated 10000 cause
    // none.
    const std::vector<TCase> cases = {
        {"typed", [&] { TypeInto(L"CPPTMargin", L"12"); }, L"12.00", 12, true},
        {"a decimal point has no effect", [&] { TypeInto(L"CPPTMargin", L"1.5"); }, L"15.00", 15, true},
        {"pasted, rounded to hundredths", [&] { PasteInto(L"CPPTMargin", L"2.345"); }, L"2.35", 2.35, true},
        {"minus at 2.35", [&] { ClickOn(L"btnCPPDecTMargin"); }, L"1.35", 1.35, true},
        {"pasted 0.4", [&] { PasteInto(L"CPPTMargin", L"0.4"); }, L"0.40", 0.4, true},
        {"minus at 0.40 stops at 0", [&] { ClickOn(L"btnCPPDecTMargin"); }, L"0.00", 0, true},
        {"minus at 0.00 does nothing", [&] { ClickOn(L"btnCPPDecTMargin"); }, L"0.00", 0, false},
        {"pasted below 0", [&] { PasteInto(L"CPPTMargin", L"-3"); }, L"0.00", 0, false},
        {"typed by Enter", [&] { TypeInto(L"CPPTMargin", L"9999", kByEnter); }, L"9999.00", 9999, true},
        {"plus has no upper bound", [&] { ClickOn(L"btnCPPAddTMargin"); }, L"10000.00", 10000, true},
        {"the same value again", [&] { TypeInto(L"CPPTMargin", L"10000"); }, L"10000.00", 10000, false},
        {"left empty", [&] { TypeInto(L"CPPTMargin", L""); }, L"0.00", 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The version is compared as a difference, because it keeps growing over the chain.
        const int before = output->GetParamVersion();
        c.act();
        EXPECT_EQ(Text(L"stCPPTMargin"), c.shown);
        EXPECT_EQ(EditText(L"edCPPTMargin"), c.shown);
        // Checked before the focus is taken away, so the case with Enter shows that Enter alone
        // commits a margin. The copies box behaves differently. The focus is then dropped to bring
        // the label back in every case.
        EXPECT_DOUBLE_EQ(Engine()->userMargins.top, c.margin);
        EXPECT_EQ(output->GetParamVersion() - before, c.redraw ? 1 : 0);
        ::SetFocus(nullptr);
        td::PumpUntilIdle();
        EXPECT_TRUE(Find(L"stCPPTMargin")->IsVisible());
        EXPECT_FALSE(Find(L"edCPPTMargin")->IsVisible());
    }
    EXPECT_DOUBLE_EQ(Engine()->userMargins.left, 0) << "the other margins are untouched";
    // Each side has its own buttons and box.
    struct TSide {
        const wchar_t* add;
        const wchar_t* label;
        // A pointer to the engine's margin member lets one loop check each side. The top margin is
        // left out, as the chain above covered it and left it at 0, and it must still be 0 after
        // the loop.
        double CRectDB::*member;
    } sides[] = {{L"btnCPPAddBMargin", L"stCPPBMargin", &CRectDB::bottom},
                 {L"btnCPPAddLMargin", L"stCPPLMargin", &CRectDB::left},
                 {L"btnCPPAddRMargin", L"stCPPRMargin", &CRectDB::right}};
    for (const TSide& s : sides) {
        ClickOn(s.add);
        EXPECT_EQ(Text(s.label), L"1.00") << np::Utf8FromWide(s.add);
        EXPECT_DOUBLE_EQ(Engine()->userMargins.*s.member, 1) << np::Utf8FromWide(s.add);
    }
    EXPECT_DOUBLE_EQ(Engine()->userMargins.top, 0);
    // The printer's own margins, all four at once with one redraw.
    const CRectDB printer = Engine()->GetPrinterMargins();
    const int before = output->GetParamVersion();
    ClickOn(L"btnCPPUsePMargin");
    EXPECT_EQ(output->GetParamVersion() - before, 1);
    EXPECT_EQ(Text(L"stCPPLMargin"), np::printfield::MarginText(printer.left));
    EXPECT_EQ(Text(L"stCPPTMargin"), np::printfield::MarginText(printer.top));
    EXPECT_EQ(Text(L"stCPPRMargin"), np::printfield::MarginText(printer.right));
    EXPECT_EQ(Text(L"stCPPBMargin"), np::printfield::MarginText(printer.bottom));
    EXPECT_DOUBLE_EQ(Engine()->userMargins.bottom, printer.bottom);
    EXPECT_TRUE(host.unhandled.empty());
}

TEST_F(PVRPrintPaneTest, CopiesStayWithinOneToAThousandWithoutRedrawing) {
    Open();
    // Taken once and compared only at the end, so it covers all the buttons, typed values and
    // corrections of this test.
    const int version = output->GetParamVersion();
    ClickOn(L"btnCPPDecPrintCount");
    EXPECT_EQ(Text(L"stCPPrintCount"), L"1") << "the minus button stops at 1";
    EXPECT_EQ(Engine()->copies, 1);
    ClickOn(L"btnCPPAddPrintCount");
    EXPECT_EQ(Text(L"stCPPrintCount"), L"2");
    EXPECT_EQ(Engine()->copies, 2);
    EXPECT_EQ(output->GetCopies(), 2);

    // Enter is swallowed and commits nothing while the edit keeps the focus.
    TypeInto(L"CPPrintCount", L"5", kByEnter);
    EXPECT_EQ(EditText(L"edCPPrintCount"), L"5");
    EXPECT_TRUE(Find(L"edCPPrintCount")->IsVisible()) << "Enter leaves the edit open";
    EXPECT_EQ(Text(L"stCPPrintCount"), L"2");
    EXPECT_EQ(Engine()->copies, 2);
    Commit(kByFocusLoss);
    EXPECT_EQ(Text(L"stCPPrintCount"), L"5");
    EXPECT_EQ(Engine()->copies, 5);

    // Label and edit are listed apart because they can differ. A value out of range is corrected
    // in both, so 1500 becomes 1000 and 0 becomes 1, but 007 is in range: the label shows 7 while
    // the edit keeps the typed text.
    struct TCase {
        const wchar_t* typed;
        const wchar_t* label;
        const wchar_t* edit;
        int copies;
    } cases[] = {
        {L"1500", L"1000", L"1000", 1000},
        {L"0", L"1", L"1", 1},  // no copies cannot be printed
        {L"", L"1", L"1", 1},
        {L"007", L"7", L"007", 7},
        {L"12x", L"12", L"12", 12},  // letters do not get in
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(np::Utf8FromWide(c.typed));
        TypeInto(L"CPPrintCount", c.typed);
        EXPECT_EQ(Text(L"stCPPrintCount"), c.label);
        EXPECT_EQ(EditText(L"edCPPrintCount"), c.edit);
        EXPECT_EQ(Engine()->copies, c.copies);
        EXPECT_EQ(output->GetCopies(), c.copies);
        EXPECT_FALSE(Find(L"edCPPrintCount")->IsVisible());
    }
    // Both steps start from the upper bound: plus leaves 1000 as it is, and the minus that follows
    // gives 999, which shows that the refused step was not counted somewhere unseen.
    TypeInto(L"CPPrintCount", L"1000");
    ClickOn(L"btnCPPAddPrintCount");
    EXPECT_EQ(Text(L"stCPPrintCount"), L"1000") << "the plus button stops at 1000";
    EXPECT_EQ(Engine()->copies, 1000);
    ClickOn(L"btnCPPDecPrintCount");
    EXPECT_EQ(Engine()->copies, 999);
    EXPECT_EQ(output->GetParamVersion(), version) << "copies never redraw the preview";
    EXPECT_EQ(redraws, 0);
}

TEST_F(PVRPrintPaneTest, TheScaleIsFitOrACustomScaleThatIsNeverZero) {
    Open();
    ASSERT_TRUE(Engine()->IsScaleForFitToPaper());
    int version = output->GetParamVersion();
    // The configuration holds 1 : 1 at this point, yet unchecking the box shows 1 : 300. The
    // custom scale starts from this fixed pair and not from the stored numbers, and it is applied
    // and saved at once with a single redraw.
    ClickOn(L"ckCPPFitToPaper");
    EXPECT_FALSE(Checked(L"ckCPPFitToPaper"));
    EXPECT_EQ(Text(L"stCPPSCNumerator"), L"1");
    EXPECT_EQ(Text(L"stCPPSCDenominator"), L"300");
    EXPECT_TRUE(Find(L"dpCPPSCNumerator")->IsVisible());
    EXPECT_TRUE(Find(L"dpCPPScaleCustom")->IsEnabled());
    EXPECT_FALSE(Engine()->IsScaleForFitToPaper());
    int mm = 0;
    double n = 0, d = 0;
    Engine()->GetCustomPrintScaleParam(mm, n, d);
    EXPECT_EQ(mm, 1);
    EXPECT_DOUBLE_EQ(n, 1);
    EXPECT_DOUBLE_EQ(d, 300);
    EXPECT_EQ(output->GetParamVersion() - version, 1);
    EXPECT_EQ(Saved("isfittopaper"), "0");
    EXPECT_DOUBLE_EQ(SavedNumber("denominatorforcstmscale"), 300);

    // Another chain: each case changes one number and the other carries over, so the engine sees 2
    // : 300, 2 : 50, 2 : 50, 1 : 50, 1 : 1, 1 : 1 and at last 1 : 25. The edit has its own column
    // because 025 stays as typed while the label shows 25.
    struct TCase {
        const char* what;
        const wchar_t* box;
        const wchar_t* typed;
        ECommit commit;
        const wchar_t* label;
        const wchar_t* edit;
        double numerator, denominator;
    } cases[] = {
        {"numerator", L"CPPSCNumerator", L"2", kByFocusLoss, L"2", L"2", 2, 300},
        {"denominator by Enter", L"CPPSCDenominator", L"50", kByEnter, L"50", L"50", 2, 50},
        {"the same number by Enter applies again", L"CPPSCDenominator", L"50", kByEnter, L"50", L"50", 2, 50},
        {"a numerator of 0 is 1", L"CPPSCNumerator", L"0", kByFocusLoss, L"1", L"1", 1, 50},
        {"a denominator of 0 is 1", L"CPPSCDenominator", L"0", kByFocusLoss, L"1", L"1", 1, 1},
        {"an empty numerator is 1", L"CPPSCNumerator", L"", kByFocusLoss, L"1", L"1", 1, 1},
        {"leading zeros stay typed", L"CPPSCDenominator", L"025", kByFocusLoss, L"25", L"025", 1, 25},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        version = output->GetParamVersion();
        TypeInto(c.box, c.typed, c.commit);
        EXPECT_EQ(Text((L"st" + std::wstring(c.box)).c_str()), c.label);
        EXPECT_EQ(EditText((L"ed" + std::wstring(c.box)).c_str()), c.edit);
        Engine()->GetCustomPrintScaleParam(mm, n, d);
        EXPECT_DOUBLE_EQ(n, c.numerator);
        EXPECT_DOUBLE_EQ(d, c.denominator);
        EXPECT_GT(n * d, 0) << "no scale of 0 and no division by 0 reaches the engine";
        // Unlike a margin, a scale is applied even when the number is the same, as the repeated 50
        // shows.
        EXPECT_EQ(output->GetParamVersion() - version, 1) << "a scale commit always redraws";
        // Closes the edit that a commit by Enter may have left open. The version is read again at
        // the start of the next case, so a further redraw caused here is not counted there.
        Commit(kByFocusLoss);
    }

    // The unit applies with both numbers as they stand.
    version = output->GetParamVersion();
    // The denominator is still 25 from the last case. Changing the unit must not bring back 300 or
    // convert the number.
    Pick(pane->UnitBox(), L"英寸");
    Engine()->GetCustomPrintScaleParam(mm, n, d);
    EXPECT_EQ(mm, 0);
    EXPECT_DOUBLE_EQ(d, 25);
    EXPECT_EQ(output->GetParamVersion() - version, 1);
    EXPECT_EQ(Saved("ismmunitforcstmscale"), "0");

    // Unchecking always shows 1 : 300 in the current unit.
    ClickOn(L"ckCPPFitToPaper");
    EXPECT_TRUE(Engine()->IsScaleForFitToPaper());
    EXPECT_FALSE(Find(L"dpCPPSCNumerator")->IsVisible());
    EXPECT_FALSE(Find(L"dpCPPSCDenominator")->IsVisible());
    EXPECT_FALSE(Find(L"dpCPPScaleCustom")->IsEnabled());
    EXPECT_EQ(Saved("isfittopaper"), "1");
    // Fitting and back drops the 1 : 25 but keeps the inches picked before.
    ClickOn(L"ckCPPFitToPaper");
    EXPECT_EQ(Text(L"stCPPSCNumerator"), L"1");
    EXPECT_EQ(Text(L"stCPPSCDenominator"), L"300");
    EXPECT_EQ(pane->UnitBox()->GetText(), L"英寸");
    Engine()->GetCustomPrintScaleParam(mm, n, d);
    EXPECT_EQ(mm, 0);
    EXPECT_DOUBLE_EQ(d, 300);
    EXPECT_TRUE(host.unhandled.empty());
}

TEST_F(PVRPrintPaneTest, ClickingTheCheckedOptionKeepsItAndChangesNothing) {
    Open();
    // The saved values are compared as text before and after, so the test holds whatever form the
    // file gives them.
    const char* keys[] = {"isportraitofpaper", "printcolortype", "printenablelw", "isusegdiprint"};
    std::vector<std::string> saved;
    for (const char* key : keys) {
        saved.push_back(Saved(key));
    }
    // The boxes that SetUp's configuration checks, one in each group. A click on a plain check box
    // would uncheck it; in these groups one option must stay chosen.
    for (const wchar_t* box : {L"ckCPPHorizontal", L"ckCPPCBlackWhite", L"ckCPPLWDisable", L"ckCPPQImage"}) {
        SCOPED_TRACE(np::Utf8FromWide(box));
        ASSERT_TRUE(Checked(box));
        ClickOn(box);
        EXPECT_TRUE(Checked(box)) << "the checked option stays checked";
    }
    EXPECT_EQ(redraws, 0);
    EXPECT_FALSE(Engine()->IsPortrait());
    EXPECT_EQ(Engine()->ColorType(), 4);
    EXPECT_FALSE(Engine()->PrintsLineweights());
    EXPECT_TRUE(Engine()->UsesGdiPrint());
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_EQ(Saved(keys[i]), saved[i]) << keys[i];
    }
}

TEST_F(PVRPrintPaneTest, OptionsActAsRadioGroupsAndAreSavedAtOnce) {
    Open();
    struct TCase {
        const wchar_t* box;
        const wchar_t* partner;  // the box it unchecks
        const char* key;
        const char* saved;
        bool redraw;
        std::function<bool(const CCadPrinter&)> applied;
    };
    // The order is part of the test: each box is clicked while the partner named beside it is
    // checked, so the colours go from black and white through 3, 1, 2 and 0. The assertion on the
    // partner in the loop stops the test if the chain is broken.
    const std::vector<TCase> cases = {
        {L"ckCPPVertical", L"ckCPPHorizontal", "isportraitofpaper", "1", true,
         [](const CCadPrinter& e) { return e.IsPortrait(); }},
        {L"ckCPPHorizontal", L"ckCPPVertical", "isportraitofpaper", "0", true,
         [](const CCadPrinter& e) { return !e.IsPortrait(); }},
        {L"ckCPPCGray", L"ckCPPCBlackWhite", "printcolortype", "3", true,
         [](const CCadPrinter& e) { return e.ColorType() == 3; }},
        {L"ckCPPCRed", L"ckCPPCGray", "printcolortype", "1", true,
         [](const CCadPrinter& e) { return e.ColorType() == 1; }},
        {L"ckCPPCBlue", L"ckCPPCRed", "printcolortype", "2", true,
         [](const CCadPrinter& e) { return e.ColorType() == 2; }},
        {L"ckCPPCTrueClr", L"ckCPPCBlue", "printcolortype", "0", true,
         [](const CCadPrinter& e) { return e.ColorType() == 0; }},
        {L"ckCPPLWEnable", L"ckCPPLWDisable", "printenablelw", "1", true,
         [](const CCadPrinter& e) { return e.PrintsLineweights(); }},
        // Drawing into the printer's page looks the same on the preview.
        {L"ckCPPQSpeed", L"ckCPPQImage", "isusegdiprint", "0", true,
         [](const CCadPrinter& e) { return !e.UsesGdiPrint(); }},
        {L"ckCPPQImage", L"ckCPPQSpeed", "isusegdiprint", "1", false,
         [](const CCadPrinter& e) { return e.UsesGdiPrint(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(np::Utf8FromWide(c.box));
        const int before = output->GetParamVersion();
        ASSERT_TRUE(Checked(c.partner));
        ClickOn(c.box);
        EXPECT_TRUE(Checked(c.box));
        EXPECT_FALSE(Checked(c.partner));
        // The engine is asked as well as the boxes, so a box that only changes its look does not
        // pass.
        EXPECT_TRUE(c.applied(*Engine()));
        EXPECT_EQ(Saved(c.key), c.saved);
        EXPECT_EQ(output->GetParamVersion() - before, c.redraw ? 1 : 0);
    }
    // The loop looked at two boxes at a time; this count over all five finds a colour that stayed
    // checked beside the chosen one.
    int checkedColours = 0;
    for (const wchar_t* box : {L"ckCPPCTrueClr", L"ckCPPCRed", L"ckCPPCBlue", L"ckCPPCGray", L"ckCPPCBlackWhite"}) {
        checkedColours += Checked(box) ? 1 : 0;
    }
    EXPECT_EQ(checkedColours, 1);
    EXPECT_TRUE(host.unhandled.empty());
}

TEST_F(PVRPrintPaneTest, APrinterChangeRefillsThePapersAndTheSamePrinterChangesNothing) {
    Open();
    const std::vector<std::wstring> officePapers = pane->PaperBox()->Strings();
    ASSERT_FALSE(officePapers.empty());
    // The same printer: the list's own pick and a change event with the same text both do nothing.
    const int before = output->GetParamVersion();
    // A row the engine knows nothing of. Refilling the list from the engine would drop it, so
    // finding it still at the end proves that the papers were left alone, which equal lists would
    // not show.
    pane->PaperBox()->AddString(L"marker");
    Pick(pane->PrinterBox(), L"Office");
    pane->PrinterBox()->FireEvent(kComboTextChanged, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(output->GetParamVersion(), before);
    EXPECT_EQ(pane->PaperBox()->Strings().back(), L"marker") << "the paper list was not refilled";
    EXPECT_EQ(Engine()->CurrentDevice(), L"Office");

    // A real change, measured from the same starting version: one redraw in all, papers taken from
    // the new device, and the name saved at once.
    Pick(pane->PrinterBox(), L"LetterOnly");
    EXPECT_EQ(Engine()->CurrentDevice(), L"LetterOnly");
    EXPECT_EQ(output->GetParamVersion() - before, 1);
    EXPECT_EQ(pane->PaperBox()->Strings(), Engine()->MediaNames());
    EXPECT_NE(pane->PaperBox()->Strings(), officePapers);
    EXPECT_EQ(pane->PaperBox()->GetText(), Engine()->CurrentMedia());
    EXPECT_EQ(Saved("lastusedprintname"), "LetterOnly");

    Pick(pane->PrinterBox(), L"Office");
    ASSERT_GE(pane->PaperBox()->Strings().size(), 2u);
    // Takes whichever of the first two papers is not current, as picking the current one would
    // change nothing and leave nothing to check.
    const std::wstring other = pane->PaperBox()->GetText() == officePapers[0] ? officePapers[1] : officePapers[0];
    const int version = output->GetParamVersion();
    Pick(pane->PaperBox(), other);
    EXPECT_EQ(Engine()->CurrentMedia(), other);
    EXPECT_EQ(output->GetParamVersion() - version, 1);
    EXPECT_EQ(np::WideFromUtf8(Saved("lastusedppapersize")), other);
    // The same paper through a change event: nothing.
    pane->PaperBox()->FireEvent(kComboTextChanged, 0);
    EXPECT_EQ(output->GetParamVersion() - version, 1);
}

TEST_F(PVRPrintPaneTest, PrinterPropertiesRedrawWhenShownAndTellWhenTheyCannotBe) {
    Open();
    np::print::ClearScriptedPrinterProperties();
    np::print::TPrinterPropertiesAnswer answer;
    answer.ok = true;
    // The fields mask says which members of the DEVMODE hold a value, so the orientation must be
    // flagged to take effect. Portrait is chosen because SetUp starts in landscape, which makes
    // the applied answer visible in the engine.
    answer.devMode.dmFields = DM_ORIENTATION;
    answer.devMode.dmOrientation = DMORIENT_PORTRAIT;
    np::print::PushScriptedPrinterPropertiesAnswer(answer);
    int before = output->GetParamVersion();
    ClickOn(L"btnCPPrinterAttrib");
    const auto asked = np::print::TakeAskedPrinterProperties();
    ASSERT_EQ(asked.size(), 1u) << "the printer's dialog was shown once";
    EXPECT_EQ(asked[0].printer, L"Office");
    EXPECT_EQ(asked[0].owner, m_window->m_hWnd) << "over the page's window";
    EXPECT_TRUE(Engine()->IsPortrait());
    EXPECT_EQ(output->GetParamVersion() - before, 1);

    // A printer that went away cannot be asked: a box says so and nothing changes.
    Pick(pane->PrinterBox(), L"LetterOnly");
    ASSERT_EQ(Engine()->CurrentDevice(), L"LetterOnly");
    // The queue is removed only after it has become the current device, so the engine still names
    // a printer that the server no longer has.
    ASSERT_EQ(s_server->Lpadmin({"-x", "LetterOnly"}), 0);
    std::wstring title, text;
    // Set up before the click, because the message box is modal: the click does not return until
    // it is closed. The hook reads both texts while the box exists and then closes it; without
    // that the test would hang.
    CShellBox::OnNextModalRun([&](HWND hwnd) {
        // The window object comes back untyped, so it is cast to the base class first and from
        // there to CXWindow before the checked cast to the box. A direct cast to the box could
        // give a wrong address.
        auto* base = static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(hwnd));
        if (auto* box = base ? dynamic_cast<CNormalMsgBox*>(static_cast<CXWindow*>(base)) : nullptr) {
            title = box->StTitle ? dynamic_cast<CXStatic*>(box->StTitle.p)->GetText() : L"";
            text = box->StText ? dynamic_cast<CXStatic*>(box->StText.p)->GetText() : L"";
        }
        ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // Read again here, since picking LetterOnly has itself raised the version.
    before = output->GetParamVersion();
    ClickOn(L"btnCPPrinterAttrib");
    // The server is shared by the suite, so the queue is put back for the tests that follow.
    s_server->AddLetterOnlyQueue();
    EXPECT_EQ(title, L"打开属性窗失败");
    EXPECT_EQ(text, L"打开此打印机的属性窗失败，请打开操作系统控制面板检查此打印机设备是否正常。");
    EXPECT_EQ(output->GetParamVersion(), before);
    np::print::ClearScriptedPrinterProperties();
}

TEST_F(PVRPrintPaneTest, EveryHandlerMakesThePrintOutputWhenItIsMissing) {
    Open();
    // Another output became current and the print output went away with its engine.
    host.manager = std::make_shared<CViewRectManager>(sheets->db, m_helper, sheets->extents,
                                                      (m_dir / "sheet.dwg").wstring(), L"", L"");
    // Confirms the starting point: the pane is still on the screen with its values, but the new
    // manager has no print output. The click on plus must create one, and the shown 0 becomes 1 in
    // the new engine as well as in the label.
    ASSERT_EQ(host.manager->GetOutput(vr_print), nullptr);
    ClickOn(L"btnCPPAddLMargin");
    ASSERT_NE(Printer(), nullptr);
    EXPECT_DOUBLE_EQ(Engine()->userMargins.left, 1);
    EXPECT_EQ(Text(L"stCPPLMargin"), L"1.00");
}

TEST_F(PVRPrintPaneTest, EventsOfOtherControlsAreLeftToThePage) {
    Open();
    // A frame that was never bound to the pane. A result of false tells the page to handle the
    // event itself, so the pane must decide by the sender and not by the id alone; a null sender
    // is refused too.
    XPtr<CXFrame> stranger(new CXFrame());
    stranger->SetName(L"btnOutput");
    for (int id : {0, int(kAsyncChangeEvent), 604, int(kEditEventChar), int(kEditEventKillFocus), int(kComboTextChanged)}) {
        EXPECT_FALSE(pane->OnEvent(id, stranger.p, 0)) << id;
    }
    EXPECT_FALSE(pane->OnEvent(0, nullptr, 0));
    EXPECT_EQ(redraws, 0);
}

// The return to the print tab makes a new engine with no margins: it gets those the pane shows, and
// the job printed afterwards has them.
TEST_F(PVRPrintPaneTest, MarginsShownSurviveTheNewEngineOfAReturnToThePrintTab) {
    // A portrait page: the job's left edge is the page's own.
    CPVConfigMgr::GetInstance()->isportraitofpaper = 1;
    Open();
    Recognise();
    TypeInto(L"CPPLMargin", L"60");
    TypeInto(L"CPPTMargin", L"40");
    ClickOn(L"btnCPPAddPrintCount");
    ASSERT_DOUBLE_EQ(Engine()->userMargins.left, 60);
    // A weak pointer, because a shared one would keep the old engine alive and the check that it
    // is gone could not succeed.
    const std::weak_ptr<CCadPrinter> first = Engine();

    // Going to the PDF output and back is what a change of tabs does to the manager: the print
    // engine is released on the way and a new one made on the return.
    ASSERT_TRUE(host.manager->CreateOutput(vr_topdf));
    host.manager->SetCurrentOutput(vr_topdf);
    host.manager->SetCurrentOutput(vr_print);
    const std::shared_ptr<CCadPrinter> engine = Engine();
    ASSERT_TRUE(first.expired()) << "the return made a new engine";
    EXPECT_DOUBLE_EQ(engine->userMargins.left, 0) << "a new engine starts without margins";
    // Carries what the pane shows over to the new engine: margins 60 and 40, and the copies, 2
    // after one press of plus. It does so without a redraw, as the count below confirms.
    pane->Reapply(Printer());
    EXPECT_DOUBLE_EQ(engine->userMargins.left, 60);
    EXPECT_DOUBLE_EQ(engine->userMargins.top, 40);
    EXPECT_EQ(engine->copies, 2);
    EXPECT_EQ(Text(L"stCPPLMargin"), L"60.00");
    EXPECT_EQ(redraws, 2) << "only the two margin commits redrew";

    const std::string pdf = PrintAndKeep();
    ASSERT_FALSE(pdf.empty());
    const TInk ink = InkOf(pdf);
    ASSERT_GT(ink.pixels, 100) << pdf;
    EXPECT_GE(ink.left, 59) << "the left margin of the job";
    EXPECT_GE(ink.top, 39) << "the top margin of the job";
    // Fitted into what the margins leave of the portrait A4 page: the frame spans its width.
    EXPECT_GT(ink.right - ink.left, 0.9 * (210 - 60)) << "the whole frame is on the page";
}

// A numerator typed as 0 prints the page a typed 1 prints.
TEST_F(PVRPrintPaneTest, ANumeratorOfZeroPrintsAtOneToTheDenominator) {
    // Written before Open, so the engine starts with 3 : 200. The numerator is neither 0 nor 1, so
    // that typing 1 is a real change.
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->isportraitofpaper = 1;
    config->isfittopaper = 0;
    config->ismmunitforcstmscale = 1;
    config->numeratorforcstmscale = 3;
    config->denominatorforcstmscale = 200;
    Open();
    Recognise();
    TypeInto(L"CPPSCNumerator", L"1");
    // The reference page at 1 : 200. The later job must match it in pixel count and in all four
    // bounds, which holds only if the typed 0 reached the engine as 1.
    const TInk one = InkOf(PrintAndKeep());
    ASSERT_GT(one.pixels, 100);
    TypeInto(L"CPPSCNumerator", L"0");
    EXPECT_EQ(Text(L"stCPPSCNumerator"), L"1");
    EXPECT_EQ(EditText(L"edCPPSCNumerator"), L"1");
    EXPECT_DOUBLE_EQ(SavedNumber("numeratorforcstmscale"), 1);
    int mm = 0;
    double n = 0, d = 0;
    Engine()->GetCustomPrintScaleParam(mm, n, d);
    EXPECT_DOUBLE_EQ(n, 1);
    EXPECT_DOUBLE_EQ(d, 200);
    const TInk zero = InkOf(PrintAndKeep());
    EXPECT_EQ(zero.pixels, one.pixels);
    EXPECT_DOUBLE_EQ(zero.left, one.left);
    EXPECT_DOUBLE_EQ(zero.top, one.top);
    EXPECT_DOUBLE_EQ(zero.right, one.right);
    EXPECT_DOUBLE_EQ(zero.bottom, one.bottom);
}

TEST_F(PVRPrintPaneTest, ThePaneFitsItsFrameAndLooksAsKept) {
    for (int percent : {100, 150}) {
        SCOPED_TRACE(percent);
        if (m_window) {
            m_window->DestroyWindow();
        }
        Open(percent);
        CXFrame* root = Find(L"dpCPPrint");
        ASSERT_NE(root, nullptr);
        // The frame must grow with the scale, to 480 by 750 at 150 percent; otherwise the pictures
        // would compare a pane of the wrong size.
        EXPECT_EQ(root->GetWidth(), 320 * percent / 100);
        EXPECT_EQ(root->GetHeight(), 500 * percent / 100);
        // Hides the fixture's member of the same name; within this loop it is the pane's
        // rectangle.
        const RECT pane = root->GetHostRect();
        // Every visible control lies inside the pane and shows its text whole.
        std::function<void(CXFrame*)> walk = [&](CXFrame* f) {
            for (int i = 0, n = f->GetChildCount(); i < n; ++i) {
                CXFrame* c = f->GetChild(i);
                // A hidden control is skipped with everything below it, so the custom scale's
                // boxes are not measured on the first walk. The walk is repeated once they are
                // shown.
                if (!c || !c->IsVisible()) {
                    continue;
                }
                const RECT r = c->GetHostRect();
                const std::string name = np::Utf8FromWide(c->GetName());
                EXPECT_GE(r.left, pane.left) << name;
                EXPECT_GE(r.top, pane.top) << name;
                EXPECT_LE(r.right, pane.right) << name;
                EXPECT_LE(r.bottom, pane.bottom) << name;
                if (auto* label = dynamic_cast<CXStatic*>(c); label && !label->GetText().empty()) {
                    // A label narrower than the width its text asks for would cut the text off,
                    // which is most likely after a change of font or scale.
                    EXPECT_LE(label->GetDesiredSize().cx, r.right - r.left) << np::Utf8FromWide(label->GetText());
                }
                walk(c);
            }
        };
        walk(root);
        // The first picture fits to paper, whatever the last one left in the configuration.
        if (!Checked(L"ckCPPFitToPaper")) {
            ClickOn(L"ckCPPFitToPaper");
        }
        const fs::path golden = fs::path(NP_SOURCE_DIR) / "viewrect" / "ui" / "tests" / "golden";
        const std::string name = "print-pane-" + std::to_string(percent);
        np::ui::testing::ExpectWindowGoldenPicture(m_window->m_hWnd, golden / (name + ".png"), name);
        // The custom scale's row: numerator, unit, denominator.
        ClickOn(L"ckCPPFitToPaper");
        ASSERT_FALSE(Checked(L"ckCPPFitToPaper"));
        walk(root);
        const std::string custom = "print-pane-custom-scale-" + std::to_string(percent);
        np::ui::testing::ExpectWindowGoldenPicture(m_window->m_hWnd, golden / (custom + ".png"), custom);
    }
}

}  // namespace
