/*
 * Implements number fields and the popup window that carries them beside the cursor. Fields sit in
 * groups, with one current group and one current field in each. A command key or click in a field
 * goes to its callback, which queues a task; HandleFieldEvent runs it later, commits the text to
 * the shared value and locks it. Cursor moves enter through ShowAtCursor and UpdateAtCursor, and
 * the latter leaves the fields alone while the user types. Key presses and mouse moves that reach
 * the window itself are passed on to the view. AttachView belongs before CreatePopup, which builds
 * the field tree and then the native window.
 */
#include "edit/input/DrawParamInputWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <set>

#include "app/windows/WindowShadow.h"
#include "kit/ge/GeExtents3d.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"
#include "ui/services/UITask.h"
#include "view/CadViewWndBase.h"

namespace {

constexpr COLORREF kEditTextColour = 0x4D433D;
constexpr COLORREF kDisplayTextColour = 0x999999;
constexpr COLORREF kLabelColour = 0x333333;
constexpr COLORREF kLockColour = 0x999999;
constexpr int kFontHeight = -12;

int Scaled(int v) {
    const TDpiScale* s = GetDpiScale();
    return s ? s->ScaleValue(v) : v;
}

// Creates the text and font objects if the label has none yet, and gives every state the same
// colour, so the label looks alike when hovered, pressed or disabled.
void StyleText(CXStatic* label, COLORREF color) {
    if (!label->TextDraw) {
        label->TextDraw = new CXText();
    }
    if (!label->TextDraw->Font) {
        label->TextDraw->Font = new CXFont();
    }
    label->TextDraw->Font->Size = Scaled(kFontHeight);
    label->TextDraw->Font->DropHandle();
    label->TextDraw->Format |= DT_VCENTER;
    label->SetColor(color);
    label->SetNormalColor(color);
    label->SetOnColor(color);
    label->SetDownColor(color);
    label->SetDisableColor(color);
}

XPtr<CXBrush> Brush(COLORREF colour) {
    XPtr<CXBrush> b(new CXBrush());
    b->SetColor(colour);
    return b;
}

// Serials of the live windows: a destroyed window's serial is never handed out again, so an event
// queued for it can never reach a later window that happens to sit at the same address.
std::set<std::uint64_t>& LiveInputWnds() {
    static std::set<std::uint64_t> live;
    return live;
}
// The counter is raised before use, so the first window gets serial 1 and 0 never names a window.
std::uint64_t g_nextSerial = 0;

bool IsCtrlHeld() {
    return (::GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

// The right and bottom edges are outside, as in Win32 rectangles: with left 0 and right 10, x = 9
// is in and x = 10 is not.
bool PointInRect(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The lock mark of a locked field: a padlock in the display text's grey, drawn to the mark's size.
class CDPILockMark : public CXDockPanel {
public:
    HRESULT Paint(HDC dc, RECT r) override {
        const int w = r.right - r.left, h = r.bottom - r.top;
        HBRUSH brush = ::CreateSolidBrush(kLockColour);
        // For a mark of 10 by 12 the bar is 1 thick, the body starts at 12 * 5 / 12 = 5, and the
        // shackle's sides cover x 2 to 3 and 7 to 8. The minimum of 1 keeps the shackle visible on
        // marks narrower than 8.
        const int bar = std::max(1, w / 8);
        const RECT body{r.left, r.top + h * 5 / 12, r.right, r.bottom};
        const RECT left{r.left + w / 5, r.top + bar, r.left + w / 5 + bar, body.top};
        const RECT right{r.right - w / 5 - bar, r.top + bar, r.right - w / 5, body.top};
        const RECT top{r.left + w / 5, r.top, r.right - w / 5, r.top + bar};
        for (const RECT& part : {body, left, right, top}) {
            ::FillRect(dc, &part, brush);
        }
        ::DeleteObject(brush);
        return S_OK;
    }
};

// The window's root panel: a click anywhere outside the fields (labels, gaps) ends up here.
class CDPIRootPanel : public CXDockPanel {
public:
    std::function<void()> onClick;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override {
        // The click is used up here and does not reach the base class; without an onClick it is
        // handled like any other message.
        if (msg == XM_CLICK && onClick) {
            onClick();
            if (handled) {
                *handled = TRUE;
            }
            return 0;
        }
        return CXDockPanel::HandleMessage(target, msg, wParam, lParam, handled);
    }
};

}  // namespace

// A negative precision gives the shortest general form, and 0 cuts the fraction off without
// rounding, so 2.9 becomes "2". Otherwise the value is rounded to that many decimals and trailing
// zeros are dropped: with precision 3, 12.5 goes from "12.500" to "12.5" and 3 from "3.000" to
// "3".
std::wstring FormatDpiValue(double value, int precision) {
    wchar_t buf[64] = {};
    if (precision < 0) {
        std::swprintf(buf, 64, L"%g", value);
        return buf;
    }
    if (precision == 0) {
        std::swprintf(buf, 64, L"%lld", static_cast<long long>(std::trunc(value)));
        return buf;
    }
    std::swprintf(buf, 64, L"%.*f", precision, value);
    std::wstring t = buf;
    // Zeros are stripped only behind a decimal point; without this test a plain "100" would shrink
    // to "1".
    if (t.find(L'.') != std::wstring::npos) {
        while (!t.empty() && t.back() == L'0') {
            t.pop_back();
        }
        if (!t.empty() && t.back() == L'.') {
            t.pop_back();
        }
    }
    return t.empty() || t == L"-" ? L"0" : t;
}

// The box keeps the centre of the given extents and is 100 times as wide and high. Extents from
// (0,0) to (1,1) have their centre at 0.5 and a size of 100, which gives -49.5 to 50.5 on both
// axes.
void ComputeInputClampBox(const OdGePoint3d& m, const OdGePoint3d& M, OdGePoint3d& lo, OdGePoint3d& hi) {
    const double cx = (m.x + M.x) / 2, cy = (m.y + M.y) / 2;
    const double sx = std::fabs(M.x - m.x) * 100, sy = std::fabs(M.y - m.y) * 100;
    lo = OdGePoint3d(cx - sx / 2, cy - sy / 2, 0);
    hi = OdGePoint3d(cx + sx / 2, cy + sy / 2, 0);
}

// ---- the field ----

CDPIEdit::CDPIEdit() : m_observer(this, &CDPIEdit::OnEditNotify) {}

// The observer is a member of this object, so the edit box must not keep its address any longer.
// The four ids have to match those registered in Init.
CDPIEdit::~CDPIEdit() {
    if (m_editBox) {
        for (int id : {kEditEventKeyDown, kEditEventChar, kEditEventChange, kEditEventKillFocus}) {
            m_editBox->RemoveEventObserver(id, &m_observer);
        }
    }
}

void CDPIEdit::Init(CXFrame* parent, std::shared_ptr<TDPIEditValue> value, DPIEditCallback callback) {
    if (parent) {
        parent->AddChild(static_cast<CXFrame*>(this));
    }
    // The value is shared with the window's TEditWidget: a commit or unlock made there shows here
    // at the next UpdateText. The callback must not be empty, since OnEditChar and OnClicked call
    // it without a test.
    m_value = std::move(value);
    m_callback = std::move(callback);
    SetBackground(Brush(0xFFFFFF).p);

    // The lock mark sits at the right, the texts fill the rest.
    m_lockPanel = XPtr<CXDockPanel>(new CDPILockMark());
    m_lockPanel->SetDockType(kDockRight);
    m_lockPanel->SetRect(RECT{0, 0, 10, 12}, true);
    m_lockPanel->SetMarginType(0);
    m_lockPanel->SetMargin(RECT{2, 4, 2, 4}, true);
    m_lockPanel->SetVisible(false);
    AddChild(static_cast<CXFrame*>(m_lockPanel.p));

    m_textPanel = XPtr<CXDockPanel>(new CXDockPanel());
    m_textPanel->SetDockType(kDockFill);
    m_textPanel->SetMarginType(0);
    AddChild(static_cast<CXFrame*>(m_textPanel.p));

    // The display text and the edit box fill the same panel. The box starts hidden, and SetEditing
    // swaps the two so that one of them is visible at a time.
    m_displayText = XPtr<CXStatic>(new CXStatic());
    m_displayText->SetDockType(kDockFill);
    m_displayText->SetMarginType(0);
    m_displayText->SetMargin(RECT{5, 1, 0, 1}, true);
    StyleText(m_displayText.p, kDisplayTextColour);
    m_textPanel->AddChild(static_cast<CXFrame*>(m_displayText.p));

    m_editBox = XPtr<CXEdit>(new CXEdit());
    m_editBox->SetDockType(kDockFill);
    m_editBox->SetMarginType(0);
    m_editBox->SetMargin(RECT{4, 1, 0, 1}, true);
    m_editBox->EditTextColor = kEditTextColour;
    m_editBox->NormalColor = kEditTextColour;
    m_editBox->ForwardKeys = TRUE;
    m_editBox->ForwardMouseMove = TRUE;
    m_editBox->SetVisible(false);
    m_textPanel->AddChild(static_cast<CXFrame*>(m_editBox.p));
    for (int id : {kEditEventKeyDown, kEditEventChar, kEditEventChange, kEditEventKillFocus}) {
        m_editBox->AddEventObserver(id, &m_observer);
    }
    UpdateText();
}

// Writes the value into both texts and ends any typing: m_typed goes back to 0 and m_lastText
// remembers the text for the comparison in CommitEditText. Whatever the user had typed is lost, so
// a commit must read the box first. The suffix goes to the display text only, which keeps it out
// of the text that is parsed. A missing value shows as "0".
void CDPIEdit::UpdateText() {
    const std::wstring t = FormatDpiValue(m_value ? m_value->value : 0.0, m_precision);
    if (m_displayText) {
        m_displayText->SetText(m_suffix.empty() ? t : t + m_suffix);
    }
    if (m_editBox) {
        m_editBox->SetText(t);
    }
    if (m_lockPanel) {
        m_lockPanel->SetVisible(m_value && m_value->locked);
    }
    m_typed = 0;
    m_lastText = t;
}

std::wstring CDPIEdit::GetEditText() {
    return m_editBox ? m_editBox->GetText() : std::wstring();
}

void CDPIEdit::SetEditText(const std::wstring& text) {
    if (m_editBox) {
        m_editBox->SetText(text);
    }
}

// May be called again while already editing: it then only takes the keyboard focus back if it has
// moved elsewhere and, on request, selects the text. UpdateAtCursor relies on this at every cursor
// move and passes false for selectAll, so the caret and selection stay as they are.
void CDPIEdit::SetEditing(bool on, bool selectAll) {
    if (!m_editBox) {
        return;
    }
    if (on) {
        if (!m_editing) {
            m_editing = true;
            m_displayText->SetVisible(false);
            m_editBox->SetVisible(true);
        }
        HWND edit = m_editBox->GetChildHwnd();
        if (edit && ::GetFocus() != edit) {
            m_editBox->SetFocus(true);
            ::SetFocus(edit);
        }
        if (selectAll) {
            SelectAllIfEditing();
        }
    } else if (m_editing) {
        // A start of -1 removes the selection, so the box does not come back later with old text
        // still marked.
        if (HWND edit = m_editBox->GetChildHwnd()) {
            ::SendMessageW(edit, EM_SETSEL, WPARAM(-1), 0);
        }
        m_editing = false;
        m_editBox->SetVisible(false);
        m_displayText->SetVisible(true);
    }
}

void CDPIEdit::SelectAllIfEditing() {
    if (!m_editing || !m_editBox) {
        return;
    }
    // The range from 0 to -1 is the whole text, so the next digit replaces the old number instead
    // of being added to it.
    if (HWND edit = m_editBox->GetChildHwnd()) {
        ::SendMessageW(edit, EM_SETSEL, 0, LPARAM(-1));
        ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    }
}

// Decides whether a key counts as typing. Tab, Enter, Esc, letters and anything pressed with Ctrl
// do not, and leave m_typed as it was; digits, signs and Backspace set it. Letters are matched by
// virtual key code, which is the same with or without Shift.
bool CDPIEdit::OnEditKeyDown(unsigned key, bool ctrlHeld) {
    const bool command = key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || (key >= 'A' && key <= 'Z');
    if (command || ctrlHeld) {
        return false;
    }
    m_typed = 1;
    return true;
}

// Returns true when the character must not enter the box. Esc, Enter, Tab and lower-case letters
// are turned into events; what remains must be a digit, a minus, a point or Backspace (8), so a
// capital letter is swallowed without an event.
bool CDPIEdit::OnEditChar(wchar_t c) {
    switch (c) {
        case 27:
            m_callback(this, DPIEditEvent::Escape, 0);
            return true;
        case 13:
            m_callback(this, DPIEditEvent::Enter, 0);
            return true;
        case 9:
            m_callback(this, DPIEditEvent::Tab, 0);
            return true;
        default:
            break;
    }
    if (c >= L'a' && c <= L'z') {
        m_callback(this, DPIEditEvent::Letter, std::uint64_t(c));
        return true;
    }
    const bool number = c == 8 || c == L'-' || c == L'.' || (c >= L'0' && c <= L'9');
    return !number;
}

void CDPIEdit::OnClicked() {
    CXFrame::SetFocus(true);
    FireEvent(601, 0);
    m_callback(this, DPIEditEvent::Click, 0);
}

LRESULT CDPIEdit::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (msg == XM_CLICK) {
        OnClicked();
        if (handled) {
            *handled = TRUE;
        }
        return 0;
    }
    return CXDockPanel::HandleMessage(target, msg, wParam, lParam, handled);
}

UINT CDPIEdit::OnEditNotify(int id, CXElement*, INT_PTR param) {
    if (id == kEditEventKeyDown && param) {
        OnEditKeyDown(unsigned(*reinterpret_cast<unsigned long long*>(param)), IsCtrlHeld());
    } else if (id == kEditEventChar && param) {
        // Handled is how the answer of OnEditChar gets back to the edit control: TRUE keeps the
        // character out of the text.
        auto* ch = reinterpret_cast<TXEditChar*>(param);
        if (ch->Char && OnEditChar(wchar_t(*ch->Char))) {
            ch->Handled = TRUE;
        }
    } else if (id == kEditEventChange) {
        FireEvent(kEditEventChange, 0);
    }
    return 0;
}

// ---- the window ----

CDrawParamInputWndBase::CDrawParamInputWndBase()
    : m_serial(++g_nextSerial) {
    LiveInputWnds().insert(m_serial);
    // Until AttachView finds a view with valid extents, typed values are clamped against the box
    // of a unit square, -49.5 to 50.5.
    ComputeInputClampBox(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0), m_clampMin, m_clampMax);
}

CDrawParamInputWndBase::~CDrawParamInputWndBase() {
    // The serial goes first, so queued field events and timer ticks see the window as dead before
    // its groups and panels are released.
    LiveInputWnds().erase(m_serial);
    StopHideTimer();
    m_groups.clear();
    m_root = nullptr;
}

bool CDrawParamInputWndBase::IsLive(std::uint64_t serial) {
    return LiveInputWnds().count(serial) != 0;
}

SIZE CDrawParamInputWndBase::GetWindowSize() {
    return SIZE{Scaled(290), Scaled(28)};
}

void CDrawParamInputWndBase::AttachView(ICadViewWndBase* view) {
    // The house shadow of the UI scale, as every pop-up box has it.
    ApplyWindowShadow(this);
    m_view = view;
    if (view) {
        const OdGeExtents3d ext = view->GetViewExtents();
        // With invalid extents the earlier clamp box stays in force.
        if (ext.isValidExtents()) {
            ComputeInputClampBox(ext.minPoint(), ext.maxPoint(), m_clampMin, m_clampMax);
        }
    }
}

HWND CDrawParamInputWndBase::CreatePopup() {
    CreateWindowFrame();
    const SIZE size = GetWindowSize();
    const RECT rect{0, 0, size.cx, size.cy};
    // The view's host window becomes the owner of the popup, so the view has to be attached by
    // now; without a view the popup has no owner.
    HWND hwnd = Create(m_view ? m_view->GetHostHwnd() : nullptr, &rect, nullptr, WS_POPUP);
    SetRootFrame(m_root.p);
    // The edit boxes get their native windows once the tree hangs in a window.
    m_root->Relayout();
    return hwnd;
}

void CDrawParamInputWndBase::CreateWindowFrame() {
    const SIZE size = GetWindowSize();
    XPtr<CDPIRootPanel> root(new CDPIRootPanel());
    // The click handler is set while the pointer still has its own type, since m_root keeps the
    // panel as a plain CXDockPanel.
    root->onClick = [this] { OnRootClicked(kFrameEventClick, nullptr, 0); };
    m_root = XPtr<CXDockPanel>(root.p);
    m_root->SetBackground(Brush(0xDBDBDB).p);
    m_root->SetDockType(kDockFill);
    // Sizes from GetWindowSize and Scaled are already scaled and go with false as the last
    // argument; plain sizes, as in AddLabel, go with true. Mixing the two would scale a size twice
    // or not at all.
    m_root->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    m_root->SetMarginType(0);
    // Comes last because AddRow hangs its rows into m_root, which must exist by then.
    CreateInputFields();
}

XPtr<CXDockPanel> CDrawParamInputWndBase::AddRow(int height, COLORREF background) {
    XPtr<CXDockPanel> row(new CXDockPanel());
    row->SetDockType(kDockTop);
    row->SetRect(RECT{0, 0, GetWindowSize().cx, Scaled(height)}, false);
    row->SetMarginType(0);
    row->SetBackground(Brush(background).p);
    m_root->AddChild(static_cast<CXFrame*>(row.p));
    return row;
}

XPtr<CXDockPanel> CDrawParamInputWndBase::AddLabelledRow(const std::wstring& label, int labelWidth) {
    XPtr<CXDockPanel> row = AddRow(28, 0xDBDBDB);
    AddLabel(row.p, label, labelWidth, 6);
    return row;
}

XPtr<CXStatic> CDrawParamInputWndBase::AddLabel(CXFrame* row, const std::wstring& text, int width, int leftMargin) {
    XPtr<CXStatic> label(new CXStatic());
    label->SetDockType(kDockLeft);
    label->SetRect(RECT{0, 0, width, 20}, true);
    label->SetMarginType(0);
    label->SetMargin(RECT{leftMargin, 4, 0, 4}, true);
    StyleText(label.p, kLabelColour);
    label->SetText(text);
    row->AddChild(static_cast<CXFrame*>(label.p));
    return label;
}

// Without a group the field opens a new one, which AddInputGroup appends to m_groups; the caller's
// pointer stays null, so AddFieldPair picks the group up from m_groups.back(). With a group the
// field joins it as the next Tab stop.
std::shared_ptr<TEditWidget> CDrawParamInputWndBase::AddSizedField(CXFrame* row,
                                                                   const std::shared_ptr<TInputGroup>& group,
                                                                   std::shared_ptr<TDPIEditValue> value, int width,
                                                                   int height, int leftMargin) {
    std::shared_ptr<TInputGroup> g = group;
    std::shared_ptr<TEditWidget> field = g ? AddInputField(g, row, std::move(value)) : AddInputGroup(row, std::move(value), g);
    field->edit->SetDockType(kDockLeft);
    field->edit->SetRect(RECT{0, 0, width, height}, true);
    field->edit->SetMarginType(0);
    field->edit->SetMargin(RECT{leftMargin, 4, 0, 4}, true);
    return field;
}

std::shared_ptr<TInputGroup> CDrawParamInputWndBase::AddFieldPair(CXFrame* row, const std::wstring& first,
                                                                  int firstWidth,
                                                                  std::shared_ptr<TDPIEditValue> firstValue,
                                                                  const std::wstring& second, int secondWidth,
                                                                  std::shared_ptr<TDPIEditValue> secondValue,
                                                                  bool secondIsAngle) {
    AddLabel(row, first, firstWidth, 0);
    AddSizedField(row, nullptr, std::move(firstValue), 80, 20, 0);
    const std::shared_ptr<TInputGroup> group = m_groups.back();
    AddLabel(row, second, secondWidth, 4);
    std::shared_ptr<TEditWidget> field = AddSizedField(row, group, std::move(secondValue), secondIsAngle ? 65 : 80, 20, 0);
    if (secondIsAngle) {
        // Init has already written the first text by now, so the single decimal and the degree
        // sign show from the next UpdateText on: 30.26 then reads 30.3° in the display text and
        // 30.3 in the edit box.
        field->edit->m_precision = 1;
        field->edit->m_suffix = L"°";
    }
    return group;
}

// The panel is (57 - 1) / 2 = 28 high and so is each of the two rows in it, which leaves room for
// one row. SwitchGroup shows the row of the new mode and hides the other. The fields of row 0 must
// form group 0 and those of row 1 group 1, because SwitchToMode uses one number for both.
void CDrawParamInputWndBase::AddTwoModeRows() {
    const int top = (57 - 1) / 2;
    XPtr<CXDockPanel> rows = AddRow(top, 0xDBDBDB);
    for (XPtr<CXDockPanel>& row : m_modes.rows) {
        row = XPtr<CXDockPanel>(new CXDockPanel());
        row->SetDockType(kDockTop);
        row->SetRect(RECT{0, 0, GetWindowSize().cx, Scaled(top)}, false);
        row->SetMarginType(0);
        rows->AddChild(static_cast<CXFrame*>(row.p));
    }
}

void CDrawParamInputWndBase::AddOptionRow(const std::wstring& firstText, const std::wstring& secondText,
                                          wchar_t firstLetter, wchar_t secondLetter) {
    const int top = (57 - 1) / 2;
    AddRow(1, 0xCCCCCC);
    // The heights add up to 57: 28 for the mode rows, 1 for the line and 57 - 1 - 28 = 28 for the
    // options.
    XPtr<CXDockPanel> options = AddRow(57 - 1 - top, 0xF0F0F0);
    m_modes.buttons[0] = AddLabel(options.p, firstText, 53, 0);
    XPtr<CXDockPanel> divider(new CXDockPanel());
    divider->SetDockType(kDockLeft);
    divider->SetRect(RECT{0, 0, 1, 12}, true);
    divider->SetMarginType(0);
    divider->SetMargin(RECT{0, 8, 0, 8}, true);
    divider->SetBackground(Brush(0xCCCCCC).p);
    options->AddChild(static_cast<CXFrame*>(divider.p));
    m_modes.buttons[1] = AddLabel(options.p, secondText, 53, 0);
    m_modes.letters[0] = firstLetter;
    m_modes.letters[1] = secondLetter;
    for (XPtr<CXStatic>& button : m_modes.buttons) {
        button->SetMargin(RECT{0, 0, 0, 0}, false);
        button->TextDraw->Format |= DT_CENTER;
        button->AddEventObserver(kFrameEventClick, &m_optionObserver);
    }
}

UINT CDrawParamInputWndBase::OnOptionClicked(int, CXElement* sender, INT_PTR) {
    // The buttons do what their letters do.
    SwitchToMode(sender == static_cast<CXElement*>(static_cast<CXFrame*>(m_modes.buttons[0].p)) ? 0 : 1);
    return 0;
}

void CDrawParamInputWndBase::SwitchToMode(std::uint32_t mode) {
    // A window that never called AddTwoModeRows has no rows and ignores the switch. For a valid
    // mode, 1 - mode is the row to hide.
    if (mode < 2 && m_modes.rows[0]) {
        SwitchGroup(mode, m_modes.rows[mode].p, m_modes.rows[1 - mode].p);
    }
}

// The letters given to AddOptionRow must be lower case, because OnEditChar reports only a to z. A
// letter of 0 gives its mode no key. Ctrl is read when the queued event runs, not when the key
// went down.
void CDrawParamInputWndBase::HandleModeLetter(DPIEditEvent kind, std::uint64_t value) {
    if (kind != DPIEditEvent::Letter || IsCtrlHeld()) {
        return;
    }
    for (std::uint32_t mode = 0; mode < 2; ++mode) {
        if (m_modes.letters[mode] && value == std::uint64_t(m_modes.letters[mode])) {
            SwitchToMode(mode);
        }
    }
}

// An estimate that needs no device context: two ideographs give 2 * 12 + 8 = 32, two Latin letters
// 2 * 7 + 8 = 22. The result is not scaled, which is what AddLabel expects as a width.
int CDrawParamInputWndBase::MeasureLabel(const std::wstring& text) const {
    // Ideographs are a character height wide, other characters about half of it.
    int width = 0;
    for (wchar_t c : text) {
        width += c >= 0x2E80 ? 12 : 7;
    }
    return width + 8;
}

std::shared_ptr<TEditWidget> CDrawParamInputWndBase::AddInputGroup(CXFrame* parent,
                                                                   std::shared_ptr<TDPIEditValue> value,
                                                                   std::shared_ptr<TInputGroup>& group) {
    group = std::make_shared<TInputGroup>();
    m_groups.push_back(group);
    return AddInputField(group, parent, std::move(value));
}

std::shared_ptr<TEditWidget> CDrawParamInputWndBase::AddInputField(const std::shared_ptr<TInputGroup>& group,
                                                                   CXFrame* parent,
                                                                   std::shared_ptr<TDPIEditValue> value) {
    auto field = std::make_shared<TEditWidget>();
    field->value = value;
    field->edit = XPtr<CDPIEdit>(new CDPIEdit());
    const std::uint64_t serial = m_serial;
    // The group owns the field, the field its edit and the edit this callback, so a strong pointer
    // here would close a circle and the group would never be freed.
    std::weak_ptr<TInputGroup> weakGroup = group;
    // Field events run later from the UI task queue, and only while this very window still lives.
    field->edit->Init(parent, value, [this, serial, weakGroup](CDPIEdit* edit, DPIEditEvent kind, std::uint64_t v) {
        // Holds a reference to the edit until the queued task has run, even if its group is gone
        // by then.
        XPtr<CDPIEdit> keep(edit);
        PostUITask([this, serial, weakGroup, keep, kind, v] {
            std::shared_ptr<TInputGroup> g = weakGroup.lock();
            if (!IsLive(serial) || !g) {
                return;
            }
            HandleFieldEvent(g, keep.p, kind, v);
        });
    });
    group->fields.push_back(field);
    return field;
}

// Unlike CurrentField, this one repairs the state: a group or field index out of range goes back
// to 0. It returns null only when there is no group or the current group has no fields.
std::shared_ptr<TEditWidget> CDrawParamInputWndBase::TakeCurrentField() {
    if (m_groups.empty()) {
        return nullptr;
    }
    if (m_currentGroup >= m_groups.size()) {
        m_currentGroup = 0;
    }
    TInputGroup& g = *m_groups[m_currentGroup];
    if (g.fields.empty()) {
        return nullptr;
    }
    if (g.current >= g.fields.size()) {
        g.current = 0;
    }
    return g.fields[g.current];
}

std::shared_ptr<TEditWidget> CDrawParamInputWndBase::CurrentField() const {
    if (m_currentGroup >= m_groups.size()) {
        return nullptr;
    }
    const TInputGroup& g = *m_groups[m_currentGroup];
    return g.current < g.fields.size() ? g.fields[g.current] : nullptr;
}

bool CDrawParamInputWndBase::IsShown() const {
    return m_hWnd && ::IsWindowVisible(m_hWnd);
}

bool CDrawParamInputWndBase::CursorInsideView() const {
    HWND view = m_view ? m_view->GetHwnd() : nullptr;
    RECT r{};
    POINT p{};
    // GetWindowRect and GetCursorPos both work in screen coordinates, so no conversion is needed.
    // A true result also proves that m_view is set, which ProcessWindowMessage relies on.
    return view && ::GetWindowRect(view, &r) && ::GetCursorPos(&p) && PointInRect(r, p);
}

bool CDrawParamInputWndBase::CursorInsideWindow() const {
    RECT r{};
    POINT p{};
    return m_hWnd && ::GetWindowRect(m_hWnd, &r) && ::GetCursorPos(&p) && PointInRect(r, p);
}

void CDrawParamInputWndBase::MoveNearCursor(POINT p) {
    if (!m_hWnd) {
        return;
    }
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int gap = Scaled(20);
    int x = p.x + gap;
    int y = p.y + gap;
    // Near the view's right or bottom edge the window goes to the other side of the cursor, so that
    // its fields are never hidden behind the status bar or off the screen.
    RECT view{};
    HWND viewWnd = m_view ? m_view->GetHwnd() : nullptr;
    if (viewWnd && ::GetWindowRect(viewWnd, &view)) {
        // The flip happens only if the other side has room. With a gap of 20, a width of 290 and
        // the view's right edge at 1000, a cursor at 800 would put the window at 820 to 1110, so
        // it moves to 800 - 20 - 290 = 490. If the view began at 600, it would stay at 820.
        if (x + w > view.right && p.x - gap - w >= view.left) {
            x = p.x - gap - w;
        }
        if (y + h > view.bottom && p.y - gap - h >= view.top) {
            y = p.y - gap - h;
        }
    }
    ::MoveWindow(m_hWnd, x, y, w, h, TRUE);
}

void CDrawParamInputWndBase::ShowAtCursor(POINT screen, const OdGePoint3d& world) {
    if (m_groups.empty() || !CursorInsideView()) {
        return;
    }
    if (screen.x != m_lastScreen.x || screen.y != m_lastScreen.y) {
        m_lastScreen = screen;
        MoveNearCursor(screen);
    }
    if (m_hWnd) {
        if (!::IsWindowVisible(m_hWnd)) {
            ::ShowWindow(m_hWnd, SW_SHOW);
        }
        ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    m_cursor = world;
    // The values are refreshed before UpdateText writes the current field, so it opens with the
    // number for this cursor position, fully selected and with no typing pending.
    RefreshFromCursor();
    if (std::shared_ptr<TEditWidget> field = TakeCurrentField()) {
        field->edit->UpdateText();
        field->edit->SetEditing(true, true);
    }
}

void CDrawParamInputWndBase::UpdateAtCursor(POINT screen, const OdGePoint3d& world) {
    if (m_groups.empty()) {
        return;
    }
    // A move back in the view withdraws a pending hide, even while the user is typing.
    StopHideTimer();
    std::shared_ptr<TEditWidget> field = TakeCurrentField();
    if (field && field->edit->IsEditing()) {
        field->edit->SetEditing(true, false);
    }
    if (field && field->edit->m_typed) {
        return;  // the user is typing: the window stays and no field is rewritten
    }
    // m_lastScreen is left alone during typing, so the first move after the commit brings the
    // window back to the cursor.
    if (screen.x != m_lastScreen.x || screen.y != m_lastScreen.y) {
        m_lastScreen = screen;
        MoveNearCursor(screen);
    }
    m_cursor = world;
    RefreshFromCursor();
}

OdGePoint3d CDrawParamInputWndBase::GetResultPoint() {
    std::shared_ptr<TEditWidget> field = CurrentField();
    // While a number is half typed the last computed point is returned, so the result does not
    // jump with every key.
    if (field && !field->edit->m_typed) {
        m_resultPoint = GetInputPoint();
    }
    return m_resultPoint;
}

void CDrawParamInputWndBase::AcceptCurrentEdit() {
    if (std::shared_ptr<TEditWidget> field = CurrentField()) {
        CommitEditText(field);
        field->edit->SetEditing(true, true);
    }
}

UINT CDrawParamInputWndBase::OnRootClicked(int, CXElement*, INT_PTR) {
    AcceptCurrentEdit();
    return 0;
}

// Empty text unlocks the field, and untouched text changes nothing, so Enter or Tab on an unedited
// field does not lock it. Typed text is locked and clamped. Each path but the untouched one ends
// in UpdateText, which clears m_typed and lets the fields follow the cursor again.
void CDrawParamInputWndBase::CommitEditText(const std::shared_ptr<TEditWidget>& field) {
    CDPIEdit* edit = field->edit.p;
    const std::wstring text = edit->GetEditText();
    TDPIEditValue& value = *field->value;
    if (text.empty()) {
        value.locked = 0;
    } else if (!edit->m_typed) {
        return;
    } else {
        wchar_t* end = nullptr;
        // The longest number at the start counts, so "12-3" is read as 12.
        const double typed = std::wcstod(text.c_str(), &end);
        if (end == text.c_str()) {
            // No number in the text at all ("-", "."): the field keeps what it had.
            edit->UpdateText();
            edit->SelectAllIfEditing();
            return;
        }
        value.locked = 1;
        // The text is a rounded picture of the value. With one decimal, 12.34 shows as "12.3";
        // typing "12.3" again locks the field but keeps 12.34.
        if (text != edit->m_lastText) {
            value.value = ClampValue(field, typed);
        }
    }
    edit->UpdateText();
    edit->SelectAllIfEditing();
}

// Acts on the group's current field, which need not be the sender by the time the queued event
// runs. OnEditEvent is called last for every kind, so it already sees the committed value and the
// new current field.
void CDrawParamInputWndBase::HandleFieldEvent(const std::shared_ptr<TInputGroup>& group, CDPIEdit* field,
                                              DPIEditEvent kind, std::uint64_t value) {
    TInputGroup& g = *group;
    std::shared_ptr<TEditWidget> current = g.current < g.fields.size() ? g.fields[g.current] : nullptr;
    switch (kind) {
        case DPIEditEvent::Tab:
            if (current) {
                CommitEditText(current);
                if (g.fields.size() < 2) {
                    current->edit->SetEditing(true, true);
                } else {
                    current->edit->SetEditing(false, false);
                    // With two fields Tab goes from 0 to 1 and then round to 0 again.
                    g.current = (g.current + 1) % std::uint32_t(g.fields.size());
                    g.fields[g.current]->edit->SetEditing(true, true);
                }
            }
            break;
        case DPIEditEvent::Enter:
            if (current) {
                CommitEditText(current);
                current->edit->SetEditing(true, true);
            }
            break;
        case DPIEditEvent::Click:
            for (std::uint32_t i = 0; i < g.fields.size(); ++i) {
                // A click on the field that is already current commits nothing. On another field,
                // the old one is committed and closed before g.current moves on.
                if (g.fields[i]->edit.p == field && i != g.current && current) {
                    CommitEditText(current);
                    current->edit->SetEditing(false, false);
                    g.current = i;
                    g.fields[i]->edit->SetEditing(true, true);
                    break;
                }
            }
            break;
        case DPIEditEvent::Escape:
        case DPIEditEvent::Letter:
            break;
    }
    OnEditEvent(group, field, kind, value);
}

void CDrawParamInputWndBase::SwitchGroup(std::uint32_t group, CXFrame* showRow, CXFrame* hideRow) {
    if (group >= m_groups.size() || m_currentGroup == group) {
        return;
    }
    // A switch unlocks every field, so typed values never carry over from one mode to the other.
    if (m_currentGroup < m_groups.size()) {
        for (const auto& f : m_groups[m_currentGroup]->fields) {
            // The lock is cleared before UpdateText, which reads it to hide the lock mark and also
            // drops half-typed text.
            f->value->locked = 0;
            f->edit->UpdateText();
            f->edit->SetEditing(false, false);
        }
    }
    hideRow->SetVisible(false);
    m_currentGroup = group;
    showRow->SetVisible(true);
    const std::shared_ptr<TInputGroup>& g = m_groups[group];
    for (const auto& f : g->fields) {
        f->value->locked = 0;
    }
    g->current = 0;
    if (!g->fields.empty()) {
        g->fields[0]->edit->SetEditing(true, true);
    }
    // The last cursor position is used again, so the new fields get their values at once and the
    // window stays where it is.
    UpdateAtCursor(m_lastScreen, m_cursor);
}

// A cursor already outside the window hides it at once. Otherwise a timer checks every 50 ms and
// hides it on the tenth check in a row outside, after about half a second; coming back inside
// starts the count again.
void CDrawParamInputWndBase::HideWhenCursorLeaves() {
    if (!IsShown()) {
        return;
    }
    if (!CursorInsideWindow()) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        return;
    }
    StopHideTimer();
    // The count is shared by all copies of the callback and lives on between ticks.
    auto ticks = std::make_shared<int>(0);
    const std::uint64_t serial = m_serial;
    m_hideTimer = SetUITimer(50, [this, serial, ticks] {
        if (!IsLive(serial)) {
            return;
        }
        if (!IsShown()) {
            StopHideTimer();
            return;
        }
        if (CursorInsideWindow()) {
            *ticks = 0;
        } else if (++*ticks > 9) {
            StopHideTimer();
            ::ShowWindow(m_hWnd, SW_HIDE);
        }
    });
}

void CDrawParamInputWndBase::StopHideTimer() {
    // 0 stands for no timer, so stopping twice does nothing.
    if (m_hideTimer) {
        RemoveUITimerEntry(m_hideTimer);
        m_hideTimer = 0;
    }
}

BOOL CDrawParamInputWndBase::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                                  LRESULT& result, DWORD mapId) {
    switch (msg) {
        // The key ends here in any case, with or without a view. It is posted rather than sent, so
        // the view handles it after this call has returned.
        case WM_KEYDOWN: {
            HWND view = m_view ? m_view->GetHwnd() : nullptr;
            if (view) {
                // Esc, Enter and Ctrl+Z must reach the tool as keys of the view; Delete and the clipboard
                // keys stop at the tool, so that typing in a field never starts a main-window command.
                const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
                const bool toolOnly = wParam == VK_DELETE || (ctrl && (wParam == 'C' || wParam == 'X' || wParam == 'V'));
                ::PostMessageW(view, toolOnly ? kDpiToolOnlyKeyMessage : WM_KEYDOWN, wParam, lParam);
            }
            result = 0;
            return TRUE;
        }
        case WM_NCHITTEST:
            // The whole window is client area: it is never moved or sized by hand, a move over it goes
            // on to the view, and a click on a label commits the field.
            result = HTCLIENT;
            return TRUE;
        case WM_SYSCOMMAND:
            // The low four bits of wParam are used by the system itself and must be masked off
            // before the comparison. A swallowed close command never becomes WM_CLOSE; one with a
            // nonzero lParam goes on to the base class.
            if ((wParam & 0xFFF0) == SC_CLOSE && lParam == 0) {
                result = 0;
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE: {
            // The base class sees the move first, so the window's own frames still get it, and its
            // answer is what the caller receives.
            const BOOL handled = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            if (CursorInsideView()) {
                // The view reads the place as its own: the move's place in this window would put the
                // tool's point off by where the window stands.
                POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ::MapWindowPoints(hWnd, m_view->GetHwnd(), &at, 1);
                ::PostMessageW(m_view->GetHwnd(), kDpiMouseMoveMessage, wParam, MAKELPARAM(at.x, at.y));
            }
            return handled;
        }
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}
