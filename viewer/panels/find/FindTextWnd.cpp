/*
 * Runs the find-and-replace tool window over a CAD view and plugs it into the view's chain of
 * window hosts. One window lives at a time, held by LiveWindow; Show and Close swap it, and posted
 * tasks compare against it before they touch a window. An edit or a changed option leads to
 * RunFind, which fills m_allMatches; m_shownMatches is that list, narrowed by the picked rectangle
 * when there is one. List rows, counter, outline and replace buttons follow m_shownMatches and
 * m_currentIndex, where -1 means nothing selected. The replace flows edit the drawing inside one
 * undo step and then drop the replaced matches from the list.
 */
#include "viewer/panels/find/FindTextWnd.h"

#include <algorithm>

#include "app/DebugLog.h"
#include "app/UsageEvents.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/ShellHelpers.h"
#include "kit/db/CmColor.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/VisualizeDevice.h"
#include "platform/core/CString.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "view/CadEditor.h"
#include "view/MeasureNormalParamMge.h"
#include "view/ViewHostWindows.h"
#include "viewer/docframe/ToolWindows.h"
#include "viewer/home/HomeShell.h"

namespace {

// Holds the reference that keeps the window alive between Show and Close. The pointers given out
// by Current and Show are borrowed from it and end with it.
XPtr<CFindTextWnd>& LiveWindow() {
    static XPtr<CFindTextWnd> live;
    return live;
}

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

// A control that the skin did not supply has a null frame and matches no sender, so its branch in
// OnControlEvent is simply never taken.
bool Is(CXElement* sender, const XPtr<CXFrame>& frame) {
    return frame && sender == static_cast<CXElement*>(frame.p);
}

template <class T>
T* As(const XPtr<CXFrame>& frame) {
    return dynamic_cast<T*>(frame.p);
}

void SetLabel(const XPtr<CXFrame>& frame, const std::wstring& text) {
    if (auto* label = As<CXStatic>(frame)) {
        label->SetText(text);
        label->Invalidate();
    }
}

void SetEditText(const XPtr<CXFrame>& frame, const std::wstring& text) {
    if (auto* edit = As<CXEdit>(frame)) {
        edit->SetText(text);
    }
}

void SetShown(const XPtr<CXFrame>& frame, bool visible) {
    if (frame) {
        frame->SetVisible(visible);
    }
}

void Enable(const XPtr<CXFrame>& frame, bool enabled) {
    if (frame) {
        frame->SetEnable(enabled);
        frame->Invalidate();
    }
}

}  // namespace

// Maps a row to a scroll position by proportion, rounding down: row 30 of 100 with a range of 900
// gives 270. The product is taken in 64 bits because row 50000 with a range of 100000 would
// already overflow an int.
int FindListScrollPos(int index, int range, int count) {
    if (index < 0 || range <= 0 || count <= 0) {
        return 0;
    }
    return int(std::uint64_t(index) * std::uint64_t(range) / std::uint64_t(count));
}

// Takes the zero-based index, so 4 of 12 reads "5/12", and the -1 of an empty list reads "0/0"
// without a special case.
std::wstring FindMatchCounterText(int currentIndex, int count) {
    CStringW text;
    text.Format(L"%d/%d", currentIndex + 1, count);
    return std::wstring(text.GetString());
}

// The first number already includes the second: 5 kept with 2 dimensions says that 5 failed, 2 of
// them dimension texts. Nothing kept gives an empty string.
std::wstring ReplaceAllFailureText(int kept, int dimensions) {
    if (kept <= 0) {
        return std::wstring();
    }
    CStringW text;
    text.Format(L"有%d项替换失败,其中有%d项是尺寸标注的文本，不允许修改！", kept, dimensions);
    return std::wstring(text.GetString());
}

// A match counts as inside when at least one of its points falls in the rectangle, borders
// included; z is ignored. Both the points and the rectangle go through the same matrix, so the
// test is made in the plane of the view.
bool MatchInRegion(const OdGePoint3dArray& points, const OdGeMatrix3d& m, const OdGeExtents3d& region) {
    OdGePoint3d lo = region.minPoint(), hi = region.maxPoint();
    lo.transformBy(m);
    hi.transformBy(m);
    // The corners are sorted again after the transform, since a turned view can swap them: a
    // quarter turn takes (0,0) and (10,5) to (0,0) and (-5,10), so x runs from -5 to 0.
    const double x0 = std::min(lo.x, hi.x), x1 = std::max(lo.x, hi.x);
    const double y0 = std::min(lo.y, hi.y), y1 = std::max(lo.y, hi.y);
    for (const OdGePoint3d& p : points) {
        OdGePoint3d q = p;
        q.transformBy(m);
        if (x0 <= q.x && q.x <= x1 && y0 <= q.y && q.y <= y1) {
            return true;
        }
    }
    return false;
}

CFindTextWnd::CFindTextWnd() : m_observer(this, &CFindTextWnd::OnControlEvent, &CFindTextWnd::OnMenuEvent) {}

// Undoes whatever still points at this window: the hub's callback, a running pick, and the
// observer on the menu and controls. Since m_observer is a member, none of them may keep its
// address once this returns.
CFindTextWnd::~CFindTextWnd() {
    StopFollowing();
    if (m_measureHub) {
        m_measureHub->Unsubscribe(this);
        m_measureHub.reset();
    }
    if (m_matchFrame && m_matchFrame->IsShown()) {
        m_matchFrame->Hide();
        RedrawView();
    }
    m_layerCache.reset();
    // Ending a pick may post one more task that holds this address. The task compares it with
    // Current() before using it, and by now the live window is no longer this one.
    if (m_pickHandle && m_view) {
        m_view->CancelSelectWindowRect(m_pickHandle);
        m_pickHandle = 0;
    }
    if (m_menu) {
        m_menu->RemoveEventObserver(kMenuItemChosen, &m_observer);
    }
    for (CXFrame* control :
         {m_btnClose.p, m_dpFindText.p, m_edFindText.p, m_btnPrevFindRec.p, m_btnNextFindRec.p, m_dpReplaceText.p,
          m_edReplaceText.p, m_btnReplace.p, m_btnReplaceAll.p, m_ckEnableReplace.p, m_ckShowFindList.p,
          m_ckMatchWholeWord.p, m_ckCaseSensitive.p, m_btnFindRect.p, static_cast<CXFrame*>(m_sfFindList.p)}) {
        if (control) {
            // The ids are the union of those registered in OnCreateWindow, taken off every listed
            // control whatever it was bound to. A new event in the bindings table needs its id
            // here, and a newly observed control needs its place in the list above.
            for (int id : {kButtonClick, int(kFrameEventLButtonDown), int(kEditEventKillFocus), int(kEditEventChange),
                           int(kEditEventKeyDown), kAsyncChangeEvent, kScrollFrameVScrolled}) {
                control->RemoveEventObserver(id, &m_observer);
            }
        }
    }
    m_matchFrame = nullptr;
}

// Answers the window's own id with its CXElement pointer and one reference that the caller must
// release; other ids go to the base class.
HRESULT STDMETHODCALLTYPE CFindTextWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CFindTextWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

