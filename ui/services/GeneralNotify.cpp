#include "ui/services/GeneralNotify.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/core/Time.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/WinUser.h"

namespace {

struct Pending {
    std::wstring name;
    UINT param;
};

struct NotifyState {
    std::multimap<std::wstring, IGeneralObserver*> observers;
    std::vector<Pending> pending;
    HWND window = nullptr;
    wchar_t className[260] = {};
    // Observers destroyed while a delivery runs; each running delivery skips them.
    std::vector<std::vector<IGeneralObserver*>*> runningDeliveries;
};

NotifyState& State() {
    static NotifyState* state = new NotifyState();
    return *state;
}

void EnsureNotifyWindow() {
    NotifyState& s = State();
    if (s.window && IsWindow(s.window)) {
        return;
    }
    std::srand(static_cast<unsigned>(GetTickCount()));
    const unsigned long number = static_cast<unsigned long>(std::rand() % 32768);
    std::swprintf(s.className, 259, L"x_GeneralNotify%lu", number);
    WNDCLASSEXW wc;
    wc.style = 0;
    wc.lpfnWndProc = GeneralNotifyWndProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = s.className;
    RegisterClassExW(&wc);
    s.window = CreateWindowExW(0, s.className, L"CGeneralObserverMgrWnd", 0, 0, 0, 100, 100, HWND_MESSAGE,
                               nullptr, nullptr, nullptr);
    if (s.window) {
        ShowWindow(s.window, SW_HIDE);
    }
}

}  // namespace

IGeneralObserver::~IGeneralObserver() {
    NotifyState& s = State();
    for (auto it = s.observers.begin(); it != s.observers.end();) {
        it = it->second == this ? s.observers.erase(it) : std::next(it);
    }
    for (auto* dead : s.runningDeliveries) {
        dead->push_back(this);
    }
}

HRESULT AddGeneralObserver(const std::wstring& name, IGeneralObserver* observer) {
    NotifyState& s = State();
    auto [first, last] = s.observers.equal_range(name);
    for (auto it = first; it != last; ++it) {
        if (it->second == observer) {
            return E_FAIL;
        }
    }
    s.observers.emplace_hint(last, name, observer);
    EnsureNotifyWindow();
    return S_OK;
}

HRESULT RemoveGeneralObserver(const std::wstring& name, IGeneralObserver* observer) {
    NotifyState& s = State();
    auto [first, last] = s.observers.equal_range(name);
    for (auto it = first; it != last; ++it) {
        if (it->second == observer) {
            s.observers.erase(it);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT PostGeneralNotify(const std::wstring& name) {
    NotifyState& s = State();
    s.pending.push_back(Pending{name, 0});
    PostMessageW(s.window, kGeneralNotifyMessage, 0, 0);
    return S_OK;
}

UINT DispatchGeneralNotify(const std::wstring& name, INT_PTR param) {
    NotifyState& s = State();
    std::vector<IGeneralObserver*> snapshot;
    auto [first, last] = s.observers.equal_range(name);
    for (auto it = first; it != last; ++it) {
        snapshot.push_back(it->second);
    }
    std::vector<IGeneralObserver*> dead;
    s.runningDeliveries.push_back(&dead);
    for (IGeneralObserver* observer : snapshot) {
        if (std::find(dead.begin(), dead.end(), observer) != dead.end()) {
            continue;
        }
        observer->OnNotify(name, param);
    }
    s.runningDeliveries.erase(std::find(s.runningDeliveries.begin(), s.runningDeliveries.end(), &dead));
    return 0;
}

LRESULT GeneralNotifyWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kGeneralNotifyMessage) {
        std::vector<Pending> batch;
        batch.swap(State().pending);
        for (const Pending& p : batch) {
            DispatchGeneralNotify(p.name, static_cast<INT_PTR>(p.param));
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

namespace np::ui::test {

HWND GeneralNotifyWindow() {
    return State().window;
}

std::wstring GeneralNotifyClassName() {
    return State().className;
}

size_t GeneralObserverCount(const std::wstring& name) {
    return State().observers.count(name);
}

}  // namespace np::ui::test
