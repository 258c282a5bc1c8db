// The converter's main window on the headless display: the panel a command line names, pending start-up
// files, the side list, hand-overs from a second start, dropped files and the sibling viewer's plug-in.
#include "converter/mainframe/PCMainFrame.h"

#include <json/value.h>

#include <set>

#include "app/DebugLog.h"
#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "converter/panels/CadConvertPanelBase.h"
#include "converter/panels/CadChgVersionPanel.h"
#include "app/PDFInfoHelper.h"
#include "converter/panels/PdfToCadPanel.h"
#include "converter/tests/ConverterTestSupport.h"
#include "kit/pdfimport/tests/MiniPdf.h"
#include "kit/runtime/OdError.h"
#include "kithost/QZDbHostAppServices.h"
#include "online/PictoraSDK.h"
#include "online/tests/ArchiveSigner.h"
#include "platform/core/Registry.h"
#include "platform/core/Process.h"
#include "platform/win/FileDrop.h"
#include "ui/controls/tests/ControlPictures.h"

namespace np::converter::testing {
namespace {

namespace wt = np::win::test;

// Checks the key and command-line lookups on their own, then runs the real main window. A command
// line goes to ShowMainFrame, its Sub key picks the panel, and its files are listed there while
// other panels keep them pending until they are first shown. Later lines arrive through OnHandOver
// and dropped paths through OnDroppedFiles, which leaves the waiting panels alone. The frame, the
// plug-in SDK and the configuration are single instances shared by the tests, so a frame has to be
// destroyed, and its posted quit request taken off the queue, before the next one is shown.
TEST(PCPanelKeyTest, KeysInAnyCaseAndTheDefault) {
    const struct {
        const wchar_t* key;
        int index;
    } cases[] = {{L"", 0},       {L"pdf", 0},     {L"topdf", 0},   {L"TOIMAGE", 1}, {L"FromPdf", 2},
                 {L"ChgVer", 3}, {L"cvtfmt", 4},  {L"FROMDXF", 5}, {L"tot3", 6},    {L"chgver2", 0}};
    // An empty or unknown key gives panel 0; chgver2 shows that the whole key is compared and not
    // just its start.
    for (const auto& c : cases) {
        EXPECT_EQ(PCPanelIndexOfKey(c.key), c.index) << WideToUtf8(c.key);
    }
    for (int i = 0; i < kPCPanelCount; ++i) {
        EXPECT_TRUE(IsPCPanelBuilt(i)) << i;
    }
    EXPECT_FALSE(IsPCPanelBuilt(kPCPanelCount));
}

TEST(PCInputFilesTest, DataBlockFilesThenPlainArguments) {
    TProjectCmdLine parsed;
    parsed.inputFiles = {L"/d/from data.dwg"};
    const std::wstring line = L"--WorkMode=start --Project=Convert --Sub=chgver " +
                              np::QuoteArgument(L"/d/with blank.dwg") + L" /d/b.dxf";
    // The files already parsed come first, then the plain arguments in line order; the three
    // switches are left out and the quoted path keeps its blank.
    EXPECT_EQ(ConverterInputFiles(line, parsed),
              (std::vector<std::wstring>{L"/d/from data.dwg", L"/d/with blank.dwg", L"/d/b.dxf"}));
}

// The quit code posted to this thread, or -1 when none is; taken off the queue.
int TakeQuitCode() {
    MSG msg;
    // Messages ahead of the quit request are dispatched, so this also runs waiting window work;
    // the loop stops at the quit request and leaves what follows it queued.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            return static_cast<int>(msg.wParam);
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return -1;
}

class PCMainFrameTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        // A registry of the test's own: the sibling viewer is installed only where a test installs it.
        ::setenv("NP_REGISTRY_DIR", (m_dir / "reg").c_str(), 1);
        RegisterPCMainPageClass();
        TCvtPanelServices services;
        // Message boxes become strings of title, bar and text, so a test can count them and
        // nothing waits for a user.
        services.message = [this](HWND, const std::wstring& title, const std::wstring& text, int) {
            m_messages.push_back(title + L"|" + text);
        };
        SetCvtPanelServices(services);
    }
    void TearDown() override {
        // The plug-in goes before the frame, which is the host it was given.
        CPictoraSDK::GetInstance()->SetPluginWindowForTests(nullptr);
        CPictoraSDK::GetInstance()->UnloadPlugin();
        CPCMainFrame::DestroyInstance();
        // A close leaves its quit request for the loop, which a test has not: the next test starts without it.
        TakeQuitCode();
        ConverterTest::TearDown();
        ::unsetenv("NP_REGISTRY_DIR");
    }
    CPCMainFrame* Show(const std::wstring& cmdLine) {
        CPCMainFrame* frame = CPCMainFrame::GetInstance();
        EXPECT_TRUE(frame->ShowMainFrame(cmdLine, SW_SHOWNORMAL));
        wt::PumpUntilIdle();
        return frame;
    }
    // Null when the panel at that index is no drawing panel, as with the PDF one.
    CCadConvertPanelBase* Drawings(CPCMainFrame* frame, int index) {
        return dynamic_cast<CCadConvertPanelBase*>(frame->MainPage()->Panel(index));
    }
    // Copies one sample to numbered names: stem "a" with a count of 2 gives a0.dwg and a1.dwg in
    // the folder "in".
    std::vector<std::wstring> Drawings(const std::string& stem, int count) {
        std::vector<std::wstring> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(W(Copy("example_2018.dwg", m_dir / "in" / (stem + std::to_string(i) + ".dwg"))));
        }
        return paths;
    }
    static CXFrame* Element(CPCMainFrame* frame, const wchar_t* name) {
        CXFrame* out = nullptr;
        if (FAILED(frame->GetRootFrame()->FindChild(name, &out)) || !out) {
            return nullptr;
        }
        // FindChild hands out a reference of its own. It is given back here, so the caller borrows
        // the pointer and may use it only while the frame keeps the element.
        out->Release();
        return out;
    }
    bool HandOver(CPCMainFrame* frame, const std::wstring& line) {
        // The size is in bytes and counts the closing null.
        const bool taken = frame->OnHandOver(line.c_str(), (line.size() + 1) * sizeof(wchar_t));
        wt::PumpUntilIdle();
        return taken;
    }
    static std::wstring Line(const std::wstring& project, const std::wstring& sub,
                             const std::vector<std::wstring>& files) {
        std::wstring line = L"--WorkMode=start --Project=" + project + (sub.empty() ? L"" : L" --Sub=" + sub);
        for (const auto& f : files) {
            line += L" " + np::QuoteArgument(f);
        }
        return line;
    }

    // Every file the panels list or keep for their next show.
    static std::size_t FilesTaken(CPCMainFrame* frame) {
        // A file waiting in three panels counts three times, so a total equal to one panel's list
        // means that no other panel holds it.
        std::size_t count = 0;
        for (int i = 0; i < kPCPanelCount; ++i) {
            CXFrame* panel = frame->MainPage()->Panel(i);
            if (auto* drawings = dynamic_cast<CCadConvertPanelBase*>(panel)) {
                count += drawings->Files().size() + drawings->m_pendingFiles.size();
            } else if (auto* pdfs = dynamic_cast<CPdfToCadPanel*>(panel)) {
                count += pdfs->m_pendingFiles.size() + pdfs->Workers().size();
            }
        }
        return count;
    }

    std::vector<std::wstring> m_messages;
};

