// The PDF and T3 panels in a small window on the headless display: PDFs listed as their facts arrive
// (unreadable ones, duplicates, hidden hand-overs), the page-range editors typed into, the split or
// merge pair, the output location, batches on real workers, clearing rows that wait, re-converting,
// and the T3 panel's drawings, usage event and names; pictures of both at 100 % and 150 %.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "converter/panels/CadConvertFmtPanel.h"
#include "converter/panels/CadExportPanels.h"
#include "converter/panels/PdfToCadPanel.h"
#include "converter/panels/TZCadToT3Panel.h"
#include "converter/tests/ConverterTestSupport.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/dwf/DwfImport.h"
#include "kit/pdfimport/tests/MiniPdf.h"
#include "kithost/CadFileConvert.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/win/CommonDialogs.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/SkinLoader.h"
#include "ui/windows/XWindow.h"

namespace np::converter::testing {
namespace {

namespace wt = np::win::test;

// The class name passed in becomes the tag of the child element, so the skin loader builds that
// panel inside the host. Open relies on both names in this text: "PanelHost" selects the window
// and "panel" finds the child. Changing one here without Open makes it return null.
std::string HostSkin(const std::string& panelClass) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="PanelHost" Rect="0,0,800,560"><Children>
  <CXDockPanel Name="root">
    <Properties><Background><CXBrush Color="255,255,255"/></Background></Properties>
    <Children><)" +
           panelClass + R"( Name="panel" DockType="4"/></Children>
  </CXDockPanel>
</Children></Wnd></Skin>)";
}

// Creates the parent folder, writes the file and returns the path it was given, so a call can
// stand inside W(...) in a list of files to add. An existing file at the path is simply written
// again, which the picture tests do at their second scale.
fs::path WritePdf(const fs::path& path, int pages) {
    std::vector<std::string> contents;
    for (int i = 1; i <= pages; ++i) {
        // Each page holds one black stroke whose end moves right with the page number: page 1 ends
        // at x = 20, page 3 at x = 40. No page is empty and no two pages are alike.
        contents.push_back("0 g 10 10 m " + std::to_string(10 + 10 * i) + " 20 l S");
    }
    fs::create_directories(path.parent_path());
    WriteText(path, np_test::MakePdf(contents));
    return path;
}

// One notice a panel wanted to show, kept by the replaced message service so that a test can
// compare title and text.
struct TMessage {
    std::wstring title, text;
    int icon;
};

// Base of the fixtures below. It replaces the panels' notice and question windows with recorders,
// so no modal window can stop a test, and it keeps one host window at a time. A panel pointer
// obtained from Open belongs to that window and dies with it.
class PanelTest : public ConverterTest {
protected:
    // The base fixture goes first because m_dir is used directly after it. The services are in
    // place before the PDF fact reader starts and before a test opens a panel, so notices and
    // questions are recorded from the beginning.
    void SetUp() override {
        ConverterTest::SetUp();
        // The desktop of the tests is a folder of their own.
        fs::create_directories(m_dir / "config");
        // Written in the XDG user-dirs format. The tests that choose the desktop as output
        // location look for their results in m_dir/desktop, the folder named here.
        WriteText(m_dir / "config" / "user-dirs.dirs",
                  "XDG_DESKTOP_DIR=\"" + (m_dir / "desktop").string() + "\"\n");
        // The configuration is a singleton and outlives each test, so a location chosen in one
        // test would otherwise be the starting location of the next. Just these two locations are
        // cleared here; tests of the other panels clear their own.
        CPCConfigMgr::GetInstance()->frompdfdstpath.clear();
        CPCConfigMgr::GetInstance()->tot3dstpath.clear();
        TCvtPanelServices services;
        services.message = [this](HWND, const std::wstring& title, const std::wstring& text, int icon) {
            m_messages.push_back({title, text, icon});
        };
        // Title and text are stored as one string with a bar between them, which lets a test
        // compare a whole question in one go. The icon argument is left out of the record.
        services.confirm = [this](HWND, const std::wstring& title, const std::wstring& text, int) {
            m_questions.push_back(title + L"|" + text);
            // Read when the question is asked, not when the service is installed. A test can
            // therefore set m_answer just before the step that asks, even if the question comes
            // later from a pumped message.
            return m_answer;
        };
        SetCvtPanelServices(services);
        CPDFInfoHelper::GetInstance()->Start();
    }
    // The reader of PDF facts is stopped while the window and its panel still exist, and the
    // window is destroyed after that. The base fixture comes last because the rest still works
    // with what it set up.
    void TearDown() override {
        CPDFInfoHelper::GetInstance()->Stop();
        // Tests that open several windows in a row destroy them on their own and leave null here,
        // so there may be nothing to destroy.
        if (m_window) {
            m_window->DestroyWindow();
        }
        m_window = nullptr;
        // An answer that no dialog took would otherwise be handed to the first dialog of a later
        // test.
        np::win::ClearScriptedFileDialogAnswers();
        ConverterTest::TearDown();
    }
    // Builds a visible window around one panel and returns the panel as T. The result is null when
    // the skin gives no child called "panel" or when that child is not a T, so callers assert on
    // it. The pointer is borrowed: it is good until m_window is destroyed.
    template <class T>
    T* Open(const std::string& panelClass, int percent = 100) {
        // Set before the window and its panel are built, so that they are created and laid out at
        // this scale from the start.
        SetScale(percent);
        m_window = new CXWindow();
        EXPECT_EQ(LoadSkinElementFromText(HostSkin(panelClass), "PanelHost", m_window.p), S_OK);
        CXFrame* found = nullptr;
        CXFrame* root = m_window->GetRootFrame();
        if (!root || FAILED(root->FindChild(L"panel", &found)) || !found) {
            return nullptr;
        }
        // FindChild hands out a reference of its own. It is given back at once because the
        // window's tree keeps the panel alive, and the tests use the plain pointer without
        // releasing it.
        found->Release();
        RECT r = m_window->GetInitialRect();
        OffsetRect(&r, 40, 40);
        EXPECT_TRUE(m_window->Create(nullptr, &r, L"转换", WS_POPUP | WS_VISIBLE));
        SetActiveWindow(m_window->m_hWnd);
        Settle();
        return dynamic_cast<T*>(found);
    }
    // Brings the window to rest: queued messages are handled, the layouts they asked for are
    // carried out, and a second pump takes the messages that those layouts caused. It needs an
    // open window, since m_window is used without a check.
    void Settle() {
        wt::PumpUntilIdle();
        m_window->FlushPendingLayouts();
        wt::PumpUntilIdle();
    }
    // Sends a real mouse click to the centre of a control. With left 100 and right 180 the click
    // lands at x = 140 of the window, then is turned into screen coordinates. A null frame ends
    // just this helper with a failure and the calling test goes on. Each call lasts longer than
    // the double-click time because of the sleep at its end.
    void ClickOn(CXFrame* frame) {
        ASSERT_NE(frame, nullptr);
        const RECT r = frame->GetHostRect();
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(m_window->m_hWnd, &p);
        // The pointer is moved and the window settled before the button goes down, so that hover
        // changes are done when the click arrives.
        wt::MoveMouse(p.x, p.y);
        Settle();
        wt::Click(p.x, p.y);
        Settle();
        // The next click on the same spot is no double click.
        std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 50));
    }
    // A location picked from the box, as its list reports it.
    void Choose(CXComboBox* box, const std::wstring& text) {
        box->SetText(text);
        // Fired after the text is set, so a handler that reads the box finds the new text. Tests
        // that call SetText alone change what the box shows without reporting a choice.
        box->FireEvent(kComboTextChanged, 0);
        Settle();
    }
    // The name serves twice, as the stem of the stored picture and as the label of the comparison.
    // The window is settled first so that no pending layout or repaint is caught half done.
    void ExpectGolden(const std::string& name) {
        Settle();
        np::ui::testing::ExpectWindowGoldenPicture(
            m_window->m_hWnd, fs::path(NP_SOURCE_DIR) / "converter" / "tests" / "golden" / (name + ".png"),
            name);
    }

    // Null means that no window is open. Tests that destroy the window themselves set it to null,
    // which TearDown checks.
    XPtr<CXWindow> m_window;
    std::vector<TMessage> m_messages;
    std::vector<std::wstring> m_questions;
    // Returned to whatever question a panel asks: 1 agrees, 0 declines. The default agrees, so a
    // repeated conversion goes ahead without the test setting anything.
    int m_answer = 1;
};

// Adds the PDF panel and its waiting helpers. Facts about a PDF arrive after AddFiles has
// returned, so the tests wait for rows to appear before they look at them.
class PdfPanelTest : public PanelTest {
protected:
    // Keeps the panel for the other helpers, which use m_panel unchecked. Tests assert on the
    // returned pointer before they go on.
    CPdfToCadPanel* OpenPdf(int percent = 100) {
        m_panel = Open<CPdfToCadPanel>("CPdfToCadPanel", percent);
        return m_panel;
    }
    // Adds and waits until that many files are listed.
    void AddAndWait(const std::vector<std::wstring>& paths, size_t listed, bool report = true) {
        // The count is that of the whole list, not of the files added now: with one file already
        // listed, adding another means waiting for 2. Files that the panel refuses never arrive
        // and must not be counted.
        m_panel->AddFiles(paths, report);
        ASSERT_TRUE(WaitFor([&] { return m_panel->Files().size() >= listed; }));
        Settle();
    }
    // Done means that no worker is left and each row has reached a final state. Unreadable rows
    // are named separately because they are never converted and would keep the wait from ending.
    // An empty list counts as done once the workers are gone.
    bool AllDone() {
        const auto& files = m_panel->Files();
        return m_panel->Workers().empty() &&
               std::all_of(files.begin(), files.end(), [](const TPDFFileInfoPtr& f) {
                   return f->status >= 2 || f->status == pcds_loadfail;
               });
    }
    // Indexed by position in the visible list, so it follows the order of the rows on screen. The
    // tests check the pointer for null before they use the first row.
    CPCPdfListItem* Row(int i) { return m_panel->PdfList()->GetVisibleItem(i); }

    CPdfToCadPanel* m_panel = nullptr;
};

