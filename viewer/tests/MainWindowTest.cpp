#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/CadFileMge.h"
#include "app/PVConfigMgr.h"
#include "app/PathHelpers.h"
#include "app/ProjectCmdLine.h"
#include "app/windows/NormalMsgBox.h"
#include "kit/db/DbBlockTableRecord.h"
#include "output/CadSaveProgressWnd.h"
#include "platform/core/Path.h"
#include "platform/core/tests/TempDir.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/FileDrop.h"
#include "platform/win/WinUser.h"
#include "platform/win/WindowImpl.h"
#include "ui/controls/XStatic.h"
#include "ui/services/UITask.h"
#include "view/CadDoc.h"
#include "view/CadView.h"
#include "viewer/docframe/DocMenuBar.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

using MainWindowTest = ViewerTest;

TEST_F(MainWindowTest, MinimumTrackingSizeFollowsTheScale) {
    for (const auto& [percent, w, h] : {std::tuple{100, 950, 300}, std::tuple{150, 1425, 450}}) {
        SetScale(percent);
        CPVMainFrame* frame = ShowMainWindow();
        MINMAXINFO info{};
        SendMessageW(frame->m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, w) << percent;
        EXPECT_EQ(info.ptMinTrackSize.y, h) << percent;
        CPVMainFrame::DestroyInstance();
        td::PumpUntilIdle();
    }
}

TEST_F(MainWindowTest, ABurstOfSizeMessagesIsLaidOutOnce) {
    CPVMainFrame* frame = ShowMainWindow();
    td::AdvanceClock(100);
    td::PumpUntilIdle();
    const int before = frame->GetLayoutCount();
    for (int i = 0; i < 10; ++i) {
        SendMessageW(frame->m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1000 + 10 * i, 700));
        td::AdvanceClock(4);
        td::PumpUntilIdle();
    }
    EXPECT_EQ(frame->GetLayoutCount(), before) << "no layout while the size still changes";
    td::AdvanceClock(60);
    td::PumpUntilIdle();
    EXPECT_EQ(frame->GetLayoutCount(), before + 1);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->mainwndwidth, 1090);
}

TEST_F(MainWindowTest, MaximiseThenRestoreKeepsTheLastNormalSize) {
    CPVMainFrame* frame = ShowMainWindow();
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    frame->OnSizeSettled(false, 1111, 777);
    EXPECT_EQ(config->maxmainwnd, 0);
    frame->OnSizeSettled(true, 1920, 1040);
    EXPECT_EQ(config->maxmainwnd, 1);
    EXPECT_EQ(config->mainwndwidth, 1111);
    EXPECT_EQ(config->mainwndheight, 777);
    frame->OnSizeSettled(false, 1111, 777);
    EXPECT_EQ(config->maxmainwnd, 0);
    EXPECT_EQ(config->mainwndwidth, 1111);
}

