#include "viewer/panels/toolcfg/DrawMLeaderDimCfgWnd.h"

#include "draw/ToolParams.h"
#include "viewer/panels/toolcfg/DrawLeaderDimCfgWnd.h"

namespace {

const wchar_t* const kAlignNames[3] = {L"始端", L"中间", L"末端"};
const wchar_t* const kAngleNames[4] = {L"30", L"45", L"60", L"90"};

}  // namespace

CDrawMLeaderDimCfgWnd* CDrawMLeaderDimCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                                   std::shared_ptr<CVisualizeDevice> device,
                                                   std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                                   std::shared_ptr<CMeasureNormalParamMge> hub,
                                                   std::shared_ptr<CDEMLeaderDimensionData> record) {
    XPtr<CDrawMLeaderDimCfgWnd> window = TToolCfgWndInstance<CDrawMLeaderDimCfgWnd>::Begin();
    window->m_leader = record ? std::move(record) : std::make_shared<CDEMLeaderDimensionData>();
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

void CDrawMLeaderDimCfgWnd::BuildContent() {
    BindToolRow();
    m_top = BindAs<CXEdit>(L"edTopText");
    m_bottom = BindAs<CXEdit>(L"edBottomText");
    BindTextEdit(m_top.p, true);
    BindTextEdit(m_bottom.p, true);
    BuildColorBoxes(L"dpLineClr", L"dpTextClr");
    m_alignPanel = Bind(L"dpTextAliType");
    m_alignList = MakeList(m_alignPanel.p, {kAlignNames[0], kAlignNames[1], kAlignNames[2]});
    m_fixedAngle = BindAs<CXCheckBox>(L"ckFixedAngle", 400);
    m_anglePanel = Bind(L"dpFixedAngle");
    m_angleList = MakeList(m_anglePanel.p, {kAngleNames[0], kAngleNames[1], kAngleNames[2], kAngleNames[3]});
    m_headShapePanel = Bind(L"dpHeadShapeType");
    const auto& shapes = CDrawLeaderDimCfgWnd::HeadShapeNames();
    m_headShape = MakeList(m_headShapePanel.p, {shapes[0], shapes[1], shapes[2], shapes[3]});
    m_target = m_top.p;
}

void CDrawMLeaderDimCfgWnd::ShowRecord() {
    CDEMLeaderDimensionData& r = *m_leader;
    if (m_top) {
        m_top->SetText(r.m_upperText);
    }
    if (m_bottom) {
        m_bottom->SetText(r.m_lowerText);
    }
    // Values out of range are repaired and kept, without a word to the tool.
    if (r.m_textAlignType < 0 || r.m_textAlignType > 2) {
        r.SetTextAlignType(0);
    }
    if (m_alignList) {
        m_alignList->SetTextAll(kAlignNames[r.m_textAlignType]);
    }
    if (r.m_fixedAngleType != 0 && (r.m_fixedAngleType < 1 || r.m_fixedAngleType > 4)) {
        r.SetFixedAngleType(4);
    }
    const bool fixed = r.m_fixedAngleType != 0;
    SetChecked(m_fixedAngle.p, fixed);
    if (m_anglePanel) {
        m_anglePanel->SetEnable(fixed);
    }
    if (m_angleList) {
        m_angleList->SetTextAll(kAngleNames[fixed ? r.m_fixedAngleType - 1 : 3]);
    }
    if (r.m_headShapeType < 0 || r.m_headShapeType > 3) {
        r.SetHeadShapeType(0);
    }
    if (m_headShape) {
        m_headShape->SetTextAll(CDrawLeaderDimCfgWnd::HeadShapeNames()[std::size_t(r.m_headShapeType)]);
    }
}

bool CDrawMLeaderDimCfgWnd::StoreEditText(CXEdit* edit) {
    if (!edit || !m_leader) {
        return false;
    }
    if (edit == m_top.p) {
        m_leader->SetUpperText(edit->GetText());
        Notify(0);
        return true;
    }
    if (edit == m_bottom.p) {
        m_leader->SetLowerText(edit->GetText());
        Notify(1);
        return true;
    }
    return false;
}

void CDrawMLeaderDimCfgWnd::ApplyFixedAngle() {
    if (!m_angleList) {
        return;
    }
    const int index = IndexOfName(m_angleList->GetText(), kAngleNames, 4);
    if (index >= 0) {
        m_leader->SetFixedAngleType(index + 1);
        Notify(3);
    }
}

bool CDrawMLeaderDimCfgWnd::OnOwnControl(int id, CXElement* sender, INT_PTR param) {
    if (OnTextControl(id, sender, param)) {
        return true;
    }
    auto is = [sender](CXElement* element) { return element && sender == element; };
    if (id == 400 && is(m_fixedAngle.p)) {
        if (IsChecked(m_fixedAngle.p)) {
            if (m_anglePanel) {
                m_anglePanel->SetEnable(true);
            }
            ApplyFixedAngle();
        } else {
            if (m_anglePanel) {
                m_anglePanel->SetEnable(false);
            }
            m_leader->SetFixedAngleType(0);
            Notify(3);
        }
        return true;
    }
    if (id != kComboTextChanged) {
        return false;
    }
    if (is(m_alignList.p)) {
        const int index = IndexOfName(m_alignList->GetText(), kAlignNames, 3);
        if (index >= 0) {
            m_leader->SetTextAlignType(index);
            Notify(2);
        }
        return true;
    }
    if (is(m_angleList.p)) {
        ApplyFixedAngle();
        return true;
    }
    if (is(m_headShape.p)) {
        const auto& shapes = CDrawLeaderDimCfgWnd::HeadShapeNames();
        const int index = IndexOfName(m_headShape->GetText(), shapes.data(), 4);
        if (index >= 0) {
            m_leader->SetHeadShapeType(index);
            Notify(4);
        }
        return true;
    }
    return false;
}
