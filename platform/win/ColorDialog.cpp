/*
 * Implements the common colour dialog: ChooseColorW checks the caller's structure, lets a scripted
 * answer stand in for the window, and otherwise runs a modal window drawn with GDI and cairo. One
 * Dialog object holds the run's state, and DialogProc reaches it through the window's user data.
 * Mouse, arrow key and text input end in SetRgb or SetHsv, which keep the RGB and HSV forms in
 * step and then refresh the fields and the picture. Custom colours are copied in at the start and
 * go back to the caller and the process-wide store only after OK.
 */
#include "platform/win/ColorDialog.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <mutex>
#include <string>

#include "platform/core/Rect.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/DesktopWindow.h"
#include "platform/win/DialogLook.h"
#include "platform/win/Display.h"
#include "platform/win/ModalHook.h"
#include "platform/win/ScriptedAnswers.h"

namespace np::win {
namespace {

constexpr const wchar_t* kDialogClass = L"NpColorDialog";
constexpr DWORD kCderrInitialization = 0x0002;

// Six rows from light to dark over eight hues, then greys: a palette of our own.
constexpr COLORREF kBasic[48] = {
    RGB(255, 204, 204), RGB(255, 230, 204), RGB(255, 255, 204), RGB(204, 255, 204), RGB(204, 255, 255),
    RGB(204, 229, 255), RGB(229, 204, 255), RGB(255, 255, 255), RGB(255, 128, 128), RGB(255, 191, 128),
    RGB(255, 255, 128), RGB(128, 255, 128), RGB(128, 255, 255), RGB(128, 191, 255), RGB(191, 128, 255),
    RGB(224, 224, 224), RGB(255, 0, 0),     RGB(255, 128, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),
    RGB(0, 255, 255),   RGB(0, 128, 255),   RGB(128, 0, 255),   RGB(192, 192, 192), RGB(204, 0, 0),
    RGB(204, 102, 0),   RGB(204, 204, 0),   RGB(0, 204, 0),     RGB(0, 204, 204),   RGB(0, 102, 204),
    RGB(102, 0, 204),   RGB(128, 128, 128), RGB(128, 0, 0),     RGB(128, 64, 0),    RGB(128, 128, 0),
    RGB(0, 128, 0),     RGB(0, 128, 128),   RGB(0, 64, 128),    RGB(64, 0, 128),    RGB(64, 64, 64),
    RGB(64, 0, 0),      RGB(64, 32, 0),     RGB(64, 64, 0),     RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 32, 64),     RGB(32, 0, 64),     RGB(0, 0, 0),
};

// ChooseColorW consults this queue before it shows a window; the push, clear and take functions
// near the end of the file work on the same object.
ScriptedAnswers<TColorDialogAnswer, TColorDialogRequest>& Script() {
    static ScriptedAnswers<TColorDialogAnswer, TColorDialogRequest> script;
    return script;
}

// The custom colours kept for the process, and which slots were ever given one.
struct KeptColours {
    // Guards both arrays. It is not recursive and is not held while the dialog runs.
    std::mutex mutex;
    std::array<COLORREF, 16> custom{};
    // Tells an empty slot from a stored one. ChooseColorW rewrites it after each OK, and a slot
    // that came back black counts as empty again.
    std::array<bool, 16> set{};
};

KeptColours& Kept() {
    static KeptColours kept;
    return kept;
}

// The entry fields, in tab order.
enum Field { kHue, kSat, kVal, kRed, kGreen, kBlue, kHex, kFieldCount };
// Indexed by Field, like the other per-field arrays, so the order must match the enum. The letter
// after & is the access key that DialogKey compares with an upper-cased character, so it has to be
// a capital, and neither A nor B, which are handled before the labels are searched.
const wchar_t* const kFieldLabels[kFieldCount] = {L"色调(&E):", L"饱和度(&S):", L"明度(&V):", L"红(&R):",
                                                  L"绿(&G):",   L"蓝(&U):",     L"#(&X):"};
// Upper limits for typed numbers. The 0 for kHex is never applied, because FieldChanged deals with
// that field and returns before it looks here.
constexpr int kFieldMax[kFieldCount] = {359, 100, 100, 255, 255, 255, 0};
// Control id of the first field; the others follow in Field order, and WM_COMMAND subtracts this
// to get the index back.
constexpr int kFirstFieldId = 0x700;

// What a point in the window can belong to. None also serves as "nothing" for the dragging, hot
// and pressed states.
enum class Part { None, Basic, Custom, Field, HueBar, AddButton, OkButton, CancelButton, Close };

// Everything one run of the dialog needs. It lives on RunDialog's stack and the window holds a
// bare pointer to it, so it must outlive the modal loop.
struct Dialog {
    CHOOSECOLORW* cc = nullptr;
    HWND hwnd = nullptr;
    look::Scale s;
    HFONT font = nullptr;
    HFONT titleFont = nullptr;
    COLORREF original = 0;
    // The current choice, in step with hue, sat and val: change it through SetRgb or SetHsv, never
    // alone.
    COLORREF color = 0;
    double hue = 0;  // kept apart so that greys keep the hue the user chose
    // From 0 to 1 and unrounded, as val is. The fields show whole percentages, but those roundings
    // are not fed back here.
    double sat = 0;
    double val = 0;
    std::array<COLORREF, 16> custom{};
    // The slot the next AddCustom overwrites; clicking a custom swatch moves it there.
    int customSlot = 0;
    // Index into kBasic of the swatch last clicked or reached by key, or -1 while none has been.
    int basicFocus = -1;
    HWND fields[kFieldCount] = {};
    // Set while Refresh writes the fields, so that the EN_CHANGE this causes is not taken for
    // typing.
    bool updating = false;
    // Field or HueBar while the mouse is held down on one of them, otherwise None.
    Part dragging = Part::None;
    // The button under the mouse; the other parts of the window have no hover look.
    Part hot = Part::None;
    Part pressed = Part::None;
    // Set by Finish and polled by the modal run; ok has a meaning only once this is true.
    bool done = false;
    bool ok = false;
    // Layout (client coordinates).
    RECT title{};
    RECT basic{};
    RECT customGrid{};
    RECT field{};
    RECT hueBar{};
    RECT preview{};
    RECT fieldRects[kFieldCount] = {};
    RECT labelRects[kFieldCount] = {};
    RECT add{};
    RECT okButton{};
    RECT cancelButton{};

