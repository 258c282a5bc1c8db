/*
 * Lets a person pick paper, orientation, copies, colour and sides in a window that paints its own
 * controls, except for one real edit box for the copies. RunPrinterPropertiesDialog fills a Dialog
 * on its stack from the request's DEVMODE, lays it out, hangs it on the window and runs a modal
 * loop until its done flag is set. Mouse and key messages go through HitPart to SelectPaper,
 * Scroll or Press, which change the Dialog and invalidate the window, and Paint redraws everything
 * from that state. The choices reach the answer's DEVMODE only after the loop ends with both done
 * and ok set.
 */
#include "platform/print/PrinterPropertiesDialog.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "platform/core/Rect.h"
#include "platform/win/DesktopWindow.h"
#include "platform/win/DialogLook.h"
#include "platform/win/Display.h"
#include "platform/win/ModalHook.h"

namespace np::print {
namespace {

namespace look = np::win::look;

constexpr const wchar_t* kDialogClass = L"NpPrinterPropertiesDialog";
constexpr int kCopiesId = 100;
// Three digits at most, which is why the edit box is limited to three characters; a higher maximum
// needs both places changed.
constexpr int kMaxCopies = 999;
constexpr int kRowHeight = 32;
constexpr int kVisibleRows = 6;

// What a point in the window can hit. All rows of the list share Paper, and HitPart returns the
// row number separately.
enum class Part { None, Close, Paper, Portrait, Landscape, Colour, Mono, OneSided, LongEdge, ShortEdge, Ok, Cancel };

// The state of one open dialog. The window reaches it through GWLP_USERDATA, so it must outlive
// the modal loop. The request is borrowed, not copied, and has to stay alive as long.
struct Dialog {
    const TPrinterPropertiesRequest* request = nullptr;
    HWND hwnd = nullptr;
    HWND copies = nullptr;
    look::Scale s;
    HFONT font = nullptr;
    HFONT titleFont = nullptr;
    // It is -1 while no paper is chosen; the paper fields of the DEVMODE are then left as they
    // came.
    int paper = -1;  // index into the request's papers
    // The index of the paper in the top row of the list, moved by SelectPaper and Scroll.
    int firstRow = 0;
    bool portrait = true;
    bool colour = true;
    short duplex = DMDUP_SIMPLEX;
    // hot is the part under the pointer, pressed the one where the button went down. A press takes
    // effect only if the button also comes up on that part.
    Part hot = Part::None;
    Part pressed = Part::None;
    // done ends the modal loop, whatever the outcome. ok is set along with it only for OK or
    // Enter, so done alone means cancelled.
    bool done = false;
    bool ok = false;
    // Client coordinates in device pixels, filled in by LayOut and shared by painting and hit
    // testing, so the two cannot disagree.
    RECT title{}, list{}, portraitButton{}, landscapeButton{}, colourButton{}, monoButton{}, copiesBox{};
    RECT sidesButtons[3] = {};  // one-sided, long edge, short edge; only for a printer that prints both sides
    RECT okButton{}, cancelButton{};
    int labelX = 0;

