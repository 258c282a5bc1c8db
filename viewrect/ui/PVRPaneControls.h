#pragma once
// What the frame page's settings panes have in common: check boxes that behave as radio buttons, value
// boxes (a label in a frame that a press swaps for an edit), and the combo boxes built in placeholder
// frames with the program's usual look.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "controls/XComboBox.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"

struct IEventObserver;

// The named control below root, or null.
XPtr<CXFrame> FindPaneControl(CXFrame* root, const std::wstring& name);

// Shows the box checked or not without announcing a change.
void SetPaneBoxChecked(CXCheckBox* box, bool checked);
bool IsPaneBoxChecked(const CXCheckBox* box);

// A pair or group of check boxes of which exactly one stays checked. The framework toggles a box before
// its event 400 arrives; OnToggled then puts the group right and says whether a value is to be applied.
class CPVRRadioGroup {
public:
    // Finds the boxes (name, value) and subscribes observer to their event 400; false when one is missing.
    bool Bind(CXFrame* root, std::initializer_list<std::pair<const wchar_t*, int>> boxes, IEventObserver* observer);
    bool Owns(const CXElement* sender) const;
    // Checks the box of value, or the first box when none has it, unchecks the others and remembers it.
    void Show(int value);
    // Event 400 of one of the boxes. A box the user unchecked is checked again (false). A newly checked
    // box unchecks the others; when it was not already the remembered one it becomes it, value is set
    // to its value and the answer is true.
    bool OnToggled(CXElement* sender, int* value);
    // The remembered (checked) box; null before Show or the first toggle.
    CXCheckBox* Current() const { return m_current; }
    int CurrentValue() const;
    CXCheckBox* BoxOf(int value) const;

private:
    struct TMember {
        XPtr<CXCheckBox> box;
        int value = 0;
    };
    std::vector<TMember> m_members;
    CXCheckBox* m_current = nullptr;
};

// How a value box takes its text.
struct TPVRValueBoxRules {
    bool commitOnEnter = true;   // Enter commits and keeps the edit open; else Enter is dropped
    bool allowPoint = false;     // the decimal point passes the character filter
    bool watchChanges = false;   // the edit's text changes (502) are reported too
};

// A frame (dp<name>) holding a label (st<name>) that shows the value and a hidden edit (ed<name>) that
// a press on the frame brings up in its place.
class CPVRValueBox {
public:
    // What an event of the box asks of its pane.
    enum EAction { kNone = 0, kOpened, kFiltered, kCommitEnter, kCommitFocusLoss, kTextChanged };

    // Finds the three controls, makes the label transparent to hits (a press on it reaches the frame)
    // and subscribes observer: 604 on the frame, 500 and 501 (and 502 when watched) on the edit.
    bool Bind(CXFrame* root, const std::wstring& name, IEventObserver* observer, TPVRValueBoxRules rules = {});
    bool Owns(const CXElement* sender) const;
    // Handles an event of the box: opens on 604, filters characters on 500 (Enter commits where the
    // rules allow), shows the label again on 501 when the edit has lost the focus. kNone for others.
    EAction OnEvent(int id, CXElement* sender, INT_PTR param);
    // The edit in place of the label, focused, the caret where the user pressed; nothing when the edit
    // already has the focus.
    void Open();
    // The text into both, the label sized to it, the pane relaid out, the edit hidden, the label shown.
    void Show(const std::wstring& text);
    // The label alone gets the text (the edit keeps what was typed), sized and relaid out.
    void SetLabelText(const std::wstring& text);
    void SetEditText(const std::wstring& text);
    std::wstring GetEditText() const;
    std::wstring GetLabelText() const;
    bool EditHasFocus() const;
    bool IsOpen() const;
    CXFrame* Frame() const { return m_frame.p; }
    CXStatic* Label() const { return m_label.p; }
    CXEdit* Edit() const { return m_edit.p; }

private:
    void CloseIfUnfocused();
    void Relayout();

    XPtr<CXFrame> m_frame;
    XPtr<CXStatic> m_label;
    XPtr<CXEdit> m_edit;
    TPVRValueBoxRules m_rules;
};

// Event 500's filter of the value boxes: digits and Backspace pass (the decimal point too when
// allowed), every character while Ctrl is held; anything else is replaced by no character and marked
// handled. True when it was dropped.
bool FilterPaneValueChar(INT_PTR param, bool allowPoint);
// True when event 500's character is Enter.
bool IsPaneEnterChar(INT_PTR param);

// Texts and readings of the boxes.
std::wstring PaneIntText(long long value);
std::wstring PaneFixedText(double value, int decimals);
// The leading digits as a whole number; 0 when there are none.
long long PaneLeadingNumber(const std::wstring& text);

// Builds a combo box filling the placeholder frame frameName with the look all pane combos share (rows
// 24 px scaled, ten visible, list margins 1,4,1,4, the three cells of the frame picture, the three
// looks of the drop arrow, the list colours), adds items and subscribes observer to 20300. Null when
// the frame is missing.
XPtr<CXComboBox> BuildPaneCombo(CXFrame* root, const wchar_t* frameName, const std::vector<std::wstring>& items,
                                IEventObserver* observer);
// Empties the combo, adds items and shows text.
void FillPaneCombo(CXComboBox* box, const std::vector<std::wstring>& items, const std::wstring& text);
