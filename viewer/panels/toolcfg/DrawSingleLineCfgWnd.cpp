/*
 * Lets the user choose between single lines and a chain of lines, next to the line rows of the
 * tool's record. BuildContent latches one of the two buttons from the viewer settings, and
 * OnOwnControl moves the latch and passes the new mode to the hub, or straight to the settings
 * when there is no hub. The line rows themselves come from the base class.
 */
#include "viewer/panels/toolcfg/DrawSingleLineCfgWnd.h"

#include "app/PVConfigMgr.h"
#include "draw/ToolParams.h"
#include "view/MeasureNormalParamMge.h"

CDrawSingleLineCfgWnd* CDrawSingleLineCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                                   std::shared_ptr<CVisualizeDevice> device,
                                                   std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                                   std::shared_ptr<CMeasureNormalParamMge> hub,
                                                   std::shared_ptr<CDELineBaseParam> record,
                                                   const std::wstring& title) {
    XPtr<CDrawSingleLineCfgWnd> window = TToolCfgWndInstance<CDrawSingleLineCfgWnd>::Begin();
    window->Attach(view, std::move(device), std::move(editor), std::move(hub), std::move(record));
    if (!window->MakeNative(host)) {
        Close();
        return nullptr;
    }
    // Title and hub subscription follow only once the native window exists; on failure the
    // instance from Begin is closed again and the caller gets null.
    window->SetTitleText(title);
    window->SubscribeHub();
    window->PlaceAndShow(host, topOffset, 0);
    StartToolCfgWndFollow(window.p);
    return window.p;
}

void CDrawSingleLineCfgWnd::BuildContent() {
    m_oneLine = BindAs<CXButton>(L"btnOneLine", kButtonClick);
    m_mulLine = BindAs<CXButton>(L"btnMulLine", kButtonClick);
    OdDbDatabasePtr db = m_view ? m_view->GetDatabase() : OdDbDatabasePtr();
    BuildLineRows(true, db ? db->getCLAYER() : OdDbObjectId());
    // Any nonzero setting counts as chain, and exactly one of the two buttons starts latched.
    const bool chain = CPVConfigMgr::GetInstance()->islinecontinuousdraw != 0;
    if (m_mulLine) {
        m_mulLine->SetState(chain ? kStatePushed : kStateNormal);
    }
    if (m_oneLine) {
        m_oneLine->SetState(chain ? kStateNormal : kStatePushed);
    }
}

bool CDrawSingleLineCfgWnd::OnOwnControl(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick) {
        return false;
    }
    // The null checks keep a button that was not bound from matching a null sender.
    const bool one = m_oneLine && sender == static_cast<CXElement*>(m_oneLine.p);
    const bool chain = m_mulLine && sender == static_cast<CXElement*>(m_mulLine.p);
    if (!one && !chain) {
        return false;
    }
    CXButton* picked = one ? m_oneLine.p : m_mulLine.p;
    CXButton* other = one ? m_mulLine.p : m_oneLine.p;
    // The latched button again changes nothing.
    if (picked->State == kStatePushed) {
        return true;
    }
    // Only the picked button is known to exist here; its partner may not have been bound.
    if (other) {
        other->SetState(kStateNormal);
    }
    picked->SetState(kStatePushed);
    // The hub is told which window made the change. Without one the setting is written and saved
    // here, so the choice is still kept.
    if (m_hub) {
        m_hub->SetLineContinuousDraw(this, chain ? 1 : 0);
    } else {
        CPVConfigMgr::GetInstance()->islinecontinuousdraw = chain ? 1 : 0;
        CPVConfigMgr::GetInstance()->Save();
    }
    return true;
}

void CDrawSingleLineCfgWnd::OnParamChanged(int id) {
    // The line mode is this window's own; a change from elsewhere does not move its buttons.
    RefreshLineRow(id);
}