// Checks the two page rules without a window. A first page is held between 1 and the last page, a
// last page between the first page and the page count. So 9 with a last page of 6 gives 6, and 25
// in a PDF of 10 pages gives 10. An emptied field falls back to its own end of the document: 1 for
// the first page, the page count for the last.
TEST(PageCommit, EditorTextsGiveTheirClampedPages) {
    const struct {
        const char* what;
        bool first;
        std::wstring text;
        // All three limits are listed for each row, but the first-page rule is given just lastPage
        // and the last-page rule just firstPage and pageCount.
        int firstPage, lastPage, pageCount;
        int page;
    } cases[] = {
        {"0 in the first page", true, L"0", 1, 10, 10, 1},
        {"emptied first page", true, L"", 4, 10, 10, 1},
        {"first page above the last", true, L"9", 1, 6, 10, 6},
        {"pasted text without digits, first", true, L"abc", 3, 8, 10, 1},
        {"digits then letters", true, L"7x", 1, 10, 10, 7},
        {"last page below the first", false, L"2", 4, 10, 10, 4},
        {"last page beyond the count", false, L"25", 4, 10, 10, 10},
        {"emptied last page", false, L"", 4, 6, 10, 10},
        {"pasted text without digits, last", false, L"页", 3, 8, 10, 3},
        {"a huge number", false, L"99999999999999", 1, 2, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TPageCommit commit = c.first ? CommitFirstPageText(c.text, c.lastPage)
                                           : CommitLastPageText(c.text, c.firstPage, c.pageCount);
        EXPECT_EQ(commit.page, c.page);
        // The flag compares texts, not numbers. "7x" gives page 7 and is still corrected, because
        // the field has to be rewritten as "7". Each row of this table has a text that differs
        // from its page, so the flag is expected to be true throughout.
        EXPECT_EQ(commit.corrected, std::to_wstring(c.page) != c.text);
    }
}

// Follows a mixed add from the refusal of unusable paths to the single question about unreadable
// PDFs, then adds known names again and finally agrees to the clearing.
TEST_F(PdfPanelTest, FilesAreListedAsTheirFactsArriveAndUnreadableOnesAskOnce) {
    ASSERT_NE(OpenPdf(), nullptr);
    const fs::path dir = m_dir / "in";
    // A folder whose name ends in .pdf, to show that the ending alone does not get a path into the
    // list.
    fs::create_directories(dir / "folder.pdf");
    WritePdf(dir / "a.pdf", 3);
    WritePdf(dir / "B.PDF", 1);
    WriteText(dir / "bad1.pdf", "not a pdf");
    WriteText(dir / "bad2.pdf", "not a pdf either");
    WriteText(dir / "note.txt", "x");
    m_answer = 0;  // keep the unreadable ones
    // Seven paths go in. The folder, the path that does not exist and the text file are refused,
    // which leaves 7 - 3 = 4. The count is returned before the facts arrive, so the two damaged
    // PDFs are still part of it.
    const int added = m_panel->AddFiles(
        {W(dir / "bad1.pdf"), W(dir / "a.pdf"), W(dir / "folder.pdf"), W(dir / "missing.pdf"),
         W(dir / "note.txt"), W(dir / "bad2.pdf"), W(dir / "B.PDF")},
        true);
    EXPECT_EQ(added, 4);
    ASSERT_TRUE(WaitFor([&] { return m_panel->Files().size() == 4; }));
    Settle();
    // The refused paths cause no notice, even though the add was made with reporting on.
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_questions, std::vector<std::wstring>{L"PDF加载失败|部分PDF加载失败，是否自动从列表中清除？"})
        << "asked once, when the last file of the add arrived";
    // The two selected files are a.pdf and B.PDF; an ending in capitals is accepted like one in
    // small letters.
    EXPECT_EQ(m_panel->Selection()->size(), 2u) << "unreadable files are not selected";
    EXPECT_TRUE(m_panel->Control(L"btnConvert")->OwnEnabled());
    ASSERT_NE(Row(0), nullptr);
    // Rows keep the order in which the files were added, without the refused ones: bad1.pdf is row
    // 0 and a.pdf is row 1.
    EXPECT_EQ(Row(0)->m_stState->GetText(), L"加载失败");
    EXPECT_EQ(Row(0)->m_stPageCount->GetText(), L"0页");
    EXPECT_FALSE(Row(0)->m_dpActionBox->OwnVisible());
    EXPECT_EQ(Row(1)->m_stPageCount->GetText(), L"3页");
    // A new row starts with the whole document as its range, here pages 1 to 3.
    EXPECT_EQ(Row(1)->m_stFromPage->GetText(), L"1");
    EXPECT_EQ(Row(1)->m_stToPage->GetText(), L"3");
    EXPECT_EQ(Row(1)->m_stState->GetText(), L"待转换");

    // The same files again: named in the notice; the second time with the OK answer the unreadable go.
    m_panel->AddFiles({W(dir / "a.pdf"), W(dir / "b.pdf")}, true);
    // Checked without waiting: duplicates of listed files are reported during AddFiles itself,
    // before any facts are read.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].title, L"文件已存在");
    EXPECT_EQ(m_messages[0].text, L"\"a.pdf\"，\"b.pdf\",共2文件已存在，不用重复上传");
    m_answer = 1;
    WriteText(dir / "bad3.pdf", "junk");
    m_panel->AddFiles({W(dir / "bad3.pdf")}, true);
    ASSERT_TRUE(WaitFor([&] { return m_questions.size() == 2; }));
    // Agreeing clears all unreadable rows, not just the newest. Five files were listed by then and
    // bad1, bad2 and bad3 go, which leaves 5 - 3 = 2.
    EXPECT_EQ(m_panel->Files().size(), 2u);
    for (const auto& f : m_panel->Files()) {
        EXPECT_NE(f->status, pcds_loadfail);
    }
}

// A file enters the list when its facts arrive, so at the second call the list is still empty and
// there is no duplicate to report. The second answer has to be recognised when it comes in, and is
// dropped without a notice.
TEST_F(PdfPanelTest, ADuplicateAddedBeforeItsFirstAnswerIsDroppedSilently) {
    ASSERT_NE(OpenPdf(), nullptr);
    const fs::path pdf = WritePdf(m_dir / "a.pdf", 2);
    m_panel->AddFiles({W(pdf)}, true);
    m_panel->AddFiles({W(pdf)}, true);  // the first answer has not arrived
    ASSERT_TRUE(WaitFor([&] { return !m_panel->Files().empty(); }));
    // Both answers come in order; wait for a later file's answer, after the second one.
    const fs::path later = WritePdf(m_dir / "z.pdf", 1);
    AddAndWait({W(later)}, 2);
    EXPECT_EQ(m_panel->Files().size(), 2u);
    EXPECT_TRUE(m_messages.empty());
}

// Files handed to a hidden panel wait in m_pendingFiles and are added when the panel is shown. The
// same path stands there twice, so one row and no notice shows that the doubled entry is dropped
// quietly.
TEST_F(PdfPanelTest, FilesHandedOverWhileHiddenAreAddedWithoutNotice) {
    ASSERT_NE(OpenPdf(), nullptr);
    const fs::path pdf = WritePdf(m_dir / "a.pdf", 1);
    m_panel->SetVisible(false);
    // Set while the panel is hidden, because becoming visible is what takes the waiting files
    // over.
    m_panel->m_pendingFiles = {W(pdf), W(pdf)};
    m_panel->SetVisible(true);
    ASSERT_TRUE(WaitFor([&] { return m_panel->Files().size() == 1; }));
    EXPECT_TRUE(m_messages.empty());
}

// Types into the editors with real keys and follows the values into the file record. Ten pages are
// used so that the last page has two digits and clamping can go both ways.
TEST_F(PdfPanelTest, PageEditorsTakeDigitsOnlyAndCommitClamped) {
    ASSERT_NE(OpenPdf(), nullptr);
    AddAndWait({W(WritePdf(m_dir / "ten.pdf", 10))}, 1);
    CPCPdfListItem* row = Row(0);
    ASSERT_NE(row, nullptr);
    // A shared pointer to the record the row edits, so the values committed by the editors can be
    // read from it directly.
    const TPDFFileInfoPtr file = m_panel->Files()[0];
    // A click on the box around the number swaps the label for the editor.
    ClickOn(row->m_dpFromPage.p);
    ASSERT_TRUE(row->m_edFromPage->OwnVisible());
    EXPECT_FALSE(row->m_stFromPage->OwnVisible());
    // Letters are dropped, digits typed; Enter commits and leaves the editor open.
    wt::TypeText(L"ab");
    Settle();
    EXPECT_EQ(row->m_edFromPage->GetText(), L"1");
    // One key press is enough for the "1" that stands in the field, since the caret is behind it.
    // The typed 4 with Enter is then committed as it is, being below the last page 10.
    wt::Key(VK_BACK);
    wt::TypeText(L"4\r");
    Settle();
    EXPECT_EQ(file->firstPage, 4);
    EXPECT_EQ(row->m_stFromPage->GetText(), L"4");
    // The last page: 2 gives the first page, then 25 the page count; leaving the field commits.
    ClickOn(row->m_dpToPage.p);
    // Two key presses remove both digits of "10".
    wt::Key(VK_BACK);
    wt::Key(VK_BACK);
    wt::TypeText(L"2\r");
    Settle();
    // The typed 2 lies below the first page, which is 4 by now, so the last page becomes 4. The
    // editor is still open after Enter and shows the corrected number.
    EXPECT_EQ(file->lastPage, 4);
    EXPECT_EQ(row->m_edToPage->GetText(), L"4");
    // Removes the single "4" left by the correction. The following 25 exceeds the page count and
    // is brought down to 10 when the field is left.
    wt::Key(VK_BACK);
    wt::TypeText(L"25");
    // A click elsewhere in the panel ends the editing: the value is committed and the label takes
    // the editor's place again.
    ClickOn(m_panel->Control(L"dpTool"));
    EXPECT_EQ(file->lastPage, 10);
    EXPECT_TRUE(row->m_stToPage->OwnVisible());
    EXPECT_FALSE(row->m_edToPage->OwnVisible());
}

// The two are check box controls, which would normally switch off at a second click. The test
// clicks the checked one of each state to show that one choice is always in force, with split as
// the starting choice.
TEST_F(PdfPanelTest, SplitAndMergeBehaveAsARadioPair) {
    ASSERT_NE(OpenPdf(), nullptr);
    auto* split = dynamic_cast<CXCheckBox*>(m_panel->Control(L"ckSplit"));
    auto* merge = dynamic_cast<CXCheckBox*>(m_panel->Control(L"ckMerge"));
    ASSERT_TRUE(split && merge);
    EXPECT_EQ(split->CheckValue, kChecked);
    EXPECT_EQ(merge->CheckValue, kUnchecked);
    ClickOn(split);
    EXPECT_EQ(split->CheckValue, kChecked) << "the checked one stays checked";
    EXPECT_EQ(merge->CheckValue, kUnchecked);
    ClickOn(merge);
    EXPECT_EQ(merge->CheckValue, kChecked);
    EXPECT_EQ(split->CheckValue, kUnchecked);
    ClickOn(merge);
    EXPECT_EQ(merge->CheckValue, kChecked);
}

