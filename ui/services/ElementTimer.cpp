/*
 * Calls registered callbacks from the single system timer of one message-only window.
 * AddTimerEntry takes a reference, creates the window on first use and starts its timer. Each tick
 * collects counted copies of the due entries and calls them only after the walk over the list,
 * because a callback may add or kill entries. KillElementTimer also switches off copies waiting in
 * a running tick, and stops the system timer when no entry is left. The CxTimerBase windows work
 * apart from this shared state.
 */
#include "ui/services/ElementTimer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/core/Time.h"
#include "platform/gdi/Gdi.h"

namespace np::win {
// The window manager's clock (real milliseconds, or the test clock).
std::uint64_t NowMs();
}  // namespace np::win

namespace {

struct TimerState {
    std::vector<TTimerEntry> entries;
    // Points at the due lists of the ticks now running, which are local to ElementTimerWndProc.
    // There can be several when a callback pumps messages and another tick arrives.
    std::set<std::vector<TTimerEntry>*> firing;
    HWND window = nullptr;
    int windowState = -1;
    wchar_t className[260] = {};
};

TimerState& State() {
    static TimerState* state = new TimerState();
    return *state;
}

// The object's interface table: an entry made for one object no longer matches when the memory
// has become another kind of object.
const void* IdentityOf(ITimerCallback* callback) {
    const void* table = nullptr;
    std::memcpy(&table, static_cast<const void*>(callback), sizeof(table));
    return table;
}

bool Matches(const TTimerEntry& e, ITimerCallback* callback, int id) {
    return e.callback == callback && (id == 0 || e.id == id);
}

void StartDriver() {
    TimerState& s = State();
    if (SetTimer(s.window, kElementTimerDriverId, kElementTimerPeriodMs, nullptr)) {
        s.windowState = 1;
    }
}

void FireDueTimers(std::vector<TTimerEntry>& due) {
    TimerState& s = State();
    s.firing.insert(&due);
    for (TTimerEntry& copy : due) {
        if (copy.active) {
            copy.callback->OnTimer(copy.id);
        }
    }
    s.firing.erase(&due);
    // Copies switched off on the way are released too, since each took its own reference when it
    // was collected.
    for (TTimerEntry& copy : due) {
        copy.callback->Release();
    }
}

}  // namespace

DWORD ElementTimerNow() {
    return static_cast<DWORD>(np::win::NowMs());
}

int SetElementTimer(UINT intervalMs, ITimerCallback* callback, int id) {
    if (!callback) {
        return 0;
    }
    TTimerEntry entry;
    entry.callback = callback;
    entry.id = id;
    // Rounds up to a multiple of 50: 120 gives 169 / 50 = 3, so 150, while 50 stays 50 and 0 stays
    // 0, which is due on every tick.
    entry.interval = (intervalMs + 49u) / 50u * 50u;
    entry.lastFire = ElementTimerNow();
    entry.identity = IdentityOf(callback);
    return AddTimerEntry(entry);
}

int AddTimerEntry(const TTimerEntry& entry) {
    TimerState& s = State();
    if (!entry.callback) {
        return 0;
    }
    // With id 5 present, the same callback may add 6 but neither 5 nor 0. A refused entry leaves
    // the existing interval as it is.
    for (const TTimerEntry& e : s.entries) {
        if (e.callback == entry.callback && (entry.id == 0 || e.id == 0 || e.id == entry.id)) {
            return 0;
        }
    }
    entry.callback->AddRef();
    s.entries.push_back(entry);
    // A caller that prepared the entry itself need not know how the stamp is taken.
    if (!s.entries.back().identity) {
        s.entries.back().identity = IdentityOf(entry.callback);
    }
    if (s.windowState == -1 || !IsWindow(s.window)) {
        CreateTimerWindow();
        // CreateTimerWindow already sees the entry added above and starts the driver itself; this
        // is a second try if that did not succeed.
        if (s.windowState != 1) {
            StartDriver();
        }
    } else if (s.windowState == 0) {
        StartDriver();
    }
    return 1;
}

