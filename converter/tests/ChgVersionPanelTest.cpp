// The version change panel in a small window on the headless display, used as a person would: files
// added through start-up, the dialog and the buttons, the output location and its messages, batches on
// real workers over copies of the shared drawings, rows deleted and cleared while they wait, the
// re-conversion question, and pictures of the panel at 100 % and 150 %.
#include "converter/panels/CadChgVersionPanel.h"

#include <condition_variable>
#include <mutex>
#include <numeric>
#include <set>

#include "app/PathHelpers.h"
#include "converter/panels/CadChgVerThreader.h"
#include "converter/tests/ConverterTestSupport.h"
#include "platform/win/CommonDialogs.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/SkinLoader.h"
#include "ui/windows/XWindow.h"

namespace np::converter::testing {
namespace {

namespace wt = np::win::test;

// Wraps the panel class name in skin text for an 800 by 560 window, so the same host can hold the
// real panel or the gated one. The child is called "chgver" whatever its class, and Open finds it
// by that name.
std::string HostSkin(const std::string& panelClass) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="ChgVerHost" Rect="0,0,800,560"><Children>
  <CXDockPanel Name="root">
    <Properties><Background><CXBrush Color="255,255,255"/></Background></Properties>
    <Children><)" + panelClass + R"( Name="chgver" DockType="4"/></Children>
  </CXDockPanel>
</Children></Wnd></Skin>)";
}

// The version panel whose workers hold every file at a gate until the test opens it, so that the user's
// actions on waiting files do not race the conversions.
std::mutex g_gateLock;
std::condition_variable g_gateChanged;
// Read and written only under g_gateLock. It starts open, so workers that meet the gate run
// straight through unless a test shuts it.
bool g_gateOpen = true;

void SetGate(bool open) {
    {
        // The flag changes under the lock, so a worker that has just seen the gate shut and is
        // about to sleep cannot miss the change. The inner block drops the lock before the
        // notification, so woken workers do not run into it.
        std::lock_guard<std::mutex> g(g_gateLock);
        g_gateOpen = open;
    }
    // Several workers can stand at the gate at once, and all of them have to be woken.
    g_gateChanged.notify_all();
}

class CGatedChgVerThreader : public CCadChgVerThreader {
public:
    using CCadChgVerThreader::CCadChgVerThreader;
    // Runs on a worker: it stops here before the real conversion begins, so while the gate is shut
    // no output is written and no result comes back for the file.
    bool Convert(const TPCDocFileInfoPtr& file, const std::wstring& path, std::int64_t version,
                 const std::function<void(float)>& progress, const TRunningDataPtr& data) override {
        std::unique_lock<std::mutex> g(g_gateLock);
        g_gateChanged.wait(g, [] { return g_gateOpen; });
        // The lock is given up before the real work. Held any longer, it would let only one worker
        // convert at a time and make SetGate wait on the UI thread for a whole conversion.
        g.unlock();
        return CCadChgVerThreader::Convert(file, path, version, progress, data);
    }
};

class CGatedChgVersionPanel : public CCadChgVersionPanel {
public:
    // Registered by Open under the class name that HostSkin writes into the skin, which is how the
    // skin loader comes to build this panel.
    static CXElement* Create() { return new CGatedChgVersionPanel(); }

protected:
    // The one thing changed in the panel is the kind of worker it makes. The callbacks go on
    // untouched, so progress, results and idle notices reach the panel as they do in a normal run.
    std::shared_ptr<CCadCvtNormalThreader> CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                          CvtResultCallback result, CvtIdleCallback idle) override {
        return std::make_shared<CGatedChgVerThreader>(id, std::move(progress), std::move(result), std::move(idle));
    }
};

// One call of the panel's message service, kept for comparison instead of being shown. In these
// tests the duplicate notice carries icon 0 and the output location errors carry icon 1.
struct TMessage {
    std::wstring title, text;
    int icon;
};

