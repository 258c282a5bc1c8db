// The rotate-view tool: the user draws a line that is to become horizontal (start, end), then clicks
// on the side that is to be up. It opens the view's rotation window with the same rotation engine, so
// the window's buttons and turntable turn the view while the tool runs, and closes it when it ends.
#pragma once

#include <memory>

#include "view/CadViewWndBase.h"
#include "view/tools/GuideLines.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/RotateViewImpl.h"

class CViewInteractivityMode;

class CRotateViewDragger : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CRotateViewDragger);
    CRotateViewDragger() = default;
    ~CRotateViewDragger() override;

    void Start(std::shared_ptr<TQZDraggerDrawParam> param);
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_context ? 1 : 0; }
    int IsFinished() override { return m_done; }
    void Cancel(int& handled) override;

    // The direction line under way: its start, then its end, while the user picks the up side.
    struct TPLContext {
        TPLContext(CRotateViewDragger& tool, const OdGePoint3d& start);
        ~TPLContext();
        void SetEndPoint(const OdGePoint3d& end);
        CRotateViewDragger& tool;
        std::unique_ptr<CViewInteractivityMode> interactivity;
        IQZSnapManagerPtr snapManager;
        OdGePoint3d start;
        std::shared_ptr<OdGePoint3d> end;
        CProportionLinePtr line;
    };
    const TPLContext* Context() const { return m_context.get(); }
    const std::shared_ptr<CRotateViewImpl>& Rotation() const { return m_rotation; }
    CXElement* RotationWindow() const { return m_window.p; }

private:
    // Puts p on the start's screen row or column, or on one of the usual angles around it, within
    // 5 pixels; false when p stays (also when p is the start itself).
    bool AlignToStart(OdGePoint3d& p) const;

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::shared_ptr<CRotateViewImpl> m_rotation;
    XPtr<CXElement> m_window;
    std::shared_ptr<TPLContext> m_context;
    int m_done = 0;
};
using CRotateViewDraggerPtr = OdSmartPtr<CRotateViewDragger>;

inline constexpr const wchar_t* kRotateViewStartPrompt =
    L"绘制一条线作为旋转后的水平方向线，点击左键指定方向线的起点，Esc或右键退出";
inline constexpr const wchar_t* kRotateViewEndPrompt = L"点击左键指定方向线的终点，Esc或右键退出";
inline constexpr const wchar_t* kRotateViewUpPrompt = L"点击左键指定一点以确定上部方向，Esc或右键退出";
inline constexpr const wchar_t* kRotateViewFailTitle = L"旋转屏幕失败";
inline constexpr const wchar_t* kRotateViewSamePointText =
    L"方向线的起点和终点不能为同一点，请重新指定终点。";
