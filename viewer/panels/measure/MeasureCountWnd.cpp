/*
 * Shows the measure objects of the current drawing in two lists with totals, and lets the user
 * narrow them by picking, by colour and by category. Show creates the single window, Init places
 * it, and a timeout starts a worker thread that collects the records while the user-interface
 * thread lends it the drawing in short turns. The result comes back as a posted task to
 * OnGatherDone, which builds the rows. From then on mode switches, picks and filter changes alter
 * flags or the picked map and end in Refresh, which recomputes the visible rows, highlight and
 * totals. The exports and the row frame work on those visible rows. Deferred callbacks compare
 * their window with g_instance first, because Close may have run in between.
 */
#include "viewer/panels/measure/MeasureCountWnd.h"

#include <algorithm>
#include <chrono>

#include "app/DebugLog.h"
#include "app/InstallInfo.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "controls/CstmComboBoxBase.h"
#include "edit/select/SelectedEntities.h"
#include "edit/select/SimpleSelector.h"
#include "kit/db/DbEntity.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/KitDebugLog.h"
#include "output/ExportExcelCfgWnd.h"
#include "output/TableFiles.h"
#include "output/TableModel.h"
#include "platform/core/Process.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XAnimation.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XStatic.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"
#include "ui/services/UITask.h"
#include "view/CadEditor.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/docframe/ToolWindows.h"
#include "viewer/home/HomeShell.h"
#include "viewer/panels/measure/MCFilterWnd.h"
#include "viewer/panels/measure/MeasureCfgWndBase.h"