// The button that opens the output folder is off with no location and with the sources' own
// folders, and on for the desktop. The second half takes the chosen folder away before the start
// and expects a notice instead of a conversion.
TEST_F(PdfPanelTest, OutputLocationButtonsAndAFolderThatWent) {
    ASSERT_NE(OpenPdf(), nullptr);
    EXPECT_FALSE(m_panel->Control(L"btnOpenDstPath")->OwnEnabled());
    Choose(m_panel->DstPathBox(), kDstDesktop);
    Settle();
    EXPECT_TRUE(m_panel->Control(L"btnOpenDstPath")->OwnEnabled());
    // The choice reaches the configuration at once, without a conversion being started.
    EXPECT_EQ(CPCConfigMgr::GetInstance()->frompdfdstpath, kDstDesktop);
    Choose(m_panel->DstPathBox(), kDstOwnFolder);
    Settle();
    EXPECT_FALSE(m_panel->Control(L"btnOpenDstPath")->OwnEnabled());

    AddAndWait({W(WritePdf(m_dir / "a.pdf", 1))}, 1);
    fs::create_directories(m_dir / "chosen");
    // The folder exists when its path is put into the box and is gone when the conversion starts,
    // so the path has to be checked at the start.
    m_panel->DstPathBox()->SetText(W(m_dir / "chosen"));
    fs::remove_all(m_dir / "chosen");
    m_panel->OnConvertClicked();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].title, L"路径错误");
    EXPECT_EQ(m_messages[0].text, L"输出路径不能空。");
    // The refused start leaves no trace: the row keeps its waiting state and no worker was made.
    EXPECT_EQ(m_panel->Files()[0]->status, pcds_none);
    EXPECT_TRUE(m_panel->Workers().empty());
}

// Twenty-five readable files and one damaged file go through one worker. A second start then asks
// first and has to find new names, because the results of the first run are still there.
TEST_F(PdfPanelTest, ABatchConvertsOnOneNewWorkerAndAsksBeforeConvertingAgain) {
    ASSERT_NE(OpenPdf(), nullptr);
    std::vector<std::wstring> paths;
    for (int i = 0; i < 25; ++i) {
        paths.push_back(W(WritePdf(m_dir / "in" / ("p" + std::to_string(i) + ".pdf"), 2)));
    }
    WriteText(m_dir / "in" / "bad.pdf", "junk");
    paths.push_back(W(m_dir / "in" / "bad.pdf"));
    // Set before the add, because the question about bad.pdf comes while the files are being
    // listed. Declining keeps the row, which gives the 26 files waited for below.
    m_answer = 0;
    AddAndWait(paths, 26);
    ClickOn(m_panel->Control(L"btnConvert"));
    EXPECT_EQ(m_panel->Workers().size(), 1u) << "one new worker per start";
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }));
    for (const auto& f : m_panel->Files()) {
        if (f->name == L"bad.pdf") {
            EXPECT_EQ(f->status, pcds_loadfail);
            continue;
        }
        EXPECT_EQ(f->status, pcds_success) << f->name;
        // With split as the default, each page gets a drawing of its own and the row keeps the
        // path of the first: p0.pdf gives "p0(第1页).dwg". It lies beside the source, as no location
        // was chosen.
        EXPECT_EQ(f->extra, W(m_dir / "in" / fs::path(f->name).stem()) + L"(第1页).dwg");
        EXPECT_TRUE(fs::exists(fs::path(WideToUtf8(f->extra)))) << f->name;
    }
    Settle();
    EXPECT_EQ(Row(0)->m_stState->GetText(), L"转换成功");

    // Drops the question about the unreadable file, so that the next comparison sees just the one
    // asked by the second start.
    m_questions.clear();
    m_answer = 1;
    ClickOn(m_panel->Control(L"btnConvert"));
    EXPECT_EQ(m_questions,
              std::vector<std::wstring>{L"转换已完成|所有文件已转换完成，是否要使用最新设置重新转换？"});
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }));
    for (const auto& f : m_panel->Files()) {
        if (f->status != pcds_loadfail) {
            // The names of the first run end in "(第1页).dwg", so they cannot match "(1).dwg" by
            // accident; a match proves that the second run wrote a new file. The damaged row is
            // left out because it has no result.
            EXPECT_NE(f->extra.find(L"(1).dwg"), std::wstring::npos) << "results never replace files";
        }
    }
}

// Clears the list directly after the start. All 20 files with 8 pages each would give 160 drawings
// if the cleared rows were still converted.
TEST_F(PdfPanelTest, ClearedFilesThatWaitAreNeverConverted) {
    ASSERT_NE(OpenPdf(), nullptr);
    std::vector<std::wstring> paths;
    for (int i = 0; i < 20; ++i) {
        paths.push_back(W(WritePdf(m_dir / "in" / ("p" + std::to_string(i) + ".pdf"), 8)));
    }
    AddAndWait(paths, 20);
    m_panel->OnConvertClicked();
    // Called straight after the start, with no messages pumped in between, so the worker has had
    // next to no time. The files are selected when they are listed, so clearing the selection
    // empties the list.
    m_panel->OnClearSelectedClicked();
    EXPECT_TRUE(m_panel->Files().empty());
    ASSERT_TRUE(WaitFor([&] { return m_panel->Workers().empty(); }));
    int drawings = 0;
    for (const auto& e : fs::directory_iterator(m_dir / "in")) {
        drawings += e.path().extension() == ".dwg" ? 1 : 0;
    }
    // At most the file the worker had already taken up is written.
    EXPECT_LE(drawings, 8);
}

// Pages 2 to 3 of a document of 5 give two drawings that carry the page numbers of the source, not
// a count from 1. Page 4 is looked for to show that the range ends where it should.
TEST_F(PdfPanelTest, SplitRangeInTheRowGivesThosePages) {
    ASSERT_NE(OpenPdf(), nullptr);
    AddAndWait({W(WritePdf(m_dir / "in" / "doc.pdf", 5))}, 1);
    StorePageOf(m_panel->Files()[0]->firstPage, 2);
    StorePageOf(m_panel->Files()[0]->lastPage, 3);
    Choose(m_panel->DstPathBox(), kDstDesktop);
    m_panel->OnConvertClicked();
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }));
    const fs::path desk = m_dir / "desktop";
    // Built from UTF-8 characters through u8string, so the path does not depend on how the
    // compiler encodes ordinary literals.
    EXPECT_TRUE(fs::exists(desk / fs::path(std::u8string(u8"doc(第2页).dwg"))));
    EXPECT_TRUE(fs::exists(desk / fs::path(std::u8string(u8"doc(第3页).dwg"))));
    EXPECT_FALSE(fs::exists(desk / fs::path(std::u8string(u8"doc(第4页).dwg"))));
}

// Each scale gets a window of its own. The list holds a long name, a short name and an unreadable
// file, so the picture shows the different kinds of row.
TEST_F(PdfPanelTest, PicturesAt100And150) {
    for (int percent : {100, 150}) {
        SCOPED_TRACE(percent);
        ASSERT_NE(OpenPdf(percent), nullptr);
        WriteText(m_dir / "broken.pdf", "junk");
        // Keeps the unreadable row in the list; with the default answer it would be cleared before
        // the picture is taken.
        m_answer = 0;
        AddAndWait({W(WritePdf(m_dir / "总平面图_第一版.pdf", 12)), W(WritePdf(m_dir / "b.pdf", 3)),
                    W(m_dir / "broken.pdf")},
                   3);
        ExpectGolden("frompdf_panel_" + std::to_string(percent));
        m_window->DestroyWindow();
        m_window = nullptr;
        // The panel was destroyed with the window, so the pointer is dropped too.
        m_panel = nullptr;
    }
}

// T3.

fs::path WriteDrawing(const fs::path& path) {
    fs::create_directories(path.parent_path());
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr ms =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
    OdDbLinePtr line = OdDbLine::createObject();
    // Just the end point is set, so the drawing is one diagonal to (10, 10) with extents as wide
    // as they are high. The picture tests depend on that when they expect width and height to be
    // equal.
    line->setEndPoint(OdGePoint3d(10, 10, 0));
    ms->appendOdDbEntity(line.get());
    // An EXPECT rather than an ASSERT, because gtest's ASSERT macros need a function that returns
    // void. The path comes back even if the write failed, with the failure recorded.
    EXPECT_EQ(db->writeFile(OdString(W(path).c_str()), OdDb::kDwg, OdDb::vAC32), eOk);
    return path;
}

// Same plan as the PDF fixture, for a panel that lists drawings at once and keeps its workers
// under Threaders.
class T3PanelTest : public PanelTest {
protected:
    CTZCadToT3Panel* OpenT3(int percent = 100) {
        m_panel = Open<CTZCadToT3Panel>("CTZCadToT3Panel", percent);
        return m_panel;
    }
    // Failed rows count as finished as well as successful ones, since the tests mix damaged
    // drawings into their batches.
    bool AllDone() {
        const auto& files = m_panel->Files();
        return m_panel->Threaders().empty() &&
               std::all_of(files.begin(), files.end(),
                           [](const TPCDocFileInfoPtr& f) { return f->nState >= 2; });
    }
    CTZCadToT3Panel* m_panel = nullptr;
};

// The dialog is answered with a DXF file. The panel leaves it out without a notice, as the add by
// button has nothing usable to list.
TEST_F(T3PanelTest, TargetIsT3AndOnlyDwgFilesAreTaken) {
    ASSERT_NE(OpenT3(), nullptr);
    ASSERT_NE(m_panel->TargetBox(), nullptr);
    EXPECT_EQ(m_panel->TargetBox()->GetText(), L"T3");
    EXPECT_EQ(m_panel->TargetBox()->Strings().size(), 1u);
    WriteText(m_dir / "a.dxf", "x");
    np::win::TFileDialogAnswer answer;
    answer.ok = true;
    answer.folder = W(m_dir);
    answer.names = {L"a.dxf"};
    // Queued before the click, because the click opens the dialog and the dialog takes its answer
    // from the queue.
    np::win::PushScriptedFileDialogAnswer(answer);
    ClickOn(m_panel->Control(L"btnAddDoc1"));
    EXPECT_TRUE(m_panel->Files().empty());
    EXPECT_TRUE(m_messages.empty());
}

