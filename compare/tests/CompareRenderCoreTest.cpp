// The renderer's queue: requests run in order on its own thread, a burst of view changes renders once,
// a render is never demoted, a plain request demotes nothing, a full wake-up count loses nothing,
// nothing runs before Load or after Stop, Stop during a load comes back at once while the load ends on
// the worker, and a worker that ends on a kit error tells its owner once.
#include <atomic>
#include <chrono>

#include "compare/tests/CompareRenderTestSupport.h"
#include "kit/runtime/OdError.h"
#include "kit/testdata/LargeDrawing.h"

namespace {

using namespace cmp_test;

class RenderCore : public ::testing::Test {
protected:
    void SetUp() override { path = WriteDrawing(FrameDrawing().get(), "frame.dxf"); }
    std::unique_ptr<CPCPCadRender> Make() {
        return std::make_unique<CPCPCadRender>(path.wstring(), std::vector<std::wstring>{}, rec.Camera(),
                                               rec.Result(), 400, 200, 0xFFFFFF);
    }
    std::unique_ptr<CPCPCadRender> MakeLoaded() {
        auto render = Make();
        render->Load(rec.Done(), 96);
        EXPECT_TRUE(rec.WaitFor([&] { return rec.loads.size() == 1; }));
        EXPECT_EQ(rec.loads[0], 1);
        return render;
    }
    fs::path path;
    Recorder rec;
};

TEST_F(RenderCore, NothingHappensBeforeLoad) {
    auto render = Make();
    render->ZoomAt(POINT{10, 10}, 2.0, 1, 0);
    render->RenderCurrentView(2, 0);
    render->PickPoint(POINT{0, 0}, rec.Point());
    render->Stop();
    EXPECT_FALSE(render->GetRunningDataForTest()->worker);
    EXPECT_FALSE(rec.WaitFor([&] { return !rec.cameras.empty() || !rec.points.empty(); }, 1));
}

// Requests posted while the worker is held: which reported superseded, and how many results came.
TEST_F(RenderCore, ABurstOfViewChangesRendersOnlyTheLast) {
    struct TCase {
        const char* name;
        std::function<void(CPCPCadRender&)> post;
        std::vector<int> superseded;  // of the camera reports, in order
        std::size_t results;
    };
    const std::vector<TCase> cases = {
        {"three zooms",
         [](CPCPCadRender& r) {
             r.ZoomAt(POINT{100, 100}, 1.5, 11, 0);
             r.ZoomAt(POINT{100, 100}, 1.5, 12, 0);
             r.ZoomAt(POINT{100, 100}, 1.5, 13, 0);
         },
         {1, 1, 0},
         1},
        {"two pans then a render",
         [](CPCPCadRender& r) {
             r.BeginPan(POINT{100, 100});
             r.PanTo(POINT{110, 100}, 11, 0);
             r.PanTo(POINT{120, 100}, 12, 0);
             r.Render(13, nullptr, 0);
         },
         {1, 1},
         1},
        {"a pan then a plain request",
         [](CPCPCadRender& r) {
             r.BeginPan(POINT{100, 100});
             r.PanTo(POINT{110, 100}, 11, 0);
             r.UpdateSnap(POINT{50, 50});
         },
         {0},
         1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        rec.cameras.clear();
        rec.results.clear();
        rec.loads.clear();
        auto render = MakeLoaded();
        const double before = render->GetRunningDataForTest()->device->activeView()->fieldWidth();
        Gate gate;
        {
            HookGuard hook([&](int kind) {
                if (kind == 5) {
                    gate.Hold();
                }
            });
            render->BeginSnap();
            gate.WaitReached();
            c.post(*render);
            gate.Open();
            ASSERT_TRUE(rec.Drain(*render));
        }
        std::vector<int> superseded;
        for (const auto& call : rec.cameras) {
            superseded.push_back(call.superseded);
        }
        EXPECT_EQ(superseded, c.superseded);
        EXPECT_EQ(rec.results.size(), c.results);
        if (std::string(c.name) == "three zooms") {
            // Every zoom was applied, in order: the field shrank by 1.5 three times.
            const double after = render->GetRunningDataForTest()->device->activeView()->fieldWidth();
            EXPECT_NEAR(after, before / (1.5 * 1.5 * 1.5), before * 1e-9);
            ASSERT_EQ(rec.cameras.size(), 3u);
            EXPECT_EQ(rec.cameras[0].number, 11u);
            EXPECT_EQ(rec.cameras[2].number, 13u);
            EXPECT_EQ(rec.results[0]->requestNumber, 13u);
        }
        if (std::string(c.name) == "two pans then a render") {
            EXPECT_EQ(rec.results[0]->requestNumber, 13u);
        }
    }
}

TEST_F(RenderCore, MoreRequestsThanTheWakeUpCountAllRun) {
    auto render = MakeLoaded();
    Gate gate;
    HookGuard hook([&](int kind) {
        if (kind == 5) {
            gate.Hold();
        }
    });
    render->BeginSnap();
    gate.WaitReached();
    for (int i = 0; i < 45; ++i) {
        render->PickPoint(POINT{i, i}, rec.Point());
    }
    gate.Open();
    EXPECT_TRUE(rec.WaitFor([&] { return rec.points.size() == 45; }));
}

TEST_F(RenderCore, StopDuringALoadReturnsAtOnceAndNothingFurtherRuns) {
    Gate gate;
    std::atomic<int> ranAfterLoad{0};
    HookGuard hook([&](int kind) {
        if (kind == 0) {
            gate.Hold();
        } else {
            ++ranAfterLoad;
        }
    });
    auto render = Make();
    render->Load(rec.Done(), 96);
    render->RenderCurrentView(1, 0);
    gate.WaitReached();
    std::shared_ptr<CPCPCadRender::TRunningData> state = render->GetRunningDataForTest();
    const auto start = std::chrono::steady_clock::now();
    render->Stop();
    const auto spent = std::chrono::steady_clock::now() - start;
    // Stop waits 100 ms for the worker; the rest is a loaded machine's scheduling.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count(), 1000);
    render->ZoomAt(POINT{1, 1}, 2.0, 2, 0);
    render->Load(rec.Done(), 96);
    gate.Open();
    // The load finishes on the worker, which then unloads the drawing there and ends.
    ASSERT_TRUE(rec.WaitFor([&] { return rec.loads.size() == 1; }));
    EXPECT_EQ(rec.loads[0], 1);
    EXPECT_TRUE(CPCPCadRender::WaitForWorkersToEnd(60000));
    EXPECT_EQ(ranAfterLoad.load(), 0);
    EXPECT_TRUE(rec.cameras.empty());
    EXPECT_TRUE(rec.results.empty());
    EXPECT_FALSE(state->database);
    EXPECT_FALSE(state->device);
    EXPECT_FALSE(state->hostServices);
}

// The large drawing (a million lines, a hundred thousand texts) takes its time to load: Stop comes back
// at once, the load ends on the worker, which lets go of the drawing there, and nothing of the kit is
// left to the owner's thread (the sanitizer run of this test ends without a fault or a leak).
TEST(RenderLargeDrawing, StopDuringItsLoadEndsCleanly) {
    StartKit();
    const fs::path path = np::test::ScratchFolder("np-compare-large-") / "large.dwg";
    {
        OdDbDatabasePtr db = odGenerateLargeDrawing();
        ASSERT_EQ(db->writeFile(OdString(path.wstring().c_str()), OdDb::kDwg, OdDb::vAC32), eOk);
    }
    Recorder rec;
    Gate loading;
    std::atomic<int> ranAfterLoad{0};
    HookGuard hook([&](int kind) {
        if (kind == 0) {
            loading.Pass();
        } else {
            ++ranAfterLoad;
        }
    });
    auto render = std::make_unique<CPCPCadRender>(path.wstring(), std::vector<std::wstring>{}, rec.Camera(),
                                                  rec.Result(), 1920, 1080, 0xFFFFFF);
    render->Load(rec.Done(), 96);
    render->RenderCurrentView(1, 0);
    render->ZoomAt(POINT{960, 540}, 2.0, 2, 0);
    loading.WaitReached();
    std::shared_ptr<CPCPCadRender::TRunningData> state = render->GetRunningDataForTest();
    const auto start = std::chrono::steady_clock::now();
    render->Stop();
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count(), 1000);
    render.reset();
    EXPECT_TRUE(CPCPCadRender::WaitForWorkersToEnd(INFINITE));
    EXPECT_EQ(ranAfterLoad.load(), 0);
    EXPECT_LE(rec.loads.size(), 1u);
    EXPECT_TRUE(rec.results.empty());
    EXPECT_TRUE(rec.cameras.empty());
    EXPECT_FALSE(state->database);
    EXPECT_FALSE(state->device);
    EXPECT_FALSE(state->hostServices);
}

// A kit error escaping a handler ends the worker; its owner hears of it once, as the load's answer
// while the load is unanswered, else as a failed result.
TEST_F(RenderCore, AWorkerEndingOnAKitErrorTellsItsOwnerOnce) {
    {
        HookGuard hook([](int kind) {
            if (kind == 0) {
                throw OdError(eNotThatKindOfClass);
            }
        });
        auto render = Make();
        render->Load(rec.Done(), 96);
        ASSERT_TRUE(rec.WaitFor([&] { return rec.loads.size() == 1; }));
        EXPECT_EQ(rec.loads[0], 0);
        EXPECT_TRUE(CPCPCadRender::WaitForWorkersToEnd(60000));
        EXPECT_TRUE(rec.results.empty());
    }
    rec.loads.clear();
    auto render = MakeLoaded();
    {
        HookGuard hook([](int kind) {
            if (kind == 3) {
                throw OdError(eNotThatKindOfClass);
            }
        });
        render->ZoomAt(POINT{10, 10}, 2.0, 7, 0);
        ASSERT_TRUE(rec.WaitFor([&] { return rec.results.size() == 1; }));
        EXPECT_TRUE(CPCPCadRender::WaitForWorkersToEnd(60000));
    }
    EXPECT_TRUE(rec.results[0]->workerFailed);
    EXPECT_EQ(rec.results[0]->requestNumber, 7u);
    EXPECT_FALSE(rec.results[0]->image);
    EXPECT_EQ(rec.loads.size(), 1u);
    // The worker is gone and let go of the drawing on its own thread: nothing answers any more.
    render->RenderCurrentView(8, 0);
    EXPECT_FALSE(rec.WaitFor([&] { return rec.results.size() > 1; }, 1));
    EXPECT_FALSE(render->GetRunningDataForTest()->database);
}

}  // namespace
