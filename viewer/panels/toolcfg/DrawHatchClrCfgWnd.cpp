#include "viewer/panels/toolcfg/DrawHatchClrCfgWnd.h"

#include "draw/ToolParams.h"

CDrawHatchClrCfgWnd* CDrawHatchClrCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                               std::shared_ptr<CDEHatchClrParam> record, int topOffset) {
    XPtr<CDrawHatchClrCfgWnd> window = TToolCfgWndInstance<CDrawHatchClrCfgWnd>::Begin();
    window->m_hatch = std::move(record);
    window->Attach(view, nullptr, nullptr, nullptr, nullptr);
    if (!window->MakeNative(host)) {
        Close();
        return nullptr;
    }
    const bool closedEntities = window->m_hatch && window->m_hatch->m_regionMode == 1;
    SetChecked(window->m_polygon.p, !closedEntities);
    SetChecked(window->m_closedEnt.p, closedEntities);
    window->PlaceAndShow(host, topOffset, 0);
    StartToolCfgWndFollow(window.p);
    return window.p;
}

void CDrawHatchClrCfgWnd::BuildContent() {
    m_content = Bind(L"Contaner");
    m_polygon = BindAs<CXCheckBox>(L"ckPolygonIncArc", 400);
    m_closedEnt = BindAs<CXCheckBox>(L"ckClosedEnt", 400);
    m_fillPanel = Bind(L"dpFillColor");
    if (m_fillPanel && m_hatch) {
        m_fillBox = new CColorComboBox();
        FitBox(m_fillBox.p, m_fillPanel.p);
        m_fillBox->SetLeftPadding(9);
        m_fillBox->SetSwatchSize(14, 14);
        m_fillBox->SetTextGap(9);
        m_fillBox->TextColor = 0x4D433D;
        m_fillBox->SetColor(m_hatch->m_fillColor);
        m_fillBox->SetSelChangedHandler([this](const OdCmColor& c) { OnFillColorPicked(c); });
        m_fillBox->Create(m_fillPanel.p, true, false);
    }
    m_opacityPanel = Bind(L"dpNoTransPercent");
    if (m_opacityPanel && m_hatch) {
        m_opacityEdit = new CQZEditEx();
        SetUpEdit(m_opacityEdit.p);
        m_opacityEdit->SetIntRange(std::make_shared<int>(0), std::make_shared<int>(100));
        m_opacityEdit->Create(m_opacityPanel.p, CQZEditEx::kInteger);
        m_opacityEdit->SetCursorType(3);
        m_opacityEdit->SetIntValue(m_hatch->m_opacity);
        Observe(m_opacityEdit.p, kEditExCommit);
    }
}

void CDrawHatchClrCfgWnd::OnFillColorPicked(const OdCmColor& color) {
    if (!m_hatch) {
        return;
    }
    // A fill cannot follow a block: ByBlock is stored as ByLayer, and the box shows what is stored.
    OdCmColor stored = color;
    if (color.isByBlock() || (color.isByACI() && color.colorIndex() == 0)) {
        stored = OdCmColor(OdCmEntityColor::kByLayer);
        if (m_fillBox) {
            m_fillBox->SetColor(stored);
        }
    }
    m_hatch->SetFillColor(stored);
    Notify(1);
}

bool CDrawHatchClrCfgWnd::OnOwnControl(int id, CXElement* sender, INT_PTR) {
    auto is = [sender](CXElement* element) { return element && sender == element; };
    if (id == 400 && (is(m_polygon.p) || is(m_closedEnt.p))) {
        const bool polygon = is(m_polygon.p);
        CXCheckBox* picked = polygon ? m_polygon.p : m_closedEnt.p;
        if (!IsChecked(picked)) {
            SetChecked(picked, true);  // a radio pair: the checked box stays checked
            return true;
        }
        SetChecked(polygon ? m_closedEnt.p : m_polygon.p, false);
        if (m_hatch) {
            m_hatch->SetRegionMode(polygon ? 0 : 1);
        }
        Notify(0);
        return true;
    }
    if (id == kEditExCommit && is(m_opacityEdit.p)) {
        if (m_opacityEdit->ChangedByUser && m_opacityEdit->IntValue && m_hatch) {
            m_opacityEdit->ChangedByUser = 0;
            m_hatch->SetOpacity(std::min(100, std::max(0, *m_opacityEdit->IntValue)));
            Notify(2);
        }
        return true;
    }
    return false;
}
