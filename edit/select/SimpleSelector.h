// A stand-alone selection tool for a window that stays open (the measure statistics): a click toggles
// the entity under the cursor, a window adds (with Shift removes) what the requester finds in it, and
// the requester hears of every change at once. The right button or Esc ends it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit/select/SelectedEntities.h"
#include "view/SnapManager.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/WindowPickContext.h"

struct TDESimpleSelectorParam {
    std::wstring name;        // what is being selected, put into the prompt
    std::uint64_t pickMask = kPickTopEntity;
    OdDbObjectIdArray layerFilter;
    std::vector<OdDbObjectId> initialIds;
    // Sets the integer to 0 to refuse an entity under the cursor.
    std::function<void(const OdDbObjectId&, std::int32_t&)> acceptPick;
    std::function<void(const std::vector<OdDbObjectId>&)> entitiesAdded;
    std::function<void(const std::vector<OdDbObjectId>&)> entitiesRemoved;
    // Fills the ids the window holds (lower-left corner, upper-right corner, the view).
    std::function<void(const OdGePoint3d&, const OdGePoint3d&, OdGsViewPtr, std::vector<OdDbObjectId>&)>
        collectInWindow;
    std::function<void()> closed;
};

class CDESimpleSelector : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CDESimpleSelector);
    ~CDESimpleSelector() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<TDESimpleSelectorParam> request);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return (m_window || m_hover) ? 1 : 0; }
    void Cancel(int& handled) override;

    const std::shared_ptr<CDSelectedEntities>& GetSelection() const { return m_selection; }

private:
    struct TSSWContext : TWindowPickContext {
        using TWindowPickContext::TWindowPickContext;
        std::int32_t startedWithShift = 0;
    };
    void AddList(const std::vector<OdDbObjectId>& ids);
    void RemoveList(const std::vector<OdDbObjectId>& ids);

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::shared_ptr<TDESimpleSelectorParam> m_request;
    std::shared_ptr<CDSelectedEntities> m_selection;
    std::shared_ptr<TPickedEntity> m_hover;
    std::shared_ptr<TSSWContext> m_window;
};
