// The zoom-window tool: two left clicks pick a rectangle, shown as a rubber rectangle between them,
// and the view zooms to it. It stays active for the next window until Esc or the right button.
#pragma once

#include <memory>

#include "view/tools/QZDraggerBase.h"
#include "view/tools/RectFrame.h"

class CViewInteractivityMode;

class CZoomWindowDragger : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CZoomWindowDragger);
    CZoomWindowDragger() = default;
    ~CZoomWindowDragger() override;

    void Start(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model, IQZSnapManagerPtr snapManager,
               CadViewChangedFn viewChanged);
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_context ? 1 : 0; }
    void Cancel(int& handled) override;

    // Another viewport became active: a rectangle under way is dropped and the tool works there.
    void RebindViews(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model);
    // Zooms the view to the rectangle c1..c2 (world); nothing happens for a rectangle without width or
    // height on screen.
    void ZoomWindow(const OdGePoint3d& c1, const OdGePoint3d& c2, OdGsView* view);

    // Waiting for the second corner: the corners, the rubber rectangle and the interactivity mode.
    struct TZWContext {
        TZWContext(CZoomWindowDragger& tool, const OdGePoint3d& first);
        ~TZWContext();
        CZoomWindowDragger& tool;
        std::unique_ptr<CViewInteractivityMode> interactivity;
        IQZSnapManagerPtr snapManager;
        OdGePoint3d first;
        OdGePoint3d second;
        CRectFramePtr rect;
    };
    const TZWContext* Context() const { return m_context.get(); }

private:
    void Prompt(const wchar_t* text);

    OdGsModelPtr m_model;
    CadViewChangedFn m_viewChanged;
    std::shared_ptr<TZWContext> m_context;
};
using CZoomWindowDraggerPtr = OdSmartPtr<CZoomWindowDragger>;

inline constexpr const wchar_t* kZoomWindowFirstPrompt = L"点击左键指定第一个角点，ESC或右键退出";
inline constexpr const wchar_t* kZoomWindowSecondPrompt = L"点击左键指定另一个对角点，ESC或右键退出";
