/*
 * Turns two left clicks into a pair of corners and hands them to the callback given at the start.
 * A context object exists just between the two clicks: its constructor puts up the rectangle and
 * the second prompt, and its destructor takes the rectangle down and restores the first prompt, so
 * dropping the context is the whole clean-up. Mouse moves update the second corner, and the second
 * click delivers both.
 */
#include "view/tools/SelWindowRectDragger.h"

#include <atomic>

#include "view/CursorManager.h"
#include "view/SnapManager.h"
#include "view/ViewInteractivityMode.h"
#include "view/tools/ToolPrompt.h"

ODRX_CONS_DEFINE_MEMBERS(CSelWindowRectDragger, CQZDraggerBase)

namespace {

std::uint64_t NextSerialNumber() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

}  // namespace

CSelWindowRectDragger::TSWRContext::TSWRContext(CSelWindowRectDragger& owner, const OdGePoint3d& p)
    : tool(owner), first(p), second(p) {
    interactivity = std::make_unique<CViewInteractivityMode>(OdRxVariantValue(true), OdRxVariantValue(3.0),
                                                             tool.GetHelperView());
    snapManager = tool.m_snapManager;
    tool.ShowToolPrompt(kSelWindowRectSecondPrompt);
    rect = odrxCreateObjectAs<CRectFrame>(L"CRectFrame");
    rect->Init(tool.m_helperView, tool.m_model, p);
}

CSelWindowRectDragger::TSWRContext::~TSWRContext() {
    if (rect) {
        rect->Detach();
        rect.release();
    }
    tool.ShowToolPrompt(kSelWindowRectFirstPrompt);
    snapManager.release();
    interactivity.reset();
}

CSelWindowRectDragger::CSelWindowRectDragger() : m_serial(NextSerialNumber()) {}

CSelWindowRectDragger::~CSelWindowRectDragger() {
    // The context's destructor calls back into this tool, so it runs while the tool is still
    // whole.
    m_context.reset();
}

std::uint64_t CSelWindowRectDragger::Start(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model,
                                           IQZSnapManagerPtr snapManager, SelectWindowRectCallback callback) {
    StartPick(170, view, helperView, model, snapManager, std::move(callback), kSelWindowRectFirstPrompt,
              CCursorManager::GetInstance()->zoomWindow);
    return m_serial;
}

bool CSelWindowRectDragger::StartFromEditor(const TQZDraggerStartArgs& args) {
    const auto& p = args.param;
    Start(p ? p->view : OdGsViewPtr(), p ? p->helperView : OdGsViewPtr(), p ? p->model : OdGsModelPtr(),
          p ? p->snapManager : IQZSnapManagerPtr(), args.windowRectCallback);
    return true;
}

void CSelWindowRectDragger::OnMouseMove(UINT, WPARAM, LPARAM lParam, int& handled) {
    // Before the first click the move is left unhandled.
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

void CSelWindowRectDragger::OnLButtonDown(UINT, WPARAM, LPARAM lParam, int& handled) {
    handled = 1;
    if (!m_context) {
        m_context = std::make_shared<TSWRContext>(*this, CursorPoint(lParam));
        return;
    }
    // The second corner is where the last delivered move left the rectangle, not the click.
    auto result = std::make_shared<TSelectedWindowRect>();
    // The corners are copied out before the context that holds them goes. Delivery comes last,
    // because the receiver may end this tool.
    result->first = m_context->first;
    result->second = m_context->second;
    m_context.reset();
    Deliver(result);
}

void CSelWindowRectDragger::Cancel(int& handled) {
    // Cancelling drops just the rectangle and the pick waits for a first corner again; 0 tells the
    // caller there was nothing to drop.
    handled = m_context ? 1 : 0;
    m_context.reset();
}

void CSelWindowRectDragger::RebindViews(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model) {
    // The context was built on the old helper view, so it goes before the views are exchanged.
    m_context.reset();
    Rebind(view, helperView, model);
}
