/*
 * Turns the public calls on a renderer into records on a queue and runs them one by one on a
 * worker thread. Load creates the semaphore and the worker; until then, and again after Stop,
 * PostCall drops what it is given. PostCall pushes a record under the queue lock and releases the
 * semaphore; RunQueue wakes, drains the queue and runs the stored handlers, which call into the
 * pcp functions. Caller and worker share one TRunningData through shared pointers, so the worker
 * may outlive the renderer object. A process-wide list keeps the thread data of started workers,
 * for the wait before the kit is shut down.
 */
#include "compare/PCPCadRender.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "compare/PCPCadRenderWork.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Thread.h"
#include "platform/core/Time.h"

namespace {

constexpr LONG kMaxWakeUps = 30;
constexpr DWORD kStopWaitMs = 100;
// The kit thread attribute of the renderers' workers.
constexpr std::int32_t kWorkerAttributes = 3;

// Workers read this hook without a lock. An empty function means no hook.
std::function<void(int)>& HandlerHook() {
    static std::function<void(int)> hook;
    return hook;
}

// Every worker a renderer started, so that the work mode can wait for all of them before it shuts the
// kit down: Stop waits only a moment, and a worker may still be finishing a load after it.
struct TWorkerList {
    std::mutex lock;
    // Load adds entries, and WaitForWorkersToEnd clears them all together once none is running.
    // The entries are shared, so they stay usable after Stop has let go of the worker.
    std::vector<std::shared_ptr<TThreadData>> threads;
};

TWorkerList& Workers() {
    static TWorkerList list;
    return list;
}

// The owner hears once that the worker is gone: as a failed load while the load is unanswered, else as
// a failed result, so that it does not wait for a renderer that went silent.
void TellOwnerOfFailure(const pcp::State& state, const pcp::Call& call) {
    // The callback is moved out under the lock but called after it is released, so it may take the
    // queue lock itself. Setting loadAnswered in the same step keeps the load from being answered
    // twice. If the load was posted with an empty callback, the failure goes out as a failed
    // result instead.
    CPCPCadRender::DoneCallback done;
    {
        std::lock_guard<std::mutex> hold(state->queueLock);
        if (!state->loadAnswered) {
            done = std::move(state->pendingLoadDone);
            state->pendingLoadDone = nullptr;
            state->loadAnswered = true;
        }
    }
    if (done) {
        done(0);
        return;
    }
    if (state->resultCallback) {
        auto result = std::make_shared<TPCPCadRenderResult>();
        result->requestNumber = call ? call->requestNumber : 0;
        result->workerFailed = true;
        state->resultCallback(result);
    }
}

// The worker's main function: one wait on the semaphore, then calls until the queue is empty.
// Several posts may be handled in one drain, so a later wake-up can find nothing to do and simply
// waits again. The stop flag is checked after the wait and after a call, so a running handler
// finishes but the next one does not start.
void RunQueue(const pcp::State& state) {
    std::shared_ptr<void> wakeUp = state->wakeUp;
    // Declared outside the try block so that the handler below can still name the request that
    // failed.
    pcp::Call current;
    try {
        while (state->stopFlag == 0) {
            WaitForSingleObject(wakeUp.get(), INFINITE);
            if (state->stopFlag) {
                break;
            }
            for (;;) {
                // Lets go of the finished call, and with it the state its closure holds; a null
                // record after the locked block then means the queue is empty.
                current.reset();
                {
                    // The lock covers just the removal. It is not recursive and the load handler
                    // takes it too, so running a call while holding it would deadlock, and callers
                    // would block in PostCall for as long as a picture takes.
                    std::lock_guard<std::mutex> hold(state->queueLock);
                    if (!state->queue.empty()) {
                        current = state->queue.front();
                        state->queue.pop_front();
                    }
                }
                if (!current) {
                    break;
                }
                if (const auto& hook = HandlerHook()) {
                    hook(current->kind);
                }
                current->call(current);
                if (state->stopFlag) {
                    break;
                }
            }
        }
    } catch (const OdError&) {
        TellOwnerOfFailure(state, current);
        // The kit objects go on this thread, while the kit still runs: the work mode waits for the
        // workers before it shuts the kit down.
        try {
            pcp::UnloadDrawing(state);
        } catch (...) {
        }
        throw;
    }
    // A normal stop also unloads here, on the thread that made the kit objects, not in the
    // destructor of whoever holds the state last.
    pcp::UnloadDrawing(state);
}

}  // namespace