CFindTextWnd* CFindTextWnd::Current() {
    return LiveWindow().p;
}

// Replaces an open window by a new one. The result is borrowed from LiveWindow and is null when
// the window could not be made.
CFindTextWnd* CFindTextWnd::Show(HWND owner, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                 std::shared_ptr<ICadViewEditor> editor, int offsetTop) {
    Close();
    XPtr<CFindTextWnd> window(new CFindTextWnd());
    LiveWindow() = window;
    if (!window->CreateToolWindow(owner, view, offsetTop, Scaled(5))) {
        LogDebugLine(L"FindTextWnd: the window could not be made");
        Close();
        return nullptr;
    }
    // Init has to come before the placing, because it shows the result list region and ShownHeight
    // leaves out regions that are hidden.
    window->Init(view, std::move(device), std::move(editor));
    window->PlaceAtOffsets(window->m_fullSize.cx, window->ShownHeight());
    window->BeginEditFindText(false);
    window->StartFollowing();
    return window.p;
}

// The local reference keeps the object alive through DestroyWindow. The live slot is emptied
// first, so code that runs during the destruction finds no current window and a nested Close
// returns at once.
void CFindTextWnd::Close() {
    XPtr<CFindTextWnd> window = LiveWindow();
    if (!window) {
        return;
    }
    window->StopFollowing();
    LiveWindow() = nullptr;
    if (window->m_hWnd && ::IsWindow(window->m_hWnd)) {
        window->DestroyWindow();
    }
}

// Takes ownership of another search object; null is ignored. The collected matches and the last
// searched text go with the old search.
void CFindTextWnd::ReplaceSearch(std::unique_ptr<CFindTextSearch> search) {
    if (!search) {
        return;
    }
    // The new search takes its database from the old one, so it must be attached before m_search
    // is overwritten. The callback may capture this because the window owns the search.
    search->Attach(OdDbDatabasePtr(m_search->Database()), [this]() { return ActiveView(); }, m_layerCache);
    m_search = std::move(search);
    m_allMatches.clear();
    m_shownMatches.clear();
    m_currentIndex = -1;
    m_lastFindText.clear();
}

void CFindTextWnd::ShowAgain() {
    PlaceAtOffsets(m_fullSize.cx, ShownHeight());
}

// Returns a borrowed pointer, or null when the skin has no such control; the reference that
// FindChild adds is given back here.
CXFrame* CFindTextWnd::Control(const wchar_t* name) const {
    CXFrame* root = GetRootFrame();
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();  // the window's tree keeps it
    return out;
}

// Binds the skin's named controls to their members, builds the result list and sets the starting
// state. Failing to load the skin or to get a root frame fails the creation; a single missing
// control does not, it leaves a null member that the helpers above accept.
HRESULT CFindTextWnd::OnCreateWindow() {
    if (FAILED(LoadSkinElement(L"\\Viewer\\docframe\\findtextwnd.xml", "FindTextWnd", this)) || !GetRootFrame()) {
        return E_FAIL;
    }
    m_rowHeight = Scaled(29);
    // One named control with up to three events to observe; -1 marks an unused place and is
    // skipped by the loop below.
    struct TBinding {
        XPtr<CXFrame>* slot;
        const wchar_t* name;
        int events[3];
    };
    const TBinding bindings[] = {
        {&m_btnClose, L"BtnClose", {kButtonClick, -1, -1}},
        {&m_dpFindTextFrame, L"dpFindTextFrame", {-1, -1, -1}},
        {&m_dpFindText, L"dpFindText", {kFrameEventLButtonDown, -1, -1}},
        {&m_stFindText, L"stFindText", {-1, -1, -1}},
        {&m_edFindText, L"edFindText", {kEditEventKillFocus, kEditEventChange, kEditEventKeyDown}},
        {&m_dpFindCount, L"dpFindCount", {-1, -1, -1}},
        {&m_stFindCount, L"stFindCount", {-1, -1, -1}},
        {&m_btnPrevFindRec, L"btnPrevFindRec", {kButtonClick, -1, -1}},
        {&m_btnNextFindRec, L"btnNextFindRec", {kButtonClick, -1, -1}},
        {&m_dpReplaceRegion, L"dpReplaceRegion", {-1, -1, -1}},
        {&m_dpReplaceText, L"dpReplaceText", {kFrameEventLButtonDown, -1, -1}},
        {&m_stReplaceText, L"stReplaceText", {-1, -1, -1}},
        {&m_edReplaceText, L"edReplaceText", {kEditEventKillFocus, kEditEventChange, kEditEventKeyDown}},
        {&m_btnReplace, L"btnReplace", {kButtonClick, -1, -1}},
        {&m_btnReplaceAll, L"btnReplaceAll", {kButtonClick, -1, -1}},
        {&m_ckEnableReplace, L"ckEnableReplace", {kAsyncChangeEvent, -1, -1}},
        {&m_ckShowFindList, L"ckShowFindList", {kAsyncChangeEvent, -1, -1}},
        {&m_ckMatchWholeWord, L"ckMatchWholeWord", {kAsyncChangeEvent, -1, -1}},
        {&m_ckCaseSensitive, L"ckCaseSensitive", {kAsyncChangeEvent, -1, -1}},
        {&m_btnFindRect, L"btnFindRect", {kButtonClick, -1, -1}},
        {&m_dpFindListRegion, L"dpFindListRegion", {-1, -1, -1}},
        {&m_dpFindList, L"dpFindList", {-1, -1, -1}},
    };
    for (const TBinding& b : bindings) {
        *b.slot = FindNamedFrame(*this, b.name);
        for (int id : b.events) {
            if (id >= 0 && *b.slot) {
                (*b.slot)->AddEventObserver(id, &m_observer);
            }
        }
    }
    m_sfFindList = XPtr<CXScrollFrame>(dynamic_cast<CXScrollFrame*>(FindNamedFrame(*this, L"sfFindList").get()));
    // The labels let the mouse through, so that a press on the shown text reaches the panel under
    // it, whose button-down event opens the edit.
    for (const XPtr<CXFrame>* label : {&m_stFindText, &m_stReplaceText}) {
        if (auto* l = As<CXStatic>(*label)) {
            l->SetHitTestTransparent();
        }
    }
    if (m_sfFindList) {
        m_sfFindList->AddEventObserver(kScrollFrameVScrolled, &m_observer);
        ApplyScrollBarLook(m_sfFindList->GetVScrollBar(), true, GetDpiScale());
        m_sfFindList->HScrollAllowed = FALSE;
        // With the step set to one row height, scrolling comes to rest on whole rows.
        m_sfFindList->SnapToStep = TRUE;
        m_sfFindList->SetStep(m_rowHeight);
        m_list = new CFindTextList();
        m_list->SetDockType(kDockTop);
        m_list->SetMarginType(0);
        m_list->SetMargin(RECT{0, 0, 0, 0}, false);
        m_list->SetRect(RECT{0, 0, m_sfFindList->GetWidth(), m_sfFindList->GetHeight()}, false);
        m_list->SetRowSize(SIZE{Scaled(342), m_rowHeight});
        m_list->SetCallback([this](int index) { OnResultRowChosen(index); });
        m_sfFindList->SetContent(m_list.p);
    }
    // The skin's size is the size with all regions open. It is kept as the fixed reference from
    // which ShownHeight subtracts.
    const RECT skin = GetInitialRect();
    m_fullSize = SIZE{skin.right - skin.left, skin.bottom - skin.top};
    // The find and replace fields each have an edit and a label of which one is shown at a time;
    // both start as labels.
    for (const XPtr<CXFrame>* hidden :
         {&m_dpReplaceRegion, &m_dpFindListRegion, &m_edFindText, &m_edReplaceText, &m_stFindCount}) {
        SetShown(*hidden, false);
    }
    SetShown(m_stFindText, true);
    SetShown(m_stReplaceText, true);
    m_currentIndex = -1;
    FillResultList({});
    return S_OK;
}

