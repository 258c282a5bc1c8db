// The comparer's pixel loop on two 3840 x 2160 pictures, one thread beside all processor threads; then,
// in the same run, the time from one wheel step to the combined picture on the large drawing, with the
// two renderers and the comparer wired as the compare window wires them (renderer 2 follows renderer 1's
// camera), beside renderer 1's own picture of the same step. Printed, never asserted.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "compare/PCPVodUvoComparer.h"
#include "compare/bench/LargeDrawingFile.h"
#include "platform/core/KernelObjects.h"

namespace {

// Lights every 13th pixel of a row, with the start moving by 7 from row to row: offset 0 starts at
// x = 0, 7, 1 in the first three rows. Two pictures whose offsets differ by less than 13 share no
// lit pixel.
std::shared_ptr<CQZImageData> Lines(int w, int h, int offset, std::uint32_t bgr) {
    auto image = std::make_shared<CQZImageData>();
    const std::uint32_t stride = (3u * w + 3u) & ~3u;
    image->Allocate(w, h, CQZImageData::kBgr24, stride);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image->Row(y);
        for (int x = (y * 7 + offset) % 13; x < w; x += 13) {
            row[3 * x] = bgr & 0xFF;
            row[3 * x + 1] = (bgr >> 8) & 0xFF;
            row[3 * x + 2] = (bgr >> 16) & 0xFF;
        }
    }
    return image;
}

double Milliseconds(const CQZImageData& a, const CQZImageData& b, unsigned threads, int rounds) {
    // The fastest round is kept, as the one least disturbed by other work on the machine. The time
    // includes allocating the output picture.
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto out = CPCPVodUvoComparer::CombinePictures(a, b, 0x808080, threads);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = ms < best ? ms : best;
        if (!out || out->Width() != a.Width()) {
            std::printf("combination failed\n");
        }
    }
    return best;
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// What the callbacks of the three threads report, for the main thread to wait on.
struct TArrivals {
    std::mutex lock;
    std::condition_variable changed;
    int combined = 0;
    int loaded = 0;
    std::uint64_t firstNumber = 0;  // renderer 1's latest picture
    Clock::time_point firstAt, combinedAt;
    template <class Pred>
    void Wait(Pred pred) {
        // The predicate is tested under the lock that the callbacks hold while changing the
        // fields, so a change made just before the wait is not missed.
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, pred);
    }
};