// Holds the window, the panel in it and everything the panel said or asked. Call Open first:
// Settle, ClickOn, Row, States and AllDone use the window or panel it sets, without checking for
// null.
class ChgVersionPanelTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        TCvtPanelServices services;
        // This callback and the two below capture the fixture, so they must not outlive it; the
        // base TearDown puts empty services in their place.
        services.message = [this](HWND, const std::wstring& title, const std::wstring& text, int icon) {
            m_messages.push_back({title, text, icon});
        };
        services.confirm = [this](HWND, const std::wstring& title, const std::wstring& text, int) {
            m_questions.push_back(title + L"|" + text);
            return m_answer;
        };
        // A folder counts as read-only when its exact text is in m_readOnly, trailing separator
        // included; other folders get the real check. This stands in for folder permissions, which
        // would not stop a run as root.
        services.writable = [this](const std::wstring& folder) {
            return m_readOnly.count(folder) == 0 && IsDirectoryWritable(folder);
        };
        SetCvtPanelServices(services);
    }
    void TearDown() override {
        if (m_window) {
            m_window->DestroyWindow();
        }
        m_window = nullptr;
        np::win::ClearScriptedFileDialogAnswers();
        // A test that stopped at a failed assertion may have left the gate shut. Opening it lets
        // waiting workers go on and gives the next test the open gate it expects.
        SetGate(true);
        ConverterTest::TearDown();
    }
    // Returns null when the skin has no such child or the child is not a version panel, so callers
    // assert on the result before using it.
    CCadChgVersionPanel* Open(int percent = 100, const std::string& panelClass = "CCadChgVersionPanel") {
        SetScale(percent);
        // Has to come before the skin is loaded, since the skin may name this class. It is
        // registered even when the ordinary panel is asked for.
        RegisterElementClass("CGatedChgVersionPanel", &CGatedChgVersionPanel::Create);
        m_window = new CXWindow();
        EXPECT_EQ(LoadSkinElementFromText(HostSkin(panelClass), "ChgVerHost", m_window.p), S_OK);
        CXFrame* root = m_window->GetRootFrame();
        CXFrame* found = nullptr;
        if (!root || FAILED(root->FindChild(L"chgver", &found)) || !found) {
            return nullptr;
        }
        // FindChild hands out a counted reference, which is given back here. The panel belongs to
        // the window, so m_panel is a plain pointer, good only while that window stands.
        found->Release();
        m_panel = dynamic_cast<CCadChgVersionPanel*>(found);
        RECT r = m_window->GetInitialRect();
        // Moves the window off the screen's origin, so client and screen coordinates differ and
        // clicks depend on the conversion in ClickOn.
        OffsetRect(&r, 40, 40);
        EXPECT_TRUE(m_window->Create(nullptr, &r, L"版本转换", WS_POPUP | WS_VISIBLE));
        SetActiveWindow(m_window->m_hWnd);
        Settle();
        return m_panel;
    }
    // Handles waiting messages, carries out the pending layouts, then handles whatever those
    // layouts posted. Rows and positions should be read only after this.
    void Settle() {
        wt::PumpUntilIdle();
        m_window->FlushPendingLayouts();
        wt::PumpUntilIdle();
    }
    // A left click in the middle of a frame, as the mouse gives it.
    void ClickOn(CXFrame* frame) {
        // A failed assertion here leaves only this helper; the calling test carries on with its
        // next line.
        ASSERT_NE(frame, nullptr);
        // A person's next click on the same spot comes after the double-click time.
        const auto since = std::chrono::steady_clock::now() - m_lastClick;
        // The extra 50 ms keep the second click clear of the limit. With a double-click time of
        // 500 ms, a click on the same frame 200 ms after the last one waits another 350 ms.
        const auto doubleClick = std::chrono::milliseconds(GetDoubleClickTime() + 50);
        if (frame == m_lastClicked && since < doubleClick) {
            std::this_thread::sleep_for(doubleClick - since);
        }
        m_lastClick = std::chrono::steady_clock::now();
        m_lastClicked = frame;
        // The frame's rectangle is relative to the window, while the mouse helpers are given
        // screen positions, hence the conversion below.
        const RECT r = frame->GetHostRect();
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(m_window->m_hWnd, &p);
        wt::MoveMouse(p.x, p.y);
        // Lets the panel take in the mouse move before the button goes down, as it would with a
        // real hand.
        Settle();
        wt::Click(p.x, p.y);
        Settle();
    }
    // The index is the file's place in the whole list, not its place on the screen: with 20 files,
    // the last row is Row(19) after scrolling down. Tests check for null before using a row they
    // need.
    CPCDocListItem* Row(int index) { return m_panel->DocList()->GetVisibleItem(index); }
    std::vector<int> States() {
        std::vector<int> out;
        for (const auto& f : m_panel->Files()) {
            out.push_back(f->nState);
        }
        return out;
    }
    // Done means that no worker is left and every state is 2 or above. That says nothing about
    // success, so tests compare the states afterwards. An empty list without workers counts as
    // done.
    bool AllDone() {
        const auto& files = m_panel->Files();
        return m_panel->Threaders().empty() &&
               std::all_of(files.begin(), files.end(), [](const TPCDocFileInfoPtr& f) { return f->nState >= 2; });
    }
    // Copies of a shared drawing named stem0.dwg, stem1.dwg, ... in the folder.
    std::vector<std::wstring> Copies(const std::string& source, const fs::path& folder, const std::string& stem,
                                     int count) {
        std::vector<std::wstring> paths;
        // The copies keep the source's extension, which decides the output names: m0.dxf leaves
        // m0.dwg free for its result, while r0.dwg already takes that name and its result becomes
        // r0(1).dwg.
        const std::string ext = fs::path(source).extension().string();
        for (int i = 0; i < count; ++i) {
            paths.push_back(W(Copy(source, folder / (stem + std::to_string(i) + ext))));
        }
        return paths;
    }
    void ExpectGolden(const std::string& name) {
        Settle();
        np::ui::testing::ExpectWindowGoldenPicture(
            m_window->m_hWnd, fs::path(NP_SOURCE_DIR) / "converter" / "tests" / "golden" / (name + ".png"), name);
    }

    XPtr<CXWindow> m_window;
    std::chrono::steady_clock::time_point m_lastClick;
    // Used only to compare with the next frame clicked and never followed, so it does no harm if
    // that frame is gone by then.
    CXFrame* m_lastClicked = nullptr;
    CCadChgVersionPanel* m_panel = nullptr;
    std::vector<TMessage> m_messages;
    std::vector<std::wstring> m_questions;
    // What the question box answers: 1 lets the action go on, 2 is Cancel.
    int m_answer = 1;
    std::set<std::wstring> m_readOnly;
};

