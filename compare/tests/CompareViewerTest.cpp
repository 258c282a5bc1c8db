// The compare viewer with stand-in renderers: the calls it makes of each renderer for wheel, moves, pans,
// visibility, cameras and the base-point correction, on the headless display's test clock; and which of
// the block's files its end deletes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/PathHelpers.h"
#include "compare/PCPCompareViewer.h"
#include "platform/win/TestDisplay.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/services/UITask.h"
#include "view/CursorManager.h"

namespace {

namespace td = np::win::test;
namespace fs = std::filesystem;

class CompareViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable string of its
        // own.
        std::string pattern = (fs::temp_directory_path() / "np-compare-viewer-XXXXXX").string();
        m_runtime = ::mkdtemp(pattern.data());
        ::setenv("NP_RUNTIME_DIR", m_runtime.c_str(), 1);
        td::UseHeadless();
        td::UseTestClock(true);
        td::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}});
        ASSERT_TRUE(CreateUIAsyncWindow());
        // Made-up handles, distinct so that a test can tell by comparison which cursor the viewer
        // shows.
        CCursorManager* cursors = CCursorManager::GetInstance();
        cursors->hand = reinterpret_cast<HCURSOR>(0x11);
        cursors->hold = reinterpret_cast<HCURSOR>(0x12);
        cursors->cross = reinterpret_cast<HCURSOR>(0x13);
        // Both setters are static and both lambdas capture this fixture, so TearDown has to clear
        // them before the fixture goes; a hook left behind would call into a dead object during
        // the next test.
        CPCPCompareViewer::SetInputClockForTest([this] { return m_now; });
        CPCPCompareViewer::SetRenderCallHookForTest([this](const TViewerRenderCall& call) { calls.push_back(call); });
        viewer = new CPCPCompareViewer();
        viewer->SetRect(RECT{0, 0, 800, 600}, false);
        viewer->UseStandInRenderersForTest();
        // Puts a second between the viewer's creation and a test's first input, well beyond the
        // 30, 40 and 100 ms windows tested below.
        Advance(1000);
    }
    void TearDown() override {
        // Released here while the hooks still work. Left to the member destructors, the viewer
        // would go after calls, which is declared later and so destroyed first.
        viewer = nullptr;
        CPCPCompareViewer::SetRenderCallHookForTest(nullptr);
        CPCPCompareViewer::SetInputClockForTest(nullptr);
        ClearUIAsyncTasks(true);
        std::error_code ec;
        fs::remove_all(m_runtime, ec);
    }
    // Two clocks have to move together: m_now is what the viewer reads to throttle input, the
    // display's clock is what runs its delayed work. Moving one alone would let the throttle and
    // the timers disagree.
    void Advance(unsigned ms) {
        m_now += ms;
        td::AdvanceClock(ms);
    }
    // The position in lParam is always 0. A test places the pointer with td::MoveMouse instead,
    // and the viewer's calls carry that place.
    void Send(UINT msg, WPARAM wParam = 0) {
        BOOL handled = FALSE;
        viewer->HandleMessage(viewer.p, msg, wParam, 0, &handled);
    }
    // The delta travels in the high word as a signed 16-bit value. The cast through short keeps
    // the bits of a negative one: -240 becomes 0xFF10.
    void Wheel(int delta) { Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta)))); }
    // Operations in the order they were made, each prefixed with its renderer, as in "2:EndSnap".
    // Passing 0 takes both renderers, which also shows the order between them.
    std::vector<std::string> Ops(int renderer = 0) const {
        std::vector<std::string> ops;
        for (const TViewerRenderCall& c : calls) {
            if (renderer == 0 || c.renderer == renderer) {
                ops.push_back(std::to_string(c.renderer) + ":" + c.op);
            }
        }
        return ops;
    }
    size_t Count(const std::string& op) const {
        size_t n = 0;
        for (const TViewerRenderCall& c : calls) {
            n += c.op == op;
        }
        return n;
    }

    fs::path m_runtime;
    // Starts above zero and is advanced by SetUp, so the first input of a test comes at 6000.
    DWORD m_now = 5000;
    XPtr<CPCPCompareViewer> viewer;
    std::vector<TViewerRenderCall> calls;
};

