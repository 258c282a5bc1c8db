/*
 * Runs the grips of the current selection: selection changes fill or empty a grip kernel, and
 * mouse events go either to that kernel or, once it has handed back a drag, to the drag. A drag
 * lives in m_drag from the kernel's answer until a left click commits it or CancelDrag drops it,
 * and the snap context and the prompt are opened and closed with it. Changes to the selection
 * cancel a running drag first. Without a graphics device there is no kernel, and no grips are
 * shown.
 */
#include "edit/grips/GripManager.h"

#include <algorithm>

#include "platform/win/WinUser.h"
#include "view/CadViewWndBase.h"
#include "view/SnapManager.h"

ODRX_CONS_DEFINE_MEMBERS(CQZGripManager, CQZDraggerBase)

namespace {
const wchar_t kDragPrompt[] = L"点击左键指定拉伸点，右键取消，ESC退出";
}

// The drag is cancelled before the kernel goes, because it holds a plain pointer to that kernel.
CQZGripManager::~CQZGripManager() {
    CancelDrag();
    if (m_kernel) {
        m_kernel->ClearAll();
    }
    m_kernel.reset();
}

bool CQZGripManager::Init(std::shared_ptr<TQZDraggerDrawParam> param, PromptFn prompt) {
    InitWithParam(kToolId, param);
    m_drawParam = std::move(param);
    m_prompt = std::move(prompt);
    ICadViewWndBase* wnd = ViewWnd();
    OdGsDevicePtr device = wnd ? wnd->GetGsDevice() : OdGsDevicePtr();
    if (device) {
        m_kernel = std::make_shared<CQZGripMgekernel>(m_drawParam, device);
    }
    return m_kernel != nullptr;
}

void CQZGripManager::OnSelectionAdded(const std::vector<OdDbObjectId>& ids) {
    if (!m_kernel) {
        return;
    }
    CancelDrag();
    // The list grows even past the limit, when no grips are shown, so that OnSelectionRemoved can
    // build them again. With the limit at 100, the 100th entity clears the grips of the other 99.
    m_selected.insert(m_selected.end(), ids.begin(), ids.end());
    if (int(m_selected.size()) >= m_kernel->ObjectLimit()) {
        m_kernel->ClearAll();
        return;
    }
    for (const auto& id : ids) {
        m_kernel->AddEntity(id);
    }
    m_kernel->UpdateGripDisplay();
}

void CQZGripManager::OnSelectionRemoved(const std::vector<OdDbObjectId>& ids) {
    if (!m_kernel) {
        return;
    }
    for (const auto& id : ids) {
        CancelDrag();
        auto it = std::find(m_selected.begin(), m_selected.end(), id);
        if (it == m_selected.end()) {
            continue;
        }
        m_selected.erase(it);
        // A kernel with no entities while ids are still selected means the limit had been reached.
        // Going from 100 to 99 ids then adds all 99 back; going from 101 to 100 adds none.
        if (m_kernel->HasEntities()) {
            m_kernel->RemoveEntity(id);
            m_kernel->UpdateGripDisplay();
        } else if (!m_selected.empty() && int(m_selected.size()) < m_kernel->ObjectLimit()) {
            for (const auto& rest : m_selected) {
                m_kernel->AddEntity(rest);
            }
            m_kernel->UpdateGripDisplay();
        }
    }
}

void CQZGripManager::RebuildGrips() {
    CancelDrag();
    if (m_kernel && m_kernel->HasEntities()) {
        m_kernel->RebuildAll();
        m_kernel->UpdateGripDisplay();
    }
}

void CQZGripManager::ClearGrips() {
    CancelDrag();
    if (!m_selected.empty()) {
        m_selected.clear();
        if (m_kernel) {
            m_kernel->ClearAll();
        }
    }
}

bool CQZGripManager::CursorClient(int& x, int& y, bool& shift) const {
    ICadViewWndBase* wnd = ViewWnd();
    if (!wnd) {
        return false;
    }
    const POINT p = wnd->GetCursorClientPos();
    x = p.x;
    y = p.y;
    shift = (::GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    return true;
}

OdGePoint3d CQZGripManager::SnappedPoint() const {
    if (!m_snapManager) {
        return OdGePoint3d();
    }
    std::int32_t kind = 0;
    return m_snapManager->GetSnapPoint(m_view, &kind);
}

void CQZGripManager::DragStarted() {
    if (m_snapManager) {
        const TSnapSettings settings{1, 0, 1, 0};
        m_snapManager->PushSnapContext(this, m_view, m_helperView,
                                       m_drawParam ? m_drawParam->model : OdGsModelPtr(), &settings);
    }
    if (m_prompt) {
        m_prompt(1, OdString(kDragPrompt));
    }
}

void CQZGripManager::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_drag) {
        m_drag->Drag(SnappedPoint());
        handled = 1;
        return;
    }
    OfferToKernel(&CQZGripMgekernel::OnMouseMove, handled);
}

void CQZGripManager::OfferToKernel(KernelEvent event, int& handled) {
    int x = 0, y = 0;
    bool shift = false;
    if (!m_kernel || !CursorClient(x, y, shift)) {
        return;
    }
    // m_drag is passed by reference, so the kernel starts a drag by filling it; handled then
    // becomes 1 whatever the kernel returned.
    handled = (m_kernel.get()->*event)(x, y, shift, m_drag);
    if (m_drag) {
        handled = 1;
        DragStarted();
    }
}

void CQZGripManager::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (m_drag) {
        const OdGePoint3d p = SnappedPoint();
        // m_drag is emptied before the commit, so a call that comes back into CancelDrag meanwhile
        // finds nothing to cancel. The point was taken earlier, while the snap context was still
        // pushed.
        auto drag = std::move(m_drag);
        drag->Commit(p);
        if (m_snapManager) {
            m_snapManager->PopSnapContext(this);
        }
        if (m_prompt) {
            m_prompt(0, OdString());
        }
        handled = 1;
        return;
    }
    OfferToKernel(&CQZGripMgekernel::OnLButtonDown, handled);
}

void CQZGripManager::CancelDrag() {
    if (!m_drag) {
        return;
    }
    auto drag = std::move(m_drag);
    drag->Cancel();
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
    }
    if (m_prompt) {
        m_prompt(0, OdString());
    }
}

void CQZGripManager::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (m_drag) {
        CancelDrag();
        handled = 1;
    }
}

void CQZGripManager::Cancel(int& handled) {
    if (m_drag) {
        CancelDrag();
        handled = 1;
    }
    // Clearing the selection does not set handled, so with no drag running the caller still sees
    // the event as untouched.
    if (!m_selected.empty()) {
        m_selected.clear();
        if (m_kernel) {
            m_kernel->ClearAll();
        }
    }
}

void RegisterGripClasses() {
    CQZGripData::rxInit();
    CQZGripDrag::rxInit();
    CQZGripManager::rxInit();
}

void UnregisterGripClasses() {
    // The classes leave in the reverse order of their registration.
    CQZGripManager::rxUninit();
    CQZGripDrag::rxUninit();
    CQZGripData::rxUninit();
}
