/*
 * Runs a text settings window as a modal box over a record that the derived class sets up and the
 * caller gets back. RunForNewText and RunForEdit follow one path: create the window, call the
 * derived Init, run the modal loop, return m_record or null. The controls have to be made before
 * they are filled, because the fill and refresh methods read m_record and pass over controls that
 * are null. Height changes go through SetHeight and SetAutoHeight, which for a new text also keep
 * the hub in step.
 */
#include "viewer/panels/TextCfgWndBase.h"

#include <algorithm>
#include <cmath>

#include "app/StringHelpers.h"
#include "app/windows/ShellHelpers.h"
#include "app/windows/WindowShadow.h"
#include "controls/ControlClasses.h"
#include "controls/CstmComboBoxBase.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/services/UITask.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/panels/SpecialCharactersWnd.h"
#include "viewer/panels/TextCfgShared.h"

CTextCfgWndBase::CTextCfgWndBase(std::wstring skinFile, std::string element)
    : CShellBox(std::move(skinFile), std::move(element)),
      // The menu reports its chosen item through the element slot.
      m_menuObserver(this, &CTextCfgWndBase::OnMenuEvent, &CTextCfgWndBase::OnMenuEvent) {}

// The observer is a member and dies with the window, so the menu has to let go of it first. m_menu
// is null when no symbol menu was ever shown.
CTextCfgWndBase::~CTextCfgWndBase() {
    if (m_menu) {
        m_menu->RemoveEventObserver(kMenuItemChosen, &m_menuObserver);
    }
}

bool CTextCfgWndBase::CreateTextWindow(CTextCfgWndBase* wnd, HWND parent) {
    RegisterControlClasses();
    ApplyWindowShadow(wnd);
    wnd->Create(parent, nullptr, nullptr, WS_POPUP, 0);
    // A native window can exist without a skin, so the two are tested apart and the handle is
    // destroyed here; callers just return null.
    if (!wnd->HasSkin() || !wnd->m_hWnd) {
        if (wnd->m_hWnd) {
            ::DestroyWindow(wnd->m_hWnd);
        }
        return false;
    }
    return true;
}

std::shared_ptr<TQZTextCfgResult> CTextCfgWndBase::RunForNewText(CTextCfgWndBase* wnd, HWND parent,
                                                                std::shared_ptr<CMeasureNormalParamMge> hub,
                                                                std::shared_ptr<CCadLayerCacheMge> layers) {
    // This reference keeps the object alive through the modal loop, so m_record can still be read
    // afterwards.
    XPtr<CTextCfgWndBase> keep(wnd);
    if (!CreateTextWindow(wnd, parent)) {
        return nullptr;
    }
    wnd->InitForNewText(std::move(hub), std::move(layers));
    const int result = wnd->RunModal(BoxOwner(parent));
    // OK with an empty text counts as a cancel. m_record is read without a null test, so it must
    // exist once the box has closed with OK.
    return result == kModalOk && !wnd->m_record->text.empty() ? wnd->m_record : nullptr;
}

std::shared_ptr<TQZTextCfgResult> CTextCfgWndBase::RunForEdit(CTextCfgWndBase* wnd, HWND parent, OdDbEntityPtr text,
                                                             std::shared_ptr<CMeasureNormalParamMge> hub,
                                                             std::shared_ptr<CCadLayerCacheMge> layers,
                                                             const std::shared_ptr<OdCmColor>& blockColor,
                                                             const std::shared_ptr<TQZTextCfgResult>& unedited) {
    XPtr<CTextCfgWndBase> keep(wnd);
    if (!text || !CreateTextWindow(wnd, parent)) {
        return nullptr;
    }
    // Set before InitForEdit so that the derived set-up can already use the hub. RunForNewText
    // instead passes the hub on, and InitForNewText has to store it.
    wnd->m_hub = std::move(hub);
    // No modal loop has run yet to close the window, so a failed set-up destroys it here.
    if (!wnd->InitForEdit(std::move(text), std::move(layers), blockColor, unedited)) {
        ::DestroyWindow(wnd->m_hWnd);
        return nullptr;
    }
    return wnd->RunModal(BoxOwner(parent)) == kModalOk ? wnd->m_record : nullptr;
}

UINT CTextCfgWndBase::OnMenuEvent(int id, CXElement* sender, INT_PTR) {
    if (id == kMenuItemChosen && m_menu && sender == static_cast<CXElement*>(m_menu.p)) {
        if (CXMenuItem2* item = m_menu->GetChosenItem()) {
            OnSymbolPicked(item->GetData());
        }
    }
    return 0;
}

