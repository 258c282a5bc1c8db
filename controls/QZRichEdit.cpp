#include "controls/QZRichEdit.h"

#include <cstring>

#include "ui/controls/ControlSupport.h"
#include "ui/core/DpiScale.h"

namespace {

LRESULT RichEditWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* base = static_cast<CQZRichEdit::WindowBase*>(np::win::WindowObjectOf(hWnd));
    auto* self = base ? static_cast<CQZRichEdit*>(base) : nullptr;
    TKeepAlive<CXElement> keep(self);
    return CQZRichEdit::WindowBase::WindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace

LONG PixelsToTwips(int pixels) {
    const UINT dpi = GetSystemDpi();
    const int scaled = GetDpiScale()->ScaleValue(pixels);
    // Whole-number arithmetic: dividing first would lose a twip to rounding (23 px at 144 DPI is 230).
    return LONG(scaled * 1440 / int(dpi ? dpi : 96));
}

CQZRichEdit::CQZRichEdit() {
    CharFormat.dwMask = 0;
    CharFormat.dwEffects = 0;
    CharFormat.yHeight = PixelsToTwips(12);
    CharFormat.crTextColor = 0xFFFFFF;
    std::wcsncpy(CharFormat.szFaceName, L"宋体", LF_FACESIZE - 1);
    ParaFormat.dwMask = 0;
    ParaFormat.wAlignment = PFA_LEFT;
}

CQZRichEdit::~CQZRichEdit() {
    if (HWND hwnd = m_hWnd; hwnd && ::IsWindow(hwnd)) {
        UnsubclassWindow();
        ::DestroyWindow(hwnd);
    }
}

CWndClassInfo& CQZRichEdit::GetWndClassInfo() {
    static CWndClassInfo info = [] {
        CWndClassInfo i;
        i.m_wc.lpfnWndProc = WindowBase::StartWindowProc;
        i.m_wc.lpszClassName = L"NpQZRichEdit";
        i.m_lpszOrigName = np::win::kRichEditClassName;
        return i;
    }();
    return info;
}

HRESULT CQZRichEdit::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CQZRichEdit, iid, object) ? S_OK : CXChildWnd::QueryInterface(iid, object);
}

WNDPROC CQZRichEdit::GetWindowProc() {
    return RichEditWindowProc;
}

void CQZRichEdit::OnFinalMessage(HWND hwnd) {
    if (m_childHwnd == hwnd) {
        SetChildHwnd(nullptr);
    }
}

void CQZRichEdit::ApplyCharFormat(DWORD mask, WPARAM scope) {
    CharFormat.dwMask = mask;
    ::SendMessageW(m_hWnd, EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&CharFormat));
    CharFormat.dwMask = 0;
}

HWND CQZRichEdit::CreateChildWindow() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        return m_hWnd;
    }
    HWND host = GetHwnd();
    HWND hwnd = nullptr;
    if (host) {
        np::win::RegisterRichEditClass();
        CWndClassInfo& info = GetWndClassInfo();
        if (info.Register(&m_pfnSuperWindowProc)) {
            hwnd = WindowBase::Create(host, nullptr, nullptr, Style | WS_CHILD | WS_VISIBLE, 0);
        }
    }
    SetChildHwnd(hwnd);
    if (!hwnd) {
        return nullptr;
    }
    const LRESULT mask = ::SendMessageW(hwnd, EM_GETEVENTMASK, 0, 0);
    ::SendMessageW(hwnd, EM_SETEVENTMASK, 0, mask | ENM_SELCHANGE);
    const DWORD all = CFM_BOLD | CFM_ITALIC | CFM_SIZE | CFM_COLOR | CFM_FACE;
    ApplyCharFormat(all, SCF_DEFAULT);
    ApplyCharFormat(all, SCF_SELECTION);
    ParaFormat.dwMask = PFM_ALIGNMENT;
    ::SendMessageW(hwnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&ParaFormat));
    ParaFormat.dwMask = 0;
    ::SendMessageW(hwnd, EM_SETBKGNDCOLOR, 0, BkColor);
    return hwnd;
}

void CQZRichEdit::SetStyle(DWORD style) {
    Style = style;
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        const LONG_PTR kept = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & (WS_CHILD | WS_VISIBLE);
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, kept | style);
    }
}

void CQZRichEdit::SetBkColor(COLORREF color) {
    BkColor = color;
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SendMessageW(m_hWnd, EM_SETBKGNDCOLOR, 0, color);
    }
}

