#include "ui/services/UITask.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/core/Thread.h"
#include "platform/win/WinUser.h"

namespace {

constexpr const wchar_t* kClassName = L"QZIS_UIAsync_Wnd_Class";
// An off-thread caller retries this many times against a long queue before it appends regardless.
constexpr int kMaxSlowTries = 20;

struct AsyncState {
    HWND window = nullptr;
    DWORD uiThread = 0;
    std::mutex taskLock;
    std::deque<UITask> tasks;
    std::unordered_map<unsigned long long, std::function<void()>> timers;
    unsigned long long nextTimerId = 1;
};

AsyncState& State() {
    static AsyncState* state = new AsyncState();
    return *state;
}

UINT_PTR StartTimer(UINT intervalMs, std::function<void()> fn, bool oneShot) {
    AsyncState& s = State();
    // Without the window a timer would land on the thread and its function would never be found;
    // make none at all.
    if (!s.window) {
        return 0;
    }
    const UINT_PTR id = static_cast<UINT_PTR>(s.nextTimerId);
    if (SetTimer(s.window, id, intervalMs, nullptr) != id) {
        return 0;
    }
    if (oneShot) {
        s.timers[id] = [id, fn = std::move(fn)]() {
            std::function<void()> once = fn;
            RemoveUITimerEntry(id);
            KillTimer(State().window, id);
            once();
        };
    } else {
        s.timers[id] = std::move(fn);
    }
    ++s.nextTimerId;
    return id;
}

}  // namespace

bool CreateUIAsyncWindow() {
    AsyncState& s = State();
    if (s.window) {
        return true;
    }
    s.uiThread = GetCurrentThreadId();
    WNDCLASSEXW wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = UIAsyncWndProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
    s.window = CreateWindowExW(0, kClassName, L"UIAsync caller Window", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               nullptr, nullptr);
    return s.window != nullptr;
}

std::size_t PostUITask(UITask task) {
    AsyncState& s = State();
    HWND window = s.window;
    if (!window) {
        return 0;
    }
    const bool onUiThread = GetCurrentThreadId() == s.uiThread;
    std::size_t length = 0;
    for (int attempt = 0;; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(s.taskLock);
            if (onUiThread || s.tasks.size() <= kUITaskQueueSoftLimit || attempt >= kMaxSlowTries) {
                s.tasks.push_back(task);
                length = s.tasks.size();
            }
        }
        if (length) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
    }
    PostMessageW(window, kUITaskMessage, 0, 0);
    return length;
}

LRESULT UIAsyncWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    AsyncState& s = State();
    if (msg == kUITaskMessage) {
        UITask task;
        {
            std::lock_guard<std::mutex> lock(s.taskLock);
            if (!s.tasks.empty()) {
                task = std::move(s.tasks.front());
                s.tasks.pop_front();
            }
        }
        if (task) {
            task();
        }
        return 0;
    }
    if (msg == WM_TIMER) {
        auto it = s.timers.find(static_cast<unsigned long long>(wParam));
        if (it != s.timers.end()) {
            // A copy: the function may kill its own timer or add others while it runs.
            std::function<void()> fn = it->second;
            fn();
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

UINT_PTR SetUITimer(UINT intervalMs, std::function<void()> fn) {
    return StartTimer(intervalMs, std::move(fn), false);
}

UINT_PTR SetUITimeout(UINT intervalMs, std::function<void()> fn) {
    return StartTimer(intervalMs, std::move(fn), true);
}

void KillUITimer(UINT_PTR id) {
    RemoveUITimerEntry(id);
    if (State().window) {
        KillTimer(State().window, id);
    }
}

void FlushUITimer(UINT_PTR id) {
    if (id == 0) {
        return;
    }
    AsyncState& s = State();
    if (s.window) {
        KillTimer(s.window, id);
    }
    auto it = s.timers.find(id);
    if (it == s.timers.end()) {
        return;
    }
    std::function<void()> fn = std::move(it->second);
    s.timers.erase(it);
    fn();
}

bool RemoveUITimerEntry(UINT_PTR id) {
    return State().timers.erase(id) > 0;
}

void ClearUIAsyncTasks(bool discard) {
    AsyncState& s = State();
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(s.taskLock);
        pending = !s.tasks.empty();
    }
    if (!discard && s.window && (pending || !s.timers.empty())) {
        MSG m;
        while (PeekMessageW(&m, s.window, kUITaskMessage, kUITaskMessage, PM_REMOVE)) {
            DispatchMessageW(&m);
        }
    }
    std::deque<UITask> dropped;
    {
        std::lock_guard<std::mutex> lock(s.taskLock);
        dropped.swap(s.tasks);
    }
    s.timers.clear();
}

void DestroyUIAsyncWindow() {
    AsyncState& s = State();
    ClearUIAsyncTasks(true);
    if (s.window) {
        DestroyWindow(s.window);
    }
    s.window = nullptr;
}

namespace np::ui::test {

HWND UIAsyncWindow() {
    return State().window;
}

DWORD UIThreadId() {
    return State().uiThread;
}

std::size_t UITaskQueueLength() {
    std::lock_guard<std::mutex> lock(State().taskLock);
    return State().tasks.size();
}

}  // namespace np::ui::test
