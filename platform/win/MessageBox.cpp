#include "platform/win/MessageBox.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/core/CodePage.h"
#include "platform/core/GlobalMemory.h"
#include "platform/core/Rect.h"
#include "platform/core/Thread.h"
#include "platform/core/WinError.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/win/DesktopWindow.h"
#include "platform/win/DialogLook.h"
#include "platform/win/Display.h"
#include "platform/win/ModalHook.h"
#include "platform/win/ScriptedAnswers.h"

namespace np::win {
namespace {

constexpr const wchar_t* kBoxClass = L"NpMessageBox";
constexpr const wchar_t* kDefaultCaption = L"错误";

std::mutex& ProviderLock() {
    static std::mutex m;
    return m;
}

MessageBoxProvider& Provider() {
    static MessageBoxProvider provider;
    return provider;
}

ScriptedAnswers<int, TMessageBoxRequest>& Script() {
    static ScriptedAnswers<int, TMessageBoxRequest> script;
    return script;
}

struct ButtonInfo {
    int id;
    const wchar_t* label;  // with its access key marked by '&'
};

const wchar_t* LabelOf(int id) {
    switch (id) {
        case IDOK:
            return L"确定";
        case IDCANCEL:
            return L"取消";
        case IDABORT:
            return L"中止(&A)";
        case IDRETRY:
            return L"重试(&R)";
        case IDIGNORE:
            return L"忽略(&I)";
        case IDYES:
            return L"是(&Y)";
        case IDNO:
            return L"否(&N)";
        case IDTRYAGAIN:
            return L"重试(&T)";
        case IDCONTINUE:
            return L"继续(&C)";
        default:
            return L"";
    }
}

enum class IconKind { None, Error, Question, Warning, Information };

IconKind IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return IconKind::Error;
        case MB_ICONQUESTION:
            return IconKind::Question;
        case MB_ICONEXCLAMATION:
            return IconKind::Warning;
        case MB_ICONASTERISK:
            return IconKind::Information;
        default:
            return IconKind::None;
    }
}

// A box can be closed (close cross, Esc, Alt+F4) when it has a Cancel button or only OK; the
// closing answer is then Cancel, or OK.
bool Closable(const std::vector<int>& buttons) {
    return buttons == std::vector<int>{IDOK} ||
           std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end();
}

int CloseAnswer(const std::vector<int>& buttons) {
    return buttons == std::vector<int>{IDOK} ? IDOK : IDCANCEL;
}

size_t DefaultIndex(UINT type, size_t count) {
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < count ? index : 0;
}

struct Box {
    TMessageBoxRequest request;
    std::vector<int> buttons;
    std::vector<std::wstring> labels;
    std::vector<wchar_t> keys;
    std::vector<RECT> buttonRects;
    IconKind icon = IconKind::None;
    bool closable = false;
    look::Scale s;
    HFONT titleFont = nullptr;
    HFONT textFont = nullptr;
    HFONT glyphFont = nullptr;
    RECT titleBar{};
    RECT iconRect{};
    RECT textRect{};
    size_t focus = 0;
    int hot = -1;      // button under the mouse; -2 the close cross
    int pressed = -1;  // button the left button went down on; -2 the close cross
    bool tracking = false;
    int answer = 0;
    bool done = false;

    ~Box() {
        DeleteObject(titleFont);
        DeleteObject(textFont);
        DeleteObject(glyphFont);
    }

    void Answer(int id) {
        if (!done) {
            answer = id;
            done = true;
        }
    }
};

