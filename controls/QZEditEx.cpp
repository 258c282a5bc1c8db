/*
 * Shows a text, whole number or real number as a label and swaps in an edit box while the user
 * types. Setters limit and store the value, and UpdateDisplay writes it to both children and
 * remembers the edit's text in ShownEditText. A click or BeginEdit leads to StartEditing, and
 * OnEditEvent filters the typed characters. Enter or loss of focus leads to Commit, which reads
 * the text only if it differs from ShownEditText, then fires the commit event.
 */
#include "controls/QZEditEx.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "controls/CstmComboBoxBase.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ControlSupport.h"
#include "ui/core/DpiScale.h"

namespace {

// Narrows a half-open range from both ends: "  12 " keeps positions 2 to 4, and text of only white
// space ends with b equal to e and gives an empty string.
std::wstring Trimmed(const std::wstring& text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && std::iswspace(text[b])) {
        ++b;
    }
    while (e > b && std::iswspace(text[e - 1])) {
        --e;
    }
    return text.substr(b, e - b);
}

}  // namespace

// Accepts the text only if all of it is a number, so "12a" and a lone "-" fail. On failure value
// is left untouched.
bool ParseWholeInt(const std::wstring& input, int& value) {
    const std::wstring text = Trimmed(input);
    if (text.empty()) {
        return false;
    }
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but does not clear it on success, so an old error would
    // reject a good number.
    errno = 0;
    const long long v = std::wcstoll(text.c_str(), &end, 10);
    // errno catches numbers too large for long long; the bounds catch those too large for int,
    // such as 3000000000.
    if (errno != 0 || !end || *end != 0 || v < INT_MIN || v > INT_MAX) {
        return false;
    }
    value = int(v);
    return true;
}

// Follows the same whole-text rule and takes exponents, so "1e3" gives 1000.
bool ParseWholeReal(const std::wstring& input, double& value) {
    const std::wstring text = Trimmed(input);
    if (text.empty()) {
        return false;
    }
    wchar_t* end = nullptr;
    const double v = std::wcstod(text.c_str(), &end);
    // The finite test turns away "inf" and "nan", which wcstod accepts, and overflows such as
    // "1e999".
    if (!end || *end != 0 || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

// Zero decimals cuts the fraction off without rounding, so 2.9 gives "2". A negative count uses
// the short %g form with six significant digits. A positive count is a maximum: with 3, the value
// 1.5 is printed as "1.500" and trimmed to "1.5".
std::wstring FormatRealValue(double x, int decimals) {
    wchar_t text[64];
    if (decimals == 0) {
        std::swprintf(text, 64, L"%lld", static_cast<long long>(std::trunc(x)));
        return text;
    }
    if (decimals < 0) {
        std::swprintf(text, 64, L"%g", x);
        return text;
    }
    wchar_t format[16];
    // Builds the format first: 3 decimals make "%.3f".
    std::swprintf(format, 16, L"%%.%df", decimals);
    std::swprintf(text, 64, format, x);
    std::wstring s = text;
    const std::size_t dot = s.find(L'.');
    // Zeros are trimmed only behind a decimal point. "100.00" loses its two last zeros, stops at
    // the point, then loses that too and stays "100".
    if (dot != std::wstring::npos) {
        while (!s.empty() && s.back() == L'0') {
            s.pop_back();
        }
        if (!s.empty() && s.back() == L'.') {
            s.pop_back();
        }
        if (s.empty() || s == L"-") {
            s = L"0";
        }
    }
    return s;
}

int CQZEditEx::ScaleOf(int v) {
    return GetDpiScale()->ScaleValue(v);
}

CQZEditEx::CQZEditEx() : m_observer(this, &CQZEditEx::OnEditEvent, &CQZEditEx::OnEditEvent) {}

// The edit holds a pointer to m_observer, a member of this object, so the same four events hooked
// in Create are unhooked before the member goes.
CQZEditEx::~CQZEditEx() {
    if (m_edit) {
        for (int id : {kEditEventKeyDown, kEditEventChar, kEditEventChange, kEditEventKillFocus}) {
            m_edit->RemoveEventObserver(id, &m_observer);
        }
    }
}

HRESULT CQZEditEx::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CQZEditEx, iid, object) ? S_OK : CXDockPanel::QueryInterface(iid, object);
}

