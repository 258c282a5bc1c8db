// The "EDIT" control. Its state lives in a record of our own whose address sits in the window's
// extra bytes, so a superclass that copies the class's extra size keeps working.
#include "platform/win/EditControl.h"

#include <algorithm>
#include <climits>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/core/GlobalMemory.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiText.h"
#include "platform/win/WinInternal.h"

namespace np::win {

namespace {

// A line is a range of indices into EditState::text that leaves its line break out. "abc\r\nde"
// gives {0, 3} and {5, 2}, so indices 3 and 4 lie past the end of the first line and before the
// start of the second.
struct Line {
    int start = 0;   // index of the first character
    int length = 0;  // characters before the line break
};

// One record for each control, created at WM_NCCREATE and deleted at WM_NCDESTROY in EditProc.
// Code that changes the text must bring anchor and caret back into 0..Len, because the drawing and
// word functions index the text with them unchecked.
struct EditState {
    HWND hwnd = nullptr;
    std::wstring text;
    int anchor = 0;  // fixed end of the selection
    int caret = 0;   // moving end; the caret stands here
    // Checked when text is inserted through ReplaceSelection. WM_SETTEXT and the creation text
    // bypass it, so the text can already be longer than this.
    int limit = kEditDefaultLimit;
    // Zero means the text is shown as it is. Any other value also makes CopyToClipboard, and with
    // it Cut, refuse.
    wchar_t passwordChar = 0;
    int leftMargin = 1;
    int rightMargin = 1;
    // Borrowed handle from WM_SETFONT: nothing here deletes it. Null stands for the system font,
    // see FontOf.
    HFONT font = nullptr;
    std::wstring cue;
    bool cueWhenFocused = false;
    bool focused = false;
    bool modified = false;
    // One level of undo: the text and selection before the last edit. Undoing swaps them, so a second
    // undo redoes, as Windows' control does.
    bool canUndo = false;
    // Set by ReplaceSelection after a single typed character. Caret moves, selections, deletions
    // and pastes clear it, so that the next character starts a new undo step.
    bool typing = false;  // consecutive typed characters form one undo step
    std::wstring undoText;
    int undoAnchor = 0;
    int undoCaret = 0;
    int scrollX = 0;    // pixels scrolled to the left
    int firstLine = 0;  // first visible line of a multi-line control
    bool caretOn = true;
    bool mouseSelecting = false;
    // True while a leave notification is pending. OnMouseLeave clears it, so the next mouse move
    // asks again.
    bool trackingLeave = false;
};

// Null before WM_NCCREATE has stored the record and after WM_NCDESTROY has cleared the slot. Code
// that looks the state up again after calling out must check for that.
EditState* StateOf(HWND hwnd) {
    return reinterpret_cast<EditState*>(GetWindowLongPtrW(hwnd, 0));
}

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
}

bool Multiline(HWND hwnd) {
    return (StyleOf(hwnd) & ES_MULTILINE) != 0;
}

bool ReadOnly(HWND hwnd) {
    return (StyleOf(hwnd) & ES_READONLY) != 0;
}

int Len(const EditState& s) {
    return static_cast<int>(s.text.size());
}

int SelMin(const EditState& s) {
    return std::min(s.anchor, s.caret);
}

int SelMax(const EditState& s) {
    return std::max(s.anchor, s.caret);
}

// Lines as the text breaks them at CR LF (a single line is the whole text).
std::vector<Line> HardLines(const EditState& s, bool multiline) {
    // The result holds at least one line, even for empty text or text that ends in a break.
    // Callers index the result, and the lines of Geometry, without checking for an empty list.
    std::vector<Line> lines;
    if (!multiline) {
        lines.push_back(Line{0, Len(s)});
        return lines;
    }
    int start = 0;
    for (int i = 0; i < Len(s); ++i) {
        if (s.text[static_cast<size_t>(i)] == L'\n') {
            int end = i;
            // A lone LF also ends a line; a CR is dropped only when it stands directly before the
            // LF. In "abc\r\nde" the LF is at 4 and the CR at 3, so the first line ends at 3 and
            // the next starts at 5.
            if (end > start && s.text[static_cast<size_t>(end) - 1] == L'\r') {
                --end;
            }
            lines.push_back(Line{start, end - start});
            start = i + 1;
        }
    }
    lines.push_back(Line{start, Len(s) - start});
    return lines;
}

int LineOfChar(const std::vector<Line>& lines, int index) {
    for (size_t i = lines.size(); i-- > 0;) {
        if (index >= lines[i].start) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// What the control shows for a stretch of text: the password character in place of each one.
std::wstring Shown(const EditState& s, int start, int length) {
    if (length <= 0) {
        return std::wstring();
    }
    if (s.passwordChar) {
        // One password character for each real one keeps the lengths equal, so that offsets
        // measured on the shown string can be used as offsets into the text.
        return std::wstring(static_cast<size_t>(length), s.passwordChar);
    }
    return s.text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

HFONT FontOf(const EditState& s) {
    return s.font ? s.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// A device context of the control with its font selected, for measuring.
class MeasureDc {
public:
    explicit MeasureDc(const EditState& s) : m_hwnd(s.hwnd), m_dc(GetDC(s.hwnd)) {
        if (m_dc) {
            m_old = SelectObject(m_dc, FontOf(s));
        }
    }
    ~MeasureDc() {
        if (m_dc) {
            SelectObject(m_dc, m_old);
            ReleaseDC(m_hwnd, m_dc);
        }
    }
    MeasureDc(const MeasureDc&) = delete;
    MeasureDc& operator=(const MeasureDc&) = delete;
    HDC dc() const { return m_dc; }

private:
    HWND m_hwnd;
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

int LineHeight(HDC dc) {
    TEXTMETRICW tm{};
    if (dc && GetTextMetricsW(dc, &tm) && tm.tmHeight > 0) {
        return tm.tmHeight;
    }
    // A positive fallback for when there is no device context or no metrics; line positions and
    // page sizes are computed from this height.
    return 16;
}

// The x offset of each character boundary of a shown line: result[i] is the width of the first i
// characters.
std::vector<int> Boundaries(HDC dc, const std::wstring& shown) {
    // One entry more than there are characters, starting at 0, so back() is valid even for an
    // empty line and equals the full width. Three characters of 8 pixels give {0, 8, 16, 24}.
    // Without a device context all the offsets stay 0.
    std::vector<int> x(shown.size() + 1, 0);
    if (shown.empty() || !dc) {
        return x;
    }
    std::vector<int> dx(shown.size(), 0);
    SIZE size{};
    // With a null fit pointer the maximum width of 0 is ignored, and dx receives the running width
    // after each character. That is why dx[i] belongs to boundary i + 1.
    if (GetTextExtentExPointW(dc, shown.c_str(), static_cast<int>(shown.size()), 0, nullptr, dx.data(),
                              &size)) {
        for (size_t i = 0; i < shown.size(); ++i) {
            x[i + 1] = dx[i];
        }
    } else {
        // Fallback that measures every prefix on its own: slower on long lines, but it yields the
        // same kind of running widths.
        for (size_t i = 0; i < shown.size(); ++i) {
            GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(i + 1), &size);
            x[i + 1] = size.cx;
        }
    }
    return x;
}

// The text area of the client rectangle: the margins off both sides.
RECT FormatRect(HWND hwnd, const EditState& s) {
    RECT r{};
    GetClientRect(hwnd, &r);
    r.left += s.leftMargin;
    // Margins wider than the client area give an empty rectangle and not an inverted one; LinesOf
    // relies on this when it tests the width.
    r.right = std::max(r.left, r.right - s.rightMargin);
    return r;
}

bool CanBreakAfter(wchar_t c) {
    return std::iswspace(static_cast<wint_t>(c)) || c >= 0x2E80;
}

// The lines the control shows: a multi-line control without ES_AUTOHSCROLL also wraps each line at
// the width of its text area, after a blank or an ideograph where it can, else inside the word.
std::vector<Line> LinesOf(const EditState& s, bool multiline) {
    std::vector<Line> hard = HardLines(s, multiline);
    // These controls show the lines just as the text breaks them, so nothing needs to be measured.
    if (!multiline || (StyleOf(s.hwnd) & ES_AUTOHSCROLL)) {
        return hard;
    }
    const RECT area = FormatRect(s.hwnd, s);
    const int width = area.right - area.left;
    // With no width there is nothing to wrap to, for example while the window has no size yet.
    // Wrapping anyway would put each character on a line of its own.
    if (width <= 0) {
        return hard;
    }
    MeasureDc m(s);
    std::vector<Line> lines;
    // Each hard line is measured once, and widths of parts are differences of its boundaries. With
    // 10 pixels a character and a width of 50, "aaa bbb" is 70 wide: end stops at 5, cut goes back
    // to 4, just after the blank, and the lines become {0, 4} and {4, 3}.
    for (const Line& line : hard) {
        const auto x = Boundaries(m.dc(), Shown(s, line.start, line.length));
        int from = 0;
        while (line.length - from > 0 &&
               x[static_cast<size_t>(line.length)] - x[static_cast<size_t>(from)] > width) {
            // At least one character is taken even when it is wider than the area. Without this
            // the loop would make no progress and never end.
            int end = from + 1;
            while (end < line.length &&
                   x[static_cast<size_t>(end) + 1] - x[static_cast<size_t>(from)] <= width) {
                ++end;
            }
            int cut = end;
            while (cut > from + 1 && !CanBreakAfter(s.text[static_cast<size_t>(line.start + cut) - 1])) {
                --cut;
            }
            // The search back found no place to break. With the same widths, "aaaaaaa" takes cut
            // down to 1, and it is put back to 5, which gives lines of 5 and 2 characters.
            if (cut == from + 1 && !CanBreakAfter(s.text[static_cast<size_t>(line.start + cut) - 1])) {
                cut = end;  // one long word: broken where the width ends
            }
            // Blanks after the break stay on the line they end.
            while (cut < line.length &&
                   std::iswspace(static_cast<wint_t>(s.text[static_cast<size_t>(line.start + cut)]))) {
                ++cut;
            }
            lines.push_back(Line{line.start + from, cut - from});
            from = cut;
        }
        lines.push_back(Line{line.start + from, line.length - from});
    }
    return lines;
}

// Where a line's first character starts, before scrolling: aligned as the style asks.
int AlignedStart(HWND hwnd, const RECT& area, int lineWidth) {
    const DWORD style = StyleOf(hwnd);
    const int room = (area.right - area.left) - lineWidth;
    // Text that fills or exceeds the area starts at the left edge whatever the style says, so that
    // scrollX counts from there. For an area from 1 to 101 and a text 40 wide, room is 60: centred
    // text starts at 31, right-aligned text at 61.
    if (room <= 0 || (style & ES_MULTILINE)) {
        return area.left;
    }
    if (style & ES_CENTER) {
        return area.left + room / 2;
    }
    if (style & ES_RIGHT) {
        return area.left + room;
    }
    return area.left;
}

// The layout at one moment. It holds no link to the state, so it must be measured again after the
// text, font, size, style or margins change.
struct Geometry {
    std::vector<Line> lines;
    int lineHeight = 16;
    int top = 0;  // y of the first visible line
    RECT area{};
};

// The device context must already have the control's font selected, as MeasureDc and Paint see to,
// because the line height is read from it.
Geometry Measure(HWND hwnd, const EditState& s, HDC dc) {
    Geometry g;
    g.lines = LinesOf(s, Multiline(hwnd));
    g.lineHeight = LineHeight(dc);
    g.area = FormatRect(hwnd, s);
    if (Multiline(hwnd)) {
        g.top = g.area.top;
    } else {
        // A single line sits in the middle of the control's height.
        g.top = g.area.top + std::max(0, ((g.area.bottom - g.area.top) - g.lineHeight) / 2);
    }
    return g;
}

// Client coordinates of the caret position of a character index.
POINT PosOfChar(HWND hwnd, const EditState& s, HDC dc, const Geometry& g, int index) {
    const int li = LineOfChar(g.lines, index);
    const Line& line = g.lines[static_cast<size_t>(li)];
    const std::wstring shown = Shown(s, line.start, line.length);
    const auto x = Boundaries(dc, shown);
    // An index between CR and LF is held at the end of the line, so the caret never stands beyond
    // the shown text.
    const int within = std::clamp(index - line.start, 0, line.length);
    const int start = AlignedStart(hwnd, g.area, x.back());
    return POINT{start + x[static_cast<size_t>(within)] - s.scrollX,
                 g.top + (li - s.firstLine) * g.lineHeight};
}

// The character boundary nearest to a client point.
int CharFromPoint(HWND hwnd, const EditState& s, HDC dc, const Geometry& g, POINT pt) {
    int li = s.firstLine + (pt.y - g.top) / std::max(1, g.lineHeight);
    // Handled apart because integer division rounds towards zero: 3 pixels above the top, -3 / 16
    // would be 0 and name the first visible line. Taking the line before it lets a drag above the
    // text scroll upwards, as MoveCaret then brings that line into view.
    if (pt.y < g.top) {
        li = s.firstLine - 1;
    }
    li = std::clamp(li, 0, static_cast<int>(g.lines.size()) - 1);
    const Line& line = g.lines[static_cast<size_t>(li)];
    const std::wstring shown = Shown(s, line.start, line.length);
    const auto x = Boundaries(dc, shown);
    // Undoes what PosOfChar does: adds the scroll and takes off the aligned start, which leaves a
    // distance from the line's first character.
    const int px = pt.x + s.scrollX - AlignedStart(hwnd, g.area, x.back());
    int best = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        // The strict comparison gives a tie to the left boundary. With boundaries 0, 10 and 20, a
        // px of 5 picks index 0 and a px of 6 picks index 1.
        if (std::abs(x[i] - px) < std::abs(x[static_cast<size_t>(best)] - px)) {
            best = static_cast<int>(i);
        }
    }
    return line.start + best;
}

// Word classes for word moves and double-click selection: blanks, punctuation and word characters.
int CharClass(wchar_t c) {
    if (std::iswspace(static_cast<wint_t>(c))) {
        return 0;
    }
    if (std::iswalnum(static_cast<wint_t>(c)) || c == L'_' || c >= 0x2E80) {
        return 2;
    }
    return 1;
}

// Skips the run under pos and then the blanks after it, landing on the start of the next run. In
// "foo, bar" the stops from 0 are 3, the comma, then 5, the "b", then 8, the end. Starting on a
// blank skips just the blanks.
int WordRight(const EditState& s, int pos) {
    const int n = Len(s);
    if (pos >= n) {
        return n;
    }
    const int cls = CharClass(s.text[static_cast<size_t>(pos)]);
    while (pos < n && cls != 0 && CharClass(s.text[static_cast<size_t>(pos)]) == cls) {
        ++pos;
    }
    while (pos < n && CharClass(s.text[static_cast<size_t>(pos)]) == 0) {
        ++pos;
    }
    return pos;
}

// The mirror of WordRight: first the blanks before pos, then the run before them. In "foo, bar"
// the stops from 8 are 5, 3 and 0.
int WordLeft(const EditState& s, int pos) {
    while (pos > 0 && CharClass(s.text[static_cast<size_t>(pos) - 1]) == 0) {
        --pos;
    }
    if (pos == 0) {
        return 0;
    }
    const int cls = CharClass(s.text[static_cast<size_t>(pos) - 1]);
    while (pos > 0 && CharClass(s.text[static_cast<size_t>(pos) - 1]) == cls) {
        --pos;
    }
    return pos;
}

// One step left or right, over a CR LF pair as one.
int StepLeft(const EditState& s, int pos) {
    if (pos <= 0) {
        return 0;
    }
    // Without this the caret could stop between CR and LF, and a backspace there would leave half
    // a line break in the text.
    if (pos >= 2 && s.text[static_cast<size_t>(pos) - 1] == L'\n' &&
        s.text[static_cast<size_t>(pos) - 2] == L'\r') {
        return pos - 2;
    }
    return pos - 1;
}

int StepRight(const EditState& s, int pos) {
    const int n = Len(s);
    if (pos >= n) {
        return n;
    }
    if (pos + 1 < n && s.text[static_cast<size_t>(pos)] == L'\r' &&
        s.text[static_cast<size_t>(pos) + 1] == L'\n') {
        return pos + 2;
    }
    return pos + 1;
}

// The message is sent, not posted, so the receiver's handler runs before this returns and may
// destroy the control. After a call the caller must check IsWindow, or look the state up again,
// before it touches the record.
void Notify(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (!parent) {
        parent = GetWindow(hwnd, GW_OWNER);
    }
    if (parent) {
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
                     reinterpret_cast<LPARAM>(hwnd));
    }
}

// The window manager's own copy of the text answers other threads and GetWindowText from afar.
void SyncWindowText(const EditState& s) {
    // Goes straight to DefWindowProcW. Setting the text through the window would send WM_SETTEXT
    // to EditProc, whose handler ends up here again.
    DefWindowProcW(s.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
}

// Adjusts firstLine and scrollX by as little as needed vertically and by a wider step
// horizontally. It does not repaint or move the system caret; callers follow with
// UpdatePlatformCaret and Redraw, in that order after this, since both use the new scroll values.
void ScrollCaretIntoView(EditState& s) {
    const HWND hwnd = s.hwnd;
    MeasureDc m(s);
    const Geometry g = Measure(hwnd, s, m.dc());
    if (Multiline(hwnd)) {
        const int li = LineOfChar(g.lines, s.caret);
        const int visible = std::max(1, (g.area.bottom - g.area.top) / std::max(1, g.lineHeight));
        if (li < s.firstLine) {
            s.firstLine = li;
        } else if (li >= s.firstLine + visible) {
            s.firstLine = li - visible + 1;
        }
    }
    if (Multiline(hwnd) && !(StyleOf(hwnd) & ES_AUTOHSCROLL)) {
        s.scrollX = 0;  // wrapped lines always fit across
        return;
    }
    const Line& line = g.lines[static_cast<size_t>(LineOfChar(g.lines, s.caret))];
    const auto x = Boundaries(m.dc(), Shown(s, line.start, line.length));
    const int width = g.area.right - g.area.left;
    const int caretX = x[static_cast<size_t>(std::clamp(s.caret - line.start, 0, line.length))];
    if (!Multiline(hwnd) && x.back() <= width) {
        s.scrollX = 0;  // everything fits: nothing to scroll
        return;
    }
    // A quarter of the width more than needed, so typing at the end does not scroll on every key.
    const int jump = std::max(1, width / 4);
    if (caretX - s.scrollX < 0) {
        s.scrollX = std::max(0, caretX - jump);
    } else if (caretX - s.scrollX > width - 1) {
        // For a width of 100, scrollX 0 and a caret at 120, jump is 25 and the scroll becomes 46,
        // which puts the caret at pixel 74.
        s.scrollX = caretX - width + 1 + jump;
    }
    if (!Multiline(hwnd)) {
        // Bounds the scroll by the text's width, which also pulls the text back after characters
        // are deleted. A text 300 wide in a width of 100 scrolls to 201 at most, leaving the end
        // of the text, and the caret there, in pixel column 99.
        s.scrollX = std::clamp(s.scrollX, 0, std::max(0, x.back() - width + 1));
    }
}

void Redraw(EditState& s) {
    // The caret is shown at once after a change, even if the blinking had just hidden it, so that
    // it can be followed while it moves.
    s.caretOn = true;
    InvalidateRect(s.hwnd, nullptr, FALSE);
}

void UpdatePlatformCaret(EditState& s) {
    // Another window may own the caret while this control is without focus, so its position is
    // left alone then.
    if (!s.focused) {
        return;
    }
    MeasureDc m(s);
    const Geometry g = Measure(s.hwnd, s, m.dc());
    const POINT p = PosOfChar(s.hwnd, s, m.dc(), g, s.caret);
    SetCaretPos(p.x, p.y);
}

// The path for moves by key and mouse. The position is clamped, so callers may pass any index.
// With extend the anchor stays and the selection grows or shrinks; without it the selection
// collapses to the caret.
void MoveCaret(EditState& s, int pos, bool extend) {
    s.typing = false;
    s.caret = std::clamp(pos, 0, Len(s));
    if (!extend) {
        s.anchor = s.caret;
    }
    ScrollCaretIntoView(s);
    UpdatePlatformCaret(s);
    Redraw(s);
}

// Unlike MoveCaret this does not scroll. A program that sets the selection asks for that
// separately with EM_SCROLLCARET.
void SetSelection(EditState& s, int anchor, int caret) {
    s.typing = false;
    s.anchor = std::clamp(anchor, 0, Len(s));
    s.caret = std::clamp(caret, 0, Len(s));
    UpdatePlatformCaret(s);
    Redraw(s);
}

// Must run before the text and selection are altered, as it takes a copy of both as they are now.
void RememberForUndo(EditState& s) {
    s.undoText = s.text;
    s.undoAnchor = s.anchor;
    s.undoCaret = s.caret;
    s.canUndo = true;
}

// After a change of the text: caret into view, repaint, the window manager's copy, then the
// notifications. The record may be gone after them (a handler may destroy the control).
void TextChanged(EditState& s, bool notify) {
    // Copied out at the start, because after the first notification the record may be deleted;
    // from there on this function uses just the handle.
    const HWND hwnd = s.hwnd;
    s.modified = true;
    SyncWindowText(s);
    ScrollCaretIntoView(s);
    UpdatePlatformCaret(s);
    Redraw(s);
    if (!notify) {
        return;
    }
    Notify(hwnd, EN_UPDATE);
    if (IsWindow(hwnd)) {
        Notify(hwnd, EN_CHANGE);
    }
}

enum class Origin { Typed, Pasted, Program };

// Replaces the selection with text; the limit cuts what does not fit (EN_MAXTEXT). False when
// nothing changed.
bool ReplaceSelection(EditState& s, std::wstring insert, bool undoable, Origin origin) {
    // The one way by which typing, pasting, deleting and EM_REPLACESEL change the text. It sends
    // notifications before it returns, even on some paths that return false, so callers must not
    // use the state afterwards without looking it up again.
    const HWND hwnd = s.hwnd;
    const DWORD style = StyleOf(hwnd);
    if (origin != Origin::Program && !Multiline(hwnd)) {
        // A single line takes a pasted or typed text up to its first line break.
        const size_t cut = insert.find_first_of(L"\r\n");
        if (cut != std::wstring::npos) {
            insert.resize(cut);
        }
    }
    if (origin != Origin::Program) {
        if (style & ES_UPPERCASE) {
            std::transform(insert.begin(), insert.end(), insert.begin(), [](wchar_t c) {
                return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
            });
        } else if (style & ES_LOWERCASE) {
            std::transform(insert.begin(), insert.end(), insert.begin(), [](wchar_t c) {
                return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
            });
        }
    }
    // The selection is replaced, so its characters count as free room: with a limit of 10, a text
    // of 9 and 3 selected, 4 characters fit.
    const int selStart = SelMin(s);
    const int selLength = SelMax(s) - selStart;
    // Signed and wide, since a text set by the program may exceed the limit. A limit of 5 and a
    // text of 8 give -3; compared as an unsigned size that would look like plenty of room.
    const long long room = static_cast<long long>(s.limit) - (Len(s) - selLength);
    bool hitLimit = false;
    if (static_cast<long long>(insert.size()) > room) {
        hitLimit = true;
        insert.resize(static_cast<size_t>(std::max(0LL, room)));
    }
    if (insert.empty() && selLength == 0) {
        if (hitLimit) {
            Notify(hwnd, EN_MAXTEXT);
        }
        return false;
    }
    // Only a single character typed with nothing selected can join the current undo step. Typing
    // over a selection removes text too and so starts a step of its own.
    const bool typed = origin == Origin::Typed && selLength == 0 && insert.size() == 1;
    // Typing "abc" after "x" saves "x" at the "a"; "b" and "c" find typing set and leave the saved
    // text alone. One undo then brings back "x", and a second one brings back "xabc".
    if (undoable && !(typed && s.typing)) {
        RememberForUndo(s);
    } else if (!undoable) {
        s.canUndo = false;  // an undo would bring back a text from before this change
    }
    s.text.replace(static_cast<size_t>(selStart), static_cast<size_t>(selLength), insert);
    s.anchor = s.caret = selStart + static_cast<int>(insert.size());
    s.typing = typed;
    // The state is brought up to date without notifications, so that EN_MAXTEXT can go out before
    // EN_UPDATE and EN_CHANGE, and the receiver already finds the new text.
    TextChanged(s, false);
    if (hitLimit) {
        Notify(hwnd, EN_MAXTEXT);
        if (!IsWindow(hwnd)) {
            return true;
        }
    }
    Notify(hwnd, EN_UPDATE);
    if (IsWindow(hwnd)) {
        Notify(hwnd, EN_CHANGE);
    }
    return true;
}

bool DeleteRange(EditState& s, int from, int to) {
    if (from == to) {
        return false;
    }
    // Deletion is replacing a selection with nothing: the range becomes the selection first, which
    // also makes it the selection that an undo restores. The two ends may come in either order.
    s.typing = false;
    s.anchor = std::min(from, to);
    s.caret = std::max(from, to);
    return ReplaceSelection(s, std::wstring(), true, Origin::Program);
}

std::wstring SelectedText(const EditState& s) {
    return s.text.substr(static_cast<size_t>(SelMin(s)), static_cast<size_t>(SelMax(s) - SelMin(s)));
}

bool CopyToClipboard(EditState& s) {
    // A password never leaves the control.
    if (s.passwordChar || SelMin(s) == SelMax(s)) {
        return false;
    }
    if (!OpenClipboard(s.hwnd)) {
        return false;
    }
    EmptyClipboard();
    const std::wstring text = SelectedText(s);
    // One character more than the text; the block is filled with zeros, so the terminator is
    // already in place after the copy.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (text.size() + 1) * sizeof(wchar_t));
    bool ok = false;
    if (block) {
        auto* p = static_cast<wchar_t*>(GlobalLock(block));
        std::copy(text.begin(), text.end(), p);
        GlobalUnlock(block);
        ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        // Once SetClipboardData succeeds the system owns the block and it must not be freed here.
        // After a failure it is still ours.
        if (!ok) {
            GlobalFree(block);
        }
    }
    CloseClipboard();
    return ok;
}

void Paste(EditState& s) {
    if (ReadOnly(s.hwnd) || !OpenClipboard(s.hwnd)) {
        return;
    }
    std::wstring text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(block))) {
            // The block's size bounds the search for the terminator, so data without one is not
            // read past its end.
            const size_t max = GlobalSize(block) / sizeof(wchar_t);
            size_t n = 0;
            while (n < max && p[n]) {
                ++n;
            }
            text.assign(p, n);
            GlobalUnlock(block);
        }
    }
    // Closed before the text is inserted, because the insertion notifies the parent, whose handler
    // may want to open the clipboard itself.
    CloseClipboard();
    if (!text.empty()) {
        s.typing = false;
        ReplaceSelection(s, text, true, Origin::Pasted);
    }
}

void Cut(EditState& s) {
    // Nothing is deleted unless the copy succeeded, so a busy clipboard does not lose the selected
    // text. A password control cannot cut for the same reason.
    if (ReadOnly(s.hwnd) || !CopyToClipboard(s)) {
        return;
    }
    DeleteRange(s, s.anchor, s.caret);
}

bool Undo(EditState& s) {
    if (!s.canUndo) {
        return false;
    }
    // The current text becomes the saved one and canUndo stays set, which is what makes the next
    // undo a redo.
    std::swap(s.text, s.undoText);
    std::swap(s.anchor, s.undoAnchor);
    std::swap(s.caret, s.undoCaret);
    s.anchor = std::clamp(s.anchor, 0, Len(s));
    s.caret = std::clamp(s.caret, 0, Len(s));
    s.typing = false;
    TextChanged(s, true);
    return true;
}

// Ctrl with a letter arrives here as a control character. The copying and selecting ones come
// before the read-only check, so they work in a read-only control as well; Paste and Cut check for
// themselves.
void OnChar(EditState& s, wchar_t ch) {
    const HWND hwnd = s.hwnd;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (ch) {
        case 0x01:  // Ctrl+A
            SetSelection(s, 0, Len(s));
            return;
        case 0x03:  // Ctrl+C
            CopyToClipboard(s);
            return;
        case 0x16:  // Ctrl+V
            Paste(s);
            return;
        case 0x18:  // Ctrl+X
            Cut(s);
            return;
        case 0x1A:  // Ctrl+Z
            if (!ReadOnly(s.hwnd)) {
                Undo(s);
            }
            return;
        default:
            break;
    }
    if (ReadOnly(hwnd)) {
        return;
    }
    if (ch == L'\b' || ch == 0x7F) {
        if (SelMin(s) != SelMax(s)) {
            s.typing = false;
            DeleteRange(s, s.anchor, s.caret);
        } else if (ctrl || ch == 0x7F) {
            // Ctrl with Backspace deletes back to the start of the word: at the end of "foo bar"
            // the range is 4 to 7 and "foo " remains.
            DeleteRange(s, WordLeft(s, s.caret), s.caret);
        } else {
            DeleteRange(s, StepLeft(s, s.caret), s.caret);
        }
        return;
    }
    if (ch == L'\r' || ch == L'\n') {
        if (Multiline(hwnd)) {
            s.typing = false;
            // A line break is inserted as the pair CR LF, which the step functions treat as one.
            // Typing is cleared first, so each new line begins a separate undo step.
            ReplaceSelection(s, L"\r\n", true, Origin::Program);
        }
        return;
    }
    if (ch == L'\t') {
        if (Multiline(hwnd)) {
            ReplaceSelection(s, L"\t", true, Origin::Typed);
        }
        return;
    }
    if (ch < 0x20) {
        return;
    }
    // The digit filter acts on typed characters here; Paste goes to ReplaceSelection directly and
    // does not pass it.
    if ((StyleOf(hwnd) & ES_NUMBER) && !(ch >= L'0' && ch <= L'9')) {
        return;
    }
    ReplaceSelection(s, std::wstring(1, ch), true, Origin::Typed);
}

void VerticalMove(EditState& s, int lines, bool extend) {
    MeasureDc m(s);
    const Geometry g = Measure(s.hwnd, s, m.dc());
    POINT p = PosOfChar(s.hwnd, s, m.dc(), g, s.caret);
    p.y += lines * g.lineHeight + g.lineHeight / 2;
    const int li = LineOfChar(g.lines, s.caret) + lines;
    // Moving above the first line goes to the start of the text, and moving below the last line
    // goes to its end.
    if (li < 0) {
        MoveCaret(s, 0, extend);
        return;
    }
    if (li >= static_cast<int>(g.lines.size())) {
        MoveCaret(s, Len(s), extend);
        return;
    }
    // Measured on the wanted line, whatever is scrolled into view.
    EditState probe = s;
    // A copy of the state with no vertical scroll, so that line li sits exactly li line heights
    // below the top. The horizontal scroll is kept, because p.x was computed with it and
    // CharFromPoint adds it back. Half a line height more aims at the middle of the line, away
    // from its edges.
    probe.firstLine = 0;
    const Geometry pg = Measure(s.hwnd, probe, m.dc());
    POINT at{p.x, pg.top + li * pg.lineHeight + pg.lineHeight / 2};
    MoveCaret(s, CharFromPoint(s.hwnd, probe, m.dc(), pg, at), extend);
}

void OnKeyDown(EditState& s, int vk) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool multi = Multiline(s.hwnd);
    const bool hasSel = SelMin(s) != SelMax(s);
    switch (vk) {
        case VK_LEFT:
            // Without Shift or Ctrl an arrow key first collapses a selection to its end on that
            // side and does not step further. With "bcd" selected in "abcde", Left goes to 1 and
            // Right to 4.
            if (hasSel && !shift && !ctrl) {
                MoveCaret(s, SelMin(s), false);
            } else {
                MoveCaret(s, ctrl ? WordLeft(s, s.caret) : StepLeft(s, s.caret), shift);
            }
            break;
        case VK_RIGHT:
            if (hasSel && !shift && !ctrl) {
                MoveCaret(s, SelMax(s), false);
            } else {
                MoveCaret(s, ctrl ? WordRight(s, s.caret) : StepRight(s, s.caret), shift);
            }
            break;
        case VK_UP:
            if (multi) {
                VerticalMove(s, -1, shift);
            } else {
                // In a single line the vertical arrows move by one character, like Left and Right.
                MoveCaret(s, StepLeft(s, s.caret), shift);
            }
            break;
        case VK_DOWN:
            if (multi) {
                VerticalMove(s, 1, shift);
            } else {
                MoveCaret(s, StepRight(s, s.caret), shift);
            }
            break;
        case VK_PRIOR:
        case VK_NEXT:
            if (multi) {
                MeasureDc m(s);
                const Geometry g = Measure(s.hwnd, s, m.dc());
                const int page = std::max(1, (g.area.bottom - g.area.top) / std::max(1, g.lineHeight));
                VerticalMove(s, vk == VK_PRIOR ? -page : page, shift);
            }
            break;
        case VK_HOME: {
            const auto lines = LinesOf(s, multi);
            // The lines are the shown ones, so in a wrapping control Home goes to the start of the
            // wrapped row, and with Ctrl to the start of the text.
            MoveCaret(s, ctrl ? 0 : lines[static_cast<size_t>(LineOfChar(lines, s.caret))].start, shift);
            break;
        }
        case VK_END: {
            const auto lines = LinesOf(s, multi);
            const Line& line = lines[static_cast<size_t>(LineOfChar(lines, s.caret))];
            MoveCaret(s, ctrl ? Len(s) : line.start + line.length, shift);
            break;
        }
        case VK_DELETE:
            // Shift with Delete cuts, and Cut makes its own read-only check. Otherwise a selection
            // goes first, then the rest of the word with Ctrl, else one step, which takes a CR LF
            // whole.
            if (shift) {
                Cut(s);
            } else if (!ReadOnly(s.hwnd)) {
                if (hasSel) {
                    DeleteRange(s, s.anchor, s.caret);
                } else {
                    DeleteRange(s, s.caret, ctrl ? WordRight(s, s.caret) : StepRight(s, s.caret));
                }
            }
            break;
        case VK_INSERT:
            if (ctrl) {
                CopyToClipboard(s);
            } else if (shift) {
                Paste(s);
            }
            break;
        default:
            break;
    }
}

