// Attaching another drawing as an external reference (162; 163 when the caller wants to hear of the
// end): the reference's definition is found again or attached, the view frames it, and one reference is
// added to the current space, placed and turned by the settings or, where they leave it open, by the
// user's clicks.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/db/DbEntity.h"
#include "kit/ge/GeExtents3d.h"
#include "view/tools/AddCadXRefParam.h"
#include "view/tools/QZDraggerBase.h"

class CCopyEntityHelper;
class CRotateEntityHelper;
class CMeasureNormalParamMge;

class CDDatabaseAddXRef : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CDDatabaseAddXRef);
    CDDatabaseAddXRef();
    ~CDDatabaseAddXRef() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    bool Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure,
               CadViewChangedFn viewChanged, std::shared_ptr<TQZAddCadXRefParam> settings,
               std::function<void()> onFinished);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_placement ? 1 : 0; }
    int IsFinished() override { return m_finished; }
    int BlocksAutoBackup() override { return m_pending ? 1 : 0; }
    void Cancel(int& handled) override;

    bool InPlacementStep() const { return m_placement != nullptr; }
    bool InRotationStep() const { return m_rotation != nullptr; }
    const OdDbEntityPtr& GetPendingReference() const { return m_pending; }
    const OdDbObjectId& GetDefinition() const { return m_definition; }

    // An existing reference definition for the settings' file and kind, tried under the block name and
    // "name_1" up to "name_9999" until a name is free; null when there is none.
    OdDbObjectId FindAttachedXRefBlock();
    // The block name for a new definition: the settings' name, else the first free "name_N".
    std::wstring MakeXRefBlockName();
    // The stored path as a full path: a relative one is taken from the open drawing's folder.
    std::wstring AbsolutePath(const std::wstring& stored);

private:
    bool StartSteps();
    void CenterViewOnReference(const OdGeExtents3d& extents, const OdGePoint3d& at);
    void ZoomToReference(const OdGeExtents3d& extents);
    void StartRotation(const OdGePoint3d& cursorWorld);
    bool AppendXRefReference();
    // A definition this tool attached goes again when no reference of it was added.
    void RemoveAttachedDefinition();
    void CommitClick();
    void ShowFailure();

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::shared_ptr<CMeasureNormalParamMge> m_measureParam;
    CadViewChangedFn m_viewChanged;
    std::shared_ptr<TQZAddCadXRefParam> m_settings;
    std::function<void()> m_onFinished;
    int m_finished = 0;
    OdDbEntityPtr m_pending;
    OdDbObjectId m_definition;
    bool m_attachedHere = false;
    std::unique_ptr<CCopyEntityHelper> m_placement;
    std::unique_ptr<CRotateEntityHelper> m_rotation;
};
