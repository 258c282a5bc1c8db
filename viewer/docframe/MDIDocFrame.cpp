#include "viewer/docframe/MDIDocFrame.h"

#include <algorithm>

#include "app/CadFileMge.h"
#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "app/windows/ShellHelpers.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"
#include "view/CadView.h"

#include "platform/core/CrtString.h"

namespace {

constexpr int kTabWidth = 160;
constexpr int kTabHeight = 24;
constexpr int kGap = 4;
constexpr int kNewButtonSize = 24;
constexpr int kTabRoomReserve = 10;
constexpr int kDocListMenuWidth = 256;

int Scaled(int value) {
    return GetDpiScale()->ScaleValue(value);
}

}  // namespace

CMDIDocFrame::CMDIDocFrame() : m_observer(this, &CMDIDocFrame::OnElementEvent, &CMDIDocFrame::OnMenuEvent) {
    m_tabSize = SIZE{Scaled(kTabWidth), Scaled(kTabHeight)};
    m_gap = Scaled(kGap);
}

CMDIDocFrame::~CMDIDocFrame() {
    if (m_newButton) {
        m_newButton->RemoveEventObserver(kButtonClick, &m_observer);
    }
    if (m_docListButton) {
        m_docListButton->RemoveEventObserver(kButtonClick, &m_observer);
    }
    if (m_docListMenu) {
        m_docListMenu->RemoveEventObserver(kMenuItemChosen, &m_observer);
    }
    m_active = nullptr;
    m_docs.clear();
    m_tabs.clear();
}

HRESULT CMDIDocFrame::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMDIDocFrame) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CMDIDocFrame::Create(CXFrame* parent, SIZE size, CXFrame* tabStrip, CXButton* docListButton,
                          OwnerCallback owner) {
    if (parent) {
        SetParent(parent);
    }
    m_tabStrip = tabStrip;
    m_owner = std::move(owner);
    SetRect(RECT{0, 0, size.cx, size.cy}, false);

    m_docListButton = docListButton;
    if (m_docListButton) {
        m_docListButton->SetVisible(false);
        m_docListButton->AddEventObserver(kButtonClick, &m_observer);
    }

    m_statusBar = new CDocStatusBar();
    m_statusBar->SetStatusCallback([this](DocStatusChangeEvent event, std::shared_ptr<CDocStatus> status) {
        OnDocStatusChange(event, std::move(status));
    });
    LoadSkinElement(L"\\Viewer\\docframe\\docstatusbar.xml", "DocStatusBar", m_statusBar.p);
    m_statusBar->BindControls();
    m_statusBar->SetDockType(kDockRight);
    m_statusBar->SetMarginType(0);

    if (m_tabStrip) {
        m_newButton = new CXButton();
        m_newButton->SetParent(m_tabStrip.p);
        const int button = Scaled(kNewButtonSize);
        m_newButton->SetRect(RECT{0, 0, button, button}, false);
        m_newButton->SetDockType(kDockLeft);
        m_newButton->SetMarginType(0);
        m_newButton->Bkg[kStateHover] =
            SkinImage(L"\\common\\bg_ic_hover.png", kDrawNineGrid, RECT{4, 4, 16, 16});
        m_newButton->Bkg[kStatePressed] =
            SkinImage(L"\\common\\bg_ic_selected.png", kDrawNineGrid, RECT{4, 4, 16, 16});
        for (int state = 0; state < 3; ++state) {
            m_newButton->Ico[state] = SkinImage(L"\\Viewer\\docframe\\ic_add.png");
        }
        m_newButton->SetToolTip(L"打开图纸");
        const int stripHeight = m_tabStrip->GetHeight();
        const int top = (stripHeight - button) / 2;
        m_newButton->SetMargin(RECT{m_gap, top, 0, stripHeight - top - button}, false);
        m_newButton->AddEventObserver(kButtonClick, &m_observer);
        m_tabStrip->RemoveChild(m_newButton.p);
    }

    // The row selector and the tool bar sit above the drawings.
    m_menuBar = new CDocMenuBar();
    m_menuBar->SetParent(this);
    m_menuBar->SetCommandCallback([this](DocMenuCmdType command) { OnDocMenuCmd(command); });
    m_menuBar->SetFileCallback([this](int command) {
        if (command == DocFileExportPdf || command == DocFileExportImage) {
            OnDocToolCmd(command == DocFileExportPdf ? dtc_pdf_all : dtc_image_all, 0, OdDbObjectId());
            return;
        }
        if (m_fileCommand) {
            m_fileCommand(static_cast<DocFileCommand>(command));
        }
    });
    m_menuBar->SetOpenPathCallback([this](const std::wstring& path) { OpenDrawings({path}, 0); });
    m_menuBar->recentDrawings = [] {
        std::vector<std::wstring> paths;
        if (CCadFileMge* store = CCadFileMge::Existing()) {
            TCadFileInfos records;
            store->GetBrowseRecords(records);
            for (const CCadFileInfoPtr& record : records) {
                paths.push_back(record->GetPath());
            }
        }
        return paths;
    };
    LoadSkinElement(L"\\Viewer\\docframe\\docmenubar.xml", "DocMenuBar", m_menuBar.p);
    m_menuBar->SetWidth(size.cx, false);
    m_menuBar->BindControls();
    m_menuBar->SetDockType(kDockTop);
    m_menuBar->SetMarginType(0);
    m_toolBar = new CDocToolBar();
    m_toolBar->SetParent(this);
    m_toolBar->SetCommandSink([this](DocToolCmdType command, std::uint64_t param, OdDbObjectId id) {
        OnDocToolCmd(command, param, id);
    });
    m_toolBar->SetQuerySink(
        [this](DocToolCmdType command, std::uint64_t& result) { OnDocToolQuery(command, result); });
    LoadSkinElement(L"\\Viewer\\docframe\\doctoolbar.xml", "DocToolBar", m_toolBar.p);
    m_toolBar->SetWidth(size.cx, false);
    m_toolBar->InitLayout();
    m_toolBar->SetDockType(kDockTop);
    m_toolBar->SetMarginType(0);
    m_toolBar->FitAllRows(size.cx);
    m_menuBar->SetToolBar(m_toolBar.p);
    m_menuBar->ShowToolRow(0);

    m_docArea = new CXDockPanel();
    m_docArea->SetParent(this);
    m_docArea->SetDockType(kDockFill);
    m_docArea->SetMarginType(0);
    m_docArea->SetRect(RECT{0, 0, size.cx - 2 * m_gap, size.cy - BarsHeight()}, false);
    XPtr<CXBrush> brush(new CXBrush());
    brush->SetColor(m_statusBar->GetStatus()->backgroundColor);
    m_docArea->SetBackground(brush.p);
}