// One step is 120 and a part of a step is dropped, in either direction: -119 gives no zoom. Nor is
// the rest carried over to the next message: were it kept, 60 and -119 would leave -59, and the
// following 360 would give two zooms, not three.
TEST_F(CompareViewerTest, WheelDeltasPostWholeStepsOfZoom) {
    struct TCase {
        int delta;
        size_t zooms;
        double factor;
    } cases[] = {{120, 1, kZoomInFactor}, {240, 2, kZoomInFactor}, {-240, 2, kZoomOutFactor}, {60, 0, 0},
                 {-119, 0, 0}, {360, 3, kZoomInFactor}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.delta);
        calls.clear();
        // Keeps each case clear of the 30 ms limit after the wheel of the case before.
        Advance(100);
        Wheel(c.delta);
        ASSERT_EQ(Count("ZoomAt"), c.zooms);
        for (const TViewerRenderCall& call : calls) {
            EXPECT_EQ(call.renderer, 1);  // renderer 2 follows through the camera
            EXPECT_DOUBLE_EQ(call.factor, c.factor);
        }
        if (c.zooms > 1) {
            EXPECT_EQ(calls[1].number, calls[0].number + 1);  // every zoom has its own number
        }
    }
}

// The limit is inclusive: a wheel exactly 30 ms after the last one is dropped, one at 31 ms
// counts. The dropped wheel does not restart the wait, since the third comes only 1 ms after it.
TEST_F(CompareViewerTest, WheelWithin30MsOfTheLastInputIsDropped) {
    Wheel(120);
    Advance(30);
    Wheel(120);
    EXPECT_EQ(Count("ZoomAt"), 1u);
    Advance(1);
    Wheel(120);
    EXPECT_EQ(Count("ZoomAt"), 2u);
}

// The clock stands still through the whole test, so every input falls in the same millisecond.
// What decides is the kind of the earlier input: a move does not hold back a wheel step, a wheel
// step does hold back a move.
TEST_F(CompareViewerTest, AWheelStepRightAfterAMoveCounts) {
    td::MoveMouse(100, 100);
    Send(WM_MOUSEMOVE);
    Wheel(120);
    EXPECT_EQ(Count("ZoomAt"), 1u);
    // ...and a move right after the wheel is still throttled.
    td::MoveMouse(120, 100);
    Send(WM_MBUTTONDOWN);
    calls.clear();
    Send(WM_MOUSEMOVE);
    EXPECT_EQ(Count("PanTo"), 0u);
}

TEST_F(CompareViewerTest, AMoveThatMovesNothingIsNoInputAndTheWheelAfterItCounts) {
    td::MoveMouse(100, 100);
    Send(WM_MOUSEMOVE);
    Advance(100);
    Send(WM_MOUSEMOVE);  // the display's move at the same place before a wheel event
    Wheel(120);
    EXPECT_EQ(Count("ZoomAt"), 1u);
}

TEST_F(CompareViewerTest, ASecondMoveWithin40MsIsHandled50MsAfterTheFirst) {
    Send(WM_MBUTTONDOWN);  // a pan makes moves visible as PanTo
    calls.clear();
    Send(WM_MOUSEMOVE);
    ASSERT_EQ(Count("PanTo"), 1u);
    Advance(10);
    td::MoveMouse(30, 40);
    Send(WM_MOUSEMOVE);
    EXPECT_EQ(Count("PanTo"), 1u);  // deferred
    // 10 + 39 = 49 ms after the first move: still nothing. The next millisecond makes it due, and
    // the pan then goes to 30, 40, where the pointer was moved meanwhile.
    Advance(39);
    td::PumpUntilIdle();
    EXPECT_EQ(Count("PanTo"), 1u);
    Advance(1);
    td::PumpUntil([&] { return Count("PanTo") == 2; }, 2000);
    ASSERT_EQ(Count("PanTo"), 2u);
    EXPECT_EQ(calls.back().point.x, 30);
    EXPECT_EQ(calls.back().point.y, 40);
}