// Connects the created window to its view, device and editor. View, device and editor may each be
// null; the parts that depend on them then stay idle.
void CFindTextWnd::Init(ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                        std::shared_ptr<ICadViewEditor> editor) {
    m_view = view;
    m_layerCache = view ? view->GetLayerCacheMge() : nullptr;
    m_renderDevice = std::move(device);
    m_editor = std::move(editor);
    m_measureHub = view ? view->GetMeasureParamMge() : nullptr;
    if (m_measureHub) {
        m_measureHub->Subscribe(this, [this](int id) { OnMeasureParamChanged(id); });
    }
    OdDbDatabasePtr database;
    // The render device's database is preferred and the view's is the fallback. With neither, the
    // search is attached to a null database and the replace flows return early.
    if (m_renderDevice && m_renderDevice->GetDatabase()) {
        database = OdDbDatabasePtr(m_renderDevice->GetDatabase());
    } else if (view) {
        database = view->GetDatabase();
    }
    // The search gets a weak reference, so it does not prolong the editor's life; once the editor
    // is gone it sees no active view.
    std::weak_ptr<ICadViewEditor> weakEditor = m_editor;
    m_search->Attach(database, [weakEditor]() -> OdGsView* {
        auto editor = weakEditor.lock();
        return editor ? editor->GetActiveView() : nullptr;
    }, m_layerCache);
    // The outline frame comes from a CCadEditor. With another kind of editor it stays null, and
    // matches are listed and counted but not outlined.
    m_matchFrame = nullptr;
    if (auto* cadEditor = dynamic_cast<CCadEditor*>(m_editor.get())) {
        m_matchFrame = cadEditor->StartSelectRect();
    }
    // The tick is set on the box itself, so the list region is shown by hand right after to agree
    // with it.
    if (auto* box = As<CXCheckBox>(m_ckShowFindList)) {
        box->CheckValue = kChecked;
        box->ApplyStateImages();
    }
    SetShown(m_dpFindListRegion, true);
    FillResultList({});
}

// Takes the height of each hidden region off the full skin height: a full height of 400 with a
// hidden replace region of 60 gives 340.
int CFindTextWnd::ShownHeight() {
    int height = m_fullSize.cy;
    for (const XPtr<CXFrame>* region : {&m_dpReplaceRegion, &m_dpFindListRegion}) {
        if (*region && !(*region)->OwnVisible()) {
            height -= (*region)->GetHeight();
        }
    }
    return height;
}

// Keeps the window's top-left corner and width and changes its height to what ShownHeight gives.
// Call it after a region was shown or hidden.
void CFindTextWnd::Resize() {
    if (!m_hWnd) {
        return;
    }
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    ::MoveWindow(m_hWnd, own.left, own.top, m_fullSize.cx, ShownHeight(), TRUE);
    if (CXFrame* root = GetRootFrame()) {
        root->Relayout();
        root->Invalidate();
    }
}

OdGsView* CFindTextWnd::ActiveView() {
    return m_editor ? m_editor->GetActiveView() : nullptr;
}

void CFindTextWnd::RedrawView() {
    if (m_view) {
        m_view->InvalidateModel(false);
        m_view->Invalidate(true);
    }
}

// Pass false when a redraw follows anyway, as when SelectMatch is about to show the frame around
// another match.
void CFindTextWnd::HideMatchFrame(bool redraw) {
    if (m_matchFrame && m_matchFrame->IsShown()) {
        m_matchFrame->Hide();
        if (redraw) {
            RedrawView();
        }
    }
}

// A missing check box counts as not ticked, which means a plain search that ignores case.
bool CFindTextWnd::IsTicked(const XPtr<CXFrame>& box) const {
    auto* check = dynamic_cast<CXCheckBox*>(box.p);
    return check && check->CheckValue == kChecked;
}

std::wstring CFindTextWnd::FindEditText() {
    auto* edit = As<CXEdit>(m_edFindText);
    return edit ? edit->GetText() : std::wstring();
}

std::wstring CFindTextWnd::ReplaceEditText() {
    auto* edit = As<CXEdit>(m_edReplaceText);
    return edit ? edit->GetText() : std::wstring();
}

// Gives one row for each shown match in the same order, an empty one where a match has no record,
// so a row index can be used as a match index.
std::vector<std::wstring> CFindTextWnd::ShownTexts() const {
    std::vector<std::wstring> texts;
    texts.reserve(m_shownMatches.size());
    for (const TTextMatchPtr& match : m_shownMatches) {
        texts.push_back(match->baseInfo ? match->baseInfo->text : std::wstring());
    }
    return texts;
}

std::wstring CFindTextWnd::CounterText() const {
    auto* label = dynamic_cast<CXStatic*>(m_stFindCount.p);
    return label ? label->GetText() : std::wstring();
}

std::wstring CFindTextWnd::ScopeText() const {
    auto* button = dynamic_cast<CXButton*>(m_btnFindRect.p);
    return button ? button->StateText(kStateNormal) : std::wstring();
}

void CFindTextWnd::SetScopeText(const wchar_t* text) {
    if (auto* button = As<CXButton>(m_btnFindRect)) {
        button->SetTextAll(text);
        button->Invalidate();
    }
}