// Colours, font height, padding, limits and a first value may be set beforehand; UpdateDisplay at
// the end shows them. Both children have to exist by then, since UpdateDisplay does nothing
// without them.
int CQZEditEx::Create(CXFrame* parent, int kind) {
    if (parent) {
        parent->AddChild(static_cast<CXFrame*>(this));
    }
    ValueKind = kind;
    m_lookState = 0;
    SetBackground(NormalBkgnd.p);
    m_label = new CXStatic();
    m_label->SetDockType(kDockLeft);
    m_label->SetMarginType(0);
    m_label->TextDraw->Font = new CXFont();
    m_label->TextDraw->Font->Size = ScaleOf(FontHeight);
    m_label->SetColor(TextColor);
    // Lets mouse presses fall through to the panel; HandleMessage starts editing only when the
    // panel itself is the target.
    m_label->SetHitTestTransparent();
    m_label->SetCursorType(GetCursorType());
    AddChild(static_cast<CXFrame*>(m_label.p));
    m_edit = new CXEdit();
    m_edit->SetDockType(kDockLeft);
    m_edit->EditTextColor = TextColor;
    m_edit->SetFontSize(FontHeight);
    // The edit takes its colours from the looks only where these are plain brushes; another kind
    // of drawing leaves the edit's colours as they were.
    if (auto* brush = dynamic_cast<CXBrush*>(NormalBkgnd.p)) {
        m_edit->SetNormalColor(brush->GetColor());
    }
    if (auto* brush = dynamic_cast<CXBrush*>(EditingBkgnd.p)) {
        m_edit->SetSelColor(brush->GetColor());
    }
    m_edit->SetParent(this);
    for (int id : {kEditEventKeyDown, kEditEventChar, kEditEventChange, kEditEventKillFocus}) {
        m_edit->AddEventObserver(id, &m_observer);
    }
    m_edit->SetVisible(false);
    UpdateDisplay();
    Relayout();
    return 0;
}

// Both children fill the panel and are placed by margins alone, given as left, top, right and
// bottom distances. The base class runs last because it does the placing from them.
HRESULT CQZEditEx::Relayout() {
    const int W = GetWidth();
    const int H = GetHeight();
    if (m_label) {
        const RECT area{ScaleOf(1) + Padding.left, ScaleOf(4) + Padding.top, ScaleOf(1) + Padding.right,
                        ScaleOf(2) + Padding.bottom};
        if (!Centred) {
            m_label->SetDockType(kDockFill);
            m_label->SetMargin(area, false);
        } else {
            // Centring turns the free space into margins. For a 100 by 24 field at scale 1 without
            // padding and a 40 by 12 text, left and right are 30, top is 4 + (18 - 12) / 2 = 7 and
            // bottom is 5.
            const SIZE d = m_label->GetDesiredSize();
            const int areaHeight = H - area.top - area.bottom;
            const int left = (W - d.cx) / 2;
            const int top = area.top + (areaHeight - d.cy) / 2;
            m_label->SetDockType(kDockFill);
            m_label->SetMargin(RECT{left, top, W - left - d.cx, H - top - d.cy}, false);
        }
    }
    if (m_edit) {
        m_edit->SetDockType(kDockFill);
        m_edit->SetMargin(RECT{Padding.left, ScaleOf(4) + Padding.top, ScaleOf(1) + Padding.right,
                               ScaleOf(2) + Padding.bottom},
                          false);
    }
    return CXDockPanel::Relayout();
}

HRESULT CQZEditEx::SetRect(RECT rect, bool scale) {
    HRESULT hr = CXDockPanel::SetRect(rect, scale);
    // A size set before Create has no children to place yet.
    if (m_label && m_edit) {
        Relayout();
    }
    return hr;
}

// The label covers the panel, so it has to carry the same cursor.
HRESULT CQZEditEx::SetCursorType(int type) {
    if (m_label) {
        m_label->SetCursorType(type);
    }
    return CXDockPanel::SetCursorType(type);
}

// m_lookState is the index here: 0 normal, 1 hot, 2 editing. It must stay within these three.
void CQZEditEx::ApplyLookState() {
    CXDraw* looks[3] = {NormalBkgnd.p, HotBkgnd.p, EditingBkgnd.p};
    SetBackground(looks[m_lookState]);
    Invalidate();
}

// Only the normal look turns hot, so passing the mouse over a field with the editing look leaves
// that look in place.
LRESULT CQZEditEx::OnMouseEnter(UINT, WPARAM, LPARAM, BOOL*) {
    if (m_lookState == 0) {
        m_lookState = 1;
        ApplyLookState();
    }
    return 0;
}

