/*
 * Carries the text editing and colour handling shared by the leader settings windows. A derived
 * window binds its buttons and edits with the helpers here and passes its events to OnTextControl,
 * which sends them on to Insert, WrapSelection, the character picker or StoreEditText. The edit
 * that last took the focus is kept in m_target, and the row's buttons work on it. After each
 * change made by a button, the derived class's StoreEditText takes the text into the record.
 * Colours go to the hub and come back through OnParamChanged.
 */
#include "viewer/panels/toolcfg/LeaderCfgWndBase.h"

#include <cstdio>

#include "app/windows/NormalMsgBox.h"
#include "controls/XComboBox.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/panels/SpecialCharactersWnd.h"

namespace {

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

// Positions in ToolRowNames. Moving a button there means changing these numbers and the table in
// InsertedText as well.
constexpr int kSuperscript = 0;
constexpr int kSubscript = 1;
constexpr int kMoreCharacters = 11;

}  // namespace

const std::array<const wchar_t*, 12>& CLeaderCfgWndBase::ToolRowNames() {
    static const std::array<const wchar_t*, 12> names = {
        L"btnSquare", L"btnSquareRoot", L"btnDegree", L"btnTolerance", L"btnDiameter", L"btnPercent",
        L"btnAngle",  L"btnSteel1",     L"btnSteel2", L"btnSteel3",    L"btnSteel4",   L"btnMoreSChar"};
    return names;
}

// Indexed like ToolRowNames: button 2 gives the degree code %%d, button 5 a plain percent sign,
// buttons 7 to 10 one letter each in the font SJQY. An index outside 0 to 11 gives an empty text,
// which Insert ignores.
std::wstring CLeaderCfgWndBase::InsertedText(int button) {
    static const std::array<const wchar_t*, 12> texts = {L"",
                                                         L"",
                                                         L"%%d",
                                                         L"%%p",
                                                         L"%%c",
                                                         L"%",
                                                         L"\u2220",
                                                         L"{\\fSJQY;A}",
                                                         L"{\\fSJQY;B}",
                                                         L"{\\fSJQY;C}",
                                                         L"{\\fSJQY;D}",
                                                         L""};
    return button >= 0 && button < 12 ? texts[std::size_t(button)] : L"";
}

bool PickOneOf(CXCheckBox* picked, std::initializer_list<CXCheckBox*> all) {
    if (!picked) {
        return false;
    }
    // The click has already flipped the box, so finding it unchecked means the current choice was
    // clicked; it is checked again and false tells the caller that nothing changed.
    if (picked->CheckValue != kChecked) {
        picked->CheckValue = kChecked;
        picked->ApplyStateImages();
        picked->Invalidate();
        return false;
    }
    for (CXCheckBox* box : all) {
        // Boxes already unchecked are left alone, so only those that change are redrawn.
        if (box && box != picked && box->CheckValue != kUnchecked) {
            box->CheckValue = kUnchecked;
            box->ApplyStateImages();
            box->Invalidate();
        }
    }
    return true;
}

void CLeaderCfgWndBase::BindToolRow() {
    const auto& names = ToolRowNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        m_row[i] = BindAs<CXButton>(names[i], kButtonClick);
    }
}

void CLeaderCfgWndBase::BindTextEdit(CXEdit* edit, bool focusMakesTarget) {
    if (!edit) {
        return;
    }
    Observe(edit, kEditEventChange);
    Observe(edit, kEditEventKeyDown);
    if (focusMakesTarget) {
        Observe(edit, kEditEventSetFocus);
    }
    // The list holds plain pointers and owns nothing; the edits must live as long as events can
    // reach OnTextControl.
    m_edits.push_back(edit);
}

void CLeaderCfgWndBase::BuildColorBoxes(const wchar_t* linePanel, const wchar_t* textPanel) {
    auto make = [this](const wchar_t* name, XPtr<CXFrame>& panel, XPtr<CColorComboBox>& box, bool line) {
        panel = Bind(name);
        if (!panel) {
            return;
        }
        box = new CColorComboBox();
        FitBox(box.p, panel.p);
        box->SetLeftPadding(9);
        box->SetSwatchSize(14, 14);
        box->SetTextGap(9);
        box->TextColor = 0x4D433D;
        // The colour is set before the handler is attached, so filling the box does not count as
        // the user's pick.
        box->SetColor(line ? MakeMeasureLineColor() : MakeMeasureTextColor());
        if (line) {
            box->SetSelChangedHandler([this](const OdCmColor& c) { OnLineColorPicked(c); });
        } else {
            box->SetSelChangedHandler([this](const OdCmColor& c) { OnTextColorPicked(c); });
        }
        box->Create(panel.p, false, false);
    };
    make(linePanel, m_lineColorPanel, m_lineColorBox, true);
    make(textPanel, m_textColorPanel, m_textColorBox, false);
}

// Without a panel the result is null, which the caller has to expect. Text changes of the list are
// observed here, but OnTextControl does not handle them; they are left to the derived class.
XPtr<CXComboBox> CLeaderCfgWndBase::MakeList(CXFrame* panel, std::initializer_list<const wchar_t*> items) {
    if (!panel) {
        return nullptr;
    }
    XPtr<CXComboBox> box(new CXComboBox());
    box->SetDockType(kDockFill);
    ApplyComboBoxLook(box.p);
    box->SetItemHeight(Scaled(24));
    box->SetMaxVisibleItems(10);
    box->SetListPadding(RECT{Scaled(1), Scaled(4), Scaled(1), Scaled(4)});
    for (const wchar_t* item : items) {
        box->AddString(item);
    }
    panel->AddChild(static_cast<CXFrame*>(box.p));
    Observe(box.p, kComboTextChanged);
    return box;
}