TEST(DuplicateFilesText, NamesAreQuotedJoinedCutAndCounted) {
    // This name has 21 characters, 23 with its quotes. Four of them with three separators make 95;
    // a fifth would bring the text to 119, past the limit of 100, so it is cut there.
    const std::wstring longName = L"一个很长很长很长很长的图纸文件名称.dwg";
    const struct {
        std::vector<std::wstring> names;
        std::wstring text;
    } cases[] = {
        {{L"a.dwg"}, L"\"a.dwg\"已经存在，不用重复添加。"},
        {{L"a.dwg", L"b.dxf", L"c.dwg"}, L"\"a.dwg\"，\"b.dxf\"，\"c.dwg\",共3文件已存在，不用重复上传"},
        {{longName, longName, longName, longName, longName, longName},
         L"\"" + longName + L"\"，\"" + longName + L"\"，\"" + longName + L"\"，\"" + longName +
             L"\",...,共6文件已存在，不用重复上传"},
    };
    // A single name has a sentence of its own without a count. When the list is cut, the count
    // still covers all the names, 6 in the last case and not the 4 shown.
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateFilesText(c.names), c.text);
    }
    // The names part never passes 100 characters before its ",...".
    const std::wstring cut = cases[2].text.substr(0, cases[2].text.find(L",..."));
    EXPECT_LE(cut.size(), 100u);
}

TEST_F(ChgVersionPanelTest, AFreshPanelShowsTheEmptyPageAndItsDefaults) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(m_panel->Control(L"dpNoDoc")->IsVisible());
    EXPECT_FALSE(m_panel->Control(L"dpDocList")->OwnVisible());
    EXPECT_FALSE(m_panel->Control(L"btnConvert")->OwnEnabled());
    EXPECT_FALSE(m_panel->Control(L"btnOpenDstPath")->OwnEnabled());
    EXPECT_FALSE(m_panel->Control(L"btnSetAndPreview")->OwnVisible());
    EXPECT_EQ(m_panel->DstPathBox()->GetText(), kDstOwnFolder);
    ASSERT_NE(m_panel->VersionBox(), nullptr);
    EXPECT_EQ(m_panel->VersionBox()->GetText(), L"R2018-R2022");
    const std::vector<std::wstring> texts(m_panel->VersionBox()->Strings().begin(), m_panel->VersionBox()->Strings().end());
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts.front(), L"R12");
    EXPECT_EQ(texts.back(), L"R2018-R2022");
    // With no rows, the list asks for no height at all.
    EXPECT_EQ(m_panel->DocList()->GetDesiredSize().cy, 0);
}

