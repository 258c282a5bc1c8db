// The measure statistics window of a drawing view: every length, area and perimeter measure of the
// active space in two lists with totals, narrowed to a picked set and to chosen colours and categories;
// a clicked row is framed in the view, the other layers are locked (drawn faded) so the measures stand
// out, and the totals go to the clipboard, a spreadsheet or tables in the drawing. One per process,
// 20 px inside the main window's right edge; the gathering runs once, on a worker thread.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "ui/controls/XScrollFrame.h"
#include "ui/windows/XWindow.h"
#include "view/CadViewWndBase.h"
#include "view/tools/SelectRectFrame.h"
#include "viewer/panels/measure/MCResultLists.h"
#include "viewer/panels/measure/MeasureCountData.h"

class CCadEditor;
class CCadLayerCacheMge;
class CDSelectedEntities;
class CMeasureNormalParamMge;
class CVisualizeDevice;
class ICadViewEditor;

inline constexpr IID IID_CMeasureCountWnd = np::MakeGuid("4D8B2E6F-91A3-4C57-B0E8-3F6C1D29A7E5");

// Locks every unlocked layer that is no measure category while it lives; unlocks exactly those after.
// The locks are the emphasis of a window, not the user's: a drawing saved meanwhile keeps its layers'
// own lock states.
class CMeasureLayerHighlightMge {
public:
    explicit CMeasureLayerHighlightMge(std::shared_ptr<CCadLayerCacheMge> layerCache);
    ~CMeasureLayerHighlightMge();
    CMeasureLayerHighlightMge(const CMeasureLayerHighlightMge&) = delete;
    CMeasureLayerHighlightMge& operator=(const CMeasureLayerHighlightMge&) = delete;

    const std::vector<OdDbObjectId>& LockedIds() const { return m_lockedIds; }

private:
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    std::vector<OdDbObjectId> m_lockedIds;
};

class CMeasureCountWnd : public CXWindow {
public:
    CMeasureCountWnd();
    ~CMeasureCountWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_MeasureCountWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    static CMeasureCountWnd* Show(HWND owner, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                  std::shared_ptr<ICadViewEditor> editor, int topOffset);
    static void Close();
    static CMeasureCountWnd* Current();

    // The actions of the window's controls.
    void ChooseAllMode();
    void ChoosePartMode();
    void StartMeasureSelect();
    void ClearPicked();
    void EditColorFilter();
    void EditCategoryFilter();
    void SelectLengthTab();
    void SelectAreaTab();
    void CopyResult();
    void ExportExcel();
    void ExportCadTable();
    void SetHighlight(bool on);
    void Refresh();
    void OnRowClicked(bool lengthList, int index);
    // The window query of the measure picker: the listed objects whose boxes lie wholly inside.
    void CollectInWindow(const OdGePoint3d& lowerLeft, const OdGePoint3d& upperRight,
                         std::vector<OdDbObjectId>& ids);

    bool IsLoaded() const { return m_loaded != 0; }
    // Stops the worker and waits for it.
    void StopGathering();
    const std::vector<MCLenRow>& LengthRows() const { return m_lengthRows; }
    const std::vector<MCAPRow>& AreaRows() const { return m_areaRows; }
    const std::vector<MCLenRow>& VisibleLengthRows() const { return m_visibleLengths; }
    const std::vector<MCAPRow>& VisibleAreaRows() const { return m_visibleAreas; }
    const std::map<OdDbObjectId, int>& ListedObjects() const { return m_listed; }
    const std::shared_ptr<std::map<OdDbObjectId, int>>& PickedSet() const { return m_picked; }
    CMCColorFilter* ColorFilter() const { return m_colorFilter.get(); }
    CMCLayerFilter* LayerFilter() const { return m_layerFilter.get(); }
    CMeasureLayerHighlightMge* LayerLocker() const { return m_locker.get(); }
    CDSelectedEntities* HighlightSet() const { return m_highlight.get(); }
    CSelectRectFrame* RowFrame() const { return m_rowFrame.get(); }
    CMCLenList* LengthList() const { return m_lenList.p; }
    CMCAPList* AreaList() const { return m_apList.p; }
    CXFrame* Control(const wchar_t* name);
    int TopOffset() const { return m_topOffset; }
    int RightGap() const { return m_rightGap; }

private:
    HRESULT OnCreate();
    void Init(int topOffset);
    void SetUp();
    void StartGathering();
    void OnGatherDone(std::shared_ptr<MeasureEntInfos> records);
    void OnFollowMainFrame(RECT mainRect);
    void OnParamChanged(int id);
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);
    XPtr<CXFrame> Bind(const wchar_t* name, int eventId);
    void ShowNoRecordsBox();
    void ShowFilteredEmptyBox();
    void ShowBox(const wchar_t* title, const wchar_t* text, int icon);
    bool NoListedObject() const { return m_loaded && m_listed.empty(); }
    // True once loaded with records; the "无测量记录" box when loaded without any.
    bool ReadyForRecords();
    void HideRowFrame(bool redraw);
    void ShowRowFrame(TMCListItemData& row);
    void ComputeOutline(TMCListItemData& row);
    void RedrawView();
    void SelectTab(bool lengths);
    void PostRefresh();
    void EndPicker();
    void SetLabel(CXFrame* label, const std::wstring& text);
    void FillListLayouts();

    TXEventObserverObj<CMeasureCountWnd> m_observer;
    std::vector<std::pair<XPtr<CXFrame>, int>> m_bound;
    HWND m_owner = nullptr;
    int m_topOffset = 0;
    int m_rightGap = 20;
    ICadViewWndBase* m_view = nullptr;
    std::shared_ptr<CVisualizeDevice> m_device;
    std::shared_ptr<ICadViewEditor> m_editor;
    OdGsViewPtr m_gsView;
    bool m_viewUnrotated = true;
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    int m_loaded = 0;
    std::shared_ptr<CMCColorFilter> m_colorFilter;
    std::shared_ptr<CMCLayerFilter> m_layerFilter;
    std::shared_ptr<std::map<OdDbObjectId, int>> m_picked;
    std::vector<MCLenRow> m_lengthRows;
    std::vector<MCAPRow> m_areaRows;
    std::map<OdDbObjectId, int> m_listed;
    std::vector<MCLenRow> m_visibleLengths;
    std::vector<MCAPRow> m_visibleAreas;
    std::shared_ptr<std::thread> m_worker;
    std::shared_ptr<std::atomic<int>> m_stop;
    std::shared_ptr<CMeasureDrawingBaton> m_baton;
    UINT_PTR m_lendTimer = 0;
    bool m_pickerRunning = false;
    std::shared_ptr<CDSelectedEntities> m_highlight;
    std::unique_ptr<CMeasureLayerHighlightMge> m_locker;
    int m_rowHeight = 28;
    CSelectRectFramePtr m_rowFrame;
    bool m_following = false;

    XPtr<CXFrame> m_btnClose, m_ckAll, m_ckPart, m_btnSel, m_btnClearSel, m_ckColor, m_btnColor, m_ckLayer,
        m_btnLayer, m_btnLenTab, m_btnAPTab, m_dpLenFrame, m_dpAPFrame, m_btnCopy, m_stTotalLen, m_stTotalArea,
        m_stTotalPerimeter, m_ckHighlight, m_btnExcel, m_btnCadTable, m_dpLoading, m_aniLoading;
    XPtr<CXScrollFrame> m_sfLen, m_sfAP;
    XPtr<CMCLenList> m_lenList;
    XPtr<CMCAPList> m_apList;
};

void RegisterMeasureCountWndClasses();
