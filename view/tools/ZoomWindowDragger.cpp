/*
 * Zooms a view to a rectangle spanned by two left clicks. The first click makes a context that
 * shows the rectangle, moves drag its second corner, and the next click zooms and drops the
 * context. The context's destructor restores the first prompt, so the tool is then ready for
 * another window. Snapping is switched off from the start until the tool is destroyed.
 */
#include "view/tools/ZoomWindowDragger.h"

#include <cmath>

#include "view/CadViewWndBase.h"
#include "view/CursorManager.h"
#include "view/SnapManager.h"
#include "view/ViewInteractivityMode.h"
#include "view/ViewOperateHint.h"
#include "view/tools/ViewRecord.h"

ODRX_CONS_DEFINE_MEMBERS(CZoomWindowDragger, CQZDraggerBase)

CZoomWindowDragger::TZWContext::TZWContext(CZoomWindowDragger& owner, const OdGePoint3d& p)
    : tool(owner), first(p), second(p) {
    interactivity = std::make_unique<CViewInteractivityMode>(OdRxVariantValue(true), OdRxVariantValue(3.0),
                                                             tool.GetHelperView());
    snapManager = tool.m_snapManager;
    tool.Prompt(kZoomWindowSecondPrompt);
    rect = odrxCreateObjectAs<CRectFrame>(L"CRectFrame");
    rect->Init(tool.m_helperView, tool.m_model, p);
}

CZoomWindowDragger::TZWContext::~TZWContext() {
    if (rect) {
        // The rectangle is taken out of the view before its reference is given up.
        rect->Detach();
        rect.release();
    }
    tool.Prompt(kZoomWindowFirstPrompt);
    snapManager.release();
    interactivity.reset();
}

CZoomWindowDragger::~CZoomWindowDragger() {
    // The context's destructor writes the first prompt, so it must run before the hint is hidden
    // below.
    m_context.reset();
    if (m_snapManager) {
        // Takes back the inactive snap context pushed in Start; both calls use this tool as the
        // key.
        m_snapManager->PopSnapContext(this);
    }
    if (ICadViewWndBase* wnd = ViewWnd()) {
        if (CViewOperateHint* hint = wnd->GetOperateHint()) {
            hint->SetVisible(false);
        }
        wnd->SetFocus();
    }
}

void CZoomWindowDragger::Prompt(const wchar_t* text) {
    if (ICadViewWndBase* wnd = ViewWnd()) {
        if (CViewOperateHint* hint = wnd->GetOperateHint()) {
            hint->SetHintText(text);
        }
        wnd->SetFocus();
    }
}

void CZoomWindowDragger::Start(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model,
                               IQZSnapManagerPtr snapManager, CadViewChangedFn viewChanged) {
    Init(2, view, helperView, snapManager);
    m_model = model;
    m_viewChanged = std::move(viewChanged);
    Prompt(kZoomWindowFirstPrompt);
    ShowCursor(CCursorManager::GetInstance()->zoomWindow);
    // The corners are plain cursor points.
    if (m_snapManager) {
        m_snapManager->PushInactiveSnapContext(this);
    }
}

bool CZoomWindowDragger::StartFromEditor(const TQZDraggerStartArgs& args) {
    const auto& p = args.param;
    // Without a parameter record the tool starts with null views, and ZoomWindow then does
    // nothing.
    Start(p ? p->view : OdGsViewPtr(), p ? p->helperView : OdGsViewPtr(), p ? p->model : OdGsModelPtr(),
          p ? p->snapManager : IQZSnapManagerPtr(), args.viewChanged);
    return true;
}

void CZoomWindowDragger::OnMouseMove(UINT, WPARAM, LPARAM lParam, int& handled) {
    // With no rectangle under way the move stays unhandled.
    if (!m_context) {
        return;
    }
    const OdGePoint3d p = CursorPoint(lParam);
    m_context->second = p;
    if (m_context->rect) {
        m_context->rect->MoveCornerTo(p);
    }
    RefreshBackgroundGrid();
    handled = 1;
}

void CZoomWindowDragger::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    if (m_context) {
        // The second corner is where the last delivered move left the rectangle, not the click.
        const OdGePoint3d first = m_context->first;
        const OdGePoint3d second = m_context->second;
        ZoomWindow(first, second, m_view.get());
        RefreshBackgroundGrid();
        m_context.reset();
    } else {
        m_context = std::make_shared<TZWContext>(*this, CursorPoint(lParam));
    }
    handled = 1;
}

void CZoomWindowDragger::Cancel(int& handled) {
    if (m_context) {
        m_context.reset();
        handled = 1;
    } else {
        // Nothing was under way, so the caller can treat the cancel as meant for the tool itself.
        handled = 0;
    }
}

void CZoomWindowDragger::RebindViews(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model) {
    int handled = 0;
    // The rectangle belongs to the old helper view, so it is dropped before the views change; the
    // handled flag is of no interest here.
    Cancel(handled);
    m_view = view;
    m_helperView = helperView;
    m_model = model;
}

void CZoomWindowDragger::ZoomWindow(const OdGePoint3d& c1, const OdGePoint3d& c2, OdGsView* view) {
    if (!view) {
        return;
    }
    // Measured in eye coordinates, the window's width and height follow the screen's axes even
    // when the view is turned.
    const OdGeMatrix3d toEye = view->viewingMatrix();
    OdGePoint3d e1 = c1;
    OdGePoint3d e2 = c2;
    e1.transformBy(toEye);
    e2.transformBy(toEye);
    const double dx = e2.x - e1.x;
    // A window without width or height, such as two clicks at one point, leaves the view as it is
    // and avoids a division by zero below.
    if (std::fabs(dx) <= 1e-10) {
        return;
    }
    const double dy = e2.y - e1.y;
    if (std::fabs(dy) <= 1e-10) {
        return;
    }
    // Moves the view to the window's centre: eye corners (-10, -5) and (30, 15) give a move of
    // (10, 5).
    view->dolly(e1.x + dx * 0.5, e1.y + dy * 0.5, e1.z + (e2.z - e1.z) * 0.5);
    const double fx = view->fieldWidth() / std::fabs(dx);
    const double fy = view->fieldHeight() / std::fabs(dy);
    // The smaller factor keeps the whole window visible. A window of 40 by 20 in a field of 200 by
    // 150 gives 5 and 7.5, so the zoom is 5.
    view->zoom(fx < fy ? fx : fy);
    // Written after both the move and the zoom, so the record gets the final camera.
    WriteViewToViewportRecord(view);
    if (m_viewChanged) {
        m_viewChanged(0);
    }
}
