/*
 * Gives the settings panes their shared controls: lookup by name, check boxes, radio groups, value
 * boxes and combo boxes. A radio group or value box is bound first, which finds its controls and
 * subscribes an observer; events are then passed in, and the helper updates its controls and
 * reports the outcome. A radio group reports a newly chosen value, a value box an action such as a
 * commit, after which the text can be read from its edit. The free functions filter typed
 * characters and convert between numbers and text.
 */
#include "viewrect/ui/PVRPaneControls.h"

#include <cwchar>

#include "controls/CstmComboBoxBase.h"
#include "output/CadPrintField.h"
#include "ui/core/XElement.h"

// A missing root or child gives an empty pointer, which the Bind methods turn into a false result.
// Attach takes over the reference FindChild handed out.
XPtr<CXFrame> FindPaneControl(CXFrame* root, const std::wstring& name) {
    XPtr<CXFrame> found;
    CXFrame* out = nullptr;
    if (root && SUCCEEDED(root->FindChild(name, &out)) && out) {
        found.Attach(out);
    }
    return found;
}

void SetPaneBoxChecked(CXCheckBox* box, bool checked) {
    if (!box) {
        return;
    }
    // The images are applied only when the value changes, but a repaint is requested either way.
    const int wanted = checked ? kChecked : kUnchecked;
    if (box->CheckValue != wanted) {
        box->CheckValue = wanted;
        box->ApplyStateImages();
    }
    box->Invalidate();
}

bool IsPaneBoxChecked(const CXCheckBox* box) {
    return box && box->CheckValue == kChecked;
}

// ---- radio pairs and groups

bool CPVRRadioGroup::Bind(CXFrame* root, std::initializer_list<std::pair<const wchar_t*, int>> boxes,
                          IEventObserver* observer) {
    // Binding again starts over. A box that is missing or of another type is left out and makes
    // the result false, while the others are still bound and subscribed.
    m_members.clear();
    m_current = nullptr;
    bool complete = true;
    for (const auto& [name, value] : boxes) {
        XPtr<CXCheckBox> box(dynamic_cast<CXCheckBox*>(FindPaneControl(root, name).p));
        if (!box) {
            complete = false;
            continue;
        }
        if (observer) {
            box->AddEventObserver(kAsyncChangeEvent, observer);
        }
        m_members.push_back({box, value});
    }
    return complete;
}

bool CPVRRadioGroup::Owns(const CXElement* sender) const {
    for (const TMember& m : m_members) {
        if (static_cast<const CXElement*>(m.box.p) == sender) {
            return true;
        }
    }
    return false;
}

CXCheckBox* CPVRRadioGroup::BoxOf(int value) const {
    for (const TMember& m : m_members) {
        if (m.value == value) {
            return m.box.p;
        }
    }
    return nullptr;
}

// Until Show or a toggle has made a choice, this is the first option's value; an empty group gives
// 0.
int CPVRRadioGroup::CurrentValue() const {
    for (const TMember& m : m_members) {
        if (m.box.p == m_current) {
            return m.value;
        }
    }
    return m_members.empty() ? 0 : m_members.front().value;
}

// A value without a box, such as 7 in a group of 0 and 1, selects the first option, so a group
// with members ends up with one box checked.
void CPVRRadioGroup::Show(int value) {
    CXCheckBox* chosen = BoxOf(value);
    if (!chosen && !m_members.empty()) {
        chosen = m_members.front().box.p;
    }
    for (const TMember& m : m_members) {
        SetPaneBoxChecked(m.box.p, m.box.p == chosen);
    }
    m_current = chosen;
}

// Expects the clicked box to have flipped already. With A chosen, a click on B unchecks A, writes
// B's value and returns true; a click on A finds it unchecked, checks it again and returns false
// with value untouched.
bool CPVRRadioGroup::OnToggled(CXElement* sender, int* value) {
    const TMember* clicked = nullptr;
    for (const TMember& m : m_members) {
        if (static_cast<CXElement*>(m.box.p) == sender) {
            clicked = &m;
        }
    }
    if (!clicked) {
        return false;
    }
    if (!IsPaneBoxChecked(clicked->box.p)) {
        // The checked option was clicked: it stays the one chosen.
        SetPaneBoxChecked(clicked->box.p, true);
        return false;
    }
    for (const TMember& m : m_members) {
        if (m.box.p != clicked->box.p && IsPaneBoxChecked(m.box.p)) {
            SetPaneBoxChecked(m.box.p, false);
        }
    }
    if (clicked->box.p == m_current) {
        return false;
    }
    m_current = clicked->box.p;
    if (value) {
        *value = clicked->value;
    }
    return true;
}