LRESULT CQZEditEx::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL*) {
    if (m_lookState == 1) {
        m_lookState = 0;
        ApplyLookState();
    }
    return 0;
}

// Like the two setters below, stores the brush for its look and repaints only if that look is on
// show.
void CQZEditEx::SetNormalBkColor(COLORREF color) {
    NormalBkgnd = MakeSolidBrush(color).p;
    if (m_lookState == 0) {
        ApplyLookState();
    }
}

void CQZEditEx::SetHotBkColor(COLORREF color) {
    HotBkgnd = MakeSolidBrush(color).p;
    if (m_lookState == 1) {
        ApplyLookState();
    }
}

void CQZEditEx::SetFocusBkColor(COLORREF color) {
    EditingBkgnd = MakeSolidBrush(color).p;
    if (m_lookState == 2) {
        ApplyLookState();
    }
}

// Leaving the editing look goes to normal even with the mouse over the field; the hot look returns
// at the next mouse enter.
void CQZEditEx::SetFocusLook(bool focus) {
    if (focus && m_lookState != 2) {
        m_lookState = 2;
        ApplyLookState();
    } else if (!focus && m_lookState != 0) {
        m_lookState = 0;
        ApplyLookState();
    }
}

void CQZEditEx::SetHintTextColor(COLORREF color) {
    HintColor = color;
    // The label is recoloured at once only while it shows the hint, which an empty edit together
    // with a hint text indicates.
    if (m_label && m_edit && !HintText.empty() && m_edit->GetText().empty()) {
        m_label->SetColor(color);
    }
}

void CQZEditEx::ShowLabel(const std::wstring& text, COLORREF color) {
    if (!m_label) {
        return;
    }
    m_label->SetColor(color);
    m_label->SetText(text);
    m_label->Invalidate();
    // Centred margins depend on the size of the text, so a new text needs a new layout.
    if (Centred) {
        Relayout();
    }
}

// Changes what is displayed but not TextValue, IntValue or RealValue; the next UpdateDisplay
// replaces the text. Empty text brings up the hint.
void CQZEditEx::SetText(const std::wstring& text) {
    if (!m_label || !m_edit) {
        return;
    }
    if (!text.empty()) {
        ShowLabel(text, TextColor);
        m_edit->SetText(text);
        // Reads the text back from the edit instead of keeping the argument, because Commit
        // compares against what the edit returns.
        ShownEditText = m_edit->GetText();
        if (ToolTipShowsValue) {
            m_label->SetToolTip(text);
        }
        return;
    }
    ShowLabel(HintText, HintColor);
    m_edit->SetText(L"");
    ShownEditText = m_edit->GetText();
    m_label->SetToolTip(L"");
}

void CQZEditEx::SetStringValue(const std::wstring& text) {
    if (text == TextValue) {
        return;
    }
    ChangedByUser = 0;
    TextValue = text;
    UpdateDisplay();
}

// The limits apply before the comparison: with a maximum of 10 and a value of 10, setting 15
// becomes 10 and changes nothing.
void CQZEditEx::SetIntValue(int value) {
    if (IntMin && value < *IntMin) {
        value = *IntMin;
    }
    if (IntMax && value > *IntMax) {
        value = *IntMax;
    }
    if (IntValue && *IntValue == value) {
        return;
    }
    IntValue = std::make_shared<int>(value);
    // Without a label the value is only stored, and Create displays it.
    if (m_label) {
        ChangedByUser = 0;
        UpdateDisplay();
    }
}

// A null argument keeps the present limit. The stored value is not checked again here; new limits
// take effect at the next set or commit.
void CQZEditEx::SetIntRange(std::shared_ptr<int> minimum, std::shared_ptr<int> maximum) {
    if (minimum) {
        IntMin = minimum;
    }
    if (maximum) {
        IntMax = maximum;
    }
}

void CQZEditEx::SetRealValue(double value) {
    if (RealMin && value < *RealMin) {
        value = *RealMin;
    }
    if (RealMax && value > *RealMax) {
        value = *RealMax;
    }
    // Differences up to 1e-10 count as equal, so rounding noise neither redraws the field nor
    // resets ChangedByUser.
    if (RealValue && std::fabs(*RealValue - value) <= 1e-10) {
        return;
    }
    RealValue = std::make_shared<double>(value);
    if (m_label) {
        ChangedByUser = 0;
        UpdateDisplay();
    }
}

void CQZEditEx::SetRealRange(std::shared_ptr<double> minimum, std::shared_ptr<double> maximum) {
    if (minimum) {
        RealMin = minimum;
    }
    if (maximum) {
        RealMax = maximum;
    }
}

