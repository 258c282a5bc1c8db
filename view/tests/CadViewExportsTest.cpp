// The view's exports to PDF and pictures and its table picture: the settings window, the file dialog,
// the outcome boxes, the frame output, the picked window and the scale of the table picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "app/tests/ShellUiTest.h"
#include "app/windows/NormalMsgBox.h"
#include "controls/XComboBox.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "kit/testdata/TestFiles.h"
#include "output/C2IContextForDbDatabase.h"
#include "output/ExportImgCfgWnd.h"
#include "output/ExportPdfCfgWnd.h"
#include "platform/win/CommonDialogs.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XStatic.h"
#include "ui/services/SkinFiles.h"
#include "view/CadView.h"
#include "view/ViewTasks.h"
#include "view/tests/ViewTestSupport.h"

namespace np::view::testing {
namespace {

namespace fs = std::filesystem;

// Runs the view's export and table commands over a small generated plan, with the windows they
// open answered by scripts. A test shows a plan, queues the settings window's answer and then the
// file dialog's, calls the command and pumps the message queue. What happened is then read from
// the recorded dialog requests and outcome boxes, or measured on the written file. Answers have to
// be queued before the command that uses them. The dialog answers and the table hooks are shared
// by the whole process, so the teardown clears them.
class CadViewExportsTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        GetSkinFileManager()->Source().Open((fs::path(NP_PROGRAM_DIR) / "Skin" / "NorvoPlanoraQev").wstring());
        // The class registry outlives a single test, so the class is registered only when an
        // earlier test has not done it yet.
        if (!odrxIsClassRegistered(L"CC2IContextForDbDatabase"))
            CC2IContextForDbDatabase::rxInit();
        m_services = CQZDbHostAppServices::CreateObject();
        RegisterFrameWindowClasses();
    }
    void TearDown() override {
        // An answer that a failed test left in the queue would otherwise be given to the next
        // test's first dialog.
        np::win::ClearScriptedFileDialogAnswers();
        SetTableOcrHook(nullptr);
        CAFExtractTable::SetResultBox(nullptr);
        // The view is null when a test stopped before Show made one.
        if (m_view)
            m_view->CloseDrawing();
        ViewTest::TearDown();
    }
    // Lines of a 300 x 100 plan and texts of the given heights inside it.
    OdDbDatabasePtr Plan(std::vector<double> textHeights = {}) {
        OdDbDatabasePtr db = m_services->createDatabase(true);
        // Opened for writing because the outline and the texts are appended to it.
        auto model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
        // Four separate lines close the outline. Its 300 x 100 size is what the tests' picture
        // ratios and pixel counts are worked out from.
        for (const auto& l : {std::array<double, 4>{0, 0, 300, 0}, {300, 0, 300, 100}, {300, 100, 0, 100},
                              {0, 100, 0, 0}}) {
            OdDbLinePtr line = OdDbLine::createObject();
            line->setStartPoint({l[0], l[1], 0});
            line->setEndPoint({l[2], l[3], 0});
            model->appendOdDbEntity(line);
        }
        // The texts stand 60 units apart at half height: x is 20, 80, 140 and so on, so up to five
        // start inside the outline.
        double x = 20;
        for (std::size_t i = 0; i < textHeights.size(); ++i, x += 60) {
            // Even places get a single-line text and odd places a multi-line one. Heights {10, 3}
            // thus put the smallest height into the multi-line text, and {2.5, 5} put it into the
            // single-line one.
            if (i % 2 == 0) {
                OdDbTextPtr text = OdDbText::createObject();
                text->setPosition({x, 50, 0});
                text->setHeight(textHeights[i]);
                text->setTextString(L"表");
                model->appendOdDbEntity(text);
            } else {
                OdSmartPtr<OdDbMText> text = OdDbMText::createObject();
                text->setLocation({x, 50, 0});
                text->setTextHeight(textHeights[i]);
                text->setContents(L"格");
                model->appendOdDbEntity(text);
            }
        }
        return db;
    }
    // An ASSERT leaves only the function it stands in, which has to return void. That is why this
    // helper returns nothing.
    void Show(OdDbDatabasePtr db) {
        MakeView();
        m_view->ShowDrawing(db, (m_dir / "plan.dwg").wstring());
        Pump();
        ASSERT_TRUE(m_view->GetRenderDevice()) << LogText();
        // The export commands need an editor to settle; this one only answers.
        m_view->SetEditorForTest(std::make_shared<FakeEditor>());
    }
    // Queues the answer and opens nothing: the next file dialog takes it. The tests then look for
    // the result at folder / name.
    static void Choose(const fs::path& folder, const std::wstring& name) {
        np::win::TFileDialogAnswer chosen;
        chosen.ok = true;
        chosen.folder = folder.wstring();
        chosen.names = {name};
        np::win::PushScriptedFileDialogAnswer(chosen);
    }
    // The settings window's OK (after edit runs on it) at its next modal run.
    template <class TWnd>
    static void AnswerSettings(std::function<void(TWnd*)> edit, int result = kModalOk) {
        // The handler runs after this function has returned, so it holds its own copies of edit
        // and result.
        CShellBox::OnNextModalRun([edit, result](HWND) {
            TWnd* wnd = TWnd::Live();
            ASSERT_NE(nullptr, wnd);
            if (edit)
                edit(wnd);
            // The outcome is reached through the window's own buttons, so their handlers run too.
            // A result that is neither OK nor the frame output closes the window.
            if (result == kModalOk)
                wnd->BtnOK->FireEvent(kButtonClick, 0);
            else if (result == CExportCfgWndBase::kFrameOutputResult)
                wnd->BtnDiscernViewRect->FireEvent(kButtonClick, 0);
            else
                wnd->BtnClose->FireEvent(kButtonClick, 0);
        });
    }
    void WatchNextBox() {
        // Cleared first, so a title found later belongs to the box watched from here on.
        m_boxTitle.clear();
        CShellBox::OnNextModalRun([this](HWND hwnd) {
            // A window of another type leaves the title empty but is still closed below, so the
            // modal run ends either way.
            if (auto* box = dynamic_cast<CNormalMsgBox*>(np::app::testing::WindowObject(hwnd)))
                if (auto* title = dynamic_cast<CXStatic*>(box->StTitle.p))
                    m_boxTitle = title->GetText();
            // Posted, not sent: the close is handled by the message loop after this handler has
            // returned.
            PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    }

    OdSmartPtr<CQZDbHostAppServices> m_services;
    // Title of the last box seen by WatchNextBox; empty when none was seen.
    std::wstring m_boxTitle;
};

TEST_F(CadViewExportsTest, WholeViewToPdfOnTheChosenPaper) {
    Show(Plan());
    AnswerSettings<CExportPdfCfgWnd>([](CExportPdfCfgWnd* wnd) {
        wnd->PaperCombo->SetText(L"A3");
        // The change event is fired explicitly, so the window takes over the paper whether or not
        // SetText reports it.
        wnd->PaperCombo->FireEvent(kComboTextChanged, 0);
        wnd->CkVertical->Toggle();
        // A check box tells of its change from the queue.
        np::win::test::PumpUntilIdle();
        wnd->CkHorizontal->Toggle();
        np::win::test::PumpUntilIdle();
    });
    Choose(m_dir, L"plan.pdf");
    m_view->ExportPdfCommand(1, 0);
    Pump();
    const auto asked = np::win::TakeAnsweredFileDialogRequests();
    // Fatal on a wrong count, because the next lines index the first request.
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(L"选择PDF保存位置", asked[0].title);
    // Only the first four characters are compared, so whatever follows the drawing's name is left
    // open.
    EXPECT_EQ(L"plan", asked[0].fileName.substr(0, 4));
    ASSERT_EQ(1u, m_windows.exportBoxes.size()) << LogText();
    EXPECT_EQ(2, m_windows.exportBoxes[0].kind);
    EXPECT_EQ(L"转PDF", m_windows.exportBoxes[0].title);
    EXPECT_EQ(L"转PDF成功！", m_windows.exportBoxes[0].hint);
    const std::string info = np::test::CommandOutput("pdfinfo '" + (m_dir / "plan.pdf").string() + "'");
    // A3 is 420 x 297 mm. In points that is 420 / 25.4 * 72 = 1190.55 by 297 / 25.4 * 72 = 841.89,
    // and the width coming first shows that the page lies on its side.
    EXPECT_NE(std::string::npos, info.find("1190.55 x 841.89")) << info << LogText();
}

TEST_F(CadViewExportsTest, PictureOfThePickedWindowInTheSettingsFormat) {
    Show(Plan());
    // Set before the settings window opens. The window is accepted unchanged, so the png extension
    // expected of the dialog below has to come from here.
    CPVConfigMgr::GetInstance()->imgfileextfortoimg = L"png";
    AnswerSettings<CExportImgCfgWnd>(nullptr);
    Choose(m_dir, L"part.png");
    // The left half of the plan, picked from its top left to its bottom right.
    auto picked = std::make_shared<TSelectedWindowRect>();
    // The corners span 150 x 100 units, a ratio of 150 / 100 = 1.5. The full plan would give 3.
    picked->first = OdGePoint3d(0, 100, 0);
    picked->second = OdGePoint3d(150, 0, 0);
    m_view->ExportImageInWindow(picked);
    Pump();
    const auto asked = np::win::TakeAnsweredFileDialogRequests();
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(L"选择图片保存位置", asked[0].title);
    EXPECT_EQ(L"png", asked[0].defaultExtension);
    ASSERT_EQ(1u, m_windows.exportBoxes.size()) << LogText();
    EXPECT_EQ(1, m_windows.exportBoxes[0].kind);
    EXPECT_EQ(L"转图片成功！", m_windows.exportBoxes[0].hint);
    // Only the picked part: half as wide as the plan, so twice as wide as high.
    const std::string size = np::test::CommandOutput(
        "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "print(round(im.size[0] / im.size[1], 2))' '" + (m_dir / "part.png").string() + "'");
    // The ratio is rounded to two places, so a pixel lost at an edge of a large picture does not
    // matter. The line break comes from print.
    EXPECT_EQ("1.5\n", size);
}

TEST_F(CadViewExportsTest, CancelPermissionFailureAndFrameOutput) {
    Show(Plan());
    // Cancelled dialog: nothing.
    AnswerSettings<CExportPdfCfgWnd>(nullptr);
    // An answer left at its defaults counts as a cancelled dialog; Choose has to set ok itself.
    np::win::TFileDialogAnswer cancel;
    np::win::PushScriptedFileDialogAnswer(cancel);
    m_view->ExportPdfCommand(1, 0);
    Pump();
    EXPECT_TRUE(m_windows.exportBoxes.empty());
    // Taking the requests also empties the record, so each later check counts only its own step.
    EXPECT_EQ(1u, np::win::TakeAnsweredFileDialogRequests().size());

    // Closing the window does nothing; the frame output takes over with the image kind.
    AnswerSettings<CExportImgCfgWnd>(nullptr, kModalCancel);
    m_view->ExportImageCommand(1, 0);
    Pump();
    EXPECT_TRUE(np::win::TakeAnsweredFileDialogRequests().empty());
    AnswerSettings<CExportImgCfgWnd>(nullptr, CExportCfgWndBase::kFrameOutputResult);
    m_view->ExportImageCommand(1, 0);
    HWND frameWindow = nullptr;
    // Finds the frame window by its class and ends it, by its close button if it has one and
    // otherwise by its modal flag.
    np::app::testing::RunInLoop([&frameWindow] {
        frameWindow = np::app::testing::FindShellWindow(L"QZCadViewRect_Cls");
        CXWindow* window = np::app::testing::WindowObject(frameWindow);
        if (window && np::app::testing::FindElement(frameWindow, L"btnCloseWnd"))
            np::app::testing::ClickElement(frameWindow, L"btnCloseWnd");
        else if (window)
            window->EndModal = 1;
    });
    Pump();
    EXPECT_TRUE(np::win::TakeAnsweredFileDialogRequests().empty());
    // Without this the step would also pass if the frame window had never opened.
    EXPECT_NE(nullptr, frameWindow);

    // A folder nobody can write into (root included, unlike a folder without write permission):
    // the permission box, no file.
    AnswerSettings<CExportPdfCfgWnd>(nullptr);
    Choose("/proc", L"plan.pdf");
    // Queued after the settings answer, because the permission box is the second modal window of
    // this export.
    WatchNextBox();
    m_view->ExportPdfCommand(1, 0);
    Pump();
    EXPECT_EQ(L"输出路径无权限", m_boxTitle);
    EXPECT_FALSE(fs::exists("/proc/plan.pdf"));
    // The boxes are not cleared between the steps, so this covers the whole test.
    EXPECT_TRUE(m_windows.exportBoxes.empty());
}

TEST_F(CadViewExportsTest, TableScaleFromTheSmallestText) {
    struct Case {
        std::vector<double> heights;
        double scale;
    };
    // The expected scale is 15 divided by the smallest text height: 15 / 2.5 = 6 and 15 / 3 = 5,
    // wherever the smallest text stands in the list. With no text at all it is -1.
    const Case cases[] = {{{2.5, 5}, 6}, {{10, 3}, 5}, {{}, -1}};
    for (const Case& c : cases) {
        Show(Plan(c.heights));
        EXPECT_DOUBLE_EQ(c.scale, m_view->GetTableImageScale({0, 100, 0}, {300, 0, 0}));
        // The loop shows a new plan each time, so the current one is closed first.
        m_view->CloseDrawing();
    }
}

TEST_F(CadViewExportsTest, PickedTablesGoToOneTask) {
    Show(Plan({2.5}));
    // The recognition runs on workers of the task: it only notes the pictures it was given.
    struct TSeen {
        std::mutex lock;
        std::vector<std::wstring> images;
    };
    // Shared with the hook, which holds its own reference. A worker that is still running after
    // the test body has ended can therefore still write to it.
    auto seen = std::make_shared<TSeen>();
    // An empty result box, so the end of the task opens no window during the test.
    CAFExtractTable::SetResultBox([](HWND, const CAFExtractTable::TReqItemData&) {});
    SetTableOcrHook([seen](const std::wstring& image, const std::wstring&) {
        std::lock_guard guard(seen->lock);
        seen->images.push_back(image);
        return 0;
    });
    auto picked = std::make_shared<TSelectedWindowRect>();
    picked->first = OdGePoint3d(0, 100, 0);
    picked->second = OdGePoint3d(300, 0, 0);
    Choose(m_dir, L"t1.xlsx");
    m_view->ExtractTableInWindow(picked);
    ASSERT_NE(nullptr, m_view->GetTableTask()) << LogText();
    // Kept to compare with the task after the second table; a new task would show as another
    // pointer.
    CAFExtractTable* task = m_view->GetTableTask();
    Choose(m_dir, L"t2.xlsx");
    m_view->ExtractTableInWindow(picked);
    EXPECT_EQ(task, m_view->GetTableTask()) << "a second table joins the running task";
    const auto asked = np::win::TakeAnsweredFileDialogRequests();
    ASSERT_EQ(2u, asked.size());
    EXPECT_EQ(L"选择表格保存位置", asked[0].title);
    std::wstring first;
    // Waits at most 500 times 10 ms, about five seconds, and stops at the first picture.
    for (int i = 0; i < 500 && first.empty(); ++i) {
        Wait(10);
        // Locked only after the wait, so the worker can add its picture in the meantime.
        std::lock_guard guard(seen->lock);
        if (!seen->images.empty())
            first = seen->images[0];
    }
    // The picture: 300 x 100 units at 6 pixels per unit (text 2.5 high), black on white.
    ASSERT_FALSE(first.empty()) << LogText();
    const std::string size = np::test::CommandOutput(
        "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "print(im.size[0], im.size[1])' '" + np::Utf8FromWide(first) + "'");
    EXPECT_EQ("1800 600\n", size);
}

}  // namespace
}  // namespace np::view::testing
