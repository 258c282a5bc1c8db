/*
 * Picks a line segment with two clicks and passes it to a callback. The first click creates
 * m_context, which holds both ends, the visible line and the end prompt; mouse moves update its
 * end, and the second click turns it into the result. Whether m_context exists is therefore the
 * tool's whole step state, and dropping it undoes the step. The callback is taken out of its
 * member before it is called, so a receiver hears either one segment or one empty result.
 */
#include "view/tools/ProportionLineDragger.h"

#include <cmath>

#include "view/CadViewWndBase.h"
#include "view/CursorManager.h"
#include "view/SnapManager.h"
#include "view/ViewInteractivityMode.h"
#include "view/tools/ToolPrompt.h"

ODRX_CONS_DEFINE_MEMBERS(CProportionLineDragger, CQZDraggerBase)

CProportionLineDragger::TPLContext::TPLContext(CProportionLineDragger& owner, const OdGePoint3d& p)
    : tool(owner), start(p), end(p) {
    interactivity = std::make_unique<CViewInteractivityMode>(OdRxVariantValue(true), OdRxVariantValue(3.0),
                                                             tool.GetHelperView());
    snapManager = tool.m_snapManager;
    ::ShowToolPrompt(tool.ViewWnd(), kProportionLineEndPrompt);
    line = odrxCreateObjectAs<CProportionLine>(L"CProportionLine");
    line->Init(tool.m_helperView, tool.m_model, snapManager, p);
}

// Runs on each way out of the step: the second click, Cancel, RebindViews and the tool's own end.
// It puts the start prompt back, so code that wants no prompt must hide it afterwards.
CProportionLineDragger::TPLContext::~TPLContext() {
    if (line) {
        line->EraseFromView();
        line.release();
    }
    ::ShowToolPrompt(tool.ViewWnd(), kProportionLineStartPrompt);
    snapManager.release();
    interactivity.reset();
}

CProportionLineDragger::~CProportionLineDragger() {
    // The context goes first because its destructor still reaches the window through
    // m_snapManager.
    m_context.reset();
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
    }
    ICadViewWndBase* wnd = ViewWnd();
    ::HideToolPrompt(wnd);
    if (wnd) {
        wnd->ClipCursorToView(false);
    }
    if (ProportionLineCallback callback = std::move(m_callback)) {
        m_callback = nullptr;
        callback(nullptr);
    }
    m_model.release();
}

void CProportionLineDragger::Start(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model,
                                   IQZSnapManagerPtr snapManager, ProportionLineCallback callback) {
    // Init comes first: ViewWnd() answers null until m_snapManager is set, and the prompt, cursor
    // and clipping below all need the window.
    Init(101, view, helperView, snapManager);
    m_model = model;
    m_callback = std::move(callback);
    ::ShowToolPrompt(ViewWnd(), kProportionLineStartPrompt);
    ShowCursor(CCursorManager::GetInstance()->cross);
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->ClipCursorToView(true);
    }
    if (m_snapManager) {
        const TSnapSettings settings;
        m_snapManager->PushSnapContext(this, m_view, m_helperView, m_model, &settings);
    }
}

bool CProportionLineDragger::StartFromEditor(const TQZDraggerStartArgs& args) {
    const auto& p = args.param;
    Start(p ? p->view : OdGsViewPtr(), p ? p->helperView : OdGsViewPtr(), p ? p->model : OdGsModelPtr(),
          p ? p->snapManager : IQZSnapManagerPtr(), args.lineCallback);
    return true;
}

void CProportionLineDragger::OnMouseMove(UINT, WPARAM, LPARAM lParam, int& handled) {
    if (!m_context) {
        return;
    }
    OdGePoint3d p = CursorPoint(lParam);
    bool aligned = false;
    if (m_view) {
        // On the start's screen row, else its column, within 5 pixels; the row is tried first.
        const OdGeMatrix3d toDevice = m_view->worldToDeviceMatrix();
        OdGePoint3d pd = p;
        OdGePoint3d sd = m_context->start;
        pd.transformBy(toDevice);
        sd.transformBy(toDevice);
        // With the start at pixel (400, 300), a cursor at (520, 304) moves to (520, 300) and one
        // at (403, 350) to (400, 350). At (403, 302) both tests would hold, and the row gives
        // (403, 300).
        if (std::fabs(pd.y - sd.y) <= 5) {
            pd.y = sd.y;
            aligned = true;
        } else if (std::fabs(pd.x - sd.x) <= 5) {
            pd.x = sd.x;
            aligned = true;
        }
        if (aligned) {
            pd.transformBy(toDevice.inverse());
            p = pd;
        }
    }
    m_context->end = p;
    if (m_context->line) {
        m_context->line->SetExtension(aligned ? 1 : 0);
        m_context->line->SetEndPoint(p);
        m_context->line->Refresh();
    }
    RefreshBackgroundGrid();
    handled = 1;
}

void CProportionLineDragger::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (!m_context) {
        m_context = std::make_shared<TPLContext>(*this, CursorPoint(lParam));
        return;
    }
    // The end is the aligned point of the last move; the click point itself is not read.
    auto segment = std::make_shared<OdGeLineSeg3d>(m_context->start, m_context->end);
    m_context.reset();
    ::HideToolPrompt(ViewWnd());
    // The member is emptied before the call: the receiver may release the tool, whose destructor
    // would otherwise report an empty result as well. The reference in keep holds the tool until
    // the callback returns, and no member is touched after that.
    if (ProportionLineCallback callback = std::move(m_callback)) {
        m_callback = nullptr;
        CQZDraggerBasePtr keep(this);
        callback(segment);
    }
}

void CProportionLineDragger::Cancel(int& handled) {
    // Read before the reset, which would make it 0 every time. The callback stays, so the user can
    // pick a new start point.
    handled = m_context ? 1 : 0;
    m_context.reset();
}

void CProportionLineDragger::RebindViews(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model) {
    m_context.reset();
    m_view = view;
    m_helperView = helperView;
    m_model = model;
}