CDocTab* CMDIDocFrame::TabOf(CCadDoc* doc) const {
    return doc ? dynamic_cast<CDocTab*>(doc->GetDocTab().get()) : nullptr;
}

CCadDoc* CMDIDocFrame::FindDocument(std::uint64_t docId) const {
    const auto it = m_docs.find(docId);
    return it == m_docs.end() ? nullptr : it->second.p;
}

std::vector<CCadDoc*> CMDIDocFrame::GetDocumentsInTabOrder() const {
    std::vector<CCadDoc*> docs;
    for (const auto& tab : m_tabs) {
        if (CCadDoc* doc = FindDocument(tab->GetDocumentKey())) {
            docs.push_back(doc);
        }
    }
    return docs;
}

XPtr<CCadDoc> CMDIDocFrame::OpenDocument(const std::wstring& path, int readOnly) {
    XPtr<CCadDoc> doc = CreateCadDoc();
    const SIZE area{m_docArea->GetWidth(), m_docArea->GetHeight()};
    doc->BuildUi(
        m_docArea.p, area, m_tabSize, m_statusBar->GetHeight(), path,
        [this](int event, std::uint64_t key) { OnDocTabEvent(event, key); },
        [this, raw = doc.p](int state) {
            // Tool codes and markup notices count only from the active drawing.
            if (state >= 10000 || raw == m_active.p) {
                OnDocViewState(state);
            }
        },
        readOnly);
    doc->SetDockType(kDockFill);
    doc->SetMarginType(0);
    m_docs[doc->GetDocId()] = doc;
    if (CDocTab* tab = TabOf(doc.p)) {
        tab->SetDockType(kDockLeft);
        tab->SetMarginType(0);
        m_tabs.emplace_back(tab);
    }
    doc->SetBackgroundColor(m_statusBar->GetStatus()->backgroundColor);
    return doc;
}