TEST_F(ChgVersionPanelTest, FilesAreFilteredByTheirOwnExtensionAndDuplicatesReported) {
    ASSERT_NE(Open(), nullptr);
    // Dots in folder names are put here on purpose. Looking for the last dot in the whole path
    // would find ".v2" or ".dwg" in a folder and take a file without an extension for a drawing.
    const fs::path dir = m_dir / "plans.v2";
    fs::create_directories(dir / "folder.dwg");
    for (const char* n : {"a.dwg", "B.DXF", "c.pdf", "A2.DWG"}) {
        WriteText(dir / n, "x");
    }
    WriteText(dir / "folder.dwg" / "noext", "x");
    const std::vector<std::wstring> paths = {W(dir / "a.dwg"), W(dir / "B.DXF"), W(dir / "c.pdf"), W(dir / "A2.DWG"),
                                             W(dir / "folder.dwg" / "noext"), W(dir / "missing.dwg")};
    // Three of the six paths are taken: a.dwg, B.DXF and A2.DWG, so the case of the extension does
    // not matter. The PDF, the file without an extension and the missing file are left out.
    EXPECT_EQ(m_panel->AddFiles(paths, true), 3);
    EXPECT_TRUE(m_messages.empty()) << "files of other kinds and missing files go without a word";
    ASSERT_EQ(m_panel->Files().size(), 3u);
    EXPECT_EQ(m_panel->Files()[1]->strFileName, L"B.DXF");
    EXPECT_EQ(m_panel->Selection()->size(), 3u) << "new files are selected";
    EXPECT_TRUE(m_panel->Control(L"dpDocList")->OwnVisible());
    EXPECT_TRUE(m_panel->Control(L"btnConvert")->OwnEnabled());
    EXPECT_EQ(dynamic_cast<CXButton*>(m_panel->Control(L"btnClearAllSel"))->StateText(0), L"清除选中（3/3）");
    Settle();
    ASSERT_NE(Row(0), nullptr);
    EXPECT_EQ(Row(0)->m_stState->GetText(), L"待转换");

    // The same file again through the dialog, in another case.
    np::win::TFileDialogAnswer answer;
    answer.ok = true;
    answer.folder = W(dir);
    // Only the case differs from a.dwg in the list, so the match ignores case. The message quotes
    // the name as the dialog gave it, not as the list holds it.
    answer.names = {L"A.DWG"};
    // The answer must be waiting before the click, because the dialog is opened and answered while
    // the click is handled.
    np::win::PushScriptedFileDialogAnswer(answer);
    ClickOn(m_panel->Control(L"btnAddDoc"));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].title, L"文件已存在");
    EXPECT_EQ(m_messages[0].text, L"\"A.DWG\"已经存在，不用重复添加。");
    EXPECT_EQ(m_messages[0].icon, 0);
    const auto requests = np::win::TakeAnsweredFileDialogRequests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_FALSE(requests[0].filters.empty());
    EXPECT_EQ(requests[0].filters[0].first, L"所有支持的CAD文件(*.dwg;*.dxf)");
    // The dialog opens in the folder of the files added before, passed with its trailing slash.
    EXPECT_EQ(requests[0].initialFolder, W(dir) + L"/");
    EXPECT_EQ(m_panel->Files().size(), 3u);
}

