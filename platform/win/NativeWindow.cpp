#include "platform/win/NativeWindow.h"

#include <map>
#include <mutex>

#include "platform/win/Backend.h"
#include "platform/core/Rect.h"
#include "platform/win/DialogLook.h"

namespace np::win {

namespace {

constexpr wchar_t kNativeClass[] = L"NpNativeWindow";
constexpr wchar_t kOwnProp[] = L"NpNativeOwn";

struct NativeTable {
    std::mutex lock;
    std::map<std::uint64_t, HWND> byId;
};

NativeTable& Table() {
    static auto* table = new NativeTable;
    return *table;
}

std::uint64_t IdOf(HWND hwnd) {
    return static_cast<std::uint64_t>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// The display window follows the handle's rectangle within its top-level window.
void Place(HWND hwnd, bool visible) {
    const std::uint64_t id = IdOf(hwnd);
    HWND top = GetAncestor(hwnd, GA_ROOT);
    RECT mine{};
    RECT outer{};
    if (!id || !top || !GetWindowRect(hwnd, &mine) || !GetWindowRect(top, &outer)) {
        return;
    }
    OffsetRect(&mine, -outer.left, -outer.top);
    const bool own = GetPropW(hwnd, kOwnProp) != nullptr;
    if (!CurrentBackend().PlaceNativeChild(id, mine, visible, own) && !own) {
        // Its client destroyed it: the handle goes too, on the next turn of the loop.
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }
}

LRESULT CALLBACK NativeWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_WINDOWPOSCHANGED:
            Place(hwnd, IsWindowVisible(hwnd) != FALSE);
            return 0;
        case WM_SHOWWINDOW:
            Place(hwnd, wParam != 0 && (!GetParent(hwnd) || IsWindowVisible(GetParent(hwnd))));
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            // The display draws this area itself.
            ValidateRect(hwnd, nullptr);
            return 0;
        }
        case WM_NCDESTROY: {
            const std::uint64_t id = IdOf(hwnd);
            if (GetPropW(hwnd, kOwnProp)) {
                RemovePropW(hwnd, kOwnProp);
                CurrentBackend().DestroyNativeChild(id);
            }
            std::lock_guard<std::mutex> guard(Table().lock);
            auto it = Table().byId.find(id);
            if (it != Table().byId.end() && it->second == hwnd) {
                Table().byId.erase(it);
            }
            break;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeHandle(HWND parent, const RECT& rect, std::uint64_t id, bool own) {
    look::EnsureWindowClass(kNativeClass, NativeWndProc);
    HWND hwnd = CreateWindowExW(0, kNativeClass, L"", WS_CHILD | WS_CLIPSIBLINGS, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
    if (!hwnd) {
        return nullptr;
    }
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(id));
    if (own) {
        SetPropW(hwnd, kOwnProp, reinterpret_cast<HANDLE>(1));
    }
    {
        std::lock_guard<std::mutex> guard(Table().lock);
        Table().byId[id] = hwnd;
    }
    return hwnd;
}

}  // namespace

std::uint64_t GetNativeWindowId(HWND topLevel) {
    if (!IsWindow(topLevel) || GetParent(topLevel) || !IsWindowVisible(topLevel)) {
        return 0;
    }
    return CurrentBackend().NativeIdOf(topLevel);
}

HWND AdoptNativeWindow(std::uint64_t id) {
    if (id == 0) {
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(Table().lock);
        auto it = Table().byId.find(id);
        if (it != Table().byId.end()) {
            // Our own holders are never handed out as another client's window.
            return GetPropW(it->second, kOwnProp) ? nullptr : it->second;
        }
    }
    RECT inTop{};
    HWND top = CurrentBackend().NativeHolderOf(id, &inTop);
    if (!top) {
        return nullptr;
    }
    // Where the client put it: the handle starts at the display window's place, shown.
    RECT outer{};
    POINT client{0, 0};
    GetWindowRect(top, &outer);
    ClientToScreen(top, &client);
    OffsetRect(&inTop, outer.left - client.x, outer.top - client.y);
    HWND hwnd = MakeHandle(top, inTop, id, false);
    if (hwnd) {
        ShowWindow(hwnd, SW_SHOWNA);
    }
    return hwnd;
}

HWND CreateNativeChildWindow(HWND parent, const RECT& rect) {
    HWND top = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    const std::uint64_t id = top ? CurrentBackend().CreateNativeChild(top) : 0;
    if (!id) {
        return nullptr;
    }
    HWND hwnd = MakeHandle(parent, rect, id, true);
    if (!hwnd) {
        CurrentBackend().DestroyNativeChild(id);
    }
    return hwnd;
}

std::uint64_t NativeIdOfChild(HWND hwnd) {
    std::lock_guard<std::mutex> guard(Table().lock);
    const std::uint64_t id = IsWindow(hwnd) ? IdOf(hwnd) : 0;
    auto it = Table().byId.find(id);
    return it != Table().byId.end() && it->second == hwnd ? id : 0;
}

}  // namespace np::win