// Searches again from the edit's text and the two option boxes, then shows the result through the
// region if one is set. An empty text clears the results and hides the counter.
void CFindTextWnd::RunFind() {
    const std::wstring text = FindEditText();
    // This text is also what the replace flows look for later, so they work on the text that was
    // searched and not on whatever the edit holds by then.
    if (text != m_lastFindText) {
        m_lastFindText = text;
    }
    m_shownMatches.clear();
    m_allMatches.clear();
    // Remembers that an outline was taken away. SelectMatch redraws when it outlines a new match;
    // with no match left the view has to be redrawn here, or the old outline would stay on screen.
    bool redraw = false;
    if (m_matchFrame && m_matchFrame->IsShown()) {
        m_matchFrame->Hide();
        redraw = true;
    }
    if (!text.empty()) {
        try {
            m_search->SearchText(text, IsTicked(m_ckMatchWholeWord), IsTicked(m_ckCaseSensitive), m_allMatches);
        } catch (...) {
            // A drawing the walk cannot read through ends this search with nothing found.
            LogCaughtError(L"Find text error");
            m_allMatches.clear();
        }
    }
    LogDebugLine(L"Find text: %d matches", int(m_allMatches.size()));
    SetShown(m_stFindCount, !text.empty());
    if (m_region) {
        ApplyRegion(*m_region);
        // ApplyRegion finds the frame already hidden and so does not redraw for it; this makes up
        // for that when the rectangle holds no match.
        if (redraw && m_currentIndex < 0) {
            RedrawView();
        }
        return;
    }
    m_shownMatches = m_allMatches;
    // Set before FillResultList, which passes it to the list as the current row.
    m_currentIndex = m_shownMatches.empty() ? -1 : 0;
    FillResultList(ShownTexts());
    if (m_currentIndex < 0) {
        UpdateMatchCounter();
        if (redraw) {
            RedrawView();
        }
    } else {
        SelectMatch(0, false);
    }
    if (m_dpReplaceRegion && m_dpReplaceRegion->OwnVisible()) {
        UpdateReplaceButtons();
    }
}

// Brings the window back to an empty state for a drawing whose matches no longer hold. The layer
// answers of the search are forgotten as well, so hidden layers are asked for anew.
void CFindTextWnd::ClearCurrentMatch() {
    HideMatchFrame(true);
    m_search->ForgetLayerStates();
    m_allMatches.clear();
    m_shownMatches.clear();
    m_currentIndex = -1;
    // Cleared before the edit is emptied below: a change event from the edit then compares an
    // empty text with an empty text and starts no search.
    m_lastFindText.clear();
    if (m_list) {
        m_list->SetItems({}, -1);
    }
    SetLabel(m_stFindText, L"");
    SetEditText(m_edReplaceText, L"");
    SetLabel(m_stReplaceText, L"");
    SetEditText(m_edFindText, L"");
    m_lastFindText.clear();
    UpdateReplaceButtons();
    UpdateMatchCounter();
}

// Shows the texts as rows and pads them with blank rows until the panel is full. A blank row has
// no match behind it; choosing one is turned away by the index check in SelectMatch.
void CFindTextWnd::FillResultList(const std::vector<std::wstring>& texts) {
    if (!m_list || !m_sfFindList) {
        return;
    }
    const int rowHeight = std::max(1, m_rowHeight);
    // Counts the rows that fit, rounding up from about half a row. With rows of 29 at scale 1, a
    // height of 203 gives (203+2+14)/29 = 7, and 216 gives 232/29 = 8.
    const std::size_t n =
        std::size_t(std::max(0, (m_sfFindList->GetHeight() + 2 * Scaled(1) + rowHeight / 2) / rowHeight));
    std::vector<std::wstring> rows = texts;
    // Fewer texts than places means everything is visible and scrolling is turned off. An exactly
    // full panel already allows it.
    if (rows.size() < n) {
        rows.resize(n);
        m_sfFindList->VScrollAllowed = FALSE;
    } else {
        m_sfFindList->VScrollAllowed = TRUE;
    }
    m_list->SetItems(rows, m_currentIndex);
    m_sfFindList->RequestLayout();
    m_sfFindList->Invalidate();
}

// Filters m_allMatches afresh into m_shownMatches and selects the first hit. As the full list is
// left alone, another rectangle or the whole drawing can follow without a new search.
void CFindTextWnd::ApplyRegion(const OdGeExtents3d& region) {
    // Stays the identity when there is no active view, so points and rectangle are then compared
    // as they are.
    OdGeMatrix3d m;
    if (OdGsView* view = ActiveView()) {
        m = view->viewingMatrix();
    }
    m_currentIndex = -1;
    bool hadFrame = false;
    if (m_matchFrame && m_matchFrame->IsShown()) {
        m_matchFrame->Hide();
        hadFrame = true;
    }
    m_shownMatches.clear();
    for (const TTextMatchPtr& match : m_allMatches) {
        if (match->points.empty()) {
            continue;
        }
        // Caught for each match, so an entity that cannot be read drops out alone and the others
        // are still tested.
        try {
            if (!MatchInRegion(GetHitBoundingPoints(match, ActiveView()), m, region)) {
                continue;
            }
        } catch (...) {
            LogCaughtError(L"Find text error");
            continue;
        }
        m_shownMatches.push_back(match);
    }
    if (!m_shownMatches.empty()) {
        m_currentIndex = 0;
    }
    FillResultList(ShownTexts());
    SetScopeText(L"统计:矩形区域");
    LogDebugLine(L"Find text: %d matches in the rectangle", int(m_shownMatches.size()));
    if (m_currentIndex < 0) {
        UpdateMatchCounter();
        if (hadFrame) {
            RedrawView();
        }
    } else {
        SelectMatch(0, false);
    }
    UpdateReplaceButtons();
}

// Goes back to the unfiltered list and forgets the rectangle in use, while m_lastRegion stays for
// the menu. With no matches at all the list needs no refill, since the shown matches are drawn
// from the full list.
void CFindTextWnd::ShowAllMatches() {
    if (!m_allMatches.empty()) {
        HideMatchFrame(false);
        m_shownMatches = m_allMatches;
        m_currentIndex = 0;
        FillResultList(ShownTexts());
        SelectMatch(0, false);
    }
    SetScopeText(L"统计:全图");
    m_region.reset();
    UpdateReplaceButtons();
}

// Both buttons need a replacement text and at least one shown match. An empty replacement is
// therefore not offered, and the click handlers and replace methods check the same again.
void CFindTextWnd::UpdateReplaceButtons() {
    const bool on = !ReplaceEditText().empty() && !m_shownMatches.empty();
    Enable(m_btnReplace, on);
    Enable(m_btnReplaceAll, on);
}

// Writes the "n/m" text and shifts width between the find field and the counter panel so that the
// longer of the two gets room.
void CFindTextWnd::UpdateMatchCounter() {
    auto* counter = As<CXStatic>(m_stFindCount);
    if (!counter) {
        return;
    }
    int need = 0;
    // The room the typed text takes, read from the label even while the edit is shown.
    // OnControlEvent resizes the label to the text before it starts a search for this reason.
    if (m_stFindText) {
        const RECT margin = m_stFindText->GetMargin();
        need = m_stFindText->GetWidth() + margin.left + margin.right;
    }
    counter->SetText(FindMatchCounterText(m_currentIndex, int(m_shownMatches.size())));
    const SIZE desired = counter->GetDesiredSize();
    counter->SetRect(RECT{0, 0, desired.cx, desired.cy}, false);
    const int w = desired.cx;
    const int d = m_dpFindCount ? m_dpFindCount->GetWidth() : w;
    const int findWidth = m_dpFindText ? m_dpFindText->GetWidth() : 0;
    if (m_dpFindText && m_dpFindCount) {
        // The counter grows at the cost of the find field, and their sum stays the same: a counter
        // going from 40 to 52 takes a field of 200 to 188.
        if (w > d && need < findWidth) {
            m_dpFindText->SetWidth(findWidth - (w - d), false);
            if (m_edFindText) {
                m_edFindText->SetWidth(m_edFindText->GetWidth() - (w - d), false);
            }
            m_dpFindCount->SetWidth(w, false);
        } else if (w < d && need > findWidth) {
            const int s = d - w;
            m_dpFindText->SetWidth(findWidth + s, false);
            if (m_edFindText) {
                m_edFindText->SetWidth(m_edFindText->GetWidth() + s, false);
            }
            m_dpFindCount->SetWidth(w, false);
        }
    }
    if (m_dpFindTextFrame) {
        m_dpFindTextFrame->RequestLayout();
        m_dpFindTextFrame->Invalidate();
    }
}

