// The view's frame recognition entry: the frames of the drawing are recognised on a kit thread and
// listed in the debug log, so recognition can be tried from the viewer before the frame window exists.
#include <atomic>
#include <exception>
#include <memory>

#include "app/DebugLog.h"
#include "kit/db/DbDatabase.h"
#include "kit/runtime/OdError.h"
#include "kithost/ODAThreadHelper.h"
#include "platform/core/CodePage.h"
#include "view/CadView.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"

void CCadView::FrameRecognitionCommand(int kind) {
    OdDbDatabasePtr db = GetDatabase();
    if (!db) {
        return;
    }
    OdGeExtents3d extents;
    if (!db->computeExtents(extents, !db->getTILEMODE())) {
        extents = OdGeExtents3d(OdGePoint3d::kOrigin, OdGePoint3d::kOrigin);
    }
    auto kernel = std::make_shared<CViewRectDiscernKernel>(db, extents);
    LogDebugLine(L"ViewRect: recognition started (%d)", kind);
    // The kernel holds its drawing for as long as the work runs; nothing of the view is touched there.
    CODAThreadHelper::Create(
        [kernel] {
            try {
                std::atomic<int> cancel{0};
                if (!kernel->DiscernGlobal(&cancel)) {
                    LogDebugLine(L"ViewRect: the drawing has no layout to recognise");
                    return;
                }
                for (unsigned i = 0; i < kernel->GetViewRectCount(); ++i) {
                    const auto frame = kernel->GetViewRectInfo(i);
                    LogDebugLine(L"ViewRect: frame %d: (%.3f, %.3f)-(%.3f, %.3f)", int(i) + 1, frame->minPoint.x,
                                 frame->minPoint.y, frame->maxPoint.x, frame->maxPoint.y);
                }
                LogDebugLine(L"ViewRect: %d frames", int(kernel->GetViewRectCount()));
            } catch (const OdError& e) {
                LogDebugLine(L"ViewRect: recognition failed: %s", e.description().c_str());
            } catch (const std::exception& e) {
                LogDebugLine(L"ViewRect: recognition failed: %s", np::WideFromUtf8(e.what()).c_str());
            }
        },
        0);
}
