// The proportion line: two clicks pick a segment of known length in the drawing, which goes to the
// part of the program that asked for it (the drawing scale). While the end is picked, a cursor within
// 5 pixels of the start's screen row or column is put on it and the line shows its guide. The tool does
// not end itself; a run that ends without a result tells the receiver so with an empty result, once.
#pragma once

#include <functional>
#include <memory>

#include "kit/ge/GeLineSeg3d.h"
#include "view/tools/GuideLines.h"
#include "view/tools/QZDraggerBase.h"

class CViewInteractivityMode;

using ProportionLineCallback = std::function<void(std::shared_ptr<OdGeLineSeg3d>)>;

class CProportionLineDragger : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CProportionLineDragger);
    CProportionLineDragger() = default;
    ~CProportionLineDragger() override;

    void Start(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model, IQZSnapManagerPtr snapManager,
               ProportionLineCallback callback);
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_context ? 1 : 0; }
    void Cancel(int& handled) override;
    // Another viewport became active: a line under way is dropped and the pick goes on there.
    void RebindViews(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model);

    // Waiting for the end point.
    struct TPLContext {
        TPLContext(CProportionLineDragger& tool, const OdGePoint3d& start);
        ~TPLContext();
        CProportionLineDragger& tool;
        std::unique_ptr<CViewInteractivityMode> interactivity;
        IQZSnapManagerPtr snapManager;
        OdGePoint3d start;
        OdGePoint3d end;
        CProportionLinePtr line;
    };
    const TPLContext* Context() const { return m_context.get(); }

private:
    OdGsModelPtr m_model;
    ProportionLineCallback m_callback;
    std::shared_ptr<TPLContext> m_context;
};
using CProportionLineDraggerPtr = OdSmartPtr<CProportionLineDragger>;

inline constexpr const wchar_t* kProportionLineStartPrompt = L"点击左键选择一条已知线段的起点";
inline constexpr const wchar_t* kProportionLineEndPrompt = L"点击左键选择线段的终点";