TEST_F(CompareViewerTest, TheMiddleButtonJoinsALeftDragAndItsReleaseKeepsThePan) {
    Send(WM_LBUTTONDOWN);
    EXPECT_EQ(Ops(), std::vector<std::string>{"1:BeginPan"});
    Send(WM_MBUTTONDOWN);
    EXPECT_EQ(Count("BeginPan"), 1u);  // shared, not a second pan
    Send(WM_MBUTTONUP);
    EXPECT_EQ(Count("EndPan"), 0u);
    EXPECT_TRUE(viewer->IsPanning());
    // Past the move throttle, so the PanTo is posted at once and proves the pan outlived the
    // middle button.
    Advance(100);
    Send(WM_MOUSEMOVE);
    EXPECT_EQ(Count("PanTo"), 1u);
    Send(WM_LBUTTONUP);
    EXPECT_EQ(Count("EndPan"), 1u);
    EXPECT_FALSE(viewer->IsPanning());
}

TEST_F(CompareViewerTest, TheLeftPanHoldsTheHandAndGivesItBack) {
    EXPECT_EQ(viewer->GetViewerCursor(), CCursorManager::GetInstance()->hand);
    Send(WM_LBUTTONDOWN);
    EXPECT_EQ(viewer->GetCursorType(), 9);
    EXPECT_EQ(viewer->GetViewerCursor(), CCursorManager::GetInstance()->hold);
    Send(WM_LBUTTONUP);
    EXPECT_EQ(viewer->GetViewerCursor(), CCursorManager::GetInstance()->hand);
    // A middle-button pan leaves the cursor alone.
    Send(WM_MBUTTONDOWN);
    EXPECT_EQ(viewer->GetViewerCursor(), CCursorManager::GetInstance()->hand);
    Send(WM_MBUTTONUP);
    // The middle-button pan posts one PanTo although no move was sent; the left-button pan posts
    // none.
    EXPECT_EQ(Ops(), (std::vector<std::string>{"1:BeginPan", "1:EndPan", "1:BeginPan", "1:PanTo", "1:EndPan"}));
}

// A hidden drawing's renderer is still called, with flag 1 in place of 0. Both requests carry the
// same number, whatever is shown.
TEST_F(CompareViewerTest, HiddenDrawingsAskForNoPicture) {
    struct TCase {
        int show1, show2;
        std::uint64_t flags1, flags2;
    } cases[] = {{1, 1, 0, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}, {0, 0, 1, 1}};
    for (const TCase& c : cases) {
        calls.clear();
        viewer->showCad1 = c.show1;
        viewer->showCad2 = c.show2;
        viewer->RenderBoth();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].flags, c.flags1);
        EXPECT_EQ(calls[1].flags, c.flags2);
        EXPECT_EQ(calls[0].number, calls[1].number);
    }
}

// The request number is handed on with the camera, so both renderers work under one number. A
// superseded report still passes its camera, as the next view builds on it, but asks for no
// result. A report without a camera makes no call.
TEST_F(CompareViewerTest, RendererTwoFollowsTheCameraOfRendererOne) {
    auto camera = std::make_shared<TPCPViewCameraParam>();
    viewer->OnCamera1Changed(7, camera, 0);
    viewer->OnCamera1Changed(8, camera, 1);
    viewer->OnCamera1Changed(9, nullptr, 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].renderer, 2);
    EXPECT_EQ(calls[0].number, 7u);
    EXPECT_EQ(calls[0].flags, 0u);
    EXPECT_EQ(calls[1].flags, CPCPCadRender::kNoResult);  // superseded: only the camera
}

