/*
 * Draws the parts of the platform's own dialogs on a device context and runs the loop that keeps
 * such a window modal. Lengths given in 100 % pixels pass through Scale, while rectangles arrive
 * in device pixels and are used as they are. Text and straight bars go through GDI, rounded shapes
 * and crosses through cairo, and each drawing function closes the cairo context it opened before
 * it returns to GDI calls. RunModal blocks its caller and needs a window that has already been
 * created.
 */
#include "platform/win/DialogLook.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <mutex>

#include "platform/gdi/GdiSurface.h"
#include "platform/win/ModalHook.h"

namespace np::win::look {
namespace {

constexpr WPARAM kMsgfDialogBox = 0;

// The radius is cut to half the shorter side: a box 20 by 6 asked for radius 4 gets 3, so its arcs
// meet without crossing. Cairo joins the end of each arc to the start of the next, which draws the
// straight sides.
void RoundedPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min(r, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

HFONT MakeFont(const Scale& s, int px, bool bold) {
    LOGFONTW lf{};
    // A negative height asks for the character height, not the taller cell height. 14 px at 144
    // DPI gives -21.
    lf.lfHeight = -s(px);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::wcscpy(lf.lfFaceName, L"微软雅黑");
    return CreateFontIndirectW(&lf);
}

void FillRounded(HDC dc, const RECT& r, int radius, COLORREF fill, COLORREF edge, const Scale& s) {
    cairo_t* cr = GdiBeginCairo(dc);
    if (!cr) {
        return;
    }
    // A 1 px line is centred on its path, so the path moves in by half a pixel: with left at 10 it
    // runs at 10.5 and the line covers exactly the column from 10 to 11. Without an edge the fill
    // reaches the full rectangle.
    const double inset = edge == CLR_INVALID ? 0.0 : 0.5;
    RoundedPath(cr, r.left + inset, r.top + inset, r.right - r.left - 2 * inset, r.bottom - r.top - 2 * inset,
                s(radius));
    SetSource(cr, fill);
    if (edge == CLR_INVALID) {
        cairo_fill(cr);
    } else {
        // The plain cairo_fill would drop the path, leaving nothing for the stroke below.
        cairo_fill_preserve(cr);
        SetSource(cr, edge);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    GdiEndCairo(dc, cr);
}

// A primary button shows its state in the fill and has no edge; a plain one keeps its white fill
// and shows the state in edge and text colour.
void DrawButton(HDC dc, const RECT& r, const std::wstring& text, bool primary, ButtonState state, HFONT font,
                const Scale& s) {
    COLORREF fill = kWindow;
    COLORREF edge = kBorder;
    COLORREF ink = kText;
    if (primary) {
        fill = state == ButtonState::Pressed ? kAccentPressed
               : state == ButtonState::Hover ? kAccentHover
                                             : kAccent;
        edge = CLR_INVALID;
        ink = kWindow;
    } else if (state != ButtonState::Normal) {
        edge = state == ButtonState::Pressed ? kAccentPressed : kAccent;
        ink = edge;
    }
    FillRounded(dc, r, 4, fill, edge, s);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    RECT t = r;
    DrawTextW(dc, text.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The old font goes back so that the caller can delete its own; a font still selected must not
    // be deleted.
    SelectObject(dc, old);
}

// At 96 DPI a bar from 0 to 400, 40 high, gives a box of 28 from x 364 to 392 and y 6 to 34.
RECT CloseBoxRect(const RECT& bar, const Scale& s) {
    const int side = s(28);
    const int top = bar.top + (bar.bottom - bar.top - side) / 2;
    return RECT{bar.right - s(8) - side, top, bar.right - s(8), top + side};
}

void DrawTitleBar(HDC dc, const RECT& bar, const std::wstring& caption, HFONT font, bool closeBox,
                  bool closeHot, const Scale& s) {
    HBRUSH panel = CreateSolidBrush(kPanel);
    FillRect(dc, &bar, panel);
    DeleteObject(panel);
    HBRUSH line = CreateSolidBrush(kBorder);
    RECT under{bar.left, bar.bottom - 1, bar.right, bar.bottom};
    FillRect(dc, &under, line);
    DeleteObject(line);
    // With a close box the caption stops 44 short of the right edge: the box's 28 plus 8 on either
    // side. The last row is left to the separator.
    RECT text{bar.left + s(16), bar.top, bar.right - (closeBox ? s(44) : s(16)), bar.bottom - 1};
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kText);
    DrawTextW(dc, caption.c_str(), -1, &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
    if (!closeBox) {
        return;
    }
    // The same function gives the place to draw and the place to hit-test, so the two cannot drift
    // apart.
    const RECT box = CloseBoxRect(bar, s);
    if (closeHot) {
        FillRounded(dc, box, 4, kBorder, CLR_INVALID, s);
    }
    cairo_t* cr = GdiBeginCairo(dc);
    if (!cr) {
        return;
    }
    const double cx = (box.left + box.right) / 2.0;
    const double cy = (box.top + box.bottom) / 2.0;
    SetSource(cr, kSecondaryText);
    StrokeCross(cr, cx, cy, s(10) / 2.0, s.dpi >= 144 ? 2.0 : 1.5);
    GdiEndCairo(dc, cr);
}

void DrawFrame(HDC dc, const RECT& window) {
    HBRUSH line = CreateSolidBrush(RGB(0xC9, 0xCD, 0xD4));
    FrameRect(dc, &window, line);
    DeleteObject(line);
}

// An ampersand is measured like any other character, so a label with an access key should pass
// through StripAccess first.
int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    return size.cx;
}

// "&Save && E&xit" gives "Save & Exit" and the key S: a doubled ampersand becomes one, and only
// the first marked character sets the key. An ampersand at the very end has nothing to mark and
// stays in the text.
std::wstring StripAccess(const std::wstring& label, wchar_t* key) {
    std::wstring out;
    if (key) {
        *key = 0;
    }
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == L'&' && i + 1 < label.size()) {
            ++i;
            if (label[i] != L'&' && key && !*key) {
                // Access keys are letters and digits of the keyboard: folded without the locale.
                const wchar_t c = label[i];
                *key = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
            }
        }
        out.push_back(label[i]);
    }
    return out;
}

void SetSource(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void StrokeCross(cairo_t* cr, double cx, double cy, double arm, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx - arm, cy - arm);
    cairo_line_to(cr, cx + arm, cy + arm);
    cairo_move_to(cr, cx + arm, cy - arm);
    cairo_line_to(cr, cx - arm, cy + arm);
    cairo_stroke(cr);
}

// The mutex makes the look-up and the registration one step, so two threads cannot both find the
// name free. A name already registered keeps its first procedure, whatever proc is passed later.
void EnsureWindowClass(const wchar_t* name, WNDPROC proc) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    WNDCLASSEXW existing;
    if (GetClassInfoExW(nullptr, name, &existing)) {
        return;
    }
    WNDCLASSEXW wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

POINT CentreOver(HWND owner, SIZE size) {
    RECT area{};
    MONITORINFO info;
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &info)) {
        area = info.rcWork;
    }
    // A hidden or minimised owner has no useful place on the screen, so the work area takes its
    // part.
    RECT around = area;
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
        GetWindowRect(owner, &around);
    }
    LONG x = around.left + (around.right - around.left - size.cx) / 2;
    LONG y = around.top + (around.bottom - around.top - size.cy) / 2;
    // In a work area 1920 wide, a window of 400 over an owner from 1700 to 1900 wants x 1600 and
    // is moved to 1520. The left and top limits are applied last, so a window larger than the area
    // still shows its top left corner.
    x = std::max(area.left, std::min(x, area.right - size.cx));
    y = std::max(area.top, std::min(y, area.bottom - size.cy));
    return POINT{x, y};
}

