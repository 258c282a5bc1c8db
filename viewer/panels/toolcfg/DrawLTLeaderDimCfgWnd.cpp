#include "viewer/panels/toolcfg/DrawLTLeaderDimCfgWnd.h"

#include "draw/ToolParams.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"

CDrawLTLeaderDimCfgWnd* CDrawLTLeaderDimCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                                     std::shared_ptr<CVisualizeDevice> device,
                                                     std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                                     std::shared_ptr<CMeasureNormalParamMge> hub,
                                                     std::shared_ptr<CDELTLeaderDimensionData> record) {
    XPtr<CDrawLTLeaderDimCfgWnd> window = TToolCfgWndInstance<CDrawLTLeaderDimCfgWnd>::Begin();
    window->m_leader = record ? std::move(record) : std::make_shared<CDELTLeaderDimensionData>();
    window->Attach(view, std::move(device), std::move(editor), std::move(hub), nullptr);
    if (!window->MakeNative(host)) {
        Close();
        return nullptr;
    }
    window->ShowRecord();
    window->SubscribeHub();
    window->PlaceAndShow(host, topOffset, 0);
    StartToolCfgWndFollow(window.p);
    return window.p;
}

void CDrawLTLeaderDimCfgWnd::BuildContent() {
    BindToolRow();
    m_textPanel = Bind(L"dpText");
    if (m_textPanel) {
        // Enter starts a new line of the note; long notes scroll.
        constexpr DWORD kNoteStyles = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
        m_note = new CXEdit();
        m_note->Style = (m_note->Style | kNoteStyles) & ~DWORD(ES_AUTOHSCROLL);
        m_note->SetDockType(kDockFill);
        m_note->SetMargin(RECT{8, 4, 8, 2}, true);
        m_note->EditTextColor = 0x4D433D;
        m_note->SetFontSize(-12);
        m_textPanel->AddChild(static_cast<CXFrame*>(m_note.p));
        BindTextEdit(m_note.p, false);
    }
    BuildColorBoxes(L"dpLineClr", L"dpTextClr");
    m_lineEndMid = BindAs<CXCheckBox>(L"ckLineEndMid", 400);
    m_lineStart = BindAs<CXCheckBox>(L"ckLineStart", 400);
    m_circlePoint = BindAs<CXCheckBox>(L"ckHasCircPoint", 400);
    m_target = m_note.p;
}

void CDrawLTLeaderDimCfgWnd::ShowRecord() {
    const CDELTLeaderDimensionData& r = *m_leader;
    if (m_note) {
        m_note->SetText(r.m_text);
    }
    SetChecked(m_lineEndMid.p, r.m_textAlignType == 1);
    SetChecked(m_lineStart.p, r.m_textAlignType != 1);
    SetChecked(m_circlePoint.p, r.m_hasCirclePoint != 0);
}

bool CDrawLTLeaderDimCfgWnd::StoreEditText(CXEdit* edit) {
    if (!edit || edit != m_note.p || !m_leader) {
        return false;
    }
    m_leader->SetText(edit->GetText());
    Notify(0);
    return true;
}

bool CDrawLTLeaderDimCfgWnd::OnOwnControl(int id, CXElement* sender, INT_PTR param) {
    if (OnTextControl(id, sender, param)) {
        return true;
    }
    if (id != 400) {
        return false;
    }
    auto is = [sender](CXElement* element) { return element && sender == element; };
    if (is(m_lineEndMid.p) || is(m_lineStart.p)) {
        const bool middle = is(m_lineEndMid.p);
        if (PickOneOf(middle ? m_lineEndMid.p : m_lineStart.p, {m_lineEndMid.p, m_lineStart.p})) {
            m_leader->SetTextAlignType(middle ? 1 : 0);
            Notify(1);
        }
        return true;
    }
    if (is(m_circlePoint.p)) {
        m_leader->SetHasCirclePoint(IsChecked(m_circlePoint.p) ? 1 : 0);
        Notify(2);
        return true;
    }
    return false;
}