void CFindTextWnd::SetScrollPos(int index) {
    if (!m_sfFindList || m_shownMatches.empty()) {
        return;
    }
    CXVScrollBar* bar = m_sfFindList->GetVScrollBar();
    // With scrolling turned off the range counts as 0, which makes the position 0 whatever the
    // row.
    const int range = bar && m_sfFindList->VScrollAllowed ? bar->Range : 0;
    m_sfFindList->SetVScrollPos(FindListScrollPos(index, range, int(m_shownMatches.size())));
}

// The one place where a match becomes current: it updates the index, list, counter and outline
// together. An index outside the shown matches is ignored.
void CFindTextWnd::SelectMatch(int index, bool scrollIntoView) {
    if (index < 0 || index >= int(m_shownMatches.size())) {
        return;
    }
    m_currentIndex = index;
    LogDebugLine(L"Find text: match %d/%d", index + 1, int(m_shownMatches.size()));
    // The list is told only when it is not already on this row.
    if (m_list && m_list->CurrentIndex() != index) {
        m_list->SetCurrent(index);
    }
    if (scrollIntoView && m_list) {
        CXVScrollBar* bar = m_sfFindList ? m_sfFindList->GetVScrollBar() : nullptr;
        if (!m_list->IsRowVisible(index, bar ? bar->Position : 0)) {
            SetScrollPos(index);
        }
    }
    UpdateMatchCounter();
    HideMatchFrame(false);
    // A copy of the shared pointer, so the match outlives any change to the list during the calls
    // below.
    const TTextMatchPtr match = m_shownMatches[std::size_t(index)];
    try {
        const OdGePoint3dArray& points = GetHitBoundingPoints(match, ActiveView());
        if (!points.empty() && m_matchFrame) {
            OdCmColor color;
            color.setRGB(230, 81, 0);
            // The outline width is the view unit at this moment, or -1.0 without a hub.
            // OnMeasureParamChanged keeps it up to date while the frame is shown.
            const double width = m_measureHub ? m_measureHub->GetViewUnit() : -1.0;
            m_matchFrame->Show(points, color, Scaled(30), width);
            RedrawView();
        }
    } catch (...) {
        // A match whose entity no longer opens stays listed; it is only not outlined.
        LogCaughtError(L"Find text error");
    }
}

// Steps forward, and from the last match back to the first when wrap is set. With nothing selected
// yet, -1 + 1 selects the first match.
void CFindTextWnd::SelectNextMatch(bool wrap) {
    if (m_shownMatches.empty()) {
        return;
    }
    const int count = int(m_shownMatches.size());
    if (m_currentIndex < count - 1) {
        SelectMatch(m_currentIndex + 1, false);
        CXVScrollBar* bar = m_sfFindList ? m_sfFindList->GetVScrollBar() : nullptr;
        if (m_list && !m_list->IsRowVisible(m_currentIndex, bar ? bar->Position : 0)) {
            // Scrolls to the row one panel height above the new one, so that it enters near the
            // bottom and the list does not jump: row 20 in a panel of 203 with rows of 29 scrolls
            // to 20 - 7 = 13. SelectMatch has already moved m_currentIndex here.
            const int parentHeight = m_list->GetParent() ? m_list->GetParent()->GetHeight() : 0;
            const int first = std::max(0, m_currentIndex - parentHeight / std::max(1, m_rowHeight));
            SetScrollPos(first);
        }
    } else if (wrap) {
        SelectMatch(0, true);
    }
}

// Stops at the first match; unlike the step forward it has no wrap.
void CFindTextWnd::SelectPreviousMatch() {
    if (!m_shownMatches.empty() && m_currentIndex > 0) {
        SelectMatch(m_currentIndex - 1, true);
    }
}

void CFindTextWnd::ShowRegionMenu(RECT anchor) {
    PopupFindRegionMenu(m_menu, &m_observer, m_hWnd, anchor, bool(m_region), bool(m_lastRegion));
}

void CFindTextWnd::OnRegionMenuCommand(int command) {
    switch (command) {
        case kFindRegionWhole:
            ShowAllMatches();
            break;
        case kFindRegionPick:
        case kFindRegionPickAgain: {
            // The old rectangle is dropped as soon as a new pick begins, so a search made while
            // picking covers the whole drawing. m_lastRegion still remembers it.
            m_region.reset();
            if (!m_view) {
                break;
            }
            CFindTextWnd* self = this;
            // Shared with the callback because the handle is known only once the call returns. The
            // posted task reads it later, when it is filled in, and a handle of 0 is never
            // accepted.
            auto handle = std::make_shared<std::uint64_t>(0);
            *handle = m_view->StartSelectWindowRect([self, handle](std::shared_ptr<TSelectedWindowRect> rect) {
                // The pick tool calls back from inside its own mouse handling. Only the pick still
                // awaited counts: ending it from here calls back once more, with nothing.
                PostUITask([self, handle, rect]() {
                    if (CFindTextWnd::Current() == self && *handle && self->m_pickHandle == *handle) {
                        self->ApplyPickedRegion(rect);
                    }
                });
            });
            // Makes this the awaited pick. A late task of an earlier pick carries another handle
            // and is ignored.
            m_pickHandle = *handle;
            break;
        }
        case kFindRegionLast:
            if (m_lastRegion) {
                m_region = m_lastRegion;
                ApplyRegion(*m_region);
            }
            break;
        default:
            break;
    }
}

