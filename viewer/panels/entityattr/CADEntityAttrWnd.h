// The entity properties panel: a borderless pop-up at the right edge of the drawing view while the
// modify tool runs and entities are selected. Its top row lists the selection's types ("全部" and one
// entry per type, each with its count); below, a scrolled list shows the chosen type's groups and
// rows, which edit the selected entities through the manager. One panel exists at a time; it follows
// the main window, hands keys on to the view and ignores Alt+F4.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/XComboBox.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStackPanelEx.h"
#include "ui/windows/XWindow.h"
#include "view/CadViewWndBase.h"
#include "view/EntityAttrHooks.h"
#include "viewer/panels/entityattr/EntityAttrItems.h"
#include "viewer/panels/entityattr/EntityAttrMgeBase.h"

class CVisualizeDevice;

class CCADEntityAttrWnd : public CXWindow {
public:
    struct TEAttrShowData {
        std::shared_ptr<TEntityAttrData> type;
        XPtr<CCEntityAttrLayerItem> layerItem;
        std::vector<XPtr<CCEntityAttrColorItem>> colorItems;
        std::vector<XPtr<CCEntityAttrLineWeightItem>> lineWeightItems;
        CCEntityAttrItemBase* activeItem = nullptr;
    };

    CCADEntityAttrWnd();
    ~CCADEntityAttrWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_CADEntityAttrWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Closes an open panel, then opens a new one for the manager, offset pixels below the host's top.
    static CCADEntityAttrWnd* Show(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                   std::shared_ptr<CEntityAttrMgeBase> manager, int offset);
    static void Close();
    static CCADEntityAttrWnd* Current();
    // What the view holds of the open panel: it answers the panel's interface for the modify tool.
    static CXFrame* Handle();

    void SetOwnerCallback(std::function<void()> callback) { m_ownerCallback = std::move(callback); }
    void RefreshEntityTypes();

    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    void OnAttrEvent(EntityAttrEvent event, OdDbEntityPtr entity,
                     std::shared_ptr<CEntAttrEventBaseParam> param);
    void OnItemEvent(CCEntityAttrItemBase* item, CADEntityAttrItemEvent event);
    void OnGroupExpandChanged(int expanded);
    void OnFollowMove(RECT mainWindow);

    CXButton* GetCloseButton() const { return m_close.p; }
    CXComboBox* GetTypeBox() const { return m_typeBox.p; }
    CXScrollFrame* GetList() const { return m_list.p; }
    CXStackPanelEx* GetContent() const { return m_content.p; }
    const std::vector<std::wstring>& GetTypeLabels() const { return m_typeLabels; }
    const TEAttrShowData* GetShowData() const { return m_show; }
    int GetVerticalOffset() const { return m_verticalOffset; }
    int GetHorizontalOffset() const { return m_horizontalOffset; }
    bool HasRedrawPending() const { return m_redrawTimer != 0; }

private:
    HRESULT OnCreate();
    void PlaceAndShow(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                      std::shared_ptr<CEntityAttrMgeBase> manager, int offset);
    void ShowEntityType(const std::shared_ptr<TEntityAttrData>& type);
    void CreateSeparator(int width, CCEntityAttrGroup* group);
    XPtr<CCEntityAttrGroup> CreateGroup(int width, int rowHeight, const TEntityAttrGroupData& group);
    XPtr<CCEntityAttrItemBase> CreateItem(int width, int rowHeight,
                                          const std::shared_ptr<TEntityAttrFieldData>& field);
    void UpdateByLayerSamples();
    void RelayoutList();
    void OnRedrawTimer();
    void OnReactorParamChanged(const std::shared_ptr<CEAEventEntReactorParam>& param);
    // The manager forgets this panel's callbacks.
    void DetachManager();

    TXEventObserverObj<CCADEntityAttrWnd> m_observer;
    XPtr<CXButton> m_close;
    XPtr<CXFrame> m_typesPanel;
    XPtr<CXComboBox> m_typeBox;
    XPtr<CXScrollFrame> m_list;
    XPtr<CXStackPanelEx> m_content;
    HWND m_host = nullptr;
    int m_verticalOffset = 0;
    int m_horizontalOffset = 0;
    ICadViewWndBase* m_view = nullptr;
    std::shared_ptr<CVisualizeDevice> m_device;
    std::shared_ptr<CEntityAttrMgeBase> m_manager;
    std::function<void()> m_ownerCallback;
    int m_rowHeight = 24;
    std::vector<std::shared_ptr<TEntityAttrData>> m_types;
    std::vector<std::wstring> m_typeLabels;
    std::shared_ptr<TEAttrShowData> m_showData;
    TEAttrShowData* m_show = nullptr;
    UINT_PTR m_redrawTimer = 0;
};

// Installs the panel behind the view's window host (the other kinds go on to the host installed before)
// and the maker of the modify tool's manager. The viewer's start-up calls it.
void InstallEntityAttrWindowHost();
