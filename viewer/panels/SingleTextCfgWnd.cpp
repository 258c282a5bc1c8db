/*
 * Runs the single-line text dialog around one shared record, m_record, which stands for the result
 * while the window is open. InitForNewText fills the record from the saved configuration and the
 * hub, InitForEdit from a text entity; RunModal then copies it into the controls, and events write
 * user changes back into it. One of the two init methods must have made the record before
 * RunModal, because UpdateControls and the setters use it without a null test. Outside edit mode
 * the look setters also write the shared configuration and save it straight away.
 */
#include "viewer/panels/SingleTextCfgWnd.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "app/PVConfigMgr.h"
#include "app/StringHelpers.h"
#include "controls/CstmComboBoxBase.h"
#include "draw/TextStyles.h"
#include "kit/db/DbText.h"
#include "kithost/CadLayerCacheMge.h"
#include "platform/win/WinUser.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/panels/TextCfgShared.h"
#include "viewer/panels/TextContents.h"

namespace {

// The same text as the first entry of TextSizeList, because OnBoxEvent recognises automatic height
// by comparing the size list's text with it.
const wchar_t* const kAuto = kTextSizeAuto;
// These strings serve as values too: OnBoxEvent compares the list's text with kNumberAfter to set
// orderPosition, so the list entries and the comparison must use the same constants.
const wchar_t* const kNumberAfter = L"编号在后";
const wchar_t* const kNumberBefore = L"编号在前";

}  // namespace

CSingleTextCfgWnd::CSingleTextCfgWnd()
    : CTextCfgWndBase(L"\\Viewer\\docframe\\singletextcfgwnd.xml", "SingleTextCfgWnd") {}

CSingleTextCfgWnd::~CSingleTextCfgWnd() = default;