TEST_F(ChgVersionPanelTest, StartUpFilesAreAddedSilentlyWhenThePanelIsFirstShown) {
    ASSERT_NE(Open(), nullptr);
    WriteText(m_dir / "a.dwg", "x");
    // Hiding the panel first makes the later SetVisible(true) a real change from hidden to shown,
    // and that call is what takes the pending files. Open had already shown the panel with nothing
    // pending, and the next files handed on are still taken silently.
    m_panel->SetVisible(false);
    // The repeated path and the PDF are dropped without a message, which leaves one row.
    m_panel->m_pendingFiles = {W(m_dir / "a.dwg"), W(m_dir / "a.dwg"), W(m_dir / "b.pdf")};
    m_panel->SetVisible(true);
    EXPECT_EQ(m_panel->Files().size(), 1u);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_panel->m_pendingFiles.empty());
    // Once shown, files handed on later are warned about.
    m_panel->m_pendingFiles = {W(m_dir / "a.dwg")};
    // The panel is already visible, so the files are taken on the call itself and not on a change
    // of visibility.
    m_panel->SetVisible(true);
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(ChgVersionPanelTest, OutputLocationMessagesStopTheBatchAndChangeNothing) {
    ASSERT_NE(Open(), nullptr);
    for (const char* f : {"one/a.dwg", "two/b.dwg"}) {
        fs::create_directories((m_dir / f).parent_path());
        WriteText(m_dir / f, "x");
    }
    m_panel->AddFiles({W(m_dir / "one/a.dwg")}, true);
    const struct {
        const char* what;
        std::wstring location;
        std::set<std::wstring> readOnly;
        // The cases share one panel, and a file once added stays. Cases that need a single source
        // folder must therefore come before those that set this.
        bool secondFolder;
        std::wstring title, text;
    } cases[] = {
        {"the one source folder", kDstOwnFolder, {W(m_dir / "one") + L"/"}, false, L"输出目录无权限",
         L"文档所在目录没有写入权限，请修改输出路径。"},
        {"one of two source folders", kDstOwnFolder, {W(m_dir / "two") + L"/"}, true, L"输出目录无权限",
         L"部分文档所在目录没有写入权限，请修改输出路径。"},
        {"the desktop", kDstDesktop, {GetDesktopDir() + L"\\"}, true, L"输出路径无权限",
         L"所选择的输出路径没有写入权限，请修改输出路径。"},
        {"a folder that went", W(m_dir / "gone"), {}, true, L"路径错误", L"输出路径不能空。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The second file is added only once. Adding it again in a later case would only bring up
        // the duplicate notice.
        if (c.secondFolder && m_panel->Files().size() == 1) {
            m_panel->AddFiles({W(m_dir / "two/b.dwg")}, true);
        }
        m_readOnly = c.readOnly;
        m_panel->DstPathBox()->SetText(c.location);
        m_messages.clear();
        // The first press by the mouse; the same spot pressed again at once would be a double click.
        if (&c == cases) {
            ClickOn(m_panel->Control(L"btnConvert"));
        } else {
            // Calls the click handler directly, which skips the wait that ClickOn needs between
            // two clicks on one spot.
            m_panel->OnConvertClicked();
        }
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].title, c.title);
        EXPECT_EQ(m_messages[0].text, c.text);
        EXPECT_EQ(m_messages[0].icon, 1);
        EXPECT_TRUE(m_panel->Threaders().empty());
        // The location is checked before any file is marked, so a refused batch leaves every row
        // ready for another try.
        for (int s : States()) {
            EXPECT_EQ(s, pcds_none);
        }
        EXPECT_TRUE(TakeReportedEvents().empty()) << "a batch that did not start is not reported";
    }
}

TEST_F(ChgVersionPanelTest, AFreshPanelConvertsToR2018AndRowsEndConverted) {
    NEED_DRAWINGS();
    ASSERT_NE(Open(), nullptr);
    const fs::path dir = m_dir / "x";
    m_panel->AddFiles({W(Copy("sample_2000.dxf", dir / "x.dxf")), W(Copy("sample_2000.dwg", dir / "y.dwg"))}, true);
    // Throws away events reported so far, so that the check after the click sees those of the
    // batch alone.
    TakeReportedEvents();
    ClickOn(m_panel->Control(L"btnConvert"));
    EXPECT_EQ(States(), (std::vector<int>{pcds_converting, pcds_converting}));
    EXPECT_EQ(TakeReportedEvents(), std::vector<std::wstring>{L"cad_cvt_version|none|"});
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }));
    EXPECT_EQ(States(), (std::vector<int>{pcds_success, pcds_success}));
    EXPECT_EQ(m_panel->Files()[0]->strOutputPath, W(dir / "x.dwg"));
    // The converted DXF can take the free name x.dwg, but y.dwg is the source itself, so its
    // result gets the next free number.
    EXPECT_EQ(m_panel->Files()[1]->strOutputPath, W(dir / "y(1).dwg")) << "the source is never replaced";
    // A DWG file begins with a six-character version mark: AC1032 for the R2018 format, and
    // AC1015, checked further down, for R2000. Reading it proves the format written, not just that
    // a file exists.
    EXPECT_EQ(Slurp(dir / "x.dwg").substr(0, 6), "AC1032");
    EXPECT_EQ(Slurp(dir / "y(1).dwg").substr(0, 6), "AC1032");
    Settle();
    ASSERT_NE(Row(1), nullptr);
    EXPECT_EQ(Row(1)->m_stState->GetText(), L"转换成功");
    EXPECT_TRUE(Row(1)->m_btnOpenFolder->OwnVisible());

    // Everything is converted: the question comes, and Cancel leaves all as it is.
    m_answer = 2;
    ClickOn(m_panel->Control(L"btnConvert"));
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0], L"转换已完成|所有文件已转换完成，是否要使用最新设置重新转换？");
    EXPECT_EQ(States(), (std::vector<int>{pcds_success, pcds_success}));
    EXPECT_TRUE(m_panel->Threaders().empty());

    // Converting one row starts that file only, in the version now chosen.
    m_panel->VersionBox()->SetText(L"R2000-R2003");
    // Sends the event that a row's own convert button stands for, with the row's index. It reads
    // the version box at this moment, so the text set above applies to this file.
    m_panel->OnDocListItemEvent(0, pcdle_convert);
    EXPECT_EQ(States(), (std::vector<int>{pcds_converting, pcds_success}));
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }));
    EXPECT_EQ(m_panel->Files()[0]->strOutputPath, W(dir / "x(1).dwg"));
    EXPECT_EQ(Slurp(dir / "x(1).dwg").substr(0, 6), "AC1015");
    // With y.dwg and y(1).dwg taken, a second conversion of the other file would have written
    // y(2).dwg.
    EXPECT_FALSE(fs::exists(dir / "y(2).dwg"));
}