TEST_F(PCMainFrameTest, NoSubShowsDrawingToPdfWithTheFilesAndOtherPanelsWait) {
    NEED_DRAWINGS();
    const auto files = Drawings("a", 2);
    CPCMainFrame* frame = Show(Line(L"Convert", L"", files));
    CPCMainPage* page = frame->MainPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SelectedIndex(), 0);
    EXPECT_TRUE(page->Panel(0)->IsVisible());
    ASSERT_NE(Drawings(frame, 0), nullptr) << "the drawing-to-PDF panel";
    EXPECT_EQ(Drawings(frame, 0)->Files().size(), 2u) << "the shown panel takes the start-up files";
    for (int i = 1; i < kPCPanelCount; ++i) {
        EXPECT_FALSE(page->Panel(i)->OwnVisible()) << i;
    }
    // The version panel takes them silently when first shown; clicking its entry again changes nothing.
    page->OnEvent(kButtonClick, page->TabButton(3), 0);
    CCadConvertPanelBase* chgver = Drawings(frame, 3);
    ASSERT_NE(chgver, nullptr);
    EXPECT_TRUE(chgver->IsVisible());
    // The files it kept while hidden are in its list now, and m_messages stays empty to the end,
    // so neither the first show nor the second click reported anything.
    EXPECT_EQ(chgver->Files().size(), 2u);
    page->OnEvent(kButtonClick, page->TabButton(3), 0);
    EXPECT_TRUE(chgver->IsVisible());
    EXPECT_EQ(page->SelectedIndex(), 3);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Drawings(frame, 4)->Files().size(), 0u) << "the format panel adds them when it is shown";
    EXPECT_EQ(Drawings(frame, 4)->m_pendingFiles.size(), 2u);
}

