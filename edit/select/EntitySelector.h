// The child tool through which an edit operation gathers the entities it works on. The operation
// feeds it its own mouse events; the selector hands every event to the kernel of the selection mode
// chosen over the view (free, single shape, layer, block) and reports through callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "edit/select/SelectedEntities.h"
#include "view/SelectModeTarget.h"
#include "view/SnapManager.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/RectFrame.h"
#include "view/tools/WindowPickContext.h"

using SelectedIdsFn = std::function<void(const std::vector<OdDbObjectId>&)>;
using SelectionFinishedFn = std::function<void(std::shared_ptr<CDSelectedEntities>)>;

// What the operation asks of its selector; its leading part is the operation's own draw record.
struct TDEntitySelectorParam : TQZDraggerDrawParam {
    // Which prompt the chooser shows: 0 select and finish, 1 select and clear, 2 delete, 3 copy, 4 cut,
    // 5 split.
    std::int32_t operationKind = 0;
    // Layers whose entities may be picked; empty: every layer.
    OdDbObjectIdArray layerFilter;
    SelectedIdsFn entitiesAdded;
    SelectedIdsFn entitiesRemoved;
    SelectionFinishedFn selectionFinished;
    std::int32_t saveMode = 0;             // a mode chosen in the chooser is written to the settings
    std::int32_t sizeAllOverSelected = 0;  // the size-all cursor over an entity already selected
    std::int32_t subEntityWindow = 0;
    std::int32_t crossingWindow = 0;       // windows take what they cross, not only what lies inside
    // The gathered entities are highlighted; 0 for a tool that acts on them the moment they come
    // (lighting a large window's entities only to take the light away again costs a pass over them).
    std::int32_t litSelection = 1;

    // A record whose leading part copies the operation's draw record.
    static std::shared_ptr<TDEntitySelectorParam> From(const TQZDraggerDrawParam& draw);
};

// The interface the owning operation and the chooser talk to.
class CDEntitySelectorBase : public ISelectModeTarget {};

class CDESelectorKernelBase;

class CDEntitySelector : public CQZDraggerBase, public CDEntitySelectorBase {
public:
    ODRX_DECLARE_MEMBERS(CDEntitySelector);
    CDEntitySelector() = default;
    ~CDEntitySelector() override;

    // Starts in the given mode; the chooser lists single shape and block only when offered.
    void Start(std::shared_ptr<TDEntitySelectorParam> param, std::int32_t startMode, std::int32_t offerSingle,
               std::int32_t offerBlock);

    int GetSelectMode() override;
    void SetSelectMode(int mode) override;

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void Cancel(int& handled) override;
    int IsBusy() override { return 1; }

    void ChangeCursor(HCURSOR cursor);
    // Lets go of the entity under the cursor (its light goes), for a tool that took the move itself.
    void DropHover();
    // The selection of the running kernel (empty before Start); clearing it calls no callback.
    std::shared_ptr<CDSelectedEntities> GetSelection() const;
    const std::shared_ptr<TDEntitySelectorParam>& GetSelectorParam() const { return m_selectorParam; }

private:
    void CreateKernel(std::int32_t mode, std::shared_ptr<CDSelectedEntities> existing);

    std::shared_ptr<TDEntitySelectorParam> m_selectorParam;
    std::int32_t m_offerSingle = 1;
    std::int32_t m_offerBlock = 1;
    std::shared_ptr<CDESelectorKernelBase> m_kernel;
};
using CDEntitySelectorPtr = OdSmartPtr<CDEntitySelector>;

// One selection mode's handling of the events.
class CDESelectorKernelBase {
public:
    CDESelectorKernelBase(std::shared_ptr<TDEntitySelectorParam> param, std::shared_ptr<CDSelectedEntities> selection,
                          std::function<void(HCURSOR)> cursorSetter);
    virtual ~CDESelectorKernelBase();
    virtual void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled);
    virtual void OnCancel(int& handled);

    const std::shared_ptr<CDSelectedEntities>& GetSelection() const { return m_selection; }
    void DropHover() { m_hovered.reset(); }

protected:
    // The one entity under the cursor, of any kind, on the filter's layers.
    std::shared_ptr<TPickedEntity> Pick() const;
    OdGePoint3d CursorWorld() const;
    void RefreshGrips() const;
    static bool ShiftDown();
    void AddList(const std::vector<OdDbObjectId>& ids);
    void RemoveList(const std::vector<OdDbObjectId>& ids);
    // The hover step shared by the kernels; cursorOverSelected: the cursor over a selected entity when
    // the size-all flag is clear.
    void HoverStep(int& handled, HCURSOR cursorOverSelected);
    // The ids a click on the hovered entity applies to (the entity and its mates of the mode).
    virtual std::vector<OdDbObjectId> Collect(const OdDbObjectId& picked) { return {picked}; }
    // The layer and block kernels' click: the collection is added, or with Shift removed.
    void ClickCollect(int& handled);

    std::shared_ptr<TDEntitySelectorParam> m_param;
    std::shared_ptr<CDSelectedEntities> m_selection;
    std::function<void(HCURSOR)> m_setCursor;
    std::shared_ptr<TPickedEntity> m_hovered;
};

class CDEKSingleSelector : public CDESelectorKernelBase {
public:
    using CDESelectorKernelBase::CDESelectorKernelBase;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
};

class CDEKLayerSelector : public CDESelectorKernelBase {
public:
    using CDESelectorKernelBase::CDESelectorKernelBase;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;

protected:
    std::vector<OdDbObjectId> Collect(const OdDbObjectId& picked) override;
};

class CDEKBlockSelector : public CDESelectorKernelBase {
public:
    using CDESelectorKernelBase::CDESelectorKernelBase;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;

protected:
    std::vector<OdDbObjectId> Collect(const OdDbObjectId& picked) override;
};

// A window being drawn (click, move, click), remembering whether Shift was down at its first click.
struct TASSWContext : TWindowPickContext {
    using TWindowPickContext::TWindowPickContext;
    std::int32_t startedWithShift = 0;
};

class CDEKAnySelector : public CDESelectorKernelBase {
public:
    using CDESelectorKernelBase::CDESelectorKernelBase;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnCancel(int& handled) override;

private:
    std::shared_ptr<TASSWContext> m_window;
};

// The cursors the selection tools show.
HCURSOR CrossCursor();
HCURSOR SelectCursor();
HCURSOR SizeAllCursor();
