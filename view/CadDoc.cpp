/*
 * Runs one open drawing: a panel with the view above a bar of layout tabs and a status slot, and
 * the way from opening to closing. After BuildUi, an opener hands the path to the loader;
 * TakeLoadedDrawing takes the result over and shows it, after a font download if fonts are
 * missing. OnLoadFinished builds the tabs and starts a timer that leads to the open action, and
 * QueryClose offers to save before it closes the drawing. Timers and queued tasks carry the
 * document id and look it up with FindLive, so one that fires late finds nothing.
 */
#include "view/CadDoc.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "app/windows/ChangedSaveHint.h"
#include "app/windows/ShellHelpers.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/GlobalMemory.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XBrush.h"
#include "ui/draw/SDImage.h"
#include "ui/services/UITask.h"
#include "viewrect/output/ViewRectOutput.h"

#include "platform/core/CrtString.h"

namespace {

constexpr COLORREF kLayoutBarColor = RGB(247, 247, 247);
constexpr COLORREF kLayoutTextColor = RGB(61, 67, 77);
// Widths at 100 % scale, to be passed through Scaled where they are used. The layout bar's height
// is different: the caller hands it to BuildUi and it is used as it is.
constexpr int kListButtonWidth = 40;
constexpr int kModelTabWidth = 56;
constexpr int kLayoutTabMaxWidth = 200;
constexpr int kLayoutTextMargin = 12;
// Both the wait after a finished load and the interval at which OnLoadSettled checks again.
constexpr UINT kSettleDelayMs = 100;

// Guards the id counter as well as the map of live documents.
std::mutex g_liveLock;
std::uint64_t g_nextDocId = 1;
// Keyed by the document id, which is never reused, so a late task never reaches a new document that
// happens to sit at a freed address.
std::unordered_map<std::uint64_t, CCadDoc*>& LiveDocs() {
    // Allocated once and not freed, so a document destroyed during program exit can still take
    // itself out of the map.
    static auto* docs = new std::unordered_map<std::uint64_t, CCadDoc*>;
    return *docs;
}

int Scaled(int value) {
    return GetDpiScale()->ScaleValue(value);
}

// Cuts after the last separator of either kind: "C:\plans\a.dwg" gives "a.dwg". A path without a
// separator comes back whole, one that ends in a separator gives an empty name.
std::wstring FileNameOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// The normal state gets no picture here. Pushed marks the current layout and shares its picture
// with pressed, so a tab looks selected as soon as the mouse goes down on it.
void StyleLayoutButton(CXButton* button) {
    button->Bkg[kStateHover] = SkinImage(L"\\Viewer\\docframe\\bg_layout_hover.png", kDrawStretch);
    button->Bkg[kStatePressed] = SkinImage(L"\\Viewer\\docframe\\bg_layout_selected.png", kDrawStretch);
    button->Bkg[kStatePushed] = SkinImage(L"\\Viewer\\docframe\\bg_layout_selected.png", kDrawStretch);
}

}  // namespace

XPtr<CCadDoc> CreateCadDoc() {
    return XPtr<CCadDoc>(new CCadDoc());
}

CCadDoc::CCadDoc() : m_observer(this, &CCadDoc::OnChildEvent) {
    m_loader = std::make_unique<CCadDrawingLoader>(this);
    // The id is taken and entered under one lock, so two documents cannot get the same one. The
    // loader already exists by then, so a document found through FindLive has it.
    std::lock_guard lock(g_liveLock);
    m_docId = g_nextDocId++;
    LiveDocs()[m_docId] = this;
}

CCadDoc::~CCadDoc() {
    {
        // Leaves the map before anything is torn down: a callback that looks the document up from
        // here on gets null instead of a half-destroyed object.
        std::lock_guard lock(g_liveLock);
        LiveDocs().erase(m_docId);
    }
    // The settle callback zeroes this id when it fires, so a value other than 0 means the timer is
    // still pending.
    if (m_settleTimer) {
        KillUITimer(m_settleTimer);
    }
    if (m_fontTimer) {
        KillUITimer(m_fontTimer);
    }
    if (m_fontWindow) {
        // The progress window was given a bare pointer to the font task, so it has to let go
        // before the task is reset.
        m_fontWindow->DetachTask();
        m_fontWindow = nullptr;
    }
    m_fontTask.reset();
    StopT3Task();
    // The drawing goes before the reactor and the services it refers to.
    CloseDrawing();
    // After CloseDrawing, which still calls the loader to cancel a running load.
    m_loader.reset();
    m_databaseEvents = nullptr;
    m_viewEvents = nullptr;
}

