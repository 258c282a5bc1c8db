// The part of the main window that holds the open drawings: one document panel per drawing with its tab
// in the main window's tab strip, the bar of file commands above the drawings, the document area and
// the status bar. It decides which drawing is active, opens and closes drawings and keeps the tabs laid
// out; the main window is told when a document becomes active and when the last one closed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/controls/XButton.h"
#include "ui/controls/XMenuEx.h"
#include "ui/core/XDockPanel.h"
#include "view/CadDoc.h"
#include "viewer/docframe/DocMenuBar.h"
#include "viewer/docframe/DocStatusBar.h"
#include "viewer/docframe/DocToolBar.h"
#include "viewer/docframe/DocTab.h"

enum MDIDocFrameEventType : int {
    MDIDocActive = 0,
    MDIDocAllClosed = 1,
};

// File commands of the selector bar, carried out by the main window.
enum DocFileCommand : int {
    DocFileOpen = 1,
    DocFileSave = 2,
    DocFileSaveAs = 3,
    DocFilePrint = 4,
    // 5 is a recent drawing's path, handed on by the menu bar itself.
    DocFileImportPdf = 6,
    DocFileImportDwf = 7,
};
// The main menu's exports of what the active view shows, carried out by the document frame.
inline constexpr int DocFileExportPdf = 8;
inline constexpr int DocFileExportImage = 9;

inline constexpr IID IID_CMDIDocFrame = np::MakeGuid("3F7B2D90-4E1C-4A86-B25D-8C0E9A1F6D34");

class CMDIDocFrame : public CXDockPanel {
public:
    using OwnerCallback = std::function<void(MDIDocFrameEventType)>;
    using FileCommandCallback = std::function<void(DocFileCommand)>;

    CMDIDocFrame();
    ~CMDIDocFrame() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void Create(CXFrame* parent, SIZE size, CXFrame* tabStrip, CXButton* docListButton, OwnerCallback owner);
    void SetFileCommandCallback(FileCommandCallback callback) { m_fileCommand = std::move(callback); }
    // Opens every path as a new document; a path already open opens again read-only.
    void OpenDrawings(const std::vector<std::wstring>& paths, int action);
    void ImportDwfFiles(const std::vector<std::wstring>& paths);
    void ImportPdfFiles(const std::vector<std::wstring>& paths);
    // refused = 1 when a document refused to close (the walk stops there).
    void CloseAllDocuments(int& refused);
    void RelayoutFrame(SIZE size);
    // The main window's full screen: no bars, each document's drawing area takes the whole size.
    void RelayoutFullScreen(SIZE size);
    // Leaving full screen brings the bars and the documents' layout bars back (the main window lays out).
    void ShowBarsAgain();
    void RefreshActiveView();
    void OnDocTabEvent(int event, std::uint64_t docId);
    void OnDocStatusChange(DocStatusChangeEvent event, std::shared_ptr<CDocStatus> status);
    // The home page is shown: the active document is put away.
    void DeactivateActive();

    CCadDoc* GetActiveDocument() const { return m_active.p; }
    CCadDoc* FindDocument(std::uint64_t docId) const;
    const std::vector<XPtr<CDocTab>>& GetTabs() const { return m_tabs; }
    std::vector<CCadDoc*> GetDocumentsInTabOrder() const;
    CDocStatusBar* GetStatusBar() const { return m_statusBar.p; }
    CXButton* GetNewDrawingButton() const { return m_newButton.p; }
    CXDockPanel* GetDocArea() const { return m_docArea.p; }
    CDocMenuBar* GetMenuBar() const { return m_menuBar.p; }
    CDocToolBar* GetToolBar() const { return m_toolBar.p; }
    // The list of open drawings behind its button; null until first shown.
    CXButton* GetDocListButton() const { return m_docListButton.p; }
    CXMenuEx* GetDocListMenu() const { return m_docListMenu.p; }

    // The bars' commands and the views' notices (see DocFrameRouting.cpp).
    void OnDocToolCmd(DocToolCmdType command, std::uint64_t param, OdDbObjectId id);
    void OnDocToolQuery(DocToolCmdType command, std::uint64_t& result);
    // The favourite button: a drawing with a file of its own is added; a new one must be saved first.
    void AddActiveToFavourites();
    void OnDocMenuCmd(DocMenuCmdType command);
    void OnDocViewState(int state);
    // The compare command: the launch window, then the comparer for the chosen pair (DocFrameCompare.cpp).
    void StartCompare();
    void RunCompareSelection();
    SIZE GetTabSize() const { return m_tabSize; }
    int GetGap() const { return m_gap; }
    // Hook for the main window's save and save-as of one document (tab menu).
    std::function<void(CCadDoc*)> saveDocument;
    std::function<void(CCadDoc*)> saveDocumentAs;
    // The main window's full screen on (true) or off, asked for by a view's notice; called from a UI task.
    std::function<void(bool)> fullScreen;

    void RelayoutTabs();
    void UpdateDocCountButton();

private:
    XPtr<CCadDoc> OpenDocument(const std::wstring& path, int readOnly);
    // Opens each path as a new document with open; the last one becomes the active one.
    void OpenEach(const std::vector<std::wstring>& paths, bool readOnlyWhenOpen,
                  const std::function<void(CCadDoc*)>& open);
    void ActivateDocument(CCadDoc* doc);
    int BarsHeight() const;
    void DeactivateDocument(CCadDoc* doc);
    void RemoveDocument(std::uint64_t docId);
    void Refresh();
    CDocTab* TabOf(CCadDoc* doc) const;
    UINT OnElementEvent(int id, CXElement* sender, INT_PTR param);
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR param);
    void ShowDocumentListMenu();
    void CloseDocument(std::uint64_t docId);
    void CloseOthers(std::uint64_t docId);

    TXEventObserverObj<CMDIDocFrame> m_observer;
    SIZE m_tabSize{160, 24};
    int m_gap = 4;
    // The document area's margin while the main window is in full screen (kept to give it back).
    std::optional<RECT> m_fullScreenMargin;
    OwnerCallback m_owner;
    FileCommandCallback m_fileCommand;
    XPtr<CXFrame> m_tabStrip;
    XPtr<CXButton> m_newButton;
    XPtr<CXButton> m_docListButton;
    XPtr<CDocMenuBar> m_menuBar;
    XPtr<CDocToolBar> m_toolBar;
    XPtr<CXDockPanel> m_docArea;
    XPtr<CDocStatusBar> m_statusBar;
    XPtr<CXMenuEx> m_docListMenu;
    std::vector<XPtr<CDocTab>> m_tabs;
    std::unordered_map<std::uint64_t, XPtr<CCadDoc>> m_docs;
    XPtr<CCadDoc> m_active;
};
