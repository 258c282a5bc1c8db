// The comparer: the pixel rule over two one-colour pictures, pairing by request number on its worker,
// and what it holds and drops around Start and Stop.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "compare/PCPVodUvoComparer.h"

namespace {

// A 24-bit picture on black with the given pixels set (x, y, COLORREF as the renderer writes it).
struct TPixel {
    int x, y;
    std::uint32_t bgr;  // byte0 blue, byte1 green, byte2 red
};

// Only the listed pixels are written; the tests count on Allocate leaving the others black. Rows
// are padded to a multiple of 4 bytes: a width of 3 needs 9 bytes and gets 12, so reading rows
// without regard to the stride would show up.
std::shared_ptr<CQZImageData> Picture(int w, int h, const std::vector<TPixel>& pixels) {
    auto image = std::make_shared<CQZImageData>();
    const std::uint32_t stride = (3u * w + 3u) & ~3u;
    image->Allocate(w, h, CQZImageData::kBgr24, stride);
    for (const TPixel& p : pixels) {
        std::uint8_t* at = image->Row(p.y) + 3 * p.x;
        at[0] = p.bgr & 0xFF;
        at[1] = (p.bgr >> 8) & 0xFF;
        at[2] = (p.bgr >> 16) & 0xFF;
    }
    return image;
}

// For 32-bit pictures only, as it steps 4 bytes a pixel. The top byte is widened to unsigned
// first, because 0xFF shifted by 24 does not fit an int.
std::uint32_t PixelAt(const CQZImageData& image, int x, int y) {
    const std::uint8_t* p = image.Row(y) + 4 * x;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

std::shared_ptr<TPCPCadRenderResult> Result(std::uint64_t number, std::shared_ptr<CQZImageData> image) {
    auto r = std::make_shared<TPCPCadRenderResult>();
    r->requestNumber = number;
    r->image = std::move(image);
    return r;
}

// Collects what the comparer reports on its worker thread and lets the test thread wait for a
// number of pictures. The callback holds a plain pointer to this object, so the object has to
// outlive the last report.
class Received {
public:
    CPCPVodUvoComparer::ResultCallback Callback() {
        return [this](std::shared_ptr<CQZImageData> picture) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_pictures.push_back(std::move(picture));
            m_changed.notify_all();
        };
    }
    // Gives up after the time limit and returns false, so a missing picture fails the test instead
    // of hanging it.
    bool WaitForCount(size_t n, int ms = 5000) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return m_pictures.size() >= n; });
    }
    // Returns a copy of the list made under the lock, so the test can index it while the worker
    // may still be adding pictures.
    std::vector<std::shared_ptr<CQZImageData>> Pictures() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_pictures;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<CQZImageData>> m_pictures;
};

// Waits until the worker has run everything queued before this call.
void Drain(CPCPVodUvoComparer& comparer) {
    std::mutex lock;
    std::condition_variable done;
    bool ran = false;
    // The queue runs first in, first out on a single worker, so once this task runs, the earlier
    // ones have finished.
    comparer.PostTaskForTest([&] {
        std::lock_guard<std::mutex> guard(lock);
        ran = true;
        done.notify_all();
    });
    std::unique_lock<std::mutex> guard(lock);
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_TRUE(done.wait_for(guard, std::chrono::seconds(5), [&] { return ran; }));
}

constexpr std::uint32_t kYellow = 0x00FFFF;  // COLORREF, as the renderer of drawing 1 writes it
constexpr std::uint32_t kRed = 0x0000FF;

