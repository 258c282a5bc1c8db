#pragma once
// A settings pane of the frame page (print, PDF, images). The page owns one per tab, hands each its
// frame to fill from its own skin, routes to it every event its own controls did not take, and fills it
// from its output on the first visit of its tab. Every change applies at once.
#include <memory>
#include <string>

#include "platform/core/WinTypes.h"
#include "viewrect/output/ViewRectOutput.h"

class CXElement;
class CViewRectManager;
struct IEventObserver;

// What a pane needs of the page.
class IPVRPaneHost {
public:
    virtual ~IPVRPaneHost() = default;
    // The drawing's recognition manager (never null once the page was started).
    virtual std::shared_ptr<CViewRectManager> GetPaneManager() const = 0;
    // The frame window: owner of the boxes and dialogs a pane opens.
    virtual HWND GetPaneHostWindow() const = 0;
};

class CPVRPane {
public:
    virtual ~CPVRPane() = default;
    // Loads the pane's skin element into paneFrame (dpCPPrint, dpCPToPdf or dpCPToImage), finds its
    // controls, builds its combo boxes and subscribes observer to their events. False when the skin or
    // a control is missing.
    virtual bool Bind(CXElement* paneFrame, IEventObserver* observer) = 0;
    // An event of one of the page's controls; true when it was one of this pane's and was handled.
    virtual bool OnEvent(int id, CXElement* sender, INT_PTR param) = 0;
    // Shows the settings of output (made current by the page just before).
    virtual void Fill(const std::shared_ptr<CViewRectOutput>& output) = 0;
    // The tab was shown again after it had been filled and its output made current again (which may
    // have made a new engine): carries what the pane shows but the output does not keep over.
    virtual void Reapply(const std::shared_ptr<CViewRectOutput>& output) { (void)output; }
};

// The panes, made by the page when it binds its controls.
std::unique_ptr<CPVRPane> CreatePrintPane(IPVRPaneHost* host);
// type: vr_topdf or vr_toimg.
std::unique_ptr<CPVRPane> CreateExportPane(IPVRPaneHost* host, ViewRectOutputType type);