    // The dialog owns both fonts. A Dialog is passed by reference throughout, since a copy would
    // delete the same fonts a second time.
    ~Dialog() {
        DeleteObject(font);
        DeleteObject(titleFont);
    }
};

// Hue in degrees, saturation and value 0-1; a grey leaves the hue as it was.
void ExactHsv(COLORREF c, double& h, double& s, double& v) {
    const double r = GetRValue(c) / 255.0;
    const double g = GetGValue(c) / 255.0;
    const double b = GetBValue(c) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    v = max;
    // Black has a maximum of 0, so its saturation is set to 0 rather than divided by zero.
    s = max > 0 ? (max - min) / max : 0;
    // The strongest channel picks the third of the colour circle and the other two give the offset
    // within it. RGB(255, 0, 128) has red as maximum: (0 - 0.502) / 1 * 60 is about -30, which
    // becomes 330 after adding 360.
    if (max > min) {
        double hue = max == r   ? (g - b) / (max - min)
                     : max == g ? 2 + (b - r) / (max - min)
                                : 4 + (r - g) / (max - min);
        hue *= 60;
        h = hue < 0 ? hue + 360 : hue;
    }
}

Dialog* DialogOf(HWND hwnd) {
    return reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Rectangle of one swatch, shared by Paint and HitPart so that what is drawn is what can be
// clicked. Unscaled, index 10 in a grid of 8 columns is column 2, row 1: 56 to the right of the
// grid's corner and 24 below it.
RECT Cell(const RECT& grid, int columns, int index, const look::Scale& s) {
    const int w = s(24);
    const int h = s(20);
    const int gap = s(4);
    const int col = index % columns;
    const int row = index / columns;
    const int x = grid.left + col * (w + gap);
    const int y = grid.top + row * (h + gap);
    return RECT{x, y, x + w, y + h};
}

void Swatch(HDC dc, const RECT& r, COLORREF c, bool selected, const look::Scale& s) {
    look::FillRounded(dc, r, 2, c, look::kBorder, s);
    if (selected) {
        // The ring lies outside the swatch, in the gap of 4 that Cell leaves, so it hides none of
        // the colour.
        RECT ring{r.left - s(2), r.top - s(2), r.right + s(2), r.bottom + s(2)};
        cairo_t* cr = GdiBeginCairo(dc);
        if (cr) {
            look::SetSource(cr, look::kAccent);
            cairo_set_line_width(cr, std::max(1.5, s.dpi / 64.0));
            // Cairo coordinates run along pixel edges; the half pixel puts the line on pixel
            // centres.
            cairo_rectangle(cr, ring.left + 0.5, ring.top + 0.5, ring.right - ring.left - 1,
                            ring.bottom - ring.top - 1);
            cairo_stroke(cr);
            GdiEndCairo(dc, cr);
        }
    }
}

void Label(HDC dc, const Dialog& d, const RECT& r, const wchar_t* text, UINT align = DT_LEFT) {
    HGDIOBJ old = SelectObject(dc, d.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look::kText);
    RECT t = r;
    DrawTextW(dc, text, -1, &t, align | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
}

// The saturation (across) and value (down) field of the current hue, and the hue bar beside it.
void PaintSpectrum(HDC dc, const Dialog& d) {
    cairo_t* cr = GdiBeginCairo(dc);
    if (!cr) {
        return;
    }
    const RECT& f = d.field;
    const double w = f.right - f.left;
    const double h = f.bottom - f.top;
    // Hue alone at full strength, the colour of the field's top right corner.
    const COLORREF pure = RgbFromHsv(d.hue, 1, 1);
    cairo_pattern_t* across = cairo_pattern_create_linear(f.left, 0, f.right, 0);
    cairo_pattern_add_color_stop_rgb(across, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(across, 1, GetRValue(pure) / 255.0, GetGValue(pure) / 255.0,
                                     GetBValue(pure) / 255.0);
    cairo_rectangle(cr, f.left, f.top, w, h);
    cairo_set_source(cr, across);
    cairo_fill(cr);
    cairo_pattern_destroy(across);
    // Black that grows from transparent to opaque is laid over the white-to-hue gradient, and the
    // two together give the HSV colour at each point. With a red hue, the middle is (1, 0.5, 0.5)
    // after the first pass and (0.5, 0.25, 0.25) after the second, just what RgbFromHsv(0, 0.5,
    // 0.5) works out.
    cairo_pattern_t* down = cairo_pattern_create_linear(0, f.top, 0, f.bottom);
    cairo_pattern_add_color_stop_rgba(down, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(down, 1, 0, 0, 0, 1);
    cairo_rectangle(cr, f.left, f.top, w, h);
    cairo_set_source(cr, down);
    cairo_fill(cr);
    cairo_pattern_destroy(down);
    // The marker: a ring at the current saturation and value.
    const double mx = f.left + d.sat * w;
    // Value grows upwards while y grows downwards, hence 1 - val; Drag makes the same turn the
    // other way.
    const double my = f.top + (1 - d.val) * h;
    cairo_arc(cr, mx, my, d.s(5), 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, d.s(2));
    // The path is kept so that a thin black line can follow the wide white one; the marker then
    // shows on light and dark colours alike.
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    const RECT& b = d.hueBar;
    cairo_pattern_t* hues = cairo_pattern_create_linear(0, b.top, 0, b.bottom);
    // Seven stops 60 degrees apart are enough, because between them one channel changes in a
    // straight line. The last, at 360, wraps to 0 in RgbFromHsv, so the bar begins and ends in
    // red.
    for (int i = 0; i <= 6; ++i) {
        const COLORREF c = RgbFromHsv(i * 60.0, 1, 1);
        cairo_pattern_add_color_stop_rgb(hues, i / 6.0, GetRValue(c) / 255.0, GetGValue(c) / 255.0,
                                         GetBValue(c) / 255.0);
    }
    cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top);
    cairo_set_source(cr, hues);
    cairo_fill(cr);
    cairo_pattern_destroy(hues);
    const double hy = b.top + d.hue / 360.0 * (b.bottom - b.top);
    cairo_rectangle(cr, b.left - d.s(2) + 0.5, hy - d.s(2) + 0.5, b.right - b.left + d.s(4) - 1, d.s(4));
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, d.s(2));
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The cairo drawing is ended before GDI draws the borders on the same device context.
    GdiEndCairo(dc, cr);
    HBRUSH edge = CreateSolidBrush(look::kBorder);
    FrameRect(dc, &f, edge);
    FrameRect(dc, &b, edge);
    DeleteObject(edge);
}

void Paint(HWND hwnd, Dialog& d) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH white = CreateSolidBrush(look::kWindow);
    FillRect(dc, &client, white);
    DeleteObject(white);
    const look::Scale& s = d.s;
    look::DrawTitleBar(dc, d.title, L"颜色", d.titleFont, true, d.hot == Part::Close, s);
    Label(dc, d, RECT{d.basic.left, d.basic.top - s(24), d.basic.right, d.basic.top - s(4)},
          L"基本颜色(&B):");
    for (int i = 0; i < 48; ++i) {
        // Until a swatch has been picked, the ring marks the one equal to the current colour, if
        // there is one; afterwards it follows basicFocus.
        Swatch(dc, Cell(d.basic, 8, i, s), kBasic[i],
               d.basicFocus == i || (d.basicFocus < 0 && kBasic[i] == d.color), s);
    }
    Label(dc, d,
          RECT{d.customGrid.left, d.customGrid.top - s(24), d.customGrid.right, d.customGrid.top - s(4)},
          L"自定义颜色(&C):");
    for (int i = 0; i < 16; ++i) {
        Swatch(dc, Cell(d.customGrid, 8, i, s), d.custom[static_cast<size_t>(i)], i == d.customSlot, s);
    }
    PaintSpectrum(dc, d);
    // New colour over the one the dialog opened with.
    RECT top = d.preview;
    top.bottom = (d.preview.top + d.preview.bottom) / 2;
    RECT bottom = d.preview;
    bottom.top = top.bottom;
    HBRUSH now = CreateSolidBrush(d.color);
    FillRect(dc, &top, now);
    DeleteObject(now);
    HBRUSH was = CreateSolidBrush(d.original);
    FillRect(dc, &bottom, was);
    DeleteObject(was);
    HBRUSH edge = CreateSolidBrush(look::kBorder);
    FrameRect(dc, &d.preview, edge);
    for (int i = 0; i < kFieldCount; ++i) {
        const RECT& r = d.fieldRects[i];
        Label(dc, d, d.labelRects[i], kFieldLabels[i], DT_RIGHT);
        // The frame is drawn one unit outside the field's rectangle while CreateFields insets the
        // edit control within it. The control paints itself, and WS_CLIPCHILDREN keeps this
        // painting off it.
        RECT frame{r.left - s(1), r.top - s(1), r.right + s(1), r.bottom + s(1)};
        look::FillRounded(dc, frame, 4, look::kWindow,
                          GetFocus() == d.fields[i] ? look::kAccent : look::kBorder, s);
    }
    DeleteObject(edge);
    // A button looks pressed only while the mouse is also over it; sliding off with the button
    // held shows that letting go there will do nothing.
    auto state = [&d](Part p) {
        return d.pressed == p && d.hot == p ? look::ButtonState::Pressed
               : d.hot == p                 ? look::ButtonState::Hover
                                            : look::ButtonState::Normal;
    };
    look::DrawButton(dc, d.add, L"添加到自定义颜色(A)", false, state(Part::AddButton), d.font, s);
    look::DrawButton(dc, d.okButton, L"确定", true, state(Part::OkButton), d.font, s);
    look::DrawButton(dc, d.cancelButton, L"取消", false, state(Part::CancelButton), d.font, s);
    look::DrawFrame(dc, client);
    EndPaint(hwnd, &ps);
}

std::wstring FieldText(const Dialog& d, int field) {
    // Rounding can reach 360: a hue of 359.7 rounds to 360, and the remainder turns it into 0,
    // which stays within the field's range of 0 to 359.
    const Hsv hsv{static_cast<int>(std::lround(d.hue)) % 360, static_cast<int>(std::lround(d.sat * 100)),
                  static_cast<int>(std::lround(d.val * 100))};
    wchar_t buf[16];
    switch (field) {
        case kHue:
            return std::to_wstring(hsv.h);
        case kSat:
            return std::to_wstring(hsv.s);
        case kVal:
            return std::to_wstring(hsv.v);
        case kRed:
            return std::to_wstring(GetRValue(d.color));
        case kGreen:
            return std::to_wstring(GetGValue(d.color));
        case kBlue:
            return std::to_wstring(GetBValue(d.color));
        default:
            // Red comes first, as in web colours, whereas a COLORREF keeps red in its lowest byte;
            // the channels therefore have to be taken apart, not printed as one number.
            std::swprintf(buf, 16, L"%02X%02X%02X", GetRValue(d.color), GetGValue(d.color),
                          GetBValue(d.color));
            return buf;
    }
}

// Shows the colour in every field but the one being typed in.
void Refresh(Dialog& d, int except = -1) {
    // Setting an edit's text sends EN_CHANGE back to this window before the call returns. Without
    // the flag FieldChanged would read the rounded text as input, and a saturation of 0.333 would
    // come back as 0.33.
    d.updating = true;
    for (int i = 0; i < kFieldCount; ++i) {
        // Rewriting the field being typed in would disturb its caret and change a number before it
        // is finished.
        if (i != except && d.fields[i]) {
            SetWindowTextW(d.fields[i], FieldText(d, i).c_str());
        }
    }
    d.updating = false;
    InvalidateRect(d.hwnd, nullptr, FALSE);
}

void SetRgb(Dialog& d, COLORREF c, int except = -1) {
    d.color = c & 0xFFFFFF;
    // The old hue goes in and, for a grey, comes out unchanged, so a pass through grey does not
    // throw the hue marker back to red.
    double hue = d.hue;
    ExactHsv(c, hue, d.sat, d.val);
    d.hue = hue;
    Refresh(d, except);
}

void SetHsv(Dialog& d, double h, double s, double v, int except = -1) {
    // Kept just below 360 so that the bottom end of the hue bar stays in the last sector. The
    // clamps here also let Drag pass positions outside the field.
    d.hue = std::clamp(h, 0.0, 359.999);
    d.sat = std::clamp(s, 0.0, 1.0);
    d.val = std::clamp(v, 0.0, 1.0);
    d.color = RgbFromHsv(d.hue, d.sat, d.val);
    Refresh(d, except);
}

// What was typed in a field: the colour follows at once; numbers past their range count as the
// range's end and the field says so when it loses the keyboard.
void FieldChanged(Dialog& d, int field) {
    wchar_t buf[32] = {};
    GetWindowTextW(d.fields[field], buf, 32);
    if (field == kHex) {
        std::wstring text = buf;
        if (!text.empty() && text[0] == L'#') {
            text.erase(0, 1);
        }
        // A code that is not yet six hex digits is ignored and the colour stays as it was, so
        // nothing jumps about while it is typed or pasted. One leading # has been dropped by now.
        if (text.size() != 6 || text.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos) {
            return;
        }
        const unsigned long v = std::wcstoul(text.c_str(), nullptr, 16);
        SetRgb(d, RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF), field);
        return;
    }
    // An emptied number field is someone about to type, not a zero.
    if (!buf[0]) {
        return;
    }
    // Typing 300 for red gives 255 at once, though the field goes on showing 300 until WM_COMMAND
    // handles its EN_KILLFOCUS.
    const long n = std::min<long>(std::wcstol(buf, nullptr, 10), kFieldMax[field]);
    switch (field) {
        case kHue:
            SetHsv(d, n, d.sat, d.val, field);
            break;
        case kSat:
            SetHsv(d, d.hue, n / 100.0, d.val, field);
            break;
        case kVal:
            SetHsv(d, d.hue, d.sat, n / 100.0, field);
            break;
        case kRed:
            // The two channels that were not typed come from the current colour, and hue,
            // saturation and value are worked out anew from the result.
            SetRgb(d, RGB(n, GetGValue(d.color), GetBValue(d.color)), field);
            break;
        case kGreen:
            SetRgb(d, RGB(GetRValue(d.color), n, GetBValue(d.color)), field);
            break;
        case kBlue:
            SetRgb(d, RGB(GetRValue(d.color), GetGValue(d.color), n), field);
            break;
        default:
            break;
    }
}

// Finds the part under a client point. The index is set for the two swatch grids and is -1 for the
// rest; the gaps between swatches belong to no part.
Part HitPart(const Dialog& d, POINT pt, int* index) {
    *index = -1;
    // The title bar is settled first: within it there is the close box or nothing.
    if (PtInRect(&d.title, pt)) {
        const RECT close = look::CloseBoxRect(d.title, d.s);
        return PtInRect(&close, pt) ? Part::Close : Part::None;
    }
    for (int i = 0; i < 48; ++i) {
        const RECT c = Cell(d.basic, 8, i, d.s);
        if (PtInRect(&c, pt)) {
            *index = i;
            return Part::Basic;
        }
    }
    for (int i = 0; i < 16; ++i) {
        const RECT c = Cell(d.customGrid, 8, i, d.s);
        if (PtInRect(&c, pt)) {
            *index = i;
            return Part::Custom;
        }
    }
    RECT hue = d.hueBar;
    // The bar is narrow, so it can be caught a little to either side; the space between it and the
    // field is wider than this margin, so the two do not overlap.
    InflateRect(&hue, d.s(3), 0);
    if (PtInRect(&d.field, pt)) {
        return Part::Field;
    }
    if (PtInRect(&hue, pt)) {
        return Part::HueBar;
    }
    if (PtInRect(&d.add, pt)) {
        return Part::AddButton;
    }
    if (PtInRect(&d.okButton, pt)) {
        return Part::OkButton;
    }
    if (PtInRect(&d.cancelButton, pt)) {
        return Part::CancelButton;
    }
    return Part::None;
}

void Drag(Dialog& d, POINT pt) {
    if (d.dragging == Part::Field) {
        // Doubles, so that the divisions below are not whole-number ones. Unscaled, the field is
        // 240 by 160 from (264, 56): the point (324, 96) gives a saturation of 60 / 240 = 0.25 and
        // a value of 1 - 40 / 160 = 0.75. With the mouse captured, points can lie outside; SetHsv
        // clamps the results.
        const double w = d.field.right - d.field.left;
        const double h = d.field.bottom - d.field.top;
        SetHsv(d, d.hue, (pt.x - d.field.left) / w, 1 - (pt.y - d.field.top) / h);
    } else if (d.dragging == Part::HueBar) {
        const double h = d.hueBar.bottom - d.hueBar.top;
        SetHsv(d, std::clamp((pt.y - d.hueBar.top) / h, 0.0, 1.0) * 360.0, d.sat, d.val);
    }
}

void AddCustom(Dialog& d) {
    d.custom[static_cast<size_t>(d.customSlot)] = d.color;
    // The slot advances, so repeated adds fill the row in turn and go from slot 15 back to 0.
    // These are the dialog's own copies; a cancel discards them.
    d.customSlot = (d.customSlot + 1) % 16;
    InvalidateRect(d.hwnd, nullptr, FALSE);
}

// Records the outcome and no more. The window is not destroyed here, because the caller is often
// still inside one of its messages.
void Finish(Dialog& d, bool ok) {
    d.ok = ok;
    d.done = true;
}

// Moves the choice among the basic colours and takes the new colour at once. The first call just
// lands on the swatch equal to the current colour, or on the first one, and ignores dx and dy;
// that is why Alt+B can pass zeros.
void MoveBasicFocus(Dialog& d, int dx, int dy) {
    int i = d.basicFocus;
    if (i < 0) {
        i = 0;
        for (int k = 0; k < 48; ++k) {
            if (kBasic[k] == d.color) {
                i = k;
            }
        }
    } else {
        // Column and row are clamped apart, so the edges stop the movement: from 7, right stays at
        // 7 and does not jump to the next row, while down from 10 goes to 18.
        const int col = std::clamp(i % 8 + dx, 0, 7);
        const int row = std::clamp(i / 8 + dy, 0, 5);
        i = row * 8 + col;
    }
    d.basicFocus = i;
    SetRgb(d, kBasic[i]);
}

LRESULT DefaultDialogProc(HWND hwnd, Dialog& d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            Paint(hwnd, d);
            return 0;
        case WM_ERASEBKGND:
            // Claims the erasing as done; Paint fills the whole client area itself, and erasing
            // first would flicker.
            return 1;
        case WM_NCHITTEST: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd, &pt);
            int index;
            // Reporting the title as a caption lets the window be dragged by it. The close box
            // must stay client area, or its clicks would not arrive as WM_LBUTTONDOWN.
            return PtInRect(&d.title, pt) && HitPart(d, pt, &index) != Part::Close ? HTCAPTION : HTCLIENT;
        }
        case WM_LBUTTONDOWN: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int index;
            const Part part = HitPart(d, pt, &index);
            // Takes the keyboard from an edit, whose EN_KILLFOCUS then tidies its text before the
            // click changes the colour. The arrow keys act on the basic colours from here on.
            SetFocus(hwnd);
            if (part == Part::Basic) {
                d.basicFocus = index;
                SetRgb(d, kBasic[index]);
            } else if (part == Part::Custom) {
                d.customSlot = index;
                SetRgb(d, d.custom[static_cast<size_t>(index)]);
            } else if (part == Part::Field || part == Part::HueBar) {
                d.dragging = part;
                // With capture, the drag goes on and its end is noticed even when the mouse leaves
                // the window.
                SetCapture(hwnd);
                Drag(d, pt);
            } else if (part != Part::None) {
                d.pressed = part;
                d.hot = part;
                SetCapture(hwnd);
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // While dragging, the mouse only sets the colour; no button lights up on the way.
            if (d.dragging != Part::None) {
                Drag(d, pt);
                return 0;
            }
            int index;
            Part part = HitPart(d, pt, &index);
            if (part != Part::AddButton && part != Part::OkButton && part != Part::CancelButton &&
                part != Part::Close) {
                part = Part::None;
            }
            if (part != d.hot) {
                d.hot = part;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int index;
            const Part part = HitPart(d, pt, &index);
            // Remembered before the state is cleared: a button acts only when the mouse is
            // released over the same part it was pressed on.
            const Part pressed = d.pressed;
            d.pressed = Part::None;
            d.dragging = Part::None;
            if (GetCapture() == hwnd) {
                ReleaseCapture();
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            if (part == pressed) {
                if (part == Part::AddButton) {
                    AddCustom(d);
                } else if (part == Part::OkButton) {
                    Finish(d, true);
                } else if (part == Part::CancelButton || part == Part::Close) {
                    Finish(d, false);
                }
            }
            return 0;
        }
        // Arrives here when the dialog window itself has the keyboard; in an edit the arrows move
        // the caret. Tab, Enter and Esc were taken earlier by DialogKey.
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_LEFT:
                    MoveBasicFocus(d, -1, 0);
                    return 0;
                case VK_RIGHT:
                    MoveBasicFocus(d, 1, 0);
                    return 0;
                case VK_UP:
                    MoveBasicFocus(d, 0, -1);
                    return 0;
                case VK_DOWN:
                    MoveBasicFocus(d, 0, 1);
                    return 0;
                default:
                    return 0;
            }
        case WM_COMMAND: {
            const int field = LOWORD(wParam) - kFirstFieldId;
            if (field >= 0 && field < kFieldCount) {
                if (HIWORD(wParam) == EN_CHANGE && !d.updating) {
                    FieldChanged(d, field);
                } else if (HIWORD(wParam) == EN_KILLFOCUS || HIWORD(wParam) == EN_SETFOCUS) {
                    if (HIWORD(wParam) == EN_KILLFOCUS) {
                        // This also restores the text of a field left empty or a hex code left
                        // unfinished.
                        Refresh(d);  // a number past its range shows the range's end
                    }
                    // Paint draws the field frames in a colour that depends on the focus, so both
                    // gaining and losing it need a repaint.
                    InvalidateRect(hwnd, nullptr, FALSE);
                }
            }
            return 0;
        }
        case WM_CLOSE:
            Finish(d, false);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null for the messages sent during CreateWindowExW, since RunDialog stores the pointer only
    // afterwards; those get the default handling and do not reach the hook.
    Dialog* d = DialogOf(hwnd);
    if (!d) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    // The caller's hook sees each message first; a nonzero answer keeps it from the dialog.
    if (d->cc && (d->cc->Flags & CC_ENABLEHOOK) && d->cc->lpfnHook && msg != WM_NCDESTROY) {
        if (d->cc->lpfnHook(hwnd, msg, wParam, lParam)) {
            return 0;
        }
    }
    return DefaultDialogProc(hwnd, *d, msg, wParam, lParam);
}

