// Saving a selected part of the drawing as a new drawing file (136): the selection is copied into a new
// drawing, written as DWG where the user chooses; the open drawing is not changed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edit/ops/EditOperation.h"

class CDDatabaseSplit : public CDEditOperation {
public:
    ODRX_DECLARE_MEMBERS(CDDatabaseSplit);
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure);
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;

    // The name the save dialog proposes for the open drawing: its file name without folder and extension.
    static std::wstring ProposedSplitName(const std::wstring& drawingPath);
    // Copies the entities into a new drawing written at path; answers how many were copied (0: no file).
    int WriteSplitDrawing(const std::wstring& path, const std::vector<OdDbObjectId>& ids);
    // The whole split with its report; the path comes from the save dialog unless a chooser is set.
    void SplitDrawing(const std::vector<OdDbObjectId>& ids);
    // Tests choose the output path themselves.
    std::function<std::wstring()> choosePath;

protected:
    TSelectionSetup SelectionSetup() const override;
    void OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) override;

private:
    std::wstring ChooseSplitOutputPath();
};