// ---- value boxes

bool CPVRValueBox::Bind(CXFrame* root, const std::wstring& name, IEventObserver* observer, TPVRValueBoxRules rules) {
    m_rules = rules;
    m_frame = FindPaneControl(root, L"dp" + name);
    m_label = XPtr<CXStatic>(dynamic_cast<CXStatic*>(FindPaneControl(root, L"st" + name).p));
    m_edit = XPtr<CXEdit>(dynamic_cast<CXEdit*>(FindPaneControl(root, L"ed" + name).p));
    if (m_label) {
        // The mouse passes through the label to the frame, whose event 604 opens the edit.
        m_label->SetHitTestTransparent();
    }
    if (observer) {
        if (m_frame) {
            m_frame->AddEventObserver(604, observer);
        }
        if (m_edit) {
            m_edit->AddEventObserver(kEditEventChar, observer);
            m_edit->AddEventObserver(kEditEventKillFocus, observer);
            if (rules.watchChanges) {
                m_edit->AddEventObserver(kEditEventChange, observer);
            }
        }
    }
    return m_frame && m_label && m_edit;
}

bool CPVRValueBox::Owns(const CXElement* sender) const {
    // An unbound box holds null pointers, so a null sender is refused before it could match one of
    // them.
    return sender && (sender == static_cast<const CXElement*>(m_frame.p) ||
                      sender == static_cast<const CXElement*>(static_cast<CXFrame*>(m_edit.p)));
}

// Turns an event of the frame or the edit into an action for the caller. A focus loss restores the
// label before the commit is reported; the edit keeps its text, so the caller can still read it.
CPVRValueBox::EAction CPVRValueBox::OnEvent(int id, CXElement* sender, INT_PTR param) {
    if (!Owns(sender)) {
        return kNone;
    }
    const bool fromEdit = sender == static_cast<CXElement*>(static_cast<CXFrame*>(m_edit.p));
    if (id == 604 && !fromEdit) {
        Open();
        return kOpened;
    }
    if (!fromEdit) {
        return kNone;
    }
    if (id == kEditEventChar) {
        // Tested before the digit filter so that Enter can be reported as a commit.
        if (IsPaneEnterChar(param)) {
            // Enter is never typed into the field; where it commits, the edit stays open.
            auto* typed = reinterpret_cast<TXEditChar*>(param);
            *typed->Char = 0;
            typed->Handled = TRUE;
            return m_rules.commitOnEnter ? kCommitEnter : kFiltered;
        }
        return FilterPaneValueChar(param, m_rules.allowPoint) ? kFiltered : kNone;
    }
    if (id == kEditEventKillFocus) {
        CloseIfUnfocused();
        return kCommitFocusLoss;
    }
    if (id == kEditEventChange && m_rules.watchChanges) {
        return kTextChanged;
    }
    return kNone;
}

void CPVRValueBox::Open() {
    if (!m_label || !m_edit || m_edit->HasFocus()) {
        return;
    }
    if (m_edit->IsVisible()) {
        // Open but no longer focused: brought up again as if closed.
        m_edit->SetVisible(false);
    }
    np::printfield::StartEdit(m_label.p, m_edit.p);
}

void CPVRValueBox::Relayout() {
    if (CXFrame* parent = m_label ? m_label->GetParent() : nullptr) {
        parent->Relayout();
        parent->Invalidate();
    }
}

void CPVRValueBox::Show(const std::wstring& text) {
    np::printfield::Show(m_label.p, m_edit.p, text);
}

