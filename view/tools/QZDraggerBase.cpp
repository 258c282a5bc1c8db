/*
 * Holds the state shared by the interactive tools and the helpers they call from their event
 * handlers. Init or InitWithParam sets the record and copies its views and snap manager into
 * members; the helpers read those members, not the record. The window and the background grid are
 * reached through the snap manager, so without one the helpers have neither to act on. The last
 * two functions register and unregister the kit classes of the framework.
 */
#include "view/tools/QZDraggerBase.h"

#include "kithost/KitViewHelpers.h"
#include "kithost/QZBackgroundGrip.h"
#include "view/CadViewWndBase.h"
#include "view/SnapManager.h"
#include "view/ViewOperateHint.h"
#include "view/tools/GuideLines.h"
#include "view/tools/QZPolygon.h"
#include "view/tools/QZPolyline.h"
#include "view/tools/ToolPrompt.h"
#include "view/tools/RectFrame.h"
#include "view/tools/RubberBand.h"
#include "view/tools/SelectRectFrame.h"

ODRX_CONS_DEFINE_MEMBERS(CQZDraggerBase, OdRxObject)

TQZDraggerNormalParam::~TQZDraggerNormalParam() = default;

TQZDraggerDrawParam::~TQZDraggerDrawParam() {
    // Members go in reverse order: the cache, the model, the database; the views and snap manager last.
    layerCache.reset();
    model.release();
    database.release();
}

// Derived destructors have run by now, so they could still use ViewWnd() and the snap manager.
CQZDraggerBase::~CQZDraggerBase() {
    m_snapManager.release();
    m_helperView.release();
    m_view.release();
    m_param.reset();
}

// These empty handlers leave handled as the caller set it, so the caller must give it a value
// first.
void CQZDraggerBase::OnMouseMove(UINT, WPARAM, LPARAM, int&) {}
void CQZDraggerBase::OnMouseLeave(UINT, WPARAM, LPARAM, int&) {}
void CQZDraggerBase::OnLButtonDown(UINT, WPARAM, LPARAM, int&) {}
void CQZDraggerBase::OnLButtonUp(UINT, WPARAM, LPARAM, int&) {}
void CQZDraggerBase::OnLButtonDblClk(UINT, WPARAM, LPARAM, int&) {}
void CQZDraggerBase::OnRButtonDown(UINT, WPARAM, LPARAM, int&) {}
void CQZDraggerBase::OnMButtonDown(UINT, WPARAM, LPARAM, int&) {}
void CQZDraggerBase::OnMButtonUp(UINT, WPARAM, LPARAM, int&) {}
void CQZDraggerBase::OnKeyDown(UINT, WPARAM, LPARAM, int&) {}

void CQZDraggerBase::Init(int toolId, OdGsViewPtr view, OdGsViewPtr helperView,
                          IQZSnapManagerPtr snapManager) {
    m_toolId = toolId;
    auto param = std::make_shared<TQZDraggerNormalParam>();
    param->view = view;
    param->helperView = helperView;
    param->snapManager = snapManager;
    m_param = param;
    // The members hold references of their own, so a tool can switch to another view, as
    // CProportionLineDragger::RebindViews does, without changing the record.
    m_view = param->view;
    m_helperView = param->helperView;
    m_snapManager = param->snapManager;
}

void CQZDraggerBase::InitWithParam(int toolId, std::shared_ptr<TQZDraggerNormalParam> param) {
    m_toolId = toolId;
    m_param = std::move(param);
    if (m_param) {
        m_view = m_param->view;
        m_helperView = m_param->helperView;
        m_snapManager = m_param->snapManager;
    } else {
        // A null record also clears what an earlier start left in the members.
        m_view.release();
        m_helperView.release();
        m_snapManager.release();
    }
}

ICadViewWndBase* CQZDraggerBase::ViewWnd() const {
    return m_snapManager ? m_snapManager->GetViewWnd() : nullptr;
}

OdGePoint3d CQZDraggerBase::CursorPoint(LPARAM lParam) const {
    if (m_snapManager) {
        return m_snapManager->GetSnapPoint(m_view, nullptr);
    }
    if (!m_view) {
        return OdGePoint3d();
    }
    // The cast to short keeps the sign: a captured mouse left of the client area may send 0xFFF6,
    // which must become -10 and not 65526.
    const int x = short(LOWORD(lParam));
    const int y = short(HIWORD(lParam));
    return DeviceToWorld(m_view.get(), OdGePoint3d(x, y, 0));
}

void CQZDraggerBase::RefreshBackgroundGrid() const {
    RefreshBackgroundGridOf(m_snapManager.get());
}

void RefreshBackgroundGridOf(IQZSnapManager* snapManager) {
    if (!snapManager) {
        return;
    }
    // The cast gives null both for a missing grid and for one of another class, so the test below
    // covers both.
    auto* grid = dynamic_cast<CQZBackgroundGrip*>(snapManager->GetBackgroundGrid());
    if (grid && grid->IsAttached() && grid->GetModel()) {
        grid->GetModel()->onModified(grid, nullptr);
    }
}

void CQZDraggerBase::ShowCursor(HCURSOR cursor) {
    m_cursor = cursor;
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->SetViewCursor(cursor);
    }
}

void CQZDraggerBase::ChangeCursor(HCURSOR cursor) {
    // Compares with the cursor this tool set last, not with what the window shows. To bring back a
    // cursor that something else replaced, call ShowCursor.
    if (cursor != m_cursor) {
        ShowCursor(cursor);
    }
}

void CQZDraggerBase::ShowToolPrompt(const std::wstring& text) {
    ::ShowToolPrompt(ViewWnd(), text.c_str());
}

void CQZDraggerBase::EndToolPrompt() {
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
    }
    HideToolPrompt(ViewWnd());
}

bool CQZDraggerBase::StartFromEditor(const TQZDraggerStartArgs& args) {
    InitWithParam(args.toolId, args.param);
    return true;
}

// Must run before a tool creates a drawable by class name, as CProportionLineDragger does with
// CProportionLine. A class added here also belongs in UnregisterDraggerBaseClasses.
void RegisterDraggerBaseClasses() {
    CQZDraggerBase::rxInit();
    CRectFrame::rxInit();
    CSelectRectFrame::rxInit();
    CRubberBand::rxInit();
    CReferenceLine::rxInit();
    C3PointAngular::rxInit();
    CProportionLine::rxInit();
    CQZPolygon::rxInit();
    CQZPolyline::rxInit();
}

void UnregisterDraggerBaseClasses() {
    CQZDraggerBase::rxUninit();
    CRectFrame::rxUninit();
    CSelectRectFrame::rxUninit();
    CReferenceLine::rxUninit();
    CRubberBand::rxUninit();
    C3PointAngular::rxUninit();
    CProportionLine::rxUninit();
    CQZPolygon::rxUninit();
    CQZPolyline::rxUninit();
}