// Escape has to undo just what the stage reached has begun. While the base point is picked, the
// snap runs on renderer 2 and drawing 1 is left out of the picture, so both render again. While
// placing, the snap runs on renderer 1. After the second click the snap has already ended and only
// the move is cancelled. The finish callback runs once in every stage, and the same viewer must be
// ready to start again for the next case.
TEST_F(CompareViewerTest, CorrectionStagesAndWhatEscapeDoes) {
    auto camera = std::make_shared<TPCPViewCameraParam>();
    int finished = 0;
    struct TCase {
        const char* stage;
        int clicks;  // -1: before the camera
        std::vector<std::string> cancel;
    } cases[] = {
        {"before the camera", -1, {}},
        {"picking the base point", 0, {"2:EndSnap", "2:EndCorrectBasePoint", "1:Render", "2:Render"}},
        {"placing", 1, {"1:EndSnap", "2:CancelCorrectBasePoint"}},
        {"finishing", 2, {"2:CancelCorrectBasePoint"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.stage);
        finished = 0;
        viewer->StartCorrectBasePoint([&] { ++finished; });
        ASSERT_TRUE(viewer->IsCorrecting());
        EXPECT_EQ(viewer->GetViewerCursor(), CCursorManager::GetInstance()->cross);
        if (c.clicks >= 0) {
            viewer->OnCorrectCameraForTest(camera);
        }
        for (int i = 0; i < c.clicks; ++i) {
            Send(WM_LBUTTONDOWN);
        }
        calls.clear();
        Send(WM_KEYDOWN, VK_ESCAPE);
        EXPECT_EQ(Ops(), c.cancel);
        EXPECT_FALSE(viewer->IsCorrecting());
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(viewer->GetViewerCursor(), CCursorManager::GetInstance()->hand);
    }
}

// The stages in order: the camera arrives, the first click fixes the base point in drawing 2, the
// snap changes over to drawing 1, and the second click asks renderer 1 for the target point. The
// correction ends only when that point arrives, not at the click.
TEST_F(CompareViewerTest, ACorrectionEndsWithThePointAfterTheSecondClick) {
    auto camera = std::make_shared<TPCPViewCameraParam>();
    int finished = 0;
    viewer->showCad1 = 0;
    viewer->StartCorrectBasePoint([&] { ++finished; });
    EXPECT_EQ(viewer->showCad1, 1);  // both drawings shown during and after
    viewer->OnCorrectCameraForTest(camera);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"2:BeginCorrectBasePoint", "1:Render", "2:Render", "2:BeginSnap"}));
    EXPECT_EQ(calls[1].flags, CPCPCadRender::kNoImage);  // drawing 2 alone while the base point is picked
    calls.clear();
    Send(WM_LBUTTONDOWN);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"2:UpdateSnap", "2:SetCorrectBasePoint", "2:EndSnap", "1:BeginSnap"}));
    calls.clear();
    viewer->OnCorrectPointForTest(5, 6, 0);  // drawing 2 follows the cursor
    EXPECT_EQ(Ops(), std::vector<std::string>{"2:MoveCorrectBasePoint"});
    // While placing, renderer 1 renders with its own view.
    calls.clear();
    // Unlike a superseded camera of renderer 1, a superseded one of renderer 2 makes no call here:
    // only report 42 leads to a render.
    viewer->OnCamera2Changed(42, camera, 0);
    viewer->OnCamera2Changed(43, camera, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].withCamera);
    calls.clear();
    Send(WM_LBUTTONDOWN);
    Send(WM_LBUTTONDOWN);  // clicks after the second are ignored
    EXPECT_EQ(Ops(), (std::vector<std::string>{"1:PickPoint", "1:EndSnap"}));
    EXPECT_EQ(finished, 0);
    calls.clear();
    // The same kind of point as before the second click, which then only moved drawing 2. Now it
    // is the final one: it moves the drawing a last time and ends the correction.
    viewer->OnCorrectPointForTest(5, 6, 0);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"2:MoveCorrectBasePoint", "2:EndCorrectBasePoint"}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(viewer->IsCorrecting());
    EXPECT_EQ(viewer->showCad1, 1);
}