// Sends each wheel step to renderer 1 only. Its camera callback passes the view to renderer 2
// under the same number, both pictures reach the comparer, and the comparer's callback records the
// time the main thread is waiting for.
void WheelStepToCombinedPicture() {
    StartKitForCompareBenchmark();
    const auto path1 = WriteLargeDrawingForCompare("np-compare-wheel-1.dwg");
    const auto path2 = path1.parent_path() / "np-compare-wheel-2.dwg";
    std::filesystem::copy_file(path1, path2, std::filesystem::copy_options::overwrite_existing);
    TArrivals a;
    CPCPVodUvoComparer comparer([&](std::shared_ptr<CQZImageData>) {
        {
            std::lock_guard<std::mutex> hold(a.lock);
            ++a.combined;
            a.combinedAt = Clock::now();
        }
        a.changed.notify_all();
    });
    comparer.Start(0x808080);
    // Declared before first because first's camera callback dereferences it; locals die in reverse
    // order, so it also outlives first. It is filled before first is loaded or asked for a
    // picture.
    std::unique_ptr<CPCPCadRender> second;
    CPCPCadRender first(
        path1.wstring(), {},
        [&](std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> camera, int superseded) {
            // The number is handed on unchanged, since the comparer pairs by it. A superseded view
            // is not passed to renderer 2.
            if (!superseded && camera) {
                second->Render(number, camera, 0);
            }
        },
        [&](std::shared_ptr<TPCPCadRenderResult> r) {
            {
                std::lock_guard<std::mutex> hold(a.lock);
                a.firstNumber = r->requestNumber;
                a.firstAt = Clock::now();
            }
            a.changed.notify_all();
            comparer.OnRenderResult1(r);
        },
        1920, 1080, 0x00FFFF);
    second = std::make_unique<CPCPCadRender>(
        path2.wstring(), std::vector<std::wstring>{}, [](std::uint64_t, std::shared_ptr<TPCPViewCameraParam>, int) {},
        [&](std::shared_ptr<TPCPCadRenderResult> r) { comparer.OnRenderResult2(r); }, 1920, 1080, 0x0000FF);
    auto done = [&](int) {
        {
            std::lock_guard<std::mutex> hold(a.lock);
            ++a.loaded;
        }
        a.changed.notify_all();
    };
    first.Load(done, 96);
    second->Load(done, 96);
    a.Wait([&] { return a.loaded == 2; });
    // The whole drawing (10000 x 5000 units), then 40 times closer, as a user looking at details.
    auto extents = std::make_shared<TPCPViewCameraParam>();
    extents->target[0] = 5000;
    extents->target[1] = 2500;
    extents->fieldWidth = 5100.0 * 16.0 / 9.0;
    extents->fieldHeight = 5100.0;
    extents->viewSize[0] = 1920;
    extents->viewSize[1] = 1080;
    std::uint64_t number = 1;
    // At the start both renderers are given the view directly, under the same number, so that
    // their pictures form a pair.
    first.Render(number, extents, 0);
    second->Render(number, extents, 0);
    a.Wait([&] { return a.combined == 1; });
    first.ZoomAt(POINT{960, 540}, 40.0, ++number, 0);
    a.Wait([&] { return a.combined == 2; });
    std::vector<double> toFirst, toCombined;
    for (int i = 0; i < 10; ++i) {
        const int before = a.combined;
        const auto step = Clock::now();
        // The factor alternates between 1.1 and 1 / 1.1, so ten steps end at about the scale they
        // began with, while the point under the wheel moves by 7 and 3 pixels a step.
        first.ZoomAt(POINT{900 + 7 * i, 500 + 3 * i}, i % 2 ? 1 / 1.1 : 1.1, ++number, 0);
        // Waits for this step's own picture and a new combined one before the next step is sent,
        // so the steps are timed singly and do not pile up as a burst.
        a.Wait([&] { return a.combined > before && a.firstNumber == number; });
        toFirst.push_back(Ms(a.firstAt - step));
        toCombined.push_back(Ms(a.combinedAt - step));
    }
    // The printed median, fastest and slowest are read by position and need sorted values. With
    // ten entries the median is index 5, the sixth smallest.
    std::sort(toFirst.begin(), toFirst.end());
    std::sort(toCombined.begin(), toCombined.end());
    std::printf(
        "wheel step to the combined picture on the large drawing, zoomed in, 1920 x 1080: median %.1f ms "
        "(fastest %.1f, slowest %.1f); renderer 1's own picture of the same step: median %.1f ms\n",
        toCombined[toCombined.size() / 2], toCombined.front(), toCombined.back(), toFirst[toFirst.size() / 2]);
    first.Stop();
    second->Stop();
    comparer.Stop();
    // The renderers' callbacks refer to locals of this function, so their workers are waited for
    // before it returns and before the drawings are deleted.
    CPCPCadRender::WaitForWorkersToEnd(INFINITE);
    std::filesystem::remove(path1);
    std::filesystem::remove(path2);
}

}  // namespace

int main() {
    const int w = 3840, h = 2160;
    auto a = Lines(w, h, 0, 0x00FFFF);
    auto b = Lines(w, h, 4, 0x0000FF);
    const unsigned all = CPCPVodUvoComparer::ProcessorThreads();
    // The same pair on one thread, then with 0, which CombinePictures turns into the processor
    // count that is printed as all.
    const double one = Milliseconds(*a, *b, 1, 5);
    const double many = Milliseconds(*a, *b, 0, 5);
    std::printf("combination of two %d x %d pictures: %.1f ms on one thread, %.1f ms on %u threads (%.1fx)\n", w,
                h, one, many, all, one / (many > 0 ? many : 1));
    // Puts the first result on screen before the much longer second part begins.
    std::fflush(stdout);
    WheelStepToCombinedPicture();
    return 0;
}