TEST_F(PCMainFrameTest, HandOversSwitchThePanelAndAddTheirFiles) {
    NEED_DRAWINGS();
    CPCMainFrame* frame = Show(Line(L"Convert", L"ChgVer", {}));
    CPCMainPage* page = frame->MainPage();
    EXPECT_EQ(page->SelectedIndex(), 3);
    ::ShowWindow(frame->m_hWnd, SW_MINIMIZE);
    const auto files = Drawings("b", 2);
    EXPECT_TRUE(HandOver(frame, Line(L"Convert", L"chgver", files)));
    EXPECT_FALSE(::IsIconic(frame->m_hWnd)) << "a hand-over restores the window";
    EXPECT_EQ(Drawings(frame, 3)->Files().size(), 2u);
    // Again: the shown panel reports the duplicates; the others still only keep them.
    EXPECT_TRUE(HandOver(frame, Line(L"Convert", L"chgver", files)));
    // Both files are already listed, and the two duplicates share one message; the panels that
    // wait add none.
    EXPECT_EQ(Drawings(frame, 3)->Files().size(), 2u);
    EXPECT_EQ(m_messages.size(), 1u);
    // Without files only the tab changes.
    EXPECT_TRUE(HandOver(frame, Line(L"Convert", L"fromdxf", {})));
    EXPECT_EQ(page->SelectedIndex(), 5);
    // Another work mode's line and the same word in lower case are refused and change nothing.
    EXPECT_FALSE(HandOver(frame, Line(L"convert", L"tot3", Drawings("c", 1))));
    EXPECT_FALSE(HandOver(frame, Line(L"View", L"tot3", {})));
    EXPECT_EQ(page->SelectedIndex(), 5);
    // Two accepted hand-overs of two files make four: a waiting panel stores them as they come,
    // duplicates included. The refused c0.dwg is not among them.
    EXPECT_EQ(Drawings(frame, 6)->m_pendingFiles.size(), 4u) << "the T3 panel keeps only the taken files";
}

TEST_F(PCMainFrameTest, OversizedHandOverIsRefusedWithItsLogLine) {
    CPCMainFrame* frame = Show(Line(L"Convert", L"chgver", {}));
    std::wstring line = Line(L"Convert", L"tot3", {});
    // Apart from its length the line is valid and would select panel 6, so a refusal can come from
    // the size alone.
    line += L" " + std::wstring(10000, L'x');
    ASSERT_GT(line.size() * sizeof(wchar_t), 20000u);
    std::string log;
    // The refusal is read from the debug log, so logging is forced on around the call and reset
    // after it.
    np_test::ForceDebugDataState(true);
    log = DebugLinesOf(m_dir / "debug.log", [&] { EXPECT_FALSE(HandOver(frame, line)); });
    np_test::ResetDebugDataState();
    EXPECT_NE(log.find("command line of " + std::to_string((line.size() + 1) * sizeof(wchar_t)) + " bytes refused"),
              std::string::npos)
        << log;
    EXPECT_EQ(frame->MainPage()->SelectedIndex(), 3);
}