// Changes the label alone and leaves the edit's text as typed. The label takes the size of its new
// text before the parent is laid out again.
void CPVRValueBox::SetLabelText(const std::wstring& text) {
    if (!m_label) {
        return;
    }
    m_label->SetText(text);
    const SIZE size = m_label->GetDesiredSize();
    m_label->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    Relayout();
}

void CPVRValueBox::SetEditText(const std::wstring& text) {
    if (m_edit) {
        m_edit->SetText(text);
    }
}

std::wstring CPVRValueBox::GetEditText() const {
    return m_edit ? m_edit->GetText() : std::wstring();
}

std::wstring CPVRValueBox::GetLabelText() const {
    return m_label ? m_label->GetText() : std::wstring();
}

bool CPVRValueBox::EditHasFocus() const {
    return m_edit && m_edit->HasFocus();
}

bool CPVRValueBox::IsOpen() const {
    return m_edit && m_edit->IsVisible();
}

// Does nothing while the edit has the focus, so a commit by Enter does not close it.
void CPVRValueBox::CloseIfUnfocused() {
    if (!m_edit || !m_label || m_edit->HasFocus()) {
        return;
    }
    m_edit->SetVisible(false);
    m_label->SetVisible(true);
    Relayout();
}

bool FilterPaneValueChar(INT_PTR param, bool allowPoint) {
    auto* typed = reinterpret_cast<TXEditChar*>(param);
    if (!typed || !typed->Char) {
        return false;
    }
    if (allowPoint && *typed->Char == L'.') {
        return false;
    }
    return np::printfield::FilterDigits(param);
}

bool IsPaneEnterChar(INT_PTR param) {
    auto* typed = reinterpret_cast<TXEditChar*>(param);
    return typed && typed->Char && *typed->Char == VK_RETURN;
}

// The buffer holds any long long: at most 19 digits, a sign and the terminator.
std::wstring PaneIntText(long long value) {
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%lld", value);
    return buf;
}

// 2.5 with two decimals becomes 2.50. The text and its terminator must fit in 64 characters.
std::wstring PaneFixedText(double value, int decimals) {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.*f", decimals, value);
    return buf;
}

// Reads digits up to the first other character: "12a5" gives 12, while "-3" and an empty text give
// 0. Growth stops past 100000000000, so the result never exceeds 1000000000009.
long long PaneLeadingNumber(const std::wstring& text) {
    long long v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            break;
        }
        // Typed counts are small; a pasted run of digits saturates instead of wrapping.
        v = v > 100000000000LL ? v : v * 10 + (c - L'0');
    }
    return v;
}

// ---- combo boxes

XPtr<CXComboBox> BuildPaneCombo(CXFrame* root, const wchar_t* frameName, const std::vector<std::wstring>& items,
                                IEventObserver* observer) {
    XPtr<CXComboBox> box;
    XPtr<CXFrame> frame = FindPaneControl(root, frameName);
    if (!frame) {
        return box;
    }
    box = new CXComboBox();
    box->SetDockType(kDockFill);
    ApplyComboBoxLook(box.p);
    // The arrow picture holds the normal, hover and pressed looks side by side.
    box->Ico[kStateHover] = CCstmComboBoxBase::LoadArrowFrame(L"\\common\\arrow_drop.png", 1, nullptr).p;
    box->Ico[kStatePressed] = CCstmComboBoxBase::LoadArrowFrame(L"\\common\\arrow_drop.png", 2, nullptr).p;
    box->Ico[kStatePushed] = box->Ico[kStatePressed];
    frame->AddChild(static_cast<CXFrame*>(box.p));
    for (const std::wstring& item : items) {
        box->AddString(item);
    }
    // Subscribed after the items are in, so nothing raised while the list is filled reaches the
    // observer.
    if (observer) {
        box->AddEventObserver(kComboTextChanged, observer);
    }
    return box;
}

// Unlike in BuildPaneCombo, an observer may already be subscribed here, so events raised by the
// refill can reach it. The text is not compared with the items.
void FillPaneCombo(CXComboBox* box, const std::vector<std::wstring>& items, const std::wstring& text) {
    if (!box) {
        return;
    }
    box->ResetContent();
    for (const std::wstring& item : items) {
        box->AddString(item);
    }
    box->SetText(text);
    box->Invalidate();
}
