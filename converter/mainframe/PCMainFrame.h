// The converter's main window, one per user: a title bar with the window buttons and the plug-in slot,
// and the start page below it. A second start hands its command line here: the window comes back to
// the front, shows the panel asked for and takes the files. Dropped files go to the shown panel.
// Where the sibling viewer is installed its plug-in must load: one that cannot ends the converter at
// once, before the command line's files are taken. Where it is not installed there is no plug-in area.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/ProjectCmdLine.h"
#include "converter/mainframe/PCMainPage.h"
#include "online/QZHostWindow.h"
#include "ui/controls/XButton.h"
#include "ui/windows/XWindow.h"

// Handed-over command lines longer than this many bytes are refused whole.
inline constexpr std::size_t kPCMaxHandOverBytes = 10240;
// At most this many dropped entries are read.
inline constexpr unsigned kPCMaxDroppedFiles = 1000;

// The files of a converter command line: those of its "--Data" block, then every argument that is no
// "--key=value" option (as a shell passes "--Sub=chgver a.dwg b.dwg").
std::vector<std::wstring> ConverterInputFiles(const std::wstring& cmdLine, const TProjectCmdLine& parsed);

class CPCMainFrame : public CXWindow, public IQZHostWindow {
public:
    static CPCMainFrame* GetInstance();
    static CPCMainFrame* PeekInstance();
    static void DestroyInstance();

    CPCMainFrame();
    ~CPCMainFrame() override;

    const wchar_t* GetWndClassName() override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Creates and shows the window, loads the plug-in, and queues the command line's panel and files
    // for the message loop.
    bool ShowMainFrame(const std::wstring& cmdLine, int showCommand);
    // A second start's command line; false when it was refused (too long, another work mode).
    bool OnHandOver(const void* data, std::size_t bytes);
    // Drops: folders are passed over, the files go to the shown panel.
    void OnDroppedFiles(const std::vector<std::wstring>& paths);
    void OnClose();

    // IQZHostWindow: the title-bar frame takes the plug-in window's size, centred in the title bar.
    HWND GetHostHwnd() override { return m_hWnd; }
    void FitHostWindow() override;

    CPCMainPage* MainPage() const { return m_mainPage.p; }
    CXFrame* PluginFrame() const { return m_pluginFrame.p; }
    CXFrame* PluginPanel() const { return m_pluginPanel.p; }
    bool IsClosing() const { return m_bClosing; }
    UINT OnTitleButton(int id, CXElement* sender, INT_PTR param);

private:
    void OnCreate();
    // The installed plug-in, loaded; false when one is installed but cannot be loaded.
    bool LoadPlugin(const TProjectCmdLine& parsed);
    CXFrame* Element(const wchar_t* name) const;

    XPtr<CPCMainPage> m_mainPage;
    XPtr<CXFrame> m_title;
    XPtr<CXFrame> m_pluginFrame;
    XPtr<CXFrame> m_pluginPanel;
    XPtr<CXButton> m_btnClose;
    XPtr<CXButton> m_btnMin;
    bool m_bClosing = false;
    TXEventObserverObj<CPCMainFrame> m_observer;
};