// Two good drawings and one damaged one are converted twice to the desktop. The test follows the
// usage events, the copies' names and the fate of the failed row.
TEST_F(T3PanelTest, OneEventPerStartNumberedCopiesOnTheDesktopAndFailedRowsRedone) {
    ASSERT_NE(OpenT3(), nullptr);
    const fs::path a = WriteDrawing(m_dir / "in" / "a.dwg");
    const fs::path b = WriteDrawing(m_dir / "in" / "b.dwg");
    // The text begins like a drawing of this version, and the name has the right ending, so the
    // file gets into the list and fails when it is converted.
    WriteText(m_dir / "in" / "junk.dwg", "AC1032 nothing");
    m_panel->AddFiles({W(a), W(b), W(m_dir / "in" / "junk.dwg")}, true);
    Choose(m_panel->DstPathBox(), kDstDesktop);
    // Taking the events empties the record, so the comparison below sees just what the start
    // reports.
    TakeReportedEvents();
    ClickOn(m_panel->Control(L"btnConvert"));
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }));
    // Three files, one event: it is reported per start and not per file.
    EXPECT_EQ(TakeReportedEvents(), std::vector<std::wstring>{L"cad_cvt_version|none|"});
    const fs::path desk = m_dir / "desktop";
    // Compared inside EXPECT_TRUE so that a difference does not print two whole drawings into the
    // log.
    EXPECT_TRUE(Slurp(desk / "a_t3.dwg") == Slurp(a));
    EXPECT_TRUE(Slurp(desk / "b_t3.dwg") == Slurp(b));
    EXPECT_EQ(m_panel->Files()[2]->nState, pcds_fail);
    EXPECT_FALSE(fs::exists(desk / "junk_t3.dwg"));

    // Again, after the question: every row, the failed one too, and numbered names.
    ClickOn(m_panel->Control(L"btnConvert"));
    EXPECT_EQ(m_questions.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }));
    // The result path is the folder joined with a backslash. The number is added because a_t3.dwg
    // from the first run is still there.
    EXPECT_EQ(m_panel->Files()[0]->strOutputPath, W(desk) + L"\\a_t3(1).dwg");
    EXPECT_TRUE(Slurp(desk / "b_t3(1).dwg") == Slurp(b));
    // The second run takes the failed row up again, and it fails again in the same way.
    EXPECT_EQ(m_panel->Files()[2]->nState, pcds_fail);
    EXPECT_EQ(TakeReportedEvents().size(), 1u);
}

// A larger drawing than the one-line samples. With no location chosen, the copy is written beside
// the source with _t3 added to its name.
TEST_F(T3PanelTest, ExampleDrawingCopyIsByteIdentical) {
    NEED_DRAWINGS();
    ASSERT_NE(OpenT3(), nullptr);
    const fs::path src = Copy("example_2018.dwg", m_dir / "in" / "example_2018.dwg");
    m_panel->AddFiles({W(src)}, true);
    m_panel->OnConvertClicked();
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }));
    EXPECT_EQ(m_panel->Files()[0]->nState, pcds_success);
    EXPECT_TRUE(Slurp(m_dir / "in" / "example_2018_t3.dwg") == Slurp(src));
}

TEST_F(T3PanelTest, PicturesAt100And150) {
    for (int percent : {100, 150}) {
        SCOPED_TRACE(percent);
        ASSERT_NE(OpenT3(percent), nullptr);
        m_panel->AddFiles({W(WriteDrawing(m_dir / "建筑平面图.dwg")), W(WriteDrawing(m_dir / "b.dwg"))},
                          true);
        ExpectGolden("tot3_panel_" + std::to_string(percent));
        m_window->DestroyWindow();
        m_window = nullptr;
        m_panel = nullptr;
    }
}

// Format conversion and DXF to DWG.

