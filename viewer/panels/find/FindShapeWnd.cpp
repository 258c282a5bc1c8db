/*
 * Runs the find-shape window: it searches the picked block's references, lists them, steps through
 * them with an outline in the view and can limit them to a rectangle. LiveWindow holds the one
 * current window, which Show replaces and Close drops. m_allResults keeps what the search found,
 * while m_shownResults is the part on display; its indexes are the list's rows and m_currentIndex.
 * SelectResult brings list, counter and outline to the same result. Work that could destroy the
 * window or refill the list during an event is posted, and posted work checks Current() before it
 * uses the window. The host class at the end connects the window to the view.
 */
#include "viewer/panels/find/FindShapeWnd.h"

#include <algorithm>

#include "app/DebugLog.h"
#include "app/QZGpBitmap.h"
#include "app/QZImageData.h"
#include "edit/select/SelectedEntities.h"
#include "kit/db/CmColor.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/T3Drawing.h"
#include "kithost/VisualizeDevice.h"
#include "platform/core/CString.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/draw/GpImage.h"
#include "ui/services/UITask.h"
#include "view/CadEditor.h"
#include "view/MeasureNormalParamMge.h"
#include "view/ViewHostWindows.h"
#include "viewer/docframe/ToolWindows.h"
#include "viewer/home/HomeShell.h"
#include "viewer/panels/find/FindRegionMenu.h"
#include "viewer/panels/find/FindShapeRecWnd.h"
#include "viewer/panels/find/FindTextSearch.h"

namespace {

// The counted pointer here is what keeps the window alive between Show and Close; Current hands
// out the same window without a count.
XPtr<CFindShapeWnd>& LiveWindow() {
    static XPtr<CFindShapeWnd> live;
    return live;
}

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

// Both sides are compared as CXElement pointers, since a cast between base classes may change the
// address. An unbound control matches no sender.
bool Is(CXElement* sender, const XPtr<CXFrame>& frame) {
    return frame && sender == static_cast<CXElement*>(frame.p);
}

// Null both for an unbound control and for one of another type, so callers test the result before
// use.
template <class T>
T* As(const XPtr<CXFrame>& frame) {
    return dynamic_cast<T*>(frame.p);
}

void SetShown(const XPtr<CXFrame>& frame, bool visible) {
    if (frame) {
        frame->SetVisible(visible);
    }
}

// Keeps the label's upper-left corner and fits its size to the present text, so it has to follow a
// text change.
void SizeLabel(CXStatic* label) {
    const SIZE size = label->GetDesiredSize();
    const RECT r = label->GetRect();
    label->SetRect(RECT{r.left, r.top, r.left + size.cx, r.top + size.cy}, false);
}

// The picture is drawn from the layout the view shows (the picked reference lies there).
class CFindShapePreviewSource : public CQZPreviewSource {
public:
    explicit CFindShapePreviewSource(OdDbObjectId block) : m_block(block) {}
    OdDbObjectId PreviewLayoutBlockId() const override { return m_block; }

private:
    OdDbObjectId m_block;
};

}  // namespace

CFindShapeWnd::CFindShapeWnd() : m_observer(this, &CFindShapeWnd::OnControlEvent, &CFindShapeWnd::OnMenuEvent) {}

CFindShapeWnd::~CFindShapeWnd() {
    // What can call back into the window is cut off first, while its members are still whole.
    StopFollowing();
    if (m_measureHub) {
        m_measureHub->Unsubscribe(this);
        m_measureHub.reset();
    }
    m_layerCache.reset();
    // The handle is cleared before the cancel, because ending a pick calls back once more and that
    // call must not find a pick still pending.
    if (m_pickHandle && m_view) {
        const std::uint64_t handle = m_pickHandle;
        m_pickHandle = 0;
        m_view->CancelSelectWindowRect(handle);
    }
    // The panel draws from the bitmap m_preview holds, so it lets go of the background before the
    // window gives up its share.
    if (m_preview && m_dpShapePreview) {
        m_dpShapePreview->SetBackground(nullptr);
    }
    m_preview.reset();
    if (HideOutline()) {
        RedrawView();
    }
    if (m_menu) {
        m_menu->RemoveEventObserver(kMenuItemChosen, &m_observer);
    }
    // These are the controls that OnCreateWindow gives observers; one added there belongs here
    // too. m_observer is a member, so a control that outlived the window would otherwise call into
    // freed memory. The inner loop goes through all the ids for each control, including those that
    // were not registered on it.
    for (CXFrame* control :
         {m_btnClose.p, m_dpShapeName.p, m_edShapeName.p, m_btnPrevFindRec.p, m_btnNextFindRec.p, m_btnFindAgain.p,
          m_ckShowFShapeList.p, m_btnAddFindRec.p, m_btnShowFindRec.p, m_btnFindRect.p,
          static_cast<CXFrame*>(m_sfFShapeList.p)}) {
        if (control) {
            for (int id : {kButtonClick, int(kFrameEventLButtonDown), int(kEditEventKillFocus), int(kEditEventChange),
                           int(kEditEventKeyDown), kAsyncChangeEvent, kScrollFrameVScrolled}) {
                control->RemoveEventObserver(id, &m_observer);
            }
        }
    }
    m_outline = nullptr;
}

