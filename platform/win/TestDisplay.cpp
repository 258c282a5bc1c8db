#include "platform/win/TestDisplay.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "platform/win/Compose.h"
#include "platform/win/CursorIcon.h"
#include "platform/win/InputInjection.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/WinInternal.h"

namespace np::win::test {

namespace {

MouseButton ToButton(Button b) {
    switch (b) {
        case Button::Right:
            return MouseButton::Right;
        case Button::Middle:
            return MouseButton::Middle;
        default:
            return MouseButton::Left;
    }
}

Image ToImage(cairo_surface_t* s) {
    Image img;
    if (!s) {
        return img;
    }
    cairo_surface_flush(s);
    img.width = cairo_image_surface_get_width(s);
    img.height = cairo_image_surface_get_height(s);
    img.pixels.resize(static_cast<size_t>(img.width) * img.height);
    const auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        std::copy(row, row + img.width, img.pixels.begin() + static_cast<long>(y) * img.width);
    }
    cairo_surface_destroy(s);
    return img;
}

}  // namespace

void MoveMouse(int x, int y) {
    InjectMouseMove(POINT{x, y});
}

void Press(Button button) {
    InjectMouseButton(ToButton(button), true);
}

void Release(Button button) {
    InjectMouseButton(ToButton(button), false);
}

void Click(int x, int y, Button button) {
    MoveMouse(x, y);
    Press(button);
    Release(button);
}

void Wheel(int delta) {
    InjectWheel(delta, false);
}

void KeyDown(int vk) {
    InjectKey(vk, true);
}

void KeyUp(int vk) {
    InjectKey(vk, false);
}

void Key(int vk, std::initializer_list<int> modifiers) {
    for (int m : modifiers) {
        InjectKey(m, true);
    }
    InjectKey(vk, true);
    InjectKey(vk, false);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
        InjectKey(*it, false);
    }
}

void TypeText(const std::wstring& text) {
    InjectText(text);
}

void DeactivateApp() {
    InjectAppDeactivation();
}

int PumpUntilIdle() {
    int count = 0;
    bool doIdle = false;
    int idleCount = 0;
    MSG msg;
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Leave the quit request for the real loop that asked for it.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return count;
            }
            // The thread's loop, when one is registered, sees the message as it would in the program:
            // its filters first (popups closing on an outside press, menus taking keys).
            if (CMessageLoop* loop = GetThreadMessageLoop()) {
                loop->ProcessMessage(&msg);
            } else {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            ++count;
            if (CMessageLoop::IsIdleMessage(&msg)) {
                doIdle = true;
                idleCount = 0;
            }
        }
        // The queue ran dry: as in the loop, the idle handlers run after real work (not after mouse
        // moves, paints or timer ticks) until they are done or something new arrives.
        CMessageLoop* loop = GetThreadMessageLoop();
        if (!loop || !doIdle) {
            return count;
        }
        while (doIdle && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!loop->OnIdle(idleCount++)) {
                doIdle = false;
            }
        }
    }
}

bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        PumpUntilIdle();
        if (pred()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Sleep only until something arrives for this thread, never longer than a slice.
        QueuePtr q = CurrentQueue();
        {
            std::lock_guard<std::mutex> lock(q->m);
            if (!q->posted.empty() || !q->input.empty() || !q->sent.empty()) {
                continue;
            }
        }
        pollfd fd{q->eventFd, POLLIN, 0};
        ::poll(&fd, 1, 20);
        std::uint64_t drained;
        while (::read(q->eventFd, &drained, sizeof drained) > 0) {
        }
    }
}

Image CaptureWindow(HWND hwnd) {
    return ToImage(ComposeWindow(hwnd));
}

Image CaptureScreen() {
    return ToImage(ComposeScreen());
}

int CurrentCursorId() {
    // Cursors made from pictures have no shape id.
    HCURSOR cursor = CurrentCursor();
    return IsSystemCursor(cursor) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(cursor) - 0x30000) : 0;
}

}  // namespace np::win::test