// The windows in waiting are enabled at the end whatever their state was before, so the list
// should hold only windows that were enabled at the start.
bool RunModal(const ModalRun& run) {
    for (HWND h : run.waiting) {
        EnableWindow(h, FALSE);
    }
    ShowWindow(run.window, SW_SHOW);
    SetForegroundWindow(run.window);
    SetFocus(run.window);
    UpdateWindow(run.window);
    NotifyModalShown(run.window, run.kind);
    bool quit = false;
    MSG msg;
    while (!run.done() && IsWindow(run.window)) {
        // PM_NOREMOVE only looks: the message stays queued for GetMessageW below.
        if (run.owner && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // The owner may do idle work while the window waits for the user.
            SendMessageW(run.owner, WM_ENTERIDLE, kMsgfDialogBox, reinterpret_cast<LPARAM>(run.window));
            // The owner's handler may have finished or destroyed the window; without this second
            // test GetMessageW could wait for a message that never comes.
            if (run.done() || !IsWindow(run.window)) {
                break;
            }
        }
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            // The program is quitting: the window ends, and the quit goes on to the loop outside.
            PostQuitMessage(static_cast<int>(msg.wParam));
            quit = true;
            break;
        }
        if (run.takeMessage && run.takeMessage(msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // This comes before the window is destroyed, because a disabled owner cannot take the
    // activation and it would pass to some other window.
    for (HWND h : run.waiting) {
        EnableWindow(h, TRUE);
    }
    if (IsWindow(run.window)) {
        // A window procedure that keeps its state pointer here finds 0 during the messages of
        // destruction, rather than state that its caller may be done with.
        SetWindowLongPtrW(run.window, GWLP_USERDATA, 0);
        DestroyWindow(run.window);
    }
    if (run.owner && IsWindow(run.owner)) {
        SetActiveWindow(run.owner);
    }
    return !quit;
}

}  // namespace np::win::look