// A shell command's standard output and error.
std::string CommandOutput(const std::string& command) {
    // Standard error is joined to the output, so a script that breaks shows its message in the
    // value a test compares. The exit status is not returned. If the command cannot be started the
    // result is empty.
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[256];
        // A line longer than the buffer arrives in pieces of up to 255 characters, which the
        // appending puts back together.
        while (fgets(buffer, sizeof buffer, pipe)) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

// What an independent reader makes of an output: a Python script run on it, its standard output.
std::string RunPython(const char* script, const fs::path& file) {
    // The script stands between single quotes on the shell line, so neither it nor the path may
    // contain one; the scripts below use double quotes throughout. The file reaches the script as
    // sys.argv[1].
    return CommandOutput("/usr/bin/python3 -c '" + std::string(script) + "' '" + file.string() + "'");
}

// The model space's entity types, one a line, sorted.
constexpr char kEzdxfTypes[] =
    "import sys, ezdxf\n"
    "print(\"\\n\".join(sorted(e.dxftype() for e in ezdxf.readfile(sys.argv[1]).modelspace())))";
// How many drawn shapes (paths, lines, polylines, polygons) the SVG holds.
constexpr char kSvgShapes[] =
    "import sys, xml.etree.ElementTree as et\n"
    "kinds = (\"path\", \"line\", \"polyline\", \"polygon\")\n"
    "print(sum(1 for e in et.parse(sys.argv[1]).iter() if e.tag.rsplit(\"}\", 1)[-1] in kinds))";

// The model-space entities our DWF importer reads back from a DWF file (-1 when it fails).
int ImportedDwfEntities(const fs::path& file) {
    // The import goes into a new database, so the entities counted afterwards are those that came
    // from the DWF.
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDwfImportPtr importer = OdDwfImport::createObject();
    OdRxDictionary* props = importer->properties();
    props->putAt(L"Database", db.get());
    props->putAt(L"DwfPath", OdRxVariantValue(OdString::fromUtf8(file.string())));
    props->putAt(L"LayoutNumber", OdRxVariantValue(std::int32_t(-1)));
    props->putAt(L"ImportW3d", OdRxVariantValue(false));
    if (importer->import() != OdDwfImport::success) {
        // Kept apart from 0, which means a DWF that was read but gave no entities. A test that
        // asks for at least one fails in both cases, and the printed value tells which it was.
        return -1;
    }
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    return static_cast<int>(ms->entityIds().size());
}

// Shared by the panels whose rows and workers have the same interface. The aliases below give each
// instance the plain name that TEST_F needs.
template <class T>
class NormalPanelTest : public PanelTest {
protected:
    T* OpenPanel(const char* cls) {
        m_panel = Open<T>(cls);
        return m_panel;
    }
    // Converts the listed files (again, after the question, when all are done) and waits for the end.
    void ConvertAndWait() {
        // Starts a run and waits for both signs of its end: no worker left, and each row in a
        // final state, failed ones included. On a repeated run the panel asks first, and the
        // default m_answer agrees.
        m_panel->OnConvertClicked();
        ASSERT_TRUE(WaitFor([&] {
            const auto& files = m_panel->Files();
            return m_panel->Threaders().empty() &&
                   std::all_of(files.begin(), files.end(),
                               [](const TPCDocFileInfoPtr& f) { return f->nState >= 2; });
        }));
    }
    T* m_panel = nullptr;
};

using FmtPanelTest = NormalPanelTest<CCadConvertFmtPanel>;
using FromDxfPanelTest = NormalPanelTest<CCadFromDxfPanel>;

// The first run writes a.dxf. The table then runs all four formats on the same file, so both DXF
// forms meet a taken name and become a(1).dxf and a(2).dxf, while a.dwf and a.svg are still free.
TEST_F(FmtPanelTest, EachFormatWritesItsFileWithItsMarkAndNumbersTakenNames) {
    ASSERT_NE(OpenPanel("CCadConvertFmtPanel"), nullptr);
    ASSERT_NE(m_panel->FormatBox(), nullptr);
    EXPECT_EQ(m_panel->FormatBox()->GetText(), L"DXF(ASCII)格式(*.dxf)");
    EXPECT_EQ(m_panel->FormatBox()->Strings().size(), 4u);
    const fs::path a = WriteDrawing(m_dir / "in" / "a.dwg");
    m_panel->AddFiles({W(a)}, true);
    TakeReportedEvents();
    ConvertAndWait();
    EXPECT_EQ(TakeReportedEvents(), std::vector<std::wstring>{L"cad_cvt_fmt|none|"});
    EXPECT_EQ(m_panel->Threaders().size(), 0u);
    const struct {
        const wchar_t* format;
        const char* output;
        const char* mark;  // what the file holds near its start
    } cases[] = {
        {L"DXF(ASCII)格式(*.dxf)", "a(1).dxf", "SECTION"},
        {L"DXF(BINARY)格式(*.dxf)", "a(2).dxf", "AutoCAD Binary DXF"},
        {L"DWF格式(*.dwf)", "a.dwf", "(DWF V"},
        {L"SVG格式(*.svg)", "a.svg", "<svg"},
    };
    EXPECT_TRUE(fs::exists(m_dir / "in" / "a.dxf")) << "a fresh panel writes text DXF";
    EXPECT_EQ(Slurp(m_dir / "in" / "a.dxf").substr(0, 64).find("SECTION") != std::string::npos, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // Set without firing the change event; the panel reads the box when the conversion starts.
        m_panel->FormatBox()->SetText(c.format);
        // Emptied for each format, since the file is finished each time and each restart asks
        // exactly once.
        m_questions.clear();
        ConvertAndWait();
        EXPECT_EQ(m_questions.size(), 1u);
        EXPECT_EQ(m_panel->Files()[0]->strOutputPath, W(m_dir / "in" / c.output));
        const std::string head = Slurp(m_dir / "in" / c.output).substr(0, 400);
        EXPECT_NE(head.find(c.mark), std::string::npos);
    }
    // Read by programs of their own: ezdxf for both DXF forms, an XML reader for the SVG (the line is
    // drawn), our DWF importer for the DWF (the line comes back).
    for (const char* name : {"a(1).dxf", "a(2).dxf"}) {
        // One LINE with its line end is the entire output expected. An error text from Python
        // would make the comparison fail as well, because standard error is part of the result.
        EXPECT_EQ(RunPython(kEzdxfTypes, m_dir / "in" / name), "LINE\n") << name;
    }
    // The leading "0" keeps std::stoi from throwing when the script printed no number: "1" becomes
    // "01" and counts as 1, an error text becomes 0 and fails the check with its value.
    EXPECT_GE(std::stoi("0" + RunPython(kSvgShapes, m_dir / "in" / "a.svg")), 1) << "the SVG draws the line";
    EXPECT_GE(ImportedDwfEntities(m_dir / "in" / "a.dwf"), 1);
    // Both DXF forms read back by our reader.
    for (const char* name : {"a(1).dxf", "a(2).dxf"}) {
        // Declared before the database, so it is destroyed after it and the database never
        // outlives the services that read it.
        CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
        OdDbDatabasePtr db = services->readFile(OdString(W(m_dir / "in" / name).c_str()));
        ASSERT_FALSE(db.isNull()) << name;
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
        EXPECT_EQ(ms->entityIds().size(), 1u) << name;
    }
}

// Converting a DXF to DXF beside the source would give the source's own name. The name is taken,
// so the result is a(1).dxf, and a(2).dxf on the next run. The damaged drawing must not leave a
// file behind.
TEST_F(FmtPanelTest, DxfSourceNeverReplacesItselfAndUnreadableLeavesNothing) {
    ASSERT_NE(OpenPanel("CCadConvertFmtPanel"), nullptr);
    const fs::path dxf = m_dir / "in" / "a.dxf";
    fs::create_directories(dxf.parent_path());
    ASSERT_EQ(SaveCadFileAs(W(WriteDrawing(m_dir / "src" / "a.dwg")), W(dxf), 33, 1, nullptr), 1);
    // The bytes are kept before the run, so that the source can be compared with them afterwards.
    const std::string before = Slurp(dxf);
    WriteText(m_dir / "in" / "junk.dwg", "AC1032 nothing");
    m_panel->AddFiles({W(dxf), W(m_dir / "in" / "junk.dwg")}, true);
    ConvertAndWait();
    EXPECT_EQ(m_panel->Files()[0]->strOutputPath, W(m_dir / "in" / "a(1).dxf"));
    EXPECT_TRUE(Slurp(dxf) == before) << "the source is untouched";
    EXPECT_EQ(m_panel->Files()[1]->nState, pcds_fail);
    EXPECT_FALSE(fs::exists(m_dir / "in" / "junk.dxf"));
    ConvertAndWait();
    EXPECT_EQ(m_panel->Files()[0]->strOutputPath, W(m_dir / "in" / "a(2).dxf"));
}

TEST_F(FromDxfPanelTest, DxfBecomesNewestDwgBesideATakenName) {
    NEED_DRAWINGS();
    ASSERT_NE(OpenPanel("CCadFromDxfPanel"), nullptr);
    const fs::path r12 = Copy("example_r12.dxf", m_dir / "in" / "X.DXF");
    WriteText(m_dir / "in" / "X.dwg", "keep");
    WriteDrawing(m_dir / "in" / "a.dwg");
    EXPECT_EQ(m_panel->AddFiles({W(r12), W(m_dir / "in" / "a.dwg")}, true), 1) << "a DWG is skipped";
    EXPECT_TRUE(m_messages.empty());
    ConvertAndWait();
    EXPECT_EQ(m_panel->Files()[0]->nState, pcds_success);
    EXPECT_EQ(m_panel->Files()[0]->strOutputPath, W(m_dir / "in" / "X(1).dwg"));
    EXPECT_EQ(Slurp(m_dir / "in" / "X.dwg"), "keep");
    // The first six bytes of a DWG hold its version mark.
    EXPECT_EQ(Slurp(m_dir / "in" / "X(1).dwg").substr(0, 6), "AC1032");
}

TEST_F(FmtPanelTest, OneWorkerTakesEveryBatchInOrderEachWithTheFormatItStartedWith) {
    ASSERT_NE(OpenPanel("CCadConvertFmtPanel"), nullptr);
    std::vector<std::wstring> first, second;
    // Forty files keep the first batch busy long enough for the second one to be queued behind it.
    for (int i = 0; i < 40; ++i) {
        first.push_back(W(WriteDrawing(m_dir / "in" / ("f" + std::to_string(i) + ".dwg"))));
    }
    for (int i = 0; i < 3; ++i) {
        second.push_back(W(WriteDrawing(m_dir / "in" / ("s" + std::to_string(i) + ".dwg"))));
    }
    m_panel->FormatBox()->SetText(L"DWF格式(*.dwf)");
    m_panel->AddFiles(first, true);
    m_panel->OnConvertClicked();
    // Changed while the first batch runs: only the files of the next batch take it.
    m_panel->FormatBox()->SetText(L"SVG格式(*.svg)");
    m_panel->AddFiles(second, true);
    m_panel->OnConvertClicked();
    size_t mostWorkers = 0;
    std::set<std::uint64_t> workerIds;
    ASSERT_TRUE(WaitFor([&] {
        // Sampled at each check of the wait. The largest count shows whether two workers ever ran
        // side by side; the set of ids shows whether a second worker followed the first.
        mostWorkers = std::max(mostWorkers, m_panel->Threaders().size());
        for (const auto& [id, worker] : m_panel->Threaders()) {
            workerIds.insert(id);
        }
        const auto& files = m_panel->Files();
        return m_panel->Threaders().empty() &&
               std::all_of(files.begin(), files.end(),
                           [](const TPCDocFileInfoPtr& f) { return f->nState >= 2; });
    }));
    EXPECT_EQ(mostWorkers, 1u);
    EXPECT_EQ(workerIds.size(), 1u) << "the second batch joins the running worker's queue";
    ASSERT_EQ(m_panel->Files().size(), 43u);
    for (size_t i = 0; i < 43; ++i) {
        const auto& f = m_panel->Files()[i];
        EXPECT_EQ(f->nState, pcds_success) << i;
        // The last four characters, which is the length of both endings. Rows 0 to 39 belong to
        // the first batch and rows 40 to 42 to the second.
        const std::wstring ext = f->strOutputPath.substr(f->strOutputPath.size() - 4);
        EXPECT_EQ(ext, i < 40 ? L".dwf" : L".svg") << i;
    }
    // One after another in queue order: each output is no older than the one queued before it.
    for (size_t i = 1; i < 43; ++i) {
        const auto previous = fs::last_write_time(np::PosixPath(m_panel->Files()[i - 1]->strOutputPath));
        const auto current = fs::last_write_time(np::PosixPath(m_panel->Files()[i]->strOutputPath));
        // Equal times are allowed, because two small files can be written within one step of the
        // file system's clock.
        EXPECT_LE(previous, current) << i;
    }
    // One row converted again takes the format the box shows now.
    m_panel->FormatBox()->SetText(L"DXF(BINARY)格式(*.dxf)");
    // Converts row 0 by itself. Its name f0.dxf is free, since its earlier result was f0.dwf.
    m_panel->OnDocListItemEvent(0, pcdle_convert);
    ASSERT_TRUE(WaitFor([&] { return m_panel->Threaders().empty() && m_panel->Files()[0]->nState >= 2; }));
    EXPECT_EQ(m_panel->Files()[0]->strOutputPath, W(m_dir / "in" / "f0.dxf"));
    // Eighteen is the length of the mark it is compared with.
    EXPECT_EQ(Slurp(m_dir / "in" / "f0.dxf").substr(0, 18), "AutoCAD Binary DXF");
}

// Two openings of the panel: the format goes back to text DXF, while the folder chosen with the
// button comes back from the stored configuration.
TEST_F(FmtPanelTest, EveryOpeningStartsAtTextDxfWhileTheLocationIsRemembered) {
    fs::create_directories(m_dir / "out");
    CPCConfigMgr::GetInstance()->cvtfmtdstpath.clear();
    ASSERT_NE(OpenPanel("CCadConvertFmtPanel"), nullptr);
    m_panel->FormatBox()->SetText(L"SVG格式(*.svg)");
    np::win::TFileDialogAnswer answer;
    answer.ok = true;
    answer.folder = W(m_dir / "out");
    np::win::PushScriptedFileDialogAnswer(answer);
    ClickOn(m_panel->Control(L"btnChgDstPath"));
    m_window->DestroyWindow();
    m_window = nullptr;
    // The value in memory is emptied before loading, so the folder found afterwards can come from
    // nowhere but the saved configuration.
    CPCConfigMgr::GetInstance()->cvtfmtdstpath.clear();
    CPCConfigMgr::GetInstance()->Load();
    EXPECT_EQ(CPCConfigMgr::GetInstance()->cvtfmtdstpath, W(m_dir / "out"));
    ASSERT_NE(OpenPanel("CCadConvertFmtPanel"), nullptr);
    EXPECT_EQ(m_panel->FormatBox()->GetText(), L"DXF(ASCII)格式(*.dxf)");
    EXPECT_EQ(m_panel->DstPathBox()->GetText(), W(m_dir / "out"));
    // SetUp does not clear this location, and the singleton would carry it into the next test,
    // where results are expected beside their sources.
    CPCConfigMgr::GetInstance()->cvtfmtdstpath.clear();
}

// Compares a converted drawing with its source by counting entities per class, then saves the
// result as DXF and lets ezdxf count them again. A damaged DXF runs along in the same batch.
TEST_F(FromDxfPanelTest, DrawingReadsBackWithTheSourcesEntitiesAndItsDxfSaveLoadsInEzdxf) {
    NEED_DRAWINGS();
    CPCConfigMgr::GetInstance()->fromdxfdstpath.clear();
    ASSERT_NE(OpenPanel("CCadFromDxfPanel"), nullptr);
    const fs::path src = Copy("example_2018.dxf", m_dir / "in" / "example_2018.dxf");
    // Group code 10 of a LINE must be followed by a coordinate; here it is followed by words, so
    // reading fails inside the entity and not at the first line.
    WriteText(m_dir / "in" / "broken.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nnot a number");
    m_panel->AddFiles({W(src), W(m_dir / "in" / "broken.dxf")}, true);
    ConvertAndWait();
    ASSERT_EQ(m_panel->Files()[0]->nState, pcds_success);
    EXPECT_EQ(m_panel->Files()[1]->nState, pcds_fail);
    EXPECT_FALSE(fs::exists(m_dir / "in" / "broken.dwg")) << "a damaged DXF leaves no DWG";
    const fs::path dwg = m_dir / "in" / "example_2018.dwg";
    EXPECT_EQ(Slurp(dwg).substr(0, 6), "AC1032");
    // Counts the model-space entities by class name. Two drawings compare equal when they hold the
    // same classes in the same numbers; positions and other properties are not looked at.
    auto census = [](const fs::path& path) {
        std::map<std::string, int> counts;
        CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
        OdDbDatabasePtr db = services->readFile(OdString(W(path).c_str()));
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
        for (const auto& id : ms->entityIds()) {
            ++counts[id.openObject()->isA()->name().toUtf8()];
        }
        return counts;
    };
    const auto source = census(src);
    EXPECT_FALSE(source.empty());
    EXPECT_EQ(census(dwg), source);
    const fs::path again = m_dir / "check" / "again.dxf";
    fs::create_directories(again.parent_path());
    ASSERT_EQ(SaveCadFileAs(W(dwg), W(again), 33, 1, nullptr), 1);
    int total = 0;
    // The script prints one line per entity, so the line ends in its output must add up to this
    // total: two lines and a circle, for example, give 3.
    for (const auto& [cls, n] : source) {
        total += n;
    }
    const std::string types = RunPython(kEzdxfTypes, again);
    EXPECT_EQ(static_cast<int>(std::count(types.begin(), types.end(), '\n')), total) << types.substr(0, 300);
}

// The open dialog's filters, first one chosen: all drawings, DWG, DXF for the format and version panels; DXF
// alone for the DXF to DWG panel, which takes X.DXF and leaves a DWG picked in the dialog out without a word.
TEST_F(PanelTest, OpenDialogOffersEachPanelsFilters) {
    using Filters = std::vector<std::pair<std::wstring, std::wstring>>;
    // The dialog answers the same two names for each panel, X.DXF and a.dwg. The last column says
    // how many stay: 2 where both kinds are accepted, 1 where just DXF is. The files hold a single
    // letter, as listing them does not read them as drawings.
    const struct {
        const char* panel;
        Filters filters;
        size_t taken;
    } cases[] = {
        {"CCadConvertFmtPanel",
         {{L"所有支持的CAD文件(*.dwg;*.dxf)", L"*.dwg;*.dxf"},
          {L"DWG文件(*.dwg)", L"*.dwg"},
          {L"DXF文件(*.dxf)", L"*.dxf"}},
         2},
        {"CCadFromDxfPanel", {{L"DXF文件(*.dxf)", L"*.dxf"}}, 1},
        {"CCadChgVersionPanel",
         {{L"所有支持的CAD文件(*.dwg;*.dxf)", L"*.dwg;*.dxf"},
          {L"DWG文件(*.dwg)", L"*.dwg"},
          {L"DXF文件(*.dxf)", L"*.dxf"}},
         2},
    };
    fs::create_directories(m_dir / "in");
    WriteText(m_dir / "in" / "X.DXF", "x");
    WriteText(m_dir / "in" / "a.dwg", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        // Opened through the common base class, so one loop can serve panels of three different
        // classes.
        auto* panel = Open<CCadConvertPanelBase>(c.panel);
        ASSERT_NE(panel, nullptr);
        np::win::TFileDialogAnswer answer;
        answer.ok = true;
        answer.folder = W(m_dir / "in");
        answer.names = {L"X.DXF", L"a.dwg"};
        np::win::PushScriptedFileDialogAnswer(answer);
        ClickOn(panel->Control(L"btnAddDoc1"));
        const auto requests = np::win::TakeAnsweredFileDialogRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].filters, c.filters);
        // Filters are counted from 1, as in the Windows file dialog, so this is the first entry of
        // the list.
        EXPECT_EQ(requests[0].filterIndex, 1);
        EXPECT_EQ(panel->Files().size(), c.taken);
        EXPECT_TRUE(m_messages.empty());
        m_window->DestroyWindow();
        m_window = nullptr;
    }
}