void CQZRichEdit::SetCharHeightPixels(int pixels) {
    CharFormat.yHeight = PixelsToTwips(pixels);
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ApplyCharFormat(CFM_SIZE, SCF_SELECTION);
    }
}

void CQZRichEdit::SetBold(bool bold) {
    CharFormat.dwEffects = bold ? (CharFormat.dwEffects | CFE_BOLD) : (CharFormat.dwEffects & ~DWORD(CFE_BOLD));
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ApplyCharFormat(CFM_BOLD, SCF_SELECTION);
    }
}

void CQZRichEdit::SetItalic(bool italic) {
    CharFormat.dwEffects =
        italic ? (CharFormat.dwEffects | CFE_ITALIC) : (CharFormat.dwEffects & ~DWORD(CFE_ITALIC));
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ApplyCharFormat(CFM_ITALIC, SCF_SELECTION);
    }
}

void CQZRichEdit::SetParagraphAlign(int align) {
    ParaFormat.wAlignment = align == 1 ? PFA_CENTER : align == 2 ? PFA_RIGHT : PFA_LEFT;
    if (!m_hWnd || !::IsWindow(m_hWnd)) {
        return;
    }
    ParaFormat.dwMask = PFM_ALIGNMENT;
    if (::SendMessageW(m_hWnd, WM_GETTEXTLENGTH, 0, 0) < 1) {
        ::SendMessageW(m_hWnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&ParaFormat));
    } else {
        CHARRANGE saved;
        ::SendMessageW(m_hWnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved));
        CHARRANGE all{0, -1};
        ::SendMessageW(m_hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
        ::SendMessageW(m_hWnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&ParaFormat));
        ::SendMessageW(m_hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    }
    ParaFormat.dwMask = 0;
}

LRESULT CQZRichEdit::SetFocus(bool focus) {
    const LRESULT r = CXChildWnd::SetFocus(focus);
    if (focus && m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetFocus(m_hWnd);
        const LONG length = LONG(::SendMessageW(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
        CHARRANGE end{length, length};
        ::SendMessageW(m_hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    }
    return r;
}

LRESULT CQZRichEdit::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL* handled) {
    FireEvent(kRichEditMouseLeave, 0);
    if (handled) {
        *handled = FALSE;
    }
    return 0;
}

DWORD CQZRichEdit::ReadTextChunk(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) {
    auto** position = reinterpret_cast<const char**>(cookie);
    if (!position || !*position || !buffer || size < 0) {
        if (read) {
            *read = 0;
        }
        return 0;
    }
    const std::size_t rest = std::strlen(*position);
    const std::size_t n = std::min<std::size_t>(rest, std::size_t(size));
    std::memcpy(buffer, *position, n);
    *position += n;
    if (read) {
        *read = LONG(n);
    }
    return 0;
}

BOOL CQZRichEdit::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD mapId) {
    if (mapId != 0) {
        return FALSE;
    }
    CXElement* self = static_cast<CXElement*>(this);
    switch (msg) {
        case WM_SETFOCUS:
            FireEvent(kRichEditSetFocus, reinterpret_cast<INT_PTR>(self));
            return FALSE;
        case WM_KILLFOCUS:
            FireEvent(kRichEditKillFocus, reinterpret_cast<INT_PTR>(self));
            return FALSE;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            FireEvent(kRichEditKeyDown, INT_PTR(wParam));
            return FALSE;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            FireEvent(kRichEditKeyUp, INT_PTR(wParam));
            return FALSE;
        case WM_MOUSEMOVE:
            FireEvent(kRichEditMouseMove, reinterpret_cast<INT_PTR>(self));
            return FALSE;
        case WM_CHAR: {
            TXRichEditChar ch;
            ch.Char = wParam;
            FireEvent(kRichEditChar, reinterpret_cast<INT_PTR>(&ch));
            const bool multiline = (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ES_MULTILINE) != 0;
            if (ch.Cancel || (!multiline && wParam == 13)) {
                result = 0;
                return TRUE;
            }
            return FALSE;
        }
        case WM_MOUSEWHEEL: {
            if (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ES_MULTILINE) {
                const short delta = short(HIWORD(wParam));
                ::SendMessageW(m_hWnd, EM_SCROLL, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
            }
            FireEvent(kRichEditWheel, INT_PTR(wParam));
            return FALSE;
        }
        case WM_MOUSELEAVE: {
            BOOL handled = TRUE;
            result = OnMouseLeave(msg, wParam, lParam, &handled);
            return handled;
        }
        default:
            return FALSE;
    }
}