void CMDIDocFrame::OpenDrawings(const std::vector<std::wstring>& paths, int action) {
    OpenEach(paths, true,
             [this, action](CCadDoc* doc) { doc->OpenFile(m_statusBar->GetStatus(), nullptr, action); });
}

void CMDIDocFrame::ImportDwfFiles(const std::vector<std::wstring>& paths) {
    OpenEach(paths, false, [this](CCadDoc* doc) { doc->OpenDwfFile(m_statusBar->GetStatus(), nullptr); });
}

void CMDIDocFrame::ImportPdfFiles(const std::vector<std::wstring>& paths) {
    OpenEach(paths, false, [this](CCadDoc* doc) { doc->OpenPdfFile(m_statusBar->GetStatus(), nullptr); });
}

void CMDIDocFrame::OpenEach(const std::vector<std::wstring>& paths, bool readOnlyWhenOpen,
                            const std::function<void(CCadDoc*)>& open) {
    if (m_active) {
        DeactivateDocument(m_active.p);
    }
    XPtr<CCadDoc> last;
    for (const std::wstring& path : paths) {
        bool alreadyOpen = false;
        for (const auto& [id, doc] : m_docs) {
            // One file however it is spelt: the dialogs join folder and name with a backslash.
            alreadyOpen = alreadyOpen || IsSamePath(doc->GetPath(), path);
        }
        XPtr<CCadDoc> doc = OpenDocument(path, readOnlyWhenOpen && alreadyOpen ? 1 : 0);
        open(doc.p);
        DeactivateDocument(doc.p);
        last = doc;
    }
    if (!last) {
        Refresh();
        return;
    }
    m_active = last;
    if (CDocTab* tab = TabOf(last.p)) {
        tab->SetSelected(true);
    }
    last->Activate(m_statusBar.p);
    Refresh();
    if (m_owner) {
        m_owner(MDIDocActive);
    }
}

void CMDIDocFrame::DeactivateDocument(CCadDoc* doc) {
    if (!doc) {
        return;
    }
    doc->Deactivate();
    if (CDocTab* tab = TabOf(doc)) {
        tab->SetSelected(false);
    }
    if (m_toolBar) {
        m_toolBar->SetLayerCache(nullptr);
        m_toolBar->SetViewState(0);
    }
}

void CMDIDocFrame::DeactivateActive() {
    if (m_active) {
        DeactivateDocument(m_active.p);
        m_active = nullptr;
    }
}

void CMDIDocFrame::ActivateDocument(CCadDoc* doc) {
    if (!doc || doc == m_active.p) {
        return;
    }
    if (m_active) {
        DeactivateDocument(m_active.p);
    }
    m_active = doc;
    doc->Activate(m_statusBar.p);
    if (CCadFileMge* store = CCadFileMge::Existing(); store && m_menuBar) {
        m_menuBar->SetCollected(!doc->GetPath().empty() && store->IsCollected(doc->GetPath()));
    }
    if (m_toolBar) {
        m_toolBar->SetLayerCache(doc->GetView() ? doc->GetView()->GetLayerCacheMge() : nullptr);
    }
    if (CDocTab* tab = TabOf(doc)) {
        tab->SetSelected(true);
    }
    if (m_owner) {
        m_owner(MDIDocActive);
    }
    RelayoutTabs();
}

int CMDIDocFrame::BarsHeight() const {
    return (m_menuBar ? m_menuBar->GetHeight() : 0) + (m_toolBar ? m_toolBar->GetHeight() : 0);
}

void CMDIDocFrame::RemoveDocument(std::uint64_t docId) {
    XPtr<CCadDoc> doc = FindDocument(docId);
    if (!doc) {
        return;
    }
    if (doc == m_active) {
        DeactivateDocument(doc.p);
        m_active = nullptr;
    }
    m_tabs.erase(std::remove_if(m_tabs.begin(), m_tabs.end(),
                                [docId](const XPtr<CDocTab>& tab) { return tab->GetDocumentKey() == docId; }),
                 m_tabs.end());
    m_docs.erase(docId);
    m_docArea->RemoveChild(doc.p);
}

