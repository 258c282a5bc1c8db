// The region pick: two clicks span a rectangle, whose corners go to the part of the program that
// asked for them (print, export, table extraction, frame recognition). Every run has its own serial
// number, so its starter can end its own pick and never another one's. The tool does not end itself:
// the receiver ends it. A run that ends without a result tells the receiver so with an empty result,
// exactly once.
#pragma once

#include <cstdint>
#include <memory>

#include "view/CadViewWndBase.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/RectFrame.h"

class CViewInteractivityMode;

class CSelWindowRectDragger : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CSelWindowRectDragger);
    // Takes the next serial number of the process (the first is 1).
    CSelWindowRectDragger();
    ~CSelWindowRectDragger() override;

    std::uint64_t Start(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model,
                        IQZSnapManagerPtr snapManager, SelectWindowRectCallback callback);
    bool StartFromEditor(const TQZDraggerStartArgs& args) override;

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_context ? 1 : 0; }
    void Cancel(int& handled) override;
    // Another viewport became active: a rectangle under way is dropped and the pick goes on there.
    void RebindViews(OdGsViewPtr view, OdGsViewPtr helperView, OdGsModelPtr model);

    std::uint64_t GetSerialNumber() const { return m_serial; }

    // Waiting for the second corner.
    struct TSWRContext {
        TSWRContext(CSelWindowRectDragger& tool, const OdGePoint3d& first);
        ~TSWRContext();
        CSelWindowRectDragger& tool;
        std::unique_ptr<CViewInteractivityMode> interactivity;
        IQZSnapManagerPtr snapManager;
        OdGePoint3d first;
        OdGePoint3d second;
        CRectFramePtr rect;
    };
    const TSWRContext* Context() const { return m_context.get(); }

private:
    std::uint64_t m_serial;
    OdGsModelPtr m_model;
    SelectWindowRectCallback m_callback;
    std::shared_ptr<TSWRContext> m_context;
};
using CSelWindowRectDraggerPtr = OdSmartPtr<CSelWindowRectDragger>;

inline constexpr const wchar_t* kSelWindowRectFirstPrompt = L"点击左键指定转出区域的第一点，ESC或右键退出";
inline constexpr const wchar_t* kSelWindowRectSecondPrompt = L"点击左键指定转出区域的第二点，ESC或右键退出";