namespace {

// The open window, or null. Show sets it together with one reference, and Close clears it before
// it tears the window down. Callbacks that hold a plain pointer compare it with this value before
// they use the pointer.
CMeasureCountWnd* g_instance = nullptr;

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

// A null frame or one of another class fails the cast, so a control missing from the skin is
// passed over.
void SetButtonText(CXFrame* frame, const std::wstring& text) {
    if (auto* button = dynamic_cast<CXButton*>(frame)) {
        button->SetTextAll(text);
    }
}

// The fallback serves for a cell that the skin does not contain.
int WidthOf(const XPtr<CXFrame>& cell, int fallback) {
    return cell ? cell->GetWidth() : fallback;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The layer locker

CMeasureLayerHighlightMge::CMeasureLayerHighlightMge(std::shared_ptr<CCadLayerCacheMge> layerCache)
    : m_layerCache(std::move(layerCache)) {
    // Locks the layers that are neither measure categories nor locked already. With layers A
    // (category), B (locked by the user) and C, only C is locked and remembered, so the destructor
    // leaves B locked.
    if (!m_layerCache) {
        return;
    }
    std::vector<std::shared_ptr<TCadLayerCacheData>> layers;
    m_layerCache->GetLayerList(layers);
    std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>> categories;
    m_layerCache->GetMeasureLayerInfos(categories);
    std::vector<OdDbObjectId> toLock;
    for (const auto& layer : layers) {
        const bool category = std::any_of(categories.begin(), categories.end(),
                                          [&](const auto& c) { return c && c->id == layer->id; });
        if (!category && !layer->isLocked) {
            toLock.push_back(layer->id);
        }
    }
    // The ids are kept only when the locking succeeded; after a failure m_lockedIds stays empty
    // and the destructor has nothing to undo.
    if (!toLock.empty() && m_layerCache->SetLayersLocked(toLock, 1)) {
        m_lockedIds = std::move(toLock);
        if (OdDbDatabase* db = m_layerCache->database()) {
            db->setTransientLayerLocks(m_lockedIds, true);
        }
    }
}

// Undoes the constructor for exactly the remembered layers, in reverse order: first the transient
// mark on the database, then the locks.
CMeasureLayerHighlightMge::~CMeasureLayerHighlightMge() {
    if (m_lockedIds.empty() || !m_layerCache) {
        return;
    }
    if (OdDbDatabase* db = m_layerCache->database()) {
        db->setTransientLayerLocks(m_lockedIds, false);
    }
    m_layerCache->SetLayersLocked(m_lockedIds, 0);
}

// ---------------------------------------------------------------------------------------------------
// The window

CMeasureCountWnd::CMeasureCountWnd() : m_observer(this, &CMeasureCountWnd::OnEvent, nullptr) {}

// Several steps repeat what Close did already, which is harmless because each tests its own state
// first. The worker must be joined before the members go: it may still run on this window's
// database and baton, and destroying a joinable std::thread ends the process.
CMeasureCountWnd::~CMeasureCountWnd() {
    StopGathering();
    EndPicker();
    m_locker.reset();
    if (m_hub) {
        m_hub->Unsubscribe(this);
    }
    HideRowFrame(true);
    m_rowFrame = nullptr;
    if (m_lenList) {
        m_lenList->SetItems({});
    }
    if (m_apList) {
        m_apList->SetItems({});
    }
    m_colorFilter.reset();
    m_layerFilter.reset();
    m_picked.reset();
    m_visibleLengths.clear();
    m_visibleAreas.clear();
    m_lengthRows.clear();
    m_areaRows.clear();
    m_highlight.reset();
    // Close lowers m_following after it has ended the following itself, so this happens once.
    if (m_following) {
        StopFollowingMainWindow(this);
    }
    // The observer is a member of this window. Frames that outlive the window would otherwise keep
    // a pointer to a destroyed object.
    for (auto& [frame, id] : m_bound) {
        frame->RemoveEventObserver(id, &m_observer);
    }
    m_bound.clear();
}

// Answers the window's own interface id here and passes the others to the base class. As COM
// requires, the pointer handed out carries a reference that the caller must release.
HRESULT STDMETHODCALLTYPE CMeasureCountWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMeasureCountWnd) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

CMeasureCountWnd* CMeasureCountWnd::Current() {
    return g_instance;
}

// Replaces an open window by a new one. The result is null when the native window or its skin
// could not be made, and also when the window was closed again during Init. The returned pointer
// carries no reference for the caller; the one taken here belongs to g_instance.
CMeasureCountWnd* CMeasureCountWnd::Show(HWND owner, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                         std::shared_ptr<ICadViewEditor> editor, int topOffset) {
    Close();
    auto* window = new CMeasureCountWnd();
    // Balanced by the Release at the end of Close.
    window->AddRef();
    g_instance = window;
    window->m_owner = owner;
    window->m_view = view;
    window->m_device = std::move(device);
    window->m_editor = std::move(editor);
    ApplyWindowShadow(window);
    // A placeholder size: the skin is loaded during WM_CREATE, and Init then moves the window to
    // the skin's own size.
    RECT rect{0, 0, 1, 1};
    window->Create(owner, &rect, L"", WS_POPUP, 0);
    // Creation sends WM_CREATE at once, so a skin that failed to load in OnCreate already shows
    // here as a missing window or root frame.
    if (!window->m_hWnd || !window->GetRootFrame()) {
        Close();
        return nullptr;
    }
    window->Init(topOffset);
    // Compares pointers without touching the object, which may be gone if Init led to Close.
    return g_instance == window ? window : nullptr;
}

// Does nothing without an open window. g_instance is cleared before anything else, so a nested
// Close returns at once and callbacks that are still queued find that their window is no longer
// current.
void CMeasureCountWnd::Close() {
    CMeasureCountWnd* window = g_instance;
    if (!window) {
        return;
    }
    g_instance = nullptr;
    if (window->m_following) {
        StopFollowingMainWindow(window);
        window->m_following = false;
    }
    // The picker's callbacks point at this window: it ends before the window goes. The worker and the
    // layer locks end now too, even while a running handler still holds the window: the view may close
    // its drawing right after.
    window->EndPicker();
    window->StopGathering();
    window->m_locker.reset();
    if (window->m_hWnd && ::IsWindow(window->m_hWnd)) {
        ::DestroyWindow(window->m_hWnd);
    }
    // This may delete the window, so nothing may use the pointer afterwards. A handler that holds
    // its own reference delays the deletion until it returns.
    window->Release();
}

CXFrame* CMeasureCountWnd::Control(const wchar_t* name) {
    return FindNamedFrame(*this, name).p;
}

// Finds a control by name and, for an event id of 0 or more, subscribes to that event; -1 means
// look-up only. Subscriptions are recorded in m_bound so that the destructor can take them back.
// The result is null when the skin has no such control.
XPtr<CXFrame> CMeasureCountWnd::Bind(const wchar_t* name, int eventId) {
    XPtr<CXFrame> frame = FindNamedFrame(*this, name);
    if (frame && eventId >= 0) {
        frame->AddEventObserver(eventId, &m_observer);
        m_bound.emplace_back(frame, eventId);
    }
    return frame;
}

// Runs inside WM_CREATE, before Init has set up the view, filters and highlight. A missing control
// leaves its member null, and the later code tests for that; only a missing skin or root frame is
// an error.
HRESULT CMeasureCountWnd::OnCreate() {
    if (FAILED(LoadSkinElement(L"\\Viewer\\docframe\\measurecountwnd.xml", "MeasureCountWnd", this)) ||
        !GetRootFrame()) {
        return E_FAIL;
    }
    m_rowHeight = Scaled(28);
    m_btnClose = Bind(L"BtnClose", kButtonClick);
    m_ckAll = Bind(L"ckAllMeasure", kAsyncChangeEvent);
    m_ckPart = Bind(L"ckPartMeasure", kAsyncChangeEvent);
    m_btnSel = Bind(L"btnSelMeasure", kButtonClick);
    m_btnClearSel = Bind(L"btnClearSelMeasure", kButtonClick);
    m_ckColor = Bind(L"ckColorFilter", kAsyncChangeEvent);
    m_btnColor = Bind(L"btnColorFilter", kButtonClick);
    m_ckLayer = Bind(L"ckLayerFilter", kAsyncChangeEvent);
    m_btnLayer = Bind(L"btnLayerFilter", kButtonClick);
    m_btnLenTab = Bind(L"btnLenMCList", kButtonClick);
    m_btnAPTab = Bind(L"btnAPMCList", kButtonClick);
    m_dpLenFrame = Bind(L"dpLenListFrame", -1);
    m_dpAPFrame = Bind(L"dpAPListFrame", -1);
    m_btnCopy = Bind(L"btnCopyCountResult", kButtonClick);
    m_stTotalLen = Bind(L"stTotalLen", -1);
    m_stTotalArea = Bind(L"stTotalArea", -1);
    m_stTotalPerimeter = Bind(L"stTotalPerimeter", -1);
    m_ckHighlight = Bind(L"ckHighlightMeasure", kAsyncChangeEvent);
    m_btnExcel = Bind(L"btnExportExcel", kButtonClick);
    m_btnCadTable = Bind(L"btnExportCadTable", kButtonClick);
    m_dpLoading = Bind(L"dpLoading", -1);
    m_aniLoading = Bind(L"aniLoading", -1);
    XPtr<CXFrame> sfLen = Bind(L"sfLenList", kScrollFrameVScrolled);
    XPtr<CXFrame> sfAP = Bind(L"sfAPList", kScrollFrameVScrolled);
    // A control of another class gives null here, and then the list that belongs in it is not
    // created either.
    m_sfLen = dynamic_cast<CXScrollFrame*>(sfLen.p);
    m_sfAP = dynamic_cast<CXScrollFrame*>(sfAP.p);
    for (CXScrollFrame* frame : {m_sfLen.p, m_sfAP.p}) {
        if (!frame) {
            continue;
        }
        ApplyScrollBarLook(frame->GetVScrollBar(), true, GetDpiScale());
        // One scroll step moves the list by one row.
        frame->SetStep(m_rowHeight);
    }
    if (m_sfLen) {
        m_lenList = new CMCLenList();
        m_lenList->SetParent(m_sfLen.p);
        m_lenList->SetDockType(kDockTop);
        m_lenList->SetMargin(RECT{0, 0, 0, 0}, false);
        m_lenList->SetRect(RECT{0, 0, m_sfLen->GetWidth(), 0}, false);
        m_sfLen->SetContent(m_lenList.p);
    }
    if (m_sfAP) {
        m_apList = new CMCAPList();
        m_apList->SetParent(m_sfAP.p);
        m_apList->SetDockType(kDockTop);
        m_apList->SetMargin(RECT{0, 0, 0, 0}, false);
        m_apList->SetRect(RECT{0, 0, m_sfAP->GetWidth(), 0}, false);
        m_sfAP->SetContent(m_apList.p);
    }
    if (m_dpLoading) {
        m_dpLoading->SetVisible(false);
    }
    // The window opens in the mode that shows all objects; the two selection buttons stay disabled
    // until ChoosePartMode enables them.
    SetCheckState(m_ckAll.p, true);
    SetCheckState(m_ckPart.p, false);
    for (CXFrame* button : {m_btnSel.p, m_btnClearSel.p}) {
        if (button) {
            button->SetEnable(false);
        }
    }
    SetCheckState(m_ckColor.p, false);
    SetCheckState(m_ckLayer.p, false);
    SelectLengthTab();
    for (CXFrame* label : {m_stTotalLen.p, m_stTotalArea.p, m_stTotalPerimeter.p}) {
        SetLabel(label, L"0");
    }
    SetCheckState(m_ckHighlight.p, true);
    return S_OK;
}

// Takes the column widths from the header cells, so that the rows line up with their headings. It
// has to run after the root frame was laid out, since the cells have no final widths before. A
// cell missing from the skin leaves the layout's default width in place.
void CMeasureCountWnd::FillListLayouts() {
    XPtr<CXFrame> vSep = FindNamedFrame(*this, L"dpLLVSeparator");
    XPtr<CXFrame> hSep = FindNamedFrame(*this, L"dpLLHSeparator");
    // Used when the separator is missing or its background is not a CXBrush. The three channels
    // are equal, so the byte order of COLORREF does not matter.
    COLORREF separatorColor = 0xE6E6E6;
    if (auto* brush = vSep ? dynamic_cast<CXBrush*>(vSep->GetBackground()) : nullptr) {
        separatorColor = brush->GetColor();
    }
    // Fills the part that both layouts share; the columns that differ are added by the two blocks
    // below.
    auto base = [&](TMCListLayoutBase& layout, const wchar_t* order, const wchar_t* color, const wchar_t* name,
                    const XPtr<CXFrame>& v, const XPtr<CXFrame>& h, CXScrollFrame* frame) {
        layout.orderWidth = WidthOf(FindNamedFrame(*this, order), layout.orderWidth);
        layout.colorWidth = WidthOf(FindNamedFrame(*this, color), layout.colorWidth);
        layout.categoryWidth = WidthOf(FindNamedFrame(*this, name), layout.categoryWidth);
        layout.vSeparatorWidth = WidthOf(v, 1);
        layout.hSeparatorHeight = h ? h->GetHeight() : 1;
        layout.separatorColor = separatorColor;
        layout.rowWidth = frame ? frame->GetWidth() : 0;
        layout.rowHeight = m_rowHeight;
    };
    CMeasureCountWnd* self = this;
    if (m_lenList) {
        TMCLenListLayout layout;
        base(layout, L"dpLLTOrder", L"dpLLTColor", L"dpLLTMLName", vSep, hSep, m_sfLen.p);
        layout.lengthWidth = WidthOf(FindNamedFrame(*this, L"dpLLTLen"), layout.lengthWidth);
        // A frame without a width gets the sum of the four columns and the three separators
        // between them: 50 + 60 + 100 + 90 with separators of 1 gives 303.
        if (layout.rowWidth <= 0) {
            layout.rowWidth = layout.orderWidth + layout.colorWidth + layout.lengthWidth + layout.categoryWidth +
                              3 * layout.vSeparatorWidth;
        }
        // The kind of event is ignored; the flag tells OnRowClicked which of the two visible lists
        // the index belongs to.
        layout.onItemEvent = [self](int index, MCListItemEventType) { self->OnRowClicked(true, index); };
        m_lenList->SetLayout(layout);
        m_lenList->SetRect(RECT{0, 0, layout.rowWidth, 0}, false);
    }
    if (m_apList) {
        XPtr<CXFrame> apV = FindNamedFrame(*this, L"dpAPLVSeparator");
        XPtr<CXFrame> apH = FindNamedFrame(*this, L"dpAPLHSeparator");
        TMCAPListLayout layout;
        // The area page's own separators are preferred; where the skin has none, those of the
        // length page are used.
        base(layout, L"dpAPLTOrder", L"dpAPLTColor", L"dpAPLTMLName", apV ? apV : vSep, apH ? apH : hSep, m_sfAP.p);
        layout.areaWidth = WidthOf(FindNamedFrame(*this, L"dpAPLTArea"), layout.areaWidth);
        layout.perimeterWidth = WidthOf(FindNamedFrame(*this, L"dpAPLTPerimeter"), layout.perimeterWidth);
        if (layout.rowWidth <= 0) {
            // The hidden page is not laid out yet: its rows are as wide as its columns.
            layout.rowWidth = layout.orderWidth + layout.colorWidth + layout.areaWidth + layout.perimeterWidth +
                              layout.categoryWidth + 4 * layout.vSeparatorWidth;
        }
        layout.onItemEvent = [self](int index, MCListItemEventType) { self->OnRowClicked(false, index); };
        m_apList->SetLayout(layout);
        m_apList->SetRect(RECT{0, 0, layout.rowWidth, 0}, false);
    }
}

// Collects what the window needs from the view and the editor. Either may be null, and the members
// taken from it then stay null too. The filters and the highlight are made in any case, so later
// code uses them without a test.
void CMeasureCountWnd::SetUp() {
    m_gsView = m_editor ? OdGsViewPtr(m_editor->GetActiveView()) : OdGsViewPtr();
    m_layerCache = m_view ? m_view->GetLayerCacheMge() : nullptr;
    m_hub = m_view ? m_view->GetMeasureParamMge() : nullptr;
    if (m_hub) {
        // Registered under this window's address, which the destructor uses to unsubscribe.
        m_hub->Subscribe(this, [this](int id) { OnParamChanged(id); });
    }
    if (m_layerCache) {
        // The cache is loaded only when it holds no layers yet. This comes before the filters are
        // made and before StartGathering asks the cache for the measure categories.
        std::vector<std::shared_ptr<TCadLayerCacheData>> layers;
        m_layerCache->GetLayerList(layers);
        if (layers.empty()) {
            m_layerCache->LoadLayerCache();
        }
    }
    if (m_gsView) {
        // With the view's up direction along the drawing's Y axis, a box parallel to the axes is
        // taken as upright on the screen, and ComputeOutline can skip the eye axes. The direction
        // is read once, here.
        m_viewUnrotated = m_gsView->upVector().isEqualTo(OdGeVector3d::kYAxis);
    }
    m_colorFilter = std::make_shared<CMCColorFilter>(m_layerCache);
    m_layerFilter = std::make_shared<CMCLayerFilter>(m_layerCache);
    m_highlight = std::make_shared<CDSelectedEntities>(0, m_view ? m_view->GetHighlightMge() : nullptr);
    // With another kind of editor m_rowFrame stays null, and clicking a row then selects it
    // without framing the object.
    if (auto* editor = dynamic_cast<CCadEditor*>(m_editor.get())) {
        m_rowFrame = editor->StartSelectRect();
    }
    SetCheckState(m_ckColor.p, m_colorFilter->IsEnabled() != 0);
    SetCheckState(m_ckLayer.p, m_layerFilter->IsEnabled() != 0);
}

// Sets up the collaborators, puts the window beside the owner's right edge and fills the layouts
// once real sizes exist. The gathering is only scheduled here, not run.
void CMeasureCountWnd::Init(int topOffset) {
    m_topOffset = topOffset;
    m_rightGap = Scaled(20);
    SetUp();
    RECT ownerRect{};
    if (m_owner) {
        ::GetWindowRect(m_owner, &ownerRect);
    }
    // The skin's own size; the native window was made before the skin was loaded.
    CXFrame* root = GetRootFrame();
    const RECT skin = GetInitialRect();
    const int width = skin.right - skin.left;
    const int height = skin.bottom - skin.top;
    // MoveWindow sends WM_WINDOWPOSCHANGED before it returns, and that handler overwrites both
    // distances with what it measures. The wanted values are therefore kept aside and put back
    // after the move. With an owner's right edge at 1900, a gap of 20 and a width of 400 the
    // window starts at 1480.
    const int top = m_topOffset;
    const int gap = m_rightGap;
    ::MoveWindow(m_hWnd, ownerRect.right - gap - width, ownerRect.top + top, width, height, TRUE);
    m_topOffset = top;
    m_rightGap = gap;
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The header cells and the scroll frames have their sizes once the window is laid out.
    if (root) {
        root->Relayout();
    }
    FillListLayouts();
    CMeasureCountWnd* self = this;
    FollowMainWindow(this, [self](RECT r) { self->OnFollowMainFrame(r); });
    m_following = true;
    // OnCreate ticked the box, so the layer locks normally start together with the window.
    if (IsChecked(m_ckHighlight.p)) {
        SetHighlight(true);
    }
    // The short delay lets Init return and the window appear before StartGathering holds this
    // thread in its first loan. The window may be closed in the meantime, hence the test.
    SetUITimeout(10, [self] {
        if (g_instance == self) {
            self->StartGathering();
        }
    });
}

// ---------------------------------------------------------------------------------------------------
// Gathering

void CMeasureCountWnd::StartGathering() {
    // One gathering per window: m_worker stays set after the thread has been joined, so a second
    // call returns here.
    if (g_instance != this || m_worker) {
        return;
    }
    m_stop = std::make_shared<std::atomic<int>>(0);
    // The category ids are copied on this thread, so the worker gets a list of its own and does
    // not have to read the layer cache.
    std::vector<OdDbObjectId> layerIds;
    if (m_layerCache) {
        std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>> infos;
        m_layerCache->GetMeasureLayerInfos(infos);
        for (const auto& info : infos) {
            layerIds.push_back(info->id);
        }
    }
    // The worker captures this smart pointer by value and so holds a reference to the database for
    // as long as its function exists.
    OdDbDatabasePtr database = m_view ? m_view->GetDatabase() : OdDbDatabasePtr();
    m_baton = std::make_shared<CMeasureDrawingBaton>();
    // Local copies give the thread its own share of the baton and the stop flag, instead of
    // reading the window's members from another thread.
    std::shared_ptr<CMeasureDrawingBaton> baton = m_baton;
    std::shared_ptr<std::atomic<int>> stop = m_stop;
    CMeasureCountWnd* self = this;
    m_worker = std::make_shared<std::thread>([database, layerIds, stop, baton, self] {
        std::shared_ptr<MeasureEntInfos> result;
        // An exception that leaves a thread function ends the process, so it is caught here. A
        // failure yields an empty record list, which still reaches OnGatherDone and ends the
        // loading state; a null result means stopped and posts nothing.
        try {
            result = GatherMeasureEntities(database.get(), layerIds, *stop, baton.get());
        } catch (...) {
            LogDebugLine(L"Measure statistics: the gathering failed");
            result = std::make_shared<MeasureEntInfos>();
        }
        if (result && !stop->load()) {
            // The rows and controls belong to the user-interface thread, so the worker only posts
            // the result and leaves the window untouched. The task finds out there whether the
            // window is still the current one.
            PostUITask([self, result] {
                if (g_instance == self) {
                    self->OnGatherDone(result);
                }
            });
        }
        // Comes last and on the stopped path too. Until it is called, Lend keeps reporting that
        // the worker is busy and the timer goes on lending.
        baton->Finish();
    });
    // The drawing is lent to the worker while this thread waits: up to 300 ms at once, then a little at
    // every tick of a timer, between which the window and the view go on.
    if (m_baton->Lend(300)) {
        return;
    }
    if (m_dpLoading && !m_dpLoading->OwnVisible()) {
        m_dpLoading->SetVisible(true);
        m_dpLoading->Relayout();
    }
    if (auto* animation = dynamic_cast<CXAnimation*>(m_aniLoading.p); animation && !animation->IsRunning()) {
        animation->Start(70, -1);
    }
    // Each tick lends the drawing for at most 25 ms, so input and drawing get their turn between
    // ticks. The timer removes itself in the tick that finds the worker finished.
    m_lendTimer = SetUITimer(40, [self] {
        if (g_instance == self && self->m_baton && self->m_baton->Lend(25)) {
            KillUITimer(self->m_lendTimer);
            self->m_lendTimer = 0;
        }
    });
}

// The order matters: the flag is raised before Wake, so that a worker waiting for a loan sees it
// when it wakes, and Wake comes before join. Without the wake this thread would wait for a worker
// that itself waits for a loan from this thread. A repeated call finds nothing joinable and
// returns.
void CMeasureCountWnd::StopGathering() {
    if (m_lendTimer) {
        KillUITimer(m_lendTimer);
        m_lendTimer = 0;
    }
    if (m_stop) {
        m_stop->store(1);
    }
    if (m_baton) {
        m_baton->Wake();
    }
    if (m_worker && m_worker->joinable()) {
        m_worker->join();
    }
}

// Turns the records into rows on the user-interface thread. The filters are filled here as well,
// since BuildMeasureRows adds each accepted row to its colour and category.
void CMeasureCountWnd::OnGatherDone(std::shared_ptr<MeasureEntInfos> records) {
    if (g_instance != this || !records) {
        return;
    }
    TMCGatheredRows rows = BuildMeasureRows(*records, *m_colorFilter, *m_layerFilter);
    m_lengthRows = std::move(rows.lengths);
    m_areaRows = std::move(rows.areas);
    m_listed = std::move(rows.listed);
    // Set here alone. Until then the mode, filter, pick and export handlers return without a
    // message, because an empty list would not yet mean a drawing without measures.
    m_loaded = 1;
    if (m_dpLoading && m_dpLoading->OwnVisible()) {
        m_dpLoading->SetVisible(false);
        if (auto* animation = dynamic_cast<CXAnimation*>(m_aniLoading.p); animation && animation->IsRunning()) {
            animation->Stop();
        }
        if (CXFrame* root = GetRootFrame()) {
            root->Relayout();
        }
    }
    // Entries start out ticked, so three colours first read "3/3"; unticking one in the popup
    // makes it "2/3".
    SetButtonText(m_btnColor.p, m_colorFilter->GetCountText());
    SetButtonText(m_btnLayer.p, m_layerFilter->GetCountText());
    Refresh();
}

// The one way from the window's state to what it shows: whoever changes a filter flag or m_picked
// calls this afterwards. It starts again from all gathered rows, so no earlier visible list
// matters.
void CMeasureCountWnd::Refresh() {
    if (g_instance != this) {
        return;
    }
    // No redraw yet, since the view is redrawn once at the end.
    HideRowFrame(false);
    // A null m_picked means that all objects count. An empty map is something else: the user is
    // choosing objects and has none so far, so no row is shown.
    const bool part = m_picked != nullptr;
    auto shown = [&](const TMCListItemData& row) {
        return row.IsShown() && (!part || m_picked->count(row.entityId) > 0);
    };
    m_visibleLengths.clear();
    m_visibleAreas.clear();
    for (const auto& row : m_lengthRows) {
        if (shown(*row)) {
            m_visibleLengths.push_back(row);
            m_highlight->Add(row->entityId);
        } else {
            // Rows that dropped out are removed explicitly, because the highlight set lives on
            // from one refresh to the next.
            m_highlight->Remove(row->entityId);
        }
    }
    for (const auto& row : m_areaRows) {
        if (shown(*row)) {
            m_visibleAreas.push_back(row);
            m_highlight->Add(row->entityId);
        } else {
            m_highlight->Remove(row->entityId);
        }
    }
    if (m_lenList) {
        // The frame needs no test of its own: OnCreate makes a list only inside an existing scroll
        // frame.
        m_lenList->SetItems(m_visibleLengths);
        m_sfLen->Relayout();
    }
    if (m_apList) {
        m_apList->SetItems(m_visibleAreas);
        m_sfAP->Relayout();
    }
    // Summed over the visible rows, so picks and filters change the totals, and with them the text
    // that CopyResult takes from the labels.
    const TMCTotals totals = SumMeasureRows(m_visibleLengths, m_visibleAreas);
    SetLabel(m_stTotalLen.p, FormatTotalLength(totals.length));
    SetLabel(m_stTotalArea.p, FormatTotalArea(totals.area));
    SetLabel(m_stTotalPerimeter.p, FormatTotalPerimeter(totals.perimeter));
    RedrawView();
}

// Gives the label the size of its new text while its left top corner stays put: at left 10 with a
// desired width of 80 it ends at 90. The text is set before the size is asked for, and the parent
// is then laid out again around it.
void CMeasureCountWnd::SetLabel(CXFrame* frame, const std::wstring& text) {
    auto* label = dynamic_cast<CXStatic*>(frame);
    if (!label) {
        return;
    }
    label->SetText(text);
    const SIZE size = label->GetDesiredSize();
    const RECT r = label->GetRect();
    label->SetRect(RECT{r.left, r.top, r.left + size.cx, r.top + size.cy}, false);
    if (CXFrame* parent = label->GetParent()) {
        parent->Relayout();
        parent->Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------------
// Modes, picking and filters

void CMeasureCountWnd::ShowBox(const wchar_t* title, const wchar_t* text, int icon) {
    // The window can be closed while the box is open; this reference keeps its members valid until
    // the owner is enabled again.
    XPtr<CMeasureCountWnd> keep(this);
    if (m_owner) {
        ::EnableWindow(m_owner, FALSE);
    }
    ShowNormalMsgBox(m_hWnd, CStringW(title), CStringW(text), icon);
    if (m_owner) {
        ::EnableWindow(m_owner, TRUE);
    }
}

void CMeasureCountWnd::ShowNoRecordsBox() {
    ShowBox(L"无测量记录", L"当前还没有测量记录，要使用测量统计请先使用测量功能添加测量记录", 0);
}

void CMeasureCountWnd::ShowFilteredEmptyBox() {
    ShowBox(L"筛选后无测量记录", L"当前筛选条件下无测量记录，请更改筛选条件", 0);
}

// Stops the picker only if this window believes it is running. The flag is lowered first, so a
// call that comes back in through the picker returns at once.
void CMeasureCountWnd::EndPicker() {
    if (!m_pickerRunning) {
        return;
    }
    m_pickerRunning = false;
    if (auto* editor = dynamic_cast<CCadEditor*>(m_editor.get())) {
        editor->StopSimpleSelect();
    }
}

// Handles a click on the box for all objects. The two mode boxes act like radio buttons, which
// this handler and ChoosePartMode have to arrange themselves.
void CMeasureCountWnd::ChooseAllMode() {
    if (!m_loaded || NoListedObject()) {
        SetCheckState(m_ckAll.p, true);
        if (m_loaded) {
            ShowNoRecordsBox();
        }
        return;
    }
    // The click has already cleared the box. Clicking the active mode must not leave both boxes
    // empty, so the tick is put back and nothing else changes.
    if (!IsChecked(m_ckAll.p)) {
        SetCheckState(m_ckAll.p, true);
        return;
    }
    // Dropping the map is what leaves the picking mode. The picker ends first, because its
    // callbacks add to and remove from that map.
    if (m_picked) {
        EndPicker();
        m_picked.reset();
    }
    SetCheckState(m_ckPart.p, false);
    SetSwitchState(m_btnSel.p, false);
    for (CXFrame* button : {m_btnSel.p, m_btnClearSel.p}) {
        if (button) {
            button->SetEnable(false);
        }
    }
    Refresh();
}

// Mirrors ChooseAllMode for picked objects. Without records the tick is taken back, which leaves
// the other mode active.
void CMeasureCountWnd::ChoosePartMode() {
    if (!m_loaded || NoListedObject()) {
        SetCheckState(m_ckPart.p, false);
        if (m_loaded) {
            ShowNoRecordsBox();
        }
        return;
    }
    if (!IsChecked(m_ckPart.p)) {
        SetCheckState(m_ckPart.p, true);
        return;
    }
    SetCheckState(m_ckAll.p, false);
    for (CXFrame* button : {m_btnSel.p, m_btnClearSel.p}) {
        if (button) {
            button->SetEnable(true);
        }
    }
    // Each entry into this mode begins with nothing picked. The map must exist before the picker
    // starts, since the callbacks refuse objects without it; the refresh below then empties both
    // lists.
    m_picked = std::make_shared<std::map<OdDbObjectId, int>>();
    StartMeasureSelect();
    Refresh();
}

// Lets the picker's callback return before the lists are rebuilt. The task holds a reference, so
// the window still exists when it runs, and Refresh itself returns if the window is no longer the
// current one.
void CMeasureCountWnd::PostRefresh() {
    XPtr<CMeasureCountWnd> keep(this);
    PostUITask([keep] { keep->Refresh(); });
}

// Starts picking measure objects in the view. The button's switch state marks a running picker, so
// a second call changes nothing until the switch is off again.
void CMeasureCountWnd::StartMeasureSelect() {
    if (!ReadyForRecords() || IsSwitchOn(m_btnSel.p)) {
        return;
    }
    auto* editor = dynamic_cast<CCadEditor*>(m_editor.get());
    if (!editor) {
        return;
    }
    SetSwitchState(m_btnSel.p, true);
    auto param = std::make_shared<TDESimpleSelectorParam>();
    param->name = L"测量图形";
    param->pickMask = 4096;
    if (m_layerCache) {
        std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>> infos;
        m_layerCache->GetMeasureLayerInfos(infos);
        for (const auto& info : infos) {
            param->layerFilter.push_back(info->id);
        }
    }
    // Picks made earlier are handed over, so that pressing the button again after the picker
    // closed continues the old selection.
    if (m_picked) {
        for (const auto& [id, value] : *m_picked) {
            param->initialIds.push_back(id);
        }
    }
    CMeasureCountWnd* self = this;
    // Each callback looks the window up again: the picker may outlive a window that closed meanwhile.
    param->acceptPick = [self](const OdDbObjectId& id, std::int32_t& result) {
        result = g_instance == self && self->m_picked && self->m_listed.count(id) ? 1 : 0;
    };
    param->entitiesAdded = [self](const std::vector<OdDbObjectId>& ids) {
        if (g_instance != self || !self->m_picked) {
            return;
        }
        // emplace leaves an id that is already there alone. With A picked, a report of A and B
        // inserts only B and posts a single refresh; a report of A alone posts none.
        bool inserted = false;
        for (const OdDbObjectId& id : ids) {
            inserted |= self->m_picked->emplace(id, 1).second;
        }
        if (inserted) {
            self->PostRefresh();
        }
    };
    param->entitiesRemoved = [self](const std::vector<OdDbObjectId>& ids) {
        if (g_instance != self || !self->m_picked) {
            return;
        }
        // Ids that were not picked erase nothing, and without a change no refresh is posted.
        bool erased = false;
        for (const OdDbObjectId& id : ids) {
            erased |= self->m_picked->erase(id) > 0;
        }
        if (erased) {
            self->PostRefresh();
        }
    };
    param->collectInWindow = [self](const OdGePoint3d& lowerLeft, const OdGePoint3d& upperRight, OdGsViewPtr,
                                    std::vector<OdDbObjectId>& ids) {
        if (g_instance == self) {
            self->CollectInWindow(lowerLeft, upperRight, ids);
        }
    };
    // Only the running state ends here. m_picked stays as it is, so the lists go on showing the
    // chosen objects.
    param->closed = [self] {
        if (g_instance == self) {
            self->m_pickerRunning = false;
            SetSwitchState(self->m_btnSel.p, false);
        }
    };
    // Set before the start: if the picker closed during that call, setting the flag afterwards
    // would wrongly mark it as running.
    m_pickerRunning = true;
    editor->StartSimpleSelect(param);
}

// Adds the objects whose outline lies completely inside the window. An outline from (0,0) to (4,2)
// is taken by a window from (-1,-1) to (5,3), but not by one from (1,-1) to (5,3). Rows hidden by
// a filter are tested as well; z plays no part.
void CMeasureCountWnd::CollectInWindow(const OdGePoint3d& lowerLeft, const OdGePoint3d& upperRight,
                                       std::vector<OdDbObjectId>& ids) {
    auto test = [&](TMCListItemData& row) {
        // The outline is kept in the row after its first use. If it still has no four points after
        // a new attempt, the object could not be measured and the row is skipped.
        if (row.outline.size() != 4) {
            row.outline.clear();
            ComputeOutline(row);
        }
        if (row.outline.size() != 4) {
            return;
        }
        // In a turned view the first corner need not be the smallest in x or y, so the limits are
        // taken over all four.
        double minX = row.outline[0].x, maxX = minX, minY = row.outline[0].y, maxY = minY;
        for (const OdGePoint3d& p : row.outline) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        if (minX >= lowerLeft.x && minY >= lowerLeft.y && maxX <= upperRight.x && maxY <= upperRight.y) {
            ids.push_back(row.entityId);
        }
    };
    for (const auto& row : m_lengthRows) {
        test(*row);
    }
    for (const auto& row : m_areaRows) {
        test(*row);
    }
}

// Empties the selection but stays in the picking mode, as the map is cleared and not dropped.
void CMeasureCountWnd::ClearPicked() {
    if (!ReadyForRecords() || !m_picked) {
        return;
    }
    // The picker is ended and started anew so that it begins without initial ids. The switch has
    // to be off in between, or StartMeasureSelect would return at once.
    EndPicker();
    m_picked->clear();
    SetSwitchState(m_btnSel.p, false);
    StartMeasureSelect();
    Refresh();
}

namespace {

// One filter popup round: the filter is switched on first (and stays on whatever the popup answers);
// after OK each changed tick reaches the filter. True when anything changed.
template <class TPopup, class TFilter, class TNodes, class TKeyOf>
bool RunFilterPopup(TFilter& filter, CXFrame* box, HWND owner, TKeyOf keyOf) {
    bool changed = false;
    // Switching on counts as a change in itself: an entry that was unticked while the filter was
    // off had its rows visible until now, and they disappear with this call.
    if (!filter.IsEnabled()) {
        filter.SetEnabled(1);
        SetCheckState(box, true);
        changed = true;
    }
    TNodes input;
    filter.GetNodes(input);
    if (input.empty()) {
        return changed;
    }
    TNodes output;
    // Any other answer leaves the ticks alone, but the caller still hears about a filter that was
    // switched on above.
    if (TPopup::Show(owner, input, output) != kModalOk) {
        return changed;
    }
    // The two lists are matched by position, so the popup has to return the nodes in the order it
    // received them. The smaller size bounds the loop if it returns fewer.
    for (std::size_t i = 0; i < std::min(input.size(), output.size()); ++i) {
        if (output[i]->checked != input[i]->checked) {
            changed = true;
            filter.SetChecked(keyOf(*output[i]), output[i]->checked);
        }
    }
    return changed;
}

}  // namespace

// Common gate of the pick and filter commands: silent while the gathering still runs, a message
// when the drawing has no measures, true otherwise.
bool CMeasureCountWnd::ReadyForRecords() {
    if (!m_loaded) {
        return false;
    }
    if (NoListedObject()) {
        ShowNoRecordsBox();
        return false;
    }
    return true;
}

void CMeasureCountWnd::EditColorFilter() {
    if (!ReadyForRecords()) {
        return;
    }
    // The popup keeps this handler running while the window may be closed; the reference keeps the
    // filter and the members used below alive.
    XPtr<CMeasureCountWnd> keep(this);
    const bool changed = RunFilterPopup<CMCColorFilterWnd, CMCColorFilter, MCColorNodes>(
        *m_colorFilter, m_ckColor.p, m_hWnd, [](const TMCColorNode& node) { return node.color; });
    // After a Close during the popup the window object still exists through the reference, but
    // there is nothing left to update.
    if (changed && g_instance == this) {
        SetButtonText(m_btnColor.p, m_colorFilter->GetCountText());
        Refresh();
    }
}

// Works like EditColorFilter, with the layer id as the key of an entry in place of the colour
// value.
void CMeasureCountWnd::EditCategoryFilter() {
    if (!ReadyForRecords()) {
        return;
    }
    XPtr<CMeasureCountWnd> keep(this);
    const bool changed = RunFilterPopup<CMCLayerFilterWnd, CMCLayerFilter, MCLayerNodes>(
        *m_layerFilter, m_ckLayer.p, m_hWnd, [](const TMCLayerNode& node) { return node.layerId; });
    if (changed && g_instance == this) {
        SetButtonText(m_btnLayer.p, m_layerFilter->GetCountText());
        Refresh();
    }
}

// ---------------------------------------------------------------------------------------------------
// Tabs and the row frame

void CMeasureCountWnd::SelectTab(bool lengths) {
    CXFrame* chosen = lengths ? m_btnLenTab.p : m_btnAPTab.p;
    // A click on the open tab does nothing, which also preserves its scroll position and
    // selection.
    if (IsSwitchOn(chosen)) {
        return;
    }
    SetSwitchState(lengths ? m_btnAPTab.p : m_btnLenTab.p, false);
    SetSwitchState(chosen, true);
    if (CXFrame* hidden = lengths ? m_dpAPFrame.p : m_dpLenFrame.p) {
        hidden->SetVisible(false);
    }
    if (CXFrame* shown = lengths ? m_dpLenFrame.p : m_dpAPFrame.p) {
        shown->SetVisible(true);
        shown->Relayout();
    }
    // The list that goes out of sight loses its selection.
    if (lengths && m_apList) {
        m_apList->SetSelectedIndex(-1);
    } else if (!lengths && m_lenList) {
        m_lenList->SetSelectedIndex(-1);
    }
    // The frame belonged to a row of the list that is now hidden.
    HideRowFrame(true);
    if (CXScrollFrame* frame = lengths ? m_sfLen.p : m_sfAP.p) {
        frame->SetVScrollPos(0);
        frame->Relayout();
    }
}

void CMeasureCountWnd::SelectLengthTab() {
    SelectTab(true);
}

void CMeasureCountWnd::SelectAreaTab() {
    SelectTab(false);
}

void CMeasureCountWnd::RedrawView() {
    if (m_view) {
        m_view->InvalidateModel(false);
        m_view->Invalidate(true);
    }
}

// Passing false leaves the redraw to a caller that redraws the view anyway, as Refresh does.
void CMeasureCountWnd::HideRowFrame(bool redraw) {
    if (m_rowFrame && m_rowFrame->IsShown()) {
        m_rowFrame->Hide();
        if (redraw) {
            RedrawView();
        }
    }
}

// The index counts visible rows, as the lists were given exactly these vectors. If the second of
// five gathered rows is hidden, index 1 means the third one. The old frame goes before the range
// check, so an index outside the list just clears it.
void CMeasureCountWnd::OnRowClicked(bool lengthList, int index) {
    HideRowFrame(true);
    const int count = lengthList ? int(m_visibleLengths.size()) : int(m_visibleAreas.size());
    if (index < 0 || index >= count) {
        return;
    }
    if (lengthList) {
        ShowRowFrame(*m_visibleLengths[std::size_t(index)]);
        m_lenList->SetSelectedIndex(index);
    } else {
        ShowRowFrame(*m_visibleAreas[std::size_t(index)]);
        m_apList->SetSelectedIndex(index);
    }
}

void CMeasureCountWnd::ShowRowFrame(TMCListItemData& row) {
    // The outline is worked out at the first use and stays in the row. If the object gave no
    // extents it is still empty afterwards, no frame appears, and the next click tries again.
    if (row.outline.empty()) {
        ComputeOutline(row);
    }
    if (row.outline.empty() || !m_rowFrame) {
        return;
    }
    OdCmColor color;
    color.setRGB(230, 81, 0);
    const double width = m_hub ? m_hub->GetViewUnit() : -1.0;
    // A failure here costs only the frame: it is logged, and OnRowClicked goes on to select the
    // row.
    try {
        m_rowFrame->Show(row.outline, color, Scaled(30), width);
    } catch (...) {
        LogDebugLine(L"Measure statistics: the row's frame could not be shown");
        return;
    }
    RedrawView();
}

// Appends four corner points to the row's outline, or leaves it as it was when the object cannot
// be opened or has no valid extents. Callers pass an empty outline, since the points are added and
// do not replace older ones.
void CMeasureCountWnd::ComputeOutline(TMCListItemData& row) {
    OdDbEntityPtr entity;
    try {
        entity = OdDbEntity::cast(row.entityId.openObject());
    } catch (...) {
        return;
    }
    if (!entity) {
        return;
    }
    OdGeExtents3d extents;
    if (entity->getGeomExtents(extents) != eOk || !extents.isValidExtents()) {
        return;
    }
    const OdGePoint3d lo = extents.minPoint();
    const OdGePoint3d hi = extents.maxPoint();
    // The frame's own order: lower left, lower right, upper left, upper right.
    if (m_viewUnrotated || !m_gsView) {
        row.outline.push_back(OdGePoint3d(lo.x, lo.y, lo.z));
        row.outline.push_back(OdGePoint3d(hi.x, lo.y, lo.z));
        row.outline.push_back(OdGePoint3d(lo.x, hi.y, lo.z));
        row.outline.push_back(OdGePoint3d(hi.x, hi.y, lo.z));
        return;
    }
    // A turned view frames the object with a box upright on the screen: the corners are taken in the
    // eye's axes and brought back to the drawing.
    const OdGePoint3d target = m_gsView->target();
    // The axis points from the target towards the eye. If both coincide there is no direction to
    // normalise, and the drawing's Z axis takes its place.
    OdGeVector3d z = m_gsView->position() - target;
    z = z.isZeroLength() ? OdGeVector3d::kZAxis : z.normal();
    OdGeVector3d y = m_gsView->upVector().normal();
    // Up crossed with the direction to the eye points to the right on the screen: (0,1,0) and
    // (0,0,1) give (1,0,0).
    OdGeVector3d x = y.crossProduct(z).normal();
    double ex0 = 0, ex1 = 0, ey0 = 0, ey1 = 0, ez0 = 0;
    bool first = true;
    // The three low bits of i choose the corner: 5 is binary 101 and takes hi.x, lo.y and hi.z.
    for (int i = 0; i < 8; ++i) {
        const OdGePoint3d p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const OdGeVector3d d = p - target;
        const double ex = d.dotProduct(x);
        const double ey = d.dotProduct(y);
        const double ez = d.dotProduct(z);
        // The limits start from the first corner. Starting from zero would stretch the box to the
        // target whenever the object lies away from it.
        if (first) {
            ex0 = ex1 = ex;
            ey0 = ey1 = ey;
            ez0 = ez;
            first = false;
        }
        ex0 = std::min(ex0, ex);
        ex1 = std::max(ex1, ex);
        ey0 = std::min(ey0, ey);
        ey1 = std::max(ey1, ey);
        ez0 = std::min(ez0, ez);
    }
    // Turns eye coordinates back into a drawing point, at the smallest depth found, so the four
    // corners share one plane. Seen from above with the up direction along X and the target at the
    // origin, a box from (0,0) to (4,2) has ex from -2 to 0 and ey from 0 to 4; its lower left on
    // the screen is the drawing point (0,2).
    auto back = [&](double ex, double ey) { return target + x * ex + y * ey + z * ez0; };
    row.outline.push_back(back(ex0, ey0));
    row.outline.push_back(back(ex1, ey0));
    row.outline.push_back(back(ex0, ey1));
    row.outline.push_back(back(ex1, ey1));
}

// ---------------------------------------------------------------------------------------------------
// Outputs

void CMeasureCountWnd::CopyResult() {
    // Reads the labels and not the sums, so the clipboard gets the figures exactly as displayed. A
    // missing label gives an empty text.
    auto text = [](const XPtr<CXFrame>& frame) {
        auto* label = dynamic_cast<CXStatic*>(frame.p);
        return label ? label->GetText() : std::wstring();
    };
    const std::wstring result =
        FormatCountResultText(text(m_stTotalLen), text(m_stTotalArea), text(m_stTotalPerimeter));
    const bool copied = CopyTextToClipboard(result);
    if (m_view) {
        m_view->ShowOperateHintBox(copied ? L"成功复制到剪切板" : L"复制统计结果到剪切板失败", copied ? 0 : 2);
    }
}

// Saves the visible rows of both lists as one workbook. The checks go from general to particular:
// still gathering (silent), no measures in the drawing, and measures that are all hidden at
// present.
void CMeasureCountWnd::ExportExcel() {
    if (!m_loaded) {
        return;
    }
    if (m_listed.empty()) {
        ShowNoRecordsBox();
        return;
    }
    if (m_visibleLengths.empty() && m_visibleAreas.empty()) {
        ShowFilteredEmptyBox();
        return;
    }
    // The configuration dialog may see the window closed; the reference keeps the object until
    // this method returns.
    XPtr<CMeasureCountWnd> keep(this);
    if (m_owner) {
        ::EnableWindow(m_owner, FALSE);
    }
    std::shared_ptr<TExportExcelParam> request =
        CExportExcelCfgWnd::ShowModal(m_hWnd, m_view ? m_view->GetFilePath() : std::wstring(), L"测量统计");
    if (m_owner) {
        ::EnableWindow(m_owner, TRUE);
    }
    // Without a request there is nothing to save, and a window closed during the dialog must not
    // export any more.
    if (!request || g_instance != this) {
        return;
    }
    // Built after the dialog, so it holds the rows visible at this moment. A null table means that
    // none are left.
    std::shared_ptr<TQZTable> table = BuildMeasureExcelTable(m_visibleLengths, m_visibleAreas);
    if (!table) {
        return;
    }
    // A new file replaces the old one only once it is completely written: a failed write keeps the
    // user's workbook as it was.
    if (SaveTableToXlsx(table, *request)) {
        if (m_view) {
            m_view->ShowOperateHintBox(L"导出excel表格成功", 0);
        }
        if (request->autoOpen) {
            ShellExecuteW(nullptr, L"open", request->path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
        return;
    }
    ShowBox(L"导出失败", L"导出表格到excel文件失败，请更换保存路径再试。", 1);
}

// Hands the visible rows to the editor as drawing tables. The checks are those of ExportExcel, but
// no dialog comes in between.
void CMeasureCountWnd::ExportCadTable() {
    if (!m_loaded) {
        return;
    }
    if (m_listed.empty()) {
        ShowNoRecordsBox();
        return;
    }
    if (m_visibleLengths.empty() && m_visibleAreas.empty()) {
        ShowFilteredEmptyBox();
        return;
    }
    std::vector<std::shared_ptr<TQZTable>> tables = BuildMeasureCadTables(m_visibleLengths, m_visibleAreas);
    auto* editor = dynamic_cast<CCadEditor*>(m_editor.get());
    if (tables.empty() || !editor) {
        return;
    }
    ::ShowWindow(m_hWnd, SW_HIDE);
    // From here the editor is busy with the tables. With the flag lowered, a later EndPicker does
    // not call StopSimpleSelect.
    m_pickerRunning = false;
    CMeasureCountWnd* self = this;
    // The window was hidden to uncover the drawing and comes back with this callback, provided
    // that it is still the current one and not visible already.
    editor->StartInsertTable(std::move(tables), 0, [self] {
        if (g_instance == self && self->m_hWnd && !::IsWindowVisible(self->m_hWnd)) {
            ::ShowWindow(self->m_hWnd, SW_SHOW);
        }
    });
}

// The locks last as long as the m_locker object. An existing locker is kept on a second switch-on:
// a new one would find the layers locked already and remember none, and the old one would then
// unlock them on its way out.
void CMeasureCountWnd::SetHighlight(bool on) {
    if (on && !m_locker) {
        m_locker = std::make_unique<CMeasureLayerHighlightMge>(m_layerCache);
    } else if (!on) {
        m_locker.reset();
    }
}

// ---------------------------------------------------------------------------------------------------
// Messages and events

void CMeasureCountWnd::OnParamChanged(int id) {
    // A hidden frame needs no update, because ShowRowFrame reads the view unit again whenever it
    // shows one.
    if (id == kMNPViewUnitAfter && m_rowFrame && m_rowFrame->IsShown() && m_hub) {
        m_rowFrame->SetWidth(m_hub->GetViewUnit());
    }
}

// Moves the window along with the main window, keeping its size and its distances to the top and
// right edges. With the main window's right edge at 1500, a gap of 20 and a width of 400 it goes
// to 1080.
void CMeasureCountWnd::OnFollowMainFrame(RECT mainRect) {
    if (!m_hWnd || !::IsWindow(m_hWnd) || ::IsIconic(m_hWnd)) {
        return;
    }
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    const int width = own.right - own.left;
    // As in Init, the move lets WM_WINDOWPOSCHANGED rewrite both distances, so they are put back
    // afterwards; otherwise a deviation during one move would carry over to the next.
    const int top = m_topOffset;
    const int gap = m_rightGap;
    ::MoveWindow(m_hWnd, mainRect.right - gap - width, mainRect.top + top, width, own.bottom - own.top, TRUE);
    m_topOffset = top;
    m_rightGap = gap;
}

// Sends the events of the bound controls to their handlers, by event id and then by sender.
UINT CMeasureCountWnd::OnEvent(int id, CXElement* sender, INT_PTR) {
    // A handler may lead to Close, which gives up the reference behind g_instance; this one keeps
    // the object until the handler has returned.
    XPtr<CMeasureCountWnd> keep(this);
    // Both sides are compared as CXElement pointers, so the address of the same base part is used.
    // A control missing from the skin matches nothing.
    auto is = [sender](const auto& f) { return f && sender == static_cast<CXElement*>(f.p); };
    if (id == kButtonClick) {
        if (is(m_btnClose)) {
            ::ShowWindow(m_hWnd, SW_HIDE);
            CMeasureCountWnd* self = this;
            // The window disappears at once, but Close waits for a task of its own, because here
            // the button's event is still being handled and Close destroys the native window.
            PostUITask([self] {
                if (g_instance == self) {
                    Close();
                }
            });
        } else if (is(m_btnSel)) {
            StartMeasureSelect();
        } else if (is(m_btnClearSel)) {
            ClearPicked();
        } else if (is(m_btnColor)) {
            EditColorFilter();
        } else if (is(m_btnLayer)) {
            EditCategoryFilter();
        } else if (is(m_btnLenTab)) {
            SelectLengthTab();
        } else if (is(m_btnAPTab)) {
            SelectAreaTab();
        } else if (is(m_btnCopy)) {
            CopyResult();
        } else if (is(m_btnExcel)) {
            ExportExcel();
        } else if (is(m_btnCadTable)) {
            ExportCadTable();
        }
    } else if (id == kAsyncChangeEvent) {
        if (is(m_ckAll)) {
            ChooseAllMode();
        } else if (is(m_ckPart)) {
            ChoosePartMode();
        } else if (is(m_ckColor)) {
            if (m_loaded) {
                m_colorFilter->SetEnabled(IsChecked(m_ckColor.p) ? 1 : 0);
                // The filter has its new state either way; without listed objects there is nothing
                // to recompute.
                if (!m_listed.empty()) {
                    Refresh();
                }
            }
        } else if (is(m_ckLayer)) {
            if (m_loaded) {
                m_layerFilter->SetEnabled(IsChecked(m_ckLayer.p) ? 1 : 0);
                if (!m_listed.empty()) {
                    Refresh();
                }
            }
        } else if (is(m_ckHighlight)) {
            SetHighlight(IsChecked(m_ckHighlight.p));
        }
    } else if (id == kScrollFrameVScrolled) {
        if (is(m_sfLen) && m_lenList) {
            m_lenList->Relayout();
        } else if (is(m_sfAP) && m_apList) {
            m_apList->Relayout();
        }
    }
    return 0;
}

// Handles a few messages of the window's main map and leaves the rest to the base class. Other map
// ids go straight through.
BOOL CMeasureCountWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                            DWORD mapId) {
    if (mapId != 0) {
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    switch (msg) {
        case WM_CREATE:
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // An answer of -1 to WM_CREATE makes Windows abandon the creation, which Show then
            // notices.
            result = SUCCEEDED(OnCreate()) ? 0 : -1;
            return TRUE;
        case WM_DESTROY:
            EndModal = 1;
            break;
        case WM_WINDOWPOSCHANGED: {
            const BOOL done = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // A window the user dragged keeps its distance to the main window's top and right edges.
            if (m_owner && ::IsWindow(m_owner) && !::IsIconic(m_owner) && !::IsIconic(hWnd)) {
                // Reached only while neither window is minimised, as the rectangle of a minimised
                // window does not tell where it will be restored. An owner's right edge at 1900
                // and an own one at 1880 give a gap of 20, which OnFollowMainFrame uses from then
                // on.
                RECT own{};
                RECT owner{};
                ::GetWindowRect(hWnd, &own);
                ::GetWindowRect(m_owner, &owner);
                m_topOffset = own.top - owner.top;
                m_rightGap = owner.right - own.right;
            }
            return done;
        }
        case WM_KEYDOWN:
            // Escape is passed on to the view, so that it works there although this window has the
            // focus. Key presses that arrive here end here, whatever the key.
            if (wParam == VK_ESCAPE && m_view && m_view->GetHwnd()) {
                ::PostMessageW(m_view->GetHwnd(), msg, wParam, lParam);
            }
            result = 0;
            return TRUE;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of the command internally, so they are masked off
            // before the comparison. The request is consumed: only the modal result and the end
            // flag are set, and the native window is not destroyed here.
            if ((wParam & 0xFFF0) == SC_CLOSE && lParam == 0) {
                ModalResult = kModalCancel;
                EndModal = 1;
                result = 0;
                return TRUE;
            }
            break;
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

// Makes the window, its two filter popups and the result list classes available by name. The
// factories return a new object as its CXElement base and take no reference.
void RegisterMeasureCountWndClasses() {
    RegisterMCResultListClasses();
    RegisterElementClass("CMeasureCountWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CMeasureCountWnd()); });
    RegisterElementClass("CMCColorFilterWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CMCColorFilterWnd()); });
    RegisterElementClass("CMCLayerFilterWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CMCLayerFilterWnd()); });
}