    int PaperCount() const { return int(request->paperNames.size()); }
    ~Dialog() {
        DeleteObject(font);
        DeleteObject(titleFont);
    }
};

// Null until RunPrinterPropertiesDialog has stored the pointer, that is, for the messages sent
// while the window is being created.
Dialog* DialogOf(HWND hwnd) {
    return reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Places all parts from top to bottom and returns the window size they need. At a scale of 1 the
// list spans 56 to 248, orientation starts at 264, copies at 304 and colour at 344. With the sides
// row at 384 the buttons start at 432 and the height is 480; without it they start at 392 and the
// height is 440.
SIZE LayOut(Dialog& d) {
    const look::Scale& s = d.s;
    const int width = s(440);
    d.title = RECT{0, 0, width, s(40)};
    d.labelX = s(20);
    d.list = RECT{s(84), s(56), width - s(20), s(56) + s(kRowHeight * kVisibleRows)};
    int y = d.list.bottom + s(16);
    d.portraitButton = RECT{s(84), y, s(164), y + s(28)};
    d.landscapeButton = RECT{s(176), y, s(256), y + s(28)};
    y += s(40);
    d.copiesBox = RECT{s(84), y, s(164), y + s(28)};
    y += s(40);
    d.colourButton = RECT{s(84), y, s(164), y + s(28)};
    d.monoButton = RECT{s(176), y, s(256), y + s(28)};
    // Without duplex the three rectangles stay empty; HitPart relies on that.
    if (d.request->duplexDevice) {
        y += s(40);
        for (int i = 0; i < 3; ++i)
            d.sidesButtons[i] = RECT{s(84) + i * s(92), y, s(164) + i * s(92), y + s(28)};
    }
    y += s(48);
    d.okButton = RECT{width - s(20) - s(76) * 2 - s(12), y, width - s(20) - s(76) - s(12), y + s(28)};
    d.cancelButton = RECT{width - s(20) - s(76), y, width - s(20), y + s(28)};
    return SIZE{width, y + s(28) + s(20)};
}

// Rows are counted from firstRow, with the same scaled row height by which HitPart divides. If
// firstRow is 2, row 5 is drawn three heights below the list's top. A row outside the visible
// range gives a rectangle outside the list, so callers limit the range.
RECT RowRect(const Dialog& d, int row) {
    const int top = d.list.top + d.s(kRowHeight) * (row - d.firstRow);
    return RECT{d.list.left + 1, top, d.list.right - 1, top + d.s(kRowHeight)};
}

void Text(HDC dc, const Dialog& d, RECT r, const std::wstring& text, COLORREF color, UINT align = DT_LEFT) {
    SelectObject(dc, d.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    DrawTextW(dc, text.c_str(), -1, &r, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

// A toggle of a pair: the chosen one in the accent colour.
void Toggle(HDC dc, const Dialog& d, const RECT& r, const wchar_t* text, bool on, bool enabled, Part part) {
    const look::Scale& s = d.s;
    // A chosen toggle shows no hover, and neither does a disabled one.
    COLORREF fill = on ? look::kAccent : (d.hot == part && enabled ? look::kHoverFill : look::kWindow);
    look::FillRounded(dc, r, 4, fill, on ? look::kAccent : look::kBorder, s);
    Text(dc, d, r, text, on ? look::kWindow : (enabled ? look::kText : look::kDisabledText), DT_CENTER);
}

// Redraws the whole client area on each WM_PAINT, starting with the background because
// WM_ERASEBKGND leaves it alone. WS_CLIPCHILDREN on the window keeps this fill off the copies
// edit.
void Paint(HWND hwnd, Dialog& d) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH white = CreateSolidBrush(look::kWindow);
    FillRect(dc, &client, white);
    DeleteObject(white);
    const look::Scale& s = d.s;
    look::DrawTitleBar(dc, d.title, L"打印机属性 - " + d.request->printer, d.titleFont, true, d.hot == Part::Close, s);
    auto label = [&](int top, const wchar_t* text) {
        Text(dc, d, RECT{d.labelX, top, d.list.left - s(8), top + s(28)}, text, look::kSecondaryText);
    };
    label(d.list.top, L"纸张");
    look::FillRounded(dc, RECT{d.list.left, d.list.top - 1, d.list.right, d.list.bottom + 1}, 4, look::kWindow,
                      look::kBorder, s);
    // The upper bound stops at the last paper, so a list with fewer than six papers leaves its
    // lower rows blank.
    for (int row = d.firstRow; row < std::min(d.PaperCount(), d.firstRow + kVisibleRows); ++row) {
        const RECT r = RowRect(d, row);
        if (row == d.paper) {
            HBRUSH sel = CreateSolidBrush(look::kHoverFill);
            FillRect(dc, &r, sel);
            DeleteObject(sel);
        }
        Text(dc, d, RECT{r.left + s(12), r.top, r.right - s(12), r.bottom}, d.request->paperNames[std::size_t(row)],
             row == d.paper ? look::kAccent : look::kText);
    }
    if (d.PaperCount() > kVisibleRows) {
        // A thin thumb says there are more papers than rows, and where the rows shown lie.
        const int track = d.list.bottom - d.list.top - s(8);
        // With 12 papers at a scale of 1, the track is 184 and the thumb 184 * 6 / 12 = 92. At
        // firstRow 6, the last position, it starts 4 + 92 * 6 / 6 = 96 below the list's top and
        // ends at 188, four above the bottom. The divisor cannot be zero because there are more
        // papers than rows here.
        const int thumb = std::max(s(16), track * kVisibleRows / d.PaperCount());
        const int top = d.list.top + s(4) + (track - thumb) * d.firstRow / (d.PaperCount() - kVisibleRows);
        look::FillRounded(dc, RECT{d.list.right - s(8), top, d.list.right - s(4), top + thumb}, 2, look::kBorder,
                          CLR_INVALID, s);
    }
    label(d.portraitButton.top, L"方向");
    Toggle(dc, d, d.portraitButton, L"纵向", d.portrait, true, Part::Portrait);
    Toggle(dc, d, d.landscapeButton, L"横向", !d.portrait, true, Part::Landscape);
    label(d.copiesBox.top, L"份数");
    // The edit has no border of its own; its focus is shown by this box, which is why WM_COMMAND
    // repaints on focus changes.
    look::FillRounded(dc, d.copiesBox, 4, look::kWindow, GetFocus() == d.copies ? look::kAccent : look::kBorder, s);
    label(d.colourButton.top, L"颜色");
    Toggle(dc, d, d.colourButton, L"彩色", d.colour, d.request->colorDevice, Part::Colour);
    Toggle(dc, d, d.monoButton, L"黑白", !d.colour, true, Part::Mono);
    if (d.request->duplexDevice) {
        label(d.sidesButtons[0].top, L"双面");
        Toggle(dc, d, d.sidesButtons[0], L"单面", d.duplex == DMDUP_SIMPLEX, true, Part::OneSided);
        Toggle(dc, d, d.sidesButtons[1], L"长边翻转", d.duplex == DMDUP_VERTICAL, true, Part::LongEdge);
        Toggle(dc, d, d.sidesButtons[2], L"短边翻转", d.duplex == DMDUP_HORIZONTAL, true, Part::ShortEdge);
    }
    // A button looks pressed only while the pointer is still on it, matching the rule that
    // releasing elsewhere does nothing.
    auto state = [&d](Part p) {
        return d.pressed == p && d.hot == p ? look::ButtonState::Pressed
               : d.hot == p                 ? look::ButtonState::Hover
                                            : look::ButtonState::Normal;
    };
    look::DrawButton(dc, d.okButton, L"确定", true, state(Part::Ok), d.font, s);
    look::DrawButton(dc, d.cancelButton, L"取消", false, state(Part::Cancel), d.font, s);
    look::DrawFrame(dc, client);
    EndPaint(hwnd, &ps);
}

// Finds the part at a client point. row is written only for points inside the list, so callers set
// it first and use it only when the result is Paper.
Part HitPart(const Dialog& d, POINT pt, int* row) {
    if (PtInRect(&d.title, pt)) {
        const RECT close = look::CloseBoxRect(d.title, d.s);
        return PtInRect(&close, pt) ? Part::Close : Part::None;
    }
    if (PtInRect(&d.list, pt)) {
        *row = d.firstRow + (pt.y - d.list.top) / d.s(kRowHeight);
        // Blank space below the last paper counts as no part.
        return *row < d.PaperCount() ? Part::Paper : Part::None;
    }
    // The sides buttons are tested even for a printer without duplex: their rectangles are then
    // empty, and PtInRect finds no point in an empty rectangle.
    const std::pair<const RECT*, Part> parts[] = {
        {&d.portraitButton, Part::Portrait}, {&d.landscapeButton, Part::Landscape}, {&d.colourButton, Part::Colour},
        {&d.monoButton, Part::Mono},         {&d.okButton, Part::Ok},               {&d.cancelButton, Part::Cancel},
        {&d.sidesButtons[0], Part::OneSided}, {&d.sidesButtons[1], Part::LongEdge}, {&d.sidesButtons[2], Part::ShortEdge}};
    for (const auto& [r, part] : parts)
        if (PtInRect(r, pt))
            return part;
    return Part::None;
}

// Chooses a paper and scrolls just far enough to show it. An index past either end is clamped, so
// the arrow keys stop at the first and last paper, and from -1 both lead to the first. With
// firstRow 0, choosing index 7 gives firstRow 7 - 6 + 1 = 2, so rows 2 to 7 show.
void SelectPaper(Dialog& d, int index) {
    if (d.PaperCount() == 0)
        return;
    d.paper = std::clamp(index, 0, d.PaperCount() - 1);
    if (d.paper < d.firstRow)
        d.firstRow = d.paper;
    if (d.paper >= d.firstRow + kVisibleRows)
        d.firstRow = d.paper - kVisibleRows + 1;
    InvalidateRect(d.hwnd, nullptr, FALSE);
}

// Moves the view without changing the chosen paper, which may scroll out of sight. With 10 papers
// firstRow stays within 0 to 4; with six or fewer it stays 0.
void Scroll(Dialog& d, int rows) {
    const int last = std::max(0, d.PaperCount() - kVisibleRows);
    d.firstRow = std::clamp(d.firstRow + rows, 0, last);
    InvalidateRect(d.hwnd, nullptr, FALSE);
}

void Press(Dialog& d, Part part) {
    switch (part) {
        case Part::Portrait:
        case Part::Landscape:
            d.portrait = part == Part::Portrait;
            break;
        case Part::Colour:
            // A click on colour is ignored for a monochrome printer, so colour stays false as it
            // was set at the start.
            if (d.request->colorDevice)
                d.colour = true;
            break;
        case Part::Mono:
            d.colour = false;
            break;
        case Part::OneSided:
            d.duplex = DMDUP_SIMPLEX;
            break;
        // Turning on the long edge is DMDUP_VERTICAL and on the short edge DMDUP_HORIZONTAL; Paint
        // uses the same pairing.
        case Part::LongEdge:
            d.duplex = DMDUP_VERTICAL;
            break;
        case Part::ShortEdge:
            d.duplex = DMDUP_HORIZONTAL;
            break;
        case Part::Ok:
            d.ok = d.done = true;
            break;
        case Part::Cancel:
        case Part::Close:
            d.done = true;
            break;
        default:
            break;
    }
    InvalidateRect(d.hwnd, nullptr, FALSE);
}

LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Dialog* d = DialogOf(hwnd);
    if (!d)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT:
            Paint(hwnd, *d);
            return 0;
        case WM_ERASEBKGND:
            // Claims the background as erased, since Paint fills all of it; erasing here as well
            // would only flicker.
            return 1;
        case WM_NCHITTEST: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd, &pt);
            int row = 0;
            // The title bar reports HTCAPTION so that the system drags the window by it. The close
            // box must stay client area, or its clicks would not arrive as WM_LBUTTONDOWN.
            return PtInRect(&d->title, pt) && HitPart(*d, pt, &row) != Part::Close ? HTCAPTION : HTCLIENT;
        }
        case WM_LBUTTONDOWN: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int row = 0;
            const Part part = HitPart(*d, pt, &row);
            // Takes the focus from the copies edit, so that the arrow keys then reach this window
            // and move through the papers.
            SetFocus(hwnd);
            if (part == Part::Paper) {
                // Papers are chosen on the way down and are never recorded as pressed, unlike the
                // buttons.
                SelectPaper(*d, row);
            } else if (part != Part::None) {
                d->pressed = d->hot = part;
                // With the capture, the button-up arrives here even when the pointer has left the
                // window, so pressed cannot stay set.
                SetCapture(hwnd);
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int row = 0;
            Part part = HitPart(*d, pt, &row);
            // Rows have no hover look, so moving among them causes no repaint.
            if (part == Part::Paper)
                part = Part::None;
            if (part != d->hot) {
                d->hot = part;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int row = 0;
            const Part part = HitPart(*d, pt, &row);
            const Part pressed = d->pressed;
            d->pressed = Part::None;
            if (GetCapture() == hwnd)
                ReleaseCapture();
            // If both are None, Press changes nothing and merely repaints.
            if (part == pressed)
                Press(*d, part);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case WM_MOUSEWHEEL:
            // One row for each wheel message, however large its delta.
            Scroll(*d, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -1 : 1);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_UP || wParam == VK_DOWN)
                SelectPaper(*d, d->paper + (wParam == VK_UP ? -1 : 1));
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kCopiesId && (HIWORD(wParam) == EN_SETFOCUS || HIWORD(wParam) == EN_KILLFOCUS))
                InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_CLOSE:
            d->done = true;
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// Reads the copies from the edit as a number from 1 to 999. Empty text makes wcstol return 0,
// which becomes 1, and so does "000".
int CopiesOf(const Dialog& d) {
    wchar_t buf[16] = {};
    GetWindowTextW(d.copies, buf, 16);
    const long n = std::wcstol(buf, nullptr, 10);
    return int(std::clamp<long>(n, 1, kMaxCopies));
}

}  // namespace

TPrinterPropertiesAnswer RunPrinterPropertiesDialog(const TPrinterPropertiesRequest& request) {
    TPrinterPropertiesAnswer answer;
    answer.devMode = request.devMode;
    if (np::win::ActiveBackend() == np::win::BackendKind::Headless && !np::win::HasModalShownHook())
        return answer;  // nobody to answer on a display without a screen
    look::EnsureWindowClass(kDialogClass, DialogProc);
    HWND owner = request.owner ? GetAncestor(request.owner, GA_ROOT) : nullptr;
    Dialog d;
    d.request = &request;
    d.s = look::Scale{owner ? GetDpiForWindow(owner) : GetDpiForSystem()};
    d.font = look::MakeFont(d.s, 12);
    d.titleFont = look::MakeFont(d.s, 14, true);
    const DEVMODEW& dm = request.devMode;
    // A paper number of 0 identifies nothing and is skipped. If several papers share the number,
    // the last one wins.
    for (int i = 0; i < int(request.paperNumbers.size()); ++i)
        if ((dm.dmFields & DM_PAPERSIZE) && request.paperNumbers[std::size_t(i)] == dm.dmPaperSize && dm.dmPaperSize != 0)
            d.paper = i;
    // The form name is consulted only when the number found no paper; it must equal the paper's
    // name exactly.
    if (d.paper < 0 && (dm.dmFields & DM_FORMNAME))
        for (int i = 0; i < int(request.paperNames.size()); ++i)
            if (request.paperNames[std::size_t(i)] == dm.dmFormName)
                d.paper = i;
    // A DEVMODE that does not set the orientation field counts as portrait.
    d.portrait = !((dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == DMORIENT_LANDSCAPE);
    d.colour = request.colorDevice && !((dm.dmFields & DM_COLOR) && dm.dmColor == DMCOLOR_MONOCHROME);
    if (request.duplexDevice && (dm.dmFields & DM_DUPLEX) && dm.dmDuplex >= DMDUP_SIMPLEX && dm.dmDuplex <= DMDUP_HORIZONTAL)
        d.duplex = dm.dmDuplex;
    const SIZE size = LayOut(d);
    const POINT at = look::CentreOver(owner, size);
    d.hwnd = CreateWindowExW(0, kDialogClass, L"打印机属性", WS_POPUP | WS_CLIPCHILDREN, at.x, at.y, size.cx, size.cy,
                             owner, nullptr, nullptr, nullptr);
    if (!d.hwnd)
        return answer;
    // Until this is stored, DialogProc passes messages to DefWindowProcW, so the state has to be
    // attached before anything that needs the dialog's own handling.
    SetWindowLongPtrW(d.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&d));
    np::win::SetDesktopWindowType(d.hwnd, np::win::DesktopWindowType::Dialog);
    // Called again with the index already chosen, only to scroll it into view; it needs d.hwnd, so
    // it comes after the window is created.
    if (d.paper >= 0)
        SelectPaper(d, d.paper);
    const RECT& c = d.copiesBox;
    // The edit sits inset in copiesBox so that the border Paint draws around it stays visible.
    d.copies = CreateWindowExW(0, L"EDIT", std::to_wstring(std::max<int>(1, dm.dmCopies)).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER, c.left + d.s(8), c.top + d.s(2),
                               c.right - c.left - d.s(16), c.bottom - c.top - d.s(4), d.hwnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kCopiesId)), nullptr, nullptr);
    SendMessageW(d.copies, WM_SETFONT, reinterpret_cast<WPARAM>(d.font), FALSE);
    SendMessageW(d.copies, EM_LIMITTEXT, 3, 0);
    look::ModalRun run;
    run.window = d.hwnd;
    run.owner = owner;
    if (owner && IsWindowEnabled(owner))
        run.waiting.push_back(owner);
    run.kind = L"PrinterProperties";
    // Looks at keys for the dialog and its children alike, so Enter and Escape also work while the
    // copies edit has the focus. Other keys are left to their window.
    run.takeMessage = [&d](const MSG& msg) {
        const bool ours = msg.hwnd == d.hwnd || IsChild(d.hwnd, msg.hwnd);
        if (!ours || msg.message != WM_KEYDOWN)
            return false;
        if (msg.wParam == VK_RETURN) {
            d.ok = d.done = true;
            return true;
        }
        if (msg.wParam == VK_ESCAPE) {
            d.done = true;
            return true;
        }
        return false;
    };
    // The copies are read while the edit still exists.
    int copies = 1;
    run.done = [&d, &copies] {
        if (d.done && d.ok)
            copies = CopiesOf(d);
        return d.done;
    };
    look::RunModal(run);
    // On cancel the answer still carries the request's DEVMODE, unchanged.
    if (!(d.done && d.ok))
        return answer;
    answer.ok = true;
    DEVMODEW& out = answer.devMode;
    // paperNames and paperNumbers are indexed together, so entry i of both must describe the same
    // paper.
    if (d.paper >= 0) {
        out.dmPaperSize = request.paperNumbers[std::size_t(d.paper)];
        // Clearing the name first and copying one character less than its size keeps it
        // terminated, however long the paper's name is.
        std::wmemset(out.dmFormName, 0, CCHFORMNAME);
        std::wcsncpy(out.dmFormName, request.paperNames[std::size_t(d.paper)].c_str(), CCHFORMNAME - 1);
        out.dmFields |= DM_PAPERSIZE | DM_FORMNAME;
    }
    out.dmOrientation = d.portrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    out.dmCopies = short(copies);
    out.dmColor = d.colour ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    out.dmFields |= DM_ORIENTATION | DM_COPIES | DM_COLOR;
    // For a printer without duplex both the value and its field bit stay as the caller passed
    // them.
    if (request.duplexDevice) {
        out.dmDuplex = d.duplex;
        out.dmFields |= DM_DUPLEX;
    }
    return answer;
}

}  // namespace np::print
