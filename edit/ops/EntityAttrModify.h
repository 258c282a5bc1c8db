// The modify tool (114; 115 only measure markups): one selection that lives as long as the tool,
// tied to the grips of the selected entities, to the properties panel that shows and edits what is
// selected, and to a drag that moves the whole selection when the user presses on an entity already
// selected and drags it. The right button clears the selection instead of ending the tool.
#pragma once

#include <memory>
#include <vector>

#include "edit/grips/GripManager.h"
#include "edit/select/EntitySelector.h"
#include "view/CadViewWndBase.h"
#include "view/EntityAttrHooks.h"
#include "view/tools/QZDraggerBase.h"

class CCoordinateOffsetCalcHelper;

class CDEntityAttrModify : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CDEntityAttrModify);
    CDEntityAttrModify() = default;
    ~CDEntityAttrModify() override;

    // The press on a selected entity, kept until the cursor moves or the button goes up.
    struct TMoveEntitiesParam {
        POINT cursor{};
        OdGePoint3d pressPoint;
        std::shared_ptr<CDSelectedEntities> selection;
    };

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    // False when the view has no graphics device (no grips can be shown).
    bool Start(int toolId, std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure,
               std::vector<OdDbObjectId> layerFilter);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override;
    int BlocksAutoBackup() override;
    HCURSOR GetCursor() override;
    void Cancel(int& handled) override;

    CQZGripManager* GetGripManager() const { return m_grips.get(); }
    const CDEntitySelectorPtr& GetSelector() const { return m_selector; }
    bool IsDragArmed() const { return m_armed != nullptr; }
    bool IsDragging() const { return m_dragHelper != nullptr; }
    // The properties of the selection (null before the first selection or without the panel's
    // manager) and the panel showing them (null while none is open).
    const std::shared_ptr<IEntityAttrMge>& GetAttrMge() const { return m_attrMge; }
    CXFrame* GetAttrPanel() const { return m_attrPanel.p; }

private:
    void OnEntitiesAdded(const std::vector<OdDbObjectId>& ids);
    void OnEntitiesRemoved(const std::vector<OdDbObjectId>& ids);
    void OnGripDragChanged(int started, const OdString& text);
    void HideChooser();
    void ShowChooser();
    void StartDragMove();
    void CommitDragMove();
    void EndDragHelper();
    void OpenAttrPanel();
    void CloseAttrPanel();

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::shared_ptr<CMeasureNormalParamMge> m_measureParam;
    std::vector<OdDbObjectId> m_layerFilter;
    CDEntitySelectorPtr m_selector;
    CQZGripManagerPtr m_grips;
    std::unique_ptr<TMoveEntitiesParam> m_armed;
    std::unique_ptr<CCoordinateOffsetCalcHelper> m_dragHelper;
    OdGePoint3d m_dragBase;
    bool m_panelLogged = false;
    std::shared_ptr<IEntityAttrMge> m_attrMge;
    CadSideWindowPtr m_attrPanel;
};
