// What the edit operations of the drawing view share: the start, the child selector that gathers the
// entities, the forwarding of events to it, the popups of the point and value steps, the snap
// contexts, the hint bar, and the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edit/input/DrawParamInputWnd.h"
#include "edit/input/InputHelpers.h"
#include "edit/select/EntitySelector.h"
#include "ui/core/XPtr.h"
#include "view/tools/QZDraggerBase.h"

class CMeasureNormalParamMge;

// The input helper of one point or value step: its window beside the cursor, and the band and the
// copies of the selection it shows. The window follows the cursor even while it cannot be shown (the
// cursor outside the view), so its value is the cursor's.
class CEditStepPopup {
public:
    explicit CEditStepPopup(std::unique_ptr<CInputHelperBase> helper);
    ~CEditStepPopup();
    CEditStepPopup(const CEditStepPopup&) = delete;
    CEditStepPopup& operator=(const CEditStepPopup&) = delete;

    void Follow(POINT screen, const OdGePoint3d& point);
    // Takes what is being typed and answers the step's point (typed values, else the cursor's).
    OdGePoint3d Accept();
    void HideWhenCursorLeaves();
    CDrawParamInputWndBase* Wnd() const { return m_helper ? m_helper->GetPopup() : nullptr; }
    template <class T>
    T* As() const {
        return dynamic_cast<T*>(Wnd());
    }
    template <class H>
    H* HelperAs() const {
        return dynamic_cast<H*>(m_helper.get());
    }

private:
    std::unique_ptr<CInputHelperBase> m_helper;
};

class CDEditOperation : public CQZDraggerBase {
public:
    ~CDEditOperation() override;

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override;
    void Cancel(int& handled) override;
    HCURSOR GetCursor() override;

    const CDEntitySelectorPtr& GetSelector() const { return m_selector; }
    std::int32_t GetSelectionMode() const { return m_selectMode; }
    // The popup of the running point or value step, null in the selection step.
    CEditStepPopup* GetStepPopup() const { return m_popup.get(); }

protected:
    struct TSelectionSetup {
        std::int32_t kind = 0;
        std::int32_t saveMode = 1;
        std::int32_t offerSingle = 1;
        std::int32_t offerBlock = 1;
        std::int32_t crossing = 0;
        bool wantsFinished = true;  // else the entities-added callback
        bool litSelection = true;   // the gathered entities are highlighted
    };

    // The common start: the base, the hidden measure layers shown for the tools limited to them, no
    // snapping while selecting, the cross cursor, then the first selection step.
    void StartOperation(int toolId, std::shared_ptr<TQZDraggerDrawParam> param,
                        std::shared_ptr<CMeasureNormalParamMge> measure, std::int32_t initialMode,
                        std::vector<OdDbObjectId> layerFilter = {});
    void StartSelection();
    virtual TSelectionSetup SelectionSetup() const = 0;
    virtual void OnEntitiesSelected(std::shared_ptr<CDSelectedEntities>) {}
    virtual void OnEntitiesAdded(const std::vector<OdDbObjectId>&) {}

    // The later steps: the popup follows the cursor; a click or Enter commits the step; the right
    // button or Cancel goes back to a fresh selection. The operation says what each step does.
    virtual void OnStepCommit() {}
    virtual void OnStepMouseMove();
    // Back to selecting, nothing changed.
    virtual void CancelStep();
    bool InLaterStep() const { return !m_selector && m_inStep; }

    // The selection step is over: the selector's mode is kept for the next cycle and it goes.
    void EndSelection();
    void PushActiveSnap();
    void PushInactiveSnap();
    void ShowHint(const std::wstring& text);
    void HideHint();
    void FocusView();
    POINT CursorScreen() const;
    OdGePoint3d SnapPoint() const;
    OdDbDatabase* Database() const { return m_drawParam ? m_drawParam->database.get() : nullptr; }
    void NotifyChanged(const std::vector<OdDbObjectId>& ids);
    // Starts a point or value step with its helper (made at the cursor, its window shown there).
    void OpenStep(std::unique_ptr<CInputHelperBase> helper);
    // The selected ids as the helpers share them.
    std::shared_ptr<std::vector<OdDbObjectId>> SelectedIds() const;
    void CloseStep();

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::shared_ptr<CMeasureNormalParamMge> m_measureParam;
    std::int32_t m_selectMode = 0;
    CDEntitySelectorPtr m_selector;
    std::vector<OdDbObjectId> m_layerFilter;
    std::unique_ptr<CEditStepPopup> m_popup;
    bool m_inStep = false;
    // The selection the later steps work on.
    std::shared_ptr<CDSelectedEntities> m_selection;
};