void StartBlinking(EditState& s) {
    s.caretOn = true;
    // Setting a timer with an id that is already running on the window restarts it, so gaining
    // focus again does not add a second one.
    SetTimer(s.hwnd, kEditCaretTimerId, GetCaretBlinkTime(), nullptr);
}

void Paint(EditState& s) {
    const HWND hwnd = s.hwnd;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) {
        EndPaint(hwnd, &ps);
        return;
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    const bool staticLook = ReadOnly(hwnd) || !enabled;
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(staticLook ? COLOR_BTNFACE : COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
    HWND parent = GetParent(hwnd);
    HBRUSH brush = nullptr;
    if (parent) {
        brush = reinterpret_cast<HBRUSH>(
            SendMessageW(parent, staticLook ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                         reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    }
    if (!IsWindow(hwnd)) {
        return;
    }
    if (brush) {
        FillRect(dc, &client, brush);
    } else {
        HBRUSH own = CreateSolidBrush(GetBkColor(dc));
        FillRect(dc, &client, own);
        DeleteObject(own);
    }
    const COLORREF textColor = GetTextColor(dc);
    // Selected before measuring, since Measure and the boundaries read their widths and heights
    // from this same device context.
    HGDIOBJ oldFont = SelectObject(dc, FontOf(s));
    SetBkMode(dc, TRANSPARENT);
    const Geometry g = Measure(hwnd, s, dc);
    // Saved after the font is selected, so that RestoreDC lifts the clipping and the colours while
    // the old font is put back separately.
    const int saved = SaveDC(dc);
    // Cuts off scrolled text at the margins. Vertically the whole client area stays open, so a
    // partly visible last line is drawn.
    IntersectClipRect(dc, g.area.left, client.top, g.area.right, client.bottom);

    if (s.text.empty() && !s.cue.empty() && (!s.focused || s.cueWhenFocused)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        const auto x = Boundaries(dc, s.cue);
        TextOutW(dc, AlignedStart(hwnd, g.area, x.back()), g.top, s.cue.c_str(),
                 static_cast<int>(s.cue.size()));
    } else {
        const bool showSel = SelMin(s) != SelMax(s) && (s.focused || (StyleOf(hwnd) & ES_NOHIDESEL));
        for (size_t li = static_cast<size_t>(s.firstLine); li < g.lines.size(); ++li) {
            const int y = g.top + (static_cast<int>(li) - s.firstLine) * g.lineHeight;
            if (y >= client.bottom) {
                break;
            }
            const Line& line = g.lines[li];
            const std::wstring shown = Shown(s, line.start, line.length);
            const auto x = Boundaries(dc, shown);
            const int x0 = AlignedStart(hwnd, g.area, x.back()) - s.scrollX;
            SetTextColor(dc, textColor);
            TextOutW(dc, x0, y, shown.c_str(), static_cast<int>(shown.size()));
            if (!showSel) {
                continue;
            }
            // Maps the selection onto this line. For "abc\r\nde" with 1 to 6 selected, the first
            // line gets 1 to 3 and the second 0 to 1; a line outside the selection ends with from
            // equal to to and is skipped.
            const int from = std::clamp(SelMin(s) - line.start, 0, line.length);
            const int to = std::clamp(SelMax(s) - line.start, 0, line.length);
            if (from >= to) {
                continue;
            }
            // The line was already drawn in normal colours; the selected part is now painted over
            // it. Its edges come from the boundaries of the whole line, so the characters keep
            // their places.
            RECT band{x0 + x[static_cast<size_t>(from)], y, x0 + x[static_cast<size_t>(to)],
                      y + g.lineHeight};
            HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &band, highlight);
            DeleteObject(highlight);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOutW(dc, band.left, y, shown.c_str() + from, to - from);
        }
    }
    // Drawn as part of the painting, last, so that neither text nor highlight covers it. OnTimer
    // flips caretOn to make it blink.
    if (s.focused && s.caretOn) {
        const POINT p = PosOfChar(hwnd, s, dc, g, s.caret);
        RECT bar{p.x, p.y, p.x + 1, p.y + g.lineHeight};
        HBRUSH caretBrush = CreateSolidBrush(textColor);
        FillRect(dc, &bar, caretBrush);
        DeleteObject(caretBrush);
    }
    RestoreDC(dc, saved);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// Returns the lines really moved, which can be fewer than asked: from firstLine 2, a request for
// -5 stops at 0 and returns -2. The last line may scroll up to the top but not beyond. Callers
// must have checked that the control is multi-line.
LRESULT LineScroll(EditState& s, int lines) {
    const int count = static_cast<int>(LinesOf(s, true).size());
    const int before = s.firstLine;
    s.firstLine = std::clamp(s.firstLine + lines, 0, std::max(0, count - 1));
    if (s.firstLine != before) {
        UpdatePlatformCaret(s);
        Redraw(s);
    }
    return s.firstLine - before;
}

// One message to the control: its window, parameters and whether the control is multi-line.
struct TEditMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool multi;
};

LRESULT PassOn(const TEditMessage& m) {
    return DefWindowProcW(m.hwnd, m.msg, m.wParam, m.lParam);
}

// Text.

LRESULT OnSetText(EditState& s, const TEditMessage& m) {
    const auto* text = reinterpret_cast<LPCWSTR>(m.lParam);
    // The limit applies to the user's input only, as on Windows.
    s.text = text ? text : L"";
    s.anchor = s.caret = 0;
    s.scrollX = 0;
    s.firstLine = 0;
    s.canUndo = false;
    s.typing = false;
    // A multi-line control sends no EN_UPDATE or EN_CHANGE for WM_SETTEXT, as on Windows.
    TextChanged(s, !m.multi);
    // A notification handler may have destroyed the control.
    if (IsWindow(m.hwnd)) {
        // TextChanged has set modified, but text set by the program does not count as a user's
        // change. The record is fetched again because s may no longer be valid here.
        if (EditState* again = StateOf(m.hwnd)) {
            again->modified = false;
        }
    }
    return TRUE;
}

LRESULT OnGetText(EditState& s, const TEditMessage& m) {
    auto* buffer = reinterpret_cast<LPWSTR>(m.lParam);
    const int max = static_cast<int>(m.wParam);
    if (!buffer || max <= 0) {
        return 0;
    }
    // Leaves room for the terminator and returns the count without it: "hello" into a buffer of 4
    // gives "hel" and returns 3.
    const int n = std::min(Len(s), max - 1);
    std::copy_n(s.text.c_str(), n, buffer);
    buffer[n] = 0;
    return n;
}

LRESULT OnGetTextLength(EditState& s, const TEditMessage&) {
    return Len(s);
}

// Window state, painting and focus.

LRESULT OnSetFont(EditState& s, const TEditMessage& m) {
    s.font = reinterpret_cast<HFONT>(m.wParam);
    ScrollCaretIntoView(s);
    UpdatePlatformCaret(s);
    if (LOWORD(m.lParam)) {
        Redraw(s);
    }
    return 0;
}

LRESULT OnGetFont(EditState& s, const TEditMessage&) {
    return reinterpret_cast<LRESULT>(s.font);
}

LRESULT OnCreate(EditState&, const TEditMessage&) {
    return 0;
}

LRESULT OnEraseBackground(EditState&, const TEditMessage&) {
    return 1;  // the paint covers everything
}

LRESULT OnPaint(EditState& s, const TEditMessage&) {
    Paint(s);
    return 0;
}

LRESULT OnSize(EditState& s, const TEditMessage&) {
    // The width decides where lines wrap and the height how many are visible, so the scroll
    // position is worked out anew before the repaint.
    ScrollCaretIntoView(s);
    UpdatePlatformCaret(s);
    Redraw(s);
    return 0;
}

LRESULT OnLookChanged(EditState& s, const TEditMessage& m) {
    Redraw(s);
    return PassOn(m);
}

LRESULT OnGetDlgCode(EditState&, const TEditMessage& m) {
    // A multi-line control asks a dialog for all keys, so that Enter and Tab reach it as text. A
    // single line leaves those to the dialog.
    return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (m.multi ? DLGC_WANTALLKEYS : 0);
}

LRESULT OnSetFocus(EditState& s, const TEditMessage& m) {
    // Set first, as UpdatePlatformCaret does nothing without focus. The caret must also exist
    // before it is placed and shown, and the notification comes last, since its handler may
    // destroy the control.
    s.focused = true;
    MeasureDc dc(s);
    CreateCaret(m.hwnd, nullptr, 1, LineHeight(dc.dc()));
    UpdatePlatformCaret(s);
    ShowCaret(m.hwnd);
    StartBlinking(s);
    Redraw(s);
    Notify(m.hwnd, EN_SETFOCUS);
    return 0;
}

LRESULT OnKillFocus(EditState& s, const TEditMessage& m) {
    s.focused = false;
    s.mouseSelecting = false;
    KillTimer(m.hwnd, kEditCaretTimerId);
    HideCaret(m.hwnd);
    DestroyCaret();
    Redraw(s);
    Notify(m.hwnd, EN_KILLFOCUS);
    return 0;
}

LRESULT OnTimer(EditState& s, const TEditMessage& m) {
    if (m.wParam != kEditCaretTimerId) {
        return PassOn(m);
    }
    s.caretOn = !s.caretOn;
    // Invalidates directly: Redraw would set caretOn back to true and the caret would never blink
    // off.
    InvalidateRect(m.hwnd, nullptr, FALSE);
    return 0;
}

// The mouse.

POINT PointOf(LPARAM lParam) {
    // The halves are signed. While the mouse is captured it may be left of or above the control,
    // and 0xFFFB must then read as -5, not 65531.
    return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

// A double click takes the run of characters of one kind around the point.
void SelectWordAt(EditState& s, int pos) {
    // In "foo bar" a double click at 5 finds "b" and "a" of one class, so left goes back to 4 and
    // right runs on to 7. At 4 the character before is a blank, so the word already starts there.
    const int left = pos > 0 && CharClass(s.text[static_cast<size_t>(pos) - 1]) ==
                                    CharClass(pos < Len(s) ? s.text[static_cast<size_t>(pos)] : L' ')
                         ? WordLeft(s, pos)
                         : pos;
    int right = pos;
    if (pos < Len(s)) {
        const int cls = CharClass(s.text[static_cast<size_t>(pos)]);
        while (right < Len(s) && CharClass(s.text[static_cast<size_t>(right)]) == cls) {
            ++right;
        }
    }
    SetSelection(s, std::min(left, pos), right);
}

LRESULT OnLButtonDown(EditState& s, const TEditMessage& m) {
    if (GetFocus() != m.hwnd) {
        SetFocus(m.hwnd);
        // Moving the focus sends notifications, and their handlers may have destroyed the control
        // along with s.
        if (!IsWindow(m.hwnd)) {
            return 0;
        }
    }
    MeasureDc dc(s);
    const Geometry g = Measure(m.hwnd, s, dc.dc());
    const int pos = CharFromPoint(m.hwnd, s, dc.dc(), g, PointOf(m.lParam));
    if (m.msg == WM_LBUTTONDBLCLK) {
        // A double click selects and returns without capturing the mouse, so moving on does not
        // drag that selection.
        SelectWordAt(s, pos);
        return 0;
    }
    MoveCaret(s, pos, (m.wParam & MK_SHIFT) != 0);
    s.mouseSelecting = true;
    SetCapture(m.hwnd);
    return 0;
}

LRESULT OnMouseMove(EditState& s, const TEditMessage& m) {
    if (!s.trackingLeave) {
        // Hot tracking, as current systems' controls do: the control hears when the mouse goes.
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m.hwnd;
        s.trackingLeave = TrackMouseEvent(&track) != FALSE;
    }
    // Both are checked, so a move after the capture went to another window no longer changes the
    // selection. The anchor stays where the button went down.
    if (s.mouseSelecting && GetCapture() == m.hwnd) {
        MeasureDc dc(s);
        const Geometry g = Measure(m.hwnd, s, dc.dc());
        MoveCaret(s, CharFromPoint(m.hwnd, s, dc.dc(), g, PointOf(m.lParam)), true);
    }
    return 0;
}

LRESULT OnLButtonUp(EditState& s, const TEditMessage& m) {
    if (s.mouseSelecting) {
        // Cleared before the release, because losing the capture sends WM_CAPTURECHANGED back to
        // this control.
        s.mouseSelecting = false;
        if (GetCapture() == m.hwnd) {
            ReleaseCapture();
        }
    }
    return 0;
}

LRESULT OnCaptureChanged(EditState& s, const TEditMessage&) {
    s.mouseSelecting = false;
    return 0;
}

LRESULT OnMouseLeave(EditState& s, const TEditMessage&) {
    s.trackingLeave = false;
    return 0;
}

// Keys and the clipboard.

LRESULT OnKeyDownMessage(EditState& s, const TEditMessage& m) {
    OnKeyDown(s, static_cast<int>(m.wParam));
    return 0;
}

LRESULT OnCharMessage(EditState& s, const TEditMessage& m) {
    OnChar(s, static_cast<wchar_t>(m.wParam));
    return 0;
}

LRESULT OnCut(EditState& s, const TEditMessage&) {
    Cut(s);
    return 0;
}

LRESULT OnCopy(EditState& s, const TEditMessage&) {
    CopyToClipboard(s);
    return 0;
}

LRESULT OnPaste(EditState& s, const TEditMessage&) {
    Paste(s);
    return 0;
}

LRESULT OnClear(EditState& s, const TEditMessage& m) {
    if (!ReadOnly(m.hwnd)) {
        DeleteRange(s, s.anchor, s.caret);
    }
    return 0;
}

// Undo, selection and the edit's settings.

LRESULT OnUndo(EditState& s, const TEditMessage&) {
    return Undo(s) ? TRUE : FALSE;
}

LRESULT OnCanUndo(EditState& s, const TEditMessage&) {
    return s.canUndo ? TRUE : FALSE;
}

LRESULT OnEmptyUndoBuffer(EditState& s, const TEditMessage&) {
    s.canUndo = false;
    s.typing = false;
    return 0;
}

LRESULT OnGetSel(EditState& s, const TEditMessage& m) {
    const int a = SelMin(s);
    const int b = SelMax(s);
    if (m.wParam) {
        *reinterpret_cast<DWORD*>(m.wParam) = static_cast<DWORD>(a);
    }
    if (m.lParam) {
        *reinterpret_cast<DWORD*>(m.lParam) = static_cast<DWORD>(b);
    }
    // The return value has 16 bits for each end, so positions above 65535 are reported as 65535;
    // the two pointers receive the full values.
    return MAKELRESULT(static_cast<WORD>(std::min(a, 0xFFFF)), static_cast<WORD>(std::min(b, 0xFFFF)));
}

LRESULT OnSetSel(EditState& s, const TEditMessage& m) {
    int start = static_cast<int>(static_cast<LONG_PTR>(m.wParam));
    int end = static_cast<int>(m.lParam);
    // A start of -1 deselects; other negative values stand for the end of the text. So 0 and -1
    // select everything. A start beyond the end is kept as given and places the caret before the
    // anchor.
    if (start == -1) {
        SetSelection(s, s.caret, s.caret);  // deselects, the caret stays
        return 0;
    }
    if (start < 0) {
        start = Len(s);
    }
    if (end < 0) {
        end = Len(s);
    }
    SetSelection(s, start, end);
    return 0;
}

LRESULT OnReplaceSel(EditState& s, const TEditMessage& m) {
    const auto* text = reinterpret_cast<LPCWSTR>(m.lParam);
    s.typing = false;
    ReplaceSelection(s, text ? text : L"", m.wParam != 0, Origin::Program);
    return 0;
}

LRESULT OnLimitText(EditState& s, const TEditMessage& m) {
    // Capped before the cast, as a 64-bit value such as 0x100000005 would otherwise be cut down to
    // 5. Zero stands for the greatest limit. Text that is already longer stays as it is.
    const int limit = static_cast<int>(std::min<WPARAM>(m.wParam, static_cast<WPARAM>(INT_MAX)));
    s.limit = limit > 0 ? limit : kEditMaximumLimit;
    return 0;
}

LRESULT OnGetLimitText(EditState& s, const TEditMessage&) {
    return s.limit;
}

// Turns a style bit on or off; the state is looked up again, as a style change may be watched.
EditState* SetStyleBit(HWND hwnd, LONG_PTR bit, bool on) {
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // Changing the style can send WM_STYLECHANGED, which comes back through EditProc to
    // OnLookChanged before this call returns.
    SetWindowLongPtrW(hwnd, GWL_STYLE, on ? (style | bit) : (style & ~bit));
    return StateOf(hwnd);
}

LRESULT OnSetReadOnly(EditState&, const TEditMessage& m) {
    if (EditState* again = SetStyleBit(m.hwnd, ES_READONLY, m.wParam != 0)) {
        Redraw(*again);
    }
    return TRUE;
}

LRESULT OnSetPasswordChar(EditState& s, const TEditMessage& m) {
    s.passwordChar = static_cast<wchar_t>(m.wParam);
    if (EditState* again = SetStyleBit(m.hwnd, ES_PASSWORD, m.wParam != 0)) {
        // The password character has another width than the text it hides, so the horizontal
        // scroll no longer fits and is worked out again.
        ScrollCaretIntoView(*again);
        Redraw(*again);
    }
    return 0;
}

LRESULT OnGetPasswordChar(EditState& s, const TEditMessage&) {
    return static_cast<LRESULT>(s.passwordChar);
}

LRESULT OnSetMargins(EditState& s, const TEditMessage& m) {
    int left = static_cast<SHORT>(LOWORD(m.lParam));
    int right = static_cast<SHORT>(HIWORD(m.lParam));
    // This value has both margin bits set, so the two tests below apply and both margins become 1,
    // whatever lParam holds.
    if (m.wParam == EC_USEFONTINFO) {
        left = right = 1;
    }
    if (m.wParam & EC_LEFTMARGIN) {
        s.leftMargin = std::max(0, left);
    }
    if (m.wParam & EC_RIGHTMARGIN) {
        s.rightMargin = std::max(0, right);
    }
    ScrollCaretIntoView(s);
    Redraw(s);
    return 0;
}

LRESULT OnGetMargins(EditState& s, const TEditMessage&) {
    return MAKELRESULT(static_cast<WORD>(s.leftMargin), static_cast<WORD>(s.rightMargin));
}

LRESULT OnSetCueBanner(EditState& s, const TEditMessage& m) {
    // A cue is supported in single-line controls only; FALSE tells the caller that it was not
    // taken.
    if (m.multi) {
        return FALSE;
    }
    const auto* text = reinterpret_cast<LPCWSTR>(m.lParam);
    s.cue = text ? text : L"";
    s.cueWhenFocused = m.wParam != 0;
    Redraw(s);
    return TRUE;
}

LRESULT OnGetCueBanner(EditState& s, const TEditMessage& m) {
    auto* buffer = reinterpret_cast<LPWSTR>(m.wParam);
    const int max = static_cast<int>(m.lParam);
    if (!buffer || max <= 0) {
        return FALSE;
    }
    const int n = std::min(static_cast<int>(s.cue.size()), max - 1);
    std::copy_n(s.cue.c_str(), n, buffer);
    buffer[n] = 0;
    return TRUE;
}

LRESULT OnGetModify(EditState& s, const TEditMessage&) {
    return s.modified ? TRUE : FALSE;
}

LRESULT OnSetModify(EditState& s, const TEditMessage& m) {
    s.modified = m.wParam != 0;
    return 0;
}

// Scrolling, lines and positions.

LRESULT OnScrollCaret(EditState& s, const TEditMessage&) {
    ScrollCaretIntoView(s);
    UpdatePlatformCaret(s);
    Redraw(s);
    return TRUE;
}

LRESULT OnScroll(EditState& s, const TEditMessage& m) {
    if (!m.multi) {
        return FALSE;
    }
    MeasureDc dc(s);
    const Geometry g = Measure(m.hwnd, s, dc.dc());
    const int page = std::max(1, (g.area.bottom - g.area.top) / std::max(1, g.lineHeight));
    int lines = 0;
    switch (LOWORD(m.wParam)) {
        case SB_LINEUP:
            lines = -1;
            break;
        case SB_LINEDOWN:
            lines = 1;
            break;
        case SB_PAGEUP:
            lines = -page;
            break;
        case SB_PAGEDOWN:
            lines = page;
            break;
        default:
            return FALSE;
    }
    const LRESULT moved = LineScroll(s, lines);
    // The low word holds the lines really moved, negative when scrolling up, and the high word
    // says that the request was understood.
    return MAKELRESULT(static_cast<WORD>(static_cast<SHORT>(moved)), TRUE);
}

LRESULT OnLineScroll(EditState& s, const TEditMessage& m) {
    if (!m.multi) {
        return FALSE;
    }
    LineScroll(s, static_cast<int>(m.lParam));
    return TRUE;
}

LRESULT OnGetFirstVisibleLine(EditState& s, const TEditMessage& m) {
    return m.multi ? s.firstLine : 0;
}

LRESULT OnGetLineCount(EditState& s, const TEditMessage& m) {
    return static_cast<LRESULT>(LinesOf(s, m.multi).size());
}

// The character index a line message names: -1 (any negative) stands for `otherwise`.
int IndexOrDefault(WPARAM wParam, int otherwise) {
    const int index = static_cast<int>(static_cast<LONG_PTR>(wParam));
    return index < 0 ? otherwise : index;
}

LRESULT OnLineIndex(EditState& s, const TEditMessage& m) {
    const auto lines = LinesOf(s, m.multi);
    const int li = IndexOrDefault(m.wParam, LineOfChar(lines, s.caret));
    // A line number past the last one gives -1, while a negative number asks for the line the
    // caret is on.
    return li < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(li)].start : -1;
}

LRESULT OnLineLength(EditState& s, const TEditMessage& m) {
    const auto lines = LinesOf(s, m.multi);
    // The parameter is a character index, not a line number; the length returned is that of the
    // line holding it, without the line break.
    return lines[static_cast<size_t>(LineOfChar(lines, IndexOrDefault(m.wParam, s.caret)))].length;
}

LRESULT OnLineFromChar(EditState& s, const TEditMessage& m) {
    // The default here is the start of the selection and not the caret, which may stand on a later
    // line.
    return LineOfChar(LinesOf(s, m.multi), IndexOrDefault(m.wParam, SelMin(s)));
}

LRESULT OnGetLine(EditState& s, const TEditMessage& m) {
    // The buffer's first character carries its size, as on Windows.
    const auto lines = LinesOf(s, m.multi);
    auto* buffer = reinterpret_cast<LPWSTR>(m.lParam);
    if (!buffer || m.wParam >= lines.size()) {
        return 0;
    }
    const Line& line = lines[m.wParam];
    // The size must be read before the copy overwrites it. No terminator is written, so the caller
    // has to go by the returned count.
    const int n = std::min(line.length, static_cast<int>(buffer[0]));
    std::copy_n(s.text.c_str() + line.start, n, buffer);
    return n;
}

LRESULT OnPosFromChar(EditState& s, const TEditMessage& m) {
    if (static_cast<int>(m.wParam) > Len(s)) {
        return -1;
    }
    MeasureDc dc(s);
    const Geometry g = Measure(m.hwnd, s, dc.dc());
    const POINT p = PosOfChar(m.hwnd, s, dc.dc(), g, static_cast<int>(m.wParam));
    return MAKELRESULT(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

LRESULT OnCharFromPos(EditState& s, const TEditMessage& m) {
    MeasureDc dc(s);
    const Geometry g = Measure(m.hwnd, s, dc.dc());
    const int index = CharFromPoint(m.hwnd, s, dc.dc(), g, PointOf(m.lParam));
    return MAKELRESULT(static_cast<WORD>(index), static_cast<WORD>(LineOfChar(g.lines, index)));
}

LRESULT OnGetRect(EditState& s, const TEditMessage& m) {
    if (m.lParam) {
        *reinterpret_cast<RECT*>(m.lParam) = FormatRect(m.hwnd, s);
    }
    return 0;
}

using EditHandler = LRESULT (*)(EditState&, const TEditMessage&);

// Which handler takes which message; the rest goes to DefWindowProcW.
EditHandler HandlerOf(UINT msg) {
    struct TEntry {
        UINT msg;
        EditHandler handler;
    };
    // Some messages share a handler: a double click goes to OnLButtonDown, which tells the two
    // apart by msg, and composed input takes the same way as typed characters. A handler that
    // still wants the default processing calls PassOn itself.
    static constexpr TEntry kHandlers[] = {
        {WM_CREATE, &OnCreate},
        {WM_SETTEXT, &OnSetText},
        {WM_GETTEXT, &OnGetText},
        {WM_GETTEXTLENGTH, &OnGetTextLength},
        {WM_SETFONT, &OnSetFont},
        {WM_GETFONT, &OnGetFont},
        {WM_ERASEBKGND, &OnEraseBackground},
        {WM_PAINT, &OnPaint},
        {WM_SIZE, &OnSize},
        {WM_ENABLE, &OnLookChanged},
        {WM_STYLECHANGED, &OnLookChanged},
        {WM_GETDLGCODE, &OnGetDlgCode},
        {WM_SETFOCUS, &OnSetFocus},
        {WM_KILLFOCUS, &OnKillFocus},
        {WM_TIMER, &OnTimer},
        {WM_LBUTTONDOWN, &OnLButtonDown},
        {WM_LBUTTONDBLCLK, &OnLButtonDown},
        {WM_MOUSEMOVE, &OnMouseMove},
        {WM_LBUTTONUP, &OnLButtonUp},
        {WM_CAPTURECHANGED, &OnCaptureChanged},
        {WM_MOUSELEAVE, &OnMouseLeave},
        {WM_KEYDOWN, &OnKeyDownMessage},
        {WM_CHAR, &OnCharMessage},
        {WM_IME_CHAR, &OnCharMessage},
        {WM_CUT, &OnCut},
        {WM_COPY, &OnCopy},
        {WM_PASTE, &OnPaste},
        {WM_CLEAR, &OnClear},
        {WM_UNDO, &OnUndo},
        {EM_UNDO, &OnUndo},
        {EM_CANUNDO, &OnCanUndo},
        {EM_EMPTYUNDOBUFFER, &OnEmptyUndoBuffer},
        {EM_GETSEL, &OnGetSel},
        {EM_SETSEL, &OnSetSel},
        {EM_REPLACESEL, &OnReplaceSel},
        {EM_LIMITTEXT, &OnLimitText},
        {EM_GETLIMITTEXT, &OnGetLimitText},
        {EM_SETREADONLY, &OnSetReadOnly},
        {EM_SETPASSWORDCHAR, &OnSetPasswordChar},
        {EM_GETPASSWORDCHAR, &OnGetPasswordChar},
        {EM_SETMARGINS, &OnSetMargins},
        {EM_GETMARGINS, &OnGetMargins},
        {EM_SETCUEBANNER, &OnSetCueBanner},
        {EM_GETCUEBANNER, &OnGetCueBanner},
        {EM_GETMODIFY, &OnGetModify},
        {EM_SETMODIFY, &OnSetModify},
        {EM_SCROLLCARET, &OnScrollCaret},
        {EM_SCROLL, &OnScroll},
        {EM_LINESCROLL, &OnLineScroll},
        {EM_GETFIRSTVISIBLELINE, &OnGetFirstVisibleLine},
        {EM_GETLINECOUNT, &OnGetLineCount},
        {EM_LINEINDEX, &OnLineIndex},
        {EM_LINELENGTH, &OnLineLength},
        {EM_LINEFROMCHAR, &OnLineFromChar},
        {EM_GETLINE, &OnGetLine},
        {EM_POSFROMCHAR, &OnPosFromChar},
        {EM_CHARFROMPOS, &OnCharFromPos},
        {EM_GETRECT, &OnGetRect},
    };
    for (const TEntry& e : kHandlers) {
        if (e.msg == msg) {
            return e.handler;
        }
    }
    return nullptr;
}

// Entry point for every message of the control. It creates and deletes the record, and in between
// it looks up the handler and lends it the record by reference. Handlers can be re-entered, since
// notifications, focus and style changes send further messages here.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* s = new EditState();
        s->hwnd = hwnd;
        // Stored before the default processing runs, so that messages sent during creation already
        // find the state.
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The name of a window may be a resource number in place of a pointer, and reading that as
        // a string would fail.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            s->text = cs->lpszName;
        }
        if (cs && (cs->style & ES_PASSWORD)) {
            s->passwordChar = 0x25CF;  // a black circle, as current systems show
        }
        // Multi-line controls start with the greatest limit, single-line ones keep the default
        // from EditState.
        if (cs && (cs->style & ES_MULTILINE)) {
            s->limit = kEditMaximumLimit;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    EditState* s = StateOf(hwnd);
    // Messages can arrive before WM_NCCREATE or after WM_NCDESTROY; without a record they get the
    // default treatment.
    if (!s) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        // The slot is cleared before the record is deleted, so a message that comes during the
        // last steps finds null and not a dangling pointer.
        SetWindowLongPtrW(hwnd, 0, 0);
        delete s;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    const TEditMessage m{hwnd, msg, wParam, lParam, Multiline(hwnd)};
    const EditHandler handler = HandlerOf(msg);
    return handler ? handler(*s, m) : PassOn(m);
}

}  // namespace

// Can be called repeatedly: the static is initialised once and later calls return the same atom.
// If the registration failed, the class may exist already, and its atom is looked up instead; 0
// means neither worked.
ATOM RegisterEditClass() {
    // The desktop lock first, as the window manager holds it when it registers the class itself.
    Guard g(Lock());
    static const ATOM registered = [] {
        WNDCLASSEXW wc;
        // Without CS_DBLCLKS the system would not send WM_LBUTTONDBLCLK, and selecting a word by
        // double click would stop working.
        wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = EditProc;
        // Room for the pointer to the EditState, which StateOf reads at offset 0. A class built on
        // this one must keep its own extra bytes behind it.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        wc.lpszClassName = kEditClassName;
        return RegisterClassExW(&wc);
    }();
    if (registered) {
        return registered;
    }
    WNDCLASSEXW existing;
    return static_cast<ATOM>(GetClassInfoExW(nullptr, kEditClassName, &existing));
}

}  // namespace np::win