CPCPCadRender::CPCPCadRender(std::wstring drawingPath, std::vector<std::wstring> searchFolders,
                             CameraCallback camera, ResultCallback result, int width, int height,
                             std::uint32_t drawColor)
    : m_data(std::make_shared<TRunningData>()) {
    m_data->drawingPath = std::move(drawingPath);
    m_data->searchFolders = std::move(searchFolders);
    m_data->cameraCallback = std::move(camera);
    m_data->resultCallback = std::move(result);
    m_data->viewSize[0] = width;
    m_data->viewSize[1] = height;
    m_data->drawColor = drawColor;
}

CPCPCadRender::~CPCPCadRender() {
    if (m_data->worker) {
        Stop();
    }
}

void CPCPCadRender::PostCall(int kind, int mode, std::uint64_t number, Handler handler) {
    if (!m_data->worker || m_data->stopFlag) {
        return;
    }
    auto call = std::make_shared<TAsyncCallData>();
    call->kind = kind;
    call->mode = mode;
    call->requestNumber = number;
    // The record holds the state and the handler; the handler gets its own record to read its mode.
    std::shared_ptr<TRunningData> state = m_data;
    // The record is passed in as an argument rather than captured: a closure holding its own
    // record would keep itself alive for ever.
    call->call = [state, handler = std::move(handler)](std::shared_ptr<TAsyncCallData> self) {
        handler(state, self);
    };
    {
        std::lock_guard<std::mutex> hold(m_data->queueLock);
        // Calls with mode 1 or 2 take the rendering away from view changes still waiting. With
        // zoom 5 and pan 6 queued as mode 1, posting pan 7 turns 5 and 6 into mode 0; they still
        // run in order, but 7 is the one that renders. Queued mode 2 calls keep their mode. A call
        // already taken off the queue is not reached, so its mode stays fixed while its handler
        // runs.
        if (mode == 1 || mode == 2) {
            for (auto& queued : m_data->queue) {
                if (queued->mode == 1) {
                    queued->mode = 0;
                }
            }
        }
        m_data->queue.push_back(std::move(call));
    }
    // At the maximum count a release changes nothing; the worker drains the whole queue on each wake-up.
    ReleaseSemaphore(m_data->wakeUp.get(), 1, nullptr);
}

// The first Load starts the worker; a later one just posts another load call, which answers 1 at
// once if the drawing is already there.
void CPCPCadRender::Load(DoneCallback done, int dpi) {
    if (!m_data->worker) {
        if (m_data->stopped) {
            return;
        }
        HANDLE semaphore = CreateSemaphoreW(nullptr, 0, kMaxWakeUps, nullptr);
        if (!semaphore) {
            LogDebug(L"Compare render: no wake-up semaphore");
            return;
        }
        m_data->wakeUp = std::shared_ptr<void>(semaphore, [](void* h) { CloseHandle(h); });
        // Must be cleared before the thread starts, because RunQueue tests the flag first and
        // would end immediately.
        m_data->stopFlag = 0;
        std::shared_ptr<TRunningData> state = m_data;
        m_data->worker = CODAThreadHelper::Create([state] { RunQueue(state); }, kWorkerAttributes);
        if (!m_data->worker || !m_data->worker->GetData()->thread) {
            m_data->worker.reset();
            m_data->wakeUp.reset();
            // Puts the state back to how it was before the call, so a later Load can try again;
            // stopped stays false here.
            m_data->stopFlag = 1;
            return;
        }
        std::lock_guard<std::mutex> hold(Workers().lock);
        Workers().threads.push_back(m_data->worker->GetData());
    }
    if (!m_data->worker || m_data->stopFlag) {
        return;
    }
    {
        // Until the load answers, a worker that ends on a kit error answers for it.
        std::lock_guard<std::mutex> hold(m_data->queueLock);
        // Set before the call is posted, since the worker may run it, or fail in it, straight
        // after.
        m_data->loadAnswered = false;
        m_data->pendingLoadDone = done;
    }
    PostCall(0, 0, 0, [done = std::move(done), dpi](const pcp::State& state, const pcp::Call&) {
        const int loaded = state->database ? 1 : pcp::LoadDrawing(state, dpi);
        {
            std::lock_guard<std::mutex> hold(state->queueLock);
            // Marked as answered before the callback runs: a kit error raised by LoadDrawing
            // leaves the load unanswered and ends in done(0), while an error after this point is
            // reported as a failed result.
            state->loadAnswered = true;
            state->pendingLoadDone = nullptr;
        }
        if (done) {
            done(loaded);
        }
    });
}

