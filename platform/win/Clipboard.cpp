// The clipboard: one owner, one opener at a time, data handles owned by the clipboard once set,
// CF_TEXT and CF_UNICODETEXT made from each other on demand, registered formats shared by name
// with the user's other programs, and shared with the desktop where the backend has one: text, rich
// text, the registered formats (as targets of their own names) and file lists (CF_HDROP as
// text/uri-list).
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/core/CodePage.h"
#include "platform/core/GlobalMemory.h"
#include "platform/core/WinError.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Backend.h"
#include "platform/win/FileDrop.h"
#include "platform/win/UriList.h"
#include "platform/win/WinInternal.h"

namespace np::win {

namespace {

struct ClipboardState {
    std::mutex mutex;
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    bool changed = false;
    std::vector<std::pair<UINT, HANDLE>> formats;  // in the order they were set
    std::vector<HANDLE> synthesized;               // made by us for a format that was asked for
};

ClipboardState& C() {
    static auto* c = new ClipboardState();
    return *c;
}

void FreeData(UINT format, HANDLE data) {
    if (!data) {
        return;
    }
    if (format == CF_BITMAP) {
        DeleteObject(data);
    } else {
        GlobalFree(data);
    }
}

HANDLE Lookup(UINT format) {
    for (auto& [f, h] : C().formats) {
        if (f == format) {
            return h;
        }
    }
    return nullptr;
}

bool Has(UINT format) {
    return std::any_of(C().formats.begin(), C().formats.end(), [&](auto& p) { return p.first == format; });
}

std::wstring TextOf(HANDLE block, bool wide) {
    std::wstring text;
    auto* p = GlobalLock(block);
    if (!p) {
        return text;
    }
    const size_t size = GlobalSize(block);
    if (wide) {
        const auto* w = static_cast<const wchar_t*>(p);
        size_t n = 0;
        while (n < size / sizeof(wchar_t) && w[n]) {
            ++n;
        }
        text.assign(w, n);
    } else {
        const auto* c = static_cast<const char*>(p);
        text = WideFromMultiByte(CP_ACP, std::string_view(c, strnlen(c, size)));
    }
    GlobalUnlock(block);
    return text;
}

HANDLE BlockOf(const void* data, size_t bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) {
        return nullptr;
    }
    std::memcpy(GlobalLock(block), data, bytes);
    GlobalUnlock(block);
    return block;
}

HANDLE WideBlock(const std::wstring& text) {
    return BlockOf(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

bool OpenedHere() {
    return C().openThread == ThreadId();
}

// The registered format rich edit controls copy, which the desktop knows as text/rtf.
bool IsRtf(UINT format) {
    return format >= 0xC000 && format == RegisterSharedAtom(L"Rich Text Format");
}

std::string BytesOf(HANDLE block) {
    std::string bytes;
    if (const auto* p = static_cast<const char*>(GlobalLock(block))) {
        bytes.assign(p, strnlen(p, GlobalSize(block)));
        GlobalUnlock(block);
    }
    return bytes;
}

// The whole of a block, as bytes: registered formats are laid out by the program, zeros included.
std::string AllBytesOf(HANDLE block) {
    std::string bytes;
    if (const auto* p = static_cast<const char*>(GlobalLock(block))) {
        bytes.assign(p, GlobalSize(block));
        GlobalUnlock(block);
    }
    return bytes;
}

// What other programs get besides text: each registered format under its name, a file list as the
// URI list file managers paste (and as the list of files to copy that GNOME's file manager reads).
ClipboardExtras ExtrasOfLocked() {
    ClipboardExtras extras;
    for (auto& [f, h] : C().formats) {
        if (!h) {
            continue;
        }
        if (f == CF_HDROP) {
            const std::string uris = UriListFromPaths(DropHandlePaths(h));
            if (!uris.empty()) {
                extras.emplace_back("text/uri-list", uris);
                std::string gnome = "copy";
                for (size_t start = 0; start < uris.size();) {
                    const size_t end = uris.find("\r\n", start);
                    gnome += "\n" + uris.substr(start, end - start);
                    start = end == std::string::npos ? uris.size() : end + 2;
                }
                extras.emplace_back("x-special/gnome-copied-files", gnome);
            }
        } else if (f >= 0xC000 && !IsRtf(f)) {
            const std::string name = Utf8FromWide(SharedAtomName(f));
            if (!name.empty()) {
                extras.emplace_back(name, AllBytesOf(h));
            }
        }
    }
    return extras;
}

std::string HostName() {
    char host[256] = {};
    return ::gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string();
}

// Another program's data for a format of ours: a registered format by its name, a file list from
// its URI list (local files only). Null when there is none.
HANDLE ReadFromDesktop(UINT format) {
    std::string bytes;
    if (format == CF_HDROP) {
        if (!CurrentBackend().ReadClipboardFormat("text/uri-list", bytes)) {
            return nullptr;
        }
        return MakeDropHandle(LocalPathsFromUriList(bytes, HostName()), POINT{0, 0}, false);
    }
    if (format < 0xC000 || IsRtf(format)) {
        return nullptr;
    }
    const std::string name = Utf8FromWide(SharedAtomName(format));
    if (name.empty() || !CurrentBackend().ReadClipboardFormat(name, bytes)) {
        return nullptr;
    }
    return BlockOf(bytes.data(), std::max<size_t>(bytes.size(), 1));
}

// Frees every format's data and the conversions made from it; the clipboard's lock is held.
void FreeContentsLocked() {
    for (auto& [f, h] : C().formats) {
        FreeData(f, h);
    }
    C().formats.clear();
    for (HANDLE h : C().synthesized) {
        GlobalFree(h);
    }
    C().synthesized.clear();
}

}  // namespace

void ClipboardTakenElsewhere() {
    HWND owner;
    {
        std::lock_guard<std::mutex> lock(C().mutex);
        owner = C().owner;
        C().owner = nullptr;
        FreeContentsLocked();
    }
    if (owner && IsWindow(owner)) {
        Send(owner, WM_DESTROYCLIPBOARD, 0, 0);
    }
}

}  // namespace np::win

using namespace np::win;

BOOL OpenClipboard(HWND owner) {
    std::lock_guard<std::mutex> lock(C().mutex);
    if (C().openThread && C().openThread != ThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    C().openThread = ThreadId();
    C().openWindow = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    std::wstring publish;
    std::string rtf;
    ClipboardExtras extras;
    bool share = false;
    {
        std::lock_guard<std::mutex> lock(C().mutex);
        if (!OpenedHere()) {
            SetLastError(1418);  // ERROR_CLIPBOARD_NOT_OPEN
            return FALSE;
        }
        C().openThread = 0;
        C().openWindow = nullptr;
        if (C().changed) {
            C().changed = false;
            // Any change is told to the desktop, even one that leaves no text: other programs must
            // not go on pasting what we offered before.
            share = true;
            if (HANDLE h = Lookup(CF_UNICODETEXT)) {
                publish = TextOf(h, true);
            } else if (HANDLE a = Lookup(CF_TEXT)) {
                publish = TextOf(a, false);
            }
            for (auto& [f, h] : C().formats) {
                if (h && IsRtf(f)) {
                    rtf = BytesOf(h);
                }
            }
            extras = ExtrasOfLocked();
        }
    }
    if (share) {
        CurrentBackend().PublishClipboardText(publish, rtf, extras);
    }
    return TRUE;
}

BOOL EmptyClipboard() {
    HWND previousOwner;
    HWND newOwner;
    {
        std::lock_guard<std::mutex> lock(C().mutex);
        if (!OpenedHere()) {
            SetLastError(1418);
            return FALSE;
        }
        previousOwner = C().owner;
        newOwner = C().openWindow;
    }
    if (previousOwner && IsWindow(previousOwner)) {
        Send(previousOwner, WM_DESTROYCLIPBOARD, 0, 0);
    }
    std::lock_guard<std::mutex> lock(C().mutex);
    FreeContentsLocked();
    C().owner = newOwner;
    C().changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    std::lock_guard<std::mutex> lock(C().mutex);
    if (!OpenedHere() || !format) {
        SetLastError(1418);
        return nullptr;
    }
    for (auto& [f, h] : C().formats) {
        if (f == format) {
            if (h != data) {
                FreeData(f, h);
            }
            h = data;
            C().changed = true;
            return data;
        }
    }
    C().formats.emplace_back(format, data);
    C().changed = true;
    return data;
}

HANDLE GetClipboardData(UINT format) {
    std::unique_lock<std::mutex> lock(C().mutex);
    if (!OpenedHere()) {
        SetLastError(1418);
        return nullptr;
    }
    if (HANDLE h = Lookup(format)) {
        return h;
    }
    if (IsRtf(format) && C().formats.empty()) {
        lock.unlock();
        std::string rtf;
        if (!CurrentBackend().ReadClipboardRtf(rtf)) {
            return nullptr;
        }
        lock.lock();
        HANDLE made = BlockOf(rtf.c_str(), rtf.size() + 1);
        if (made) {
            C().synthesized.push_back(made);
        }
        return made;
    }
    if (format != CF_UNICODETEXT && format != CF_TEXT) {
        if (!C().formats.empty()) {
            return nullptr;
        }
        // Nothing of ours: another program may have copied this format or a file list.
        lock.unlock();
        HANDLE made = ReadFromDesktop(format);
        lock.lock();
        if (made) {
            C().synthesized.push_back(made);
        }
        return made;
    }
    std::wstring text;
    if (HANDLE other = Lookup(format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT)) {
        text = TextOf(other, format == CF_TEXT);
    } else {
        lock.unlock();
        // Nothing of ours: the desktop's clipboard may hold text from another program.
        if (!CurrentBackend().ReadClipboardText(text)) {
            return nullptr;
        }
        lock.lock();
    }
    HANDLE made;
    if (format == CF_UNICODETEXT) {
        made = WideBlock(text);
    } else {
        std::string ansi = np::MultiByteFromWide(CP_ACP, text);
        made = BlockOf(ansi.c_str(), ansi.size() + 1);
    }
    if (made) {
        C().synthesized.push_back(made);
    }
    return made;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    {
        std::lock_guard<std::mutex> lock(C().mutex);
        if (Has(format)) {
            return TRUE;
        }
        if ((format == CF_TEXT && Has(CF_UNICODETEXT)) || (format == CF_UNICODETEXT && Has(CF_TEXT))) {
            return TRUE;
        }
        if (!C().formats.empty()) {
            return FALSE;
        }
        if (format != CF_TEXT && format != CF_UNICODETEXT && !IsRtf(format)) {
            if (format != CF_HDROP && format < 0xC000) {
                return FALSE;
            }
        }
    }
    if (format == CF_HDROP || (format >= 0xC000 && !IsRtf(format))) {
        HANDLE probe = ReadFromDesktop(format);
        if (!probe) {
            return FALSE;
        }
        // A file list of none but other machines' files is no file list here.
        const bool usable = format != CF_HDROP || !DropHandlePaths(probe).empty();
        GlobalFree(probe);
        return usable ? TRUE : FALSE;
    }
    // Nothing of ours: ask the desktop, without holding the clipboard while another program answers.
    if (IsRtf(format)) {
        std::string rtf;
        return CurrentBackend().ReadClipboardRtf(rtf) ? TRUE : FALSE;
    }
    std::wstring text;
    return CurrentBackend().ReadClipboardText(text) ? TRUE : FALSE;
}

UINT RegisterClipboardFormatW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterSharedAtom(name);
}

int GetClipboardFormatNameW(UINT format, LPWSTR buffer, int maxCount) {
    if (format < 0xC000 || !buffer || maxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring name = SharedAtomName(format);
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int n = std::min<int>(static_cast<int>(name.size()), maxCount - 1);
    std::copy_n(name.c_str(), n, buffer);
    buffer[n] = 0;
    return n;
}

HWND GetClipboardOwner() {
    std::lock_guard<std::mutex> lock(C().mutex);
    return C().owner;
}

UINT EnumClipboardFormats(UINT format) {
    std::lock_guard<std::mutex> lock(C().mutex);
    if (!OpenedHere()) {
        SetLastError(1418);
        return 0;
    }
    auto& f = C().formats;
    if (format == 0) {
        return f.empty() ? 0 : f.front().first;
    }
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        if (f[i].first == format) {
            return f[i + 1].first;
        }
    }
    return 0;
}

int CountClipboardFormats() {
    std::lock_guard<std::mutex> lock(C().mutex);
    return static_cast<int>(C().formats.size());
}
