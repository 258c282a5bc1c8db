/*
 * Runs the arrow tool's settings window, where the arrowhead size can be stepped, typed or left
 * automatic. Show has the window made, fills in the hub's size and automatic state and then
 * subscribes. OnOwnControl turns clicks and keys into hub calls, and OnParamChanged redraws from
 * the hub or the stored configuration. The size has two faces, a static text and an edit that
 * takes its place while typing: StartTyping swaps the edit in, and CommitArrowheadSize stores the
 * entry and swaps back once the focus has left.
 */
#include "viewer/panels/toolcfg/DrawArrowheadLineCfgWnd.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "app/PVConfigMgr.h"
#include "draw/ToolParams.h"
#include "platform/win/WinUser.h"
#include "view/MeasureNormalParamMge.h"

namespace {

// Given to Bind for the size panel and matched again in OnOwnControl; the two uses must agree.
constexpr int kFrameLeftButtonDown = 604;

// The buffer is ample for the allowed sizes: the largest, 10000000.00, takes 11 characters.
std::wstring TwoDecimals(float size) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%.2f", double(size));
    return text;
}

// Hundredths, halves away from zero.
float RoundToHundredths(double value) {
    return float(std::round(value * 100.0) / 100.0);
}

}  // namespace

CDrawArrowheadLineCfgWnd* CDrawArrowheadLineCfgWnd::Show(
    HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
    std::shared_ptr<ICadViewEditor> editor, int topOffset, std::shared_ptr<CMeasureNormalParamMge> hub,
    std::shared_ptr<CDELineBaseParam> record, const std::wstring& title, int single) {
    XPtr<CDrawArrowheadLineCfgWnd> window = TToolCfgWndInstance<CDrawArrowheadLineCfgWnd>::Begin();
    // Must be known before the content is built, since BuildContent shows or hides the position
    // row by it.
    window->m_single = single ? 1 : 0;
    window->Attach(view, std::move(device), std::move(editor), std::move(hub), std::move(record));
    if (!window->MakeNative(host)) {
        Close();
        return nullptr;
    }
    window->SetTitleText(title);
    window->ShowArrowheadSize(window->HubSize());
    window->ShowAutoArrowheadSize(window->m_hub && window->m_hub->IsLineArrowheadAutoSize());
    window->SubscribeHub();
    // Height of the hidden position row, so that PlaceAndShow can allow for it: a row from 40 to
    // 68 gives 28. It stays 0 for the single arrow, whose row is visible.
    int less = 0;
    if (!window->m_single && window->m_positionRow) {
        // The row goes, its margins stay.
        const RECT row = window->m_positionRow->GetRect();
        less = int(row.bottom - row.top);
    }
    window->PlaceAndShow(host, topOffset, less);
    StartToolCfgWndFollow(window.p);
    return window.p;
}

// The hub's size comes first; the stored configuration stands in when there is no hub.
float CDrawArrowheadLineCfgWnd::HubSize() const {
    return m_hub ? m_hub->GetLineArrowheadSize() : CPVConfigMgr::GetInstance()->linearrowheadsize;
}

// The step of the larger and smaller buttons: one view unit, or 1.0 without a hub.
double CDrawArrowheadLineCfgWnd::BaseLength() const {
    return m_hub ? m_hub->GetViewUnit() : 1.0;
}

void CDrawArrowheadLineCfgWnd::BuildContent() {
    OdDbDatabasePtr db = m_view ? m_view->GetDatabase() : OdDbDatabasePtr();
    m_positionRow = Bind(L"dpArrowheadPos");
    m_onHead = BindAs<CXCheckBox>(L"ckAHOnHead", 400);
    m_onBack = BindAs<CXCheckBox>(L"ckAHOnBack", 400);
    m_smaller = BindAs<CXButton>(L"btnDecArrowheadSize", kButtonClick);
    m_sizePanel = Bind(L"dpArrowheadSize", kFrameLeftButtonDown);
    m_sizeText = BindAs<CXStatic>(L"stArrowheadSize");
    m_sizeEdit = BindAs<CXEdit>(L"edArrowheadSize", kEditEventChar);
    // The edit reports two events, typed characters through BindAs and loss of focus through this
    // extra call. Both can lead to CommitArrowheadSize.
    if (m_sizeEdit) {
        Observe(m_sizeEdit.p, kEditEventKillFocus);
    }
    m_larger = BindAs<CXButton>(L"btnAddArrowheadSize", kButtonClick);
    m_autoSize = BindAs<CXButton>(L"btnAutoAHSize", kButtonClick);
    BuildLineRows(true, db ? db->getCLAYER() : OdDbObjectId());
    if (m_single) {
        ShowPosition();
    } else if (m_positionRow) {
        m_positionRow->SetVisible(false);
    }
}