void CMDIDocFrame::CloseDocument(std::uint64_t docId) {
    CCadDoc* doc = FindDocument(docId);
    if (!doc) {
        return;
    }
    int cancelled = 0;
    doc->QueryClose(cancelled);
    if (cancelled) {
        return;
    }
    const bool wasActive = doc == m_active.p;
    size_t index = 0;
    for (; index < m_tabs.size() && m_tabs[index]->GetDocumentKey() != docId; ++index) {
    }
    RemoveDocument(docId);
    if (m_tabs.empty()) {
        m_active = nullptr;
        if (m_owner) {
            m_owner(MDIDocAllClosed);
        }
    } else if (wasActive) {
        const size_t next = std::min(index, m_tabs.size() - 1);
        ActivateDocument(FindDocument(m_tabs[next]->GetDocumentKey()));
    }
    Refresh();
}

void CMDIDocFrame::CloseOthers(std::uint64_t docId) {
    CCadDoc* clicked = FindDocument(docId);
    if (!clicked) {
        return;
    }
    if (m_active && m_active.p != clicked) {
        int cancelled = 0;
        m_active->QueryClose(cancelled);
        if (!cancelled) {
            RemoveDocument(m_active->GetDocId());
            ActivateDocument(clicked);
        }
    }
    const std::vector<XPtr<CDocTab>> tabs = m_tabs;
    bool refused = false;
    for (const auto& tab : tabs) {
        const std::uint64_t id = tab->GetDocumentKey();
        CCadDoc* doc = FindDocument(id);
        if (refused || !doc || doc == clicked || doc == m_active.p) {
            continue;
        }
        int cancelled = 0;
        doc->QueryClose(cancelled);
        if (cancelled) {
            refused = true;
            continue;
        }
        RemoveDocument(id);
    }
    Refresh();
}

void CMDIDocFrame::CloseAllDocuments(int& refused) {
    refused = 0;
    const std::vector<XPtr<CDocTab>> tabs = m_tabs;
    for (const auto& tab : tabs) {
        const std::uint64_t id = tab->GetDocumentKey();
        CCadDoc* doc = FindDocument(id);
        if (!doc) {
            continue;
        }
        int cancelled = 0;
        doc->QueryClose(cancelled);
        if (cancelled) {
            refused = 1;
            break;
        }
        RemoveDocument(id);
    }
    if (m_tabs.empty()) {
        m_active = nullptr;
        if (m_owner) {
            m_owner(MDIDocAllClosed);
        }
    } else if (!m_active) {
        ActivateDocument(FindDocument(m_tabs.front()->GetDocumentKey()));
    }
    Refresh();
}

void CMDIDocFrame::OnDocTabEvent(int event, std::uint64_t docId) {
    CCadDoc* doc = FindDocument(docId);
    if (!doc) {
        return;
    }
    switch (event) {
        case DocTabActivate:
            ActivateDocument(doc);
            break;
        case DocTabClose:
            CloseDocument(docId);
            break;
        case DocTabCloseOthers:
            CloseOthers(docId);
            break;
        case DocTabCloseAll: {
            int refused = 0;
            CloseAllDocuments(refused);
            break;
        }
        case DocTabSave:
            if (saveDocument) {
                saveDocument(doc);
            }
            break;
        case DocTabSaveAs:
            if (saveDocumentAs) {
                saveDocumentAs(doc);
            }
            break;
        default:
            break;
    }
}

void CMDIDocFrame::OnDocStatusChange(DocStatusChangeEvent event, std::shared_ptr<CDocStatus> status) {
    if (!status) {
        return;
    }
    for (const auto& [id, doc] : m_docs) {
        switch (event) {
            case DocStatusGrid:
                if (CCadView* view = doc->GetView()) {
                    view->ShowBackgroundGrid(status->gridShown != 0);
                }
                break;
            case DocStatusGridSnap:
                if (CCadView* view = doc->GetView()) {
                    view->SetGridSnap(status->gridSnap != 0);
                }
                break;
            case DocStatusLineWeight:
                doc->SetDocStatus(status->lineweightShown);
                break;
            case DocStatusBackground:
                doc->SetBackgroundColor(status->backgroundColor);
                break;
        }
    }
    if (event == DocStatusBackground) {
        XPtr<CXBrush> brush(new CXBrush());
        brush->SetColor(status->backgroundColor);
        m_docArea->SetBackground(brush.p);
        m_docArea->Invalidate();
    }
}

