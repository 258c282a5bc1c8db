/*
 * Carries the state that point-by-point tools share from start to teardown. StartCommon fills in
 * the record, snap context, settings copy and first-point input, then subscribes to setting
 * changes; a derived tool takes the first point, restarts for its next figure and restyles its
 * preview through the methods here. The destructor undoes these steps, so what StartCommon
 * registers under this pointer does not outlive the tool.
 */
#include "draw/DrawToolBase.h"

#include "kithost/QZBackgroundGrip.h"
#include "platform/win/WinUser.h"
#include "view/CursorManager.h"
#include "view/MeasureNormalParamMge.h"
#include "view/SnapManager.h"
#include "view/ToolCfgWindows.h"
#include "view/ViewOperateHint.h"

TRubberBandOption StraightLineBandOptions() {
    return TRubberBandOption{0, 1, 1, 1, 40, 7, 7, 7};
}

TRubberBandOption PerpLineBandOptions() {
    return TRubberBandOption{0, 0, 1, 0, 40, 7, 7, 7};
}

CDrawToolBase::~CDrawToolBase() {
    m_settings.reset();
    // The hub holds a callback that captures this, so it has to be gone before the tool's memory
    // is.
    if (m_hub && m_subscribed) {
        m_hub->Unsubscribe(this);
    }
    // The settings window goes with the tool that opened it.
    if (IDrawToolCfgWnd* cfg = AsDrawToolCfgWnd(m_settingsWnd.p)) {
        cfg->Close();
    } else if (m_settingsWnd) {
        m_settingsWnd->SetVisible(false);
    }
    m_settingsWnd = nullptr;
    m_firstInput.reset();
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
    }
    if (ICadViewWndBase* wnd = ViewWnd()) {
        if (CViewOperateHint* hint = wnd->GetOperateHint()) {
            hint->SetVisible(false);
        }
        wnd->SetFocus();
    }
    m_hub.reset();
    m_drawParam.reset();
}

// Takes the record first, because the later steps find the view and the snap manager through it.
void CDrawToolBase::StartCommon(const TQZDraggerStartArgs& args, std::shared_ptr<CDELineBaseParam> settings,
                                const std::wstring& firstLabel, const std::wstring& startPrompt) {
    InitWithParam(args.toolId, args.param);
    m_drawParam = args.param;
    m_hub = args.measureParam;
    ShowCursor(CCursorManager::GetInstance()->cross);
    if (m_snapManager && m_drawParam) {
        const TSnapSettings snap{1, 0, 1, 0};
        m_snapManager->PushSnapContext(this, m_drawParam->view, m_drawParam->helperView, m_drawParam->model,
                                       &snap);
    }
    m_settings = std::move(settings);
    m_firstLabel = firstLabel;
    m_startPrompt = startPrompt;
    // Reads m_firstLabel and m_startPrompt, so both have to be set by now.
    RestartFirstPoint();
    // Subscribing comes last: OnSettingChanged then finds the settings copy and the first input in
    // place.
    if (m_hub) {
        m_hub->Subscribe(this, [this](int id) { OnSettingChanged(id); });
        m_subscribed = true;
    }
}

// Without a snap manager the result is the origin, not an error.
OdGePoint3d CDrawToolBase::SnappedPoint() const {
    return m_snapManager ? m_snapManager->GetSnapPoint(m_view, nullptr) : OdGePoint3d();
}

POINT CDrawToolBase::ScreenPos() const {
    ICadViewWndBase* wnd = ViewWnd();
    return wnd ? wnd->GetCursorScreenPos() : POINT{0, 0};
}

void CDrawToolBase::SetPrompt(const std::wstring& text) {
    m_prompt = text;
    if (ICadViewWndBase* wnd = ViewWnd()) {
        if (CViewOperateHint* hint = wnd->GetOperateHint()) {
            hint->SetHintText(text);
            hint->SetVisible(true);
        }
    }
}

void CDrawToolBase::RestartFirstPoint() {
    // The old input is released before its successor is made, so the two never exist side by side.
    m_firstInput.reset();
    m_firstInput = std::make_shared<CCoordinateSelHelper>(ScreenPos(), SnappedPoint(), ViewWnd(),
                                                          m_firstLabel, m_drawParam);
    SetPrompt(m_startPrompt);
}

OdGePoint3d CDrawToolBase::TakeFirstPoint(LPARAM) {
    OdGePoint3d p = SnappedPoint();
    if (m_firstInput) {
        // The input gets the click position first, so that ApplyTypedPoint combines typed values
        // with the current point and not with that of an earlier mouse move.
        m_firstInput->OnMouseMove(ScreenPos(), p);
        p = m_firstInput->ApplyTypedPoint();
        m_firstInput.reset();
    }
    return p;
}

void CDrawToolBase::Redraw() {
    RefreshBackgroundGrid();
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->InvalidateModel(false);
        wnd->Invalidate(true);
    }
}

bool CDrawToolBase::CtrlHeld() {
    // The high bit tells that the key is down now; the other bits do not matter here.
    return (::GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

void CDrawToolBase::OnMouseLeave(UINT, WPARAM, LPARAM, int& handled) {
    // CurrentInput is virtual, so a tool past its first point can name another input whose popup
    // is to be hidden.
    if (CInputHelperBase* input = CurrentInput(); input && input->GetPopup()) {
        input->GetPopup()->HideWhenCursorLeaves();
        handled = 1;
    }
}

void CDrawToolBase::ApplyLineSettings(CEntityHelperBase& preview) {
    for (int id : {kMNPColor, kMNPLinetype, kMNPLineWeight, kMNPLinetypeScale}) {
        ApplyLineSetting(preview, id);
    }
}

// The result tells a caller whether the id was a line setting that reached the preview; without a
// settings copy it is false for every id.
bool CDrawToolBase::ApplyLineSetting(CEntityHelperBase& preview, int id) {
    if (!m_settings) {
        return false;
    }
    switch (id) {
        case kMNPColor:
            preview.SetColor(m_settings->GetColor(0));
            return true;
        case kMNPLinetype:
            preview.SetLinetype(m_settings->GetLinetype(0));
            return true;
        case kMNPLineWeight:
            preview.SetLineWeight(m_settings->GetLineWeight(0));
            return true;
        case kMNPLinetypeScale:
            preview.SetLinetypeScale(m_settings->GetLinetypeScale(0));
            return true;
        default:
            return false;
    }
}