// Drops the value of the field's kind and shows a free text in its place. The edit is emptied and
// ShownEditText with it, so entering and leaving the field without typing does not count as a
// change.
void CQZEditEx::SetValueText(const std::wstring& text) {
    if (ValueKind == kText) {
        TextValue.clear();
    } else if (ValueKind == kInteger) {
        IntValue.reset();
    } else {
        RealValue.reset();
    }
    if (m_label) {
        m_label->SetText(text);
        m_label->Invalidate();
    }
    if (m_edit) {
        m_edit->SetText(L"");
        ShownEditText = m_edit->GetText();
    }
    ChangedByUser = 0;
}

// Keeps two texts: d for the label and e for the edit. Without a value e stays empty and d shows
// the minimum or zero, unless there is a hint, which then takes precedence. With a minimum of 5
// and the suffix "mm", no value shows "5mm" over an empty edit, and the value 12 shows "12mm" over
// "12".
void CQZEditEx::UpdateDisplay() {
    if (!m_label || !m_edit) {
        return;
    }
    std::wstring e;
    std::wstring d;
    bool hasValue = false;
    if (ValueKind == kText) {
        e = d = TextValue;
        hasValue = !TextValue.empty();
    } else if (ValueKind == kInteger) {
        if (IntValue) {
            e = d = std::to_wstring(*IntValue);
            hasValue = true;
        } else {
            d = std::to_wstring(IntMin ? *IntMin : 0);
        }
    } else {
        const double x = RealValue ? *RealValue : RealMin ? *RealMin : 0.0;
        d = FormatRealValue(x, Decimals);
        if (RealValue) {
            // The edit holds the rounded text while RealValue keeps full precision; Commit leaves
            // it alone as long as this text is unchanged.
            e = d;
            hasValue = true;
        }
    }
    if (!hasValue && !HintText.empty()) {
        ShowLabel(HintText, HintColor);
        m_edit->SetText(L"");
        ShownEditText = m_edit->GetText();
        m_label->SetToolTip(L"");
        return;
    }
    // The suffix goes to the label only, since a number followed by a unit would fail to parse in
    // Commit.
    if (!Suffix.empty()) {
        d += Suffix;
    }
    ShowLabel(d, TextColor);
    m_edit->SetText(e);
    ShownEditText = m_edit->GetText();
    if (ToolTipShowsValue) {
        m_label->SetToolTip(d);
    }
}

void CQZEditEx::StartEditing(bool postPress) {
    m_label->SetVisible(false);
    m_edit->SetVisible(true);
    m_edit->SetFocus(true);
    Relayout();
    // The click that opened the field went to the panel. Posting it again to the edit window, in
    // that window's coordinates, puts the caret where the user pressed.
    if (postPress) {
        if (HWND hwnd = m_edit->GetChildHwnd()) {
            POINT p = CursorScreenPos();
            ::ScreenToClient(hwnd, &p);
            ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        }
    }
}

// Starts editing from code and selects the whole text, so typing replaces it. Editable is not
// consulted here.
void CQZEditEx::BeginEdit() {
    if (!m_edit) {
        return;
    }
    if (::GetFocus() != m_edit->GetChildHwnd()) {
        StartEditing(false);
    }
    if (HWND hwnd = m_edit->GetChildHwnd()) {
        ::SendMessageW(hwnd, EM_SETSEL, 0, -1);
        ::SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
    }
}

LRESULT CQZEditEx::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (target == this && m_edit) {
        switch (msg) {
            case WM_LBUTTONDOWN:
                CXFrame::SetFocus(true);
                FireEvent(kFrameEventClick, 0);
                if (handled) {
                    *handled = TRUE;
                }
                // With EditOnDoubleClick set, a single press only takes focus and reports the
                // click. The IsEditing test avoids restarting an edit in progress.
                if (Editable && !EditOnDoubleClick && !IsEditing()) {
                    StartEditing(true);
                }
                return 0;
            case WM_LBUTTONDBLCLK:
                if (handled) {
                    *handled = TRUE;
                }
                // Windows sends a button-down before the double-click message, so owners get the
                // click event first.
                FireEvent(kFrameEventDoubleClick, 0);
                if (Editable && EditOnDoubleClick) {
                    StartEditing(false);
                }
                return 0;
            case XM_MOUSEENTER:
                return OnMouseEnter(msg, wParam, lParam, handled);
            case XM_MOUSELEAVE:
                return OnMouseLeave(msg, wParam, lParam, handled);
            default:
                break;
        }
    }
    return CXFrame::HandleMessage(target, msg, wParam, lParam, handled);
}