TEST_F(MainWindowTest, CancelledSavePromptKeepsTheWindowAndTheNextCloseAsksAgain) {
    CPVMainFrame* frame = ShowMainWindow();
    CCadDoc* doc = OpenAndWait(CopyOfSample("a.dwg").wstring());
    ASSERT_NE(doc, nullptr);
    doc->SetChangeCount(1);
    int asked = 0;
    CShellBox::OnNextModalRun([&](HWND box) {
        ++asked;
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    PostMessageW(frame->m_hWnd, WM_CLOSE, 0, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(frame->IsClosing());
    EXPECT_TRUE(IsWindowVisible(frame->m_hWnd));
    EXPECT_EQ(frame->GetDocFrame()->GetTabs().size(), 1u);

    // "No": the drawing closes unsaved and the program ends.
    CShellBox::OnNextModalRun([&](HWND box) {
        ++asked;
        if (auto* no = dynamic_cast<CXButton*>(FindElement(box, L"btnNo"))) {
            no->OnClick();
        }
    });
    PostMessageW(frame->m_hWnd, WM_CLOSE, 0, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(frame->IsClosing());
}

TEST_F(MainWindowTest, YesWithAFailingSaveKeepsTheDrawingOpen) {
    CPVMainFrame* frame = ShowMainWindow();
    const std::filesystem::path folder = m_dir / "gone";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(Sample(), folder / "plan.dwg");
    CCadDoc* doc = OpenAndWait((folder / "plan.dwg").wstring());
    ASSERT_NE(doc, nullptr);
    doc->SetChangeCount(1);
    // The drawing's folder went away: its save cannot succeed.
    std::filesystem::remove_all(folder);
    std::wstring failure;
    SetSaveFailureBox([&](HWND, const std::wstring& text) { failure = text; });
    ClickInNextBox(L"btnYes");
    PostMessageW(frame->m_hWnd, WM_CLOSE, 0, 0);
    td::PumpUntil([&] { return !failure.empty(); }, 20000);
    td::PumpUntilIdle();
    SetSaveFailureBox(nullptr);
    EXPECT_FALSE(failure.empty());
    EXPECT_FALSE(frame->IsClosing());
    EXPECT_EQ(frame->GetDocFrame()->GetTabs().size(), 1u);
}

// A stand-in for the desktop's file manager service on the PATH: it records what it was asked to show
// and answers that it showed it.
class FakeFileManager {
public:
    explicit FakeFileManager(const std::filesystem::path& dir)
        : m_dir(dir), m_path("PATH", dir.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")) {
        const std::filesystem::path script = dir / "dbus-send";
        std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << (dir / "asked").string() << "'\nexit 0\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // What it was asked since the last call.
    std::string Asked() {
        std::ifstream in(m_dir / "asked");
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::remove(m_dir / "asked");
        return text.str();
    }

private:
    std::filesystem::path m_dir;
    np::test::ScopedEnv m_path;
};

// The user's answer to the next save dialog: the name in the folder.
void AnswerNextSaveDialog(const std::wstring& folder, const std::wstring& name) {
    np::win::TFileDialogAnswer answer;
    answer.ok = true;
    answer.folder = folder;
    answer.names = {name};
    np::win::PushScriptedFileDialogAnswer(answer);
}

std::vector<std::wstring> MenuTexts(CXMenuEx* menu) {
    std::vector<std::wstring> texts;
    CXDockPanel* items = menu ? menu->GetItemsPanel() : nullptr;
    for (int i = 0; items && i < items->GetChildCount(); ++i) {
        if (auto* item = dynamic_cast<CXMenuItem2*>(items->GetChild(i))) {
            texts.push_back(item->GetText());
        }
    }
    return texts;
}

// Saved under a new name, the drawing is that file from then on: the document, its tab (caption,
// read-only mark, the folder its menu shows), the frame's list of open drawings and the next plain save
// all follow it, while the file it came from stays as it was.
TEST_F(MainWindowTest, SaveAsMovesTheDocumentItsTabAndItsNextSaveToTheNewFile) {
    CPVMainFrame* frame = ShowMainWindow();
    const std::filesystem::path bin = m_dir / "bin";
    std::filesystem::create_directories(bin);
    FakeFileManager files(bin);
    const std::filesystem::path first = CopyOfSample("first.dwg");
    ASSERT_NE(OpenAndWait(first.wstring()), nullptr);
    // The same drawing opened again is the read-only second document.
    CCadDoc* doc = OpenAndWait(first.wstring());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->IsReadOnly(), 1);
    auto* tab = dynamic_cast<CDocTab*>(doc->GetDocTab().get());
    ASSERT_NE(tab, nullptr);
    tab->OnMenuCommand(6);
    EXPECT_NE(files.Asked().find("/first.dwg"), std::string::npos);
    doc->SetChangeCount(1);
    const auto sourceTime = std::filesystem::last_write_time(first);

    const std::filesystem::path target = m_dir / "saved" / "second.dwg";
    std::filesystem::create_directories(target.parent_path());
    AnswerNextSaveDialog(target.parent_path().wstring(), L"second.dwg");
    ASSERT_EQ(frame->SaveDocumentAs(doc), 1);
    td::PumpUntilIdle();
    ASSERT_TRUE(std::filesystem::exists(target));

    // The dialog joins its folder and the name with a backslash; it is the same file.
    EXPECT_TRUE(IsSamePath(doc->GetPath(), target.wstring())) << np::PosixPath(doc->GetPath());
    EXPECT_EQ(doc->GetView()->GetFilePath(), doc->GetPath());
    EXPECT_EQ(doc->IsReadOnly(), 0) << "no other document holds the new file";
    EXPECT_EQ(doc->GetChangeCount(), 0);
    EXPECT_EQ(tab->GetFilePath(), doc->GetPath());
    EXPECT_EQ(tab->GetCaption(), L"second");
    EXPECT_FALSE(tab->HasReadOnlyMark());
    tab->OnMenuCommand(6);
    const std::string asked = files.Asked();
    EXPECT_NE(asked.find("/saved/second.dwg"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("first.dwg"), std::string::npos) << asked;
    CMDIDocFrame* docs = frame->GetDocFrame();
    ASSERT_NE(docs->GetDocListButton(), nullptr);
    docs->GetDocListButton()->OnClick();
    td::PumpUntilIdle();
    EXPECT_EQ(MenuTexts(docs->GetDocListMenu()), (std::vector<std::wstring>{L"first.dwg", L"second.dwg"}));

    // The next save writes the new file, not the one the drawing came from.
    std::filesystem::remove(target);
    doc->SetChangeCount(1);
    ASSERT_EQ(frame->SaveDocument(doc), 1);
    td::PumpUntilIdle();
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::last_write_time(first), sourceTime);
    EXPECT_EQ(doc->GetChangeCount(), 0);

    // The new file now belongs to this document: opened again it is read-only, with the same entities.
    CCadDoc* again = OpenAndWait(target.wstring());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->IsReadOnly(), 1);
    auto count = [](OdDbDatabase* db) {
        OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject().get());
        return model ? model->entityIds().size() : 0u;
    };
    EXPECT_EQ(count(again->GetDatabase()), count(doc->GetDatabase()));
}

std::string FileStart(const std::filesystem::path& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string text(bytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(bytes));
    return text;
}

// A plain save writes the version "saveversion" names; a read-only drawing is never written over its
// source, whatever the dialog answers.
TEST_F(MainWindowTest, APlainSaveWritesTheChosenVersionAndAReadOnlyDrawingKeepsItsSource) {
    CPVMainFrame* frame = ShowMainWindow();
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    const int kept = config->m_settingData.saveversion;
    config->m_settingData.saveversion = 2;
    const std::filesystem::path plan = CopyOfSample("plan.dwg");
    CCadDoc* doc = OpenAndWait(plan.wstring());
    ASSERT_NE(doc, nullptr);
    np::win::TakeAnsweredFileDialogRequests();
    ASSERT_EQ(frame->SaveDocument(doc), 1);
    td::PumpUntilIdle();
    EXPECT_EQ(FileStart(plan, 6), "AC1024") << "R2010";
    EXPECT_TRUE(np::win::TakeAnsweredFileDialogRequests().empty()) << "no dialog for a plain save";
    config->m_settingData.saveversion = kept;

    CCadDoc* second = OpenAndWait(plan.wstring());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->IsReadOnly(), 1);
    const auto before = std::filesystem::last_write_time(plan);
    std::wstring title, text;
    CShellBox::OnNextModalRun([&](HWND box) {
        auto* base = static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(box));
        if (auto* msg = dynamic_cast<CNormalMsgBox*>(base ? static_cast<CXWindow*>(base) : nullptr)) {
            title = dynamic_cast<CXStatic*>(msg->StTitle.p)->GetText();
            text = dynamic_cast<CXStatic*>(msg->StText.p)->GetText();
        }
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    AnswerNextSaveDialog(plan.parent_path().wstring(), L"plan.dwg");
    // Ctrl+S on a read-only drawing asks for a name.
    EXPECT_EQ(frame->SaveDocument(second), 0);
    td::PumpUntilIdle();
    EXPECT_EQ(title, L"保存失败");
    EXPECT_EQ(text, L"只读模式下不能保存到源文件。");
    EXPECT_EQ(std::filesystem::last_write_time(plan), before);
    EXPECT_EQ(second->IsReadOnly(), 1);
}

// A drawing shown through its converted T3 copy is saved under a name beside the user's drawing (its
// name with "_t3"), never over the copy in the cache; the saved file is then the drawing's own.
TEST_F(MainWindowTest, AT3CopyIsSavedUnderANameBesideTheUsersDrawing) {
    CPVMainFrame* frame = ShowMainWindow();
    const std::filesystem::path source = CopyOfSample("house.dwg");
    std::filesystem::create_directories(m_dir / "cache");
    const std::filesystem::path converted = m_dir / "cache" / "converted.dwg";
    std::filesystem::copy_file(Sample(), converted);
    CCadFileMge::GetInstance()->AddT3Record(source.wstring(), converted.wstring());
    CCadDoc* doc = OpenAndWait(source.wstring());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->ShowsT3Copy());
    const auto convertedTime = std::filesystem::last_write_time(converted);
    np::win::TakeAnsweredFileDialogRequests();

    AnswerNextSaveDialog(m_dir.wstring(), L"house_t3.dwg");
    ASSERT_EQ(frame->SaveDocument(doc), 1);
    td::PumpUntilIdle();
    const auto asked = np::win::TakeAnsweredFileDialogRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].fileName, L"house_t3");
    EXPECT_EQ(std::filesystem::path(asked[0].initialFolder), source.parent_path() / "");
    EXPECT_EQ(std::filesystem::last_write_time(converted), convertedTime);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "house_t3.dwg"));
    EXPECT_FALSE(doc->ShowsT3Copy());
    EXPECT_TRUE(IsSamePath(doc->GetPath(), (m_dir / "house_t3.dwg").wstring())) << np::PosixPath(doc->GetPath());
    EXPECT_EQ(dynamic_cast<CDocTab*>(doc->GetDocTab().get())->GetCaption(), L"house_t3");
    // From now on a plain save writes that file without asking.
    std::filesystem::remove(m_dir / "house_t3.dwg");
    ASSERT_EQ(frame->SaveDocument(doc), 1);
    td::PumpUntilIdle();
    EXPECT_TRUE(np::win::TakeAnsweredFileDialogRequests().empty());
    EXPECT_TRUE(std::filesystem::exists(m_dir / "house_t3.dwg"));
    EXPECT_EQ(std::filesystem::last_write_time(converted), convertedTime);
}

