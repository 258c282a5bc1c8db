// The find-shape window beside a drawing view: the preview and the editable name of the picked block,
// the counter of the current reference among those found, previous / next, the result list (which can
// be hidden), the scope (whole drawing or a rectangle picked in the view), a new pick, and the count
// records (add the count, open the records window). The current reference is outlined and brought into
// view. One at a time in the process; the search runs once, when the window opens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/XMenuEx.h"
#include "ui/controls/XScrollFrame.h"
#include "view/CadViewWndBase.h"
#include "view/tools/SelectRectFrame.h"
#include "viewer/panels/QZToolWndBase.h"
#include "viewer/panels/find/FindShapeList.h"
#include "viewer/panels/find/FindShapeSearch.h"

class CDSelectedEntities;
class CQZGpBitmap;
class CVisualizeDevice;
class ICadViewEditor;
class CMeasureNormalParamMge;
class CEntityInfoCacheMge;

inline constexpr IID IID_CFindShapeWnd = np::MakeGuid("1E6C8A37-F05B-4D92-B4A1-7C3E902D5F68");

class CFindShapeWnd : public CQZToolWndBase {
public:
    CFindShapeWnd();
    ~CFindShapeWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_FindShapeWnd_Cls"; }

    static CFindShapeWnd* Show(HWND owner, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                               std::shared_ptr<ICadViewEditor> editor, std::shared_ptr<CEntityInfoCacheMge> cache,
                               std::shared_ptr<CDSelectedEntities> picked, int offsetTop);
    static void Close();
    static CFindShapeWnd* Current();
    void ShowAgain();

    void RunShapeSearch(const std::vector<OdDbObjectId>& picked);
    void FillResultList(const std::vector<std::wstring>& labels);
    void UpdateFindCount();
    void SelectResult(int index, bool scrollIntoView);
    void SelectNextResult(bool wrap);
    void SelectPreviousResult();
    void DeleteResult(int index);
    void ShowRegionMenu(RECT anchor);
    void OnRegionMenuCommand(int command);
    void ShowAllResults();
    void ApplyRegion(const OdGeExtents3d& region);
    void ApplyPickedRegion(std::shared_ptr<TSelectedWindowRect> rect);
    void OnMeasureParamChanged(int id);
    void OnKeyDown(WPARAM key, LPARAM data);
    void OnListItemEvent(int index, FSListItemEventType event);
    void AddShapeRecord();
    void ShowRecords();
    void SetListShown(bool shown);

    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR param);

    const TFShapeResults& AllResults() const { return m_allResults; }
    const TFShapeResults& ShownResults() const { return m_shownResults; }
    int CurrentIndex() const { return m_currentIndex; }
    const std::wstring& ShapeName() const { return m_shapeName; }
    std::wstring NameEditText() const;
    void SetNameEditText(const std::wstring& text);
    const std::shared_ptr<OdGeExtents3d>& Region() const { return m_region; }
    const std::shared_ptr<OdGeExtents3d>& LastRegion() const { return m_lastRegion; }
    CFindShapeList* List() const { return m_list.p; }
    CXScrollFrame* ScrollFrame() const { return m_sfFShapeList.p; }
    CXMenuEx* RegionMenu() const { return m_menu.p; }
    CSelectRectFrame* Outline() const { return m_outline.get(); }
    const std::shared_ptr<CQZGpBitmap>& Preview() const { return m_preview; }
    CXFrame* Control(const wchar_t* name) const;
    std::wstring CounterText() const;
    std::wstring ScopeText() const;
    SIZE FullSize() const { return m_fullSize; }

protected:
    HRESULT OnCreateWindow() override;
    bool OnToolKeyDown(WPARAM key, LPARAM data) override;

private:
    void Init(ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device, std::shared_ptr<ICadViewEditor> editor,
              std::shared_ptr<CEntityInfoCacheMge> cache, std::shared_ptr<CDSelectedEntities> picked);
    void MakePreview();
    int ShownHeight();
    void Resize();
    bool HideOutline();
    void RedrawView();
    OdGeMatrix3d WorldToEye();
    void SetScrollPos(int index);
    void SetScopeText(const wchar_t* text);
    void ShowName();
    void EndNameEdit();

    TXEventObserverObj<CFindShapeWnd> m_observer;
    XPtr<CXFrame> m_btnClose, m_dpShapePreview, m_dpShapeNameFrame, m_dpShapeName, m_stShapeName, m_edShapeName,
        m_dpFindCount, m_stFindCount, m_btnPrevFindRec, m_btnNextFindRec, m_btnFindAgain, m_ckShowFShapeList,
        m_btnAddFindRec, m_btnShowFindRec, m_btnFindRect, m_dpFShapeListRegion, m_dpFShapeList;
    XPtr<CXScrollFrame> m_sfFShapeList;
    XPtr<CFindShapeList> m_list;
    XPtr<CXMenuEx> m_menu;
    SIZE m_fullSize{0, 0};
    int m_rowHeight = 28;
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    std::shared_ptr<CVisualizeDevice> m_renderDevice;
    std::shared_ptr<ICadViewEditor> m_editor;
    std::shared_ptr<CEntityInfoCacheMge> m_selectAgainCache;
    std::shared_ptr<CMeasureNormalParamMge> m_measureHub;
    std::shared_ptr<CQZGpBitmap> m_preview;
    CSelectRectFramePtr m_outline;
    std::vector<OdDbObjectId> m_pickedIds;
    std::wstring m_shapeName;
    TFShapeResults m_allResults;
    TFShapeResults m_shownResults;
    int m_currentIndex = -1;
    std::shared_ptr<OdGeExtents3d> m_region;
    std::shared_ptr<OdGeExtents3d> m_lastRegion;
    std::uint64_t m_pickHandle = 0;
};

// Installs the find-shape window behind the view's window host (with the records store's clean-up)
// and registers its element classes.
void InstallFindShapeWndHost();