// Gives null for an id whose document has been destroyed. The lock covers the look-up alone, not
// what the caller does next, so the pointer is for immediate use and not for keeping.
CCadDoc* CCadDoc::FindLive(std::uint64_t docId) {
    std::lock_guard lock(g_liveLock);
    const auto it = LiveDocs().find(docId);
    return it == LiveDocs().end() ? nullptr : it->second;
}

// A successful call adds a reference that the caller has to release. Other interfaces, and a null
// result pointer, go on to the base class.
HRESULT CCadDoc::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CCadDoc) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// The pointer is borrowed and carries no reference of its own; it is good while the view keeps the
// drawing open. Null without a view.
OdDbDatabase* CCadDoc::GetDatabase() const {
    return m_view ? m_view->GetDatabase().get() : nullptr;
}

// Adds the document's own count to three counts kept by the view: one change here and two edits
// there give 3. Any result but 0 makes QueryClose ask about saving.
int CCadDoc::GetChangeCount() const {
    const int viewChanges =
        m_view ? m_view->GetChanges() + m_view->GetEdits() + m_view->GetEntitiesAdded() : 0;
    return m_changeCount + viewChanges;
}

// An index out of range gives null. That includes -1, which stands for the model tab in
// m_currentTab, so callers can pass m_currentTab unchecked.
CXButton* CCadDoc::GetLayoutTab(int index) const {
    return index >= 0 && index < static_cast<int>(m_layoutTabs.size()) ? m_layoutTabs[index].p : nullptr;
}

// Has to run before an opener, which takes the path and the view from here. The panel stays hidden
// until Activate shows it.
void CCadDoc::BuildUi(CXFrame* parent, SIZE panelSize, SIZE tabSize, int layoutBarHeight,
                      const std::wstring& path, TabCallback tabCallback, ViewEventCallback viewEvents,
                      int readOnly) {
    m_path = path;
    m_readOnly = readOnly;
    m_viewEvents = std::move(viewEvents);
    // Set before the buttons are made, since MakeLayoutButton takes their height from it.
    m_layoutBarHeight = layoutBarHeight;
    if (parent) {
        SetParent(parent);
    }
    SetRect(RECT{0, 0, panelSize.cx, panelSize.cy}, false);
    SetVisible(false);

    m_tab = CreateCadDocTab();
    if (m_tab) {
        m_tab->Create(tabSize, path, readOnly, m_docId, std::move(tabCallback));
    }

    m_layoutBar = new CXDockPanel();
    m_layoutBar->SetParent(this);
    m_layoutBar->SetDockType(kDockBottom);
    m_layoutBar->SetRect(RECT{0, 0, panelSize.cx, layoutBarHeight}, false);
    XPtr<CXBrush> barBrush(new CXBrush());
    barBrush->SetColor(kLayoutBarColor);
    m_layoutBar->SetBackground(barBrush.p);

    m_viewHost = new CXDockPanel();
    m_viewHost->SetParent(this);
    m_viewHost->SetDockType(kDockFill);
    m_viewHost->SetRect(RECT{0, 0, panelSize.cx, panelSize.cy - layoutBarHeight}, false);

    m_statusSlot = new CXDockPanel();
    m_statusSlot->SetParent(m_layoutBar.p);
    m_statusSlot->SetDockType(kDockRight);
    // Half the bar for the status slot and half for the tab strip is a starting size; RelayoutDoc
    // divides the bar by the status bar's real width once there is one.
    m_statusSlot->SetRect(RECT{0, 0, panelSize.cx / 2, layoutBarHeight}, false);

    m_tabStrip = new CXDockPanel();
    m_tabStrip->SetParent(m_layoutBar.p);
    m_tabStrip->SetDockType(kDockLeft);
    m_tabStrip->SetRect(RECT{0, 0, panelSize.cx / 2, layoutBarHeight}, false);

    m_listButton = new CXButton();
    m_listButton->SetParent(m_tabStrip.p);
    m_listButton->SetDockType(kDockLeft);
    m_listButton->SetRect(RECT{0, 0, Scaled(kListButtonWidth), layoutBarHeight}, false);
    StyleLayoutButton(m_listButton.p);
    for (int state = 0; state < 4; ++state) {
        m_listButton->Ico[state] = SkinImage(L"\\Viewer\\docframe\\ic_tab.png");
    }
    m_listButton->AddEventObserver(kButtonClick, &m_observer);

    m_modelTab = MakeLayoutButton(L"模型", Scaled(kModelTabWidth));

    m_view = new CCadView();
    const std::uint64_t id = m_docId;
    m_view->Create(m_viewHost.p, SIZE{panelSize.cx, panelSize.cy - layoutBarHeight}, [id](int state) {
        if (CCadDoc* doc = FindLive(id)) {
            doc->OnViewEvent(state);
        }
    });
    m_view->SetDockType(kDockFill);
}