TEST_F(ChgVersionPanelTest, ReconvertingQueuesOnlyFinishedAndFailedFiles) {
    NEED_DRAWINGS();
    ASSERT_NE(Open(), nullptr);
    const fs::path dir = m_dir / "r";
    // The sources are r0.dwg to r2.dwg, so the first batch writes the (1) files and only a second
    // conversion can make a (2) file.
    m_panel->AddFiles(Copies("sample_2018.dwg", dir, "r", 3), true);
    ClickOn(m_panel->Control(L"btnConvert"));
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }));
    // The last file stands as still queued elsewhere: the re-conversion must not queue it a second time.
    m_panel->Files()[2]->nState = pcds_converting;
    m_answer = 1;
    ClickOn(m_panel->Control(L"btnConvert"));
    ASSERT_EQ(m_questions.size(), 1u);
    // AllDone would never hold here, because the third file was set to converting by hand and no
    // worker will change it. The wait looks at the other two files and the workers instead.
    ASSERT_TRUE(WaitFor([&] {
        return m_panel->Threaders().empty() && m_panel->Files()[0]->nState == pcds_success &&
               m_panel->Files()[1]->nState == pcds_success;
    }));
    EXPECT_TRUE(fs::exists(dir / "r0(2).dwg"));
    EXPECT_TRUE(fs::exists(dir / "r1(2).dwg"));
    EXPECT_FALSE(fs::exists(dir / "r2(2).dwg")) << "a queued file was converted twice";
}

TEST_F(ChgVersionPanelTest, ThreadersArePlannedByThePendingWork) {
    NEED_DRAWINGS();
    ASSERT_NE(Open(100, "CGatedChgVersionPanel"), nullptr);
    const fs::path dir = m_dir / "many";
    m_panel->AddFiles(Copies("sample_2018.dxf", dir, "m", 36), true);
    // Shut before the batch starts, so no file can finish and the workers and queue lengths below
    // are compared with all the work still pending.
    SetGate(false);
    // 35 pending files and no worker: one worker takes them all.
    TPCDocFileVector batch(m_panel->Files().begin(), m_panel->Files().begin() + 35);
    std::vector<int> indexes(35);
    // The two lists run side by side: indexes[i] is the row of batch[i]. The batch is the first 35
    // files, so these are rows 0 to 34.
    std::iota(indexes.begin(), indexes.end(), 0);
    m_panel->StartConvert(batch, indexes);
    ASSERT_EQ(m_panel->Threaders().size(), 1u);
    EXPECT_EQ(m_panel->Threaders().begin()->second->QueueLength(), 35u);
    // A single file while they run: the pending work still asks for more than one worker.
    m_panel->OnDocListItemEvent(35, pcdle_convert);
    ASSERT_EQ(m_panel->Threaders().size(), 2u);
    // The workers are ordered by their key, and the last one is read as the newest.
    EXPECT_EQ(m_panel->Threaders().rbegin()->second->QueueLength(), 1u) << "the new worker takes the new file";
    SetGate(true);
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 300));
    for (int s : States()) {
        EXPECT_EQ(s, pcds_success);
    }
    for (int i = 0; i < 36; ++i) {
        EXPECT_TRUE(fs::exists(dir / ("m" + std::to_string(i) + ".dwg"))) << i;
    }
}

