// The drawing views' export-success box: a written drawing opens in the main window, any other file
// goes to the desktop, and each open action closes the box.
#include <gtest/gtest.h>

#include "output/ExportSuccessBox.h"
#include "view/ViewHostWindows.h"
#include "viewer/mainframe/ExportSuccessHost.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

// Replaces both exits of the box, the drawing opener and the shell, with recorders, so a test can
// check which one an open action took and with what arguments.
class ExportSuccessHostTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        InstallExportSuccessHost();
        SetExportedDrawingOpener([this](const std::wstring& path) { m_drawings.push_back(path); });
        SetExportSuccessShell(
            [this](const std::wstring& how, const std::wstring& path) { m_shell.emplace_back(how, path); });
    }
    void TearDown() override {
        // Both callbacks capture this fixture, so they are cleared before its vectors are
        // destroyed.
        SetExportSuccessShell(nullptr);
        SetExportedDrawingOpener(nullptr);
        ViewerTest::TearDown();
    }
    std::vector<std::wstring> m_drawings;
    std::vector<std::pair<std::wstring, std::wstring>> m_shell;
};

TEST_F(ExportSuccessHostTest, WrittenDrawingsOpenInTheMainWindowOtherFilesOnTheDesktop) {
    const std::wstring folder = m_dir.wstring() + L"/";
    using Call = std::pair<std::wstring, std::wstring>;

    // The click is armed before the box is shown, since the checks right after ShowExportSuccess
    // expect it to have been handled.
    ClickInNextBox(L"btnOpenFile");
    GetCadViewWindowHost()->ShowExportSuccess(nullptr, 3, folder + L"plan_2004.dwg", L"转换", L"转换成功！");
    EXPECT_EQ(m_drawings, std::vector<std::wstring>{folder + L"plan_2004.dwg"});
    EXPECT_TRUE(m_shell.empty());

    ClickInNextBox(L"btnOpenFile");
    GetCadViewWindowHost()->ShowExportSuccess(nullptr, 2, folder + L"plan.pdf", L"转PDF", L"转PDF成功！");
    EXPECT_EQ(m_shell, (std::vector<Call>{{L"open", folder + L"plan.pdf"}}));

    // Emptied so the next comparison sees the folder call alone; m_drawings keeps its entry for
    // the last check.
    m_shell.clear();
    ClickInNextBox(L"btnOpenDstPath");
    GetCadViewWindowHost()->ShowExportSuccess(nullptr, 1, folder + L"plan.png", L"转图片", L"转图片成功！");
    // The second argument is a quoted select switch, not the bare path the "open" call gets.
    EXPECT_EQ(m_shell, (std::vector<Call>{{L"folder", L"/select,\"" + folder + L"plan.png\""}}));
    // Still the one DWG: neither the PDF nor the PNG reached the drawing opener.
    EXPECT_EQ(m_drawings.size(), 1u);
}

}  // namespace
