#include "viewer/panels/SingleTextCfgWnd.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "app/PVConfigMgr.h"
#include "app/StringHelpers.h"
#include "app/windows/ShellHelpers.h"
#include "app/windows/WindowShadow.h"
#include "controls/ControlClasses.h"
#include "controls/CstmComboBoxBase.h"
#include "kit/db/DbText.h"
#include "kithost/CadLayerCacheMge.h"
#include "platform/win/WinUser.h"
#include "ui/services/UITask.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/panels/SpecialCharactersWnd.h"
#include "viewer/panels/TextCfgShared.h"
#include "viewer/panels/TextContents.h"

namespace {

const wchar_t* const kAuto = kTextSizeAuto;
const wchar_t* const kNumberAfter = L"编号在后";
const wchar_t* const kNumberBefore = L"编号在前";

}  // namespace

CSingleTextCfgWnd::CSingleTextCfgWnd()
    : CShellBox(L"\\Viewer\\docframe\\singletextcfgwnd.xml", "SingleTextCfgWnd"),
      m_menuObserver(this, &CSingleTextCfgWnd::OnMenuEvent) {}

CSingleTextCfgWnd::~CSingleTextCfgWnd() {
    if (m_menu) {
        m_menu->RemoveEventObserver(kMenuItemChosen, &m_menuObserver);
    }
}

UINT CSingleTextCfgWnd::OnMenuEvent(int id, CXElement* sender, INT_PTR param) {
    return OnBoxEvent(id, sender, param);
}

HRESULT CSingleTextCfgWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CSingleTextCfgWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

