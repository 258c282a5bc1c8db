/*
 * Pairs the two renderers' pictures by request number and merges each pair away from the threads
 * that deliver them. The public methods wrap their input in tasks; PostTask queues a task and
 * releases a semaphore, and WorkerLoop runs the queue in order. MatchResult holds a picture until
 * its partner comes, then CompareImages produces the output and calls the callback. All state sits
 * in TRunningData, which the worker co-owns. The mutex guards the queue, while the pending maps
 * have no lock and are touched only by tasks on the worker.
 */
#include "compare/PCPVodUvoComparer.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/core/KernelObjects.h"
#include "platform/core/SystemInfo.h"
#include "platform/core/Time.h"

namespace {

// The count starts at 0, so a wait blocks until something is released. The last owner closes the
// handle; null means that no semaphore could be created.
std::shared_ptr<void> MakeSemaphore(long maximum) {
    HANDLE handle = CreateSemaphoreW(nullptr, 0, maximum, nullptr);
    if (!handle) {
        return nullptr;
    }
    return std::shared_ptr<void>(handle, [](void* h) { CloseHandle(static_cast<HANDLE>(h)); });
}

}  // namespace

CPCPVodUvoComparer::CPCPVodUvoComparer(ResultCallback callback) : m_data(std::make_shared<TRunningData>()) {
    m_data->resultCallback = std::move(callback);
}

CPCPVodUvoComparer::~CPCPVodUvoComparer() {
    // A combination in progress may still call the callback after the destructor returns, so
    // whatever the callback captures has to live longer than that.
    if (m_data->worker) {
        Stop();
    }
}

