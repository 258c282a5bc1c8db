#include "viewer/home/HomeShell.h"

#include "app/CadFileMge.h"
#include "app/DebugLog.h"
#include "app/StringHelpers.h"
#include "app/windows/NormalConfirmBox.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/ShellHelpers.h"
#include "kithost/ThumnailImageMge.h"
#include "platform/core/FileOperation.h"
#include "platform/core/Process.h"
#include "platform/core/Time.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/core/DpiScale.h"
#include "ui/draw/SDImage.h"
#include "viewer/mainframe/PVMainFrame.h"

namespace {

THomeServices& Services() {
    static THomeServices services;
    return services;
}

std::wstring FormatSystemTime(const FILETIME& ft, bool withTime) {
    SYSTEMTIME st{};
    if (!FileTimeToSystemTime(&ft, &st)) {
        return {};
    }
    if (!withTime) {
        return FormatW(L"%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
    }
    return FormatW(L"%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                   st.wSecond);
}

}  // namespace

void SetHomeServices(THomeServices services) {
    Services() = std::move(services);
}

const THomeServices& HomeServices() {
    return Services();
}

CCadFileMge& HomeStore() {
    return Services().store ? *Services().store : *CCadFileMge::GetInstance();
}

CThumnailImageMge& HomeThumbs() {
    return Services().thumbs ? *Services().thumbs : *CThumnailImageMge::GetInstance();
}

void HomeOpenFile(const std::wstring& path) {
    if (Services().openFile) {
        Services().openFile(path);
        return;
    }
    CPVMainFrame::GetInstance()->OpenFile(path);
}

void ApplyScrollBarLook(CXScrollBar* bar, bool vertical, const TDpiScale* scale) {
    if (!bar) {
        return;
    }
    const int percent = scale && scale->enabled ? scale->percent : 100;
    const wchar_t* file = nullptr;
    RECT tile{};
    if (percent == 100) {
        file = vertical ? L"\\common\\scroll_v.png" : L"\\common\\scroll_h.png";
        tile = vertical ? RECT{3, 3, 5, 17} : RECT{3, 3, 17, 5};
    } else if (percent >= 200) {
        file = vertical ? L"\\common\\scroll_v@200.png" : L"\\common\\scroll_h@200.png";
        tile = vertical ? RECT{6, 6, 10, 34} : RECT{6, 6, 34, 10};
    } else {
        file = vertical ? L"\\common\\scroll_v@150.png" : L"\\common\\scroll_h@150.png";
        tile = vertical ? RECT{4, 4, 8, 26} : RECT{4, 4, 26, 8};
    }
    XPtr<CSDImage> thumb(new CSDImage());
    thumb->SetDrawType(kDrawNineGrid);
    thumb->LoadFile(file, false, true, false);
    thumb->SetTileRect(tile);
    for (auto& body : bar->ThumbBody) {
        body = thumb.p;
    }
    const SIZE size = thumb->GetSize();
    XPtr<CSDImage> track(new CSDImage());
    track->SetDrawType(kDrawStretch);
    track->LoadFile(L"\\common\\scroll_bkg.png", false, true, false);
    RECT cut = vertical ? RECT{2, 2, size.cx + 2, 10} : RECT{2, 2, 10, size.cy + 2};
    track->SetCutRect(cut, false);
    bar->SetBackground(track.p);
}

void ApplyScrollFrameLook(CXScrollFrame* frame, const TDpiScale* scale) {
    if (!frame) {
        return;
    }
    ApplyScrollBarLook(frame->GetVScrollBar(), true, scale);
    ApplyScrollBarLook(frame->GetHScrollBar(), false, scale);
}

DWORD RecycleFiles(const std::wstring& path) {
    if (Services().recycle) {
        return Services().recycle(path);
    }
    std::wstring list = path;
    list.push_back(L'\0');
    list.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION;
    return static_cast<DWORD>(SHFileOperationW(&op));
}

std::wstring FormatFileTime(std::uint64_t fileTime) {
    if (fileTime == 0) {
        return {};
    }
    FILETIME utc{static_cast<DWORD>(fileTime & 0xFFFFFFFFu), static_cast<DWORD>(fileTime >> 32)};
    FILETIME local{};
    // The user reads times on the clock of the wall beside them, not in UTC.
    if (!FileTimeToLocalFileTime(&utc, &local)) {
        local = utc;
    }
    return FormatSystemTime(local, true);
}

std::wstring FormatRecordDate(std::int64_t recordMs) {
    // Record times are kept on the local clock already.
    const std::uint64_t value = static_cast<std::uint64_t>(recordMs) * 10000ULL;
    const FILETIME ft{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
    return FormatSystemTime(ft, false);
}

int HomeScaled(const CXFrame* frame, int value) {
    const TDpiScale* scale = frame ? frame->Scale() : GetDpiScale();
    return scale ? scale->ScaleValue(value) : value;
}

int HomeConfirm(HWND owner, const std::wstring& title, const std::wstring& text) {
    if (Services().confirm) {
        return Services().confirm(owner, title, text);
    }
    return ShowNormalConfirmBox(owner, CStringW(title.c_str()), CStringW(text.c_str()), 0);
}

void HomeMessage(HWND owner, const std::wstring& title, const std::wstring& text) {
    if (Services().message) {
        Services().message(owner, title, text);
        return;
    }
    ShowNormalMsgBox(owner, CStringW(title.c_str()), CStringW(text.c_str()), 0);
}
