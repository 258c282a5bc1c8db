// The viewer's only top-level window: its own title bar with the home button, the drawing tabs, the
// list of open drawings and the window buttons; below it the document frame. It turns shortcuts into
// commands of the active drawing, opens what the command line, a second instance, a drop or a dialog
// names, saves, and decides what closing means.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/ProjectCmdLine.h"
#include "online/QZHostWindow.h"
#include "ui/controls/XButton.h"
#include "ui/windows/XWindow.h"
#include "viewer/docframe/MDIDocFrame.h"
#include "viewer/home/PVHomePage.h"
#include "viewer/mainframe/OpenRouting.h"

inline constexpr IID IID_CPVMainFrame = np::MakeGuid("A41F6C28-93D5-4B07-8E62-5C1B0F7D9A13");

class CPVMainFrame : public CXWindow, public IQZHostWindow {
public:
    static CPVMainFrame* GetInstance();
    static CPVMainFrame* PeekInstance();
    static void DestroyInstance();

    CPVMainFrame();
    ~CPVMainFrame() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    void ShowMainFrame(std::shared_ptr<TProjectCmdLine> cmdLine);
    void OpenFiles(const std::vector<std::wstring>& files, const std::wstring& actionWord);
    void OpenFile(const std::wstring& path) { OpenFiles({path}, L""); }
    void OpenFileByDialog();
    // Open dialogs for DWF/DWFx and PDF files; each chosen file is imported as a new drawing.
    void ImportDwfByDialog();
    void ImportPdfByDialog();
    // The tool row an action word of the command line asks for ("measure", "dimension", "draw").
    void ShowToolRowOf(const std::wstring& actionWord);
    // Copies a backup beside its drawing (or into Documents) and opens the copy. An earlier copy of the
    // same backup is replaced silently, another file of that name only after the user agreed; a failed
    // copy is reported. Returns the path opened, empty when nothing was.
    std::wstring RestoreBackupFile(const std::wstring& drawingPath, const std::wstring& backupPath);
    // Saves the document to its own path (save-as for a drawing without a file of its own); non-zero
    // when the drawing was saved.
    int SaveDocument(CCadDoc* doc);
    int SaveDocumentAs(CCadDoc* doc);
    // Starts the converter work mode on a page (kConvertToPdf, ...) with a drawing as its input.
    bool StartConvert(const std::wstring& page, const std::wstring& inputFile);
    void OnClose(int flush);
    bool OnKeyDown(UINT key);
    void OnCopyData(const COPYDATASTRUCT* data);
    void OnDroppedFiles(const std::vector<std::wstring>& paths);
    void ShowHomePage();

    // What the plug-in host needs of this window.
    HWND GetHostHwnd() override { return m_hWnd; }
    void FitHostWindow() override;

    // The layout pieces, for tests.
    void OnSize(UINT type, int width, int height, bool& handled);
    void OnSizeSettled(bool maximised, int width, int height);
    void LayoutFrame(int width, int height);
    // Full screen on the main window's monitor: no title bar, the document frame without its bars.
    void EnterFullScreen();
    // Back to the window as it was; nothing when it is not in full screen.
    void LeaveFullScreen();
    bool IsFullScreen() const;
    int GetLayoutCount() const { return m_layoutCount; }
    bool IsClosing() const { return m_closing != 0; }

    CMDIDocFrame* GetDocFrame() const { return m_docFrame.p; }
    CPVHomePage* GetHomePage() const { return m_homePage.p; }
    CXFrame* GetElement(const wchar_t* name) const;
    void AddFollowWnd(const void* key, std::function<void(RECT)> callback);
    void RemoveFollowWnd(const void* key);
    std::size_t GetFollowWndCount() const { return m_followWnds.size(); }
    void MoveFollowWnds();

private:
    void OnCreate();
    UINT OnTitleButton(int id, CXElement* sender, INT_PTR param);
    void OnDocFrameEvent(MDIDocFrameEventType event);
    void DeferredFirstLayout(int width, int height);
    void OpenFilesDeferred(std::shared_ptr<std::vector<std::wstring>> files,
                           std::shared_ptr<std::wstring> word);
    void OnFileCommand(DocFileCommand command);
    // The open dialog over this window in the folder last opened from; the chosen paths (that folder
    // is remembered when there are any).
    std::vector<std::wstring> AskFilesToOpen(const wchar_t* filter);

    TXEventObserverObj<CPVMainFrame> m_observer;
    XPtr<CXFrame> m_title, m_titleLR, m_titleTabR, m_titleRR, m_content, m_wndBtnFrame, m_pluginFrame, m_pluginPanel;
    XPtr<CXButton> m_btnHome, m_btnCloseWnd, m_btnMaxWnd, m_btnRestoreWnd, m_btnMinWnd, m_btnOpenDocList;
    XPtr<CMDIDocFrame> m_docFrame;
    XPtr<CPVHomePage> m_homePage;
    int m_closing = 0;
    int m_sizeTracking = 0;
    int m_shown = 0;
    int m_firstLayoutDone = 0;
    // Set until full screen was entered once: the first time the view is refreshed after the switch.
    int m_firstFullScreen = 1;
    UINT_PTR m_sizeTimer = 0;
    int m_layoutCount = 0;
    std::unordered_map<const void*, std::function<void(RECT)>> m_followWnds;
};