TEST_F(PCMainFrameTest, DropsTakeTheDrawingsWholeAndPassFoldersOver) {
    NEED_DRAWINGS();
    CPCMainFrame* frame = Show(Line(L"Convert", L"chgver", {}));
    auto files = Drawings("d", 3);
    // A path longer than the old 260-character limit stays whole.
    const fs::path deep = m_dir / "in" / std::string(120, 'p') / std::string(120, 'q');
    files.push_back(W(Copy("example_2018.dwg", deep / (std::string(40, 'r') + ".dwg"))));
    // The three names alone make 120 + 120 + 44 = 284 characters; the test's folder brings the
    // rest.
    ASSERT_GT(files.back().size(), 300u);
    std::vector<std::wstring> dropped = files;
    // The folder is put second, between two drawings, so the entries after it must still be read.
    dropped.insert(dropped.begin() + 1, W(m_dir / "in"));
    RECT r{};
    ::GetWindowRect(frame->m_hWnd, &r);
    ASSERT_TRUE(np::win::InjectFileDrop({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, dropped));
    wt::PumpUntilIdle();
    const auto& listed = Drawings(frame, 3)->Files();
    ASSERT_EQ(listed.size(), 4u);
    // Index 3 and not 4: the folder has left no gap in the list.
    EXPECT_EQ(listed[3]->strFilePath, files.back());
}

TEST_F(PCMainFrameTest, ClosingWhileConvertingLetsTheWorkersEndBeforeTheKitGoes) {
    NEED_DRAWINGS();
    const auto files = Drawings("e", 6);
    CPCMainFrame* frame = Show(Line(L"Convert", L"chgver", files));
    CCadConvertPanelBase* chgver = Drawings(frame, 3);
    ASSERT_EQ(chgver->Files().size(), 6u);
    chgver->OnConvertClicked();
    // Workers have to exist before the close, or the test would say nothing about closing during a
    // run.
    ASSERT_FALSE(chgver->Threaders().empty());
    frame->OnClose();
    EXPECT_TRUE(frame->IsClosing());
    // The frame and its panels go while workers may still run, so a worker must not rely on the
    // panel that started it.
    CPCMainFrame::DestroyInstance();
    EXPECT_TRUE(CCadConvertThreader::WaitForAllThreadsToEnd(std::chrono::seconds(120)));
    // Results already on their way find no panel.
    wt::PumpUntilIdle();
    ClearUIAsyncTasks(true);
}

// A close while a panel converts: no question, quit code 0, every conversion thread ends before the
// kit would go, and each file the run leaves beside its sources is whole: a drawing the kit reads.
TEST_F(PCMainFrameTest, ClosingDuringAConversionInEachPanelEndsWithZeroAndLeavesNoPartialFile) {
    NEED_DRAWINGS();
    // The XDG user-dirs file names the desktop, so that T3 copies land in the test's folder. The
    // desktop folder is made here too, because the directory iterator in written() throws on a
    // missing one.
    fs::create_directories(m_dir / "config");
    WriteText(m_dir / "config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + (m_dir / "desktop").string() + "\"\n");
    fs::create_directories(m_dir / "desktop");
    CPCConfigMgr* config = CPCConfigMgr::GetInstance();
    // The configuration is one shared object, so paths left in it by earlier code are emptied
    // here.
    for (std::wstring* path : {&config->frompdfdstpath, &config->cvtversiondstpath, &config->cvtfmtdstpath,
                               &config->fromdxfdstpath, &config->tot3dstpath}) {
        path->clear();
    }
    std::vector<std::wstring> questions;
    // The whole set of services is replaced, so message is given again along with confirm. A
    // question is recorded and answered with 1 instead of waiting for a user; the list has to stay
    // empty.
    TCvtPanelServices services;
    services.message = [this](HWND, const std::wstring& title, const std::wstring& text, int) {
        m_messages.push_back(title + L"|" + text);
    };
    services.confirm = [&](HWND, const std::wstring& title, const std::wstring& text, int) {
        questions.push_back(title + L"|" + text);
        return 1;
    };
    SetCvtPanelServices(services);
    // Started before the PDF case, which comes last, and stopped after the loop.
    CPDFInfoHelper::GetInstance()->Start();
    const struct {
        const wchar_t* key;
        const char* source;  // a shared drawing, or none for PDFs of many pages
    } cases[] = {{L"chgver", "example_2000.dwg"},
                 {L"cvtfmt", "example_2000.dwg"},
                 {L"fromdxf", "example_2000.dxf"},
                 {L"tot3", "example_2000.dwg"},
                 {L"frompdf", nullptr}};
    for (const auto& c : cases) {
        const std::string key = WideToUtf8(c.key);
        SCOPED_TRACE(key);
        const fs::path in = m_dir / ("in_" + key);
        std::vector<std::wstring> files;
        for (int i = 0; i < 6; ++i) {
            if (c.source) {
                files.push_back(W(Copy(c.source, in / ("d" + std::to_string(i) + fs::path(c.source).extension().string()))));
            } else {
                std::vector<std::string> pages;
                // Forty pages of 400 strokes make 16000 strokes a file, to give the run work while
                // the window closes.
                for (int page = 0; page < 40; ++page) {
                    std::string content = "0 g";
                    for (int line = 0; line < 400; ++line) {
                        content += " " + std::to_string(line) + " 10 m " + std::to_string(line + page) + " 480 l S";
                    }
                    pages.push_back(content);
                }
                fs::create_directories(in);
                const fs::path pdf = in / ("p" + std::to_string(i) + ".pdf");
                WriteText(pdf, np_test::MakePdf(pages));
                files.push_back(W(pdf));
            }
        }
        // Outputs go beside their sources, T3 copies to the desktop.
        const auto written = [&] {
            std::set<fs::path> found;
            for (const fs::path& folder : {in, m_dir / "desktop"}) {
                for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                    if (entry.is_regular_file()) {
                        found.insert(entry.path());
                    }
                }
            }
            return found;
        };
        // Taken before the window opens. It also holds the T3 copies an earlier case left on the
        // desktop, so they are not checked twice.
        const std::set<fs::path> sources = written();
        CPCMainFrame* frame = Show(Line(L"Convert", c.key, files));
        CXFrame* panel = frame->MainPage()->Panel(PCPanelIndexOfKey(c.key));
        auto* drawings = dynamic_cast<CCadConvertPanelBase*>(panel);
        auto* pdfs = dynamic_cast<CPdfToCadPanel*>(panel);
        ASSERT_TRUE(drawings || pdfs);
        if (drawings) {
            ASSERT_EQ(drawings->Files().size(), files.size());
            drawings->OnConvertClicked();
            ASSERT_FALSE(drawings->Threaders().empty());
        } else {
            // Drawings are listed by the time Show returns; PDFs may arrive later and are waited
            // for.
            ASSERT_TRUE(WaitFor([&] { return pdfs->Files().size() == files.size(); }));
            pdfs->OnConvertClicked();
            ASSERT_FALSE(pdfs->Workers().empty());
        }
        // The order matters: close, read the quit code, destroy the frame, wait for the workers,
        // then run what they posted. Looking at the folders earlier could find a file still being
        // written.
        frame->OnClose();
        EXPECT_EQ(TakeQuitCode(), 0);
        CPCMainFrame::DestroyInstance();
        EXPECT_TRUE(CCadConvertThreader::WaitForAllThreadsToEnd(std::chrono::seconds(120)));
        wt::PumpUntilIdle();
        ClearUIAsyncTasks(true);
        EXPECT_TRUE(questions.empty());
        EXPECT_TRUE(m_messages.empty()) << WideToUtf8(m_messages.empty() ? L"" : m_messages[0]);
        for (const fs::path& path : written()) {
            if (sources.count(path)) {
                continue;
            }
            const std::string ext = path.extension().string();
            // Another extension counts as partial too, so a temporary file left behind fails the
            // test.
            bool whole = ext == ".dwg" || ext == ".dxf";
            if (whole) {
                try {
                    CQZDbHostAppServicesPtr host = CQZDbHostAppServices::CreateObject();
                    // A failed read may return null or throw; both mean that the file is not
                    // whole.
                    whole = !host->readFile(OdString(W(path).c_str())).isNull();
                } catch (const OdError&) {
                    whole = false;
                }
            }
            EXPECT_TRUE(whole) << "a partial output is left: " << path;
        }
        // EXPECT does not stop the loop, so messages of a failed case are cleared before the next.
        m_messages.clear();
    }
    CPDFInfoHelper::GetInstance()->Stop();
}