// The lists and the size field are made just where the skin has their panel. The methods that use
// them therefore test m_fontList, m_sizeList and m_sizeEdit for null.
void CTextCfgWndBase::MakeFontAndSizeControls() {
    m_bold = FindControl(L"btnBold");
    m_italic = FindControl(L"btnItalics");
    m_special = FindControl(L"btnSpecialChar");
    m_addSize = FindControl(L"btnAddFontSize");
    m_decSize = FindControl(L"btnDecFontSize");
    for (CXFrame* button : {m_bold.p, m_italic.p, m_special.p, m_addSize.p, m_decSize.p}) {
        Observe(button, kButtonClick);
    }
    if (XPtr<CXFrame> panel = FindControl(L"dpFontName")) {
        m_fontList = new CXComboBox();
        m_fontList->SetDockType(kDockFill);
        ApplyComboBoxLook(m_fontList.p);
        panel->AddChild(static_cast<CXFrame*>(m_fontList.p));
        Observe(m_fontList.p, kComboTextChanged);
    }
    if (XPtr<CXFrame> panel = FindControl(L"dpFontSize")) {
        m_sizeList = new CXComboBox();
        m_sizeList->SetDockType(kDockFill);
        ApplyComboBoxLook(m_sizeList.p);
        panel->AddChild(static_cast<CXFrame*>(m_sizeList.p));
        Observe(m_sizeList.p, kComboTextChanged);
        // The size field lies over the list's text area, leaving its arrow free.
        m_sizeEdit = new CQZEditEx();
        m_sizeEdit->SetDockType(kDockAbsolute2);
        // At 100% scaling a panel 100 wide gives a field of 100 - 8 - 20 = 72. With the left
        // margin of 8 it ends at 80, and the last 20 belong to the arrow.
        m_sizeEdit->SetRect(RECT{0, 0, panel->GetWidth() - ScaleDpi(8) - ScaleDpi(20), panel->GetHeight() - ScaleDpi(2)},
                            false);
        m_sizeEdit->SetMargin(RECT{ScaleDpi(8), ScaleDpi(1), 0, 0}, false);
        m_sizeEdit->SetNormalBkColor(0xFFFFFF);
        m_sizeEdit->SetHotBkColor(0xFFFFFF);
        m_sizeEdit->SetFocusBkColor(0xFFFFFF);
        m_sizeEdit->TextColor = 0x4D433D;
        m_sizeEdit->EnterEndsEditing = 1;
        m_sizeEdit->SetCursorType(3);
        // The same limits bound StepHeight, so typed and stepped heights share one range.
        m_sizeEdit->SetRealRange(std::make_shared<double>(kTextHeightMin), std::make_shared<double>(kTextHeightMax));
        m_sizeEdit->Create(panel.p, CQZEditEx::kReal);
        Observe(m_sizeEdit.p, kEditExCommit);
    }
}

// The list is not emptied first, so a second call would append the names again; this belongs to
// one-time set-up.
void CTextCfgWndBase::FillFontList() {
    const std::vector<std::shared_ptr<TCadFontInfo>> fonts = CCadFontMge::GetInstance().GetFontList();
    if (m_record->fontName.empty()) {
        if (!fonts.empty()) {
            m_selectedFont = fonts.front();
            m_record->fontName = fonts.front()->name;
            SaveFontName();
        }
    } else {
        m_selectedFont = FindTextFont(m_record->fontName, m_editedFont);
        const bool listed = std::any_of(fonts.begin(), fonts.end(),
                                        [this](const auto& f) { return f && f->name == m_record->fontName; });
        // The record's name is added ahead of the others when the look-up gave the edited text's
        // own font or when no listed font bears that name. Otherwise the loop below supplies it.
        if (m_fontList && (m_selectedFont == m_editedFont || !listed)) {
            m_fontList->AddString(m_record->fontName);
        }
    }
    if (m_fontList) {
        for (const auto& font : fonts) {
            if (font) {
                m_fontList->AddString(font->name);
            }
        }
        m_fontList->SetText(m_record->fontName);
    }
}

// Bold and italic apply to fonts of kind 1. For others both buttons are disabled and shown
// unpressed, but the record keeps its flags, so they show again once such a font is selected.
void CTextCfgWndBase::ShowBoldItalic() {
    const bool trueType = m_selectedFont && m_selectedFont->kind == 1;
    for (auto [button, on] : {std::pair{m_bold.p, m_record->bold}, std::pair{m_italic.p, m_record->italic}}) {
        if (auto* b = dynamic_cast<CXButton*>(button)) {
            b->SetEnable(trueType);
            b->SetState(trueType && on ? kStatePushed : kStateNormal);
        }
    }
}

// Editing has no automatic height: the flag is cleared, which in edit mode leaves the height
// itself as it is, and the automatic entry is left out of the list.
void CTextCfgWndBase::FillSizeList() {
    if (IsEditMode() && m_record->autoHeight) {
        SetAutoHeight(0);
    }
    if (m_sizeList) {
        m_sizeList->ResetContent();
        for (const std::wstring& size : TextSizeList()) {
            if (!(IsEditMode() && size == kTextSizeAuto)) {
                m_sizeList->AddString(size);
            }
        }
    }
    RefreshFontSize();
}