// Fills in the rectangles and returns the window's size; d.s must be set first. The grid sizes
// follow from Cell: 8 columns take 8 * 24 + 7 * 4 = 220, six rows 6 * 20 + 5 * 4 = 140 and two
// rows 44. A change to one needs a change to the other.
SIZE LayOut(Dialog& d) {
    const look::Scale& s = d.s;
    const int width = s(548);
    d.title = RECT{0, 0, width, s(40)};
    d.basic = RECT{s(20), s(76), s(20) + s(220), s(76) + s(140)};
    d.customGrid = RECT{s(20), s(252), s(20) + s(220), s(252) + s(44)};
    d.add = RECT{s(20), s(308), s(240), s(336)};
    d.field = RECT{s(264), s(56), s(504), s(216)};
    d.hueBar = RECT{s(512), s(56), s(528), s(216)};
    d.preview = RECT{s(264), s(232), s(320), s(276)};
    const int rowTop[3] = {s(232), s(262), s(292)};
    // Relies on the order of Field: hue, saturation and value are consecutive, and so are red,
    // green and blue, which share their rows.
    for (int i = 0; i < 3; ++i) {
        d.labelRects[kHue + i] = RECT{s(320), rowTop[i], s(386), rowTop[i] + s(24)};
        d.fieldRects[kHue + i] = RECT{s(390), rowTop[i], s(432), rowTop[i] + s(24)};
        d.labelRects[kRed + i] = RECT{s(436), rowTop[i], s(482), rowTop[i] + s(24)};
        d.fieldRects[kRed + i] = RECT{s(486), rowTop[i], s(528), rowTop[i] + s(24)};
    }
    d.labelRects[kHex] = RECT{s(320), s(322), s(386), s(346)};
    d.fieldRects[kHex] = RECT{s(390), s(322), s(454), s(346)};
    d.okButton = RECT{s(368), s(366), s(444), s(394)};
    d.cancelButton = RECT{s(452), s(366), s(528), s(394)};
    return SIZE{width, s(410)};
}

