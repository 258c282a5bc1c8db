// The grip tool the modify tool runs beside its selection: it shows the grips of the selected
// entities (none once the selection reaches the grip object limit) and lets the user stretch them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "edit/grips/GripKernel.h"
#include "kit/runtime/OdString.h"

class CQZGripManager : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CQZGripManager);
    using PromptFn = std::function<void(int show, const OdString& text)>;
    static constexpr int kToolId = 1002;

    CQZGripManager() = default;
    ~CQZGripManager() override;

    // False (and no grips ever) when the view has no graphics device.
    bool Init(std::shared_ptr<TQZDraggerDrawParam> param, PromptFn prompt);
    void OnSelectionAdded(const std::vector<OdDbObjectId>& ids);
    void OnSelectionRemoved(const std::vector<OdDbObjectId>& ids);
    void RebuildGrips();
    void ClearGrips();

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_drag ? 1 : 0; }
    void Cancel(int& handled) override;

    CQZGripMgekernel* Kernel() const { return m_kernel.get(); }
    CQZGripDragMge* CurrentDrag() const { return m_drag.get(); }
    const std::vector<OdDbObjectId>& Selected() const { return m_selected; }

private:
    using KernelEvent = int (CQZGripMgekernel::*)(int, int, bool, std::shared_ptr<CQZGripDragMge>&);
    // The cursor's event to the kernel; a drag it hands back starts here.
    void OfferToKernel(KernelEvent event, int& handled);
    void CancelDrag();
    void DragStarted();
    bool CursorClient(int& x, int& y, bool& shift) const;
    OdGePoint3d SnappedPoint() const;

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    PromptFn m_prompt;
    std::vector<OdDbObjectId> m_selected;
    std::shared_ptr<CQZGripMgekernel> m_kernel;
    std::shared_ptr<CQZGripDragMge> m_drag;
};
using CQZGripManagerPtr = OdSmartPtr<CQZGripManager>;

// The grip drawables and the grip tool in the kit class registry.
void RegisterGripClasses();
void UnregisterGripClasses();
