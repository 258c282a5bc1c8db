// The view's side of the frame window: the window opened over the main window for the drawing shown,
// and its request for a window rectangle, which the view serves with its own pick before it opens a new
// frame window with the same recognition manager (a recognition already run is not repeated).
#include <memory>

#include "app/DebugLog.h"
#include "app/ProductDef.h"
#include "kit/runtime/OdError.h"
#include "platform/win/WinUser.h"
#include "view/CadView.h"
#include "viewrect/ui/PVRMainFrame.h"

namespace {

std::wstring FrameWindowTitle() {
    std::shared_ptr<CProductDefBase> product = GetProductDef();
    return product ? product->GetProductName() : std::wstring();
}

bool IsFrameOutputKind(int kind) {
    return kind == vr_print || kind == vr_topdf || kind == vr_toimg;
}

}  // namespace

HWND CCadView::ViewRectOwner() {
    // The top-level window the view sits in: the viewer's main window.
    const HWND root = m_hWnd ? ::GetAncestor(m_hWnd, GA_ROOT) : nullptr;
    return root ? root : GetHostHwnd();
}

ViewRectWindowCallback CCadView::ViewRectAreaRequestCallback() {
    CCadView* self = this;
    const std::uint64_t serial = m_serial;
    // A view closed while its frame window was open is never reached through the window.
    return [self, serial](std::shared_ptr<CViewRectManager> manager, ViewRectOutputType kind) {
        if (IsLive(self, serial)) {
            self->OnViewRectAreaRequest(std::move(manager), kind);
        }
    };
}

void CCadView::FrameRecognitionCommand(int kind) {
    if (!IsRegistered(this) || !m_editor || !IsFrameOutputKind(kind)) {
        return;
    }
    FlushAndCancel();
    if (!m_database) {
        return;
    }
    const HWND owner = ViewRectOwner();
    const OdGeExtents3d extents = GetViewExtents();
    OdGsLayoutHelperPtr device(m_device ? m_device->GetLayoutDevice() : nullptr);
    try {
        CPVRMainFrame::ShowForDrawing(owner, FrameWindowTitle(), m_database, device, extents, GetFilePath(),
                                      ViewRectAreaRequestCallback(), static_cast<ViewRectOutputType>(kind));
    } catch (const OdError& e) {
        LogDebugLine(L"ViewRect: the frame window failed: %s", e.description().c_str());
    }
    if (owner && ::IsWindow(owner)) {
        ::SetFocus(owner);
    }
}

void CCadView::OnViewRectAreaRequest(std::shared_ptr<CViewRectManager> manager, ViewRectOutputType kind) {
    // Called from inside the closing frame window: the pick starts once that window has gone.
    PostToView([manager = std::move(manager), kind](CCadView* view) { view->StartViewRectAreaPick(manager, kind); });
}

void CCadView::StartViewRectAreaPick(std::shared_ptr<CViewRectManager> manager, ViewRectOutputType kind) {
    if (!m_editor) {
        return;
    }
    StartSelectWindowRect([this, manager = std::move(manager), kind](std::shared_ptr<TSelectedWindowRect> picked) {
        OnViewRectAreaPicked(manager, kind, std::move(picked));
    });
}

void CCadView::OnViewRectAreaPicked(std::shared_ptr<CViewRectManager> manager, ViewRectOutputType kind,
                                    std::shared_ptr<TSelectedWindowRect> picked) {
    // Not inside the pick tool that calls back.
    PostToView([manager = std::move(manager), kind, picked = std::move(picked)](CCadView* view) {
        view->ApplyViewRectArea(manager, kind, picked);
    });
}

void CCadView::ApplyViewRectArea(std::shared_ptr<CViewRectManager> manager, ViewRectOutputType kind,
                                 std::shared_ptr<TSelectedWindowRect> picked) {
    if (!IsRegistered(this)) {
        return;
    }
    if (m_editor) {
        FlushAndCancel();
        Redraw();
    }
    // A copy: the frame window keeps its rectangle while the pick's record belongs to the tool.
    std::shared_ptr<TSelectedWindowRect> rect = picked ? std::make_shared<TSelectedWindowRect>(*picked) : nullptr;
    ShowViewRectWindow(std::move(manager), std::move(rect), kind);
}

void CCadView::ShowViewRectWindow(std::shared_ptr<CViewRectManager> manager, std::shared_ptr<TSelectedWindowRect> rect,
                                  ViewRectOutputType kind) {
    const HWND owner = ViewRectOwner();
    try {
        CPVRMainFrame::ShowForWindowRect(owner, FrameWindowTitle(), std::move(manager), std::move(rect),
                                         ViewRectAreaRequestCallback(), kind);
    } catch (const OdError& e) {
        LogDebugLine(L"ViewRect: the frame window failed: %s", e.description().c_str());
    }
    if (owner && ::IsWindow(owner)) {
        ::SetFocus(owner);
    }
}