// Needs the window, the font and the rectangles from LayOut. Each edit's id is what leads
// WM_COMMAND back to its index.
void CreateFields(Dialog& d) {
    for (int i = 0; i < kFieldCount; ++i) {
        const RECT& r = d.fieldRects[i];
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == kHex ? 0 : ES_NUMBER);
        d.fields[i] = CreateWindowExW(0, L"EDIT", L"", style, r.left + d.s(4), r.top + d.s(1),
                                      r.right - r.left - d.s(8), r.bottom - r.top - d.s(2), d.hwnd,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstFieldId + i)),
                                      nullptr, nullptr);
        SendMessageW(d.fields[i], WM_SETFONT, reinterpret_cast<WPARAM>(d.font), FALSE);
        // Seven characters leave room for a # before the six hex digits; three are enough for 359.
        SendMessageW(d.fields[i], EM_LIMITTEXT, i == kHex ? 7 : 3, 0);
    }
}

// Keys that belong to the dialog whatever control has the keyboard: Tab between the fields, Enter,
// Esc and the access keys.
bool DialogKey(Dialog& d, const MSG& msg) {
    if (msg.message == WM_KEYDOWN) {
        switch (msg.wParam) {
            case VK_TAB: {
                int at = -1;
                for (int i = 0; i < kFieldCount; ++i) {
                    at = GetFocus() == d.fields[i] ? i : at;
                }
                const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                const int next =
                    at < 0 ? (back ? kFieldCount - 1 : 0) : (at + (back ? kFieldCount - 1 : 1)) % kFieldCount;
                SetFocus(d.fields[next]);
                SendMessageW(d.fields[next], EM_SETSEL, 0, -1);
                return true;
            }
            case VK_RETURN:
                // Brings each field in line with the colour that is about to be returned.
                Refresh(d);
                Finish(d, true);
                return true;
            case VK_ESCAPE:
                Finish(d, false);
                return true;
            default:
                return false;
        }
    }
    if (msg.message == WM_SYSCHAR) {
        // Alt with a letter arrives in lower case unless Shift or Caps Lock is on, while the
        // labels hold capitals.
        const wchar_t c =
            static_cast<wchar_t>(msg.wParam >= 'a' && msg.wParam <= 'z' ? msg.wParam - 32 : msg.wParam);
        if (c == L'A') {
            AddCustom(d);
            return true;
        }
        if (c == L'B') {
            SetFocus(d.hwnd);
            MoveBasicFocus(d, 0, 0);
            return true;
        }
        for (int i = 0; i < kFieldCount; ++i) {
            wchar_t key = 0;
            look::StripAccess(kFieldLabels[i], &key);
            if (key == c) {
                SetFocus(d.fields[i]);
                SendMessageW(d.fields[i], EM_SETSEL, 0, -1);
                return true;
            }
        }
    }
    return false;
}

