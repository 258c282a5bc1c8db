/*
 * Connects the tool settings windows to the viewer's window host, which knows them only by an
 * ECadSideWindow kind. The host class here turns a kind into calls on the matching window class
 * and hands every other kind to the next host in the chain. Each window class keeps its own
 * current instance, so the host stores no windows and asks the class each time.
 * InstallToolCfgWindowHost registers the element classes and puts the host at the front of the
 * chain; CloseToolCfgWindows works on the classes directly and needs no host.
 */
#include "viewer/panels/toolcfg/ToolCfgWindowHost.h"

#include "draw/ToolParams.h"
#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "view/ViewHostWindows.h"
#include "viewer/panels/toolcfg/CloudLineCfgWnd.h"
#include "viewer/panels/toolcfg/DrawArrowheadLineCfgWnd.h"
#include "viewer/panels/toolcfg/DrawHatchClrCfgWnd.h"
#include "viewer/panels/toolcfg/DrawLTLeaderDimCfgWnd.h"
#include "viewer/panels/toolcfg/DrawLeaderDimCfgWnd.h"
#include "viewer/panels/toolcfg/DrawLineNormalCfgWnd.h"
#include "viewer/panels/toolcfg/DrawMLeaderDimCfgWnd.h"
#include "viewer/panels/toolcfg/DrawPolylineCfgWnd.h"
#include "viewer/panels/toolcfg/DrawSingleLineCfgWnd.h"

namespace {

// Factory for RegisterElementClass. The new object is turned into its CXWindow part first, and the
// CXElement pointer is taken from there. The caller receives a plain pointer to a new object.
template <class T>
CXElement* CreateWindowElement() {
    return static_cast<CXWindow*>(new T());
}

// Shows an existing window again and never creates one: without a current instance, or before it
// has a native window, nothing happens. TWnd must offer Current.
template <class TWnd>
void ShowCurrent(int how = SW_SHOW) {
    if (TWnd* window = TWnd::Current()) {
        if (window->m_hWnd) {
            ::ShowWindow(window->m_hWnd, how);
        }
    }
}

// Handles nine kinds. A new one needs its case in CurrentInstance, Open, ShowAgain and
// CloseInstance alike; where it is left out, the call goes to m_next, which would then be asked
// about a window it did not open.
class CToolCfgWindowHost : public CChainedCadViewWindowHost {
public:
    using CChainedCadViewWindowHost::CChainedCadViewWindowHost;

