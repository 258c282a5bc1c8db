// The title-bar panel that the plug-in's own window lies over: every layout pass moves that window to
// the panel's place in the main window, once per change.
#pragma once

#include "ui/core/XDockPanel.h"

class CPictoraSDK;

inline constexpr IID IID_CNorvoQevWndPanel = np::MakeGuid("00BCFC67-7716-4903-A713-745A83BFF6A4");

class CNorvoQevWndPanel : public CXDockPanel {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;

    // The host whose plug-in window the panel places; the process's host unless a test gives one.
    void SetPluginHost(CPictoraSDK* host) { m_sdk = host; }
    RECT GetLastPlacedRect() const { return m_lastRect; }

private:
    CPictoraSDK* Sdk() const;

    RECT m_lastRect{};
    CPictoraSDK* m_sdk = nullptr;
};

// Lets skin files declare the panel by its class name.
void RegisterNorvoQevWndPanelClass();

// The panel filling a main window's title-bar frame of the plug-in; the frame keeps no room of its own
// until FitPluginFrame sizes it.
CNorvoQevWndPanel* CreateNorvoQevWndPanelIn(CXFrame* frame);
// The frame made exactly as large as the plug-in's window and centred in the title bar: the window's
// width, or 0 (nothing changed) when no plug-in window is known or its rectangle is empty.
int FitPluginFrame(CXFrame* title, CXFrame* frame);