// Runs the window until it is finished. The structure and the custom colours are written only when
// it ends with OK; a failed creation, a cancel or a loop that ends otherwise returns false and
// leaves both alone.
bool RunDialog(CHOOSECOLORW& cc, std::array<COLORREF, 16>& custom) {
    look::EnsureWindowClass(kDialogClass, DialogProc);
    HWND owner = cc.hwndOwner ? GetAncestor(cc.hwndOwner, GA_ROOT) : nullptr;
    Dialog d;
    d.cc = &cc;
    d.s = look::Scale{owner ? GetDpiForWindow(owner) : GetDpiForSystem()};
    d.font = look::MakeFont(d.s, 12);
    d.titleFont = look::MakeFont(d.s, 14, true);
    // A working copy, so that added colours can be dropped on cancel.
    d.custom = custom;
    d.original = (cc.Flags & CC_RGBINIT) ? (cc.rgbResult & 0xFFFFFF) : 0;
    const SIZE size = LayOut(d);
    // Centred over the owner until the hook places it.
    const POINT at = look::CentreOver(owner, size);
    d.hwnd = CreateWindowExW(0, kDialogClass, L"颜色", WS_POPUP | WS_CLIPCHILDREN, at.x, at.y, size.cx,
                             size.cy, owner, nullptr, nullptr, nullptr);
    if (!d.hwnd) {
        return false;
    }
    // From here on DialogProc finds the state. It must come before CreateFields and SetRgb, whose
    // notifications go through that procedure.
    SetWindowLongPtrW(d.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&d));
    SetDesktopWindowType(d.hwnd, DesktopWindowType::Dialog);
    CreateFields(d);
    // Comes after CreateFields so that Refresh has controls to fill; it also derives hue,
    // saturation and value from the starting colour.
    SetRgb(d, d.original);
    // Sent by hand, since this is a plain window and not one made by the dialog manager. A hook
    // expects it with the first control in wParam and the CHOOSECOLORW in lParam.
    SendMessageW(d.hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(d.fields[kRed]),
                 reinterpret_cast<LPARAM>(&cc));
    look::ModalRun run;
    run.window = d.hwnd;
    run.owner = owner;
    if (owner && IsWindowEnabled(owner)) {
        run.waiting.push_back(owner);
    }
    run.kind = L"ColorDialog";
    run.done = [&d] { return d.done; };
    run.takeMessage = [&d](const MSG& msg) {
        // Keys meant for other windows of the thread, such as one opened by the hook, are left
        // alone.
        const bool ours = msg.hwnd == d.hwnd || IsChild(d.hwnd, msg.hwnd);
        return ours && DialogKey(d, msg);
    };
    look::RunModal(run);
    if (d.done && d.ok) {
        cc.rgbResult = d.color;
        custom = d.custom;
        return true;
    }
    return false;
}

}  // namespace