UINT CQZEditEx::OnEditEvent(int id, CXElement* sender, INT_PTR param) {
    // The casts walk up to the base that the event passes as sender, so that like pointers are
    // compared.
    if (!m_edit || sender != static_cast<CXElement*>(static_cast<CXFrame*>(m_edit.p))) {
        return 0;
    }
    if (id == kEditEventChar) {
        auto* ch = reinterpret_cast<TXEditChar*>(param);
        if (!ch || !ch->Char) {
            return 0;
        }
        ch->Handled = FALSE;
        // Ctrl combinations arrive as control characters, for example 3 for Ctrl+C; the number
        // filters below would swallow them.
        if (::GetAsyncKeyState(VK_CONTROL) & 0x8000) {
            return 0;
        }
        const wchar_t c = wchar_t(*ch->Char);
        if (c == 13) {
            // Moves the focus to the host window and leaves the commit to the edit's kill-focus
            // event. Otherwise Enter commits directly and the edit stays open.
            if (EnterEndsEditing && ::GetFocus() == m_edit->GetChildHwnd()) {
                m_edit->CXFrame::SetFocus(false);
                m_edit->SetVisible(false);
                m_label->SetVisible(true);
                ::SetFocus(GetHwnd());
            } else {
                Commit();
            }
            return 0;
        }
        // Looks at single characters, not their order: "1-2" can be typed into a whole-number
        // field and is refused later by Commit. Character 8 is the backspace.
        bool pass = true;
        const bool digit = c >= L'0' && c <= L'9';
        if (ValueKind == kInteger) {
            pass = digit || c == 8 || c == L'-';
        } else if (ValueKind == kReal) {
            pass = digit || c == 8 || c == L'-' || c == L'.' || c == L'e';
        } else if (ValueKind == kText) {
            for (UINT refused : m_edit->RefusedChars) {
                if (refused == UINT(c)) {
                    pass = false;
                }
            }
        }
        if (!pass) {
            *ch->Char = 0;
            ch->Handled = TRUE;
        }
        return 0;
    }
    if (id == kEditEventKillFocus) {
        Commit();
        return 0;
    }
    if (id == kEditEventChange) {
        FireEvent(kEditExTextChanged, param);
    }
    return 0;
}

// Takes over the edit's text, limits it and displays the result. With a maximum of 50, "80" is
// stored as 50, and UpdateDisplay puts "50" into the edit and ShownEditText, so a second Commit
// finds no change.
void CQZEditEx::Commit() {
    if (!m_edit || !m_label) {
        return;
    }
    // After a commit by Enter the edit may still have the focus and then stays visible; the label
    // returns only once the focus has left.
    if (::GetFocus() != m_edit->GetChildHwnd()) {
        m_label->SetVisible(true);
        m_edit->SetVisible(false);
    }
    const std::wstring t = m_edit->GetText();
    if (t != ShownEditText) {
        bool accepted = true;
        if (ValueKind == kReal) {
            double v = 0;
            // Emptying a number field is valid input and means no value.
            if (t.empty()) {
                RealValue.reset();
            } else if (ParseWholeReal(t, v)) {
                if (RealMin && v < *RealMin) {
                    v = *RealMin;
                }
                if (RealMax && v > *RealMax) {
                    v = *RealMax;
                }
                RealValue = std::make_shared<double>(v);
            } else {
                accepted = false;
            }
        } else if (ValueKind == kInteger) {
            int v = 0;
            if (t.empty()) {
                IntValue.reset();
            } else if (ParseWholeInt(t, v)) {
                if (IntMin && v < *IntMin) {
                    v = *IntMin;
                }
                if (IntMax && v > *IntMax) {
                    v = *IntMax;
                }
                IntValue = std::make_shared<int>(v);
            } else {
                accepted = false;
            }
        } else {
            TextValue = t;
        }
        // A text that is not a number of the field's kind is refused: the field keeps its value.
        if (accepted) {
            ChangedByUser = 1;
        }
        // Runs for refused text as well, which puts the kept value back into the edit.
        UpdateDisplay();
    }
    // Fired on every commit, also when nothing changed or the text was refused. It comes last so
    // that handlers read the final value and ChangedByUser.
    FireEvent(kEditExCommit, reinterpret_cast<INT_PTR>(this));
}