void CPCPCadRender::RenderCurrentView(std::uint64_t number, std::uint64_t flags) {
    PostCall(1, 2, number, [number, flags](const pcp::State& state, const pcp::Call& call) {
        pcp::RenderCurrentView(state, call, number, flags);
    });
}

void CPCPCadRender::ZoomAt(POINT cursor, double factor, std::uint64_t number, std::uint64_t flags) {
    PostCall(3, 1, number, [=](const pcp::State& state, const pcp::Call& call) {
        pcp::ZoomAt(state, call, cursor, factor, number, flags);
    });
}

// The record takes the number as it is at posting, 0 for a null pointer; the handler gets the
// pointer itself and can read a value written later.
void CPCPCadRender::Resize(int width, int height, std::shared_ptr<std::uint64_t> number,
                           std::uint64_t flags) {
    PostCall(4, 1, number ? *number : 0, [=](const pcp::State& state, const pcp::Call& call) {
        pcp::Resize(state, call, width, height, number, flags);
    });
}

void CPCPCadRender::BeginSnap() {
    PostCall(5, 0, 0, [](const pcp::State& state, const pcp::Call&) { pcp::BeginSnap(state); });
}

void CPCPCadRender::UpdateSnap(POINT cursor) {
    PostCall(6, 0, 0,
             [cursor](const pcp::State& state, const pcp::Call&) { pcp::UpdateSnap(state, cursor); });
}

void CPCPCadRender::PickPoint(POINT cursor, PointCallback callback) {
    PostCall(7, 0, 0, [cursor, callback = std::move(callback)](const pcp::State& state, const pcp::Call&) {
        pcp::PickPoint(state, cursor, callback);
    });
}

void CPCPCadRender::EndSnap() {
    PostCall(8, 0, 0, [](const pcp::State& state, const pcp::Call&) { pcp::EndSnap(state); });
}

void CPCPCadRender::BeginPan(POINT cursor) {
    PostCall(9, 0, 0, [cursor](const pcp::State& state, const pcp::Call&) { pcp::BeginPan(state, cursor); });
}

void CPCPCadRender::PanTo(POINT cursor, std::uint64_t number, std::uint64_t flags) {
    PostCall(10, 1, number, [=](const pcp::State& state, const pcp::Call& call) {
        pcp::PanTo(state, call, cursor, number, flags);
    });
}

void CPCPCadRender::RestartPan(POINT cursor) {
    PostCall(12, 0, 0,
             [cursor](const pcp::State& state, const pcp::Call&) { pcp::RestartPan(state, cursor); });
}

void CPCPCadRender::EndPan() {
    PostCall(13, 0, 0, [](const pcp::State& state, const pcp::Call&) { pcp::EndPan(state); });
}

void CPCPCadRender::BeginCorrectBasePoint(ViewCameraCallback callback) {
    PostCall(14, 0, 0, [callback = std::move(callback)](const pcp::State& state, const pcp::Call&) {
        pcp::BeginCorrectBasePoint(state, callback);
    });
}

void CPCPCadRender::SetCorrectBasePoint(POINT cursor) {
    PostCall(15, 0, 0, [cursor](const pcp::State& state, const pcp::Call&) {
        pcp::SetCorrectBasePoint(state, cursor);
    });
}

void CPCPCadRender::MoveCorrectBasePoint(double x, double y, double z, std::uint64_t number,
                                         std::uint64_t flags) {
    PostCall(16, 1, number, [=](const pcp::State& state, const pcp::Call& call) {
        pcp::MoveCorrectBasePoint(state, call, OdGePoint3d(x, y, z), number, flags);
    });
}

void CPCPCadRender::CancelCorrectBasePoint(std::uint64_t number, std::uint64_t flags) {
    PostCall(17, 1, number, [=](const pcp::State& state, const pcp::Call& call) {
        pcp::CancelCorrectBasePoint(state, call, number, flags);
    });
}

void CPCPCadRender::EndCorrectBasePoint() {
    PostCall(18, 0, 0, [](const pcp::State& state, const pcp::Call&) { pcp::EndCorrectBasePoint(state); });
}