// Only the box whose colour changed is refreshed, and only if its panel was found when the boxes
// were built.
void CLeaderCfgWndBase::OnParamChanged(int id) {
    if (id == kMNPMeasureLineColor && m_lineColorBox) {
        m_lineColorBox->SetColor(MakeMeasureLineColor());
    } else if (id == kMNPMeasureTextColor && m_textColorBox) {
        m_textColorBox->SetColor(MakeMeasureTextColor());
    }
}

void CLeaderCfgWndBase::OnLineColorPicked(const OdCmColor& color) {
    if (m_hub) {
        m_hub->SetMeasureLineColor(this, color);
    }
}

void CLeaderCfgWndBase::OnTextColorPicked(const OdCmColor& color) {
    if (m_hub) {
        m_hub->SetMeasureTextColor(this, color);
    }
}

// Replaces the target's selection, or inserts at the caret when nothing is selected. Before any
// edit has become the target the click has no effect.
void CLeaderCfgWndBase::Insert(const std::wstring& text) {
    if (!m_target || text.empty()) {
        return;
    }
    if (HWND edit = m_target->GetChildHwnd()) {
        // Not undoable in the edit: the code goes in as one piece.
        ::SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    StoreEditText(m_target);
}

void CLeaderCfgWndBase::WrapSelection(bool superscript) {
    if (!m_target) {
        return;
    }
    HWND edit = m_target->GetChildHwnd();
    DWORD start = 0;
    DWORD end = 0;
    if (edit) {
        ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    }
    // With no native edit both offsets stay 0, so this branch also covers a null handle and the
    // code after it can rely on edit.
    if (end <= start) {
        ShowNormalMsgBox(
            m_hWnd, CStringW(L"无选中文字"),
            CStringW(superscript ? L"请先在文本框中选中需上标的文字" : L"请先在文本框中选中需下标的文字"), 0);
        // After the message the edit gets the focus back with its whole text selected, ready for
        // the user to narrow the selection.
        m_target->SetFocus(true);
        if (edit) {
            ::SendMessageW(edit, EM_SETSEL, 0, -1);
            ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        }
        return;
    }
    const std::wstring text = m_target->GetText();
    // substr throws when its start lies beyond the end of the text, hence the check; a length that
    // reaches too far is simply cut.
    std::wstring part = start < text.size() ? text.substr(start, end - start) : std::wstring();
    if (JoinsLinesInFormatCodes()) {
        // The search goes on from the place of the removal, so line breaks that follow one another
        // directly are removed too.
        for (std::size_t at = part.find(L"\r\n"); at != std::wstring::npos; at = part.find(L"\r\n", at)) {
            part.erase(at, 2);
        }
    }
    // A selected 2 becomes {\A1;\H0.5x;\S2^;} as superscript, the upper part of a stack at half
    // height, and {\H0.28x;2} as subscript, which is only made smaller. The braces keep the change
    // from reaching the text behind it.
    const std::wstring code =
        superscript ? L"{\\A1;\\H0.5x;\\S" + part + L"^;}" : L"{\\H0.28x;" + part + L"}";
    ::SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(code.c_str()));
    StoreEditText(m_target);
}

void CLeaderCfgWndBase::PickSpecialCharacter() {
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    // The picker is anchored one scaled pixel to the right of this window, level with its top.
    const POINT anchor{own.right + GetDpiScale()->ScaleValue(1), own.top};
    ::EnableWindow(m_hWnd, FALSE);
    // This window is disabled for as long as the picker runs and enabled again whatever the
    // outcome. An empty result leaves the text as it is.
    const std::wstring text = CSpecialCharactersWnd::PickSpecialCharacter(m_host, anchor, m_pickerPage);
    ::EnableWindow(m_hWnd, TRUE);
    if (!text.empty()) {
        Insert(text);
    }
}

bool CLeaderCfgWndBase::OnTextControl(int id, CXElement* sender, INT_PTR param) {
    if (id == kButtonClick) {
        for (std::size_t i = 0; i < m_row.size(); ++i) {
            // Buttons that were not bound are skipped; a click from a button outside the row ends
            // in false, so the derived class can handle it.
            if (!m_row[i] || sender != static_cast<CXElement*>(m_row[i].p)) {
                continue;
            }
            if (int(i) == kSuperscript) {
                ApplySuperscript();
            } else if (int(i) == kSubscript) {
                ApplySubscript();
            } else if (int(i) == kMoreCharacters) {
                PickSpecialCharacter();
            } else {
                // Reached for positions 2 to 10, the buttons with a text of their own.
                Insert(InsertedText(int(i)));
            }
            return true;
        }
        return false;
    }
    for (CXEdit* edit : m_edits) {
        if (sender != static_cast<CXElement*>(edit)) {
            continue;
        }
        switch (id) {
            case kEditEventChange:
                StoreEditText(edit);
                return true;
            case kEditEventSetFocus:
                // Stays set when the focus moves on to a button, which is how a click on the row
                // still finds its edit.
                m_target = edit;
                return true;
            case kEditEventKeyDown: {
                // The event's parameter is the address of the key code, not the code itself.
                const auto* key = reinterpret_cast<unsigned long long*>(param);
                // Esc ends the tool, as it does in the view; the edit gets the key too.
                if (key && *key == VK_ESCAPE && m_view) {
                    if (HWND viewWindow = m_view->GetHwnd()) {
                        ::PostMessageW(viewWindow, WM_KEYDOWN, VK_ESCAPE, 0);
                    }
                }
                return true;
            }
            default:
                return false;
        }
    }
    return false;
}
