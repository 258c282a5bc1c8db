// The compare work mode's run in order: settings, cursors, the kit and its five classes, the block; then
// the shut-down in reverse, the classes and the kit going only after both renderers' workers have ended.
// A process of its own: the run starts and stops the kit as the work mode's process does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/CompareParam.h"
#include "app/ProjectBase.h"
#include "compare/CompareProject.h"
#include "ui/services/SkinFiles.h"

namespace {

// Takes the work mode from its command line to its end and compares the steps it recorded with a
// fixed list, once with a parameter block naming two drawings and once without any block.
// RunCompareProject does the work and CompareProjectTrace returns the steps; the project class
// here only supplies the object that the run asks for. Both tests share one list of shut-down
// steps.
class TestProject : public CProjectBase {
public:
    TestProject() : CProjectBase(L"", L"NorvoCadCompare_Cls_Qev", L"Pictora--图纸比对") {}
    int Run(const std::wstring&, int) override { return 0; }
};

// Returns the trace's size when the step is missing, so a caller has to check the result before
// using it as a position.
std::size_t IndexOf(const std::vector<std::wstring>& trace, const std::wstring& step) {
    return std::size_t(std::find(trace.begin(), trace.end(), step) - trace.begin());
}

// The classes are unregistered in the reverse of the order in which they were registered.
const std::vector<std::wstring> kShutDown = {L"crash reports off",
                                             L"renderers ended",
                                             L"unregister CQZSimpleSnapMge",
                                             L"unregister CQZDatabaseReactor",
                                             L"unregister CQZObjectRactor",
                                             L"unregister CQZGiContextForDbDatabase",
                                             L"unregister CQZDbHostAppServices",
                                             L"kit closed",
                                             L"cursors released"};

TEST(CompareProjectRun, AnAcceptedBlockEndsWithTheKitAfterBothRenderers) {
    const std::filesystem::path drawing = std::filesystem::path(NP_SAMPLES_DIR) / "office_plan.dwg";
    if (!std::filesystem::exists(drawing)) {
        GTEST_SKIP() << "no sample drawing at " << drawing;
    }
    TCadCompareParam param;
    // The same file stands on both sides: the run needs a comparison that succeeds, not one that
    // finds differences.
    param.srcCadFile1 = param.realCadFile1 = drawing.wstring();
    param.srcCadFile2 = param.realCadFile2 = drawing.wstring();
    param.cad1Wnd = 11;
    param.cad2Wnd = 12;
    param.time = 1000;
    const std::string block = EncodeCompareParam(param);
    // No one is there to close the window: it closes itself once the comparison is shown.
    setenv(kCompareCloseWhenComparedVariable, "1", 1);
    GetSkinFileManager()->Source().Open(std::wstring(NP_COMPARE_SKIN_W));
    TestProject project;
    // The block is widened character by character, which keeps it intact as long as it is plain
    // ASCII.
    const int result = RunCompareProject(
        project, L"--WorkMode=start --Project=Compare --param=" + std::wstring(block.begin(), block.end()));
    EXPECT_EQ(result, 0);
    const std::vector<std::wstring>& trace = CompareProjectTrace();
    const std::vector<std::wstring> start = {L"tooltips",
                                             L"compare settings",
                                             L"cursors",
                                             L"kit",
                                             L"register CQZDbHostAppServices",
                                             L"register CQZGiContextForDbDatabase",
                                             L"register CQZDatabaseReactor",
                                             L"register CQZObjectRactor",
                                             L"register CQZSimpleSnapMge",
                                             L"param accepted",
                                             L"main window shown",
                                             L"message loop",
                                             L"crash reports off",
                                             L"main window destroyed"};
    std::vector<std::wstring> expected = start;
    // Skips the first shut-down step, because the start list already has it, followed by the
    // window's destruction. That makes 14 and 8, 22 steps in all, and an extra step fails the test
    // as a missing one does.
    expected.insert(expected.end(), kShutDown.begin() + 1, kShutDown.end());
    EXPECT_EQ(trace, expected);
}

TEST(CompareProjectRun, NoBlockStillShutsDownInOrder) {
    TestProject project;
    EXPECT_EQ(RunCompareProject(project, L"--WorkMode=start --Project=Compare"), 0);
    const std::vector<std::wstring>& trace = CompareProjectTrace();
    // Must stop the test here: with the step missing, the iterator below would start past the end
    // of the trace.
    ASSERT_LT(IndexOf(trace, L"no param"), trace.size());
    std::vector<std::wstring> tail(trace.begin() + std::ptrdiff_t(IndexOf(trace, L"no param")) + 1,
                                   trace.end());
    // No window was made, so the full list follows directly, with no step for destroying one.
    EXPECT_EQ(tail, kShutDown);
}

}  // namespace