// Makes the model tab and the layout tabs. The tab strip must exist already. For a layout tab the
// width is provisional, because BuildLayoutTabs can measure the caption only after the button has
// its text and font size.
XPtr<CXButton> CCadDoc::MakeLayoutButton(const std::wstring& caption, int width) {
    XPtr<CXButton> button(new CXButton());
    button->SetParent(m_tabStrip.p);
    button->SetDockType(kDockLeft);
    button->SetTextAll(caption);
    button->SetTextSize(-12);
    button->SetTextColorAll(kLayoutTextColor);
    button->SetTextMargin(RECT{kLayoutTextMargin, 0, kLayoutTextMargin, 0}, true);
    StyleLayoutButton(button.p);
    button->SetRect(RECT{0, 0, width, m_layoutBarHeight}, false);
    button->AddEventObserver(kButtonClick, &m_observer);
    return button;
}

void CCadDoc::BeginOpen(std::shared_ptr<CDocStatus> status, DatabaseCallback databaseEvents, int openAction) {
    m_databaseEvents = std::move(databaseEvents);
    m_openAction = openAction;
    m_showsT3Copy = 0;
    // The document and the view each get a copy of their own, so a later change to the caller's
    // status reaches neither. It also means that a setter has to update both. A null status gives
    // the defaults.
    m_status = status ? std::make_shared<CDocStatus>(*status) : std::make_shared<CDocStatus>();
    if (m_view) {
        m_view->SetDocStatus(std::make_shared<CDocStatus>(*m_status));
        m_view->SetBackgroundColor(m_status->backgroundColor);
    }
}

void CCadDoc::OpenFile(std::shared_ptr<CDocStatus> status, DatabaseCallback databaseEvents, int openAction) {
    BeginOpen(std::move(status), std::move(databaseEvents), openAction);
    const std::uint64_t id = m_docId;
    // A drawing converted before opens through its converted copy; the source keeps the record.
    if (const std::wstring copy = FindConvertedCopy(m_path); !copy.empty()) {
        OpenConvertedCopy(copy, 1);
        return;
    }
    // The load may end after the document has gone; FindLive then gives null and the result is
    // dropped.
    m_loader->OpenDrawing(m_path, 0, 0, {}, [id](int ok) {
        if (CCadDoc* doc = FindLive(id)) {
            doc->OnLoadFinished(ok);
        }
    });
}

void CCadDoc::OpenDwfFile(std::shared_ptr<CDocStatus> status, DatabaseCallback databaseEvents) {
    OpenImported(std::move(status), std::move(databaseEvents), CCadDrawingLoader::kImportDwf);
}

void CCadDoc::OpenPdfFile(std::shared_ptr<CDocStatus> status, DatabaseCallback databaseEvents) {
    OpenImported(std::move(status), std::move(databaseEvents), CCadDrawingLoader::kImportPdf);
}

void CCadDoc::OpenImported(std::shared_ptr<CDocStatus> status, DatabaseCallback databaseEvents, int kind) {
    // Open action 0, so no command follows an import once it has settled. Unlike OpenFile, this
    // way does not look for a converted copy.
    BeginOpen(std::move(status), std::move(databaseEvents), 0);
    if (m_tab) {
        m_tab->RefreshTitle();
    }
    const std::uint64_t id = m_docId;
    m_loader->OpenImportedDrawing(m_path, kind, [id](int ok) {
        if (CCadDoc* doc = FindLive(id)) {
            doc->OnLoadFinished(ok);
        }
    });
}

CXFrame* CCadDoc::GetLoadHostElement() {
    return m_viewHost.p;
}

void CCadDoc::TakeLoadedDrawing(const std::shared_ptr<TLoadCADThreadData>& load,
                                const std::vector<std::wstring>& missingFonts) {
    // Kept for as long as the drawing is open, because it refers to them; CloseDrawing lets them
    // go after the view has closed the drawing.
    m_services = load->services;
    m_reactor = load->reactor;
    m_loaded = true;
    // Copies and imports are never offered the conversion.
    m_t3State = load->t3Copy || load->imported != CCadDrawingLoader::kImportNone ? 0 : -1;
    if (m_view) {
        // A converted copy is the file read; the drawing the user opened stays the document's path.
        m_view->SetLoadedDrawing(load->database, load->path, m_path);
        m_view->SetT3NoticePending(load->t3Copy && load->fromCache);
        m_view->SetHostServices(m_services);
        // An imported PDF or DWF has no file of its own until it is saved under a drawing's name.
        m_view->SetNoOwnFile(load->imported != CCadDrawingLoader::kImportNone);
        // Loaded: from now on the drawing's changes are backed up.
        m_view->RegisterAutoBackup();
    }
    if (missingFonts.empty()) {
        ShowLoadedDrawing(load);
    } else {
        StartFontDownload(load, missingFonts);
    }
    // Sent in both cases. While fonts are still downloading, listeners hear of the finished load
    // before the render device is made.
    OnViewEvent(kDocViewLoadFinished);
}