void CMDIDocFrame::RefreshActiveView() {
    if (m_active && m_active->GetView()) {
        m_active->GetView()->InvalidateModel(false);
        m_active->GetView()->Invalidate(true);
    }
}

void CMDIDocFrame::Refresh() {
    UpdateDocCountButton();
    RelayoutTabs();
    if (!IsLayoutPending()) {
        RequestLayout();
    }
    Invalidate();
}

void CMDIDocFrame::RelayoutTabs() {
    if (!m_tabStrip) {
        return;
    }
    m_tabStrip->RemoveAllChildren();
    if (m_tabs.empty()) {
        m_tabStrip->RequestLayout();
        m_tabStrip->Invalidate();
        return;
    }
    const int stripHeight = m_tabStrip->GetHeight();
    int sum = 0;
    for (auto& tab : m_tabs) {
        const int top = (stripHeight - tab->GetHeight()) / 2;
        tab->SetMargin(RECT{m_gap, top, 0, stripHeight - tab->GetHeight() - top}, false);
        tab->SetParent(m_tabStrip.p);
        sum += m_gap + tab->GetWidth();
    }
    if (m_newButton) {
        m_newButton->SetParent(m_tabStrip.p);
    }
    const int room = m_tabStrip->GetWidth() - Scaled(kTabRoomReserve) -
                     (m_newButton ? m_newButton->GetMargin().left + m_newButton->GetWidth() : 0);
    const int count = static_cast<int>(m_tabs.size());
    int first = 0;
    int last = count - 1;
    if (sum > room) {
        int activeIndex = -1;
        for (int i = 0; i < count; ++i) {
            if (m_active && m_tabs[i]->GetDocumentKey() == m_active->GetDocId()) {
                activeIndex = i;
            }
        }
        auto width = [this](int i) { return m_tabs[i]->GetWidth() + m_gap; };
        int used = 0;
        if (activeIndex >= 0 && activeIndex < count - 1) {
            first = last = activeIndex;
            used = width(activeIndex);
            while (last + 1 < count && used + width(last + 1) <= room) {
                used += width(++last);
            }
            while (first > 0 && used + width(first - 1) <= room) {
                used += width(--first);
            }
        } else {
            first = last = count - 1;
            used = width(last);
            while (first > 0 && used + width(first - 1) <= room) {
                used += width(--first);
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        m_tabs[i]->SetVisible(i >= first && i <= last);
    }
    m_tabStrip->RequestLayout();
    m_tabStrip->Invalidate();
}

void CMDIDocFrame::UpdateDocCountButton() {
    if (!m_docListButton) {
        return;
    }
    if (m_docs.empty()) {
        m_docListButton->SetVisible(false);
    } else {
        if (!m_docListButton->IsVisible()) {
            m_docListButton->SetVisible(true);
        }
        const int before = m_docListButton->CalcTextSize().cx;
        m_docListButton->SetTextAll(std::to_wstring(m_docs.size()));
        const int delta = m_docListButton->CalcTextSize().cx - before;
        const RECT r = m_docListButton->GetRect();
        m_docListButton->SetRect(RECT{0, 0, r.right - r.left + delta, r.bottom - r.top}, false);
        m_docListButton->BkgIconRect.left += delta;
        m_docListButton->BkgIconRect.right += delta;
    }
    if (CXFrame* parent = m_docListButton->GetParent()) {
        if (!parent->IsLayoutPending()) {
            parent->RequestLayout();
        }
        parent->Invalidate();
    }
}

void CMDIDocFrame::ShowDocumentListMenu() {
    if (m_tabs.empty()) {
        return;
    }
    if (!m_docListMenu) {
        m_docListMenu = new CXMenuEx();
        CreateSkinMenu(m_docListMenu, 1);
        m_docListMenu->AddEventObserver(kMenuItemChosen, &m_observer);
    }
    m_docListMenu->RemoveAllItems();
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        const RECT margin = i == 0 ? RECT{4, 4, 4, 0} : RECT{4, 0, 4, 0};
        AddSkinMenuItem(m_docListMenu.p, margin, m_tabs[i]->GetDisplayName().c_str(), static_cast<int>(i) + 1,
                        m_tabs[i]->IsSelected() ? L"\\common\\ic_check.png" : nullptr, 0, nullptr);
    }
    m_docListMenu->ChosenItem = nullptr;
    SIZE size{};
    m_docListMenu->GetPopupSize(&size);
    const int width =
        std::min(Scaled(kDocListMenuWidth), std::max<int>(size.cx, m_docListMenu->CalcItemWidth()));
    RECT button = m_docListButton->GetHostRect();
    if (HWND host = GetHwnd()) {
        MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&button), 2);
    }
    RECT r{button.left, button.bottom + Scaled(3), button.left + width, button.bottom + Scaled(3) + size.cy};
    m_docListMenu->PopupAtPoint(GetHwnd(), &r, false);
}