    // Only looks the window up and opens nothing. Handle gives the window as a CXFrame, the common
    // type the callers work with.
    CXFrame* CurrentInstance(ECadSideWindow kind) override {
        switch (kind) {
            case ECadSideWindow::CloudLineCfg:
                return CCloudLineCfgWnd::Handle();
            case ECadSideWindow::LineNormalCfg:
                return CDrawLineNormalCfgWnd::Handle();
            case ECadSideWindow::SingleLineCfg:
                return CDrawSingleLineCfgWnd::Handle();
            case ECadSideWindow::ArrowheadLineCfg:
                return CDrawArrowheadLineCfgWnd::Handle();
            case ECadSideWindow::PolylineCfg:
                return CDrawPolylineCfgWnd::Handle();
            case ECadSideWindow::HatchClrCfg:
                return CDrawHatchClrCfgWnd::Handle();
            case ECadSideWindow::LeaderDimCfg:
                return CDrawLeaderDimCfgWnd::Handle();
            case ECadSideWindow::MLeaderDimCfg:
                return CDrawMLeaderDimCfgWnd::Handle();
            case ECadSideWindow::LTLeaderDimCfg:
                return CDrawLTLeaderDimCfgWnd::Handle();
            default:
                return m_next->CurrentInstance(kind);
        }
    }

    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& args) override {
        // Used by the three line kinds below. It is empty when there is no tool record or when the
        // record is not a line record, and that empty pointer is passed on to Show.
        auto line = std::dynamic_pointer_cast<CDELineBaseParam>(args.toolRecord);
        switch (kind) {
            case ECadSideWindow::CloudLineCfg:
                // Every case follows the same pattern: Show creates the window and returns null on
                // failure; only after success is the class's Handle wrapped as the result. The
                // cloud window takes no record but the mode from the arguments.
                return CCloudLineCfgWnd::Show(args.host, args.view, args.device, args.editor, args.offset,
                                              args.hub, args.mode)
                           ? CadSideWindowPtr(CCloudLineCfgWnd::Handle())
                           : nullptr;
            case ECadSideWindow::LineNormalCfg:
                // This window and the arrowhead one also take args.flag, which the single line
                // window does without.
                return CDrawLineNormalCfgWnd::Show(args.host, args.view, args.device, args.editor,
                                                   args.offset, args.hub, line, args.title, args.flag)
                           ? CadSideWindowPtr(CDrawLineNormalCfgWnd::Handle())
                           : nullptr;
            case ECadSideWindow::SingleLineCfg:
                return CDrawSingleLineCfgWnd::Show(args.host, args.view, args.device, args.editor,
                                                   args.offset, args.hub, line, args.title)
                           ? CadSideWindowPtr(CDrawSingleLineCfgWnd::Handle())
                           : nullptr;
            case ECadSideWindow::ArrowheadLineCfg:
                return CDrawArrowheadLineCfgWnd::Show(args.host, args.view, args.device, args.editor,
                                                      args.offset, args.hub, line, args.title, args.flag)
                           ? CadSideWindowPtr(CDrawArrowheadLineCfgWnd::Handle())
                           : nullptr;
            // Cast to the polyline's own record type, since its window edits segment kind and
            // widths that it reads from that type. With a record of another type the pointer is
            // empty, and the window then leaves those controls unfilled.
            case ECadSideWindow::PolylineCfg:
                return CDrawPolylineCfgWnd::Show(args.host, args.view, args.device, args.editor, args.offset,
                                                 args.hub,
                                                 std::dynamic_pointer_cast<CDEPolylineParam>(args.toolRecord))
                           ? CadSideWindowPtr(CDrawPolylineCfgWnd::Handle())
                           : nullptr;
            case ECadSideWindow::HatchClrCfg:
                // The colour fill tool is the only one that opens this kind, with its own record.
                return CDrawHatchClrCfgWnd::Show(args.host, args.view,
                                                 std::static_pointer_cast<CDEHatchClrParam>(args.record),
                                                 args.offset)
                           ? CadSideWindowPtr(CDrawHatchClrCfgWnd::Handle())
                           : nullptr;
            // The three leader kinds each have a record type of their own, and the checked cast
            // yields an empty pointer for any other.
            case ECadSideWindow::LeaderDimCfg:
                return CDrawLeaderDimCfgWnd::Show(
                           args.host, args.view, args.device, args.editor, args.offset, args.hub,
                           std::dynamic_pointer_cast<CDELeaderDimensionData>(args.toolRecord))
                           ? CadSideWindowPtr(CDrawLeaderDimCfgWnd::Handle())
                           : nullptr;
            case ECadSideWindow::MLeaderDimCfg:
                return CDrawMLeaderDimCfgWnd::Show(
                           args.host, args.view, args.device, args.editor, args.offset, args.hub,
                           std::dynamic_pointer_cast<CDEMLeaderDimensionData>(args.toolRecord))
                           ? CadSideWindowPtr(CDrawMLeaderDimCfgWnd::Handle())
                           : nullptr;
            case ECadSideWindow::LTLeaderDimCfg:
                return CDrawLTLeaderDimCfgWnd::Show(
                           args.host, args.view, args.device, args.editor, args.offset, args.hub,
                           std::dynamic_pointer_cast<CDELTLeaderDimensionData>(args.toolRecord))
                           ? CadSideWindowPtr(CDrawLTLeaderDimCfgWnd::Handle())
                           : nullptr;
            // The arguments go on unchanged, so the next host sees the same request.
            default:
                return m_next->Open(kind, args);
        }
    }

    // Brings a hidden window back with its state as it was. The host parameter matters only to the
    // next host; the windows here are found through their classes.
    void ShowAgain(ECadSideWindow kind, HWND host) override {
        switch (kind) {
            case ECadSideWindow::CloudLineCfg:
                // The cloud window comes back without taking the focus from the view.
                return ShowCurrent<CCloudLineCfgWnd>(SW_SHOWNOACTIVATE);
            // From here on the default SW_SHOW applies, which shows the window and activates it.
            case ECadSideWindow::LineNormalCfg:
                return ShowCurrent<CDrawLineNormalCfgWnd>();
            case ECadSideWindow::SingleLineCfg:
                return ShowCurrent<CDrawSingleLineCfgWnd>();
            case ECadSideWindow::ArrowheadLineCfg:
                return ShowCurrent<CDrawArrowheadLineCfgWnd>();
            case ECadSideWindow::PolylineCfg:
                return ShowCurrent<CDrawPolylineCfgWnd>();
            case ECadSideWindow::HatchClrCfg:
                return ShowCurrent<CDrawHatchClrCfgWnd>();
            case ECadSideWindow::LeaderDimCfg:
                return ShowCurrent<CDrawLeaderDimCfgWnd>();
            case ECadSideWindow::MLeaderDimCfg:
                return ShowCurrent<CDrawMLeaderDimCfgWnd>();
            case ECadSideWindow::LTLeaderDimCfg:
                return ShowCurrent<CDrawLTLeaderDimCfgWnd>();
            default:
                return m_next->ShowAgain(kind, host);
        }
    }