void CCadDoc::ShowLoadedDrawing(const std::shared_ptr<TLoadCADThreadData>& load) {
    if (m_view) {
        std::shared_ptr<CCadView::TLoadCADThreadData> viewLoad = m_view->BeginLoad();
        // The load travels with the view's own record, so it stays alive while the render device
        // is being made.
        viewLoad->payload = load;
        m_view->CreateRenderDevice(viewLoad);
    }
    // Ends the load only if it is still the loader's current one; a load that has been replaced or
    // cancelled must not finish another in its place.
    if (m_loader->CurrentLoad() == load) {
        m_loader->FinishLoad();
    }
}

void CCadDoc::StartFontDownload(const std::shared_ptr<TLoadCADThreadData>& load,
                                const std::vector<std::wstring>& fonts) {
    const std::uint64_t id = m_docId;
    // Queued tasks hold the load weakly: a queue dropped at shut-down must not end a load record (whose
    // end touches the timer queue) from inside the queue's own clearing.
    std::weak_ptr<TLoadCADThreadData> weakLoad = load;
    m_fontTask = std::make_shared<CAFDownloadFont>(fonts, [id, weakLoad](AsyncFunctionExecType) {
        // Finished, failed or cancelled alike: the drawing shows with what arrived.
        PostUITask([id, weakLoad] {
            // Both have to be there still: if the document was closed or the load dropped in the
            // meantime, the late finish does nothing.
            CCadDoc* doc = FindLive(id);
            std::shared_ptr<TLoadCADThreadData> load = weakLoad.lock();
            if (doc && load) {
                doc->OnFontDownloadFinished(load);
            }
        });
    });
    m_fontTask->Start();
    // A download that ends within 200 ms never shows its window.
    m_fontTimer = SetUITimeout(200, [id] {
        CCadDoc* doc = FindLive(id);
        if (!doc || !doc->m_fontTask || !doc->m_viewHost) {
            return;
        }
        doc->m_fontTimer = 0;
        // Hides the load's own popup so that it does not stand beside the font window.
        if (auto load = doc->m_loader->CurrentLoad(); load && load->popup) {
            load->popup->Hide();
        }
        doc->m_fontWindow = new CAsyncFunExecProgressWnd();
        doc->m_fontWindow->Create(doc->m_viewHost.p, doc->m_viewHost->GetHwnd(), true);
        PlaceTaskWindow(doc->m_fontWindow.p, doc->m_viewHost.p, ETaskWindowPlace::kCentre);
        // The window gets a bare pointer to the task. Whoever resets m_fontTask must call
        // DetachTask first, as OnFontDownloadFinished and the destructor do.
        doc->m_fontWindow->ShowForTask(L"正在从服务器下载本地缺失的字体，请稍后...", doc->m_fontTask.get());
    });
}

void CCadDoc::OnFontDownloadFinished(const std::shared_ptr<TLoadCADThreadData>& load) {
    // The timer is stopped first, so that the progress window cannot open for a download that is
    // already over.
    if (m_fontTimer) {
        KillUITimer(m_fontTimer);
        m_fontTimer = 0;
    }
    if (m_fontWindow) {
        m_fontWindow->DetachTask();
        m_fontWindow = nullptr;
    }
    m_fontTask.reset();
    ShowLoadedDrawing(load);
}

// Passes events on while a callback is set. QueryClose clears it before closing, so what the
// closing itself raises does not reach the listener.
void CCadDoc::OnDatabaseEvent(const OdRxObject* object, QZDatabaseReactorType type) {
    if (m_databaseEvents) {
        m_databaseEvents(object, type);
    }
}

void CCadDoc::OnLoadFinished(int ok) {
    // A failed load gets no tabs and no settle timer, so its open action does not run; the tab
    // tells its owner instead.
    if (!ok) {
        if (m_tab) {
            m_tab->NotifyOwnerAsync();
        }
        return;
    }
    BuildLayoutTabs();
    const std::uint64_t id = m_docId;
    m_settleTimer = SetUITimeout(kSettleDelayMs, [id] {
        if (CCadDoc* doc = FindLive(id)) {
            doc->m_settleTimer = 0;
            doc->OnLoadSettled();
        }
    });
}