UINT CMDIDocFrame::OnElementEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !sender) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_newButton.p)) {
        if (m_fileCommand) {
            m_fileCommand(DocFileOpen);
        }
    } else if (sender == static_cast<CXElement*>(m_docListButton.p)) {
        ShowDocumentListMenu();
    }
    return 0;
}

UINT CMDIDocFrame::OnMenuEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kMenuItemChosen || !m_docListMenu || sender != static_cast<CXElement*>(m_docListMenu.p)) {
        return 0;
    }
    CXMenuItem2* item = m_docListMenu->GetChosenItem();
    if (!item || m_tabs.empty()) {
        return 0;
    }
    const int index = std::clamp(item->GetData() - 1, 0, static_cast<int>(m_tabs.size()) - 1);
    ActivateDocument(FindDocument(m_tabs[index]->GetDocumentKey()));
    return 0;
}

void CMDIDocFrame::RelayoutFullScreen(SIZE size) {
    for (CXFrame* bar : {static_cast<CXFrame*>(m_menuBar.p), static_cast<CXFrame*>(m_toolBar.p),
                         static_cast<CXFrame*>(m_statusBar.p)}) {
        if (bar) {
            bar->SetVisible(false);
        }
    }
    SetRect(RECT{0, 0, size.cx, size.cy}, false);
    if (!m_fullScreenMargin) {
        m_fullScreenMargin = m_docArea->GetMargin();
    }
    m_docArea->SetMargin(RECT{0, 0, 0, 0}, true);
    m_docArea->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    for (const auto& [id, doc] : m_docs) {
        doc->ShowLayoutBar(false);
        doc->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    }
    if (m_active && m_active->GetView()) {
        m_active->GetView()->Invalidate(true);
    }
}

void CMDIDocFrame::ShowBarsAgain() {
    for (CXFrame* bar : {static_cast<CXFrame*>(m_menuBar.p), static_cast<CXFrame*>(m_toolBar.p),
                         static_cast<CXFrame*>(m_statusBar.p)}) {
        if (bar) {
            bar->SetVisible(true);
        }
    }
    // The margin the normal layout had (the frame's gap at the sides), not scaled again.
    m_docArea->SetMargin(m_fullScreenMargin.value_or(RECT{m_gap, 0, m_gap, 0}), false);
    m_fullScreenMargin.reset();
    for (const auto& [id, doc] : m_docs) {
        doc->ShowLayoutBar(true);
    }
}

void CMDIDocFrame::RelayoutFrame(SIZE size) {
    SetRect(RECT{0, 0, size.cx, size.cy}, false);
    for (CXFrame* bar : {static_cast<CXFrame*>(m_menuBar.p), static_cast<CXFrame*>(m_toolBar.p)}) {
        if (bar) {
            bar->SetWidth(size.cx, false);
        }
    }
    if (m_toolBar) {
        m_toolBar->FitAllRows(size.cx);
    }
    RelayoutTabs();
    const int barHeight = BarsHeight();
    m_docArea->SetRect(RECT{0, 0, size.cx - 2 * m_docArea->GetMargin().left, size.cy - barHeight}, false);
    for (const auto& [id, doc] : m_docs) {
        doc->SetRect(RECT{0, 0, m_docArea->GetWidth(), m_docArea->GetHeight()}, false);
        doc->RelayoutDoc();
    }
}