TEST_F(FmtPanelTest, PicturesAt100And150) {
    for (int percent : {100, 150}) {
        SCOPED_TRACE(percent);
        // Open is called directly because OpenPanel has no scale argument, and m_panel is then set
        // by hand.
        m_panel = Open<CCadConvertFmtPanel>("CCadConvertFmtPanel", percent);
        ASSERT_NE(m_panel, nullptr);
        m_panel->AddFiles({W(WriteDrawing(m_dir / "总平面图.dwg"))}, true);
        ExpectGolden("convertfmt_panel_" + std::to_string(percent));
        // The open format box: its list alone, every entry whole.
        ASSERT_EQ(m_panel->FormatBox()->OnClick(), S_OK);
        Settle();
        CXComboBoxList* list = m_panel->FormatBox()->DropList();
        ASSERT_TRUE(list && list->m_hWnd && IsWindowVisible(list->m_hWnd));
        ASSERT_EQ(list->Rows().size(), 4u);
        np::ui::testing::ExpectWindowGoldenPicture(
            list->m_hWnd,
            fs::path(NP_SOURCE_DIR) / "converter" / "tests" / "golden" /
                ("convertfmt_formatlist_" + std::to_string(percent) + ".png"),
            "convertfmt_formatlist_" + std::to_string(percent));
        m_window->DestroyWindow();
        m_window = nullptr;
        // The second panel gets a new host after the first window is gone, at the same scale, and
        // is pictured with an empty list.
        ASSERT_NE(Open<CCadFromDxfPanel>("CCadFromDxfPanel", percent), nullptr);
        ExpectGolden("fromdxf_panel_" + std::to_string(percent));
        m_window->DestroyWindow();
        m_window = nullptr;
    }
}


// Drawing to image and drawing to PDF.

// Format and size of a picture as PIL reads it ("PNG 1440 1440"), or its error.
constexpr char kPilFacts[] =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1]); im.load(); print(im.format, im.size[0], im.size[1])";
// The page size in points of a PDF as pdfinfo reports it, and its page count ("595 x 842 1").
constexpr char kPdfFacts[] =
    "import sys, subprocess, re\n"
    "out = subprocess.run([\"pdfinfo\", sys.argv[1]], capture_output=True, text=True).stdout\n"
    "size = re.search(r\"Page size:\\s+([\\d.]+) x ([\\d.]+)\", out)\n"
    "pages = re.search(r\"Pages:\\s+(\\d+)\", out)\n"
    "print(round(float(size.group(1))), \"x\", round(float(size.group(2))), pages.group(1)) if size and pages "
    "else print(\"unreadable\", out)";

// How closely a picture, or the first page of a PDF rendered by pdftoppm, draws what the kit's own renderer
// draws of the drawing at the same size (the share of ink near ink of the other picture, 0 to 1). argv:
// picture or PDF, drawing, work folder.
std::string MatchesKitScript() {
    // The script brings both sides to the same pixel size before comparing: a PDF is first
    // rendered to a PNG at 60 dpi, a picture is taken as it is, and the kit's tool then draws the
    // drawing at exactly that width and height. The work folder must exist already, since both
    // intermediate pictures are written there.
    return std::string("import sys, subprocess\n"
                       "sys.path[:0] = [\"") + NP_SOURCE_DIR + "/scripts\", \"" + NP_SOURCE_DIR +
           "/converter/tests\"]\n"
           "from panel_try import ink, ink_match\n"
           "shown, dwg, work = sys.argv[1], sys.argv[2], sys.argv[3]\n"
           "page = work + \"/page.png\"\n"
           "if shown.endswith(\".pdf\"):\n"
           "    subprocess.run([\"pdftoppm\", \"-png\", \"-r\", \"60\", \"-singlefile\", shown, work + \"/page\"], "
           "check=True)\n"
           "else:\n"
           "    page = shown\n"
           "from PIL import Image\n"
           "w, h = Image.open(page).size\n"
           "subprocess.run([\"" NP_KIT_RENDER_TOOL "\", dwg, work + \"/kit.png\", str(w), str(h), \"--white\"], "
           "check=True, capture_output=True)\n"
           "print(round(ink_match(ink(page, colours=True), ink(work + \"/kit.png\", colours=True)), 3))";
}

std::string RunPythonArgs(const std::string& script, const std::vector<std::string>& args) {
    // The script is written to a file instead of the command line, so it may contain any quotes.
    // The process id in the name keeps test programs that run at the same time apart. The
    // arguments still go through the shell in single quotes and may not contain one.
    const fs::path file = fs::temp_directory_path() / ("np-cvt-script-" + std::to_string(::getpid()) + ".py");
    WriteText(file, script);
    std::string command = "/usr/bin/python3 '" + file.string() + "'";
    for (const std::string& a : args) {
        command += " '" + a + "'";
    }
    const std::string out = CommandOutput(command);
    // The command has ended by now, because CommandOutput reads to the end and closes the pipe
    // before it returns.
    fs::remove(file);
    return out;
}

// The settings windows stand-ins: each records the paths it was given, applies an edit to the record
// and answers as its close would.
class ExportPanelTest : public PanelTest {
protected:
    void TearDown() override {
        // The runners installed by the tests hold a pointer to the fixture, so they are taken out
        // before it goes away.
        SetExportCfgWindowRunners({});
        PanelTest::TearDown();
    }
    template <class T>
    T* OpenExport(const char* cls, int percent = 100) {
        // SetUp does not clear these two locations. They are emptied before the panel is opened,
        // so that it starts without a remembered folder and writes beside the sources.
        CPCConfigMgr::GetInstance()->toimgdstpath.clear();
        CPCConfigMgr::GetInstance()->topdfdstpath.clear();
        return Open<T>(cls, percent);
    }
    // The panel is passed in through its base class, so the image and the PDF tests share this
    // wait.
    void ConvertAndWait(CCadConvertPanelBase* panel) {
        panel->OnConvertClicked();
        ASSERT_TRUE(WaitFor([&] {
            const auto& files = panel->Files();
            return panel->Threaders().empty() &&
                   std::all_of(files.begin(), files.end(), [](const TPCDocFileInfoPtr& f) { return f->nState >= 2; });
        }));
    }
    // One entry per opened settings window, with the files it was given. An empty list proves that
    // no window opened.
    std::vector<std::vector<std::wstring>> m_windowPaths;
};

