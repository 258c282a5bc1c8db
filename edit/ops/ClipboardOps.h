// Drawing content through the clipboard: copy (134) and cut (135) put the selection on it as a
// drawing; paste (138) places the drawing another tool or program put there, or its text as one
// single-line text, where the user clicks.
#pragma once

#include <memory>
#include <string>

#include "edit/ops/EditOperation.h"

class CCopyEntityHelper;

class CDEntityCopyToCB : public CDEditOperation {
public:
    ODRX_DECLARE_MEMBERS(CDEntityCopyToCB);
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure);
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;

protected:
    TSelectionSetup SelectionSetup() const override;
    void OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) override;
    // The copy onto the clipboard with its hint; answers whether it succeeded.
    bool CopyToClipboard(const std::shared_ptr<CDSelectedEntities>& selection);
};

class CDEntityCut : public CDEntityCopyToCB {
public:
    ODRX_DECLARE_MEMBERS(CDEntityCut);
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;

protected:
    TSelectionSetup SelectionSetup() const override;
    void OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) override;
};

class CDEntityPaste : public CDEditOperation {
public:
    ODRX_DECLARE_MEMBERS(CDEntityPaste);
    static constexpr const wchar_t* kPreviewBlockName = L"QZCopyEntBlock";
    CDEntityPaste();
    ~CDEntityPaste() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    // True when something to place was found on the clipboard.
    bool Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override;
    int IsFinished() override { return m_finished; }
    int BlocksAutoBackup() override { return m_previewRef ? 1 : 0; }
    void Cancel(int& handled) override;

    const std::wstring& GetClipboardPath() const { return m_path; }
    bool PlacesText() const { return m_previewText != nullptr; }
    CCopyEntityHelper* GetHelper() const { return m_helper.get(); }

protected:
    TSelectionSetup SelectionSetup() const override { return {}; }
    // The drawing at m_path shown through a temporary reference named blockName, with its extents'
    // centre (or lower-left corner) following the cursor; false when it cannot be loaded.
    bool StartDrawing(const wchar_t* blockName, bool baseAtLowerLeft, const wchar_t* label, const wchar_t* prompt);
    // What the click does with the drawing at m_path.
    virtual void PlaceDrawing(const OdGePoint3d& base, const OdGePoint3d& target);
    void StartFrame(int toolId, std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure);

    std::wstring m_path;

private:
    bool StartText();
    void StartPlacement(const OdGePoint3d& base, OdDbEntityPtr preview, const wchar_t* label, const wchar_t* prompt);
    void Commit();
    void RemovePreviewBlock();
    void AddPastedText();

    int m_finished = 0;
    OdDbObjectId m_previewBlock;
    OdDbEntityPtr m_previewRef;
    OdDbEntityPtr m_previewText;
    std::unique_ptr<CCopyEntityHelper> m_helper;
};

// Inserts a drawing file as a block of its own, its lower-left corner where the user clicks (137).
class CDDatabaseInsert : public CDEntityPaste {
public:
    ODRX_DECLARE_MEMBERS(CDDatabaseInsert);
    static constexpr const wchar_t* kPreviewBlockName = L"QZDBInsertBlock";
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    // The file comes from the view's file browser unless given.
    bool Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure,
               std::wstring file = std::wstring());
    // A block name the drawing does not hold yet: "QZIBlk-" and a new GUID.
    static std::wstring MakeInsertBlockName(OdDbDatabase* db);
    bool InsertDrawingAt(const OdGePoint3d& base, const OdGePoint3d& target);

protected:
    void PlaceDrawing(const OdGePoint3d& base, const OdGePoint3d& target) override;
};

// Whether a clipboard record's path names an existing regular file (never a device, pipe or folder).
bool IsPastableDrawingFile(const std::wstring& path);

// Unloads and detaches a reference definition made only for a preview or a placement that did not
// happen; a kit error is logged and leaves the definition.
void RemoveTemporaryReferenceBlock(OdDbDatabase* db, const OdDbObjectId& block);

void RegisterClipboardOpClasses();
void UnregisterClipboardOpClasses();