void CPCPVodUvoComparer::Start(COLORREF sameColor) {
    if (m_data->worker) {
        return;
    }
    // Kept in the layout of an output pixel: COLORREF 0x0000FF becomes 0xFF0000.
    m_data->sameColor = SwapRedBlue(sameColor);
    m_data->stopFlag = 0;
    m_data->wakeUp = MakeSemaphore(kMaxWakeUps);
    if (!m_data->wakeUp) {
        m_data->stopFlag = 1;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    try {
        m_data->worker = std::make_shared<std::thread>(&CPCPVodUvoComparer::WorkerLoop, m_data, m_data->wakeUp);
    } catch (const std::system_error&) {
        // worker is still null here, so the comparer counts as stopped and Start can be called
        // again.
        m_data->stopFlag = 1;
        m_data->wakeUp.reset();
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

void CPCPVodUvoComparer::Stop() {
    if (!m_data->worker) {
        return;
    }
    // The flag is raised before the queue is cleared: a PostTask that gets the lock afterwards
    // sees it and adds nothing. The release below then ends a wait in progress, which has no
    // timeout of its own.
    m_data->stopFlag = 1;
    {
        std::lock_guard<std::mutex> guard(m_data->lock);
        m_data->queue.clear();
    }
    ReleaseSemaphore(static_cast<HANDLE>(m_data->wakeUp.get()), 1, nullptr);
    Sleep(100);
    // Never joined: a long combination must not hold up the window; the worker owns what it uses.
    m_data->worker->detach();
    // A null worker is what Start, IsRunning and the result methods read as stopped. The detach
    // has to come first, because destroying a joinable std::thread terminates the program.
    m_data->worker.reset();
    m_data->wakeUp.reset();
}

void CPCPVodUvoComparer::OnRenderResult1(std::shared_ptr<TPCPCadRenderResult> result) {
    if (!m_data->worker || m_data->stopFlag) {
        return;
    }
    // Weak, because the task is stored in a queue inside this same data; a strong reference would
    // close a cycle for as long as the task waits there.
    std::weak_ptr<TRunningData> weak = m_data;
    PostTask([weak, result] {
        if (auto data = weak.lock()) {
            MatchResult(1, result, data);
        }
    });
}

void CPCPVodUvoComparer::OnRenderResult2(std::shared_ptr<TPCPCadRenderResult> result) {
    if (!m_data->worker || m_data->stopFlag) {
        return;
    }
    std::weak_ptr<TRunningData> weak = m_data;
    PostTask([weak, result] {
        if (auto data = weak.lock()) {
            MatchResult(2, result, data);
        }
    });
}

void CPCPVodUvoComparer::SetSameColor(COLORREF color) {
    if (!m_data->worker) {
        return;
    }
    std::weak_ptr<TRunningData> weak = m_data;
    const std::uint32_t rgb = SwapRedBlue(color);
    PostTask([weak, rgb] {
        if (auto data = weak.lock()) {
            data->sameColor = rgb;
        }
    });
}

void CPCPVodUvoComparer::PostTask(Task task) {
    std::shared_ptr<void> wakeUp;
    {
        std::lock_guard<std::mutex> guard(m_data->lock);
        if (m_data->stopFlag) {
            return;
        }
        m_data->queue.push_back(std::move(task));
        wakeUp = m_data->wakeUp;
    }
    if (wakeUp) {
        // At the maximum the release fails harmlessly: one wake-up empties the whole queue.
        ReleaseSemaphore(static_cast<HANDLE>(wakeUp.get()), 1, nullptr);
    }
}

void CPCPVodUvoComparer::WorkerLoop(std::shared_ptr<TRunningData> data, std::shared_ptr<void> wakeUp) {
    while (!data->stopFlag) {
        WaitForSingleObject(static_cast<HANDLE>(wakeUp.get()), INFINITE);
        if (data->stopFlag) {
            return;
        }
        // One wake-up can stand for many tasks, so the queue is emptied before the next wait. A
        // surplus wake-up finds it empty and simply waits again.
        for (;;) {
            Task task;
            {
                std::lock_guard<std::mutex> guard(data->lock);
                if (data->queue.empty()) {
                    break;
                }
                task = std::move(data->queue.front());
                data->queue.pop_front();
            }
            // Run without the lock, so that a long combination or the callback does not hold up
            // threads that post.
            task();
            if (data->stopFlag) {
                return;
            }
        }
    }
}

void CPCPVodUvoComparer::MatchResult(int side, std::shared_ptr<TPCPCadRenderResult> result,
                                     const std::shared_ptr<TRunningData>& data) {
    if (!result) {
        return;
    }
    auto& mine = side == 1 ? data->pending1 : data->pending2;
    auto& theirs = side == 1 ? data->pending2 : data->pending1;
    const std::uint64_t number = result->requestNumber;
    auto partner = theirs.find(number);
    if (partner == theirs.end()) {
        // While the partner is missing, a second result with the same number replaces the first.
        mine[number] = std::move(result);
        return;
    }
    std::shared_ptr<TPCPCadRenderResult> other = std::move(partner->second);
    theirs.erase(partner);
    // Each renderer delivers in request order, so an older unmatched picture can never be paired now:
    // dropped, or they would pile up (megabytes each) for the whole comparison.
    for (auto* map : {&data->pending1, &data->pending2}) {
        std::erase_if(*map, [number](const auto& entry) { return entry.first < number; });
    }
    if (side == 1) {
        CompareImages(result, other, data);
    } else {
        CompareImages(other, result, data);
    }
}

void CPCPVodUvoComparer::CompareImages(const std::shared_ptr<TPCPCadRenderResult>& one,
                                       const std::shared_ptr<TPCPCadRenderResult>& two,
                                       const std::shared_ptr<TRunningData>& data) {
    // With one image missing, the other goes out as the same object in its own pixel format, not
    // converted to 32 bits. With both missing the callback is still called, with null.
    std::shared_ptr<CQZImageData> picture;
    if (one->image && two->image) {
        picture = CombinePictures(*one->image, *two->image, data->sameColor);
    } else if (one->image) {
        picture = one->image;
    } else {
        picture = two->image;
    }
    if (data->resultCallback) {
        data->resultCallback(picture);
    }
}

unsigned CPCPVodUvoComparer::ProcessorThreads() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return std::max<unsigned>(1, info.dwNumberOfProcessors);
}

std::shared_ptr<CQZImageData> CPCPVodUvoComparer::CombinePictures(const CQZImageData& one,
                                                                  const CQZImageData& two,
                                                                  std::uint32_t sameColor, unsigned threads) {
    const int width = std::min(one.Width(), two.Width());
    const int height = std::min(one.Height(), two.Height());
    auto picture = std::make_shared<CQZImageData>();
    picture->Allocate(width, height, CQZImageData::kBgra32, 4u * static_cast<std::uint32_t>(std::max(0, width)));
    if (width <= 0 || height <= 0) {
        return picture;
    }
    const std::uint32_t same = 0xFF000000u | sameColor;
    auto rows = [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            const std::uint8_t* a = one.Row(y);
            const std::uint8_t* b = two.Row(y);
            auto* out = reinterpret_cast<std::uint32_t*>(picture->Row(y));
            for (int x = 0; x < width; ++x, a += 3, b += 3) {
                const std::uint32_t c1 = a[0] | (a[1] << 8) | (a[2] << 16);
                const std::uint32_t c2 = b[0] | (b[1] << 8) | (b[2] << 16);
                // Any non-zero byte counts as drawn. Unless both are drawn, at least one of c1 and
                // c2 is 0, so the OR just picks the other: 0x00FFFF and 0 give 0xFF00FFFF.
                out[x] = c1 && c2 ? same : 0xFF000000u | c1 | c2;
            }
        }
    };
    if (threads == 0) {
        threads = ProcessorThreads();
    }
    threads = std::min<unsigned>(threads, static_cast<unsigned>(height));
    if (threads <= 1) {
        rows(0, height);
        return picture;
    }
    // Equal contiguous blocks of rows, one per processor thread, all joined before the picture goes out.
    std::vector<std::thread> pool;
    // Rounded up so that the blocks cover every row, which can leave late threads without work. 5
    // rows on 4 threads give blocks of 2: rows 0-1, 2-3 and 4, while t = 3 would start at row 6
    // and is not started.
    const int block = (height + static_cast<int>(threads) - 1) / static_cast<int>(threads);
    for (unsigned t = 1; t < threads; ++t) {
        const int from = static_cast<int>(t) * block;
        if (from < height) {
            pool.emplace_back(rows, from, std::min(height, from + block));
        }
    }
    // The calling thread takes the first block itself. The joins must precede the return, since
    // the row loop refers to locals of this call.
    rows(0, std::min(height, block));
    for (std::thread& thread : pool) {
        thread.join();
    }
    return picture;
}