TEST_F(MainWindowTest, RestoredBackupsReplaceOnlyTheirOwnEarlierCopySilently) {
    CPVMainFrame* frame = ShowMainWindow();
    const std::filesystem::path drawings = m_dir / "drawings";
    const std::filesystem::path backups = m_dir / "backups";
    std::filesystem::create_directories(drawings);
    std::filesystem::create_directories(backups);
    const std::filesystem::path backup = backups / "plan_backup.dwg";
    std::filesystem::copy_file(Sample(), backup);
    const std::wstring drawing = (drawings / "plan.dwg").wstring();

    // First restore: the copy lands beside the drawing and opens.
    EXPECT_EQ(frame->RestoreBackupFile(drawing, backup.wstring()), (drawings / "plan_backup.dwg").wstring());
    EXPECT_EQ(frame->GetDocFrame()->GetTabs().size(), 1u);
    // The same backup again: its earlier copy is replaced without a question.
    int asked = 0;
    CShellBox::OnNextModalRun([&](HWND box) {
        ++asked;
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_FALSE(frame->RestoreBackupFile(drawing, backup.wstring()).empty());
    EXPECT_EQ(asked, 0);
    td::PumpUntilIdle();

    // A different file of that name stays unless the user agrees.
    { std::ofstream(drawings / "plan_backup.dwg", std::ios::trunc) << "the user's own work"; }
    EXPECT_TRUE(frame->RestoreBackupFile(drawing, backup.wstring()).empty());
    EXPECT_EQ(asked, 1);
    std::ifstream kept(drawings / "plan_backup.dwg");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "the user's own work");

    // A drawing folder that is gone sends the copy to Documents.
    const std::wstring placed =
        frame->RestoreBackupFile((m_dir / "gone" / "plan.dwg").wstring(), backup.wstring());
    EXPECT_FALSE(placed.empty());
    EXPECT_TRUE(PathFileExistsW(placed.c_str())) << std::string(placed.begin(), placed.end());
}

TEST_F(MainWindowTest, HandedOverCommandLinesOpenOnlyForTheViewer) {
    CPVMainFrame* frame = ShowMainWindow();
    const std::wstring path = CopyOfSample("handed over.dwg").wstring();
    const struct {
        std::wstring line;
        size_t tabs;
    } cases[] = {
        {L"--WorkMode=start --Project=Convert --Data=x", 0},
        {L"--WorkMode=start --Project=view", 0},
        {L"\"" + path + L"\"", 1},
    };
    // A long line keeps its drawing at the end (nothing is cut at 5,119 characters).
    const std::wstring second = CopyOfSample("second.dwg").wstring();
    const std::wstring data = EncodeCmdLineData(second, L"", L"");
    std::vector<std::remove_cv_t<std::remove_reference_t<decltype(cases[0])>>> all(std::begin(cases),
                                                                                   std::end(cases));
    all.push_back(
        {L"--WorkMode=start --Project=View --pad=" + std::wstring(6000, L'x') + L" --Data=" + data, 2});
    for (const auto& c : all) {
        COPYDATASTRUCT copy{};
        copy.cbData = static_cast<DWORD>(c.line.size() * sizeof(wchar_t));
        copy.lpData = const_cast<wchar_t*>(c.line.c_str());
        SendMessageW(frame->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
        td::PumpUntilIdle();
        EXPECT_EQ(frame->GetDocFrame()->GetTabs().size(), c.tabs)
            << std::string(c.line.begin(), c.line.end());
    }
}

TEST_F(MainWindowTest, DroppedFilesOpenWholeAndAHundredAndOneOpenNone) {
    CPVMainFrame* frame = ShowMainWindow();
    RECT r{};
    GetWindowRect(frame->m_hWnd, &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const std::filesystem::path drawing = CopyOfSample("dropped.dwg");
    std::vector<std::wstring> many(101, drawing.wstring());
    ASSERT_TRUE(np::win::InjectFileDrop(at, many));
    td::PumpUntilIdle();
    EXPECT_TRUE(frame->GetDocFrame()->GetTabs().empty());

    // A folder dropped with a drawing whose path is longer than 260 characters: only the drawing opens,
    // under its whole path.
    std::filesystem::path deep = m_dir;
    for (int i = 0; i < 6; ++i) {
        deep /= std::string(50, static_cast<char>('a' + i));
    }
    std::filesystem::create_directories(deep);
    const std::filesystem::path longDrawing = deep / "plan.dwg";
    std::filesystem::copy_file(Sample(), longDrawing);
    ASSERT_GT(longDrawing.wstring().size(), 300u);
    ASSERT_TRUE(np::win::InjectFileDrop(at, {m_dir.wstring(), longDrawing.wstring()}));
    td::PumpUntilIdle();
    ASSERT_EQ(frame->GetDocFrame()->GetTabs().size(), 1u);
    EXPECT_EQ(frame->GetDocFrame()->GetTabs().front()->GetFilePath(), longDrawing.wstring());
}

// Full screen asked for by the view (its menu, notice 10003): the window covers the screen without its
// title bar, bars and layout tabs; Esc (or notice 10004) brings every part back at its old place.
TEST_F(MainWindowTest, FullScreenHidesTheBarsAndEscapeBringsTheWindowBack) {
    CPVMainFrame* frame = ShowMainWindow();
    CCadDoc* doc = OpenAndWait(CopyOfSample("full screen.dwg").wstring());
    ASSERT_NE(doc, nullptr);
    td::AdvanceClock(100);
    td::PumpUntilIdle();
    CMDIDocFrame* docs = frame->GetDocFrame();
    RECT before{};
    GetWindowRect(frame->m_hWnd, &before);
    const int docWidth = doc->GetWidth();
    const int docHeight = doc->GetHeight();
    EXPECT_FALSE(frame->OnKeyDown(VK_ESCAPE)) << "Esc outside full screen is not taken";
    CXFrame* title = frame->GetElement(L"dpTitle");
    ASSERT_NE(title, nullptr);
    CXFrame* bars[] = {docs->GetMenuBar(), docs->GetToolBar(), docs->GetStatusBar()};

    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "left by Esc" : "left by the view's notice");
        docs->OnDocViewState(kDocViewFullScreenEnter);
        EXPECT_FALSE(frame->IsFullScreen()) << "the switch waits for its posted task";
        td::PumpUntilIdle();
        ASSERT_TRUE(frame->IsFullScreen());
        RECT full{};
        GetWindowRect(frame->m_hWnd, &full);
        EXPECT_EQ(full.right - full.left, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(full.bottom - full.top, GetSystemMetrics(SM_CYSCREEN));
        EXPECT_FALSE(title->OwnVisible());
        for (CXFrame* bar : bars) {
            ASSERT_NE(bar, nullptr);
            EXPECT_FALSE(bar->OwnVisible());
        }
        EXPECT_EQ(doc->GetWidth(), GetSystemMetrics(SM_CXSCREEN) - 2) << "the drawing takes the screen";
        EXPECT_EQ(doc->GetHeight(), GetSystemMetrics(SM_CYSCREEN) - 2);
        // A size message while in full screen lays nothing out.
        const int layouts = frame->GetLayoutCount();
        SendMessageW(frame->m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
        td::AdvanceClock(100);
        td::PumpUntilIdle();
        EXPECT_EQ(frame->GetLayoutCount(), layouts);

        if (byEscape) {
            EXPECT_TRUE(frame->OnKeyDown(VK_ESCAPE));
        } else {
            docs->OnDocViewState(kDocViewFullScreenEscape);
            td::PumpUntilIdle();
        }
        td::AdvanceClock(100);
        td::PumpUntilIdle();
        EXPECT_FALSE(frame->IsFullScreen());
        RECT after{};
        GetWindowRect(frame->m_hWnd, &after);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.right, before.right);
        EXPECT_EQ(after.bottom, before.bottom);
        EXPECT_TRUE(title->OwnVisible());
        for (CXFrame* bar : bars) {
            EXPECT_TRUE(bar->OwnVisible());
        }
        EXPECT_EQ(doc->GetWidth(), docWidth);
        EXPECT_EQ(doc->GetHeight(), docHeight);
    }
}

// A drawing opened for measuring, dimensioning or drawing shows the tool row of that work.
TEST_F(MainWindowTest, AnActionWordSelectsItsToolRow) {
    CPVMainFrame* frame = ShowMainWindow();
    const struct {
        const wchar_t* word;
        const wchar_t* row;
    } cases[] = {{L"measure", L"btnMeasureTB"}, {L"dimension", L"btnDimensionTB"}, {L"draw", L"btnEditTB"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word, c.word + wcslen(c.word)));
        frame->OpenFiles({CopyOfSample("action" + std::to_string(n++) + ".dwg").wstring()}, c.word);
        td::PumpUntilIdle();
        CDocMenuBar* bar = frame->GetDocFrame()->GetMenuBar();
        ASSERT_NE(bar->GetPushedRowButton(), nullptr);
        EXPECT_EQ(bar->GetPushedRowButton(), bar->FindButton(c.row));
    }
}

// The main menu's "create a drawing" entries and the home page's buttons open the dialogs of their
// file kinds; a cancelled dialog changes nothing.
TEST_F(MainWindowTest, TheImportDialogsOfferTheirFileKinds) {
    CPVMainFrame* frame = ShowMainWindow();
    const struct {
        void (CPVMainFrame::*ask)();
        std::vector<std::pair<std::wstring, std::wstring>> filters;
    } cases[] = {
        {&CPVMainFrame::ImportPdfByDialog, {{L"PDF文件(*.pdf)", L"*.pdf"}}},
        {&CPVMainFrame::ImportDwfByDialog,
         {{L"所有支持的DWF文件(*.dwf;*.dwfx)", L"*.dwf;*.dwfx"},
          {L"DWF文件(*.dwf)", L"*.dwf"},
          {L"DWFX文件(*.dwfx)", L"*.dwfx"}}},
    };
    CPVConfigMgr::GetInstance()->openifinitialdir = m_dir.wstring();
    for (const auto& c : cases) {
        np::win::PushScriptedFileDialogAnswer(np::win::TFileDialogAnswer{});
        (frame->*c.ask)();
        td::PumpUntilIdle();
        const std::vector<np::win::TFileDialogRequest> asked = np::win::TakeAnsweredFileDialogRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].filters, c.filters);
        EXPECT_TRUE(frame->GetDocFrame()->GetTabs().empty());
        EXPECT_EQ(CPVConfigMgr::GetInstance()->openifinitialdir, m_dir.wstring());
    }
}

}  // namespace
}  // namespace np::viewer::testing