HRESULT STDMETHODCALLTYPE CFindShapeWnd::QueryInterface(REFIID iid, void** object) {
    // The pointer handed out is the CXElement base, so the caller has to cast from CXElement to
    // reach the window. It carries a reference that the caller releases.
    if (object && iid == IID_CFindShapeWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

CFindShapeWnd* CFindShapeWnd::Current() {
    return LiveWindow().p;
}

CFindShapeWnd* CFindShapeWnd::Show(HWND owner, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                   std::shared_ptr<ICadViewEditor> editor, std::shared_ptr<CEntityInfoCacheMge> cache,
                                   std::shared_ptr<CDSelectedEntities> picked, int offsetTop) {
    // An earlier window goes first, so two never share the view's outline. The new one is put in
    // LiveWindow before it is created, which lets the failure branch clean up through Close.
    Close();
    XPtr<CFindShapeWnd> window(new CFindShapeWnd());
    LiveWindow() = window;
    if (!window->CreateToolWindow(owner, view, offsetTop, Scaled(5))) {
        LogDebugLine(L"FindShapeWnd: the window could not be made");
        Close();
        return nullptr;
    }
    // Init needs the controls bound during creation. Placing comes after it, because Init shows
    // the list panel and ShownHeight depends on that. The returned pointer is not counted for the
    // caller.
    window->Init(view, std::move(device), std::move(editor), std::move(cache), std::move(picked));
    window->PlaceAtOffsets(window->m_fullSize.cx, window->ShownHeight());
    window->StartFollowing();
    return window.p;
}

void CFindShapeWnd::Close() {
    XPtr<CFindShapeWnd> window = LiveWindow();
    if (!window) {
        return;
    }
    // The local pointer keeps the object alive to the end of this method. The slot is emptied
    // before the native window is destroyed, so a nested Close finds nothing to do and posted
    // tasks see that their window is no longer current.
    window->StopFollowing();
    LiveWindow() = nullptr;
    if (window->m_hWnd && ::IsWindow(window->m_hWnd)) {
        window->DestroyWindow();
    }
}

void CFindShapeWnd::ShowAgain() {
    PlaceAtOffsets(m_fullSize.cx, ShownHeight());
}

// The pointer is borrowed: it is valid as long as the control stays in the window's tree, and the
// caller must not release it. Null when there is no root or no control of that name.
CXFrame* CFindShapeWnd::Control(const wchar_t* name) const {
    CXFrame* root = GetRootFrame();
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();  // the window's tree keeps it
    return out;
}

HRESULT CFindShapeWnd::OnCreateWindow() {
    // Without the skin's root frame there are no controls to bind, so creation fails here and Show
    // returns null.
    if (FAILED(LoadSkinElement(L"\\Viewer\\docframe\\findshapewnd.xml", "FindShapeWnd", this)) || !GetRootFrame()) {
        return E_FAIL;
    }
    m_rowHeight = Scaled(28);
    struct TBinding {
        XPtr<CXFrame>* slot;
        const wchar_t* name;
        int events[3];
    };
    // An event of -1 is an unused place in the row. A control the skin lacks leaves its slot null,
    // which later code allows for.
    const TBinding bindings[] = {
        {&m_btnClose, L"BtnClose", {kButtonClick, -1, -1}},
        {&m_dpShapePreview, L"dpShapePreview", {-1, -1, -1}},
        {&m_dpShapeNameFrame, L"dpShapeNameFrame", {-1, -1, -1}},
        {&m_dpShapeName, L"dpShapeName", {kFrameEventLButtonDown, -1, -1}},
        {&m_stShapeName, L"stShapeName", {-1, -1, -1}},
        {&m_edShapeName, L"edShapeName", {kEditEventKillFocus, kEditEventChange, kEditEventKeyDown}},
        {&m_dpFindCount, L"dpFindCount", {-1, -1, -1}},
        {&m_stFindCount, L"stFindCount", {-1, -1, -1}},
        {&m_btnPrevFindRec, L"btnPrevFindRec", {kButtonClick, -1, -1}},
        {&m_btnNextFindRec, L"btnNextFindRec", {kButtonClick, -1, -1}},
        {&m_btnFindAgain, L"btnFindAgain", {kButtonClick, -1, -1}},
        {&m_ckShowFShapeList, L"ckShowFShapeList", {kAsyncChangeEvent, -1, -1}},
        {&m_btnAddFindRec, L"btnAddFindRec", {kButtonClick, -1, -1}},
        {&m_btnShowFindRec, L"btnShowFindRec", {kButtonClick, -1, -1}},
        {&m_btnFindRect, L"btnFindRect", {kButtonClick, -1, -1}},
        {&m_dpFShapeListRegion, L"dpFShapeListRegion", {-1, -1, -1}},
        {&m_dpFShapeList, L"dpFShapeList", {-1, -1, -1}},
    };
    for (const TBinding& b : bindings) {
        *b.slot = FindNamedFrame(*this, b.name);
        for (int id : b.events) {
            if (id >= 0 && *b.slot) {
                (*b.slot)->AddEventObserver(id, &m_observer);
            }
        }
    }
    if (auto* label = As<CXStatic>(m_stShapeName)) {
        // A press on the name passes through the label, so that dpShapeName gets the button-down
        // that starts the edit.
        label->SetHitTestTransparent();
    }
    m_sfFShapeList = XPtr<CXScrollFrame>(dynamic_cast<CXScrollFrame*>(FindNamedFrame(*this, L"sfFShapeList").get()));
    if (m_sfFShapeList) {
        m_sfFShapeList->AddEventObserver(kScrollFrameVScrolled, &m_observer);
        ApplyScrollBarLook(m_sfFShapeList->GetVScrollBar(), true, GetDpiScale());
        m_sfFShapeList->HScrollAllowed = FALSE;
        m_sfFShapeList->SnapToStep = TRUE;
        // One scroll step is one row, so with snapping on the list comes to rest on whole rows.
        m_sfFShapeList->SetStep(m_rowHeight);
        m_list = new CFindShapeList();
        m_list->SetDockType(kDockTop);
        m_list->SetMarginType(0);
        m_list->SetMargin(RECT{0, 0, 0, 0}, false);
        m_list->SetRect(RECT{0, 0, m_sfFShapeList->GetWidth(), m_sfFShapeList->GetHeight()}, false);
        m_list->SetRowSize(SIZE{Scaled(374), m_rowHeight});
        // Captures the plain pointer on purpose of lifetime: the window holds the list, and a
        // counted pointer back would keep both alive for good.
        m_list->SetEventFn([this](int index, FSListItemEventType event) { OnListItemEvent(index, event); });
        m_sfFShapeList->SetContent(m_list.p);
    }
    // The skin's size includes the list panel; ShownHeight takes the panel's height off while it
    // is hidden.
    const RECT skin = GetInitialRect();
    m_fullSize = SIZE{skin.right - skin.left, skin.bottom - skin.top};
    for (const XPtr<CXFrame>* hidden : {&m_dpFShapeListRegion, &m_edShapeName, &m_stFindCount}) {
        SetShown(*hidden, false);
    }
    SetShown(m_stShapeName, true);
    m_currentIndex = -1;
    // Blank rows give the list its look until Init runs the search.
    FillResultList({});
    return S_OK;
}

// Connects the window to its view and runs the first search. The search comes last because it uses
// the editor, layer cache and outline set up before it.
void CFindShapeWnd::Init(ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                         std::shared_ptr<ICadViewEditor> editor, std::shared_ptr<CEntityInfoCacheMge> cache,
                         std::shared_ptr<CDSelectedEntities> picked) {
    m_view = view;
    m_layerCache = view ? view->GetLayerCacheMge() : nullptr;
    m_renderDevice = std::move(device);
    m_editor = std::move(editor);
    m_selectAgainCache = std::move(cache);
    m_pickedIds = picked ? picked->GetIds() : std::vector<OdDbObjectId>();
    m_measureHub = view ? view->GetMeasureParamMge() : nullptr;
    if (m_measureHub) {
        // The subscription is keyed by this window and captures it as a plain pointer, so the
        // destructor has to remove it.
        m_measureHub->Subscribe(this, [this](int id) { OnMeasureParamChanged(id); });
    }
    MakePreview();
    m_outline = nullptr;
    // Another kind of editor gives no outline; results can then still be listed and stepped
    // through, and SelectResult just redraws.
    if (auto* cadEditor = dynamic_cast<CCadEditor*>(m_editor.get())) {
        m_outline = cadEditor->StartSelectRect();
    }
    // Box and panel are set together, so that the check mark agrees with the list being open.
    if (auto* box = As<CXCheckBox>(m_ckShowFShapeList)) {
        box->CheckValue = kChecked;
        box->ApplyStateImages();
    }
    SetShown(m_dpFShapeListRegion, true);
    RunShapeSearch(m_pickedIds);
}

// Draws the picked entities into the preview panel. Where something is missing or drawing fails,
// m_preview stays as it was, and while it is null the add-record button does nothing.
void CFindShapeWnd::MakePreview() {
    if (!m_dpShapePreview || m_pickedIds.empty()) {
        return;
    }
    OdDbDatabasePtr db;
    // The render device's database comes first; the view's is taken where the device is absent or
    // has none.
    if (m_renderDevice && m_renderDevice->GetDatabase()) {
        db = OdDbDatabasePtr(m_renderDevice->GetDatabase());
    } else if (m_view) {
        db = m_view->GetDatabase();
    }
    const int w = m_dpShapePreview->GetWidth(), h = m_dpShapePreview->GetHeight();
    if (!db || w <= 0 || h <= 0) {
        return;
    }
    std::shared_ptr<CQZImageData> image;
    try {
        OdSmartPtr<CFindShapePreviewSource> source(
            new CFindShapePreviewSource(m_view ? m_view->GetActiveLayoutBlockId() : OdDbObjectId()));
        // The size travels in one number, height in the upper 32 bits and width in the lower: 200
        // wide and 100 high is 0x64000000C8. The inner casts to 32 bits keep a sign from spreading
        // into the upper half.
        MakeEntitiesPreview(image, db, source, m_pickedIds, (std::uint64_t(std::uint32_t(h)) << 32) | std::uint32_t(w));
    } catch (...) {
        LogCaughtError(L"Find shape preview error");
        image.reset();
    }
    if (!image) {
        return;
    }
    auto bitmap = std::make_shared<CQZGpBitmap>(image);
    if (!bitmap->GetElement()) {
        return;
    }
    // Kept as a member because the panel goes on drawing from it and AddShapeRecord shares it with
    // the record.
    m_preview = bitmap;
    m_dpShapePreview->SetBackground(m_preview->GetElement());
    m_dpShapePreview->Invalidate();
}

// With a full height of 600 and a list panel of 200, the window is 400 high while the list is
// hidden. The panel's own flag is asked, so the panel must be shown or hidden before this is
// called.
int CFindShapeWnd::ShownHeight() {
    int height = m_fullSize.cy;
    if (m_dpFShapeListRegion && !m_dpFShapeListRegion->OwnVisible()) {
        height -= m_dpFShapeListRegion->GetHeight();
    }
    return height;
}

void CFindShapeWnd::Resize() {
    if (!m_hWnd) {
        return;
    }
    // The upper-left corner stays in place, so the window grows and shrinks at its lower edge.
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    ::MoveWindow(m_hWnd, own.left, own.top, m_fullSize.cx, ShownHeight(), TRUE);
    if (CXFrame* root = GetRootFrame()) {
        root->Relayout();
        root->Invalidate();
    }
}

void CFindShapeWnd::SetListShown(bool shown) {
    // Sets the box as well as the panel, so a call from code ends in the same state as a click on
    // the box.
    if (auto* box = As<CXCheckBox>(m_ckShowFShapeList)) {
        box->CheckValue = shown ? kChecked : kUnchecked;
        box->ApplyStateImages();
    }
    SetShown(m_dpFShapeListRegion, shown);
    Resize();
}

OdGeMatrix3d CFindShapeWnd::WorldToEye() {
    OdGsView* view = m_editor ? m_editor->GetActiveView() : nullptr;
    // Without an active view the identity is returned, and eye coordinates are then the same as
    // world coordinates.
    return view ? view->viewingMatrix() : OdGeMatrix3d();
}

void CFindShapeWnd::RedrawView() {
    if (m_view) {
        m_view->InvalidateModel(false);
        m_view->Invalidate(true);
    }
}

// Tells whether an outline was up, so callers can save a redraw when nothing in the view has
// changed.
bool CFindShapeWnd::HideOutline() {
    if (m_outline && m_outline->IsShown()) {
        m_outline->Hide();
        return true;
    }
    return false;
}

std::wstring CFindShapeWnd::CounterText() const {
    auto* label = dynamic_cast<CXStatic*>(m_stFindCount.p);
    return label ? label->GetText() : std::wstring();
}

std::wstring CFindShapeWnd::ScopeText() const {
    auto* button = dynamic_cast<CXButton*>(m_btnFindRect.p);
    return button ? button->StateText(kStateNormal) : std::wstring();
}

std::wstring CFindShapeWnd::NameEditText() const {
    auto* edit = dynamic_cast<CXEdit*>(m_edShapeName.p);
    // The edit's text counts even while the edit is hidden, as it holds the name last typed;
    // m_shapeName stands in when the skin has no edit.
    return edit ? edit->GetText() : m_shapeName;
}

void CFindShapeWnd::SetNameEditText(const std::wstring& text) {
    if (auto* edit = As<CXEdit>(m_edShapeName)) {
        edit->SetText(text);
    }
}

void CFindShapeWnd::SetScopeText(const wchar_t* text) {
    if (auto* button = As<CXButton>(m_btnFindRect)) {
        button->SetTextAll(text);
        button->Invalidate();
    }
}

// Puts m_shapeName into both label and edit and leaves the label showing, so a name being typed is
// replaced.
void CFindShapeWnd::ShowName() {
    if (auto* label = As<CXStatic>(m_stShapeName)) {
        label->SetText(m_shapeName);
        SizeLabel(label);
        if (CXFrame* parent = label->GetParent()) {
            parent->RequestLayout();
        }
    }
    SetNameEditText(m_shapeName);
    SetShown(m_edShapeName, false);
    SetShown(m_stShapeName, true);
}

void CFindShapeWnd::EndNameEdit() {
    auto* edit = As<CXEdit>(m_edShapeName);
    if (!edit) {
        return;
    }
    // The event can arrive while the native edit still has the focus; the edit then stays open.
    if (HWND native = edit->GetChildHwnd(); native && ::GetFocus() == native) {
        return;
    }
    if (auto* label = As<CXStatic>(m_stShapeName)) {
        // The typed name goes to the label but not to m_shapeName. AddShapeRecord reads it from
        // the edit, and the next search replaces it.
        label->SetText(edit->GetText());
        SizeLabel(label);
        label->Invalidate();
    }
    SetShown(m_edShapeName, false);
    SetShown(m_stShapeName, true);
    if (m_dpShapeNameFrame) {
        m_dpShapeNameFrame->RequestLayout();
        m_dpShapeNameFrame->Invalidate();
    }
}

// Starts over for the given ids: both regions, the results and the selection are dropped before
// searching. The view's matrix is taken once, so all corners of one search are aligned to the same
// view.
void CFindShapeWnd::RunShapeSearch(const std::vector<OdDbObjectId>& picked) {
    const OdGeMatrix3d w = WorldToEye();
    m_region.reset();
    m_lastRegion.reset();
    m_allResults.clear();
    m_shownResults.clear();
    m_currentIndex = -1;
    const bool redraw = HideOutline();
    TShapeSearchOutcome outcome = RunShapeSearchOver(picked, w, m_layerCache);
    m_shapeName = outcome.blockName;
    m_allResults = std::move(outcome.results);
    LogDebugLine(L"Find shape: %d references of \"%s\"", int(m_allResults.size()), m_shapeName.c_str());
    m_shownResults = m_allResults;
    // Set before the list is filled, because FillResultList passes m_currentIndex on as the row to
    // mark.
    m_currentIndex = m_shownResults.empty() ? -1 : 0;
    FillResultList(BuildShapeResultLabels(m_shownResults));
    SetScopeText(L"统计:全图");
    SetShown(m_stFindCount, true);
    // SelectResult returns at once when there is no result, so the counter's "0/0" and the redraw
    // are handled here.
    if (m_currentIndex < 0) {
        UpdateFindCount();
        if (redraw) {
            RedrawView();
        }
    } else {
        SelectResult(0, false);
    }
    // A number is used up just when the search gave no name, so the generated names count the
    // searches without one.
    if (m_shapeName.empty()) {
        m_shapeName = NextGeneratedShapeName();
    }
    ShowName();
}

// Hands the labels to the list and fills it with blank rows up to the visible height. Blank rows
// have no result behind them; SelectResult and DeleteResult turn their indexes away.
void CFindShapeWnd::FillResultList(const std::vector<std::wstring>& labels) {
    if (!m_list || !m_sfFShapeList) {
        return;
    }
    const int rowHeight = std::max(1, m_rowHeight);
    // Before the first layout the scroll frame has no height yet: the panel around it tells.
    int height = m_sfFShapeList->GetHeight();
    if (height <= 0 && m_dpFShapeList) {
        height = m_dpFShapeList->GetHeight() - 2 * Scaled(1);
    }
    // Whole rows that fit: with a height of 278, a border of 1 and rows of 28 this is 280 / 28 =
    // 10. Three labels then get seven blank rows and no scrolling; ten or more labels turn
    // scrolling on.
    const std::size_t n = std::size_t(std::max(0, (height + 2 * Scaled(1)) / rowHeight));
    std::vector<std::wstring> rows = labels;
    if (rows.size() < n) {
        rows.resize(n);
        m_sfFShapeList->VScrollAllowed = FALSE;
    } else {
        m_sfFShapeList->VScrollAllowed = TRUE;
    }
    m_list->SetItems(rows, m_currentIndex);
    m_sfFShapeList->RequestLayout();
    m_sfFShapeList->Invalidate();
}

void CFindShapeWnd::UpdateFindCount() {
    auto* counter = As<CXStatic>(m_stFindCount);
    if (!counter) {
        return;
    }
    CStringW text;
    // The index counts from 0 and the text from 1: the third of twelve reads "3/12", and -1 with
    // no results reads "0/0".
    text.Format(L"%d/%d", m_currentIndex + 1, int(m_shownResults.size()));
    counter->SetText(std::wstring(text.GetString()));
    const SIZE desired = counter->GetDesiredSize();
    counter->SetRect(RECT{0, 0, desired.cx, desired.cy}, false);
    int need = 0;
    if (m_stShapeName) {
        const RECT margin = m_stShapeName->GetMargin();
        need = m_stShapeName->GetWidth() + margin.left + margin.right;
    }
    const int w = desired.cx;
    if (m_dpShapeName && m_dpFindCount) {
        const int d = m_dpFindCount->GetWidth();
        const int nameWidth = m_dpShapeName->GetWidth();
        int shift = 0;
        // Width moves between name and counter while their sum stays the same. A counter of 52 in
        // a panel of 40 takes 12 from a name panel of 150 if the name needs less than that: 138
        // and 52. A shorter counter gives its spare width back when the name needs more than it
        // has.
        if (w > d && need < nameWidth) {
            shift = -(w - d);
        } else if (w < d && need > nameWidth && d - w > 0) {
            shift = d - w;
        }
        if (shift != 0) {
            m_dpShapeName->SetWidth(nameWidth + shift, false);
            if (m_edShapeName) {
                // The edit takes the place of the label in the same panel, so it changes by the
                // same amount.
                m_edShapeName->SetWidth(m_edShapeName->GetWidth() + shift, false);
            }
            m_dpFindCount->SetWidth(d - shift, false);
        }
    }
    if (m_dpShapeNameFrame) {
        m_dpShapeNameFrame->RequestLayout();
        m_dpShapeNameFrame->Invalidate();
    }
}

void CFindShapeWnd::SetScrollPos(int index) {
    if (!m_sfFShapeList || m_shownResults.empty() || index < 0) {
        return;
    }
    CXVScrollBar* bar = m_sfFShapeList->GetVScrollBar();
    const int range = bar && m_sfFShapeList->VScrollAllowed ? bar->Range : 0;
    // The position is the index's share of the scroll range: result 5 of 10 in a range of 280 goes
    // to 140. The product is formed in 64 bits so that a long list cannot overflow it. With
    // scrolling off the range is 0 and the list stays at the top.
    m_sfFShapeList->SetVScrollPos(
        int(std::uint64_t(index) * std::uint64_t(std::max(0, range)) / std::uint64_t(m_shownResults.size())));
}

// The single place where a result becomes current. Indexes outside the shown results, such as
// those of blank rows, change nothing.
void CFindShapeWnd::SelectResult(int index, bool scrollIntoView) {
    if (index < 0 || index >= int(m_shownResults.size())) {
        return;
    }
    m_currentIndex = index;
    LogDebugLine(L"Find shape: result %d/%d", index + 1, int(m_shownResults.size()));
    // The list may already mark this row, after FillResultList for one, and is then left alone.
    if (m_list && m_list->CurrentRow() != index) {
        m_list->SetCurrent(index);
    }
    if (scrollIntoView && m_list) {
        CXVScrollBar* bar = m_sfFShapeList ? m_sfFShapeList->GetVScrollBar() : nullptr;
        if (!m_list->IsRowVisible(index, bar ? bar->Position : 0)) {
            SetScrollPos(index);
        }
    }
    UpdateFindCount();
    // Done before the test for corners, so that a result without a place does not leave the
    // previous result's outline standing.
    HideOutline();
    const TFShapeResultPtr& result = m_shownResults[std::size_t(index)];
    // A reference without extents has no place: the view stays where it is.
    if (result->corners.empty() || !m_outline) {
        RedrawView();
        return;
    }
    // A failure while showing the outline is logged, but the result stays selected and the view is
    // still redrawn.
    try {
        OdCmColor color;
        color.setRGB(230, 81, 0);
        const double width = m_measureHub ? m_measureHub->GetViewUnit() : -1.0;
        m_outline->Show(result->corners, color, Scaled(50), width);
    } catch (...) {
        LogCaughtError(L"Find shape error");
    }
    RedrawView();
}

// From the last result, Enter wraps to the first, while the down key and the next button stay
// where they are.
void CFindShapeWnd::SelectNextResult(bool wrap) {
    if (m_shownResults.empty()) {
        return;
    }
    const int count = int(m_shownResults.size());
    if (m_currentIndex < count - 1) {
        SelectResult(m_currentIndex + 1, false);
        CXVScrollBar* bar = m_sfFShapeList ? m_sfFShapeList->GetVScrollBar() : nullptr;
        if (m_list && !m_list->IsRowVisible(m_currentIndex, bar ? bar->Position : 0)) {
            // Going forward, the scroll aims for the new row near the lower edge: with a viewport
            // of 280 and rows of 28, row 12 scrolls as if to row 2. Passing the row itself would
            // aim for the top.
            const int viewport = m_list->GetParent() ? m_list->GetParent()->GetHeight() : 0;
            SetScrollPos(std::max(0, m_currentIndex - viewport / std::max(1, m_rowHeight)));
        }
    } else if (wrap) {
        SelectResult(0, true);
    }
}

void CFindShapeWnd::SelectPreviousResult() {
    if (!m_shownResults.empty() && m_currentIndex > 0) {
        SelectResult(m_currentIndex - 1, true);
    }
}

// Takes the result off the display only. m_allResults keeps it, so showing all or applying a
// region brings it back.
void CFindShapeWnd::DeleteResult(int index) {
    if (Current() != this || index < 0 || index >= int(m_shownResults.size())) {
        return;
    }
    const bool redraw = HideOutline();
    const int before = int(m_shownResults.size());
    m_shownResults.erase(m_shownResults.begin() + index);
    if (m_shownResults.empty()) {
        // Set before refilling, so the blank list marks no row.
        m_currentIndex = -1;
        FillResultList({});
        UpdateFindCount();
        if (redraw) {
            RedrawView();
        }
        return;
    }
    // The list is filled while m_currentIndex still has its old value; SelectResult then moves the
    // mark if the list's row differs from the new index.
    FillResultList(BuildShapeResultLabels(m_shownResults));
    m_currentIndex = CurrentIndexAfterDelete(m_currentIndex, index, before);
    SelectResult(m_currentIndex, false);
}

void CFindShapeWnd::ShowRegionMenu(RECT anchor) {
    if (m_allResults.empty()) {
        return;
    }
    // The two flags tell the menu whether a region is in force and whether an earlier one can be
    // applied again.
    PopupFindRegionMenu(m_menu, &m_observer, m_hWnd, anchor, bool(m_region), bool(m_lastRegion));
}

void CFindShapeWnd::OnRegionMenuCommand(int command) {
    if (m_allResults.empty()) {
        return;
    }
    switch (command) {
        case kFindRegionWhole:
            ShowAllResults();
            break;
        case kFindRegionPick:
        case kFindRegionPickAgain: {
            // The region in force ends when a new pick starts, but m_lastRegion stays, so the
            // earlier rectangle can still be chosen if this pick comes to nothing.
            m_region.reset();
            if (!m_view) {
                break;
            }
            CFindShapeWnd* self = this;
            // The callback needs the handle, which is known only once StartSelectWindowRect has
            // returned; the shared number lets it be filled in afterwards.
            auto handle = std::make_shared<std::uint64_t>(0);
            *handle = m_view->StartSelectWindowRect([self, handle](std::shared_ptr<TSelectedWindowRect> rect) {
                // Called from inside the pick tool; ending it from here calls back once more, with
                // nothing, which no longer counts.
                PostUITask([self, handle, rect]() {
                    // The window is compared before it is used, since it may be gone by now. The
                    // handle must also be the pending one, so a late answer from an earlier or
                    // finished pick is dropped.
                    if (CFindShapeWnd::Current() == self && *handle && self->m_pickHandle == *handle) {
                        self->ApplyPickedRegion(rect);
                    }
                });
            });
            m_pickHandle = *handle;
            break;
        }
        case kFindRegionLast:
            if (m_lastRegion) {
                // The rectangle is applied anew to all results, in the view as it is now.
                m_region = m_lastRegion;
                ApplyRegion(*m_region);
            }
            break;
        default:
            break;
    }
}

void CFindShapeWnd::ShowAllResults() {
    m_region.reset();
    HideOutline();
    // Copied from the full set, so results deleted from the list return as well.
    m_shownResults = m_allResults;
    m_currentIndex = m_shownResults.empty() ? -1 : 0;
    FillResultList(BuildShapeResultLabels(m_shownResults));
    if (m_currentIndex < 0) {
        UpdateFindCount();
        RedrawView();
    } else {
        SelectResult(0, false);
    }
    SetScopeText(L"统计:全图");
}

// Filters m_allResults and not what is on display, so regions do not narrow one another. An empty
// outcome leaves a blank list and "0/0".
void CFindShapeWnd::ApplyRegion(const OdGeExtents3d& region) {
    const OdGeMatrix3d w = WorldToEye();
    m_currentIndex = -1;
    const bool redraw = HideOutline();
    m_shownResults.clear();
    for (const TFShapeResultPtr& result : m_allResults) {
        if (ShapeResultInRegion(*result, w, region)) {
            m_shownResults.push_back(result);
        }
    }
    if (!m_shownResults.empty()) {
        m_currentIndex = 0;
    }
    FillResultList(BuildShapeResultLabels(m_shownResults));
    SetScopeText(L"统计:矩形区域");
    LogDebugLine(L"Find shape: %d references in the rectangle", int(m_shownResults.size()));
    if (m_currentIndex < 0) {
        UpdateFindCount();
        if (redraw) {
            RedrawView();
        }
    } else {
        SelectResult(0, false);
    }
}

void CFindShapeWnd::ApplyPickedRegion(std::shared_ptr<TSelectedWindowRect> rect) {
    if (Current() != this) {
        return;
    }
    // Cleared before the cancel: the tool then calls back with no rectangle, and that task fails
    // the handle test. Were the handle still set, it would end up here and replace the region by
    // all results.
    if (const std::uint64_t handle = m_pickHandle) {
        m_pickHandle = 0;
        if (m_view) {
            m_view->CancelSelectWindowRect(handle);
        }
    }
    // No rectangle means the pick ended without one, so the whole set is shown again.
    if (!rect) {
        ShowAllResults();
        return;
    }
    const OdGePoint3d& a = rect->first;
    const OdGePoint3d& b = rect->second;
    // The two picks may come in any order: (10,2) and (4,8) become a minimum of (4,2) and a
    // maximum of (10,8).
    m_region = std::make_shared<OdGeExtents3d>(
        OdGePoint3d(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
        OdGePoint3d(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
    m_lastRegion = m_region;
    ApplyRegion(*m_region);
}

void CFindShapeWnd::OnMeasureParamChanged(int id) {
    // An outline on screen follows the changed unit at once; a hidden one needs nothing, as
    // SelectResult reads the unit when it shows the next.
    if (id == kMNPViewUnitAfter && m_outline && m_outline->IsShown() && m_measureHub) {
        m_outline->SetWidth(m_measureHub->GetViewUnit());
    }
}

void CFindShapeWnd::OnKeyDown(WPARAM key, LPARAM data) {
    switch (key) {
        case VK_RETURN:
            SelectNextResult(true);
            break;
        case VK_DOWN:
            SelectNextResult(false);
            break;
        case VK_UP:
            SelectPreviousResult();
            break;
        default:
            // Named with its class on purpose: the plain call would reach this class's
            // OnToolKeyDown, which calls OnKeyDown again without end.
            CQZToolWndBase::OnToolKeyDown(key, data);
            break;
    }
}

bool CFindShapeWnd::OnToolKeyDown(WPARAM key, LPARAM data) {
    OnKeyDown(key, data);
    return true;
}

void CFindShapeWnd::OnListItemEvent(int index, FSListItemEventType event) {
    if (event == FSItemClick) {
        SelectResult(index, false);
        return;
    }
    // Any other event than a click deletes the row. It is posted because the event comes out of
    // the list that DeleteResult refills. DeleteResult checks the index again, as the results may
    // have changed by then.
    CFindShapeWnd* self = this;
    PostUITask([self, index]() {
        if (CFindShapeWnd::Current() == self) {
            self->DeleteResult(index);
        }
    });
}

void CFindShapeWnd::AddShapeRecord() {
    auto record = std::make_shared<TFindShapeRecord>();
    record->preview = m_preview;
    record->name = NameEditText();
    // Counts the results on display, so a region and deleted rows are reflected in the record.
    record->count = std::int32_t(m_shownResults.size());
    // The list belongs to the view and not to this window, so records remain after the window
    // closes, until ForgetFindShapeResults removes the list.
    GetShapeRecordList(m_view)->push_back(record);
    LogDebugLine(L"Find shape: record \"%s\" with %d added", record->name.c_str(), record->count);
    if (m_view) {
        m_view->ShowOperateHintBox(L"添加查找记录成功", 0);
    }
}

void CFindShapeWnd::ShowRecords() {
    // The modal window runs its own message loop, in which this window may be closed. The counted
    // pointer keeps the object valid until the call returns, and the handle is tested before the
    // window is enabled again.
    XPtr<CFindShapeWnd> keep(this);
    if (m_hWnd) {
        ::EnableWindow(m_hWnd, FALSE);
    }
    CFindShapeRecWnd::ShowModal(m_ownerWnd, m_view, m_editor, GetShapeRecordList(m_view));
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::EnableWindow(m_hWnd, TRUE);
    }
}

UINT CFindShapeWnd::OnControlEvent(int id, CXElement* sender, INT_PTR param) {
    // A handler may drop the last outside reference to the window; this one holds it until the
    // event is done.
    TKeepAlive<CXElement> keep(static_cast<CXElement*>(this));
    if (Is(sender, m_btnClose) && id == kButtonClick) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        // The window is hidden at once but destroyed later, because the button whose click is
        // being handled belongs to it.
        PostUITask([]() { CFindShapeWnd::Close(); });
    } else if (Is(sender, m_dpShapeName) && id == kFrameEventLButtonDown) {
        SetShown(m_stShapeName, false);
        SetShown(m_edShapeName, true);
        if (auto* edit = As<CXEdit>(m_edShapeName)) {
            // The focus is set on the element and on its native child; EndNameEdit looks at the
            // native one to tell whether typing goes on.
            edit->SetFocus(true);
            if (HWND native = edit->GetChildHwnd()) {
                ::SetFocus(native);
            }
        }
    } else if (Is(sender, m_edShapeName) && id == kEditEventKeyDown) {
        auto* key = reinterpret_cast<unsigned long long*>(param);
        // Enter and the arrows step through the results even while the name is being typed, and
        // Escape goes to the base window. Setting the code to 0 keeps the edit from handling the
        // key too.
        if (key && (*key == VK_RETURN || *key == VK_ESCAPE || *key == VK_UP || *key == VK_DOWN)) {
            const WPARAM code = WPARAM(*key);
            *key = 0;  // the window's keys, not the edit's
            OnKeyDown(code, 0);
        }
    } else if (Is(sender, m_edShapeName) && id == kEditEventKillFocus) {
        EndNameEdit();
    } else if (Is(sender, m_btnPrevFindRec) && id == kButtonClick) {
        SelectPreviousResult();
    } else if (Is(sender, m_btnNextFindRec) && id == kButtonClick) {
        SelectNextResult(false);
    } else if (Is(sender, m_btnFindAgain) && id == kButtonClick) {
        CFindShapeWnd* self = this;
        // View and cache are copied out here because Close may free the window before the task
        // uses them.
        ICadViewWndBase* view = m_view;
        std::shared_ptr<CEntityInfoCacheMge> cache = m_selectAgainCache;
        PostUITask([self, view, cache]() {
            if (CFindShapeWnd::Current() != self) {
                return;
            }
            CFindShapeWnd::Close();
            if (view) {
                view->ToggleSelectShape(cache, true);
            }
        });
    } else if (Is(sender, m_ckShowFShapeList) && id == kAsyncChangeEvent) {
        auto* box = As<CXCheckBox>(m_ckShowFShapeList);
        SetShown(m_dpFShapeListRegion, box && box->CheckValue == kChecked);
        Resize();
    } else if (Is(sender, m_btnAddFindRec) && id == kButtonClick) {
        // A record carries the preview picture, so without one none is added.
        if (m_preview) {
            AddShapeRecord();
        }
    } else if (Is(sender, m_btnShowFindRec) && id == kButtonClick) {
        ShowRecords();
    } else if (Is(sender, m_btnFindRect) && id == kButtonClick) {
        if (!m_allResults.empty()) {
            // The menu needs screen coordinates: a button at (10,200) in a window whose client
            // area starts at (500,300) gives (510,500).
            RECT r = m_btnFindRect->GetHostRect();
            POINT origin{0, 0};
            ::ClientToScreen(m_hWnd, &origin);
            ::OffsetRect(&r, origin.x, origin.y);
            ShowRegionMenu(r);
        }
    } else if (m_sfFShapeList && sender == static_cast<CXElement*>(m_sfFShapeList.p) && id == kScrollFrameVScrolled) {
        if (m_list) {
            m_list->Relayout();
        }
    }
    return 0;
}

UINT CFindShapeWnd::OnMenuEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kMenuItemChosen || !m_menu || sender != static_cast<CXElement*>(m_menu.p)) {
        return 0;
    }
    XPtr<CXMenuItem2> item(m_menu->GetChosenItem());
    if (!item) {
        return 0;
    }
    // The command is read while the menu still has its chosen item; the posted task needs nothing
    // more from the menu.
    const int command = item->GetData();
    // Here the task holds the window by count, so it stays valid; the comparison is still needed,
    // as a closed window must not act on the command.
    PostUITask([self = XPtr<CFindShapeWnd>(this), command]() {
        if (CFindShapeWnd::Current() == self.p) {
            self->OnRegionMenuCommand(command);
        }
    });
    return 0;
}

// --- the view's window host for the find-shape window ---

namespace {

// One link in a chain of hosts: calls for the find-shape window are answered here, and those for
// other kinds go on to m_next.
class CFindShapeWndHost : public CChainedCadViewWindowHost {
public:
    using CChainedCadViewWindowHost::CChainedCadViewWindowHost;

    CXFrame* CurrentInstance(ECadSideWindow kind) override {
        if (kind != ECadSideWindow::FindShape) {
            return m_next->CurrentInstance(kind);
        }
        return CFindShapeWnd::Current() ? CFindShapeWnd::Current()->GetRootFrame() : nullptr;
    }
    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& args) override {
        if (kind != ECadSideWindow::FindShape) {
            return m_next->Open(kind, args);
        }
        // The record's type is not checked by this cast, so whoever opens this kind must pass the
        // selected entities in it.
        CFindShapeWnd* window =
            CFindShapeWnd::Show(args.host, args.view, args.device, args.editor, args.cache,
                                std::static_pointer_cast<CDSelectedEntities>(args.record), args.offset);
        return window ? CadSideWindowPtr(window->GetRootFrame()) : nullptr;
    }
    void ShowAgain(ECadSideWindow kind, HWND host) override {
        if (kind != ECadSideWindow::FindShape) {
            m_next->ShowAgain(kind, host);
        } else if (CFindShapeWnd* window = CFindShapeWnd::Current()) {
            window->ShowAgain();
        }
    }
    void CloseInstance(ECadSideWindow kind) override {
        if (kind == ECadSideWindow::FindShape) {
            CFindShapeWnd::Close();
        } else {
            m_next->CloseInstance(kind);
        }
    }
    void ForgetFindShapeResults(ICadViewWndBase* view) override {
        // Drops the view's records here and passes the call on, so the next host can do its part
        // for the same view.
        RemoveShapeRecordList(view);
        m_next->ForgetFindShapeResults(view);
    }
};

}  // namespace

// Makes the window and its list classes known by name and puts this host in front of the installed
// one.
void InstallFindShapeWndHost() {
    RegisterElementClass("CFindShapeWnd", []() -> CXElement* { return static_cast<CXElement*>(new CFindShapeWnd()); });
    RegisterElementClass("CFindShapeList",
                         []() -> CXElement* { return static_cast<CXElement*>(new CFindShapeList()); });
    RegisterElementClass("CFindShapeListItem",
                         []() -> CXElement* { return static_cast<CXFrame*>(new CFindShapeListItem()); });
    RegisterFindShapeRecClasses();
    // Static because the host is installed by address and must outlive this call. It is built
    // once, with the host found at that time as its next; the test below keeps a repeated call
    // from installing it again while it is in front.
    static CFindShapeWndHost host(GetCadViewWindowHost());
    if (GetCadViewWindowHost() != &host) {
        SetCadViewWindowHost(&host);
    }
}
