// Named notifications: observers register under a name; a posted name is delivered later, from the
// UI thread's message loop, to every observer registered under it. Elements deliver their delayed
// events through it ("AsyncEvent").
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

struct IGeneralObserver {
    virtual UINT OnNotify(std::wstring name, INT_PTR param) = 0;
    // An observer that goes away is taken out of the registry and of any delivery in progress, so a
    // delivery never calls a destroyed observer.
    virtual ~IGeneralObserver();
};

// Binds one member function of T as the observer's callback.
template <class T>
class TGeneralObserver : public IGeneralObserver {
public:
    using Callback = UINT (T::*)(std::wstring name, INT_PTR param);

    TGeneralObserver(T* owner = nullptr, Callback callback = nullptr)
        : m_owner(owner), m_callback(callback) {}
    void Bind(T* owner, Callback callback) {
        m_owner = owner;
        m_callback = callback;
    }
    UINT OnNotify(std::wstring name, INT_PTR param) override {
        if (!m_owner || !m_callback) {
            return 0xFFFFFFFFu;
        }
        return (m_owner->*m_callback)(std::move(name), param);
    }

private:
    T* m_owner;
    Callback m_callback;
};

template <class T>
class TGeneralObserverObj : public TGeneralObserver<T> {
public:
    using TGeneralObserver<T>::TGeneralObserver;
};

// The private message that delivers the pending notifications to the notify window.
inline constexpr UINT kGeneralNotifyMessage = 1124;

// S_OK; E_FAIL when this observer is already registered under this name.
HRESULT AddGeneralObserver(const std::wstring& name, IGeneralObserver* observer);
// S_OK when the pair was registered and is now removed, else E_FAIL.
HRESULT RemoveGeneralObserver(const std::wstring& name, IGeneralObserver* observer);
// Queues the name and posts the delivery message to the notify window. S_OK.
HRESULT PostGeneralNotify(const std::wstring& name);
// Calls every observer of the name as registered now, in registration order. 0.
UINT DispatchGeneralNotify(const std::wstring& name, INT_PTR param);
LRESULT GeneralNotifyWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace np::ui::test {
// The notify window (null before the first registration) and its class name.
HWND GeneralNotifyWindow();
std::wstring GeneralNotifyClassName();
// Number of registrations under a name.
size_t GeneralObserverCount(const std::wstring& name);
}  // namespace np::ui::test
