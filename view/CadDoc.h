// One open drawing in the viewer's document frame: a panel with the drawing area and, below it, the
// layout bar (list button, model tab, one tab per paper layout, and the slot of the frame's status
// bar). It starts the load of its drawing, builds the layout tabs once the drawing is in, carries out
// the action the drawing was opened with, saves and asks before closing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/windows/AsyncFunExecProgressWnd.h"
#include "controls/QZListBoxFWnd.h"
#include "kithost/CadViewDeviceHost.h"
#include "kithost/QZDatabaseReactor.h"
#include "ui/controls/XButton.h"
#include "ui/core/XDockPanel.h"
#include "view/CadDocHosts.h"
#include "view/CadDrawingLoader.h"
#include "view/CadView.h"
#include "view/ConvertT3Task.h"
#include "view/ViewTasks.h"

inline constexpr IID IID_CCadDoc = np::MakeGuid("5B0C8E4A-7F2D-4C61-9E0B-3D1A6F2E8C47");

class CCadDoc : public CXDockPanel, public ICadLoadTarget {
public:
    using TabCallback = std::function<void(int event, std::uint64_t key)>;
    using ViewEventCallback = std::function<void(int)>;
    using DatabaseCallback = std::function<void(const OdRxObject*, QZDatabaseReactorType)>;

    CCadDoc();
    ~CCadDoc() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    // Builds the panel inside parent: drawing area above, layout bar of layoutBarHeight below.
    void BuildUi(CXFrame* parent, SIZE panelSize, SIZE tabSize, int layoutBarHeight, const std::wstring& path,
                 TabCallback tabCallback, ViewEventCallback viewEvents, int readOnly);
    void OpenFile(std::shared_ptr<CDocStatus> status, DatabaseCallback databaseEvents, int openAction);
    void OpenDwfFile(std::shared_ptr<CDocStatus> status, DatabaseCallback databaseEvents);
    void OpenPdfFile(std::shared_ptr<CDocStatus> status, DatabaseCallback databaseEvents);
    // Makes this the shown document with the frame's status bar in its layout bar.
    void Activate(CXFrame* statusBar);
    // Hides the panel and gives the status bar back.
    void Deactivate();
    // Lays the layout bar out after a size change.
    void RelayoutDoc();
    // The layout bar (with the status bar in it) hidden for full screen, or shown again.
    void ShowLayoutBar(bool shown);
    void SetDocStatus(int lineWeightShown);
    void SetBackgroundColor(COLORREF color);
    // Saves through the save job; non-zero on success.
    int SaveAs(const std::wstring& path, int version, int format);
    // Asks to save a changed drawing, then closes it unless the user cancelled (cancelled = 1).
    void QueryClose(int& cancelled);

    std::uint64_t GetDocId() const { return m_docId; }
    const std::wstring& GetPath() const { return m_path; }
    int IsReadOnly() const { return m_readOnly; }
    std::shared_ptr<ICadDocTab> GetDocTab() const { return m_tab; }
    OdDbDatabase* GetDatabase() const;
    CCadView* GetView() const { return m_view.p; }
    CCadDrawingLoader& GetLoader() { return *m_loader; }
    bool IsLoaded() const { return m_loaded; }
    // Changes made since the last save: the view's own counters and the ones set here.
    int GetChangeCount() const;
    void SetChangeCount(int count) { m_changeCount = count; }

    // Layout bar state, for the frame and tests.
    const std::vector<std::wstring>& GetLayoutNames() const { return m_layoutNames; }
    const std::wstring& GetModelName() const { return m_modelName; }
    int GetCurrentTab() const { return m_currentTab; }
    CXButton* GetModelTab() const { return m_modelTab.p; }
    CXButton* GetLayoutTab(int index) const;
    CXButton* GetListButton() const { return m_listButton.p; }
    void SelectModelTab();
    void SelectLayoutTab(int index);
    // The list of every layout above the list button; a pick selects that layout.
    void ShowLayoutList();
    void ApplyLayoutListPick(int item);
    CQZListBoxFWnd* GetLayoutList() const { return m_layoutList.p; }
    void FitLayoutTabs();