// Reads the stored configuration, not the hub, and sets both boxes from the one flag so that
// exactly one is checked.
void CDrawArrowheadLineCfgWnd::ShowPosition() {
    const bool onHead = CPVConfigMgr::GetInstance()->isonearrowheadonhead != 0;
    SetChecked(m_onHead.p, onHead);
    SetChecked(m_onBack.p, !onHead);
}

// Shows a size without storing it. Outside a commit it also ends typing: the edit takes the same
// text and is hidden behind the static one.
void CDrawArrowheadLineCfgWnd::ShowArrowheadSize(float size) {
    const std::wstring text = TwoDecimals(size);
    if (m_sizeText) {
        m_sizeText->SetText(text);
        // The static is measured again for each text, since "10.50" needs more room than "9.50";
        // the parent then lays out its children around the new width.
        const SIZE need = m_sizeText->GetDesiredSize();
        m_sizeText->SetRect(RECT{0, 0, need.cx, need.cy}, false);
        m_sizeText->SetVisible(true);
        if (CXFrame* parent = m_sizeText->GetParent()) {
            parent->Relayout();
        }
    }
    // While a typed size is stored, the hub's answer leaves the corrected text in the edit alone.
    if (m_sizeEdit && !m_committing) {
        m_sizeEdit->SetText(text);
        m_sizeEdit->SetVisible(false);
    }
}

// Only the display changes here, the hub is not told. While the size is automatic, both step
// buttons and the size panel are disabled.
void CDrawArrowheadLineCfgWnd::ShowAutoArrowheadSize(bool on) {
    if (m_autoSize) {
        m_autoSize->SetState(on ? kStatePushed : kStateNormal);
    }
    for (CXFrame* control :
         {static_cast<CXFrame*>(m_larger.p), m_sizePanel.p, static_cast<CXFrame*>(m_smaller.p)}) {
        if (control) {
            control->SetEnable(!on);
        }
    }
}

// Does nothing if the edit already has the focus, so a second press does not restart the typing.
void CDrawArrowheadLineCfgWnd::StartTyping() {
    if (!m_sizeEdit || m_sizeEdit->HasFocus()) {
        return;
    }
    if (m_sizeText) {
        m_sizeText->SetVisible(false);
    }
    m_sizeEdit->SetVisible(true);
    m_sizeEdit->SetFocus(true);
    // The caret lands where the user pressed.
    if (HWND edit = m_sizeEdit->GetChildHwnd()) {
        // The press that opened the edit went to the panel, so a second one is made up at the
        // cursor, in the edit's client coordinates. It is posted, not sent, and so is handled
        // after the current event.
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(edit, &cursor);
        ::PostMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cursor.x, cursor.y));
    }
}

// Called for Enter and for loss of focus. Stores the typed size within the bounds and writes a
// corrected text into the edit when the entry was empty or out of range.
void CDrawArrowheadLineCfgWnd::CommitArrowheadSize() {
    if (!m_sizeEdit) {
        return;
    }
    HWND edit = m_sizeEdit->GetChildHwnd();
    // After Enter the focus is still in the edit, which stays open for more typing. Once the focus
    // is gone, the static text returns.
    if (!edit || ::GetFocus() != edit) {
        if (m_sizeText) {
            m_sizeText->SetVisible(true);
        }
        m_sizeEdit->SetVisible(false);
    }
    const std::wstring text = m_sizeEdit->GetText();
    float size = kMinArrowheadSize;
    if (text.empty()) {
        m_sizeEdit->SetText(L"0.01");
    } else {
        // wcstod reads as far as the text is a number and gives 0 when there is none, so "1.2.3"
        // counts as 1.2 and "." ends at the lower bound.
        size = float(std::wcstod(text.c_str(), nullptr));
        // Written as a negation so that a NaN, which fails every comparison, also falls to the
        // lower bound.
        if (!(size >= kMinArrowheadSize)) {
            size = kMinArrowheadSize;
            m_sizeEdit->SetText(L"0.01");
        } else if (size > kMaxArrowheadSize) {
            size = kMaxArrowheadSize;
            m_sizeEdit->SetText(L"10000000.0");
        }
    }
    if (m_sizeText) {
        m_sizeText->SetText(TwoDecimals(size));
        const SIZE need = m_sizeText->GetDesiredSize();
        m_sizeText->SetRect(RECT{0, 0, need.cx, need.cy}, false);
        if (CXFrame* parent = m_sizeText->GetParent()) {
            parent->Relayout();
        }
    }
    if (m_hub) {
        // The flag spans the hub call because the hub answers through OnParamChanged, which calls
        // ShowArrowheadSize. Without it the edit would be rewritten and hidden although the user
        // pressed Enter and is still in it.
        m_committing = true;
        m_hub->SetLineArrowheadSize(size);
        m_committing = false;
    }
}