// Tabs and names are cleared together, because m_layoutNames[i] must stay the name behind
// m_layoutTabs[i]. The observer is taken off each button before the button leaves the strip.
void CCadDoc::ClearLayoutTabs() {
    for (auto& tab : m_layoutTabs) {
        tab->RemoveEventObserver(kButtonClick, &m_observer);
        m_tabStrip->RemoveChild(tab.p);
    }
    m_layoutTabs.clear();
    m_layoutNames.clear();
    // The list is built from the names on first use: new names need a new list.
    m_layoutList = nullptr;
}

// The model entry is shown by the fixed model tab and each other name gets a tab of its own, so
// tab indices differ from name indices. With the names Model, A and B and current 2, A is tab 0, B
// is tab 1 and m_currentTab becomes 1.
void CCadDoc::BuildLayoutTabs() {
    ClearLayoutTabs();
    if (!m_view || !m_tabStrip) {
        return;
    }
    std::vector<std::wstring> names;
    int current = 0;
    try {
        // A failed read is logged and goes no further. Names read before the error still get their
        // tabs; with none, the bar is left without layout tabs.
        current = m_view->GetLayoutNames(names);
    } catch (const OdError& error) {
        LogDebug(L"Read layouts error:%s", error.description().c_str());
    }
    if (names.empty()) {
        return;
    }
    // The view's index may lie outside the list, for example after a failed read; clamped, it
    // always marks an existing entry.
    current = std::clamp(current, 0, static_cast<int>(names.size()) - 1);
    m_modelTab->SetState(kStateNormal);
    const int modelWidth = m_modelTab->GetWidth();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::wstring& name = names[i];
        const std::wstring shown = _wcsicmp(name.c_str(), L"model") == 0 ? std::wstring(L"模型") : name;
        if (_wcsicmp(shown.c_str(), L"模型") == 0) {
            // Keeps the name as the drawing has it, since SwitchLayout is called with this one and
            // not with the translated caption.
            m_modelName = name;
            if (static_cast<int>(i) == current) {
                m_modelTab->SetState(kStatePushed);
                m_currentTab = -1;
            }
            continue;
        }
        XPtr<CXButton> tab = MakeLayoutButton(shown, modelWidth);
        // At least as wide as the model tab and at most 200, at 100 % scale: a text of 80 gives 80
        // + 24 = 104, one of 30 is raised to 56 and one of 300 is cut to 200.
        const int width = std::min(
            Scaled(kLayoutTabMaxWidth),
            std::max(modelWidth, static_cast<int>(tab->CalcTextSize().cx) + Scaled(2 * kLayoutTextMargin)));
        tab->SetRect(RECT{0, 0, width, m_layoutBarHeight}, false);
        m_layoutNames.push_back(name);
        m_layoutTabs.push_back(tab);
        if (static_cast<int>(i) == current) {
            tab->SetState(kStatePushed);
            m_currentTab = static_cast<int>(m_layoutTabs.size()) - 1;
        }
    }
    FitLayoutTabs();
}

// Shows an unbroken run of tabs that includes the current one and hides the others. If they do not
// all fit, the run grows to the right first and then to the left. With five tabs of 100, room for
// 320 and tab 4 current, the right side adds nothing more and the left adds 3 and 2, so tabs 2 to
// 4 show.
void CCadDoc::FitLayoutTabs() {
    if (!m_tabStrip) {
        return;
    }
    const int count = static_cast<int>(m_layoutTabs.size());
    if (count == 0) {
        m_tabStrip->RequestLayout();
        Invalidate();
        return;
    }
    // The list button and the model tab are not hidden here, so their widths come off the room
    // first.
    const int available = m_tabStrip->GetWidth() - m_listButton->GetWidth() - m_modelTab->GetWidth();
    int total = 0;
    for (auto& tab : m_layoutTabs) {
        total += tab->GetWidth();
    }
    // With the model current, m_currentTab is -1 and the run starts at tab 0. The starting tab
    // remains visible even if it is wider than the room.
    int first = std::clamp(m_currentTab, 0, count - 1);
    int last = first;
    if (total <= available) {
        first = 0;
        last = count - 1;
    } else {
        int used = 0;
        for (int i = first; i < count && used + m_layoutTabs[i]->GetWidth() <= available; ++i) {
            used += m_layoutTabs[i]->GetWidth();
            last = i;
        }
        const int start = first;
        for (int i = start - 1; i >= 0 && used + m_layoutTabs[i]->GetWidth() <= available; --i) {
            used += m_layoutTabs[i]->GetWidth();
            first = i;
        }
    }
    for (int i = 0; i < count; ++i) {
        m_layoutTabs[i]->SetVisible(i >= first && i <= last);
    }
    m_tabStrip->SetVisible(true);
    m_tabStrip->RequestLayout();
    Invalidate();
}

