// The display backends behind the window manager. Private to platform/win.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/WinInternal.h"

namespace np::win {

using ClipboardExtras = std::vector<std::pair<std::string, std::string>>;

class Backend {
public:
    virtual ~Backend() = default;
    virtual BackendKind Kind() const = 0;
    // A top-level window was shown, hidden, moved, resized, repainted or destroyed. area: the part of
    // its picture (window coordinates) that changed, when only that part did; null for all of it.
    virtual void TopLevelChanged(HWND, const RECT* area = nullptr) { (void)area; }
    virtual void TopLevelDestroyed(HWND) {}
    // Shows what changed since the last call; called when a thread runs out of messages.
    virtual void Flush() {}
    // A descriptor the thread that owns the display watches while it waits for messages.
    virtual int EventFd() const { return -1; }
    virtual DWORD EventThread() const { return 0; }
    // Reads the display's events and turns them into input; on EventThread() only.
    virtual void ProcessEvents() {}
    virtual void CursorChanged(HCURSOR) {}
    // A cursor made from a picture was destroyed: whatever the display made of it goes too.
    virtual void CursorDestroyed(HCURSOR) {}
    // A top-level window became the active one: the display gives it the keyboard.
    virtual void Activated(HWND) {}
    virtual void CursorMoved(POINT) {}
    virtual std::vector<MonitorRecord> Screens() const = 0;
    // The desktop-wide clipboard, where the backend has one: text, rich text (an RTF document's
    // bytes, empty when none) and other formats under the names other programs know them by (the
    // registered formats' names, "text/uri-list" for a file list), as bytes. Publishing nothing
    // gives the desktop's clipboard up.
    virtual bool PublishClipboardText(const std::wstring&, const std::string&, const ClipboardExtras&) {
        return false;
    }
    virtual bool ReadClipboardText(std::wstring&) { return false; }
    virtual bool ReadClipboardRtf(std::string&) { return false; }
    // Another program's data in the named format; a bounded wait for an owner that does not answer.
    virtual bool ReadClipboardFormat(const std::string&, std::string&) { return false; }
    // Display windows inside the top-level windows (NativeWindow.h); the headless backend has none.
    virtual std::uint64_t NativeIdOf(HWND) { return 0; }
    // The top-level window whose display window holds id (a window of another client), else null;
    // rect receives where id lies in that window.
    virtual HWND NativeHolderOf(std::uint64_t, RECT*) { return nullptr; }
    virtual std::uint64_t CreateNativeChild(HWND) { return 0; }
    virtual void DestroyNativeChild(std::uint64_t) {}
    // Places a display window at rect in its top-level window's coordinates; mapped only when own.
    virtual bool PlaceNativeChild(std::uint64_t, const RECT&, bool, bool) { return false; }
    virtual bool NativeWindowAlive(std::uint64_t) { return false; }
};

std::unique_ptr<Backend> MakeHeadlessBackend();
// Null when the X display cannot be opened.
std::unique_ptr<Backend> MakeX11Backend();

}  // namespace np::win