// The pan is ended before the correction begins, and its hold cursor gives way to the cross.
// Escape then leads to the hand, not back to the hold cursor. An empty finish callback is
// accepted.
TEST_F(CompareViewerTest, APanUnderWayEndsWhenACorrectionStarts) {
    Send(WM_LBUTTONDOWN);
    EXPECT_EQ(viewer->GetViewerCursor(), CCursorManager::GetInstance()->hold);
    calls.clear();
    viewer->StartCorrectBasePoint(nullptr);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"1:EndPan", "2:BeginCorrectBasePoint"}));
    EXPECT_FALSE(viewer->IsPanning());
    EXPECT_EQ(viewer->GetViewerCursor(), CCursorManager::GetInstance()->cross);
    Send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(viewer->GetViewerCursor(), CCursorManager::GetInstance()->hand);
}

// Restoring only asks renderer 2; the rendering waits for its answer. A null camera in that answer
// means there was nothing to put back, so no picture is asked for.
TEST_F(CompareViewerTest, RestoreWithoutAShiftRendersNothing) {
    viewer->RestoreBasePoint();
    EXPECT_EQ(Ops(), std::vector<std::string>{"2:RestoreBasePoint"});
    calls.clear();
    viewer->OnBasePointRestored(nullptr);
    EXPECT_TRUE(calls.empty());
    viewer->OnBasePointRestored(std::make_shared<TPCPViewCameraParam>());
    EXPECT_EQ(Ops(), (std::vector<std::string>{"1:Render", "2:Render"}));
}

// The colour is set before the renders are posted, because a renderer runs its requests in order.
// Both drawings render again even though one colour changed.
TEST_F(CompareViewerTest, ColoursRenderBothAgain) {
    viewer->SetCad1Color(0x123456);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"1:SetDrawColor", "1:Render", "2:Render"}));
    calls.clear();
    viewer->SetCad2Color(0x654321);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"2:SetDrawColor", "1:Render", "2:Render"}));
}

TEST_F(CompareViewerTest, ResizesWithin100MsBecomeOne) {
    viewer->ScheduleResize(500, 400);
    Advance(60);
    td::PumpUntilIdle();
    viewer->ScheduleResize(700, 500);
    Advance(60);
    td::PumpUntilIdle();
    // 120 ms after the first request, but only 60 after the second: the later request restarted
    // the 100 ms wait. At 160 ms a single resize comes with the later size, 700.
    EXPECT_EQ(Count("Resize"), 0u);
    Advance(40);
    td::PumpUntil([&] { return Count("Resize") == 1; }, 2000);
    ASSERT_EQ(Count("Resize"), 1u);
    EXPECT_EQ(calls.back().point.x, 700);
    Advance(500);
    td::PumpUntilIdle();
    EXPECT_EQ(Count("Resize"), 1u);
}

TEST_F(CompareViewerTest, TheProgressGoesToFinishedOnce) {
    std::vector<int> progress;
    viewer->SetProgressCallback([&](PCPCompareProgress p) { progress.push_back(p); });
    // Both load answers share this counter, which is how the viewer knows that the second one
    // completes the pair. It then starts renderer 1 alone; renderer 2 follows through the camera.
    auto counter = std::make_shared<unsigned>(0);
    viewer->OnLoadResult(1, counter, 1);
    EXPECT_TRUE(progress.empty());
    viewer->OnLoadResult(2, counter, 1);
    EXPECT_EQ(progress, std::vector<int>{kCompareComparing});
    EXPECT_EQ(Ops(), std::vector<std::string>{"1:RenderCurrentView"});
    auto picture = std::make_shared<CQZImageData>();
    picture->Allocate(4, 4, CQZImageData::kBgra32, 16);
    viewer->OnCompareImage(picture);
    viewer->OnCompareImage(picture);
    EXPECT_EQ(progress, (std::vector<int>{kCompareComparing, kCompareFinished}));
    EXPECT_NE(viewer->GetBackground(), nullptr);
    viewer->OnCompareImage(nullptr);  // both drawings hidden: no picture at all
    EXPECT_EQ(viewer->GetBackground(), nullptr);
    EXPECT_EQ(viewer->GetPicture(), nullptr);
}