// With an automatic height of 350 the field shows the automatic label followed by (350), while the
// list gets the bare label. A fixed 350 shows as plain 350 in the list, since %g drops trailing
// zeros.
void CTextCfgWndBase::RefreshFontSize() {
    if (m_record->autoHeight) {
        if (m_sizeEdit) {
            m_sizeEdit->SetValueText(FormatW(L"%s(%g)", kTextSizeAuto, m_record->height));
        }
        if (m_sizeList) {
            m_sizeList->SetText(kTextSizeAuto);
        }
        return;
    }
    if (m_sizeEdit) {
        m_sizeEdit->SetRealValue(m_record->height);
    }
    if (m_sizeList) {
        m_sizeList->SetText(FormatW(L"%g", m_record->height));
    }
}

// In edit mode or without a hub this changes just the flag. Otherwise the hub switches too, and
// the height is read back from it because the switch can change the value; callers that need the
// old height must save it first.
void CTextCfgWndBase::SetAutoHeight(int on) {
    if (IsEditMode() || !m_hub) {
        m_record->autoHeight = on;
        return;
    }
    if (m_record->autoHeight == on) {
        return;
    }
    m_record->autoHeight = on;
    m_hub->SetAutoTextHeight(this, on != 0);
    m_record->height = m_hub->GetTextHeight();
}

// Differences up to 1e-10 count as no change and do not reach the hub. The record keeps the
// double, the hub gets it rounded to float.
void CTextCfgWndBase::SetHeight(double height) {
    if (std::fabs(height - m_record->height) <= 1e-10) {
        return;
    }
    m_record->height = height;
    if (!IsEditMode() && m_hub) {
        m_hub->SetTextHeight(this, float(height));
    }
}

bool CTextCfgWndBase::StepHeight(double delta) {
    const double base = m_record->height;
    double next = base;
    // A refused step returns before anything is touched, so an automatic height stays automatic.
    if (!StepWithin(next, delta, kTextHeightMin, kTextHeightMax)) {
        return false;
    }
    // SetAutoHeight may overwrite the height with the hub's value. The base is put back so that
    // SetHeight compares the new height with the one the step started from.
    if (m_record->autoHeight) {
        SetAutoHeight(0);
        m_record->height = base;
    }
    SetHeight(next);
    RefreshFontSize();
    return true;
}

void CTextCfgWndBase::ShowSymbolMenu(const std::vector<TTextSymbolItem>& items) {
    // The menu is made once and refilled at each showing. Registering the observer here, not on
    // each refill, keeps it to one registration.
    if (!m_menu) {
        m_menu = new CXMenuEx();
        CreateSkinMenu(m_menu, 1);
        m_menu->AddEventObserver(kMenuItemChosen, &m_menuObserver);
    }
    m_menu->RemoveAllItems();
    bool first = true;
    XPtr<CXBrush> line = MakeSolidBrush(0xE6E6E6);
    for (const TTextSymbolItem& item : items) {
        if (item.id == 0) {
            m_menu->AddSeparator(line.p, RECT{ScaleDpi(4), ScaleDpi(4), ScaleDpi(4), ScaleDpi(4)});
            continue;
        }
        AddSkinMenuItem(m_menu.p, first ? RECT{4, 6, 4, 0} : RECT{4, 0, 4, 0}, item.label, item.id, nullptr, 0,
                        item.shown);
        first = false;
    }
    // The button's lower left corner, in client coordinates until ClientToScreen. With the corner
    // at 40, 60 and the client area at 500, 300 on the screen, the menu opens at 540, 361 at 100%
    // scaling. Without the button it opens at the client area's top left.
    RECT button = m_special ? m_special->GetHostRect() : RECT{};
    POINT corner{button.left, button.bottom};
    ::ClientToScreen(m_hWnd, &corner);
    SIZE size{};
    // Measured after the items are added, as they determine the size.
    m_menu->GetPopupSize(&size);
    m_menu->PopupAt(m_hWnd, RECT{corner.x, corner.y + ScaleDpi(1), corner.x + size.cx, corner.y + ScaleDpi(1) + size.cy},
                    false);
}

void CTextCfgWndBase::PickMoreSymbolsLater() {
    // After the menu has closed.
    XPtr<CTextCfgWndBase> self(this);
    // The captured reference keeps the object alive until the task runs, but its native window may
    // be gone by then, hence the handle test.
    PostUITask([self] {
        if (!self->m_hWnd) {
            return;
        }
        RECT r{};
        ::GetWindowRect(self->m_hWnd, &r);
        self->InsertText(CSpecialCharactersWnd::PickSpecialCharacter(self->m_hWnd, POINT{r.right + ScaleDpi(1), r.top},
                                                                     self->m_pickerPage));
    });
}
