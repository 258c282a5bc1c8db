// The UI-thread task service: any thread hands work to the UI thread through PostUITask; UI code
// runs function objects on timers without owning a window. One hidden message-only window carries
// both; the thread that creates it is the UI thread.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/core/WinTypes.h"

using UITask = std::function<void()>;

// The private message that runs one queued task.
inline constexpr UINT kUITaskMessage = 4324;
// Beyond this many queued tasks, callers on other threads are slowed down (never refused).
inline constexpr std::size_t kUITaskQueueSoftLimit = 2000;

// True when the window exists after the call; the caller becomes the UI thread on first creation.
bool CreateUIAsyncWindow();
// Queues the task and posts one task message. Returns the queue length right after appending,
// 0 (task dropped unrun) when the service does not exist.
std::size_t PostUITask(UITask task);
// A repeating timer; its id, or 0 when no timer could be made (also while the service is absent).
UINT_PTR SetUITimer(UINT intervalMs, std::function<void()> fn);
// Runs fn once, one interval from now; its id, or 0.
UINT_PTR SetUITimeout(UINT intervalMs, std::function<void()> fn);
void KillUITimer(UINT_PTR id);
// Stops the timer and runs its function object once at once (a pending timeout runs now, never again).
void FlushUITimer(UINT_PTR id);
bool RemoveUITimerEntry(UINT_PTR id);
// discard false: run every task already posted (and those they post) first. Then drop the queue and
// the timers' function objects.
void ClearUIAsyncTasks(bool discard);
void DestroyUIAsyncWindow();
LRESULT UIAsyncWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace np::ui::test {
HWND UIAsyncWindow();
DWORD UIThreadId();
std::size_t UITaskQueueLength();
}  // namespace np::ui::test