// Converts one square drawing to all seven formats. The endings differ, so no name is taken and no
// result is numbered. PIL reads the raster files; the metafile is checked by its header bytes.
TEST_F(ExportPanelTest, EachImageFormatWritesItsFileThatAnotherProgramReads) {
    auto* panel = OpenExport<CCadToImgPanel>("CCadToImgPanel");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->FormatBox(), nullptr);
    EXPECT_EQ(panel->FormatBox()->GetText(), L"JPEG格式(*.jpg)");
    EXPECT_EQ(panel->FormatBox()->Strings().size(), 7u);
    ASSERT_NE(panel->Control(L"btnSetAndPreview"), nullptr);
    EXPECT_TRUE(panel->Control(L"btnSetAndPreview")->IsVisible());
    panel->AddFiles({W(WriteDrawing(m_dir / "in" / "a.dwg"))}, true);
    const struct {
        const wchar_t* format;
        const char* output;
        const char* pil;  // PIL's format name; null: not a raster file
    } cases[] = {
        {L"JPEG格式(*.jpg)", "a.jpg", "JPEG"}, {L"PNG格式(*.png)", "a.png", "PNG"},
        {L"GIF格式(*.gif)", "a.gif", "GIF"},   {L"BMP格式(*.bmp)", "a.bmp", "BMP"},
        {L"EMF格式(*.emf)", "a.emf", nullptr}, {L"TIFF格式(*.tif;*.tiff)", "a.tif", "TIFF"},
        {L"TGA格式(*.tga)", "a.tga", "TGA"},
    };
    // From the second format on the file is already finished, so each further start asks and needs
    // this agreement.
    m_answer = 1;
    TakeReportedEvents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        panel->FormatBox()->SetText(c.format);
        ConvertAndWait(panel);
        ASSERT_EQ(panel->Files()[0]->nState, pcds_success);
        EXPECT_EQ(panel->Files()[0]->strOutputPath, W(m_dir / "in" / c.output));
        if (c.pil) {
            // A good answer reads like "PNG 1440 1440" and is split into its three parts. An error
            // text gives another first word and fails the comparison of formats.
            std::istringstream facts(RunPython(kPilFacts, m_dir / "in" / c.output));
            std::string format;
            long w = 0, h = 0;
            facts >> format >> w >> h;
            EXPECT_EQ(format, c.pil);
            // The normal quality's budget of 1920 x 1080 pixels, at the drawing's square proportions.
            EXPECT_LE(w * h, 1920L * 1080L);
            EXPECT_GE(w * h, 1920L * 1080L * 9 / 10);
            EXPECT_LE(std::abs(w - h), 2);
        } else {
            // An enhanced metafile: the header record, and its signature at byte 40.
            const std::string head = Slurp(m_dir / "in" / c.output).substr(0, 44);
            // Checked with an ASSERT because substr throws when its start lies beyond the end of a
            // short file.
            ASSERT_EQ(head.size(), 44u);
            // The length is given explicitly, since the text contains zero bytes and would
            // otherwise end after its first character.
            EXPECT_EQ(head.substr(0, 4), std::string("\x01\0\0\0", 4));
            EXPECT_EQ(head.substr(40, 4), " EMF");
        }
    }
    EXPECT_FALSE(fs::exists(m_dir / "in" / "a.tiff")) << "TIFF is always written as .tif";
    const auto events = TakeReportedEvents();
    // One event for each of the seven starts.
    ASSERT_EQ(events.size(), std::size(cases));
    EXPECT_EQ(events[0], L"export_img|none|");
}

// A DWG and a DXF of the same stem want the same picture name. The first row gets plan.png and the
// second plan(1).png; a second run continues with (2) and (3) in the same order.
TEST_F(ExportPanelTest, SameNamesAreNumberedInListOrderAndTheBoxNotTheRecordDecidesTheFormat) {
    auto* panel = OpenExport<CCadToImgPanel>("CCadToImgPanel");
    ASSERT_NE(panel, nullptr);
    const fs::path dwg = WriteDrawing(m_dir / "in" / "plan.dwg");
    const fs::path dxf = m_dir / "in" / "plan.dxf";
    ASSERT_EQ(SaveCadFileAs(W(dwg), W(dxf), 33, 1, nullptr), 1);
    panel->AddFiles({W(dwg), W(dxf)}, true);
    // Listing them again warns and adds nothing.
    EXPECT_EQ(panel->AddFiles({W(dwg)}, true), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].text.find(L"plan.dwg"), std::wstring::npos);
    // The record's own format stays jpg throughout, while the box is set to PNG and decides what
    // is written.
    EXPECT_EQ(panel->ExportParam()->m_fileExt, L"jpg");
    panel->FormatBox()->SetText(L"PNG格式(*.png)");
    ConvertAndWait(panel);
    EXPECT_EQ(panel->ExportParam()->m_fileExt, L"jpg") << "the box's choice is not the record's";
    EXPECT_EQ(panel->Files()[0]->strOutputPath, W(m_dir / "in" / "plan.png"));
    EXPECT_EQ(panel->Files()[1]->strOutputPath, W(m_dir / "in" / "plan(1).png"));
    ConvertAndWait(panel);
    EXPECT_EQ(panel->Files()[0]->strOutputPath, W(m_dir / "in" / "plan(2).png"));
    EXPECT_EQ(panel->Files()[1]->strOutputPath, W(m_dir / "in" / "plan(3).png"));
    for (const char* name : {"plan.png", "plan(1).png", "plan(2).png", "plan(3).png"}) {
        EXPECT_EQ(RunPython(kPilFacts, m_dir / "in" / name).substr(0, 4), "PNG ") << name;
    }
}

// Each row plays one closing of the settings window. An answer of 1 carries the window's format
// over to the box if the box has such a row; an answer of 0 leaves the box alone. The quality goes
// into the record in both cases.
TEST_F(ExportPanelTest, SettingsWindowMovesTheBoxOnlyOnOkWhileItsEditsAlwaysApply) {
    auto* panel = OpenExport<CCadToImgPanel>("CCadToImgPanel");
    ASSERT_NE(panel, nullptr);
    const struct {
        const wchar_t* ext;  // what the window chooses
        int quality;
        int answer;
        const wchar_t* box;  // the box afterwards
    } cases[] = {
        {L"bmp", 0, 1, L"BMP格式(*.bmp)"},
        {L"PNG", 0, 1, L"PNG格式(*.png)"},  // any letter case
        {L"gif", 1, 0, L"PNG格式(*.png)"},  // closed with its close button
        {L"webp", 1, 1, L"PNG格式(*.png)"},  // no row: the box keeps its text
    };
    SetExportCfgWindowRunners({[this](HWND, const std::vector<std::wstring>& paths,
                                      const std::shared_ptr<TCad2ImgExportParam>&) {
                                   m_windowPaths.push_back(paths);
                                   return 0;
                               },
                               {}});
    // With no files the window does not open.
    ClickOn(panel->Control(L"btnSetAndPreview"));
    EXPECT_TRUE(m_windowPaths.empty());
    const fs::path a = WriteDrawing(m_dir / "in" / "a.dwg");
    const fs::path b = WriteDrawing(m_dir / "in" / "b.dwg");
    panel->AddFiles({W(a), W(b)}, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        // The row is captured by copy, because the runner stays installed after this pass of the
        // loop has ended.
        SetExportCfgWindowRunners({[this, c](HWND, const std::vector<std::wstring>& paths,
                                             const std::shared_ptr<TCad2ImgExportParam>& record) {
                                       m_windowPaths.push_back(paths);
                                       record->m_fileExt = c.ext;
                                       record->m_quality = c.quality;
                                       return c.answer;
                                   },
                                   {}});
        ClickOn(panel->Control(L"btnSetAndPreview"));
        // The box goes from BMP to PNG and then stays there: gif is not confirmed, and webp is
        // confirmed but has no entry in the box.
        EXPECT_EQ(panel->FormatBox()->GetText(), c.box);
        EXPECT_EQ(panel->ExportParam()->m_quality, c.quality);
    }
    // Four entries for four rows, so the click on the empty list really added none. The window
    // gets the listed files in their order.
    ASSERT_EQ(m_windowPaths.size(), std::size(cases));
    EXPECT_EQ(m_windowPaths[0], (std::vector<std::wstring>{W(a), W(b)}));
    // The quality chosen in a window closed without OK sizes the next batch: the 4K budget.
    ConvertAndWait(panel);
    std::istringstream facts(RunPython(kPilFacts, m_dir / "in" / "a.png"));
    std::string format;
    long w = 0, h = 0;
    facts >> format >> w >> h;
    EXPECT_EQ(format, "PNG");
    // Quality 1 was left in the record by the last two rows. Its budget is 4096 x 2160 = 8,847,360
    // pixels, more than four times the normal one, so the two ranges cannot be confused.
    EXPECT_GE(w * h, 4096L * 2160L * 9 / 10);
    EXPECT_LE(w * h, 4096L * 2160L);
}

// The settings are changed in place while the first batch is running. Its pictures must keep the
// normal size, which shows that a batch works with the values it started with.
TEST_F(ExportPanelTest, ABatchRendersWithTheSettingsItStartedWithAndLaterFilesJoinTheOneWorker) {
    auto* panel = OpenExport<CCadToImgPanel>("CCadToImgPanel");
    ASSERT_NE(panel, nullptr);
    panel->FormatBox()->SetText(L"PNG格式(*.png)");
    std::vector<std::wstring> first, second;
    for (int i = 0; i < 3; ++i) {
        first.push_back(W(WriteDrawing(m_dir / "in" / ("f" + std::to_string(i) + ".dwg"))));
        second.push_back(W(WriteDrawing(m_dir / "in" / ("s" + std::to_string(i) + ".dwg"))));
    }
    WriteText(m_dir / "in" / "junk.dwg", "AC1032 nothing");
    // Last of the first batch, so it becomes row 3, which is expected to fail without stopping the
    // rows after it.
    first.push_back(W(m_dir / "in" / "junk.dwg"));
    panel->AddFiles(first, true);
    panel->OnConvertClicked();
    ASSERT_EQ(panel->Threaders().size(), 1u);
    // Changed while the first batch runs: only the next batch renders at 4K.
    panel->ExportParam()->m_quality = 1;
    panel->AddFiles(second, true);
    panel->OnConvertClicked();
    EXPECT_EQ(panel->Threaders().size(), 1u) << "the second batch joins the running worker";
    ASSERT_TRUE(WaitFor([&] {
        const auto& files = panel->Files();
        return panel->Threaders().empty() &&
               std::all_of(files.begin(), files.end(), [](const TPCDocFileInfoPtr& f) { return f->nState >= 2; });
    }));
    EXPECT_EQ(panel->Files()[3]->nState, pcds_fail);
    EXPECT_FALSE(fs::exists(m_dir / "in" / "junk.png")) << "a failed row leaves no picture";
    for (int i = 0; i < 3; ++i) {
        // The files with f come from the first batch and those with s from the second, each
        // checked against the pixel budget that held when its batch was started.
        for (const auto& [prefix, budget] : {std::pair{"f", 1920L * 1080L}, std::pair{"s", 4096L * 2160L}}) {
            const fs::path png = m_dir / "in" / (prefix + std::to_string(i) + ".png");
            std::istringstream facts(RunPython(kPilFacts, png));
            std::string format;
            long w = 0, h = 0;
            facts >> format >> w >> h;
            EXPECT_GE(w * h, budget * 9 / 10) << png;
            EXPECT_LE(w * h, budget) << png;
        }
    }
}