// Moves the selection from a base point to a target point (130; 131 only markups).
class CDEntityMove : public CDEditOperation {
public:
    ODRX_DECLARE_MEMBERS(CDEntityMove);
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(int toolId, std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure,
               std::vector<OdDbObjectId> layerFilter);
    bool InTargetStep() const { return m_targetStep; }
    const OdGePoint3d& GetBasePoint() const { return m_base; }

protected:
    TSelectionSetup SelectionSetup() const override;
    void OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) override;
    void OnStepCommit() override;
    void CancelStep() override;

private:
    void EnterTargetStep(const OdGePoint3d& base);
    bool m_targetStep = false;
    OdGePoint3d m_base;
};

// Puts the selection on the clipboard, then places translated copies wherever the user clicks (133).
class CDEntityCopy : public CDEditOperation {
public:
    ODRX_DECLARE_MEMBERS(CDEntityCopy);
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure);
    const OdGePoint3d& GetBasePoint() const { return m_base; }

protected:
    TSelectionSetup SelectionSetup() const override;
    void OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) override;
    void OnStepCommit() override;
    void CancelStep() override;

private:
    OdGePoint3d m_base;
    bool m_snapOff = false;
};

// Erases every entity as soon as it is picked or window-selected (132).
class CDEntityDelete : public CDEditOperation {
public:
    ODRX_DECLARE_MEMBERS(CDEntityDelete);
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure);
    void OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) override { handled = 0; }

protected:
    TSelectionSetup SelectionSetup() const override;
    void OnEntitiesAdded(const std::vector<OdDbObjectId>& ids) override;
};

// The three one-transform tools: a point step (base point, or the mirror line's first point), then a
// value step (ratio, angle, second point), then the commit.
class CDEntityTransformOp : public CDEditOperation {
public:
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    bool InValueStep() const { return m_valueStep; }
    const OdGePoint3d& GetBasePoint() const { return m_base; }

protected:
    TSelectionSetup SelectionSetup() const override;
    void OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) override;
    void OnStepCommit() override;
    void CancelStep() override;
    // Scale takes its ratio without snapping; rotate and mirror snap in both later steps.
    virtual bool SnapsInValueStep() const { return true; }
    virtual const wchar_t* PointLabel() const { return L"指定基点:"; }
    virtual const wchar_t* PointPrompt() const = 0;
    virtual void EnterValueStep() = 0;
    // The commit of the value step; the selected ids are copied out already.
    virtual void Commit(const std::vector<OdDbObjectId>& ids) = 0;

    bool m_valueStep = false;
    OdGePoint3d m_base;
};

class CDEntityScale : public CDEntityTransformOp {
public:
    ODRX_DECLARE_MEMBERS(CDEntityScale);

protected:
    bool SnapsInValueStep() const override { return false; }
    const wchar_t* PointPrompt() const override;
    void EnterValueStep() override;
    void Commit(const std::vector<OdDbObjectId>& ids) override;
};

class CDEntityRotate : public CDEntityTransformOp {
public:
    ODRX_DECLARE_MEMBERS(CDEntityRotate);

protected:
    const wchar_t* PointPrompt() const override;
    void EnterValueStep() override;
    void Commit(const std::vector<OdDbObjectId>& ids) override;
};

class CDEntityMirror : public CDEntityTransformOp {
public:
    ODRX_DECLARE_MEMBERS(CDEntityMirror);

protected:
    const wchar_t* PointLabel() const override { return L"镜像线第一点:"; }
    const wchar_t* PointPrompt() const override;
    void EnterValueStep() override;
    void Commit(const std::vector<OdDbObjectId>& ids) override;
};

// The registration of the operations' kit classes, in their fixed order.
void RegisterEditOperationClasses();
void UnregisterEditOperationClasses();