Box* BoxOf(HWND hwnd) {
    return reinterpret_cast<Box*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void DrawIcon(HDC dc, const Box& box) {
    if (box.icon == IconKind::None) {
        return;
    }
    const RECT& r = box.iconRect;
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    const double radius = (r.right - r.left) / 2.0;
    cairo_t* cr = GdiBeginCairo(dc);
    if (!cr) {
        return;
    }
    if (box.icon == IconKind::Warning) {
        // A rounded triangle standing on its base.
        const double top = r.top + radius * 0.15;
        const double bottom = r.bottom - radius * 0.15;
        cairo_move_to(cr, cx, top);
        cairo_line_to(cr, r.right - radius * 0.05, bottom);
        cairo_line_to(cr, r.left + radius * 0.05, bottom);
        cairo_close_path(cr);
        look::SetSource(cr, look::kWarning);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, radius * 0.25);
        cairo_fill_preserve(cr);
        cairo_stroke(cr);
    } else {
        cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
        look::SetSource(cr, box.icon == IconKind::Error ? look::kDanger : look::kAccent);
        cairo_fill(cr);
    }
    if (box.icon == IconKind::Error) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        look::StrokeCross(cr, cx, cy, radius * 0.38, radius * 0.16);
    }
    GdiEndCairo(dc, cr);
    if (box.icon == IconKind::Error) {
        return;
    }
    const wchar_t* glyph = box.icon == IconKind::Warning    ? L"!"
                           : box.icon == IconKind::Question ? L"?"
                                                            : L"i";
    HGDIOBJ old = SelectObject(dc, box.glyphFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look::kWindow);
    RECT g = r;
    if (box.icon == IconKind::Warning) {
        g.top += box.s(4);
    }
    DrawTextW(dc, glyph, -1, &g, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

void Paint(HWND hwnd, Box& box) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH white = CreateSolidBrush(look::kWindow);
    FillRect(dc, &client, white);
    DeleteObject(white);
    look::DrawTitleBar(dc, box.titleBar, box.request.caption, box.titleFont, box.closable, box.hot == -2,
                       box.s);
    DrawIcon(dc, box);
    HGDIOBJ old = SelectObject(dc, box.textFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look::kText);
    RECT text = box.textRect;
    DrawTextW(dc, box.request.text.c_str(), -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        const int index = static_cast<int>(i);
        const auto state = box.pressed == index && box.hot == index ? look::ButtonState::Pressed
                           : box.hot == index                       ? look::ButtonState::Hover
                                                                    : look::ButtonState::Normal;
        look::DrawButton(dc, box.buttonRects[i], box.labels[i], i == box.focus, state, box.textFont, box.s);
    }
    look::DrawFrame(dc, client);
    EndPaint(hwnd, &ps);
}

int HitButton(const Box& box, POINT pt) {
    if (box.closable && PtInRect(&box.titleBar, pt)) {
        const RECT close = look::CloseBoxRect(box.titleBar, box.s);
        if (PtInRect(&close, pt)) {
            return -2;
        }
    }
    for (size_t i = 0; i < box.buttonRects.size(); ++i) {
        if (PtInRect(&box.buttonRects[i], pt)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Ctrl+C puts the box on the clipboard as text, caption, message and buttons between rules, so a
// person can paste an error message into a report.
void CopyBox(HWND hwnd, const Box& box) {
    const std::wstring rule = L"---------------------------\r\n";
    std::wstring text = rule + box.request.caption + L"\r\n" + rule + box.request.text + L"\r\n" + rule;
    for (const std::wstring& label : box.labels) {
        text += label + L"   ";
    }
    text += L"\r\n" + rule;
    if (!OpenClipboard(hwnd)) {
        return;
    }
    EmptyClipboard();
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(block)));
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
    }
    CloseClipboard();
}

