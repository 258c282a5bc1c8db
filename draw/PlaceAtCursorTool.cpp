/*
 * Runs a tool's placing phase, from its prompt and cross cursor to teardown. BeginPlacing stores
 * the shared parameters and subscribes to the hub, whose view-unit changes then reach
 * OnViewUnitChanged and may trigger a redraw. The destructor undoes the subscription.
 */
#include "draw/PlaceAtCursorTool.h"

#include "view/CadViewWndBase.h"
#include "view/CursorManager.h"
#include "view/MeasureNormalParamMge.h"
#include "view/SnapManager.h"

CPlaceAtCursorTool::~CPlaceAtCursorTool() {
    if (m_hub) {
        // The hub is shared and can outlive the tool, while the callback captures a raw this, so
        // it must be removed here.
        m_hub->Unsubscribe(this);
    }
    if (m_snapPushed) {
        EndToolPrompt();
    }
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->SetFocus();
    }
    m_hub.reset();
    m_drawParam.reset();
}

void CPlaceAtCursorTool::BeginPlacing(int toolId, std::shared_ptr<TQZDraggerDrawParam> param,
                                      std::shared_ptr<CMeasureNormalParamMge> hub,
                                      const std::wstring& prompt) {
    // Must precede the std::move below, which leaves param empty.
    InitWithParam(toolId, param);
    m_drawParam = std::move(param);
    m_hub = std::move(hub);
    if (m_snapManager && m_drawParam) {
        const TSnapSettings snap{1, 0, 1, 0};
        m_snapManager->PushSnapContext(this, m_drawParam->view, m_drawParam->helperView, m_drawParam->model,
                                       &snap);
        m_snapPushed = true;
    }
    if (m_hub) {
        m_hub->Subscribe(this, [this](int kind) { OnMeasureParamChanged(kind); });
    }
    m_prompt = prompt;
    ShowToolPrompt(m_prompt);
    ShowCursor(CCursorManager::GetInstance()->cross);
}

void CPlaceAtCursorTool::Cancel(int& handled) {
    ShowCursor(CCursorManager::GetInstance()->cross);
    handled = 1;
}

void CPlaceAtCursorTool::OnMeasureParamChanged(int kind) {
    // OnViewUnitChanged is tested last, so it runs only for an unplaced tool; returning false
    // skips the redraw.
    if (m_placed || kind != kMNPViewUnitAfter || !m_hub || !OnViewUnitChanged(m_hub->GetViewUnit())) {
        return;
    }
    RefreshBackgroundGrid();
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->InvalidateModel(false);
        wnd->Invalidate(true);
    }
}

double CPlaceAtCursorTool::ViewUnit() const {
    return m_hub ? m_hub->GetViewUnit() : 1.0;
}

OdGePoint3d CPlaceAtCursorTool::SnapPoint() const {
    // Without a snap manager the result is the origin, indistinguishable from a real snap at
    // 0,0,0.
    return m_snapManager ? m_snapManager->GetSnapPoint(m_view, nullptr) : OdGePoint3d();
}