TEST_F(PCMainFrameTest, OnlyTheFirstThousandDroppedEntriesAreRead) {
    NEED_DRAWINGS();
    CPCMainFrame* frame = Show(Line(L"Convert", L"chgver", {}));
    const fs::path first = Copy("sample_2018.dwg", m_dir / "many" / "f0000.dwg");
    std::vector<std::wstring> dropped{W(first)};
    // With f0000 this makes 1001 entries, one past the limit. Hard links give each a path of its
    // own without copying the drawing's bytes 1000 times.
    for (int i = 1; i <= 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.dwg", i);
        fs::create_hard_link(first, m_dir / "many" / name);
        dropped.push_back(W(m_dir / "many" / name));
    }
    RECT r{};
    ::GetWindowRect(frame->m_hWnd, &r);
    ASSERT_TRUE(np::win::InjectFileDrop({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, dropped));
    wt::PumpUntilIdle();
    const auto& listed = Drawings(frame, 3)->Files();
    ASSERT_EQ(listed.size(), 1000u);
    // The entry at index 999 is f0999.dwg, the thousandth; f1000.dwg is passed over.
    EXPECT_EQ(listed.back()->strFilePath, dropped[999]);
}

TEST_F(PCMainFrameTest, DropsGoOnlyToTheShownPanel) {
    NEED_DRAWINGS();
    CPCMainFrame* frame = Show(Line(L"Convert", L"fromdxf", {}));
    const auto files = Drawings("f", 2);
    frame->OnDroppedFiles(files);
    wt::PumpUntilIdle();
    EXPECT_EQ(Drawings(frame, 5)->Files().size(), 0u) << "the DXF panel takes no DWG";
    // Start-up files and hand-overs wait in hidden panels; dropped files must not, or a DWG panel
    // would list them when it is first shown.
    EXPECT_EQ(FilesTaken(frame), 0u) << "no other panel keeps dropped files for later";
    frame->MainPage()->SelectPanel(L"chgver");
    frame->OnDroppedFiles(files);
    wt::PumpUntilIdle();
    EXPECT_EQ(FilesTaken(frame), 2u);
    EXPECT_EQ(Drawings(frame, 3)->Files().size(), 2u);
    EXPECT_TRUE(m_messages.empty());
    // Dropped again: each one already listed has its own word.
    frame->OnDroppedFiles(files);
    wt::PumpUntilIdle();
    EXPECT_EQ(Drawings(frame, 3)->Files().size(), 2u);
    // One message a file here, unlike a hand-over, where one message covers both duplicates.
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_messages[0].find(L"f0.dwg"), std::wstring::npos) << WideToUtf8(m_messages[0]);
    EXPECT_NE(m_messages[1].find(L"f1.dwg"), std::wstring::npos) << WideToUtf8(m_messages[1]);
}

