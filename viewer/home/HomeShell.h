// What the home page's panels share: the services they call (record store, thumbnails, opening a
// drawing), replaceable for tests; the scroll bar looks; the shell operations on a drawing file; and
// the date texts of the lists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/WinTypes.h"

class CCadFileMge;
class CThumnailImageMge;
class CXScrollBar;
class CXScrollFrame;
class CXFrame;
struct TDpiScale;

struct THomeServices {
    CCadFileMge* store = nullptr;         // null: the program's record store
    CThumnailImageMge* thumbs = nullptr;  // null: the program's thumbnail manager
    // Opens a drawing in the viewer; empty: the main window's OpenFile.
    std::function<void(const std::wstring& path)> openFile;
    // Moves a file to the trash; empty: the platform's trash. 0 on success, else a Win32 error code.
    std::function<DWORD(const std::wstring& path)> recycle;
    // Asks the confirmation box; empty: the skinned box. 1 for OK.
    std::function<int(HWND owner, const std::wstring& title, const std::wstring& text)> confirm;
    // Tells the user of a failure; empty: the skinned message box.
    std::function<void(HWND owner, const std::wstring& title, const std::wstring& text)> message;
};
void SetHomeServices(THomeServices services);
const THomeServices& HomeServices();
CCadFileMge& HomeStore();
CThumnailImageMge& HomeThumbs();
void HomeOpenFile(const std::wstring& path);

// The thumb and track pictures of a list's scroll bar at the UI scale (plain, "@150" or "@200").
void ApplyScrollBarLook(CXScrollBar* bar, bool vertical, const TDpiScale* scale);
// Both bars of a scroll frame where they exist.
void ApplyScrollFrameLook(CXScrollFrame* frame, const TDpiScale* scale);

// Moves the files to the trash; 0 when every one went, else the error of the first that did not.
DWORD RecycleFiles(const std::wstring& path);

// A FILETIME (UTC) as local "YYYY-MM-DD hh:mm:ss"; empty for 0.
std::wstring FormatFileTime(std::uint64_t fileTime);
// A record time (milliseconds since 1601 of the local clock) as "YYYY-MM-DD".
std::wstring FormatRecordDate(std::int64_t recordMs);

// Scaled by the frame's UI scale (MulDiv rounding).
int HomeScaled(const CXFrame* frame, int value);

// The confirmation box (1 for OK) and the message box of the home page's panels.
int HomeConfirm(HWND owner, const std::wstring& title, const std::wstring& text);
void HomeMessage(HWND owner, const std::wstring& title, const std::wstring& text);