// Whole-number form of ExactHsv. A grey gives hue 0 here because there is no earlier hue to keep.
Hsv HsvFromRgb(COLORREF c) {
    double h = 0;
    double s = 0;
    double v = 0;
    ExactHsv(c, h, s, v);
    return Hsv{static_cast<int>(std::lround(h)) % 360, static_cast<int>(std::lround(s * 100)),
               static_cast<int>(std::lround(v * 100))};
}

COLORREF RgbFromHsv(double h, double s, double v) {
    // Turns degrees into sectors of 60. For 210 degrees at full saturation and value this is 3.5:
    // sector 3, f = 0.5, p = 0 and q = 0.5, which gives red p, green q and blue v, or RGB(0, 128,
    // 255). Negative hues count as 0 and 360 wraps to 0.
    h = std::fmod(std::max(h, 0.0), 360.0) / 60.0;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    // These starting values are already the answer for sector 0, so the switch has no case for it.
    double r = v;
    double g = t;
    double b = p;
    switch (sector) {
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        case 5:
            r = v, g = p, b = q;
            break;
        default:
            break;
    }
    auto byte = [](double x) { return static_cast<BYTE>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    return RGB(byte(r), byte(g), byte(b));
}

void PushScriptedColorDialogAnswer(TColorDialogAnswer answer) {
    Script().Push(answer);
}

void ClearScriptedColorDialogAnswers() {
    Script().Clear();
}

std::vector<TColorDialogRequest> TakeAnsweredColorDialogRequests() {
    return Script().TakeAsked();
}

std::array<COLORREF, 16> ProcessCustomColors() {
    std::lock_guard<std::mutex> lock(Kept().mutex);
    return Kept().custom;
}

void ForgetProcessCustomColors() {
    std::lock_guard<std::mutex> lock(Kept().mutex);
    Kept().custom = {};
    // Cleared along with the colours; a flag left behind would offer black as a stored colour.
    Kept().set = {};
}

}  // namespace np::win

