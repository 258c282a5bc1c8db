#include "viewer/panels/toolcfg/DrawLeaderDimCfgWnd.h"

#include "draw/ToolParams.h"
#include "view/MeasureNormalParamMge.h"

namespace {

const wchar_t* const kAlignNames[3] = {L"ckSTLineEnd", L"ckMTLineMid", L"ckMTLineEnd"};

}  // namespace

const std::array<const wchar_t*, 4>& CDrawLeaderDimCfgWnd::HeadShapeNames() {
    static const std::array<const wchar_t*, 4> names = {L"箭头", L"点", L"十字", L"无"};
    return names;
}

CDrawLeaderDimCfgWnd* CDrawLeaderDimCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                                 std::shared_ptr<CVisualizeDevice> device,
                                                 std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                                 std::shared_ptr<CMeasureNormalParamMge> hub,
                                                 std::shared_ptr<CDELeaderDimensionData> record) {
    XPtr<CDrawLeaderDimCfgWnd> window = TToolCfgWndInstance<CDrawLeaderDimCfgWnd>::Begin();
    // A window opened without a record works on a default one of its own.
    window->m_leader = record ? std::move(record) : std::make_shared<CDELeaderDimensionData>();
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

void CDrawLeaderDimCfgWnd::BuildContent() {
    BindToolRow();
    m_top = BindAs<CXEdit>(L"edTopText");
    m_bottom = BindAs<CXEdit>(L"edBottomText");
    BindTextEdit(m_top.p, true);
    BindTextEdit(m_bottom.p, true);
    BuildColorBoxes(L"dpLineClr", L"dpTextClr");
    for (int i = 0; i < 3; ++i) {
        m_align[std::size_t(i)] = BindAs<CXCheckBox>(kAlignNames[i], 400);
    }
    m_headShapePanel = Bind(L"dpHeadShapeType");
    const auto& shapes = HeadShapeNames();
    m_headShape = MakeList(m_headShapePanel.p, {shapes[0], shapes[1], shapes[2], shapes[3]});
    m_target = m_top.p;
}

void CDrawLeaderDimCfgWnd::ShowRecord() {
    CDELeaderDimensionData& r = *m_leader;
    if (m_top) {
        m_top->SetText(r.m_upperText);
    }
    if (m_bottom) {
        m_bottom->SetText(r.m_lowerText);
    }
    const int type = r.m_textAlignType == 1 || r.m_textAlignType == 2 ? r.m_textAlignType : 0;
    for (int i = 0; i < 3; ++i) {
        SetChecked(m_align[std::size_t(i)].p, i == type);
    }
    if (type == 0 && m_bottom) {
        m_bottom->SetEnable(false);
    }
    if (r.m_headShapeType < 0 || r.m_headShapeType > 3) {
        // Repaired and kept, without a word to the tool.
        r.SetHeadShapeType(0);
    }
    if (m_headShape) {
        m_headShape->SetTextAll(HeadShapeNames()[std::size_t(r.m_headShapeType)]);
    }
}

bool CDrawLeaderDimCfgWnd::StoreEditText(CXEdit* edit) {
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

void CDrawLeaderDimCfgWnd::PickAlignment(int type) {
    CXCheckBox* picked = m_align[std::size_t(type)].p;
    if (!PickOneOf(picked, {m_align[0].p, m_align[1].p, m_align[2].p})) {
        return;
    }
    if (m_bottom) {
        if (type == 0) {
            if (m_bottom->IsEnabled()) {
                m_bottom->SetEnable(false);
            }
            // The row writes where the user can still type.
            if (m_target == m_bottom.p) {
                m_target = m_top.p;
            }
        } else if (!m_bottom->IsEnabled()) {
            m_bottom->SetEnable(true);
        }
    }
    m_leader->SetTextAlignType(type);
    Notify(2);
}

bool CDrawLeaderDimCfgWnd::OnOwnControl(int id, CXElement* sender, INT_PTR param) {
    if (OnTextControl(id, sender, param)) {
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        if (id == 400 && m_align[std::size_t(i)] &&
            sender == static_cast<CXElement*>(m_align[std::size_t(i)].p)) {
            PickAlignment(i);
            return true;
        }
    }
    if (id == kComboTextChanged && m_headShape && sender == static_cast<CXElement*>(m_headShape.p)) {
        const int index = IndexOfName(m_headShape->GetText(), HeadShapeNames().data(), 4);
        if (index >= 0) {
            m_leader->SetHeadShapeType(index);
            Notify(3);
        }
        return true;
    }
    return false;
}