// Which of the block's files the end of a comparison may delete.
TEST(CompareTempCopies, OnlyTheViewersOwnCopiesAreDeleted) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path temp = fs::temp_directory_path() / ("np-compare-copies-" + std::to_string(::getpid()));
    const fs::path elsewhere = temp / "elsewhere";
    fs::create_directories(elsewhere);
    auto touch = [](const fs::path& p) { std::ofstream(p) << "x"; };
    touch(temp / "copy.dwg");
    touch(temp / "copy.DWG");
    touch(temp / "notes.txt");
    touch(elsewhere / "user.dwg");
    fs::create_directories(temp / "folder.dwg");
    std::error_code ec;
    fs::create_symlink(elsewhere / "user.dwg", temp / "link.dwg", ec);
    const std::wstring dir = temp.wstring();
    // A copy must be a regular file with a drawing's extension lying directly in the temp folder:
    // "elsewhere" is a folder inside it, and its file is refused. The source path is compared
    // without regard to case, so copy.dwg against COPY.dwg counts as the user's own file and is
    // kept.
    struct TCase {
        const char* what;
        fs::path real;
        std::wstring src;
        bool deleted;
    } cases[] = {
        {"the viewer's copy", temp / "copy.dwg", L"/home/u/a.dwg", true},
        {"its extension in capitals", temp / "copy.DWG", L"/home/u/a.dwg", true},
        {"the user's own file named twice", temp / "copy.dwg", (temp / "COPY.dwg").wstring(), false},
        {"a file elsewhere", elsewhere / "user.dwg", L"/home/u/a.dwg", false},
        {"not a drawing", temp / "notes.txt", L"/home/u/a.dwg", false},
        {"a folder", temp / "folder.dwg", L"/home/u/a.dwg", false},
        {"a link to the user's file", temp / "link.dwg", L"/home/u/a.dwg", false},
        {"a missing file", temp / "gone.dwg", L"/home/u/a.dwg", false},
        {"a way out of the folder", temp / "elsewhere" / ".." / "elsewhere" / "user.dwg", L"/x.dwg", false},
    };
    for (const TCase& c : cases) {
        // This only asks and deletes nothing, so several cases can use the same file.
        EXPECT_EQ(CPCPCompareViewer::IsCompareTempCopy(c.real.wstring(), c.src, dir), c.deleted) << c.what;
    }
    fs::remove_all(temp, ec);
}

TEST_F(CompareViewerTest, StopDeletesTheViewersCopiesAndKeepsEverythingElse) {
    const fs::path temp(ToNativePath(GetTempDirPath()));
    fs::create_directories(temp);
    // Only this file lies in the program's temp folder and differs from its source. The other two
    // are in the runtime folder, and the second drawing names one file as both source and copy.
    const fs::path copy = temp / "np-compare-copy-test.dwg";
    const fs::path outside = m_runtime / "signed-elsewhere.dwg";
    const fs::path same = m_runtime / "users-own.dwg";
    for (const fs::path& p : {copy, outside, same}) {
        std::ofstream(p) << "drawing";
    }
    auto param = std::make_shared<TCadCompareParam>();
    param->srcCadFile1 = L"/home/u/a.dwg";
    param->realCadFile1 = copy.wstring();
    param->srcCadFile2 = same.wstring();
    param->realCadFile2 = same.wstring();
    viewer->SetParam(param);
    viewer->StopCompare();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(same));
    // A block that names a file elsewhere (its signature proves nothing about who wrote it).
    XPtr<CPCPCompareViewer> second(new CPCPCompareViewer());
    // A copy of the block, so that changing its path leaves the first viewer's param as it was.
    auto forged = std::make_shared<TCadCompareParam>(*param);
    forged->realCadFile1 = outside.wstring();
    second->SetParam(forged);
    second->StopCompare();
    EXPECT_TRUE(fs::exists(outside));
}

}  // namespace