void CPCPCadRender::RestoreBasePoint(ViewCameraCallback callback) {
    PostCall(19, 0, 0, [callback = std::move(callback)](const pcp::State& state, const pcp::Call&) {
        pcp::RestoreBasePoint(state, callback);
    });
}

// Delivers no picture by itself; the new colour shows in the next one rendered.
void CPCPCadRender::SetDrawColor(std::uint32_t color) {
    PostCall(20, 0, 0,
             [color](const pcp::State& state, const pcp::Call&) { pcp::SetColorHandler(state, color); });
}

void CPCPCadRender::Render(std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> camera,
                           std::uint64_t flags) {
    PostCall(23, 2, number, [=](const pcp::State& state, const pcp::Call& call) {
        pcp::RenderHandler(number, camera, flags, state, call);
    });
}

// A second call returns at once because the worker is gone by then. The flag is set before the
// semaphore is released, so the woken worker sees it and leaves its loop.
void CPCPCadRender::Stop() {
    if (!m_data->worker) {
        return;
    }
    m_data->stopFlag = 1;
    m_data->stopped = true;
    {
        std::lock_guard<std::mutex> hold(m_data->queueLock);
        // Waiting calls are dropped without running. Their closures hold the state, which in turn
        // holds the queue, so leaving them here would keep both alive.
        m_data->queue.clear();
    }
    ReleaseSemaphore(m_data->wakeUp.get(), 1, nullptr);
    if (HANDLE thread = m_data->worker->GetData()->thread) {
        WaitForSingleObject(thread, kStopWaitMs);
    }
    m_data->worker.reset();
    m_data->wakeUp.reset();
}

// The limit covers all workers together: with 1000 ms and a first worker that takes 700, 300 are
// left for the next. Once the time is used up, the remaining threads are still polled with a wait
// of 0. RunQueue does not take the list's lock, so workers can end while it is held here.
bool CPCPCadRender::WaitForWorkersToEnd(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    std::lock_guard<std::mutex> hold(Workers().lock);
    auto& threads = Workers().threads;
    bool allEnded = true;
    for (const auto& data : threads) {
        // A worker whose end was handled on this thread has no handle left: it ended.
        if (!data->thread) {
            continue;
        }
        // The unsigned difference stays right when the tick count wraps round to 0.
        const DWORD spent = GetTickCount() - start;
        const DWORD left =
            milliseconds == INFINITE ? INFINITE : (spent >= milliseconds ? 0 : milliseconds - spent);
        if (WaitForSingleObject(data->thread, left) == WAIT_TIMEOUT) {
            allEnded = false;
        }
    }
    // After a timeout the list is kept whole, so another call can wait for the same workers again.
    if (allEnded) {
        threads.clear();
    }
    return allEnded;
}

bool CPCPCadRender::StripMTextFontCodes(OdString& contents) {
    const std::wstring text = contents.c_str();
    std::wstring out;
    out.reserve(text.size());
    bool found = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\\' && i + 1 < text.size() && (text[i + 1] == L'f' || text[i + 1] == L'F')) {
            found = true;
            const std::size_t end = text.find(L';', i + 2);
            if (end == std::wstring::npos) {
                break;
            }
            // Lands on the semicolon, which the loop's increment then skips: "\fArial;Text"
            // becomes "Text". A switch without a semicolon drops the rest of the text.
            i = end;
            continue;
        }
        out.push_back(text[i]);
    }
    // If nothing but font switches was found, the contents are left as they were and the result is
    // false.
    if (!found || out.empty()) {
        return false;
    }
    contents = OdString(out.c_str());
    return true;
}

double CPCPCadRender::MinPixelsPerUnit(const OdGeExtents3d& extents) {
    const double a = std::fabs(extents.maxPoint().x - extents.minPoint().x);
    const double b = std::fabs(extents.maxPoint().y - extents.minPoint().y);
    // For extents of 300 by 100 units this gives 150 / 300 = 0.5 pixels per unit.
    const double value = a > b ? 150.0 / a : 150.0 / b;
    return value < 0 ? 0 : value;
}

// Set it while no worker is running calls, as they read it unlocked.
void CPCPCadRender::SetHandlerHookForTest(std::function<void(int)> hook) {
    HandlerHook() = std::move(hook);
}
