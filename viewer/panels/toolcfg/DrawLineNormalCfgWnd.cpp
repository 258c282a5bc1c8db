#include "viewer/panels/toolcfg/DrawLineNormalCfgWnd.h"

#include "draw/ToolParams.h"
#include "kithost/CadLayerCacheMge.h"
#include "view/MeasureNormalParamMge.h"

CDrawLineNormalCfgWnd* CDrawLineNormalCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                                   std::shared_ptr<CVisualizeDevice> device,
                                                   std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                                   std::shared_ptr<CMeasureNormalParamMge> hub,
                                                   std::shared_ptr<CDELineBaseParam> record,
                                                   const std::wstring& title, int mode) {
    XPtr<CDrawLineNormalCfgWnd> window = TToolCfgWndInstance<CDrawLineNormalCfgWnd>::Begin();
    window->m_mode = mode ? 1 : 0;
    window->Attach(view, std::move(device), std::move(editor), std::move(hub), std::move(record));
    if (!window->MakeNative(host)) {
        Close();
        return nullptr;
    }
    window->SetTitleText(title);
    window->SubscribeHub();
    // The fill row is decided once: a record without fill never shows it.
    int less = 0;
    if (window->m_fillRegion && !(window->m_record && window->m_record->GetFillColor(0))) {
        less = RowHeightWithMargins(window->m_fillRegion.p);
        window->m_fillRegion->SetVisible(false);
    }
    window->PlaceAndShow(host, topOffset, less);
    StartToolCfgWndFollow(window.p);
    return window.p;
}

void CDrawLineNormalCfgWnd::BuildContent() {
    OdDbDatabasePtr db = m_view ? m_view->GetDatabase() : OdDbDatabasePtr();
    std::shared_ptr<CCadLayerCacheMge> layers = m_view ? m_view->GetLayerCacheMge() : nullptr;
    // ByLayer means the annotation layer for annotations, the current layer for drawings.
    OdDbObjectId sampleLayer = db ? db->getCLAYER() : OdDbObjectId();
    if (m_mode && layers) {
        const OdDbObjectId dimension = layers->FindOrCreateDimensionLayer();
        if (!dimension.isNull()) {
            sampleLayer = dimension;
        }
    }
    BuildLineRows(m_mode == 0, sampleLayer);
    m_fillRegion = Bind(L"dpFillColorRegion");
    m_fillPanel = Bind(L"dpFillColor");
    if (m_fillPanel && m_record) {
        m_fillBox = new CColorComboBox();
        FitBox(m_fillBox.p, m_fillPanel.p);
        m_fillBox->SetLeftPadding(9);
        m_fillBox->SetSwatchSize(14, 14);
        m_fillBox->SetTextGap(9);
        m_fillBox->TextColor = 0x4D433D;
        ShowFillColor(0);
        m_fillBox->SetSelChangedHandler([this](const OdCmColor& c) { OnFillColorPicked(c); });
        m_fillBox->Create(m_fillPanel.p, false, true);
    }
}

void CDrawLineNormalCfgWnd::ShowFillColor(int refresh) {
    if (!m_fillBox || !m_record) {
        return;
    }
    std::shared_ptr<OdCmColor> fill = m_record->GetFillColor(refresh);
    m_fillBox->SetColor(fill ? *fill : OdCmColor(OdCmEntityColor::kNone));
}

void CDrawLineNormalCfgWnd::OnFillColorPicked(const OdCmColor& color) {
    if (m_record) {
        m_record->SetFillColor(std::make_shared<OdCmColor>(color));
    }
}

void CDrawLineNormalCfgWnd::OnParamChanged(int id) {
    switch (id) {
        case kMNPCloudLineColor:
            if (m_mode && m_colorBox && m_record) {
                m_colorBox->SetColor(m_record->GetColor(1));
            }
            break;
        case kMNPDimShapeFillColor:
            ShowFillColor(1);
            break;
        case kMNPColor:
            if (!m_mode) {
                RefreshLineRow(id);
            }
            break;
        default:
            RefreshLineRow(id);
            break;
    }
}