    // Closes through the class, which knows its own instance, so no window pointer has to be
    // passed in.
    void CloseInstance(ECadSideWindow kind) override {
        switch (kind) {
            case ECadSideWindow::CloudLineCfg:
                return CCloudLineCfgWnd::Close();
            case ECadSideWindow::LineNormalCfg:
                return CDrawLineNormalCfgWnd::Close();
            case ECadSideWindow::SingleLineCfg:
                return CDrawSingleLineCfgWnd::Close();
            case ECadSideWindow::ArrowheadLineCfg:
                return CDrawArrowheadLineCfgWnd::Close();
            case ECadSideWindow::PolylineCfg:
                return CDrawPolylineCfgWnd::Close();
            case ECadSideWindow::HatchClrCfg:
                return CDrawHatchClrCfgWnd::Close();
            case ECadSideWindow::LeaderDimCfg:
                return CDrawLeaderDimCfgWnd::Close();
            case ECadSideWindow::MLeaderDimCfg:
                return CDrawMLeaderDimCfgWnd::Close();
            case ECadSideWindow::LTLeaderDimCfg:
                return CDrawLTLeaderDimCfgWnd::Close();
            default:
                return m_next->CloseInstance(kind);
        }
    }

    // Only the cloud window has a mode here. The result 0 can mean that it is not in markup mode
    // or that no such window is open; a caller that must tell these apart can ask CurrentInstance.
    int CurrentMode(ECadSideWindow kind) override {
        if (kind == ECadSideWindow::CloudLineCfg) {
            CCloudLineCfgWnd* window = CCloudLineCfgWnd::Current();
            return window ? window->IsMarkupMode() : 0;
        }
        return m_next->CurrentMode(kind);
    }
};

}  // namespace

// Pairs each class name with a factory for that class. The name is a string the compiler cannot
// check against the template argument, so both have to be kept in step by hand.
void RegisterToolCfgWndClasses() {
    RegisterElementClass("CCloudLineCfgWnd", &CreateWindowElement<CCloudLineCfgWnd>);
    RegisterElementClass("CDrawLineNormalCfgWnd", &CreateWindowElement<CDrawLineNormalCfgWnd>);
    RegisterElementClass("CDrawSingleLineCfgWnd", &CreateWindowElement<CDrawSingleLineCfgWnd>);
    RegisterElementClass("CDrawArrowheadLineCfgWnd", &CreateWindowElement<CDrawArrowheadLineCfgWnd>);
    RegisterElementClass("CDrawPolylineCfgWnd", &CreateWindowElement<CDrawPolylineCfgWnd>);
    RegisterElementClass("CDrawHatchClrCfgWnd", &CreateWindowElement<CDrawHatchClrCfgWnd>);
    RegisterElementClass("CDrawLeaderDimCfgWnd", &CreateWindowElement<CDrawLeaderDimCfgWnd>);
    RegisterElementClass("CDrawLTLeaderDimCfgWnd", &CreateWindowElement<CDrawLTLeaderDimCfgWnd>);
    RegisterElementClass("CDrawMLeaderDimCfgWnd", &CreateWindowElement<CDrawMLeaderDimCfgWnd>);
}

// Covers the same nine classes as the host's switches; a window class added there has to be added
// here too, or it stays open when the others are closed.
void CloseToolCfgWindows() {
    CCloudLineCfgWnd::Close();
    CDrawLineNormalCfgWnd::Close();
    CDrawSingleLineCfgWnd::Close();
    CDrawArrowheadLineCfgWnd::Close();
    CDrawPolylineCfgWnd::Close();
    CDrawHatchClrCfgWnd::Close();
    CDrawLeaderDimCfgWnd::Close();
    CDrawMLeaderDimCfgWnd::Close();
    CDrawLTLeaderDimCfgWnd::Close();
}

void InstallToolCfgWindowHost() {
    // The static host below is built on the first call only and takes the host installed at that
    // moment as its next one. That has to happen before it is installed itself, otherwise it would
    // be its own successor and an unknown kind would recurse without end.
    RegisterToolCfgWndClasses();
    // The host installed before keeps the other windows.
    static CToolCfgWindowHost host(GetCadViewWindowHost());
    // When the host is already in front, a repeated call leaves the chain as it is.
    if (GetCadViewWindowHost() != &host) {
        SetCadViewWindowHost(&host);
    }
}
