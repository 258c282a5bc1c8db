// Element timers: one hidden window with a single 50 ms system timer drives any number of entries
// (callback, id, interval rounded up to 50 ms), so controls and popups get periodic or delayed calls
// without windows of their own. CxTimer is the small per-owner form with its own window.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/core/Dispatch.h"
#include "platform/core/Guid.h"
#include "platform/win/WinUser.h"

inline constexpr IID IID_ITimerCallback = np::MakeGuid("f2fd5dd2-2ff9-4099-b4ec-0bb47c27c081");

// The element-timer window's own system timer.
inline constexpr UINT_PTR kElementTimerDriverId = 1;
inline constexpr UINT kElementTimerPeriodMs = 50;
// Element timer ids the framework uses.
inline constexpr int kPopupCloseTimerId = 1700;
inline constexpr int kScrollRepeatTimerId = 1200;
inline constexpr int kCaretBlinkTimerId = 12580;

struct ITimerCallback : IDispatch {
    virtual LONG STDMETHODCALLTYPE OnTimer(int id) = 0;

protected:
    ~ITimerCallback() = default;
};

// The standard callback object: calls a member function of its owner. The owner is not counted.
template <class T>
class TTimerCallback final : public np::DispatchWithoutTypeInfo<ITimerCallback> {
public:
    using Callback = LONG (T::*)(int id);

    TTimerCallback() = default;
    TTimerCallback(T* owner, Callback callback) : m_owner(owner), m_callback(callback) {}
    void Bind(T* owner, Callback callback) {
        m_owner = owner;
        m_callback = callback;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITimerCallback) {
            *object = static_cast<ITimerCallback*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    LONG STDMETHODCALLTYPE OnTimer(int id) override {
        return m_owner && m_callback ? (m_owner->*m_callback)(id) : static_cast<LONG>(-1);
    }

private:
    ~TTimerCallback() = default;
    T* m_owner = nullptr;
    Callback m_callback = nullptr;
    std::atomic<ULONG> m_refs{0};
};

// How an owner keeps its callback object: on destruction the callback is unbound first, so an entry
// that still holds it calls nothing, and then released.
template <class T>
class TTimerCallbackPtr {
public:
    TTimerCallbackPtr() = default;
    TTimerCallbackPtr(T* owner, typename TTimerCallback<T>::Callback callback)
        : m_p(new TTimerCallback<T>(owner, callback)) {
        m_p->AddRef();
    }
    TTimerCallbackPtr(const TTimerCallbackPtr&) = delete;
    TTimerCallbackPtr& operator=(const TTimerCallbackPtr&) = delete;
    ~TTimerCallbackPtr() {
        if (m_p) {
            m_p->Bind(nullptr, nullptr);
            m_p->Release();
        }
    }
    TTimerCallback<T>* get() const { return m_p; }
    operator ITimerCallback*() const { return m_p; }
    TTimerCallback<T>* operator->() const { return m_p; }

private:
    TTimerCallback<T>* m_p = nullptr;
};

struct TTimerEntry {
    bool active = true;
    bool oneShot = false;
    ITimerCallback* callback = nullptr;  // counted while the entry is in a list
    int id = 0;
    UINT interval = 0;
    DWORD lastFire = 0;
    const void* identity = nullptr;
};

// 1 when added; 0 for a null callback or a refused duplicate (id 0 involved, or an equal id).
int SetElementTimer(UINT intervalMs, ITimerCallback* callback, int id);
int AddTimerEntry(const TTimerEntry& entry);
// id 0 removes every entry of the callback. S_OK when one was removed, else E_FAIL. Copies of the
// entry being fired in the current tick do not fire any more.
HRESULT KillElementTimer(ITimerCallback* callback, int id);
int CreateTimerWindow();
LRESULT ElementTimerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The clock element timers measure with (the window manager's, so it follows a test clock).
DWORD ElementTimerNow();

namespace np::ui::test {
HWND ElementTimerWindow();
std::wstring ElementTimerClassName();
// -1 before the window exists, 0 with its system timer stopped, 1 while it runs.
int ElementTimerWindowState();
size_t ElementTimerCount();
}  // namespace np::ui::test

// The per-owner timer: system timers on its own hidden window call member functions of the owner.
LRESULT CxTimerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

class CxTimerBase {
public:
    virtual ~CxTimerBase() = default;
    virtual bool OnTimer(UINT msg, WPARAM id, LPARAM lParam) = 0;

protected:
    static HWND MakeWindow(CxTimerBase* self);
};

template <class T>
class CxTimer : public CxTimerBase {
public:
    using Callback = void (T::*)(UINT id, void* user);

    explicit CxTimer(T* owner) : m_owner(owner), m_window(MakeWindow(this)) {}
    CxTimer(const CxTimer&) = delete;
    CxTimer& operator=(const CxTimer&) = delete;
    ~CxTimer() override {
        KillAllTimers();
        if (IsWindow(m_window)) {
            SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
            DestroyWindow(m_window);
        }
    }

    bool StartTimer(UINT id, UINT intervalMs, Callback fn, bool repeat, void* user = nullptr) {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (!m_window || SetTimer(m_window, id, intervalMs, nullptr) == 0) {
            return false;
        }
        m_timers[id] = Entry{fn, intervalMs, repeat, user};
        return true;
    }

    bool OnTimer(UINT, WPARAM wParam, LPARAM) override {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const UINT id = static_cast<UINT>(wParam);
        auto it = m_timers.find(id);
        if (it == m_timers.end()) {
            return false;
        }
        const Entry entry = it->second;
        if (!entry.repeat) {
            // Gone before the call, so the member function may start the same id again.
            m_timers.erase(it);
            KillTimer(m_window, id);
        }
        if (m_owner && entry.fn) {
            (m_owner->*entry.fn)(id, entry.user);
            return true;
        }
        return false;
    }

    void KillAllTimers() {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (const auto& [id, entry] : m_timers) {
            KillTimer(m_window, id);
        }
        m_timers.clear();
    }

    HWND Window() const { return m_window; }
    bool HasTimer(UINT id) const {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_timers.count(id) != 0;
    }

private:
    struct Entry {
        Callback fn;
        UINT interval;
        bool repeat;
        void* user;
    };
    T* m_owner;
    std::map<UINT, Entry> m_timers;
    HWND m_window;
    mutable std::recursive_mutex m_lock;
};