TEST(ComparerPixels, TheRuleForEveryKindOfPixel) {
    struct TCase {
        const char* what;
        std::uint32_t c1, c2, same;  // same as 0x00RRGGBB
        std::uint32_t expected;
    } cases[] = {
        {"only drawing 1 keeps its value", kYellow, 0, 0x808080, 0xFF000000 | kYellow},
        {"only drawing 2 keeps its value", 0, kRed, 0x808080, 0xFF000000 | kRed},
        {"both take the same colour", kYellow, kRed, 0x808080, 0xFF808080},
        {"neither is opaque black", 0, 0, 0x808080, 0xFF000000},
        {"one non-zero byte counts as drawn", 0x000001, 0, 0x808080, 0xFF000001},
        {"a black same colour hides common pixels", kYellow, kRed, 0, 0xFF000000},
        {"a black drawing colour is not drawn", 0, kRed, 0x808080, 0xFF000000 | kRed},
        {"the same colour is used as given", 0x112233, 0x445566, 0x0A0B0C, 0xFF0A0B0C},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Pixel (1, 1) lies in the second row, so with two threads it is handled by a pool thread,
        // whereas pixel (0, 0) belongs to the calling thread.
        auto one = Picture(3, 2, {{1, 1, c.c1}});
        auto two = Picture(3, 2, {{1, 1, c.c2}});
        // One thread takes the direct path; 0 asks for all processors, which the two rows cut down
        // to at most two threads.
        for (unsigned threads : {1u, 0u}) {
            auto out = CPCPVodUvoComparer::CombinePictures(*one, *two, c.same, threads);
            EXPECT_EQ(out->Kind(), CQZImageData::kBgra32);
            EXPECT_EQ(out->ScanlineSize(), 12u);
            EXPECT_EQ(PixelAt(*out, 1, 1), c.expected);
            EXPECT_EQ(PixelAt(*out, 0, 0), 0xFF000000u);
        }
    }
}

TEST(ComparerPixels, DifferentSizesGiveTheCommonTopLeftArea) {
    auto one = Picture(800, 600, {{799, 599, kYellow}});
    // The pixel at x = 800 lies outside the common width of 800 and has to vanish. The one at
    // (799, 599) is the last pixel of the common area and is drawn in both.
    auto two = Picture(801, 600, {{800, 0, kRed}, {799, 599, kRed}});
    auto out = CPCPVodUvoComparer::CombinePictures(*one, *two, 0x808080);
    EXPECT_EQ(out->Width(), 800);
    EXPECT_EQ(out->Height(), 600);
    // 800 x 4 x 600 is 1920000 bytes of pixels; the buffer is expected to be 1024 bytes larger
    // than that.
    EXPECT_EQ(out->BufferSize(), 800u * 4 * 600 + 1024);
    EXPECT_EQ(PixelAt(*out, 799, 599), 0xFF808080u);
}

TEST(ComparerPixels, EveryThreadCountGivesTheSamePicture) {
    std::vector<TPixel> a, b;
    for (int i = 0; i < 997; ++i) {
        a.push_back({(i * 37) % 211, (i * 11) % 173, 0x00FFFFu});
        b.push_back({(i * 53) % 211, (i * 7) % 173, 0x0000FFu});
    }
    auto one = Picture(211, 173, a), two = Picture(211, 173, b);
    auto single = CPCPVodUvoComparer::CombinePictures(*one, *two, 0x808080, 1);
    // With 173 rows, 7 threads get blocks of 25 and the last one 23. 64 threads give blocks of 3,
    // so only 58 blocks exist and the remaining threads are not started. 500 is cut to 173, one
    // row each.
    for (unsigned threads : {2u, 7u, 64u, 500u}) {
        auto many = CPCPVodUvoComparer::CombinePictures(*one, *two, 0x808080, threads);
        // Compares the whole buffer, including the bytes after the last row, so Allocate has to
        // leave those the same each time.
        ASSERT_EQ(0, std::memcmp(single->Pixels(), many->Pixels(), single->BufferSize())) << threads;
    }
}

TEST(ComparerPairing, ResultsOfOneNumberAreCombinedInEitherOrder) {
    Received got;
    CPCPVodUvoComparer comparer(got.Callback());
    comparer.Start(0x808080);
    // Drawing 2 arrives first and waits in its map until drawing 1 finds it there.
    comparer.OnRenderResult2(Result(1, Picture(4, 4, {{0, 0, kRed}})));
    comparer.OnRenderResult1(Result(1, Picture(4, 4, {{0, 0, kYellow}, {1, 0, kYellow}})));
    ASSERT_TRUE(got.WaitForCount(1));
    auto out = got.Pictures()[0];
    EXPECT_EQ(PixelAt(*out, 0, 0), 0xFF808080u);
    EXPECT_EQ(PixelAt(*out, 1, 0), 0xFF000000u | kYellow);
}