void CCadDoc::SelectLayoutTab(int index) {
    if (index < 0 || index >= static_cast<int>(m_layoutTabs.size())) {
        return;
    }
    if (m_modelTab->State == kStatePushed) {
        m_modelTab->SetState(kStateNormal);
    }
    if (CXButton* current = GetLayoutTab(m_currentTab)) {
        current->SetState(kStateNormal);
    }
    m_currentTab = index;
    m_layoutTabs[index]->SetState(kStatePushed);
    if (m_view) {
        m_view->SwitchLayout(m_layoutNames[index]);
    }
    // A tab picked from the list may be hidden. m_currentTab already points to it, so fitting
    // again brings it into the visible run.
    if (!m_layoutTabs[index]->IsVisible()) {
        FitLayoutTabs();
    }
}

void CCadDoc::SelectModelTab() {
    // The name is empty until a model entry has been read, and then there is nothing to switch to.
    if (m_modelName.empty()) {
        return;
    }
    if (CXButton* current = GetLayoutTab(m_currentTab)) {
        current->SetState(kStateNormal);
    }
    m_currentTab = -1;
    m_modelTab->SetState(kStatePushed);
    if (m_view) {
        m_view->SwitchLayout(m_modelName);
    }
}

// Tells the buttons apart by address. The casts bring each one to the sender's type, so that
// pointers to the same base are compared.
UINT CCadDoc::OnChildEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !sender) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_modelTab.p)) {
        SelectModelTab();
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_listButton.p)) {
        ShowLayoutList();
        return 0;
    }
    for (size_t i = 0; i < m_layoutTabs.size(); ++i) {
        if (sender == static_cast<CXElement*>(m_layoutTabs[i].p)) {
            SelectLayoutTab(static_cast<int>(i));
            break;
        }
    }
    return 0;
}

void CCadDoc::ShowLayoutList() {
    if (!m_listButton || m_modelName.empty()) {
        return;
    }
    if (!m_layoutList) {
        m_layoutList = new CQZListBoxFWnd();
        // Row 0 is the model and row i + 1 is layout tab i; SetCurSel below and
        // ApplyLayoutListPick depend on this order.
        m_layoutList->Strings.push_back(m_modelName);
        m_layoutList->Strings.insert(m_layoutList->Strings.end(), m_layoutNames.begin(), m_layoutNames.end());
        m_layoutList->FontHeight = -12;
        m_layoutList->TextColor = kLayoutTextColor;
        m_layoutList->MaxVisibleItems = 10;
        XPtr<CXBrush> normal(new CXBrush());
        normal->SetColor(RGB(255, 255, 255));
        XPtr<CXBrush> hot(new CXBrush());
        hot->SetColor(RGB(231, 233, 235));
        m_layoutList->NormalBkgnd = normal.p;
        m_layoutList->HotBkgnd = hot.p;
        m_layoutList->SelectedBkgnd = hot.p;
        m_layoutList->WindowBkgnd = SkinImage(L"\\common\\frame.png", kDrawNineGrid, RECT{4, 4, 16, 16}).p;
        m_layoutList->Icon = SkinImage(L"\\common\\ic_check.png").p;
        // Rows are 82 wide; a longer name widens them, to at most 200 for the text.
        const int iconWidth = m_layoutList->Icon->GetSize().cx;
        // What an 82-wide row leaves for text beside the icon and the padding.
        const int room = Scaled(82) - iconWidth - Scaled(10);
        int widest = 0;
        for (const std::wstring& name : m_layoutList->Strings) {
            XPtr<CXButton> probe(new CXButton());
            probe->SetTextAll(name);
            probe->SetTextSize(-12);
            widest = std::max<int>(widest, probe->CalcTextSize().cx + Scaled(5));
        }
        // Adds only what the text needs beyond that room. At 100 % with a 16-wide icon the room is
        // 56: a text of 90 gives 82 + 34 = 116, one of 260 counts as 200 and gives 226.
        m_layoutList->RowWidth = Scaled(82) + std::max(0, std::min(widest, Scaled(200)) - room);
        m_layoutList->RowHeight = Scaled(24);
        const std::uint64_t id = m_docId;
        m_layoutList->SelectionFunction = [id](int item) {
            // Posted, so the layout is switched from the task queue after the list's callback has
            // returned, and not from inside it.
            PostUITask([id, item] {
                if (CCadDoc* doc = FindLive(id)) {
                    doc->ApplyLayoutListPick(item);
                }
            });
        };
    }
    // The model's -1 becomes row 0.
    m_layoutList->SetCurSel(m_currentTab + 1);
    RECT button = m_listButton->GetHostRect();
    if (HWND host = GetHwnd()) {
        // A RECT is handed over as its two corner points; the null target window turns them into
        // screen coordinates, which the popup is placed in.
        MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&button), 2);
    }
    const SIZE size = m_layoutList->GetDesiredSize();
    // Opens upwards, ending 4 above the button: with the button's top at 700 and a list 240 high
    // it reaches from 456 to 696.
    const int left = button.left + 2;
    const int bottom = button.top - 4;
    m_layoutList->PopupAt(GetHwnd(), RECT{left, bottom - size.cy, left + size.cx, bottom}, false);
}