using namespace np::win;

BOOL ChooseColorW(LPCHOOSECOLORW cc) {
    // The checks run from left to right, so the fields are read only once cc is known not to be
    // null. A wrong size has its own error code; a null structure, a missing colour array and an
    // owner that is no window share the other.
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLORW) || !cc->lpCustColors ||
        (cc->hwndOwner && !IsWindow(cc->hwndOwner))) {
        np::win::SetCommDlgExtendedError(
            cc && cc->lStructSize != sizeof(CHOOSECOLORW) ? CDERR_STRUCTSIZE : kCderrInitialization);
        return FALSE;
    }
    // After a return of FALSE, zero here is how a caller tells a cancel from a failure.
    np::win::SetCommDlgExtendedError(0);
    TColorDialogRequest request;
    request.owner = cc->hwndOwner;
    request.initial = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0;
    request.flags = cc->Flags;
    // Reads 16 entries whatever the flags say, so the caller's array must be that long. The
    // request records them before any kept colours are mixed in.
    std::copy_n(cc->lpCustColors, 16, request.custom.begin());
    std::array<COLORREF, 16> custom = request.custom;
    // A scripted answer ends the call here: no window, no change to the caller's custom colours
    // and none to the kept ones.
    if (TColorDialogAnswer answer; Script().Next(request, answer)) {
        if (answer.ok) {
            cc->rgbResult = answer.color & 0xFFFFFF;
        }
        return answer.ok ? TRUE : FALSE;
    }
    {
        // Slots the caller leaves black offer the colours added in earlier dialogs of the process.
        std::lock_guard<std::mutex> lock(Kept().mutex);
        for (size_t i = 0; i < 16; ++i) {
            // A colour from the caller wins over a kept one. Black cannot be told from an unused
            // slot, so it gives way when something is kept.
            if (custom[i] == 0 && Kept().set[i]) {
                custom[i] = Kept().custom[i];
            }
        }
    }
    if (ActiveBackend() == BackendKind::Headless && !HasModalShownHook()) {
        return FALSE;  // nobody to choose on a display without a screen
    }
    // The lock on the kept colours has been released by now; held across the modal loop, it would
    // block a ProcessCustomColors call made from a hook.
    if (!RunDialog(*cc, custom)) {
        return FALSE;
    }
    std::copy(custom.begin(), custom.end(), cc->lpCustColors);
    std::lock_guard<std::mutex> lock(Kept().mutex);
    for (size_t i = 0; i < 16; ++i) {
        Kept().custom[i] = custom[i];
        // Must use the same rule as the merge above: black means empty, so a black slot will not
        // be offered next time.
        Kept().set[i] = custom[i] != 0;
    }
    return TRUE;
}