// The window on each tab, with a drawing listed, at both UI scales: the side list, the title bar and
// every panel's Chinese texts whole and unclipped.
TEST_F(PCMainFrameTest, GoldenPicturesOfEveryTab) {
    NEED_DRAWINGS();
    const auto files = Drawings("plan", 1);
    for (const int scale : {100, 150}) {
        // The scale is set before the window is built; the frame is destroyed at the end of each
        // pass, so GetInstance builds a new one at the next scale.
        SetScale(scale);
        CPCMainFrame* frame = Show(Line(L"Convert", L"", files));
        for (int i = 0; i < kPCPanelCount; ++i) {
            const std::string name =
                "mainframe-" + WideToUtf8(kPCPanelKeys[i]) + "-" + std::to_string(scale);
            SCOPED_TRACE(name);
            frame->MainPage()->OnEvent(kButtonClick, frame->MainPage()->TabButton(i), 0);
            // Pump, lay out, pump again: the picture must not catch a tab whose layout is still
            // pending.
            wt::PumpUntilIdle();
            frame->FlushPendingLayouts();
            wt::PumpUntilIdle();
            ASSERT_EQ(frame->MainPage()->SelectedIndex(), i);
            np::ui::testing::ExpectWindowGoldenPicture(
                frame->m_hWnd, fs::path(NP_SOURCE_DIR) / "converter" / "tests" / "golden" / (name + ".png"), name);
        }
        CPCMainFrame::DestroyInstance();
        TakeQuitCode();
    }
}

