// The viewer's start screen: three tabs on the left (recent drawings, favourites, local drawings), a
// bar of commands over the content area on the right, and the three panels, one shown at a time.
#pragma once

#include "ui/controls/XButton.h"
#include "ui/core/XDockPanel.h"
#include "viewer/home/DocFileMgePanelBase.h"

inline constexpr IID IID_CPVHomePage = np::MakeGuid("F0B7C3D9-2E61-4A58-93C4-8D1E5A7B26F0");

class CBrowseDocRecords;
class CCollectionDocRecords;
class CLocalDocFiles;

class CPVHomePage : public CXDockPanel {
public:
    CPVHomePage();
    ~CPVHomePage() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetParent(CXElement* parent) override;

    int InitControls();
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);
    // Lays the page out in its parent's content size (the main window calls it at every size change).
    void LayoutPage(int width, int height);
    // Reloads the panel shown (the main window brings the page back).
    void ReloadCurrent();

    CBrowseDocRecords* Browse() const { return m_browse.p; }
    CCollectionDocRecords* Collection() const { return m_collection.p; }
    CLocalDocFiles* Local() const { return m_local.p; }
    IDocFileMgePanelBase* CurrentPanel() const { return m_currentPanel; }
    CXButton* CurrentTab() const { return m_currentTab; }
    CXButton* Button(const wchar_t* name) const;

private:
    void SelectTab(CXButton* tab);
    CXFrame* Element(const wchar_t* name) const;

    TXEventObserverObj<CPVHomePage> m_observer;
    XPtr<CXFrame> m_dpLeft, m_dpRight, m_dpRTopR, m_dpRContent;
    XPtr<CXButton> m_btnOpenFile, m_btnOpenFromPDF, m_btnOpenFromDWF, m_btnService, m_btnFeedback,
        m_btnUpdate, m_btnSetting, m_btnConvertToT3, m_btnViewRectDiscern, m_btnCadConvert, m_btnShowBrowse,
        m_btnShowCollection, m_btnShowLocal;
    XPtr<CBrowseDocRecords> m_browse;
    XPtr<CLocalDocFiles> m_local;
    XPtr<CCollectionDocRecords> m_collection;
    IDocFileMgePanelBase* m_currentPanel = nullptr;
    CXButton* m_currentTab = nullptr;
};

// Registers the page, its panels and their lists with the skin loader.
void RegisterHomePageClasses();