// Ends the pick and turns its two corners into the search region. A null rectangle means that
// nothing was picked and brings back the whole drawing.
void CFindTextWnd::ApplyPickedRegion(std::shared_ptr<TSelectedWindowRect> rect) {
    if (Current() != this) {
        return;
    }
    if (const std::uint64_t handle = m_pickHandle) {
        // Zeroed before the cancel, because the cancel calls back once more with nothing. That
        // task must no longer match, or it would reach ShowAllMatches and undo the region set
        // below.
        m_pickHandle = 0;
        if (m_view) {
            m_view->CancelSelectWindowRect(handle);
        }
    }
    if (!rect) {
        ShowAllMatches();
        return;
    }
    const OdGePoint3d& a = rect->first;
    const OdGePoint3d& b = rect->second;
    // Sorted per axis so that the drag direction does not matter: a pick from (10,2) to (4,8)
    // becomes (4,2) to (10,8).
    m_region = std::make_shared<OdGeExtents3d>(
        OdGePoint3d(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
        OdGePoint3d(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
    // Both pointers share one box. Later picks install a new box instead of changing this one.
    m_lastRegion = m_region;
    ApplyRegion(*m_region);
}

void CFindTextWnd::BeginEditFindText(bool atCursor) {
    SetShown(m_stFindText, false);
    SetShown(m_edFindText, true);
    FocusEdit(m_edFindText, atCursor);
}

// Focuses the edit and then its native child window, which takes the typing. Use atCursor when a
// mouse press opened the edit, so that the caret lands under the pointer.
void CFindTextWnd::FocusEdit(const XPtr<CXFrame>& frame, bool atCursor) {
    auto* edit = As<CXEdit>(frame);
    if (!edit) {
        return;
    }
    edit->SetFocus(true);
    HWND native = edit->GetChildHwnd();
    if (!native) {
        return;
    }
    ::SetFocus(native);
    if (!atCursor) {
        return;
    }
    // The caret goes where the user pressed. The press is handed over whole (down and up): a press
    // alone would leave the edit holding the mouse when the real release went to the panel.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::ScreenToClient(native, &cursor);
    ::PostMessageW(native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cursor.x, cursor.y));
    ::PostMessageW(native, WM_LBUTTONUP, 0, MAKELPARAM(cursor.x, cursor.y));
}

// Opening the replace region starts with an empty replacement and therefore with both buttons off.
// Resize comes last, since the window height depends on the region's new visibility.
void CFindTextWnd::OnEnableReplaceChanged() {
    if (IsTicked(m_ckEnableReplace)) {
        SetLabel(m_stReplaceText, L"");
        SetEditText(m_edReplaceText, L"");
        SetShown(m_edReplaceText, true);
        SetShown(m_stReplaceText, false);
        Enable(m_btnReplace, false);
        Enable(m_btnReplaceAll, false);
        SetShown(m_dpReplaceRegion, true);
        FocusEdit(m_edReplaceText, false);
    } else {
        SetShown(m_dpReplaceRegion, false);
    }
    Resize();
}

// Swaps an edit back to its label and carries the text over.
void CFindTextWnd::EndEdit(const XPtr<CXFrame>& edit, const XPtr<CXFrame>& label) {
    auto* e = As<CXEdit>(edit);
    if (!e) {
        return;
    }
    // A kill-focus event may arrive while the native edit still has the focus, or has it again;
    // the edit then stays open.
    if (HWND native = e->GetChildHwnd(); native && ::GetFocus() == native) {
        return;
    }
    SetLabel(label, e->GetText());
    SetShown(edit, false);
    SetShown(label, true);
}

// Enter goes round from the last match to the first, while the arrow keys stop at the ends. Other
// keys, Escape among them, go to the base class.
void CFindTextWnd::OnKeyDown(WPARAM key, LPARAM data) {
    switch (key) {
        case VK_RETURN:
            SelectNextMatch(true);
            break;
        case VK_DOWN:
            SelectNextMatch(false);
            break;
        case VK_UP:
            SelectPreviousMatch();
            break;
        default:
            CQZToolWndBase::OnToolKeyDown(key, data);
            break;
    }
}

bool CFindTextWnd::OnToolKeyDown(WPARAM key, LPARAM data) {
    OnKeyDown(key, data);
    return true;
}

void CFindTextWnd::OnResultRowChosen(int index) {
    SelectMatch(index, false);
}

void CFindTextWnd::OnMeasureParamChanged(int id) {
    if (id == kMNPViewUnitAfter && m_matchFrame && m_matchFrame->IsShown() && m_measureHub) {
        m_matchFrame->SetWidth(m_measureHub->GetViewUnit());
    }
}

// One entry for all observed controls, told apart by sender and event id. The order of the
// branches matters little, as each tests both.
UINT CFindTextWnd::OnControlEvent(int id, CXElement* sender, INT_PTR param) {
    // A handler may lead to the window being closed, so the window is held until the event is
    // finished.
    TKeepAlive<CXElement> keep(static_cast<CXElement*>(this));
    if (Is(sender, m_btnClose) && id == kButtonClick) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        // Posted because closing destroys the button whose click is still being handled. The
        // window is hidden first, so to the user it is gone at once.
        PostUITask([]() { CFindTextWnd::Close(); });
    } else if (Is(sender, m_dpFindText) && id == kFrameEventLButtonDown) {
        BeginEditFindText(true);
    } else if ((Is(sender, m_edFindText) || Is(sender, m_edReplaceText)) && id == kEditEventKeyDown) {
        auto* key = reinterpret_cast<unsigned long long*>(param);
        // These four keys steer the match list even while the user types. The parameter points to
        // the key code, and setting it to 0 keeps the edit from acting on it too.
        if (key && (*key == VK_RETURN || *key == VK_ESCAPE || *key == VK_UP || *key == VK_DOWN)) {
            const WPARAM code = WPARAM(*key);
            *key = 0;  // the window's keys, not the edit's
            OnKeyDown(code, 0);
        }
    } else if (Is(sender, m_edFindText) && id == kEditEventChange) {
        const std::wstring text = FindEditText();
        // A change that leaves the text equal to the last searched one starts no new search.
        if (text != m_lastFindText) {
            if (auto* label = As<CXStatic>(m_stFindText)) {
                label->SetText(text);
                const SIZE size = label->GetDesiredSize();
                const RECT r = label->GetRect();
                label->SetRect(RECT{r.left, r.top, r.left + size.cx, r.top + size.cy}, false);
            }
            RunFind();
        }
    } else if (Is(sender, m_edFindText) && id == kEditEventKillFocus) {
        EndEdit(m_edFindText, m_stFindText);
    } else if (Is(sender, m_btnPrevFindRec) && id == kButtonClick) {
        SelectPreviousMatch();
    } else if (Is(sender, m_btnNextFindRec) && id == kButtonClick) {
        SelectNextMatch(false);
    } else if (Is(sender, m_dpReplaceText) && id == kFrameEventLButtonDown) {
        SetShown(m_stReplaceText, false);
        SetShown(m_edReplaceText, true);
        FocusEdit(m_edReplaceText, true);
    } else if (Is(sender, m_edReplaceText) && id == kEditEventChange) {
        UpdateReplaceButtons();
    } else if (Is(sender, m_edReplaceText) && id == kEditEventKillFocus) {
        EndEdit(m_edReplaceText, m_stReplaceText);
    } else if (Is(sender, m_btnReplace) && id == kButtonClick) {
        if (!m_shownMatches.empty() && !ReplaceEditText().empty()) {
            ReplaceCurrent();
        }
    } else if (Is(sender, m_btnReplaceAll) && id == kButtonClick) {
        if (!m_shownMatches.empty() && !ReplaceEditText().empty()) {
            ReplaceAll();
        }
    } else if (Is(sender, m_ckEnableReplace) && id == kAsyncChangeEvent) {
        OnEnableReplaceChanged();
    } else if (Is(sender, m_ckShowFindList) && id == kAsyncChangeEvent) {
        SetShown(m_dpFindListRegion, IsTicked(m_ckShowFindList));
        Resize();
    } else if ((Is(sender, m_ckMatchWholeWord) || Is(sender, m_ckCaseSensitive)) && id == kAsyncChangeEvent) {
        // With nothing to find, a changed option has no effect yet; RunFind reads both boxes when
        // text is typed.
        if (!FindEditText().empty()) {
            RunFind();
        }
    } else if (Is(sender, m_btnFindRect) && id == kButtonClick) {
        // The button's rectangle is relative to the window's client area and is moved to screen
        // coordinates before it serves as the menu's anchor.
        RECT r = m_btnFindRect->GetHostRect();
        POINT origin{0, 0};
        ::ClientToScreen(m_hWnd, &origin);
        ::OffsetRect(&r, origin.x, origin.y);
        ShowRegionMenu(r);
    } else if (m_sfFindList && sender == static_cast<CXElement*>(m_sfFindList.p) && id == kScrollFrameVScrolled) {
        if (m_list) {
            m_list->Relayout();
        }
    }
    return 0;
}

UINT CFindTextWnd::OnMenuEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kMenuItemChosen || !m_menu || sender != static_cast<CXElement*>(m_menu.p)) {
        return 0;
    }
    XPtr<CXMenuItem2> item(m_menu->GetChosenItem());
    if (!item) {
        return 0;
    }
    // The command is read now, and the task carries the number rather than the menu item.
    const int command = item->GetData();
    TKeepAlive<CXElement> keep(static_cast<CXElement*>(this));
    // Posted so that the menu can finish its own event first. The task holds a reference, which
    // keeps the object valid, but a window closed in the meantime must not act; hence the check
    // against Current.
    PostUITask([self = XPtr<CFindTextWnd>(this), command]() {
        if (CFindTextWnd::Current() == self.p) {
            self->OnRegionMenuCommand(command);
        }
    });
    return 0;
}

