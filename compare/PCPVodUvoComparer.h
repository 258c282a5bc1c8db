// The comparer of the two compare views: each renderer hands it numbered pictures of its drawing (one
// colour on black); it pairs the two pictures of one request number on a worker thread of its own and
// combines them into one picture that shows what only drawing 1 has, what only drawing 2 has, and what
// both have in the same colour. The finished picture goes to a callback on the worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "app/QZImageData.h"
#include "compare/PCPCadRender.h"

class CPCPVodUvoComparer {
public:
    using ResultCallback = std::function<void(std::shared_ptr<CQZImageData> picture)>;
    using Task = std::function<void()>;

    // Tasks a wake-up may stand for; further wake-ups are dropped, the worker empties the whole queue.
    static constexpr long kMaxWakeUps = 30;

    struct TRunningData {
        ResultCallback resultCallback;
        std::uint32_t sameColor = 0x808080;  // 0x00RRGGBB
        std::unordered_map<std::uint64_t, std::shared_ptr<TPCPCadRenderResult>> pending1;
        std::unordered_map<std::uint64_t, std::shared_ptr<TPCPCadRenderResult>> pending2;
        std::deque<Task> queue;
        std::mutex lock;  // the queue only
        std::shared_ptr<std::thread> worker;
        std::atomic<int> stopFlag{1};
        // Counting semaphore; the worker keeps its own reference, so Stop may let go first.
        std::shared_ptr<void> wakeUp;
    };

    explicit CPCPVodUvoComparer(ResultCallback callback);
    ~CPCPVodUvoComparer();
    CPCPVodUvoComparer(const CPCPVodUvoComparer&) = delete;
    CPCPVodUvoComparer& operator=(const CPCPVodUvoComparer&) = delete;

    // sameColor is a COLORREF (0x00BBGGRR). Throws std::system_error when the worker cannot start.
    void Start(COLORREF sameColor);
    // Returns after about 100 ms; a combination already running finishes and may still report.
    void Stop();
    bool IsRunning() const { return m_data->worker != nullptr; }

    void OnRenderResult1(std::shared_ptr<TPCPCadRenderResult> result);
    void OnRenderResult2(std::shared_ptr<TPCPCadRenderResult> result);
    // Takes effect between two combinations; ignored while stopped.
    void SetSameColor(COLORREF color);

    // The combination rule over two 24-bit pictures (the common top-left area); sameColor is
    // 0x00RRGGBB. threads 0 uses every processor.
    static std::shared_ptr<CQZImageData> CombinePictures(const CQZImageData& one, const CQZImageData& two,
                                                         std::uint32_t sameColor, unsigned threads = 0);
    // Worker threads of the row loop: the processors of the machine.
    static unsigned ProcessorThreads();

    std::shared_ptr<TRunningData> GetRunningDataForTest() const { return m_data; }
    // Runs fn on the worker after the tasks queued so far (tests read the pending maps there).
    void PostTaskForTest(Task fn) { PostTask(std::move(fn)); }

private:
    void PostTask(Task task);
    static void WorkerLoop(std::shared_ptr<TRunningData> data, std::shared_ptr<void> wakeUp);
    static void MatchResult(int side, std::shared_ptr<TPCPCadRenderResult> result,
                            const std::shared_ptr<TRunningData>& data);
    static void CompareImages(const std::shared_ptr<TPCPCadRenderResult>& one,
                              const std::shared_ptr<TPCPCadRenderResult>& two,
                              const std::shared_ptr<TRunningData>& data);

    std::shared_ptr<TRunningData> m_data;
};

// Red and blue exchanged: a COLORREF (0x00BBGGRR) as 0x00RRGGBB and back.
constexpr std::uint32_t SwapRedBlue(std::uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
