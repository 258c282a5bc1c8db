#include "platform/win/ModalHook.h"

#include <mutex>

namespace np::win {
namespace {

std::mutex& HookLock() {
    static std::mutex m;
    return m;
}

ModalShownHook& Hook() {
    static ModalShownHook hook;
    return hook;
}

}  // namespace

void SetModalShownHook(ModalShownHook hook) {
    std::lock_guard<std::mutex> lock(HookLock());
    Hook() = std::move(hook);
}

bool HasModalShownHook() {
    std::lock_guard<std::mutex> lock(HookLock());
    return static_cast<bool>(Hook());
}

void NotifyModalShown(HWND window, const std::wstring& kind) {
    ModalShownHook hook;
    {
        std::lock_guard<std::mutex> lock(HookLock());
        hook = Hook();
    }
    if (hook) {
        hook(window, kind);
    }
}

}  // namespace np::win
