// The home page's browser of local drawings: drives, documents and desktop at the root, then one
// folder at a time with its sub-folders and drawing files, with history, a path of crumbs, sorting,
// favourites and a menu per drawing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/XButton.h"
#include "ui/controls/XMenuEx.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "viewer/home/DocFileMgePanelBase.h"
#include "viewer/home/LocalDirectoryMge.h"
#include "viewer/home/LocalFileList.h"

inline constexpr IID IID_CLocalDocFiles = np::MakeGuid("5C2E8A41-7B3D-4F19-9E60-2A4D8C1B7E35");

// Call Navigate for a new step in the history and ShowLocation for a move within it. InitControls
// must have run before either is useful, since it looks up the controls and creates the list
// frame.
class CLocalDocFiles : public CXDockPanel, public IDocFileMgePanelBase {
public:
    CLocalDocFiles();
    ~CLocalDocFiles() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetParent(CXElement* parent) override;

    void Show() override;
    void Hide() override;
    void Reload() override;

    int InitControls();
    void SetPanelSize(int width, int height);
    void Navigate(const std::wstring& location);
    void ShowLocation(const std::wstring& location);
    void NavigateToCrumb(int index);
    void SetSortKey(int key);
    void Resort();
    void BuildDisplayList();
    void UpdatePathBar(const std::wstring& location);

    UINT OnEvent(int id, CXElement* sender, INT_PTR param);
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR param);
    void OnItemEvent(int index, const TLocalCadFilePtr& entry, LocFileLItemEventType event,
                     const POINT& point);
    // Called by the watched scan, possibly several times before it finishes.
    void OnDirectoryData(CLocalDirectoty* scan, const TLocalCadFiles& folders, const TLocalCadFiles& files);
    void OnMenuCommand(int command);
    void ShowItemMenu(const TLocalCadFilePtr& entry, POINT point);
    void ShowSortMenu();

    // State read by the tests.
    const TLocalCadFiles& DisplayList() const { return *m_display; }
    const std::vector<XPtr<CXStatic>>& Crumbs() const { return m_crumbs; }
    const CLocalDirectotyPtr& Scan() const { return m_scan; }
    CLocalFileListFrame* ListFrame() const { return m_listFrame.p; }
    CXButton* Button(const wchar_t* name) const;
    CXFrame* Element(const wchar_t* name) const;
    CXMenuEx* SortMenu() const { return m_sortMenu.p; }
    CXMenuEx* ItemMenu() const { return m_itemMenu.p; }

private:
    void ClearLevel();
    void ShowListOrHint(bool loading);
    void RefreshList();
    void CopyScan(const CLocalDirectoty& scan);
    void ObserveScan();
    void UpdatePathOffset();

    TXEventObserverObj<CLocalDocFiles> m_observer;
    XPtr<CXFrame> m_dpTitle, m_dpToolBar, m_dpTBLeft, m_dpTBPathFrame, m_dpTBPath, m_dpTBRight, m_dpContent,
        m_dpEmptyRec, m_dpList;
    XPtr<CXButton> m_btnBack, m_btnForward, m_btnUp, m_btnSort, m_btnRefresh;
    XPtr<CXStatic> m_stERHint;
    XPtr<CXScrollFrame> m_sfList;
    XPtr<CLocalFileListFrame> m_listFrame;
    // Only the clickable texts, in path order; each one's position equals its data, which
    // NavigateToCrumb takes as index.
    std::vector<XPtr<CXStatic>> m_crumbs;
    XPtr<CXMenuEx> m_sortMenu, m_itemMenu;
    TLocalCadFiles m_roots;
    // Null at the root, otherwise the scan of the shown folder, finished or still running.
    CLocalDirectotyPtr m_scan;
    // Contents of the shown folder: folders sorted by name, files in scan order. Both are empty at
    // the root.
    TLocalCadFiles m_folders, m_files;
    // What the list shows, one vector for the panel's whole life. It is shared with the list
    // frame, so change its contents and not the pointer, then call RefreshList.
    std::shared_ptr<TLocalCadFiles> m_display = std::make_shared<TLocalCadFiles>();
    // Set by ShowItemMenu and cleared once a command is taken. A menu closed without a choice
    // leaves it set until the next one opens.
    TLocalCadFilePtr m_contextEntry;
    std::vector<std::wstring> m_history;
    // Position of the shown location in m_history; -1 only until the first Navigate.
    int m_historyIndex = -1;
};

void RegisterLocalDocFilesClass();