TEST_F(ChgVersionPanelTest, DeletedAndClearedFilesWaitingInTheQueueAreNotConverted) {
    NEED_DRAWINGS();
    ASSERT_NE(Open(100, "CGatedChgVersionPanel"), nullptr);
    const fs::path dir = m_dir / "q";
    m_panel->AddFiles(Copies("sample_2018.dxf", dir, "q", 20), true);
    // The whole batch waits while the user acts.
    SetGate(false);
    ClickOn(m_panel->Control(L"btnConvert"));
    // A row far down the list has to be scrolled into view before the mouse can reach it. The
    // position asked for is far past the end, so the list stops at its last row.
    auto* scroll = dynamic_cast<CXScrollFrame*>(m_panel->Control(L"sfDocList"));
    ASSERT_NE(scroll, nullptr);
    // The last row goes by its delete button, then the first: the rows between move up.
    scroll->SetVScrollPos(100000);
    Settle();
    ASSERT_NE(Row(19), nullptr);
    ClickOn(Row(19)->m_btnDelete.p);
    scroll->SetVScrollPos(0);
    Settle();
    ASSERT_NE(Row(0), nullptr);
    ClickOn(Row(0)->m_btnDelete.p);
    ASSERT_EQ(m_panel->Files().size(), 18u);
    // The last five are cleared as selected ones.
    m_panel->Selection()->clear();
    // After the two deletions, rows 0 to 17 hold q1 to q18. Rows 13 to 17 are therefore q14 to
    // q18, and q1 to q13 stay.
    for (size_t i = 13; i < 18; ++i) {
        m_panel->Selection()->emplace(m_panel->Files()[i].get(), m_panel->Files()[i]);
    }
    m_answer = 1;
    ClickOn(m_panel->Control(L"btnClearAllSel"));
    EXPECT_EQ(m_questions.back(), L"清除文件|是否清除选中的5个文件？");
    ASSERT_EQ(m_panel->Files().size(), 13u);
    SetGate(true);
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 300));
    for (int s : States()) {
        EXPECT_EQ(s, pcds_success);
    }
    // The list leaves out q0, also deleted: as the first file of the batch it may already have
    // been handed to a worker at the gate when its row went.
    for (int i : {14, 15, 16, 17, 18, 19}) {
        EXPECT_FALSE(fs::exists(dir / ("q" + std::to_string(i) + ".dwg"))) << "removed file " << i << " was converted";
    }
    for (int i = 1; i <= 13; ++i) {
        // With the first row gone, q1 sits in row 0 and each later file one row above the place it
        // was queued with. A result delivered by the old row number would land on the wrong file.
        EXPECT_EQ(m_panel->Files()[i - 1]->strOutputPath, W(dir / ("q" + std::to_string(i) + ".dwg")))
            << "the result of file " << i << " reached its own row";
    }
    Settle();
    ASSERT_NE(Row(0), nullptr);
    EXPECT_EQ(Row(0)->m_stState->GetText(), L"转换成功");
}

