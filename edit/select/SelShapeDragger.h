// The select-shape tool of the find-entities window: it highlights only shapes of the accepted kinds
// (block references), hands the clicked one over in a result set that keeps it highlighted, and ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "edit/select/SelectedEntities.h"
#include "view/SnapManager.h"
#include "view/tools/QZDraggerBase.h"

using SelectedSetFn = std::function<void(std::shared_ptr<CDSelectedEntities>)>;

class CSelShapeDragger : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CSelShapeDragger);
    ~CSelShapeDragger() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    // Whether the view has a highlight manager (without one there is no result set).
    bool Start(std::shared_ptr<TQZDraggerDrawParam> param, SelectedSetFn callback, std::function<void()> onDone = {});

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return 0; }
    int IsFinished() override { return m_done; }
    void Cancel(int& handled) override;

    // Whether the kind mask takes this entity (0x20 block references, 0x01 lines, 0x02 polylines,
    // 0x04 arcs, 0x08 circles, 0x10 ellipses; derived classes count).
    static bool Accepts(std::int32_t mask, const OdDbEntity* entity);
    const std::shared_ptr<CDSelectedEntities>& GetResult() const { return m_result; }

private:
    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::int32_t m_mask = 32;
    SelectedSetFn m_callback;
    std::function<void()> m_onDone;
    std::shared_ptr<TPickedEntity> m_hover;
    std::shared_ptr<CDSelectedEntities> m_result;
    int m_done = 0;
};