// Two drawings of the same stem and a damaged one are written as PDF. The page size is then read
// back with pdfinfo, once for a landscape and once for a portrait setting.
TEST_F(ExportPanelTest, PdfPanelWritesOnePageOnTheRecordsPaperAndFailsUnreadableRows) {
    auto* panel = OpenExport<CCadToPdfPanel>("CCadToPdfPanel");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->FormatBox(), nullptr);
    EXPECT_EQ(panel->FormatBox()->GetText(), L"PDF格式(*.pdf)");
    EXPECT_EQ(panel->FormatBox()->Strings().size(), 1u);
    const fs::path dwg = WriteDrawing(m_dir / "in" / "plan.dwg");
    const fs::path dxf = m_dir / "in" / "plan.dxf";
    ASSERT_EQ(SaveCadFileAs(W(dwg), W(dxf), 33, 1, nullptr), 1);
    WriteText(m_dir / "in" / "junk.dwg", "AC1032 nothing");
    panel->AddFiles({W(dwg), W(dxf), W(m_dir / "in" / "junk.dwg")}, true);
    // A4 (row 2 of the paper table) landscape, then A3 chosen in a window closed with its close button.
    panel->ExportParam()->m_paperSizeType = 2;
    panel->ExportParam()->m_isPortrait = 0;
    TakeReportedEvents();
    ConvertAndWait(panel);
    EXPECT_EQ(TakeReportedEvents(), std::vector<std::wstring>{L"export_pdf|none|"});
    EXPECT_EQ(panel->Files()[0]->strOutputPath, W(m_dir / "in" / "plan.pdf"));
    EXPECT_EQ(panel->Files()[1]->strOutputPath, W(m_dir / "in" / "plan(1).pdf"));
    EXPECT_EQ(panel->Files()[2]->nState, pcds_fail);
    EXPECT_FALSE(fs::exists(m_dir / "in" / "junk.pdf"));
    const std::shared_ptr<CSizeDB> a4 = GetPaperSizeOfType(2);
    ASSERT_TRUE(a4);
    // Millimetres to points at 72 to the inch: 210 mm gives 595.28 and becomes 595, 297 mm gives
    // 841.89 and becomes 842.
    auto points = [](double mm) { return std::to_string(static_cast<int>(std::lround(mm / 25.4 * 72))); };
    for (const char* name : {"plan.pdf", "plan(1).pdf"}) {
        // Landscape puts the long side first, so height and width are swapped here: an A4 page
        // reads "842 x 595 1", with the page count at the end.
        EXPECT_EQ(RunPython(kPdfFacts, m_dir / "in" / name),
                  points(a4->m_height) + " x " + points(a4->m_width) + " 1\n")
            << name;
    }
    // The first runner is that of the image settings and stays empty, as just the PDF window is
    // opened here. The second changes the record and answers 0, and the new paper is still used.
    SetExportCfgWindowRunners({{}, [](HWND, const std::vector<std::wstring>&,
                                      const std::shared_ptr<TCad2PdfExportParam>& record) {
                                   record->m_paperSizeType = 3;
                                   record->m_isPortrait = 1;
                                   return 0;
                               }});
    ClickOn(panel->Control(L"btnSetAndPreview"));
    ConvertAndWait(panel);
    // plan.pdf and plan(1).pdf are taken by the first run, so the first row moves on to number 2.
    EXPECT_EQ(panel->Files()[0]->strOutputPath, W(m_dir / "in" / "plan(2).pdf"));
    const std::shared_ptr<CSizeDB> a3 = GetPaperSizeOfType(3);
    ASSERT_TRUE(a3);
    EXPECT_EQ(RunPython(kPdfFacts, m_dir / "in" / "plan(2).pdf"),
              points(a3->m_width) + " x " + points(a3->m_height) + " 1\n");
}

TEST_F(ExportPanelTest, PdfOfASharedDrawingDrawsWhatTheKitDraws) {
    NEED_DRAWINGS();
    auto* panel = OpenExport<CCadToPdfPanel>("CCadToPdfPanel");
    ASSERT_NE(panel, nullptr);
    // The kit's picture and the page have the same proportions: the automatic paper and the page's
    // pixel size; the drawing's own colours.
    panel->ExportParam()->m_paperSizeType = 1;
    panel->ExportParam()->m_colorMode = 0;
    const fs::path src = Copy("example_2018.dwg", m_dir / "in" / "example_2018.dwg");
    panel->AddFiles({W(src)}, true);
    ConvertAndWait(panel);
    ASSERT_EQ(panel->Files()[0]->nState, pcds_success);
    // The comparison script writes its intermediate pictures here and does not create the folder
    // itself.
    fs::create_directories(m_dir / "render");
    const std::string match = RunPythonArgs(
        MatchesKitScript(), {(m_dir / "in" / "example_2018.pdf").string(), src.string(), (m_dir / "render").string()});
    // The threshold of the converter's other tries; the two differ only by a pixel or two of placement.
    EXPECT_GE(std::atof(match.c_str()), 0.6) << match;
}

TEST_F(ExportPanelTest, PictureOfASharedDrawingDrawsWhatTheKitDraws) {
    NEED_DRAWINGS();
    auto* panel = OpenExport<CCadToImgPanel>("CCadToImgPanel");
    ASSERT_NE(panel, nullptr);
    panel->FormatBox()->SetText(L"PNG格式(*.png)");
    panel->ExportParam()->m_colorMode = 0;
    // White, because the kit's picture is drawn with the --white option; ink is then compared on
    // the same ground.
    panel->ExportParam()->m_bkgColor = 0xFFFFFF;
    const fs::path src = Copy("example_2018.dxf", m_dir / "in" / "example_2018.dxf");
    panel->AddFiles({W(src)}, true);
    ConvertAndWait(panel);
    ASSERT_EQ(panel->Files()[0]->nState, pcds_success);
    fs::create_directories(m_dir / "render");
    const std::string match = RunPythonArgs(
        MatchesKitScript(), {(m_dir / "in" / "example_2018.png").string(), src.string(), (m_dir / "render").string()});
    EXPECT_GE(std::atof(match.c_str()), 0.6) << match;
}

// The PDF worker on its own: a file's progress only grows, loading up to 0.3, and ends at 1.
TEST_F(ExportPanelTest, PdfProgressNeverGoesBackAndEndsAtOne) {
    // These are declared before the worker because its callbacks refer to them. They are destroyed
    // after it, so a late callback still finds them.
    std::mutex lock;
    std::vector<float> fractions;
    std::wstring result = L"?";
    std::atomic<bool> done{false};
    auto threader = std::make_shared<CCadToPdfThreader>(
        NextCvtThreaderId(),
        [&](const TPCDocFileInfoPtr&, int, float f) {
            std::lock_guard<std::mutex> g(lock);
            fractions.push_back(f);
        },
        [&](const TPCDocFileInfoPtr&, int, const std::wstring& path) {
            // The path is stored before the flag is raised, so the test sees the complete path
            // once it sees the flag.
            result = path;
            done = true;
        },
        [](std::uint64_t) {});
    auto file = std::make_shared<TPCDocFileInfo>();
    file->strFilePath = W(WriteDrawing(m_dir / "in" / "p.dwg"));
    file->strFileName = L"p.dwg";
    auto param = std::make_shared<TCadToPdfOutputParam>();
    param->strExt = L"pdf";
    param->spExportParam = std::make_shared<TCad2PdfExportParam>();
    // The task is queued before the worker is started, so it has something to do from its first
    // moment.
    threader->AddTask(file, 0, param);
    threader->Start();
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    // Stopped before the results are read, so that no further progress is reported while they are
    // checked.
    threader->Stop();
    EXPECT_EQ(result, W(m_dir / "in" / "p.pdf"));
    std::lock_guard<std::mutex> g(lock);
    // An ASSERT, since front and back may not be called on an empty list.
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GE(fractions.front(), 0.0f);
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
    // At least one value must fall in the loading part, so a worker that reported just its end
    // would not pass.
    EXPECT_TRUE(std::any_of(fractions.begin(), fractions.end(), [](float f) { return f > 0.0f && f <= 0.3f; }));
}

// Both panels with a list and their open format box, at 100 % and 150 %.
TEST_F(ExportPanelTest, PicturesAt100And150) {
    // Each panel with the stem of its picture names and the number of entries its format box
    // shows.
    const struct {
        const char* cls;
        const char* name;
        size_t formats;
    } cases[] = {{"CCadToPdfPanel", "topdf", 1}, {"CCadToImgPanel", "toimage", 7}};
    for (int percent : {100, 150}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(percent));
            // Opened as the common base of both export panels, which offers the format box the
            // loop needs.
            auto* panel = OpenExport<CCadExportPanel>(c.cls, percent);
            ASSERT_NE(panel, nullptr);
            panel->AddFiles({W(WriteDrawing(m_dir / "总平面图.dwg")), W(WriteDrawing(m_dir / "b.dwg"))}, true);
            const std::string tag = std::string(c.name) + "_panel_" + std::to_string(percent);
            ExpectGolden(tag);
            // Opened after the panel's own picture is taken, so the box is still closed in that
            // one.
            ASSERT_EQ(panel->FormatBox()->OnClick(), S_OK);
            Settle();
            CXComboBoxList* list = panel->FormatBox()->DropList();
            ASSERT_TRUE(list && list->m_hWnd && IsWindowVisible(list->m_hWnd));
            ASSERT_EQ(list->Rows().size(), c.formats);
            const std::string listTag = std::string(c.name) + "_formatlist_" + std::to_string(percent);
            np::ui::testing::ExpectWindowGoldenPicture(
                list->m_hWnd, fs::path(NP_SOURCE_DIR) / "converter" / "tests" / "golden" / (listTag + ".png"),
                listTag);
            m_window->DestroyWindow();
            m_window = nullptr;
        }
    }
}

}  // namespace
}  // namespace np::converter::testing
