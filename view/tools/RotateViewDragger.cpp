/*
 * Runs a three-click tool: the first click creates the line context, the second fixes the line's
 * end, and the third hands the line and the clicked point to the rotation engine and marks the
 * tool finished. The context is the whole click state: absent, with a start only, or with start
 * and end. Mouse moves redraw the line only in the middle state. Start creates the engine that the
 * third click uses, so it has to run before mouse input arrives.
 */
#include "view/tools/RotateViewDragger.h"

#include "view/CursorManager.h"
#include "view/RotateViewWndHost.h"
#include "view/SnapManager.h"
#include "view/ViewInteractivityMode.h"
#include "view/tools/PointAlign.h"
#include "view/tools/ToolPrompt.h"

ODRX_CONS_DEFINE_MEMBERS(CRotateViewDragger, CQZDraggerBase)

CRotateViewDragger::TPLContext::TPLContext(CRotateViewDragger& owner, const OdGePoint3d& p)
    : tool(owner), start(p) {
    interactivity = std::make_unique<CViewInteractivityMode>(OdRxVariantValue(true), OdRxVariantValue(3.0),
                                                             tool.GetHelperView());
    snapManager = tool.m_snapManager;
    ::ShowToolPrompt(tool.ViewWnd(), kRotateViewEndPrompt);
    line = odrxCreateObjectAs<CProportionLine>(L"CProportionLine");
    line->Init(tool.m_helperView, tool.m_drawParam ? tool.m_drawParam->model : OdGsModelPtr(), snapManager,
               p);
}

CRotateViewDragger::TPLContext::~TPLContext() {
    // The prompt stays as it is: the tool decides what comes next.
    if (line) {
        // The view is told to drop the line first; releasing our own pointer alone would not take
        // it off the screen.
        line->EraseFromView();
        line.release();
    }
    end.reset();
    snapManager.release();
    interactivity.reset();
}

void CRotateViewDragger::TPLContext::SetEndPoint(const OdGePoint3d& e) {
    end = std::make_shared<OdGePoint3d>(e);
    if (line) {
        line->SetEndPoint(e);
        // A mouse move may have left the extension guide on, so it is switched off once the end is
        // fixed.
        line->SetExtension(0);
        line->Refresh();
    }
    ::ShowToolPrompt(tool.ViewWnd(), kRotateViewUpPrompt);
}

CRotateViewDragger::~CRotateViewDragger() {
    if (m_window) {
        GetRotateViewWndHost()->Close(m_window.p);
        m_window = nullptr;
    }
    // The context refers back to this tool, so it goes while the tool's members are still there.
    m_context.reset();
    m_rotation.reset();
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
    }
    ::HideToolPrompt(ViewWnd());
    m_drawParam.reset();
}

void CRotateViewDragger::Start(std::shared_ptr<TQZDraggerDrawParam> param) {
    InitWithParam(164, param);
    // The parameter is empty after this move; everything below reads m_drawParam instead.
    m_drawParam = std::move(param);
    m_rotation = std::make_shared<CRotateViewImpl>(m_drawParam);
    ICadViewWndBase* wnd = ViewWnd();
    if (wnd) {
        m_window = wnd->ShowRotateViewWnd(m_rotation);
    }
    ::ShowToolPrompt(wnd, kRotateViewStartPrompt);
    ShowCursor(CCursorManager::GetInstance()->cross);
    if (m_snapManager) {
        const TSnapSettings settings;
        m_snapManager->PushSnapContext(this, m_view, m_helperView,
                                       m_drawParam ? m_drawParam->model : OdGsModelPtr(), &settings);
    }
}

bool CRotateViewDragger::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param);
    return true;
}

bool CRotateViewDragger::AlignToStart(OdGePoint3d& p) const {
    if (!m_context || !m_view || p.isEqualTo(m_context->start)) {
        return false;
    }
    const OdGeMatrix3d toDevice = m_view->worldToDeviceMatrix();
    // The row or column is tried first, and an angle only when that one fails, so p is moved by
    // one rule at most.
    return AlignPointOrtho(toDevice, m_context->start, p, 5) ||
           SnapPointToAngle(toDevice, m_context->start, p, 5);
}

void CRotateViewDragger::OnMouseMove(UINT, WPARAM, LPARAM lParam, int& handled) {
    // Once the end is set the line stays while the user chooses the up side.
    if (!m_context || m_context->end) {
        return;
    }
    OdGePoint3d p = CursorPoint(lParam);
    const bool aligned = AlignToStart(p);
    if (m_context->line) {
        m_context->line->SetExtension(aligned ? 1 : 0);
        m_context->line->SetEndPoint(p);
        m_context->line->Refresh();
    }
    RefreshBackgroundGrid();
    handled = 1;
}

void CRotateViewDragger::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    OdGePoint3d p = CursorPoint(lParam);
    if (!m_context) {
        m_context = std::make_shared<TPLContext>(*this, p);
        return;
    }
    if (m_context->end) {
        // Start and end are copied because the reset below destroys the context that owns them.
        const OdGePoint3d start = m_context->start;
        const OdGePoint3d end = *m_context->end;
        m_context.reset();
        ::HideToolPrompt(ViewWnd());
        // A point on the line itself turns nothing; the tool ends all the same.
        m_rotation->AlignUpToLine(OdGeLineSeg2d(start.convert2d(), end.convert2d()), p.convert2d());
        m_done = 1;
        return;
    }
    if (p.isEqualTo(m_context->start)) {
        if (ICadViewWndBase* wnd = ViewWnd()) {
            wnd->ShowMessageBox(kRotateViewFailTitle, kRotateViewSamePointText, true);
        }
        // The context stays without an end, so the next click tries the end again from the same
        // start.
        return;
    }
    // The result does not matter here: p is the end whether or not it was moved.
    AlignToStart(p);
    m_context->SetEndPoint(p);
}

void CRotateViewDragger::Cancel(int& handled) {
    // With a line under way, cancelling drops just the line and the tool waits for a new start;
    // without one, 0 tells the caller that nothing was cancelled here.
    handled = m_context ? 1 : 0;
    m_context.reset();
}