TEST(ComparerPairing, OfTwoResultsWithOneNumberTheLaterIsCombined) {
    Received got;
    CPCPVodUvoComparer comparer(got.Callback());
    comparer.Start(0x808080);
    comparer.OnRenderResult1(Result(5, Picture(2, 1, {{0, 0, kYellow}})));
    comparer.OnRenderResult1(Result(5, Picture(2, 1, {{1, 0, kYellow}})));
    // Drawing 2 is all black, so the output shows exactly which picture of drawing 1 was kept:
    // pixel 1 lit and pixel 0 black means the second one.
    comparer.OnRenderResult2(Result(5, Picture(2, 1, {})));
    ASSERT_TRUE(got.WaitForCount(1));
    auto out = got.Pictures()[0];
    EXPECT_EQ(PixelAt(*out, 0, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(*out, 1, 0), 0xFF000000u | kYellow);
}

TEST(ComparerPairing, HiddenDrawingsPassTheOtherPictureOrNothing) {
    Received got;
    CPCPVodUvoComparer comparer(got.Callback());
    comparer.Start(0x808080);
    auto one = Picture(2, 1, {{0, 0, kYellow}});
    auto two = Picture(2, 1, {{0, 0, kRed}});
    comparer.OnRenderResult1(Result(1, one));
    comparer.OnRenderResult2(Result(1, nullptr));
    comparer.OnRenderResult1(Result(2, nullptr));
    comparer.OnRenderResult2(Result(2, two));
    comparer.OnRenderResult1(Result(3, nullptr));
    comparer.OnRenderResult2(Result(3, nullptr));
    // Three reports are expected although the last pair has no image at all: the callback is
    // called with null as well. Pairs are reported in the order they were completed, so index 0
    // belongs to number 1.
    ASSERT_TRUE(got.WaitForCount(3));
    auto pictures = got.Pictures();
    EXPECT_EQ(pictures[0], one);  // passed on unchanged, not copied
    EXPECT_EQ(pictures[1], two);
    EXPECT_EQ(pictures[2], nullptr);
}

TEST(ComparerPairing, SameColourBeforeStartIsIgnoredAndAfterItTakesEffect) {
    Received got;
    CPCPVodUvoComparer comparer(got.Callback());
    // Without a worker this returns at once, and the colour given to Start is the one that counts.
    comparer.SetSameColor(0x0000FF);
    comparer.Start(0x00FF00);  // COLORREF green
    comparer.OnRenderResult1(Result(1, Picture(1, 1, {{0, 0, kYellow}})));
    comparer.OnRenderResult2(Result(1, Picture(1, 1, {{0, 0, kRed}})));
    // Queued behind both results of number 1, so that pair still comes out green and only number 2
    // gets the new colour. Exchanging red and blue turns 0x3300FF into 0xFF0033.
    comparer.SetSameColor(0x3300FF);  // COLORREF: red 255, blue 0x33
    comparer.OnRenderResult1(Result(2, Picture(1, 1, {{0, 0, kYellow}})));
    comparer.OnRenderResult2(Result(2, Picture(1, 1, {{0, 0, kRed}})));
    ASSERT_TRUE(got.WaitForCount(2));
    EXPECT_EQ(PixelAt(*got.Pictures()[0], 0, 0), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(*got.Pictures()[1], 0, 0), 0xFFFF0033u);
}

TEST(ComparerPairing, ResultsAfterStopAreDroppedButARunningCombinationArrives) {
    Received got;
    std::mutex gate;
    // Held from the start, so the worker blocks inside the callback and stays there across Stop
    // and the destruction of the comparer.
    std::unique_lock<std::mutex> held(gate);
    auto comparer = std::make_unique<CPCPVodUvoComparer>([&](std::shared_ptr<CQZImageData> picture) {
        std::lock_guard<std::mutex> wait(gate);  // the combination is "running" until the test lets go
        got.Callback()(std::move(picture));
    });
    comparer->Start(0x808080);
    comparer->OnRenderResult1(Result(1, Picture(2, 2, {})));
    comparer->OnRenderResult2(Result(1, Picture(2, 2, {})));
    // Gives the worker time to reach the callback; tasks still queued when Stop is called would be
    // thrown away and no picture would come.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    comparer->Stop();
    EXPECT_FALSE(comparer->IsRunning());
    comparer->OnRenderResult1(Result(2, Picture(2, 2, {})));
    comparer->OnRenderResult2(Result(2, Picture(2, 2, {})));
    comparer.reset();  // the running data outlives the comparer while the worker finishes
    held.unlock();
    ASSERT_TRUE(got.WaitForCount(1));
    // Time for a wrongly accepted pair 2 to show up; only then does the count of exactly one mean
    // anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(got.Pictures().size(), 1u);
}

TEST(ComparerPairing, AThousandUnmatchedResultsAreNotHeldOnceANewerPairIsCombined) {
    Received got;
    CPCPVodUvoComparer comparer(got.Callback());
    comparer.Start(0x808080);
    // Drawing 1's pictures whose partners never came (superseded views), then one of drawing 2 too.
    for (std::uint64_t n = 1; n <= 1000; ++n) {
        comparer.OnRenderResult1(Result(n, Picture(64, 64, {})));
    }
    comparer.OnRenderResult2(Result(1001, Picture(64, 64, {})));
    Drain(comparer);
    auto data = comparer.GetRunningDataForTest();
    size_t held1 = 0, held2 = 0;
    // The maps have no lock, so their sizes are read in a task on the worker. Drain then waits for
    // that task before held1 and held2 are used.
    comparer.PostTaskForTest([&] { held1 = data->pending1.size(), held2 = data->pending2.size(); });
    Drain(comparer);
    // Old entries are dropped only when a pair is found, and so far no number has come from both
    // sides.
    EXPECT_EQ(held1, 1000u);  // nothing is dropped before a pair is combined
    EXPECT_EQ(held2, 1u);
    // The pair 1002 comes in; 1001 of drawing 2 and all of drawing 1 are older and go.
    comparer.OnRenderResult1(Result(1002, Picture(64, 64, {{3, 3, kYellow}})));
    // Completes the pair and erases every entry below 1002 from both maps: 1 to 1000 of drawing 1
    // and 1001 of drawing 2.
    comparer.OnRenderResult2(Result(1002, Picture(64, 64, {{3, 3, kRed}})));
    comparer.OnRenderResult1(Result(1003, Picture(64, 64, {})));  // newer: kept for its partner
    Drain(comparer);
    comparer.PostTaskForTest([&] { held1 = data->pending1.size(), held2 = data->pending2.size(); });
    Drain(comparer);
    EXPECT_EQ(held1, 1u);
    EXPECT_EQ(held2, 0u);
    ASSERT_EQ(got.Pictures().size(), 1u);
    EXPECT_EQ(PixelAt(*got.Pictures()[0], 3, 3), 0xFF808080u);
    // The entry that was kept can still be paired, which gives the second picture.
    comparer.OnRenderResult2(Result(1003, Picture(64, 64, {})));
    ASSERT_TRUE(got.WaitForCount(2));
}

TEST(ComparerPairing, ManyTasksBeyondTheWakeUpLimitAreAllRun) {
    Received got;
    CPCPVodUvoComparer comparer(got.Callback());
    comparer.Start(0x808080);
    // Posts 400 tasks against a semaphore limit of 30. Releases beyond the limit are lost but the
    // tasks are not, because the worker goes on until the queue is empty.
    for (std::uint64_t n = 1; n <= 200; ++n) {
        comparer.OnRenderResult1(Result(n, Picture(8, 8, {})));
        comparer.OnRenderResult2(Result(n, Picture(8, 8, {})));
    }
    ASSERT_TRUE(got.WaitForCount(200));
}

}  // namespace
