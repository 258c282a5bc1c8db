// The modal manager of the drawing's measure categories: the current one's name, a search that follows
// each keystroke, the category list, new category, hide all and show all; after a recolour it offers to
// recolour the measures already on that category. Resizable; its size is kept in the viewer ini.
#pragma once

#include <memory>
#include <string>

#include "app/windows/ShellBox.h"
#include "ui/controls/XScrollFrame.h"
#include "viewer/panels/measure/MeasureLayerList.h"

class CVisualizeDevice;
class ICadViewWndBase;

inline constexpr IID IID_CMeasureLayerMgeWnd = np::MakeGuid("5E7B2C94-0A16-4D38-8F4B-D9C1E63A7205");

// The first "分类N" (N from 1) no record is named (exact comparison).
std::wstring FirstFreeCategoryName(const CMeasureLayerList::Records& records);
// The records whose name holds the text, Latin letters matched in either case.
CMeasureLayerList::Records FilterCategories(const CMeasureLayerList::Records& records, const std::wstring& text);

class CMeasureLayerMgeWnd : public CShellBox {
public:
    CMeasureLayerMgeWnd();
    ~CMeasureLayerMgeWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_MeasureLayerMgeWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Runs the manager over host; 2 whenever it is closed.
    static int Show(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device);
    // The manager that runs now, or null.
    static CMeasureLayerMgeWnd* Current();

    void OnItemEvent(int index, MLListItemEventType type);
    void NewCategory();
    void DeleteCategory(int index);
    void HideAllCategories() { SetAllOff(true); }
    void ShowAllCategories() { SetAllOff(false); }
    void OnCategoryColorChanged(int index);
    void ApplySearch(const std::wstring& text);
    void LayoutForSize(int width, int height);

    CMeasureLayerList* List() const { return m_list.p; }
    CXScrollFrame* ScrollFrame() const { return m_sfList.p; }
    CXFrame* Control(const wchar_t* name) const;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    int RunModal(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device);
    void Init(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device);
    void RefreshCurrentName();
    void ReloadList();
    void UpdateSearchHint();
    void OpenSearchEdit();
    void CancelSearch();
    void SetAllOff(bool off);
    void OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId& id, std::size_t value);
    void Notice(const std::wstring& title, const std::wstring& text);
    std::wstring SearchText() const;

    XPtr<CXFrame> m_close, m_curName, m_searchFrame, m_search, m_searchHint, m_searchEdit, m_cancelSearch;
    XPtr<CXFrame> m_new, m_hideAll, m_showAll, m_listRegion, m_ltName, m_ltColor, m_ltOff, m_ltCurrent;
    XPtr<CXFrame> m_ltOperate, m_vSeparator, m_hSeparator, m_dpList, m_searchEmpty;
    XPtr<CXScrollFrame> m_sfList;
    XPtr<CMeasureLayerList> m_list;
    HWND m_host = nullptr;
    ICadViewWndBase* m_view = nullptr;
    std::shared_ptr<CVisualizeDevice> m_device;
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    int m_minWidth = 380;
    int m_minHeight = 414;
    int m_nameWidthAtSkin = 127;
    int m_listHeightAtSkin = 223;
    bool m_positioning = false;
    COLORREF m_placeholderColor = 0xFFFFFF;
    int m_rowHeight = 28;
    std::wstring m_lastSearch;
    int m_selected = -1;
    int m_refresh = 1;
    int m_usage = 0;
};
