#include <gtest/gtest.h>

#include <fstream>

#include "app/PVConfigMgr.h"
#include "app/ProjectCmdLine.h"
#include "kit/db/DbBlockTableRecord.h"
#include "output/CadSaveProgressWnd.h"
#include "platform/core/Path.h"
#include "platform/win/FileDrop.h"
#include "platform/win/WinUser.h"
#include "ui/services/UITask.h"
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

TEST_F(MainWindowTest, SaveAsWritesACopyThatReloadsEqualWhileTheDocumentStaysOnItsFile) {
    CPVMainFrame* frame = ShowMainWindow();
    const std::wstring first = CopyOfSample("first.dwg").wstring();
    CCadDoc* doc = OpenAndWait(first);
    ASSERT_NE(doc, nullptr);
    doc->SetChangeCount(1);
    const std::filesystem::path target = m_dir / "second.dxf";
    const int saved = doc->SaveAs(target.wstring(), 33, 1);
    ASSERT_EQ(saved, 1);
    // The document still shows its own drawing, which the copy has not saved.
    EXPECT_EQ(doc->GetPath(), first);
    auto* tab = dynamic_cast<CDocTab*>(doc->GetDocTab().get());
    EXPECT_EQ(tab->GetFilePath(), first);
    EXPECT_EQ(tab->GetCaption(), L"first");
    EXPECT_EQ(doc->GetChangeCount(), 1);
    // Opened again, the saved file gives the same entities.
    CCadDoc* again = OpenAndWait(target.wstring());
    ASSERT_NE(again, nullptr);
    auto count = [](OdDbDatabase* db) {
        OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject().get());
        return model ? model->entityIds().size() : 0u;
    };
    EXPECT_EQ(count(again->GetDatabase()), count(doc->GetDatabase()));
    EXPECT_EQ(again->IsReadOnly(), 0) << "no other document holds the copy";
    // Saved in place, the first drawing has nothing left unsaved.
    EXPECT_EQ(doc->SaveAs(L"", 33, -1), 1);
    EXPECT_EQ(doc->GetChangeCount(), 0);
    (void)frame;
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

}  // namespace
}  // namespace np::viewer::testing