HRESULT CSingleTextCfgWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CSingleTextCfgWnd) {
        *object = static_cast<CXElement*>(this);
        // The caller receives its own reference, as COM requires, and has to release it.
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

BOOL CSingleTextCfgWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                             DWORD mapId) {
    // Key presses that reach the window itself end here: Esc cancels, and any other key is
    // reported as handled without reaching CShellBox. Keys typed in the text field arrive
    // separately, as kEditEventKeyDown in OnBoxEvent.
    if (mapId == 0) {
        EndEditOnPress(hWnd, msg);
        if (msg == WM_KEYDOWN) {
            if (wParam == VK_ESCAPE) {
                Finish(kModalCancel);
            }
            result = 0;
            return TRUE;
        }
        // The base class handles the showing first and the focus moves to the text field
        // afterwards. wParam is zero when the window is being hidden, and then the focus is left
        // alone.
        if (msg == WM_SHOWWINDOW) {
            const BOOL handled = CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            if (wParam && m_text) {
                m_text->SetFocus(true);
            }
            return handled;
        }
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

// Binds the skin's controls by name and builds the ones the skin only reserves a panel for. A
// missing panel leaves its member null, which is why later code tests these members before using
// them.
void CSingleTextCfgWnd::OnSkinLoaded() {
    m_close = FindControl(L"btnClose");
    m_ok = FindControl(L"btnOK");
    MakeFontAndSizeControls();
    m_addOrder = FindControlAs<CXCheckBox>(L"ckAddOrder");
    m_tips = FindControl(L"btnTips");
    m_text = FindControlAs<CXEdit>(L"edText");
    m_textOrder = FindControl(L"dpTextOrder");
    Observe(m_close.p, kButtonClick);
    Observe(m_ok.p, kButtonClick);
    Observe(m_addOrder.p, 400);
    Observe(m_text.p, kEditEventChange);
    Observe(m_text.p, kEditEventKeyDown);

    // Returns the panel, not the list, so that the caller can test whether the list was made
    // before adding strings to it.
    auto makeList = [this](const wchar_t* panelName, XPtr<CXComboBox>& list) {
        XPtr<CXFrame> panel = FindControl(panelName);
        if (!panel) {
            return panel;
        }
        list = new CXComboBox();
        list->SetDockType(kDockFill);
        ApplyComboBoxLook(list.p);
        panel->AddChild(static_cast<CXFrame*>(list.p));
        Observe(list.p, kComboTextChanged);
        return panel;
    };
    if (XPtr<CXFrame> panel = FindControl(L"dpFontColor")) {
        m_colorList = new CTextColorComboBox();
        m_colorList->SetDockType(kDockAbsolute2);
        // The size is taken from the panel once, at this point, whereas the other built controls
        // fill their panels by docking.
        m_colorList->SetRect(RECT{0, 0, panel->GetWidth(), panel->GetHeight()}, false);
        m_colorList->ApplyDefaultLook();
        m_colorList->SetListItemSize(SIZE{100, 24}, true);
        m_colorList->SetListPadding(RECT{4, 4, 4, 4}, true);
        m_colorList->SetGlyphRect(POINT{4, 3}, SIZE{18, 14});
        m_colorList->SetColorBarRect(POINT{4, 17}, SIZE{18, 5});
        // Colour choices arrive through this callback and not through OnBoxEvent. It captures a
        // bare this, so it may only be called while the window exists.
        m_colorList->SetSelChangedHandler([this](const OdCmColor& color) { SetColor(color); });
        m_colorList->SetParent(panel.p);
    }
    if (XPtr<CXFrame> panel = FindControl(L"dpStartOrder")) {
        m_startEdit = new CQZEditEx();
        m_startEdit->SetDockType(kDockFill);
        m_startEdit->NormalBkgnd = FrameCellPicture(0).p;
        m_startEdit->HotBkgnd = FrameCellPicture(1).p;
        m_startEdit->EditingBkgnd = FrameCellPicture(2).p;
        m_startEdit->TextColor = 0x4D433D;
        m_startEdit->SetPadding(RECT{8, 0, 0, 0});
        m_startEdit->EnterEndsEditing = 1;
        m_startEdit->SetCursorType(3);
        // Created as an integer field, so a commit is read from IntValue, while the height field
        // is read from RealValue.
        m_startEdit->Create(panel.p, CQZEditEx::kInteger);
        Observe(m_startEdit.p, kEditExCommit);
    }
    if (makeList(L"dpOrderPostion", m_positionList)) {
        m_positionList->AddString(kNumberAfter);
        m_positionList->AddString(kNumberBefore);
        // A starting text only: UpdateControls sets the list again from the record before the
        // dialog runs.
        m_positionList->SetText(kNumberAfter);
    }
    PlaceOverOwner();
}

// The record must get the name first, because SaveFontName takes it from there and has no
// parameter of its own.
void CSingleTextCfgWnd::SetFontName(const std::wstring& name) {
    m_record->fontName = name;
    SaveFontName();
}

void CSingleTextCfgWnd::SaveFontName() {
    // Editing an existing text must not change the defaults for new texts, so the configuration is
    // left untouched in edit mode. The other look setters follow the same rule.
    if (!IsEditMode()) {
        CPVConfigMgr::GetInstance()->textfontname = m_record->fontName;
        CPVConfigMgr::GetInstance()->Save();
    }
}

void CSingleTextCfgWnd::SetBold(int on) {
    m_record->bold = on;
    if (!IsEditMode()) {
        CPVConfigMgr::GetInstance()->textisbold = on;
        CPVConfigMgr::GetInstance()->Save();
    }
}

void CSingleTextCfgWnd::SetItalic(int on) {
    m_record->italic = on;
    if (!IsEditMode()) {
        CPVConfigMgr::GetInstance()->textisitalics = on;
        CPVConfigMgr::GetInstance()->Save();
    }
}

// Called by the colour list's handler. The configuration keeps the colour as one packed integer,
// which InitForNewText turns back into a colour with TextColorFromConfig.
void CSingleTextCfgWnd::SetColor(const OdCmColor& color) {
    m_record->color = color;
    if (!IsEditMode()) {
        CPVConfigMgr::GetInstance()->textclr = int(color.color());
        CPVConfigMgr::GetInstance()->Save();
    }
}

// Builds a fresh record for a text that does not exist yet. The numbering fields and the text are
// not set here, so they keep the values a new TQZTextCfgResult starts with.
void CSingleTextCfgWnd::InitForNewText(std::shared_ptr<CMeasureNormalParamMge> hub,
                                       std::shared_ptr<CCadLayerCacheMge> layers) {
    m_hub = std::move(hub);
    const CPVConfigMgr& config = *CPVConfigMgr::GetInstance();
    m_record = std::make_shared<TQZTextCfgResult>();
    m_record->fontName = config.textfontname;
    m_record->bold = config.textisbold;
    m_record->italic = config.textisitalics;
    m_record->color = TextColorFromConfig(config.textclr);
    // Without a hub the height is fixed at 100. With one, its height is stored even when automatic
    // height is on, so the record holds a number in both cases.
    m_record->autoHeight = m_hub && m_hub->IsAutoTextHeight() ? 1 : 0;
    m_record->height = m_hub ? m_hub->GetTextHeight() : 100.0;
    if (m_addOrder) {
        m_addOrder->SetEnable(true);
    }
    if (m_colorList && layers) {
        // A new text has no layer of its own yet, so "by layer" shows the colour of the drawing's
        // current layer. Without a database a null layer id is passed.
        OdDbDatabase* db = layers->database();
        m_colorList->SetByLayerColor(layers->GetLayerColor(db ? db->getCLAYER() : OdDbObjectId()));
    }
}

// Reads an existing text into a fresh record. It returns false for a null entity, for an entity
// that is not an OdDbText and for a text style that cannot be opened; in those cases neither
// unedited nor the text field has been touched.
bool CSingleTextCfgWnd::InitForEdit(OdDbEntityPtr entity, std::shared_ptr<CCadLayerCacheMge> layers,
                                    const std::shared_ptr<OdCmColor>& blockColor,
                                    const std::shared_ptr<TQZTextCfgResult>& unedited) {
    OdDbText* text = entity ? dynamic_cast<OdDbText*>(entity.get()) : nullptr;
    if (!text) {
        return false;
    }
    if (m_colorList && layers) {
        // Here "by layer" means the layer the text lies on, not the drawing's current one.
        m_colorList->SetByLayerColor(layers->GetLayerColor(text->layerId()));
    }
    m_record = std::make_shared<TQZTextCfgResult>();
    m_editedFont = std::make_shared<TCadFontInfo>();
    // The style's font in brackets, as the font list shows a style's own font.
    if (!LoadTextStyleToTextParam(EffectiveTextStyle(text->textStyle(), text->database()), *m_record,
                                  *m_editedFont)) {
        return false;
    }
    // The entry takes the bracketed name the record shows, so that FindTextFont matches it by
    // name. A style with the face F gives "[F]", and choosing "[F]" again finds this entry with
    // the kind LoadTextStyleToTextParam gave it.
    m_editedFont->name = m_editedFont->fontFile = m_editedFont->bigFontFile = m_record->fontName;
    // With false, a by-block colour becomes by layer when the caller passes no block colour,
    // instead of ACI 7.
    const OdCmColor color = NormaliseTextColor(text->color(), blockColor, false);
    m_record->color = color;
    m_record->height = text->height();
    // An existing text starts with its own height as a fixed one and with numbering off; the
    // numbering check box is disabled further down.
    m_record->autoHeight = 0;
    m_record->addOrder = 0;
    m_record->text = ShowSteelCodes(text->textString().c_str());
    // Copied once the record is complete and before the text field is filled, since a change event
    // from that field writes m_record->text. The caller can compare this copy with the result to
    // find what was changed.
    if (unedited) {
        *unedited = *m_record;
    }
    if (m_addOrder) {
        m_addOrder->SetEnable(false);
    }
    if (m_text) {
        m_text->SetText(m_record->text);
    }
    return true;
}

// The font list is filled before UpdateControls selects the record's font in it, and the layout
// runs last, when all the controls hold their values.
int CSingleTextCfgWnd::RunModal(HWND owner) {
    FillFontList();
    UpdateControls();
    LayOutAndRepaint();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

// Copies the record into the controls. With numbering off the start number shows 1 and the
// position "before", whatever the record holds: startOrder 5 with addOrder 0 still shows 1.
void CSingleTextCfgWnd::UpdateControls() {
    if (m_fontList) {
        m_fontList->SetText(m_record->fontName);
    }
    ShowBoldItalic();
    if (m_colorList) {
        m_colorList->SetColor(m_record->color);
    }
    FillSizeList();
    const bool numbered = m_record->addOrder != 0;
    // Touched only when the box differs from the record. CheckValue is written directly, so
    // ApplyStateImages has to follow to bring the picture in line.
    if (m_addOrder && (m_addOrder->CheckValue == kChecked) != numbered) {
        m_addOrder->CheckValue = numbered ? kChecked : kUnchecked;
        m_addOrder->ApplyStateImages();
    }
    if (m_textOrder) {
        m_textOrder->SetEnable(numbered);
    }
    if (m_startEdit) {
        m_startEdit->SetIntValue(numbered ? m_record->startOrder : 1);
    }
    if (m_positionList) {
        // The condition groups as (not numbered, or position 1), so "after" shows only for a
        // numbered text with another position, such as 0.
        m_positionList->SetText(!numbered || m_record->orderPosition == 1 ? kNumberBefore : kNumberAfter);
    }
}

void CSingleTextCfgWnd::OnFontNameChanged() {
    const std::wstring name = m_fontList->GetText();
    // m_editedFont is passed along so that the edited text's bracketed font name resolves to that
    // entry. It is null for a new text, and then only the font manager's list is searched.
    m_selectedFont = FindTextFont(name, m_editedFont);
    SetFontName(name);
    ShowBoldItalic();
}

// Puts text in place of the selection in the edit window, or at the caret when nothing is
// selected. It works on the child window directly, so it does nothing until that window exists.
void CSingleTextCfgWnd::InsertText(const std::wstring& text) {
    if (text.empty() || !m_text || !m_text->GetChildHwnd()) {
        return;
    }
    HWND edit = m_text->GetChildHwnd();
    ::SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    // The length leaves out the terminating null, so the buffer is one larger and is cut back
    // afterwards: three characters need a buffer of four, then a resize to three. The record is
    // set here from the window's full text and does not wait for a change event.
    const int length = ::GetWindowTextLengthW(edit);
    std::wstring whole(size_t(length) + 1, L'\0');
    ::GetWindowTextW(edit, whole.data(), length + 1);
    whole.resize(size_t(length));
    m_record->text = whole;
}

void CSingleTextCfgWnd::OnSymbolPicked(int id) {
    // This entry stands for a further choice and not for a character, so it returns before
    // anything is inserted.
    if (id == kSingleTextMoreSymbols) {
        PickMoreSymbolsLater();
        return;
    }
    InsertText(SingleTextSymbolText(id));
}

// Sorts events by id first and by sender second. Senders are compared as CXFrame pointers, so
// members of other control types are cast to that base before the comparison.
UINT CSingleTextCfgWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR param) {
    CXFrame* from = static_cast<CXFrame*>(sender);
    if (id == kButtonClick) {
        if (from == m_close.p) {
            Finish(kModalCancel);
        } else if (from == m_ok.p) {
            Finish(kModalOk);
        } else if (from == m_bold.p || from == m_italic.p) {
            auto* b = static_cast<CXButton*>(from);
            // The button's pushed state is the current value, and a click reverses it: pushed
            // gives 0 and the normal state, anything else gives 1 and pushed.
            const int on = b->State == kStatePushed ? 0 : 1;
            b->SetState(on ? kStatePushed : kStateNormal);
            from == m_bold.p ? SetBold(on) : SetItalic(on);
        } else if (from == m_special.p) {
            ShowSymbolMenu(SingleTextSymbolMenu());
        } else if (from == m_addSize.p) {
            StepHeight(100);
        } else if (from == m_decSize.p) {
            StepHeight(-100);
        }
        return 0;
    }
    if (id == kComboTextChanged) {
        if (from == static_cast<CXFrame*>(m_fontList.p)) {
            OnFontNameChanged();
        } else if (from == static_cast<CXFrame*>(m_sizeList.p)) {
            const std::wstring text = m_sizeList->GetText();
            if (text == kAuto) {
                SetAutoHeight(1);
            } else {
                // A number from the list is a fixed height, so automatic is switched off before
                // the height is set: "3.5" ends as height 3.5 with autoHeight 0.
                SetAutoHeight(0);
                SetHeight(std::wcstod(text.c_str(), nullptr));
            }
            RefreshFontSize();
        } else if (from == static_cast<CXFrame*>(m_positionList.p)) {
            m_record->orderPosition = m_positionList->GetText() == kNumberAfter ? 0 : 1;
        }
        return 0;
    }
    if (id == kEditExCommit) {
        if (from == static_cast<CXFrame*>(m_sizeEdit.p)) {
            // Only a number the user entered counts; values the program put into the field are not
            // written back. RefreshFontSize below runs in either case, also when the entry was not
            // taken.
            if (m_sizeEdit->RealValue && m_sizeEdit->ChangedByUser) {
                if (m_record->autoHeight) {
                    SetAutoHeight(0);
                }
                SetHeight(*m_sizeEdit->RealValue);
            }
            RefreshFontSize();
        } else if (from == static_cast<CXFrame*>(m_startEdit.p) && m_startEdit->IntValue && m_startEdit->ChangedByUser) {
            m_record->startOrder = *m_startEdit->IntValue;
        }
        return 0;
    }
    // Either direction of the check box resets the numbering to start 1, position "before". A
    // start number of 5 is therefore back at 1 after switching numbering off and on again.
    if (id == 400 && from == static_cast<CXFrame*>(m_addOrder.p)) {
        const bool checked = m_addOrder->CheckValue == kChecked;
        if (m_textOrder) {
            m_textOrder->SetEnable(checked);
        }
        if (m_startEdit) {
            m_startEdit->SetIntValue(1);
        }
        if (m_positionList) {
            m_positionList->SetText(kNumberBefore);
        }
        m_record->addOrder = checked ? 1 : 0;
        m_record->startOrder = 1;
        m_record->orderPosition = 1;
        return 0;
    }
    if (from == static_cast<CXFrame*>(m_text.p)) {
        if (id == kEditEventChange) {
            // The record follows each change of the field, so its text is already current when
            // Enter or the OK button finishes the dialog.
            m_record->text = m_text->GetText();
        } else if (id == kEditEventKeyDown && param) {
            // param is the address of the key code, not the code itself, which is why it is tested
            // for null first.
            const unsigned long long key = *reinterpret_cast<unsigned long long*>(param);
            if (key == VK_ESCAPE) {
                Finish(kModalCancel);
            } else if (key == VK_RETURN) {
                Finish(kModalOk);
            }
        }
    }
    return 0;
}

std::shared_ptr<TQZTextCfgResult> CSingleTextCfgWnd::Show(HWND parent, std::shared_ptr<CMeasureNormalParamMge> hub,
                                                          std::shared_ptr<CCadLayerCacheMge> layers) {
    // Each call uses a new window, so no record and no edited font is carried over from an earlier
    // dialog.
    return RunForNewText(new CSingleTextCfgWnd(), parent, std::move(hub), std::move(layers));
}

std::shared_ptr<TQZTextCfgResult> CSingleTextCfgWnd::ShowForEdit(HWND parent, OdDbEntityPtr text,
                                                                 std::shared_ptr<CMeasureNormalParamMge> hub,
                                                                 std::shared_ptr<CCadLayerCacheMge> layers,
                                                                 std::shared_ptr<OdCmColor> blockColor,
                                                                 std::shared_ptr<TQZTextCfgResult> unedited) {
    return RunForEdit(new CSingleTextCfgWnd(), parent, std::move(text), std::move(hub), std::move(layers), blockColor, unedited);
}
