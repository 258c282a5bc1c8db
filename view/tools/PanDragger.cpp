#include "view/tools/PanDragger.h"

#include "view/CadViewWndBase.h"
#include "view/CursorManager.h"
#include "view/SnapManager.h"
#include "view/ViewInteractivityMode.h"
#include "view/tools/ViewRecord.h"

ODRX_CONS_DEFINE_MEMBERS(CPanDragger, CQZDraggerBase)

CPanDragger::TPanContext::TPanContext(CPanDragger& tool, const OdGePoint3d& grabbed) {
    interactivity = std::make_unique<CViewInteractivityMode>(OdRxVariantValue(true), OdRxVariantValue(3.0),
                                                             tool.GetView());
    snapManager = tool.m_snapManager;
    position = tool.GetView() ? tool.GetView()->position() : OdGePoint3d();
    offset = grabbed - position;
    // The drag goes on when the cursor leaves the view.
    viewWnd = tool.ViewWnd();
    if (viewWnd) {
        viewWnd->CaptureMouse();
    }
}

CPanDragger::TPanContext::~TPanContext() {
    if (viewWnd) {
        viewWnd->ReleaseMouse();
    }
    snapManager.release();
    interactivity.reset();
}

CPanDragger::~CPanDragger() {
    m_leftDrag.reset();
    m_middleDrag.reset();
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
    }
}

void CPanDragger::Start(OdDbDatabasePtr database, OdGsViewPtr view, OdGsViewPtr helperView,
                        IQZSnapManagerPtr snapManager, int setCursor, CadViewChangedFn viewChanged) {
    Init(1, view, helperView, snapManager);
    m_database = database;
    m_setCursor = setCursor;
    m_viewChanged = std::move(viewChanged);
    if (m_setCursor == 1) {
        ShowCursor(CCursorManager::GetInstance()->hand);
    }
    // No object snap while a pan tool exists: the grabbed point is the plain cursor point.
    if (m_snapManager) {
        m_snapManager->PushInactiveSnapContext(this);
    }
}

bool CPanDragger::StartFromEditor(const TQZDraggerStartArgs& args) {
    const auto& p = args.param;
    Start(p ? p->database : OdDbDatabasePtr(), p ? p->view : OdGsViewPtr(), p ? p->helperView : OdGsViewPtr(),
          p ? p->snapManager : IQZSnapManagerPtr(), args.mode, args.viewChanged);
    return true;
}

void CPanDragger::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    if (m_leftDrag) {
        return;
    }
    m_leftDrag = m_middleDrag ? m_middleDrag : std::make_shared<TPanContext>(*this, CursorPoint(lParam));
    if (m_setCursor == 1) {
        ShowCursor(CCursorManager::GetInstance()->hold);
    }
    handled = 1;
}

void CPanDragger::OnLButtonUp(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_leftDrag) {
        return;
    }
    m_leftDrag.reset();
    if (m_setCursor == 1) {
        ShowCursor(CCursorManager::GetInstance()->hand);
    }
    handled = 1;
}

void CPanDragger::OnMButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    if (m_middleDrag) {
        return;
    }
    m_middleDrag = m_leftDrag ? m_leftDrag : std::make_shared<TPanContext>(*this, CursorPoint(lParam));
    handled = 1;
}

void CPanDragger::OnMButtonUp(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_middleDrag) {
        return;
    }
    m_middleDrag.reset();
    handled = 1;
}

void CPanDragger::OnMouseMove(UINT, WPARAM, LPARAM lParam, int& handled) {
    TPanContext* ctx = m_leftDrag ? m_leftDrag.get() : m_middleDrag.get();
    if (!ctx || !m_view) {
        return;
    }
    const OdGePoint3d p = CursorPoint(lParam);
    // The world point now under the previous cursor position minus the one now under the cursor.
    OdGeVector3d d = ctx->offset - (p - ctx->position);
    ctx->offset = p - ctx->position;
    d.transformBy(m_view->viewingMatrix());
    m_view->dolly(d);
    ctx->position = m_view->position();
    WriteViewToViewportRecord(m_view.get());
    RefreshBackgroundGrid();
    if (m_viewChanged) {
        m_viewChanged(1);
    }
    handled = 1;
}

void CPanDragger::Cancel(int& handled) {
    if (m_leftDrag || m_middleDrag) {
        ShowCursor(CCursorManager::GetInstance()->hand);
        handled = 1;
    } else {
        handled = 0;
    }
    m_leftDrag.reset();
    m_middleDrag.reset();
}