HRESULT KillElementTimer(ITimerCallback* callback, int id) {
    TimerState& s = State();
    bool removed = false;
    for (auto it = s.entries.begin(); it != s.entries.end();) {
        if (Matches(*it, callback, id)) {
            ITimerCallback* gone = it->callback;
            it = s.entries.erase(it);
            gone->Release();
            removed = true;
        } else {
            ++it;
        }
    }
    // This does not affect the result: if the only match is a one-shot already taken off the list,
    // it is silenced here, yet the call returns E_FAIL.
    for (auto* due : s.firing) {
        for (TTimerEntry& copy : *due) {
            if (Matches(copy, callback, id)) {
                copy.active = false;
            }
        }
    }
    if (s.entries.empty() && s.window) {
        KillTimer(s.window, kElementTimerDriverId);
        s.windowState = 0;
    }
    return removed ? S_OK : E_FAIL;
}

int CreateTimerWindow() {
    TimerState& s = State();
    std::srand(static_cast<unsigned>(GetTickCount()));
    const unsigned long number = static_cast<unsigned long>(std::rand() % 32768);
    std::swprintf(s.className, 259, L"x_timer%lu", number);
    WNDCLASSEXW wc;
    wc.lpfnWndProc = ElementTimerWndProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = s.className;
    RegisterClassExW(&wc);
    s.window = CreateWindowExW(0, s.className, L"TimerWin1", 0, 0, 0, 100, 100, HWND_MESSAGE, nullptr,
                               nullptr, nullptr);
    if (s.window) {
        ShowWindow(s.window, SW_HIDE);
    }
    // Must come before StartDriver, which raises the state to 1.
    s.windowState = 0;
    if (!s.entries.empty() && s.window) {
        StartDriver();
    }
    return 0;
}

LRESULT ElementTimerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kElementTimerDriverId) {
        TimerState& s = State();
        const DWORD now = ElementTimerNow();
        std::vector<TTimerEntry> due;
        for (auto it = s.entries.begin(); it != s.entries.end();) {
            // Unsigned subtraction survives the clock's wrap at 32 bits: from 0xFFFFFFF0 to 0x22
            // gives 0x32, or 50 ms.
            if (static_cast<DWORD>(now - it->lastFire) < it->interval) {
                ++it;
                continue;
            }
            // Counts from now, so a late tick shifts the following ones and missed intervals are
            // not made up.
            it->lastFire = now;
            if (IdentityOf(it->callback) != it->identity) {
                ITimerCallback* stale = it->callback;
                it = s.entries.erase(it);
                stale->Release();
                continue;
            }
            TTimerEntry copy = *it;
            copy.callback->AddRef();
            due.push_back(copy);
            // Leaves the list before its call, so that the callback may add the same id again
            // without being refused as a duplicate.
            if (it->oneShot) {
                ITimerCallback* done = it->callback;
                it = s.entries.erase(it);
                done->Release();
            } else {
                ++it;
            }
        }
        FireDueTimers(due);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

namespace np::ui::test {

HWND ElementTimerWindow() {
    return State().window;
}

std::wstring ElementTimerClassName() {
    return State().className;
}

int ElementTimerWindowState() {
    return State().windowState;
}

size_t ElementTimerCount() {
    return State().entries.size();
}

}  // namespace np::ui::test

LRESULT CxTimerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        // Null until MakeWindow has stored the object and again once CxTimer's destructor has
        // cleared it; such messages take the default path.
        auto* timer = reinterpret_cast<CxTimerBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (timer && timer->OnTimer(msg, wParam, lParam)) {
            return 1;
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND CxTimerBase::MakeWindow(CxTimerBase* self) {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = CxTimerWndProc;
    wc.lpszClassName = L"QZSTMgeTmWnd";
    // The class name is fixed, so from the second timer on this fails and the window uses the
    // class already registered.
    RegisterClassExW(&wc);
    HWND window =
        CreateWindowExW(0, L"QZSTMgeTmWnd", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (window) {
        // The pointer is only stored here, because CxTimer calls this from its constructor, before
        // the object is complete.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        ShowWindow(window, SW_HIDE);
    }
    return window;
}