void CCadDoc::ApplyLayoutListPick(int item) {
    if (item <= 0) {
        SelectModelTab();
        return;
    }
    // A row past the last tab falls back to the first layout. If there are no layout tabs at all,
    // SelectLayoutTab turns index 0 down.
    const int index = item - 1 < static_cast<int>(m_layoutTabs.size()) ? item - 1 : 0;
    SelectLayoutTab(index);
    if (CXButton* tab = GetLayoutTab(index); tab && !tab->IsVisible()) {
        FitLayoutTabs();
    }
}

void CCadDoc::OnLoadSettled() {
    // A drawing whose render device could not be made (its box was shown) gets no action and no more
    // checks: polling on would never end.
    if (m_view && m_view->GetRenderDevice() && !m_view->GetRenderDevice()->HasKitDevice()) {
        LogDebugLine(L"open action skipped: the drawing could not be displayed");
        return;
    }
    // The open action waits until this drawing is shown and its device is ready.
    if (!m_loaded || !m_view || !m_view->GetRenderDevice() || !m_tab || !m_tab->IsSelected()) {
        const std::uint64_t id = m_docId;
        // Sets the same check again, so a document opened in the background keeps waiting until
        // its tab is selected.
        m_settleTimer = SetUITimeout(kSettleDelayMs, [id] {
            if (CCadDoc* doc = FindLive(id)) {
                doc->m_settleTimer = 0;
                doc->OnLoadSettled();
            }
        });
        return;
    }
    // The read's buffers and the first pictures' build lists are free by now but stay with the
    // allocator (some 60 MB on a million entities): handed back to the system beside the window.
    try {
        // The thread is detached and touches nothing of the document, so it may outlast it.
        std::thread([] { HeapCompact(GetProcessHeap(), 0); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the memory stays with the allocator.
    }
    // A conversion offer takes the place of the open action.
    if (OfferT3Conversion()) {
        return;
    }
    // No timer is set past this point, so the action runs once for a finished load. Values without
    // a case do nothing.
    switch (m_openAction) {
        case 0:
            break;
        case 1:
            m_view->FrameRecognitionCommand(vr_print);
            break;
        case 2:
            if (m_view) {
                m_view->PrintCommand();
            }
            break;
        case 3:
            m_view->ExportPdfCommand(1, 0);
            break;
        case 4:
            m_view->ExportImageCommand(1, 0);
            break;
        default:
            break;
    }
}

// The first render is written to the log and goes no further; other states are passed to the
// owner's callback.
void CCadDoc::OnViewEvent(int state) {
    if (state == kDocViewFirstRender) {
        // Where the drawing sits on the screen, for anyone comparing the screen with the kit's picture.
        if (m_view) {
            const RECT host = m_view->GetHostRect();
            POINT origin{host.left, host.top};
            if (HWND window = GetHwnd()) {
                ClientToScreen(window, &origin);
            }
            LogDebugLine(L"Drawing view rendered: %dx%d at %d,%d", static_cast<int>(host.right - host.left),
                         static_cast<int>(host.bottom - host.top), static_cast<int>(origin.x),
                         static_cast<int>(origin.y));
        }
        return;
    }
    if (m_viewEvents) {
        m_viewEvents(state);
    }
}

void CCadDoc::Activate(CXFrame* statusBar) {
    // Set before RelayoutDoc, which does nothing without a status bar.
    m_statusBar = statusBar;
    if (m_statusSlot) {
        // The slot is emptied before the status bar moves in, so it holds one bar at most.
        m_statusSlot->RemoveAllChildren();
        if (statusBar) {
            statusBar->SetParent(m_statusSlot.p);
        }
    }
    RelayoutDoc();
    if (m_layoutBar) {
        m_layoutBar->SetVisible(true);
    }
    SetVisible(true);
    // A document without a view or a database reports its markups as shown.
    OnViewEvent(!m_view || !m_view->GetDatabase() || m_view->AreMarkupsVisible() ? kDocViewMarkupsShown
                                                                                 : kDocViewMarkupsHidden);
    if (GetParent()) {
        GetParent()->RequestLayout();
    }
    Invalidate();
}

void CCadDoc::Deactivate() {
    SetVisible(false);
    if (m_statusSlot) {
        // Takes the status bar out of the slot, so that another document can put it in its own.
        // With the pointer cleared, RelayoutDoc leaves a background document alone.
        m_statusSlot->RemoveAllChildren();
    }
    m_statusBar = nullptr;
}

void CCadDoc::ShowLayoutBar(bool shown) {
    if (m_layoutBar) {
        m_layoutBar->SetVisible(shown);
    }
    // Laying out again lets the view, docked to fill, use the room the hidden bar gives up.
    RequestLayout();
}

void CCadDoc::RelayoutDoc() {
    if (!m_statusBar || !m_layoutBar) {
        return;
    }
    const int barWidth = GetWidth();
    const int statusWidth = m_statusBar->GetWidth();
    m_statusSlot->SetRect(RECT{0, 0, statusWidth, m_layoutBarHeight}, false);
    // The tabs get what the status bar leaves: a bar of 1000 with a status of 300 gives 700, and a
    // status wider than the bar gives 0 instead of a negative width.
    m_tabStrip->SetRect(RECT{0, 0, std::max(0, barWidth - statusWidth), m_layoutBarHeight}, false);
    m_layoutBar->SetRect(RECT{0, 0, barWidth, m_layoutBarHeight}, false);
    // Last, because it reads the strip's new width.
    FitLayoutTabs();
}

void CCadDoc::SetDocStatus(int lineWeightShown) {
    if (!m_status) {
        m_status = std::make_shared<CDocStatus>();
    }
    m_status->lineweightShown = lineWeightShown;
    if (m_view) {
        if (!m_view->GetDocStatus()) {
            m_view->SetDocStatus(std::make_shared<CDocStatus>());
        }
        // The view has its own copy of the status, so the value is written to both. A redraw is
        // asked for only once there is a render device.
        m_view->GetDocStatus()->lineweightShown = lineWeightShown;
        if (m_view->GetRenderDevice()) {
            m_view->InvalidateModel(false);
            m_view->Invalidate(false);
        }
    }
}

void CCadDoc::SetBackgroundColor(COLORREF color) {
    if (!m_status) {
        m_status = std::make_shared<CDocStatus>();
    }
    m_status->backgroundColor = color;
    if (m_view) {
        m_view->SetBackgroundColor(color);
    }
}

// Returns 0 if there is no view or the save fails, and then leaves the path and the change count
// as they were. An empty path keeps the document's present name.
int CCadDoc::SaveAs(const std::wstring& path, int version, int format) {
    if (!m_view) {
        return 0;
    }
    std::wstring target = path;
    if (!m_view->SaveDrawing(target, version, format)) {
        return 0;
    }
    m_changeCount = 0;
    // Saved under another name (or the converted copy saved for the user): the document now is that
    // file. Its next save, its tab with the tab's menu and the frame's list of open drawings follow it;
    // it no longer shares the file another document holds, so it is not read-only any more.
    if (!path.empty() && (m_showsT3Copy || !IsSamePath(target, m_path))) {
        m_path = target;
        m_showsT3Copy = 0;
        m_readOnly = 0;
        if (m_tab) {
            m_tab->OnSaved(target);
        }
    }
    return 1;
}

// Called by QueryClose and again by the destructor, so it must also work when the drawing is
// already closed.
void CCadDoc::CloseDrawing() {
    m_loader->CancelLoad();
    if (m_view) {
        if (OdDbDatabasePtr db = m_view->GetDatabase(); db && m_reactor) {
            // The reactor is taken off while the database is still open; after that the database
            // no longer calls it and it can be released below.
            db->removeReactor(m_reactor.get());
        }
        m_view->CloseDrawing();
    }
    m_reactor.release();
    m_services.release();
    m_loaded = false;
}

// Asks only if there are changes. Answer 6 saves first, 2 keeps the drawing open, and any other
// answer closes it without saving. Unless cancelled is set to 1, the drawing is closed on return,
// though the document object itself remains.
void CCadDoc::QueryClose(int& cancelled) {
    cancelled = 0;
    if (GetChangeCount() != 0) {
        const int answer = ShowChangedSaveHint(GetHwnd(), FileNameOf(m_path));
        if (answer == 6) {
            if (!SaveDocumentThroughHost(this)) {
                // The drawing stays open: closing now would lose the changes the user wanted kept.
                cancelled = 1;
                return;
            }
        } else if (answer == 2) {
            cancelled = 1;
            return;
        }
    }
    StopT3Task();
    // Cleared before CloseDrawing, so the listener gets no events from a database that is being
    // closed.
    m_databaseEvents = nullptr;
    CloseDrawing();
}
