// The layer manager: a modeless, resizable window beside the drawing view listing every layer of the
// view's drawing, with the current layer's name, a search box, new / set current / delete / switch off
// the others / switch all on, and a context menu with the all-layer commands. It owns no layer data:
// every read and edit goes through the drawing's layer cache (so Ctrl+Z in the view takes an edit back
// and the view repaints), and it follows the cache, whoever changed a layer. One at a time in the
// process; it moves with the main window and opens again where it was last.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/XEdit.h"
#include "ui/controls/XMenuEx.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStatic.h"
#include "view/CadViewWndBase.h"
#include "viewer/panels/ViewManagerWndBase.h"
#include "viewer/panels/layers/LayerList.h"

class CVisualizeDevice;

inline constexpr IID IID_CLayerMgeWnd = np::MakeGuid("5D3A8C16-0F47-4B92-AE61-93C7B2E05D14");

// The context menu's commands.
enum LayerMgeMenuCommand : int {
    kLayerMenuNew = 1,
    kLayerMenuSetCurrent,
    kLayerMenuDelete,
    kLayerMenuHideOthers,
    kLayerMenuShowAll,
    kLayerMenuFreezeAll,
    kLayerMenuThawAll,
    kLayerMenuLockAll,
    kLayerMenuUnlockAll,
};

// The first name "图层n" (n = 1, 2, ...) that no layer has, compared exactly.
std::wstring FirstFreeLayerName(const CLayerList::Records& records);
// The upper-case form the search compares (a fixed table, whatever the process locale).
std::wstring LayerSearchKey(const std::wstring& text);
// The records whose names contain the text, ignoring case, in their order.
CLayerList::Records FilterLayers(const CLayerList::Records& records, const std::wstring& text);

class CLayerMgeWnd : public CViewManagerWndBase {
public:
    CLayerMgeWnd();
    ~CLayerMgeWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_LayerMgeWnd_Cls"; }

    static CLayerMgeWnd* Show(HWND owner, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device);
    static void Close();
    static CLayerMgeWnd* Current();
    // The place the next window opens at (screen pixels); false before the first window.
    static bool RememberedPosition(POINT& point);
    // Forgets the remembered place (a new process starts without one; the tests start over).
    static void ForgetPosition();

    void NewLayer();
    void SetCurLayer(int index);
    void DeleteLayer(int index);
    void HideOtherLayers(int index);
    void ShowAllLayers();
    void FreezeAllLayers();
    void ThawAllLayers();
    void LockAllLayers();
    void UnlockAllLayers();
    void SearchLayers(const std::wstring& text);
    void ResetLayerList();
    void ShowContextMenu(POINT screenPoint);
    void OnMenuCommand(int command);
    void OnItemEvent(int index, LayerListItemEventType type);
    void OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId& id, std::size_t value);
    void OnFollowMainFrame(RECT mainRect);
    void ResizeLayout(int width, int height);

    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR param);

    CLayerList* List() const { return m_list.p; }
    CXScrollFrame* ScrollFrame() const { return m_sfList.p; }
    CXMenuEx* Menu() const { return m_menu.p; }
    CXFrame* Control(const wchar_t* name) const;
    const std::wstring& SearchText() const { return m_searchText; }
    int SelectedIndex() const { return m_selected; }
    SIZE MinimumSize() const { return SIZE{m_minWidth, m_minHeight}; }

private:
    HRESULT OnCreate() override;
    void OnUserSized(int width, int height) override;
    std::shared_ptr<POINT>& RememberedPlace() const override;
    void Attach(HWND owner, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device);
    void UpdateCurLayerName();
    void UpdateSearchLabel();
    void EnableRowButtons(bool setCurrent, bool remove, bool hideOthers);
    void Notice(const std::wstring& title, const std::wstring& text);
    // A cache call of the window's own: the window does not follow its own change.
    int OwnEdit(const std::function<int()>& call);
    void RunAllLayerCommand(const std::function<int()>& call, const wchar_t* title, const wchar_t* text);
    void SetSearchFound(bool found);
    void SaveSize(int width, int height);

    TXEventObserverObj<CLayerMgeWnd> m_observer;
    XPtr<CXFrame> m_btnClose, m_stCurLayerName, m_dpSearchLayerFrame, m_dpSearchLayer, m_stSearchLayer,
        m_edSearchLayer, m_btnCancelSearch, m_btnNewLayer, m_btnSetCurLayer, m_btnDelLayer,
        m_btnHideOtherLayer, m_btnShowAllLayer, m_dpListRegion, m_dpLTCurLayer, m_dpLTName, m_dpLTOff,
        m_dpLTFrozen, m_dpLTLocked, m_dpLTColor, m_dpLTLineStyle, m_dpLTLineWeight, m_dpLTPlottable,
        m_dpVSeparator, m_dpHSeparator, m_dpList;
    XPtr<CXScrollFrame> m_sfList;
    XPtr<CLayerList> m_list;
    XPtr<CXFrame> m_dpSearchEmpty;
    XPtr<CXMenuEx> m_menu;
    std::shared_ptr<CVisualizeDevice> m_device;
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    std::shared_ptr<CCadLineStyleCacheMge> m_lineStyleCache;
    int m_nameWidthAtSkin = 127;
    int m_listHeightAtSkin = 223;
    COLORREF m_placeholderColor = 0xFFFFFF;
    int m_rowHeight = 28;
    std::wstring m_searchText;
    int m_selected = -1;
    int m_followCache = 1;
    int m_usageReady = 0;
};

// Installs the layer manager behind the view's window host (the other kinds go to the host installed
// before) and registers the manager's element classes. The viewer's start-up calls it.
void InstallLayerMgeWndHost();