namespace {

// Opens the entities for the view's change report. One that fails, by an exception or by a null
// result, is left out, so the result can be shorter than the ids and does not line up with them.
std::vector<OdDbEntityPtr> OpenForRead(const std::vector<OdDbObjectId>& ids) {
    std::vector<OdDbEntityPtr> entities;
    for (const OdDbObjectId& id : ids) {
        try {
            if (OdDbEntityPtr entity = OdDbEntity::cast(id.openObject(OdDb::kForRead).get())) {
                entities.push_back(entity);
            }
        } catch (...) {
            LogCaughtError(L"Replace text error");
        }
    }
    return entities;
}

}  // namespace

// Settles the selection after matches have left the list. The index keeps its place, so the match
// after a removed one moves into it, and past the end it falls back to the last: index 4 with 4
// matches left becomes 3.
void CFindTextWnd::ShowShownMatchesAfterReplace() {
    if (m_shownMatches.empty()) {
        m_currentIndex = -1;
        FillResultList({});
        UpdateMatchCounter();
        UpdateReplaceButtons();
        return;
    }
    if (m_currentIndex >= int(m_shownMatches.size())) {
        m_currentIndex = int(m_shownMatches.size()) - 1;
    }
    if (m_currentIndex < 0) {
        m_currentIndex = 0;
    }
    const int current = m_currentIndex;
    FillResultList(ShownTexts());
    SelectMatch(current, true);
    UpdateReplaceButtons();
}

// Replaces the text of the selected match as one undo step, removes it from the list and moves on
// to the next match.
void CFindTextWnd::ReplaceCurrent() {
    const std::wstring replacement = ReplaceEditText();
    OdDbDatabase* db = m_search->Database();
    if (Current() != this || m_shownMatches.empty() || replacement.empty() || !db) {
        return;
    }
    // With no valid selection the nearest end of the list is selected first, so that the index
    // used below is in range.
    if (m_currentIndex < 0 || m_currentIndex >= int(m_shownMatches.size())) {
        SelectMatch(m_currentIndex < 0 ? 0 : int(m_shownMatches.size()) - 1, true);
    }
    const TTextMatchPtr match = m_shownMatches[std::size_t(m_currentIndex)];
    // Refused before the undo record starts, so a dimension text leaves no empty undo step behind.
    if (match->baseInfo->kind == kTextKindDimensionMText) {
        ShowNormalMsgBox(m_ownerWnd, L"尺寸标注文本不允许修改", L"当前项是尺寸标注的文本，不允许修改！", 0);
        return;
    }
    const bool matchCase = IsTicked(m_ckCaseSensitive);
    const bool wholeText = IsTicked(m_ckMatchWholeWord);
    bool inTransaction = false;
    bool replaced = false;
    OdDbObjectId edited;
    try {
        db->disableUndoRecording(false);
        db->startUndoRecord();
        // The step's own changes, so that a failure takes back exactly them.
        db->startTransaction();
        inTransaction = true;
        // Declared inside the try block, so on an exception the entity is released before the
        // transaction is aborted.
        OdDbEntityPtr entity;
        replaced = m_search->ReplaceInMatch(match, m_lastFindText, replacement, matchCase, false, entity, wholeText);
        if (entity) {
            edited = entity->objectId();
        }
        entity = nullptr;  // closes the entity
        // Cleared before the end call: should that call throw, the abort below is not tried on a
        // transaction that was already being ended.
        inTransaction = false;
        db->endTransaction();
    } catch (...) {
        LogCaughtError(L"Replace text error");
        replaced = false;
        edited = OdDbObjectId();
    }
    if (inTransaction) {
        db->abortTransaction();
    }
    // Recording stays off between the program's own edits: moving the view writes the drawing too.
    db->disableUndoRecording(true);
    if (!replaced) {
        return;
    }
    ReportEvent(L"replace_text", L"none", L"");
    HideMatchFrame(false);
    // Every other match of the same entity (one text of a block seen through several references)
    // changed with it: their records are read again and they leave the list too.
    for (int i = int(m_shownMatches.size()) - 1; i >= 0; --i) {
        const TTextMatchPtr& other = m_shownMatches[std::size_t(i)];
        if (i == m_currentIndex) {
            m_shownMatches.erase(m_shownMatches.begin() + i);
            continue;
        }
        if (!edited.isNull() && other->baseInfo->objectId == edited) {
            try {
                OdDbEntityPtr ignored;
                // With refreshOnly set the record is read again and the entity is not written a
                // second time.
                m_search->ReplaceInMatch(other, m_lastFindText, replacement, matchCase, true, ignored, wholeText);
            } catch (...) {
                LogCaughtError(L"Replace text error");
            }
            if (i < m_currentIndex) {
                --m_currentIndex;
            }
            m_shownMatches.erase(m_shownMatches.begin() + i);
        }
    }
    // The edited entity was closed to end the transaction, so it is opened again, now for reading,
    // to be reported to the view.
    std::vector<OdDbEntityPtr> changed = OpenForRead({edited});
    ReportChanged(changed);
    RedrawView();
    ShowShownMatchesAfterReplace();
}