bool CDrawArrowheadLineCfgWnd::OnOwnControl(int id, CXElement* sender, INT_PTR param) {
    // The null test keeps a control missing from the skin from matching a null sender.
    auto is = [sender](CXElement* element) { return element && sender == element; };
    if (id == 400 && (is(m_onHead.p) || is(m_onBack.p))) {
        const bool head = is(m_onHead.p);
        CXCheckBox* picked = head ? m_onHead.p : m_onBack.p;
        CXCheckBox* other = head ? m_onBack.p : m_onHead.p;
        // The click has already toggled the box, so an unchecked one here means the user clicked
        // the active choice. Its tick is put back and the hub is not told.
        if (!IsChecked(picked)) {
            SetChecked(picked, true);  // a radio pair: the checked box stays checked
            return true;
        }
        SetChecked(other, false);
        if (m_hub) {
            m_hub->SetOneArrowheadOnHead(this, head ? 1 : 0);
        }
        return true;
    }
    if (id == kButtonClick && is(m_larger.p)) {
        // Added in double and rounded, which removes float residue: 3.3f plus 1.0 is about
        // 4.29999995 and becomes 4.3.
        const float size = RoundToHundredths(double(HubSize()) + BaseLength());
        ShowArrowheadSize(size);
        if (m_hub) {
            m_hub->SetLineArrowheadSize(size);
        }
        return true;
    }
    if (id == kButtonClick && is(m_smaller.p)) {
        // Stepping down stops at 1, though smaller sizes can be typed: 5 less a unit of 2 gives 3,
        // while 2.5 less 2 would be 0.5 and gives 1.
        const double difference = double(HubSize()) - BaseLength();
        const float size = difference > 1.0 ? RoundToHundredths(difference) : 1.0f;
        ShowArrowheadSize(size);
        if (m_hub) {
            m_hub->SetLineArrowheadSize(size);
        }
        return true;
    }
    if (id == kFrameLeftButtonDown && is(m_sizePanel.p)) {
        StartTyping();
        return true;
    }
    if (id == kEditEventChar && is(m_sizeEdit.p)) {
        auto* typed = reinterpret_cast<TXEditChar*>(param);
        if (!typed || !typed->Char) {
            return true;
        }
        const unsigned long long ch = *typed->Char;
        // With Ctrl held the character is left to the edit, so its keyboard shortcuts are not
        // filtered out.
        if (::GetKeyState(VK_CONTROL) < 0) {
            return true;
        }
        if (ch == 13) {
            CommitArrowheadSize();
            return true;
        }
        if (ch == 27) {
            // Esc ends the tool, as it would in the view.
            if (HWND viewWindow = m_view ? m_view->GetHwnd() : nullptr) {
                ::PostMessageW(viewWindow, WM_KEYDOWN, VK_ESCAPE, 0);
            }
            return true;
        }
        // Backspace, the point and the digits pass; a minus sign, a comma or a letter is dropped
        // by clearing the character and marking it handled.
        const bool allowed = ch == 8 || ch == 46 || (ch >= 48 && ch <= 57);
        if (!allowed) {
            *typed->Char = 0;
            typed->Handled = TRUE;
        }
        return true;
    }
    if (id == kEditEventKillFocus && is(m_sizeEdit.p)) {
        CommitArrowheadSize();
        return true;
    }
    if (id == kButtonClick && is(m_autoSize.p)) {
        // The button's pushed state is the toggle: pushed means automatic is on and this click
        // turns it off.
        if (m_autoSize->State == kStatePushed) {
            m_autoSize->SetState(kStateNormal);
            if (m_hub) {
                m_hub->SetLineArrowheadAutoSize(this, false);
            }
        } else {
            m_autoSize->SetState(kStatePushed);
            if (m_hub) {
                m_hub->SetLineArrowheadAutoSize(this, true);
            }
            // Read after the hub has been switched, so that the text shows the size the hub holds
            // in automatic mode.
            ShowArrowheadSize(HubSize());
        }
        // The hub has the last word on the button and the disabled controls; without a hub the
        // button returns to normal.
        ShowAutoArrowheadSize(m_hub && m_hub->IsLineArrowheadAutoSize());
        return true;
    }
    return false;
}

void CDrawArrowheadLineCfgWnd::OnParamChanged(int id) {
    switch (id) {
        case kMNPLineArrowheadAutoSize:
            ShowAutoArrowheadSize(m_hub && m_hub->IsLineArrowheadAutoSize());
            break;
        case kMNPLineArrowheadSize:
            ShowArrowheadSize(HubSize());
            // The automatic state is redrawn along with the size, so that the button and the
            // enabled controls agree with the hub after either has changed.
            ShowAutoArrowheadSize(m_hub && m_hub->IsLineArrowheadAutoSize());
            break;
        case kMNPOneArrowheadOnHead:
            ShowPosition();
            ShowArrowheadSize(HubSize());
            ShowAutoArrowheadSize(m_hub && m_hub->IsLineArrowheadAutoSize());
            break;
        default:
            RefreshLineRow(id);
            break;
    }
}
