// Shared state of the window manager. Private to platform/win.
//
// Locking: one process-wide recursive mutex (Lock()) guards the window and class tables, the
// desktop's z-order and the input state; each thread's queue has its own mutex, always taken after
// the desktop lock when both are needed. Window procedures and hooks are never called with either
// lock held, so a procedure may call back into any function of the window manager.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/Display.h"
#include "platform/win/WinUser.h"

namespace np::win {

class Backend;
struct ThreadQueue;

DWORD ThreadId();
std::recursive_mutex& Lock();
using Guard = std::lock_guard<std::recursive_mutex>;

struct WndClass {
    std::wstring name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::wstring menuName;
    std::vector<BYTE> extra;
    int windows = 0;  // live windows of this class; such a class cannot be unregistered
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WndClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // null for top-level and message-only windows
    HWND owner = nullptr;
    bool messageOnly = false;
    std::vector<HWND> children;  // z-order, top first
    RECT rect;                   // window rectangle in the parent's client coordinates (screen for top-level)
    RECT client;                 // client rectangle relative to the window's top-left corner
    std::wstring text;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::vector<BYTE> extra;
    DWORD tid = 0;
    bool destroying = false;
    bool destroyed = false;
    std::map<std::wstring, HANDLE> props;
    // Painting.
    bool needsPaint = false;
    bool needsErase = false;
    RECT update;                         // bounding box of the update region, client coordinates
    cairo_surface_t* surface = nullptr;  // window-sized ARGB32 surface
    HRGN region = nullptr;
    // Layered windows.
    bool layeredAttributes = false;  // SetLayeredWindowAttributes was called
    bool layeredUpdated = false;     // UpdateLayeredWindow was called
    COLORREF layeredKey = 0;
    BYTE layeredAlpha = 255;
    DWORD layeredFlags = 0;
    // Show state.
    bool minimized = false;
    bool maximized = false;
    bool hiddenWithOwner = false;  // hidden because its owner was minimized
    RECT normalRect;
    // What the desktop shows of a top-level window besides its pixels.
    HICON iconBig = nullptr;  // WM_SETICON
    HICON iconSmall = nullptr;
    int desktopType = 0;  // a DesktopWindowType the program chose; 0: judged from class and styles
};
using WindowPtr = std::shared_ptr<Window>;

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    std::uint64_t due = 0;
};

struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    bool notify = false;  // SendNotifyMessage: nobody waits for the result
    std::shared_ptr<ThreadQueue> sender;
};

struct ThreadQueue {
    ThreadQueue();
    ~ThreadQueue();
    void Wake();

    DWORD tid = 0;
    std::mutex m;
    int eventFd = -1;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    // Messages sent from other threads that this thread is handling now (innermost last).
    std::vector<std::shared_ptr<SentMessage>> handling;
    LONG lastTime = 0;
    // When the thread last looked at its queue (NowMs); a thread that has not for a while is hung.
    std::uint64_t lastLook = 0;
    POINT lastPos;
};
using QueuePtr = std::shared_ptr<ThreadQueue>;

// The calling thread's queue, made on first use.
QueuePtr CurrentQueue();
// The queue of another thread, or null when that thread has none (any more).
QueuePtr QueueOf(DWORD tid);
void WakeAllQueues();

// Window table. Find returns null for handles that are not (or no longer) windows.
WindowPtr Find(HWND hwnd);
WindowPtr FindLocked(HWND hwnd);  // caller holds Lock()
std::vector<HWND>& TopLevels();   // z-order, top first; topmost windows lead
std::vector<HWND>& MessageOnlyWindows();
std::vector<HWND>& SiblingsOf(const Window& w);

// Sends a message to a window: directly on its own thread, through its thread's queue otherwise.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure on the calling thread, without any lock held.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Adds an input message to the queue of the window's thread.
void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Destroys every window of a thread that ends.
void DestroyThreadWindows(DWORD tid);
// Drops the timers and queued messages of a destroyed window.
void ForgetWindowQueue(HWND hwnd, DWORD tid);

// Clock: real milliseconds, or the test clock.
std::uint64_t NowMs();
bool TestClockActive();
// Time until the calling thread's next timer or hover check is due, -1 when nothing is due.
int NextDueMs(ThreadQueue& q);

// Geometry helpers (Lock() held).
POINT ClientOriginOnScreen(const Window& w);
RECT WindowRectOnScreen(const Window& w);
bool IsVisibleLocked(const Window& w);  // itself and every ancestor visible
bool IsEnabledLocked(const Window& w);
HWND TopLevelOf(HWND hwnd);
HWND HitTestWindow(POINT screen);  // deepest visible window under the point, layered transparency honoured

// Input (Input.cpp).
void InputMessageRetrieved(const MSG& msg);  // updates the synchronous key state
void CheckHover(ThreadQueue& q);
void ForgetWindowInput(HWND hwnd);  // window destroyed: capture, focus, tracking
void ActivateWindow(HWND hwnd, WORD how);
int LastTimerOrHoverDue();

// Painting (Paint.cpp).
void EnsureSurface(Window& w);
void FreeSurface(Window& w);
void InvalidateLocked(Window& w, const RECT* rect, bool erase);
bool PaintPending(DWORD tid, HWND filter, MSG& out);
void DefaultErase(HWND hwnd, HDC dc);
// area: the part of hwnd's picture (window coordinates, as its surface) that changed; null for all.
void WindowContentChanged(HWND hwnd, const RECT* area = nullptr);

// Monitors (Monitor.cpp).
struct MonitorRecord {
    RECT rect;
    RECT work;
};
std::vector<MonitorRecord> Monitors();
int MonitorIndexForRect(const RECT& rect, DWORD flags);

// Cross-process windows (Ipc.cpp). Remote windows have handles of their own in this process.
bool IsRemote(HWND hwnd);
HWND FindRemoteWindow(LPCWSTR className, LPCWSTR title);
bool SendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result);
bool RemoteIsWindow(HWND hwnd);
bool RemoteIsIconic(HWND hwnd);
DWORD RemoteProcessId(HWND hwnd);
void StartIpcServer();
std::string RuntimeDir();

// Registered names shared by all programs of the user: window messages and clipboard formats.
UINT RegisterSharedAtom(const std::wstring& name);
std::wstring SharedAtomName(UINT atom);

// Another program took the desktop's clipboard: our data is dropped and its owner told.
void ClipboardTakenElsewhere();

// The display's own DPI, rounded to the nearest of 96, 120, 144, 168 and 192.
void SetDetectedSystemDpi(UINT dpi);

// The display backend in use.
Backend& CurrentBackend();

// Case-insensitive comparison of class names and titles, as Windows compares them.
bool EqualNoCase(const std::wstring& a, const std::wstring& b);
std::wstring ClassKey(LPCWSTR name);

}  // namespace np::win