// Replaces all shown matches as one undo step. A match that cannot be replaced stays in the list
// and the run goes on; an error outside the single replacements takes back the whole run.
void CFindTextWnd::ReplaceAll() {
    const std::wstring replacement = ReplaceEditText();
    OdDbDatabase* db = m_search->Database();
    if (Current() != this || m_shownMatches.empty() || replacement.empty() || !db) {
        return;
    }
    const bool matchCase = IsTicked(m_ckCaseSensitive);
    const bool wholeText = IsTicked(m_ckMatchWholeWord);
    TTextMatches kept;
    int dimensions = 0;
    std::vector<OdDbObjectId> edited;
    // The records as they were, to be put back when the run is taken back as a whole.
    std::vector<std::pair<TTextMatchPtr, std::wstring>> before;
    // Taken before the first edit, since matches of one entity may share a record: each copy then
    // holds the original text.
    for (const TTextMatchPtr& match : m_shownMatches) {
        before.emplace_back(match, match->baseInfo->text);
    }
    bool inTransaction = false;
    bool aborted = false;
    try {
        db->disableUndoRecording(false);
        db->startUndoRecord();
        db->startTransaction();
        inTransaction = true;
        for (const TTextMatchPtr& match : m_shownMatches) {
            const TTextTypeEntityBaseInfo& b = *match->baseInfo;
            if (b.kind == kTextKindDimensionMText) {
                ++dimensions;
                kept.push_back(match);
                continue;
            }
            // An entity already edited is not edited again through its other matches. Replacing
            // "A" by "AA" would otherwise turn "A1" into "AA1" and then into "AAAA1". Its record
            // is only refreshed, and the match leaves the list.
            if (std::find(edited.begin(), edited.end(), b.objectId) != edited.end()) {
                OdDbEntityPtr ignored;
                m_search->ReplaceInMatch(match, m_lastFindText, replacement, matchCase, true, ignored, wholeText);
                continue;
            }
            // The inner catch limits a failure to this one match, while a throw from the refresh
            // above reaches the outer catch and ends the run.
            try {
                OdDbEntityPtr entity;
                if (m_search->ReplaceInMatch(match, m_lastFindText, replacement, matchCase, false, entity,
                                             wholeText)) {
                    if (entity) {
                        edited.push_back(entity->objectId());
                    }
                } else {
                    kept.push_back(match);
                }
            } catch (...) {
                LogCaughtError(L"Replace text error");
                kept.push_back(match);
            }
        }
        inTransaction = false;
        db->endTransaction();
    } catch (...) {
        LogCaughtError(L"Replace text error");
        aborted = true;
    }
    if (inTransaction) {
        // Every replacement of the run is taken back; a run half done is never shown as done.
        db->abortTransaction();
        aborted = true;
    }
    // Recording stays off between the program's own edits: moving the view writes the drawing too.
    db->disableUndoRecording(true);
    HideMatchFrame(false);
    if (aborted) {
        // Puts the records back in step with the restored drawing. The upper-case form is dropped
        // and the points are marked stale, because both may come from the replaced text.
        for (auto& [match, text] : before) {
            match->baseInfo->text = text;
            match->baseInfo->upperText.reset();
            match->pointsReady = 0;
        }
        RedrawView();
        ShowShownMatchesAfterReplace();
        ShowNormalMsgBox(m_ownerWnd, L"替换失败", L"替换失败，图纸没有改动！", 0);
        return;
    }
    std::vector<OdDbEntityPtr> changed = OpenForRead(edited);
    ReportChanged(changed);
    RedrawView();
    ReportEvent(L"replace_text", L"none", L"");
    // What remains listed is what could not be replaced. Index 0 is a start value that
    // ShowShownMatchesAfterReplace turns into -1 when nothing remains.
    m_shownMatches = kept;
    m_currentIndex = 0;
    ShowShownMatchesAfterReplace();
    if (!kept.empty()) {
        const int k = int(kept.size());
        CStringW text;
        // Dimensions are counted within kept, which gives three cases. With 5 kept, 0 dimensions
        // is a plain failure, 2 is the mixed message and 5 means that dimensions were the sole
        // reason.
        if (dimensions == 0) {
            text.Format(L"有%d项替换失败！", k);
        } else if (dimensions < k) {
            text = CStringW(ReplaceAllFailureText(k, dimensions).c_str());
        } else {
            text.Format(L"有%d项是尺寸标注的文本，不允许修改！", k);
        }
        ShowNormalMsgBox(m_ownerWnd, L"替换失败", text, 0);
    }
}

void CFindTextWnd::ReportChanged(std::vector<OdDbEntityPtr>& entities) {
    if (m_view) {
        m_view->OnEntitiesChanged(entities);
    }
}

// --- the view's window host for the find text window ---

namespace {

// A link in the chain of window hosts: it serves the find text window and passes other kinds to
// m_next.
class CFindTextWndHost : public CChainedCadViewWindowHost {
public:
    using CChainedCadViewWindowHost::CChainedCadViewWindowHost;

    CXFrame* CurrentInstance(ECadSideWindow kind) override {
        if (kind != ECadSideWindow::FindText) {
            return m_next->CurrentInstance(kind);
        }
        return CFindTextWnd::Current() ? CFindTextWnd::Current()->GetRootFrame() : nullptr;
    }
    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& args) override {
        if (kind != ECadSideWindow::FindText) {
            return m_next->Open(kind, args);
        }
        // Show closes a window that is already open, so opening twice gives a fresh window and not
        // the old one.
        CFindTextWnd* window = CFindTextWnd::Show(args.host, args.view, args.device, args.editor, args.offset);
        return window ? CadSideWindowPtr(window->GetRootFrame()) : nullptr;
    }
    void ShowAgain(ECadSideWindow kind, HWND host) override {
        if (kind != ECadSideWindow::FindText) {
            m_next->ShowAgain(kind, host);
        } else if (CFindTextWnd* window = CFindTextWnd::Current()) {
            window->ShowAgain();
        }
    }
    void CloseInstance(ECadSideWindow kind) override {
        if (kind == ECadSideWindow::FindText) {
            CFindTextWnd::Close();
        } else {
            m_next->CloseInstance(kind);
        }
    }
    // Clears the open find window, if there is one, and passes the call on in either case, so
    // hosts further down the chain are refreshed too.
    void RefreshFindText() override {
        if (CFindTextWnd* window = CFindTextWnd::Current()) {
            window->ClearCurrentMatch();
        }
        m_next->RefreshFindText();
    }
};

}  // namespace

// Makes the window and its list classes known by name to the element factory and puts the host in
// front of the current one. Hosts installed before it stay reachable through m_next.
void InstallFindTextWndHost() {
    RegisterElementClass("CFindTextWnd", []() -> CXElement* { return static_cast<CXElement*>(new CFindTextWnd()); });
    RegisterElementClass("CFindTextList",
                         []() -> CXElement* { return static_cast<CXElement*>(new CFindTextList()); });
    RegisterElementClass("CFindTextListItem",
                         []() -> CXElement* { return static_cast<CXFrame*>(new CFindTextListItem()); });
    // Built on the first call with the host current at that moment as its successor. Later calls
    // reuse it, and the check below avoids setting it again while it is already in front.
    static CFindTextWndHost host(GetCadViewWindowHost());
    if (GetCadViewWindowHost() != &host) {
        SetCadViewWindowHost(&host);
    }
}
