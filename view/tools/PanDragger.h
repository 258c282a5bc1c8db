// The pan tool: the world point grabbed when a button goes down stays under the cursor while the
// mouse moves. It is the editor's default tool, and the editor starts a second, temporary one for
// the middle button over whatever tool is active.
#pragma once

#include <memory>

#include "view/tools/QZDraggerBase.h"

class CViewInteractivityMode;

class CPanDragger : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CPanDragger);
    CPanDragger() = default;
    ~CPanDragger() override;

    // setCursor 1: the pan tool chosen as a tool (it shows the hand); 0: the temporary middle pan.
    void Start(OdDbDatabasePtr database, OdGsViewPtr view, OdGsViewPtr helperView,
               IQZSnapManagerPtr snapManager, int setCursor, CadViewChangedFn viewChanged);
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnMButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnMButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return (m_leftDrag || m_middleDrag) ? 1 : 0; }
    void Cancel(int& handled) override;

    // One drag: the grabbed offset, the camera position after the last step, the interactivity mode
    // and the mouse capture, which end with the last button that holds the context.
    struct TPanContext {
        TPanContext(CPanDragger& tool, const OdGePoint3d& grabbed);
        ~TPanContext();
        std::unique_ptr<CViewInteractivityMode> interactivity;
        OdGeVector3d offset;
        OdGePoint3d position;
        IQZSnapManagerPtr snapManager;
        ICadViewWndBase* viewWnd = nullptr;
    };

private:
    OdDbDatabasePtr m_database;
    int m_setCursor = 0;
    CadViewChangedFn m_viewChanged;
    std::shared_ptr<TPanContext> m_leftDrag;
    std::shared_ptr<TPanContext> m_middleDrag;
};
using CPanDraggerPtr = OdSmartPtr<CPanDragger>;