// The sibling viewer installed under the test's folder, its library one of the tests' plug-in builds.
class PCPluginTest : public PCMainFrameTest {
protected:
    // Signed leaves a library that matches its signature, Unsigned leaves no signature file, and
    // OtherBytes signs the library and changes it afterwards.
    enum class Statement { Signed, Unsigned, OtherBytes };
    void Install(const std::string& kind, Statement statement) {
        const fs::path install = m_dir / "Pixmere";
        const fs::path library = install / "Utils" / "Plugin" / "PluginSDK64.so";
        fs::create_directories(library.parent_path());
        fs::copy_file(std::string(NP_TEST_PLUGIN_DIR) + "/online_test_plugin_" + kind + ".so", library,
                      fs::copy_options::overwrite_existing);
        // Installs are repeated in the same folder: without this, the Unsigned case would find the
        // signature of the OtherBytes case before it.
        fs::remove(library.string() + ".sig");
        if (statement != Statement::Unsigned) {
            Json::Value signature;
            // The statement is made from the library as it lies on disk now, so this must come
            // before the byte is appended below.
            CArchiveSigner::Put(m_signer.Statement("PluginSDK64.so", library), signature);
            std::ofstream(library.string() + ".sig") << CArchiveSigner::Compact(signature);
        }
        if (statement == Statement::OtherBytes) {
            std::ofstream(library, std::ios::app | std::ios::binary) << '\0';
        }
        const std::wstring folder = W(install);
        // The size is in bytes with the closing null; 0 is the registry's success code.
        ASSERT_EQ(WriteRegString(HKEY_LOCAL_MACHINE, kPixmereAppPathsKey, L"Path", folder,
                                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
                  0);
    }

    CArchiveSigner m_signer;
    // Built from m_signer, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    CArchiveSigner::TTrust m_trust{m_signer};
};

TEST_F(PCPluginTest, WithoutTheSiblingTheConverterWorksWithNoPluginArea) {
    NEED_DRAWINGS();
    CPCMainFrame* frame = Show(Line(L"Convert", L"chgver", Drawings("g", 2)));
    EXPECT_FALSE(CPictoraSDK::GetInstance()->IsLoaded());
    EXPECT_FALSE(frame->IsClosing());
    // No quit request: a missing plug-in is no error, unlike one that is installed and cannot be
    // loaded.
    EXPECT_EQ(TakeQuitCode(), -1);
    EXPECT_EQ(Drawings(frame, 3)->Files().size(), 2u);
    ASSERT_NE(frame->PluginFrame(), nullptr);
    EXPECT_EQ(frame->PluginFrame()->GetWidth(), 0) << "the title bar keeps no room for a plug-in";
}

TEST_F(PCPluginTest, AnInstalledPluginThatCannotLoadEndsTheConverterWithNoFilesTaken) {
    NEED_DRAWINGS();
    // The first two are refused over the signature; the other three carry a matching one, so they
    // fail in the loading itself.
    const struct {
        const char* kind;
        Statement statement;
    } cases[] = {{"good", Statement::OtherBytes},
                 {"good", Statement::Unsigned},
                 {"noexport", Statement::Signed},
                 {"nullobject", Statement::Signed},
                 {"initfails", Statement::Signed}};
    const auto files = Drawings("h", 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(static_cast<int>(c.statement)));
        Install(c.kind, c.statement);
        // Show() is not used because it pumps messages; the window, the closing flag and the quit
        // code are to be read as ShowMainFrame left them.
        CPCMainFrame* frame = CPCMainFrame::GetInstance();
        ASSERT_TRUE(frame->ShowMainFrame(Line(L"Convert", L"chgver", files), SW_SHOWNORMAL));
        EXPECT_TRUE(::IsWindowVisible(frame->m_hWnd)) << "the window shows before it closes";
        EXPECT_FALSE(CPictoraSDK::GetInstance()->IsLoaded());
        EXPECT_TRUE(frame->IsClosing());
        EXPECT_EQ(TakeQuitCode(), 0);
        wt::PumpUntilIdle();
        EXPECT_EQ(FilesTaken(frame), 0u);
        EXPECT_EQ(frame->MainPage()->SelectedIndex(), -1) << "the command line's panel is never shown";
        // A second start meanwhile changes nothing either.
        EXPECT_FALSE(HandOver(frame, Line(L"Convert", L"chgver", files)));
        CPCMainFrame::DestroyInstance();
    }
}