void MoveFocus(HWND hwnd, Box& box, int step) {
    const int n = static_cast<int>(box.buttons.size());
    box.focus = static_cast<size_t>((static_cast<int>(box.focus) + step + n) % n);
    InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Box* box = BoxOf(hwnd);
    if (!box) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
        case WM_PAINT:
            Paint(hwnd, *box);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_NCHITTEST: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd, &pt);
            // The title bar moves the box, except on its close cross.
            if (PtInRect(&box->titleBar, pt) && HitButton(*box, pt) != -2) {
                return HTCAPTION;
            }
            return HTCLIENT;
        }
        case WM_MOUSEMOVE: {
            const int hit = HitButton(*box, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (!box->tracking) {
                TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
                box->tracking = TrackMouseEvent(&tme) != FALSE;
            }
            if (hit != box->hot) {
                box->hot = hit;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            box->tracking = false;
            if (box->hot != -1) {
                box->hot = -1;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONDOWN: {
            box->hot = HitButton(*box, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            box->pressed = box->hot;
            if (box->pressed != -1) {
                SetCapture(hwnd);
                if (box->pressed >= 0) {
                    box->focus = static_cast<size_t>(box->pressed);
                }
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            const int hit = HitButton(*box, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            const int pressed = box->pressed;
            box->pressed = -1;
            if (GetCapture() == hwnd) {
                ReleaseCapture();
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            // A press counts where it was let go over the same button, as with any push button.
            if (pressed == -2 && hit == -2) {
                box->Answer(CloseAnswer(box->buttons));
            } else if (pressed >= 0 && hit == pressed) {
                box->Answer(box->buttons[static_cast<size_t>(pressed)]);
            }
            return 0;
        }
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_RETURN:
                case VK_SPACE:
                    box->Answer(box->buttons[box->focus]);
                    return 0;
                case VK_ESCAPE:
                    if (box->closable) {
                        box->Answer(CloseAnswer(box->buttons));
                    }
                    return 0;
                case VK_LEFT:
                case VK_UP:
                    MoveFocus(hwnd, *box, -1);
                    return 0;
                case VK_RIGHT:
                case VK_DOWN:
                    MoveFocus(hwnd, *box, 1);
                    return 0;
                case VK_TAB:
                    MoveFocus(hwnd, *box, (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1);
                    return 0;
                case 'C':
                    if (GetKeyState(VK_CONTROL) & 0x8000) {
                        CopyBox(hwnd, *box);
                    }
                    return 0;
                default:
                    return 0;
            }
        case WM_CHAR:
        case WM_SYSCHAR: {
            // An access key answers at once, with or without Alt.
            wchar_t c = static_cast<wchar_t>(wParam);
            c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
            for (size_t i = 0; i < box->keys.size(); ++i) {
                if (box->keys[i] && box->keys[i] == c) {
                    box->focus = i;
                    box->Answer(box->buttons[i]);
                    return 0;
                }
            }
            return msg == WM_SYSCHAR ? DefWindowProcW(hwnd, msg, wParam, lParam) : 0;
        }
        case WM_CLOSE:
            if (box->closable) {
                box->Answer(CloseAnswer(box->buttons));
            }
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// Sizes the parts of the box for its DPI and returns the window's size.
SIZE Layout(Box& box) {
    const look::Scale& s = box.s;
    box.titleFont = look::MakeFont(s, 14, true);
    box.textFont = look::MakeFont(s, 12);
    box.glyphFont = look::MakeFont(s, 20, true);
    HDC dc = CreateCompatibleDC(nullptr);
    const int margin = s(20);
    const int iconSide = box.icon == IconKind::None ? 0 : s(32);
    const int iconGap = iconSide ? s(12) : 0;
    RECT text{0, 0, s(400), 0};
    HGDIOBJ old = SelectObject(dc, box.textFont);
    DrawTextW(dc, box.request.text.c_str(), -1, &text,
              DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    int buttonsWidth = 0;
    std::vector<int> widths;
    for (const std::wstring& label : box.labels) {
        widths.push_back(std::max(s(76), look::TextWidth(dc, box.textFont, label) + s(32)));
        buttonsWidth += widths.back() + (widths.size() > 1 ? s(12) : 0);
    }
    const int captionWidth = look::TextWidth(dc, box.titleFont, box.request.caption) + s(16) + s(52);
    DeleteDC(dc);

    const int textWidth = std::max<int>(text.right - text.left, 0);
    const int textHeight = std::max<int>(text.bottom - text.top, s(18));
    int width = std::max({s(320), margin * 2 + iconSide + iconGap + textWidth, margin * 2 + buttonsWidth,
                          std::min(captionWidth, s(560))});
    const int titleHeight = s(40);
    box.titleBar = RECT{0, 0, width, titleHeight};
    const int bodyTop = titleHeight + s(24);
    const int bodyHeight = std::max(iconSide, textHeight);
    box.iconRect = RECT{margin, bodyTop + (bodyHeight - iconSide) / 2, margin + iconSide,
                        bodyTop + (bodyHeight - iconSide) / 2 + iconSide};
    const int textLeft = margin + iconSide + iconGap;
    box.textRect = RECT{textLeft, bodyTop + (bodyHeight - textHeight) / 2, width - margin,
                        bodyTop + (bodyHeight - textHeight) / 2 + textHeight};
    const int buttonTop = bodyTop + bodyHeight + s(28);
    int x = width - margin - buttonsWidth;
    for (int w : widths) {
        box.buttonRects.push_back(RECT{x, buttonTop, x + w, buttonTop + s(28)});
        x += w + s(12);
    }
    return SIZE{width, buttonTop + s(28) + s(16)};
}

// The windows the box makes wait: its owner, or with MB_TASKMODAL and no owner every top-level window
// of the thread.
std::vector<HWND> WindowsToDisable(HWND owner, UINT type) {
    std::vector<HWND> out;
    if (owner) {
        out.push_back(owner);
    } else if (type & MB_TASKMODAL) {
        EnumWindows(
            [](HWND h, LPARAM lp) {
                if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) {
                    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&out));
    }
    std::erase_if(out, [](HWND h) { return !IsWindowEnabled(h); });
    return out;
}

int ShowDrawnBox(const TMessageBoxRequest& request, const std::vector<int>& buttons) {
    look::EnsureWindowClass(kBoxClass, BoxProc);
    HWND owner = request.owner ? GetAncestor(request.owner, GA_ROOT) : nullptr;
    Box box;
    box.request = request;
    box.buttons = buttons;
    for (int id : buttons) {
        wchar_t key = 0;
        box.labels.push_back(look::StripAccess(LabelOf(id), &key));
        box.keys.push_back(key);
    }
    box.icon = IconOf(request.type);
    box.closable = Closable(buttons);
    box.focus = DefaultIndex(request.type, buttons.size());
    box.s = look::Scale{owner ? GetDpiForWindow(owner) : GetDpiForSystem()};
    const SIZE size = Layout(box);
    const POINT at = look::CentreOver(owner, size);
    const DWORD exStyle = (request.type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
    HWND hwnd = CreateWindowExW(exStyle, kBoxClass, request.caption.c_str(), WS_POPUP | WS_CLIPCHILDREN, at.x,
                                at.y, size.cx, size.cy, owner, nullptr, nullptr, nullptr);
    if (!hwnd) {
        return 0;
    }
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
    SetDesktopWindowType(hwnd, DesktopWindowType::Dialog);
    look::ModalRun run;
    run.window = hwnd;
    run.owner = owner;
    run.waiting = WindowsToDisable(owner, request.type);
    run.kind = L"MessageBox";
    run.done = [&box] { return box.done; };
    if (!look::RunModal(run)) {
        // Ended by the program's quit: the answer closing it would give.
        box.Answer(box.closable ? CloseAnswer(buttons) : buttons[box.focus]);
    }
    return box.done ? box.answer : (box.closable ? CloseAnswer(buttons) : buttons[box.focus]);
}

}  // namespace

std::vector<int> MessageBoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            return {IDOK};
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        case MB_CANCELTRYCONTINUE:
            return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        default:
            return {};
    }
}

void SetMessageBoxProvider(MessageBoxProvider provider) {
    std::lock_guard<std::mutex> lock(ProviderLock());
    Provider() = std::move(provider);
}

void PushScriptedMessageBoxAnswer(int answer) {
    Script().Push(answer);
}

void ClearScriptedMessageBoxAnswers() {
    Script().Clear();
}

std::vector<TMessageBoxRequest> TakeAnsweredMessageBoxRequests() {
    return Script().TakeAsked();
}

}  // namespace np::win

using namespace np::win;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::vector<int> buttons = MessageBoxButtons(type);
    if (buttons.empty() || (owner && !IsWindow(owner))) {
        SetLastError(buttons.empty() ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    TMessageBoxRequest request;
    request.owner = owner;
    request.text = text ? text : L"";
    request.caption = caption ? caption : kDefaultCaption;
    request.type = type;
    if (int answer = 0; Script().Next(request, answer)) {
        return answer;
    }
    MessageBoxProvider provider;
    {
        std::lock_guard<std::mutex> lock(ProviderLock());
        provider = Provider();
    }
    if (provider) {
        return provider(request);
    }
    if (ActiveBackend() == BackendKind::Headless && !HasModalShownHook()) {
        // No screen and nobody to drive the box: it is told on the error stream and its default
        // button answers, so a program without a display never waits for a person who cannot come.
        std::fprintf(stderr, "MessageBox [%s] %s\n", np::Utf8FromWide(request.caption).c_str(),
                     np::Utf8FromWide(request.text).c_str());
        return buttons[DefaultIndex(type, buttons.size())];
    }
    return ShowDrawnBox(request, buttons);
}