TEST_F(ChgVersionPanelTest, SelectAllFollowsTheRows) {
    ASSERT_NE(Open(), nullptr);
    for (const char* n : {"a.dwg", "b.dwg"}) {
        WriteText(m_dir / n, "x");
    }
    m_panel->AddFiles({W(m_dir / "a.dwg"), W(m_dir / "b.dwg")}, true);
    Settle();
    auto* all = dynamic_cast<CXCheckBox*>(m_panel->Control(L"ckAllSelect"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->CheckValue, kChecked);
    ClickOn(Row(1)->m_ckSelect->Icon.p);
    EXPECT_EQ(m_panel->Selection()->size(), 1u);
    // The box has no state of its own for a partial selection: one of two rows selected shows as
    // unchecked.
    EXPECT_EQ(all->CheckValue, kUnchecked);
    ClickOn(Row(1)->m_ckSelect->Icon.p);
    EXPECT_EQ(all->CheckValue, kChecked);
    // With everything selected, a click on the box clears the selection and unticks the rows too.
    ClickOn(all->Icon.p);
    EXPECT_TRUE(m_panel->Selection()->empty());
    EXPECT_EQ(Row(0)->m_ckSelect->CheckValue, kUnchecked);
    EXPECT_FALSE(m_panel->Control(L"btnClearAllSel")->OwnEnabled());
}

TEST_F(ChgVersionPanelTest, TheSavedLocationIsShownOnlyWhileItsFolderExists) {
    fs::create_directories(m_dir / "kept");
    const struct {
        std::wstring saved, shown;
    } cases[] = {
        {W(m_dir / "kept"), W(m_dir / "kept")},
        {W(m_dir / "vanished"), kDstOwnFolder},
        {kDstDocuments, kDstDocuments},
        {L"", kDstOwnFolder},
    };
    for (const auto& c : cases) {
        // Set before Open, because a new panel takes its location from the saved setting as it
        // starts.
        CPCConfigMgr::GetInstance()->cvtversiondstpath = c.saved;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(m_panel->DstPathBox()->GetText(), c.shown);
        // Each case needs a new panel. Clearing the pointer as well keeps TearDown from destroying
        // the last window again.
        m_window->DestroyWindow();
        m_window = nullptr;
    }
}

TEST_F(ChgVersionPanelTest, TheBrowsedFolderBecomesTheLocationAndIsRemembered) {
    ASSERT_NE(Open(), nullptr);
    fs::create_directories(m_dir / "out");
    np::win::TFileDialogAnswer answer;
    answer.ok = true;
    answer.folder = W(m_dir / "out");
    np::win::PushScriptedFileDialogAnswer(answer);
    ClickOn(m_panel->Control(L"btnChgDstPath"));
    EXPECT_EQ(m_panel->DstPathBox()->GetText(), W(m_dir / "out"));
    EXPECT_TRUE(m_panel->Control(L"btnOpenDstPath")->OwnEnabled());
    EXPECT_EQ(m_panel->GetOutputFolder(), W(m_dir / "out") + L"\\");
    // The value in memory is wiped and read back from storage, so the comparison proves that the
    // choice was saved and not merely kept in the object.
    CPCConfigMgr::GetInstance()->cvtversiondstpath.clear();
    CPCConfigMgr::GetInstance()->Load();
    EXPECT_EQ(CPCConfigMgr::GetInstance()->cvtversiondstpath, W(m_dir / "out"));
    const auto requests = np::win::TakeAnsweredFileDialogRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, L"请选择输出目录");
}

// Adds the UI scale in percent as a parameter; helpers and set-up are those of the ordinary tests.
class ChgVersionPanelPictures : public ChgVersionPanelTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChgVersionPanelPictures, EmptyWithFilesConvertingAndFinished) {
    const int percent = GetParam();
    ASSERT_NE(Open(percent), nullptr);
    // The scale becomes part of the picture's name, as in chgver-empty-150, so each scale is
    // compared with its own picture.
    const std::string suffix = "-" + std::to_string(percent);
    ExpectGolden("chgver-empty" + suffix);
    std::vector<std::wstring> paths;
    for (const char* n : {"总平面图.dwg", "一层平面图.dxf", "立面图 A-A.dwg", "detail_section_long_name_2024.dwg"}) {
        WriteText(m_dir / "p" / n, "x");
        paths.push_back(W(m_dir / "p" / n));
    }
    fs::create_directories(m_dir / "p");
    for (size_t i = 0; i < paths.size(); ++i) {
        WriteText(ToNativePath(paths[i]), "x");
    }
    m_panel->AddFiles(paths, true);
    ExpectGolden("chgver-files" + suffix);
    // The states as a running batch shows them, set on the rows as the panel sets them.
    const int states[] = {pcds_success, pcds_converting, pcds_converting, pcds_none};
    for (int i = 0; i < 4; ++i) {
        m_panel->Files()[i]->nState = states[i];
        // The state is set on the file and on its row: the first is the panel's record, the second
        // is what gets drawn.
        Row(i)->SetState(states[i]);
    }
    ExpectGolden("chgver-converting" + suffix);
    // One file fails here, so the finished picture covers the look of a failed row beside the
    // converted ones.
    const int finished[] = {pcds_success, pcds_success, pcds_fail, pcds_success};
    for (int i = 0; i < 4; ++i) {
        m_panel->Files()[i]->nState = finished[i];
        Row(i)->SetState(finished[i]);
    }
    ExpectGolden("chgver-finished" + suffix);
}

// Two scales with four pictures each need eight golden files. Another scale here needs four more.
INSTANTIATE_TEST_SUITE_P(Scales, ChgVersionPanelPictures, ::testing::Values(100, 150));

}  // namespace
}  // namespace np::converter::testing