    // The cloud conversion of a T3 drawing: the running task, and whether the view shows a converted copy.
    CAFConvertT3* GetT3Task() const { return m_t3Task.get(); }
    bool ShowsT3Copy() const { return m_showsT3Copy != 0; }

    // The document of an id while it lives, else null.
    static CCadDoc* FindLive(std::uint64_t docId);

private:
    void BeginOpen(std::shared_ptr<CDocStatus> status, DatabaseCallback databaseEvents, int openAction);
    // Imports the document's DWF or PDF file (a kind of CCadDrawingLoader) into a new drawing.
    void OpenImported(std::shared_ptr<CDocStatus> status, DatabaseCallback databaseEvents, int kind);
    CXFrame* GetLoadHostElement() override;
    void TakeLoadedDrawing(const std::shared_ptr<TLoadCADThreadData>& load,
                           const std::vector<std::wstring>& missingFonts) override;
    void OnDatabaseEvent(const OdRxObject* object, QZDatabaseReactorType type) override;

    void OnLoadFinished(int ok);
    // Shows the drawing the load handed over (the device is made now).
    void ShowLoadedDrawing(const std::shared_ptr<TLoadCADThreadData>& load);
    void StartFontDownload(const std::shared_ptr<TLoadCADThreadData>& load,
                           const std::vector<std::wstring>& fonts);
    void OnFontDownloadFinished(const std::shared_ptr<TLoadCADThreadData>& load);
    void OnLoadSettled();
    void OnViewEvent(int state);
    void BuildLayoutTabs();
    void ClearLayoutTabs();
    UINT OnChildEvent(int id, CXElement* sender, INT_PTR param);
    XPtr<CXButton> MakeLayoutButton(const std::wstring& caption, int width);
    void CloseDrawing();
    // T3 conversion (DocT3Conversion.cpp): true when the user chose to convert and the task started.
    bool OfferT3Conversion();
    // Opens the converted copy in this panel (the popup says "重新加载" unless it came from the cache).
    void OpenConvertedCopy(const std::wstring& copy, int fromCache);
    void OnConvertT3Finished(AsyncFunctionExecType how);
    void StopT3Task();

    std::uint64_t m_docId;
    std::wstring m_path;
    int m_readOnly = 0;
    int m_showsT3Copy = 0;
    std::shared_ptr<ICadDocTab> m_tab;
    DatabaseCallback m_databaseEvents;
    ViewEventCallback m_viewEvents;
    int m_openAction = 0;
    std::shared_ptr<CDocStatus> m_status;
    XPtr<CXDockPanel> m_viewHost;
    XPtr<CCadView> m_view;
    XPtr<CXDockPanel> m_layoutBar;
    XPtr<CXDockPanel> m_tabStrip;
    XPtr<CXDockPanel> m_statusSlot;
    XPtr<CXFrame> m_statusBar;
    std::vector<XPtr<CXButton>> m_layoutTabs;
    std::vector<std::wstring> m_layoutNames;
    XPtr<CXButton> m_listButton;
    XPtr<CXButton> m_modelTab;
    int m_currentTab = 0;
    std::wstring m_modelName;
    int m_layoutBarHeight = 0;
    // The drawing's host services and reactor: the database refers to both while it lives.
    OdSmartPtr<CQZDbHostAppServices> m_services;
    OdSmartPtr<CQZDatabaseReactor> m_reactor;
    XPtr<CQZListBoxFWnd> m_layoutList;
    std::unique_ptr<CCadDrawingLoader> m_loader;
    bool m_loaded = false;
    int m_changeCount = 0;
    UINT_PTR m_settleTimer = 0;
    // The font download of the running load, its 200 ms timer and its window.
    std::shared_ptr<CAFDownloadFont> m_fontTask;
    UINT_PTR m_fontTimer = 0;
    XPtr<CAsyncFunExecProgressWnd> m_fontWindow;
    // Whether the shown drawing is a T3 drawing: -1 until decided once per drawing.
    int m_t3State = -1;
    std::shared_ptr<CAFConvertT3> m_t3Task;
    TXEventObserverObj<CCadDoc> m_observer;
};

XPtr<CCadDoc> CreateCadDoc();
