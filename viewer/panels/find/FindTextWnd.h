// The find-and-replace text window beside a drawing view: the find text (searching at every change),
// previous / next through the matches with their counter, whole-text and case options, the scope
// (whole drawing or a rectangle picked in the view), the result list, and replacing in the current
// match or in every shown match under one undo step. The current match is outlined and brought into
// view; the window never draws into the drawing. One at a time in the process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XMenuEx.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStatic.h"
#include "view/CadViewWndBase.h"
#include "view/tools/SelectRectFrame.h"
#include "viewer/panels/QZToolWndBase.h"
#include "viewer/panels/find/FindRegionMenu.h"
#include "viewer/panels/find/FindTextList.h"
#include "viewer/panels/find/FindTextSearch.h"

class CVisualizeDevice;
class ICadViewEditor;
class CMeasureNormalParamMge;

inline constexpr IID IID_CFindTextWnd = np::MakeGuid("C0A4E7B1-5D28-4F63-9B1E-7A2D0F58C3E6");

// The scroll position that brings row index of count rows to the top of a list with that scroll range.
int FindListScrollPos(int index, int range, int count);
// The counter's text.
std::wstring FindMatchCounterText(int currentIndex, int count);
// The failure box's text after replacing all, by kept and dimension matches; empty when none kept.
std::wstring ReplaceAllFailureText(int kept, int dimensions);
// Whether a match has a bounding point inside the rectangle (in the eye coordinates of m, edges in).
bool MatchInRegion(const OdGePoint3dArray& points, const OdGeMatrix3d& m, const OdGeExtents3d& region);

class CFindTextWnd : public CQZToolWndBase {
public:
    CFindTextWnd();
    ~CFindTextWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_FindTextWnd_Cls"; }

    static CFindTextWnd* Show(HWND owner, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                              std::shared_ptr<ICadViewEditor> editor, int offsetTop);
    static void Close();
    static CFindTextWnd* Current();
    // The view's again: at the stored offsets, with the height of the shown regions.
    void ShowAgain();

    void RunFind();
    void ClearCurrentMatch();
    void FillResultList(const std::vector<std::wstring>& texts);
    void ApplyRegion(const OdGeExtents3d& region);
    void ShowAllMatches();
    void UpdateReplaceButtons();
    void UpdateMatchCounter();
    void SelectMatch(int index, bool scrollIntoView);
    void SelectNextMatch(bool wrap);
    void SelectPreviousMatch();
    void ShowRegionMenu(RECT anchor);
    void OnRegionMenuCommand(int command);
    void ApplyPickedRegion(std::shared_ptr<TSelectedWindowRect> rect);
    // The find text in editing mode with the focus; atCursor: the caret where the mouse was pressed.
    void BeginEditFindText(bool atCursor);
    void OnEnableReplaceChanged();
    void ReplaceCurrent();
    void ReplaceAll();
    void OnKeyDown(WPARAM key, LPARAM data);
    void OnResultRowChosen(int index);
    void OnMeasureParamChanged(int id);

    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR param);

    CFindTextSearch& Search() { return *m_search; }
    // Another search over the same drawing (its collection steps differ); the matches so far go.
    void ReplaceSearch(std::unique_ptr<CFindTextSearch> search);
    const TTextMatches& AllMatches() const { return m_allMatches; }
    const TTextMatches& ShownMatches() const { return m_shownMatches; }
    int CurrentIndex() const { return m_currentIndex; }
    const std::wstring& LastFindText() const { return m_lastFindText; }
    const std::shared_ptr<OdGeExtents3d>& Region() const { return m_region; }
    const std::shared_ptr<OdGeExtents3d>& LastRegion() const { return m_lastRegion; }
    CFindTextList* List() const { return m_list.p; }
    CXScrollFrame* ScrollFrame() const { return m_sfFindList.p; }
    CXMenuEx* RegionMenu() const { return m_menu.p; }
    CSelectRectFrame* MatchFrame() const { return m_matchFrame.get(); }
    CXFrame* Control(const wchar_t* name) const;
    std::wstring CounterText() const;
    std::wstring ScopeText() const;
    SIZE FullSize() const { return m_fullSize; }

protected:
    HRESULT OnCreateWindow() override;
    bool OnToolKeyDown(WPARAM key, LPARAM data) override;

private:
    void Init(ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device, std::shared_ptr<ICadViewEditor> editor);
    int ShownHeight();
    void Resize();
    void HideMatchFrame(bool redraw);
    void RedrawView();
    OdGsView* ActiveView();
    void SetScrollPos(int index);
    std::vector<std::wstring> ShownTexts() const;
    std::wstring FindEditText();
    std::wstring ReplaceEditText();
    bool IsTicked(const XPtr<CXFrame>& box) const;
    void EndEdit(const XPtr<CXFrame>& edit, const XPtr<CXFrame>& label);
    void ReportChanged(std::vector<OdDbEntityPtr>& entities);
    void SetScopeText(const wchar_t* text);
    void ShowShownMatchesAfterReplace();
    void FocusEdit(const XPtr<CXFrame>& edit, bool atCursor);

    TXEventObserverObj<CFindTextWnd> m_observer;
    XPtr<CXFrame> m_btnClose, m_dpFindTextFrame, m_dpFindText, m_stFindText, m_edFindText, m_dpFindCount,
        m_stFindCount, m_btnPrevFindRec, m_btnNextFindRec, m_dpReplaceRegion, m_dpReplaceText, m_stReplaceText,
        m_edReplaceText, m_btnReplace, m_btnReplaceAll, m_ckEnableReplace, m_ckShowFindList, m_ckMatchWholeWord,
        m_ckCaseSensitive, m_btnFindRect, m_dpFindListRegion, m_dpFindList;
    XPtr<CXScrollFrame> m_sfFindList;
    XPtr<CFindTextList> m_list;
    XPtr<CXMenuEx> m_menu;
    SIZE m_fullSize{0, 0};
    std::unique_ptr<CFindTextSearch> m_search = std::make_unique<CFindTextSearch>();
    std::wstring m_lastFindText;
    TTextMatches m_allMatches;
    TTextMatches m_shownMatches;
    int m_currentIndex = -1;
    std::shared_ptr<OdGeExtents3d> m_region;
    std::shared_ptr<OdGeExtents3d> m_lastRegion;
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    std::shared_ptr<CVisualizeDevice> m_renderDevice;
    std::shared_ptr<ICadViewEditor> m_editor;
    std::shared_ptr<CMeasureNormalParamMge> m_measureHub;
    CSelectRectFramePtr m_matchFrame;
    std::uint64_t m_pickHandle = 0;
    int m_rowHeight = 29;
};

// Installs the find text window behind the view's window host and registers its element classes.
void InstallFindTextWndHost();