BOOL CSingleTextCfgWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                             DWORD mapId) {
    if (mapId == 0) {
        EndEditOnPress(hWnd, msg);
        if (msg == WM_KEYDOWN) {
            if (wParam == VK_ESCAPE) {
                Finish(kModalCancel);
            }
            result = 0;
            return TRUE;
        }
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

void CSingleTextCfgWnd::OnSkinLoaded() {
    m_close = FindControl(L"btnClose");
    m_ok = FindControl(L"btnOK");
    m_bold = FindControl(L"btnBold");
    m_italic = FindControl(L"btnItalics");
    m_special = FindControl(L"btnSpecialChar");
    m_addSize = FindControl(L"btnAddFontSize");
    m_decSize = FindControl(L"btnDecFontSize");
    m_addOrder = FindControlAs<CXCheckBox>(L"ckAddOrder");
    m_tips = FindControl(L"btnTips");
    m_text = FindControlAs<CXEdit>(L"edText");
    m_textOrder = FindControl(L"dpTextOrder");
    for (CXFrame* button : {m_close.p, m_ok.p, m_bold.p, m_italic.p, m_special.p, m_addSize.p, m_decSize.p}) {
        Observe(button, kButtonClick);
    }
    Observe(m_addOrder.p, 400);
    Observe(m_text.p, kEditEventChange);
    Observe(m_text.p, kEditEventKeyDown);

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
    makeList(L"dpFontName", m_fontList);
    if (XPtr<CXFrame> panel = FindControl(L"dpFontColor")) {
        m_colorList = new CTextColorComboBox();
        m_colorList->SetDockType(kDockAbsolute2);
        m_colorList->SetRect(RECT{0, 0, panel->GetWidth(), panel->GetHeight()}, false);
        m_colorList->ApplyDefaultLook();
        m_colorList->SetListItemSize(SIZE{100, 24}, true);
        m_colorList->SetListPadding(RECT{4, 4, 4, 4}, true);
        m_colorList->SetGlyphRect(POINT{4, 3}, SIZE{18, 14});
        m_colorList->SetColorBarRect(POINT{4, 17}, SIZE{18, 5});
        m_colorList->SetSelChangedHandler([this](const OdCmColor& color) { SetColor(color); });
        m_colorList->SetParent(panel.p);
    }
    if (XPtr<CXFrame> panel = makeList(L"dpFontSize", m_sizeList)) {
        // The size field lies over the list's text area, leaving its arrow free.
        m_sizeEdit = new CQZEditEx();
        m_sizeEdit->SetDockType(kDockAbsolute2);
        m_sizeEdit->SetRect(RECT{0, 0, panel->GetWidth() - ScaleDpi(8) - ScaleDpi(20), panel->GetHeight() - ScaleDpi(2)},
                            false);
        m_sizeEdit->SetMargin(RECT{ScaleDpi(8), ScaleDpi(1), 0, 0}, false);
        m_sizeEdit->SetNormalBkColor(0xFFFFFF);
        m_sizeEdit->SetHotBkColor(0xFFFFFF);
        m_sizeEdit->SetFocusBkColor(0xFFFFFF);
        m_sizeEdit->TextColor = 0x4D433D;
        m_sizeEdit->EnterEndsEditing = 1;
        m_sizeEdit->SetCursorType(3);
        m_sizeEdit->SetRealRange(std::make_shared<double>(kTextHeightMin), std::make_shared<double>(kTextHeightMax));
        m_sizeEdit->Create(panel.p, CQZEditEx::kReal);
        Observe(m_sizeEdit.p, kEditExCommit);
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
        m_startEdit->Create(panel.p, CQZEditEx::kInteger);
        Observe(m_startEdit.p, kEditExCommit);
    }
    if (makeList(L"dpOrderPostion", m_positionList)) {
        m_positionList->AddString(kNumberAfter);
        m_positionList->AddString(kNumberBefore);
        m_positionList->SetText(kNumberAfter);
    }
    PlaceOverOwner();
}

void CSingleTextCfgWnd::SetFontName(const std::wstring& name) {
    m_record->fontName = name;
    if (!IsEditMode()) {
        CPVConfigMgr::GetInstance()->textfontname = name;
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

void CSingleTextCfgWnd::SetColor(const OdCmColor& color) {
    m_record->color = color;
    if (!IsEditMode()) {
        CPVConfigMgr::GetInstance()->textclr = int(color.color());
        CPVConfigMgr::GetInstance()->Save();
    }
}

void CSingleTextCfgWnd::SetAutoHeight(int on) {
    if (IsEditMode() || !m_hub) {
        m_record->autoHeight = on;
        return;
    }
    if (m_record->autoHeight == on) {
        return;
    }
    m_record->autoHeight = on;
    // The hub works out the automatic height from the view; the record takes it over.
    m_hub->SetAutoTextHeight(this, on != 0);
    m_record->height = m_hub->GetTextHeight();
}

void CSingleTextCfgWnd::SetHeight(double height) {
    if (IsEditMode() || !m_hub) {
        m_record->height = height;
        return;
    }
    if (std::fabs(height - m_record->height) <= 1e-10) {
        return;
    }
    m_record->height = height;
    m_hub->SetTextHeight(this, float(height));
}

void CSingleTextCfgWnd::InitForNewText(std::shared_ptr<CMeasureNormalParamMge> hub,
                                       std::shared_ptr<CCadLayerCacheMge> layers) {
    m_hub = std::move(hub);
    const CPVConfigMgr& config = *CPVConfigMgr::GetInstance();
    m_record = std::make_shared<TQZTextCfgResult>();
    m_record->fontName = config.textfontname;
    m_record->bold = config.textisbold;
    m_record->italic = config.textisitalics;
    m_record->color = TextColorFromConfig(config.textclr);
    m_record->autoHeight = m_hub && m_hub->IsAutoTextHeight() ? 1 : 0;
    m_record->height = m_hub ? m_hub->GetTextHeight() : 100.0;
    if (m_addOrder) {
        m_addOrder->SetEnable(true);
    }
    if (m_colorList && layers) {
        OdDbDatabase* db = layers->database();
        m_colorList->SetByLayerColor(layers->GetLayerColor(db ? db->getCLAYER() : OdDbObjectId()));
    }
}

bool CSingleTextCfgWnd::InitForEdit(OdDbEntityPtr entity, std::shared_ptr<CCadLayerCacheMge> layers,
                                    const std::shared_ptr<OdCmColor>& blockColor,
                                    const std::shared_ptr<TQZTextCfgResult>& unedited) {
    OdDbText* text = entity ? dynamic_cast<OdDbText*>(entity.get()) : nullptr;
    if (!text) {
        return false;
    }
    if (m_colorList && layers) {
        m_colorList->SetByLayerColor(layers->GetLayerColor(text->layerId()));
    }
    m_record = std::make_shared<TQZTextCfgResult>();
    m_editedFont = std::make_shared<TCadFontInfo>();
    // The style's font in brackets, as the font list shows a style's own font.
    if (!LoadTextStyleToTextParam(text->textStyle(), *m_record, *m_editedFont)) {
        return false;
    }
    m_editedFont->name = m_editedFont->fontFile = m_editedFont->bigFontFile = m_record->fontName;
    const OdCmColor color = NormaliseTextColor(text->color(), blockColor, false);
    m_record->color = color;
    m_record->height = text->height();
    m_record->autoHeight = 0;
    m_record->addOrder = 0;
    m_record->text = ShowSteelCodes(text->textString().c_str());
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

void CSingleTextCfgWnd::SelectFont(const std::wstring& name) {
    m_selectedFont = FindTextFont(name, m_editedFont);
}

int CSingleTextCfgWnd::RunModal(HWND owner) {
    const std::vector<std::shared_ptr<TCadFontInfo>> fonts = CCadFontMge::GetInstance().GetFontList();
    if (m_record->fontName.empty()) {
        if (!fonts.empty()) {
            m_selectedFont = fonts.front();
            SetFontName(fonts.front()->name);
        }
    } else {
        SelectFont(m_record->fontName);
        const bool listed = std::any_of(fonts.begin(), fonts.end(),
                                        [this](const auto& f) { return f && f->name == m_record->fontName; });
        // The text's own font, or a saved name the font manager does not know, is listed first.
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
    }
    UpdateControls();
    LayOutAndRepaint();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

void CSingleTextCfgWnd::ShowBoldItalic() {
    const bool trueType = m_selectedFont && m_selectedFont->kind == 1;
    for (auto [button, on] : {std::pair{m_bold.p, m_record->bold}, std::pair{m_italic.p, m_record->italic}}) {
        auto* b = dynamic_cast<CXButton*>(button);
        if (!b) {
            continue;
        }
        b->SetEnable(trueType);
        b->SetState(trueType && on ? kStatePushed : kStateNormal);
    }
}

void CSingleTextCfgWnd::UpdateControls() {
    if (m_fontList) {
        m_fontList->SetText(m_record->fontName);
    }
    ShowBoldItalic();
    if (m_colorList) {
        m_colorList->SetColor(m_record->color);
    }
    if (m_sizeList) {
        m_sizeList->ResetContent();
        for (const std::wstring& size : TextSizeList()) {
            if (!(IsEditMode() && size == kAuto)) {
                m_sizeList->AddString(size);
            }
        }
    }
    if (IsEditMode() && m_record->autoHeight) {
        SetAutoHeight(0);
    }
    RefreshFontSize();
    const bool numbered = m_record->addOrder != 0;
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
        m_positionList->SetText(!numbered || m_record->orderPosition == 1 ? kNumberBefore : kNumberAfter);
    }
}

void CSingleTextCfgWnd::RefreshFontSize() {
    if (m_record->autoHeight) {
        if (m_sizeEdit) {
            m_sizeEdit->SetValueText(FormatW(L"%s(%g)", kAuto, m_record->height));
        }
        if (m_sizeList) {
            m_sizeList->SetText(kAuto);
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

void CSingleTextCfgWnd::StepHeight(double delta) {
    const double h = m_record->height;
    double next = h;
    if (!StepWithin(next, delta, kTextHeightMin, kTextHeightMax)) {
        return;
    }
    if (m_record->autoHeight) {
        SetAutoHeight(0);
        // The automatic height stays the base of the step.
        m_record->height = h;
    }
    SetHeight(next);
    RefreshFontSize();
}

void CSingleTextCfgWnd::OnFontNameChanged() {
    const std::wstring name = m_fontList->GetText();
    SelectFont(name);
    SetFontName(name);
    ShowBoldItalic();
}

void CSingleTextCfgWnd::InsertText(const std::wstring& text) {
    if (text.empty() || !m_text || !m_text->GetChildHwnd()) {
        return;
    }
    HWND edit = m_text->GetChildHwnd();
    ::SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    const int length = ::GetWindowTextLengthW(edit);
    std::wstring whole(size_t(length) + 1, L'\0');
    ::GetWindowTextW(edit, whole.data(), length + 1);
    whole.resize(size_t(length));
    m_record->text = whole;
}

void CSingleTextCfgWnd::ShowSymbolMenu() {
    if (!m_menu) {
        m_menu = new CXMenuEx();
        CreateSkinMenu(m_menu, 1);
        m_menu->AddEventObserver(kMenuItemChosen, &m_menuObserver);
    }
    m_menu->RemoveAllItems();
    bool first = true;
    XPtr<CXBrush> line = MakeSolidBrush(0xE6E6E6);
    for (const TTextSymbolItem& item : SingleTextSymbolMenu()) {
        if (item.id == 0) {
            m_menu->AddSeparator(line.p, RECT{ScaleDpi(4), ScaleDpi(4), ScaleDpi(4), ScaleDpi(4)});
            continue;
        }
        AddSkinMenuItem(m_menu.p, first ? RECT{4, 6, 4, 0} : RECT{4, 0, 4, 0}, item.label, item.id, nullptr, 0,
                        item.shown);
        first = false;
    }
    RECT button = m_special ? m_special->GetHostRect() : RECT{};
    POINT corner{button.left, button.bottom};
    ::ClientToScreen(m_hWnd, &corner);
    SIZE size{};
    m_menu->GetPopupSize(&size);
    m_menu->PopupAt(m_hWnd, RECT{corner.x, corner.y + ScaleDpi(1), corner.x + size.cx, corner.y + ScaleDpi(1) + size.cy},
                    false);
}

void CSingleTextCfgWnd::OnSymbolPicked(int id) {
    if (id == kSingleTextMoreSymbols) {
        // After the menu has closed.
        XPtr<CSingleTextCfgWnd> self(this);
        PostUITask([self] { self->PickMoreSymbols(); });
        return;
    }
    InsertText(SingleTextSymbolText(id));
}

void CSingleTextCfgWnd::PickMoreSymbols() {
    if (!m_hWnd) {
        return;
    }
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    InsertText(CSpecialCharactersWnd::PickSpecialCharacter(m_hWnd, POINT{r.right + ScaleDpi(1), r.top}, m_pickerPage));
}

UINT CSingleTextCfgWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR param) {
    CXFrame* from = static_cast<CXFrame*>(sender);
    if (id == kMenuItemChosen && m_menu && sender == static_cast<CXElement*>(m_menu.p)) {
        if (CXMenuItem2* item = m_menu->GetChosenItem()) {
            OnSymbolPicked(item->GetData());
        }
        return 0;
    }
    if (id == kButtonClick) {
        if (from == m_close.p) {
            Finish(kModalCancel);
        } else if (from == m_ok.p) {
            Finish(kModalOk);
        } else if (from == m_bold.p || from == m_italic.p) {
            auto* b = static_cast<CXButton*>(from);
            const int on = b->State == kStatePushed ? 0 : 1;
            b->SetState(on ? kStatePushed : kStateNormal);
            from == m_bold.p ? SetBold(on) : SetItalic(on);
        } else if (from == m_special.p) {
            ShowSymbolMenu();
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
            m_record->text = m_text->GetText();
        } else if (id == kEditEventKeyDown && param) {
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

XPtr<CSingleTextCfgWnd> CSingleTextCfgWnd::Make(HWND parent) {
    RegisterControlClasses();
    XPtr<CSingleTextCfgWnd> wnd(new CSingleTextCfgWnd());
    ApplyWindowShadow(wnd.p);
    wnd->Create(parent, nullptr, nullptr, WS_POPUP, 0);
    if (!wnd->HasSkin() || !wnd->m_hWnd) {
        if (wnd->m_hWnd) {
            ::DestroyWindow(wnd->m_hWnd);
        }
        return nullptr;
    }
    return wnd;
}

std::shared_ptr<TQZTextCfgResult> CSingleTextCfgWnd::Show(HWND parent, std::shared_ptr<CMeasureNormalParamMge> hub,
                                                          std::shared_ptr<CCadLayerCacheMge> layers) {
    XPtr<CSingleTextCfgWnd> wnd = Make(parent);
    if (!wnd) {
        return nullptr;
    }
    wnd->InitForNewText(std::move(hub), std::move(layers));
    const int result = wnd->RunModal(BoxOwner(parent));
    return result == kModalOk && !wnd->m_record->text.empty() ? wnd->m_record : nullptr;
}

std::shared_ptr<TQZTextCfgResult> CSingleTextCfgWnd::ShowForEdit(HWND parent, OdDbEntityPtr text,
                                                                 std::shared_ptr<CMeasureNormalParamMge> hub,
                                                                 std::shared_ptr<CCadLayerCacheMge> layers,
                                                                 std::shared_ptr<OdCmColor> blockColor,
                                                                 std::shared_ptr<TQZTextCfgResult> unedited) {
    XPtr<CSingleTextCfgWnd> wnd = text ? Make(parent) : nullptr;
    if (!wnd) {
        return nullptr;
    }
    wnd->m_hub = std::move(hub);
    if (!wnd->InitForEdit(std::move(text), std::move(layers), blockColor, unedited)) {
        ::DestroyWindow(wnd->m_hWnd);
        return nullptr;
    }
    return wnd->RunModal(BoxOwner(parent)) == kModalOk ? wnd->m_record : nullptr;
}