TEST_F(PCPluginTest, TheSignedPluginsWindowSitsInTheTitleBarFrame) {
    NEED_DRAWINGS();
    Install("good", Statement::Signed);
    CPCMainFrame* frame = Show(Line(L"Convert", L"chgver", Drawings("i", 1)));
    CPictoraSDK* sdk = CPictoraSDK::GetInstance();
    ASSERT_TRUE(sdk->IsLoaded());
    // The host interface is a base of the frame and may lie at another address in it, so the
    // pointer is converted before the two are compared.
    EXPECT_EQ(sdk->GetHost(), static_cast<IQZHostWindow*>(frame));
    EXPECT_FALSE(frame->IsClosing());
    EXPECT_EQ(Drawings(frame, 3)->Files().size(), 1u);
    // The plug-in's window as it announces it: a child of the main window of its own size.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.lpszClassName = L"NpConverterTestPlugin";
    ::RegisterClassExW(&wc);
    HWND plugin = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 96, 24, frame->m_hWnd, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(plugin, nullptr);
    sdk->SetPluginWindowForTests(plugin);
    // The plug-in window is 96 by 24 and sits at 0,0 until this call places it and gives the
    // title-bar frame that size.
    frame->FitHostWindow();
    wt::PumpUntilIdle();
    CXFrame* slot = frame->PluginFrame();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetWidth(), 96);
    EXPECT_EQ(slot->GetHeight(), 24);
    const RECT host = frame->PluginPanel()->GetHostRect();
    // GetWindowRect gives screen coordinates, while the host rectangle is relative to the main
    // window; mapping both corners as two points makes them comparable.
    RECT shown{};
    ::GetWindowRect(plugin, &shown);
    ::MapWindowPoints(nullptr, frame->m_hWnd, reinterpret_cast<POINT*>(&shown), 2);
    EXPECT_TRUE(::EqualRect(&shown, &host)) << shown.left << "," << shown.top << " " << host.left << "," << host.top;
    // Centred in the title bar, at the right beside the window buttons.
    const RECT title = Element(frame, L"dpTitle")->GetHostRect();
    EXPECT_EQ(shown.top - title.top, title.bottom - shown.bottom);
    const RECT buttons = Element(frame, L"dpWndBtnFrame")->GetHostRect();
    EXPECT_LE(shown.right, buttons.left);
    EXPECT_GT(shown.left, title.left + (title.right - title.left) / 2);
    // Closing unloads the plug-in and ends with 0.
    frame->OnClose();
    EXPECT_FALSE(sdk->IsLoaded());
    // The SDK must let go of the handle before the window is destroyed.
    sdk->SetPluginWindowForTests(nullptr);
    EXPECT_EQ(TakeQuitCode(), 0);
    ::DestroyWindow(plugin);
}

}  // namespace
}  // namespace np::converter::testing
