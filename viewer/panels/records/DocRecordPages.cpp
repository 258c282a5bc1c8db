/*
 * Runs the pages for recent and favourite drawings with one shared class, whose m_recent flag
 * selects the skin, the store calls and the texts. Reload reads the store into m_all, filters it
 * into m_shown, hands that shared vector to the preview and the table, and then shows either a
 * view or a hint. Control events arrive in OnEvent, row events through callbacks and menu choices
 * in OnElementEvent. Changes go to the store first, and the page then reloads or patches its own
 * lists. The recent page also requests thumbnails some time after a drawing is added.
 */
#include "viewer/panels/records/DocRecordPages.h"

#include <algorithm>

#include "app/windows/ShellHelpers.h"
#include "kithost/ThumnailImageMge.h"
#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "viewer/home/HomeShell.h"

namespace {

// These values are stored in the menu items as data and come back to OnMenuCommand through
// OnElementEvent.
enum { kMenuOpen = 1, kMenuShowInFolder = 2, kMenuRemove = 3 };
// Used both as the timer delay and, by address, in the thumbnail request. As a namespace constant
// it stays valid however long that pointer is kept.
constexpr UINT kPrepareDelayMs = 15000;

// Changes only a to z. Other letters, such as accented ones, stay as they are and match only in
// the same case.
std::wstring UpperAscii(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return text;
}

// The record object's place in a list: the hint when it holds this very object, else the first place
// that does, else -1.
int FindRecordIndex(int hint, const CCadFileInfoPtr& record, const CadFileInfoVector& list) {
    if (list.empty()) {
        return -1;
    }
    // The hint is a row's index and may be out of date after the list has changed, so its range is
    // checked before the entry is compared.
    if (hint >= 0 && hint < static_cast<int>(list.size()) && list[hint] == record) {
        return hint;
    }
    auto it = std::find(list.begin(), list.end(), record);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

// Matches the search anywhere in the file name without its extension, ignoring ASCII case: "plan"
// finds "FloorPlan.dwg", while "dwg" does not find it. The vector is new in each case, but the
// records in it are shared with the input.
std::shared_ptr<CadFileInfoVector> FilterRecords(const CadFileInfoVector& all, const std::wstring& search) {
    auto out = std::make_shared<CadFileInfoVector>();
    const std::wstring key = UpperAscii(search);
    if (key.empty()) {
        *out = all;
        return out;
    }
    for (const auto& record : all) {
        std::wstring name = RecordFileName(record->GetPath());
        const std::size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos) {
            name.resize(dot);
        }
        if (UpperAscii(name).find(key) != std::wstring::npos) {
            out->push_back(record);
        }
    }
    return out;
}

CDocRecordsPage::CDocRecordsPage(bool recent)
    : m_recent(recent), m_observer(this, &CDocRecordsPage::OnEvent, &CDocRecordsPage::OnElementEvent) {}

CDocRecordsPage::~CDocRecordsPage() {
    if (m_menu) {
        // The menu holds a pointer to m_observer, which is destroyed with this page.
        m_menu->RemoveEventObserver(kMenuItemChosen, &m_observer);
    }
}

CXFrame* CDocRecordsPage::Element(const wchar_t* name) const {
    CXFrame* out = nullptr;
    if (FAILED(const_cast<CDocRecordsPage*>(this)->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    // FindChild returns a counted reference, which is given up here. The result is a borrowed
    // pointer that the element tree keeps alive, so callers that store it take their own
    // reference.
    out->Release();
    return out;
}

// The skin is loaded into this element before InitControls looks the controls up by name. Only the
// base class result is returned; a control the skin lacks stays null, which is why later code
// checks each one.
HRESULT CDocRecordsPage::SetParent(CXElement* parent) {
    const HRESULT hr = CXDockPanel::SetParent(parent);
    if (m_recent) {
        LoadSkinElement(L"\\Viewer\\home\\browsedocrecords.xml", "BrowseDocRecords", this);
    } else {
        LoadSkinElement(L"\\Viewer\\home\\collectiondocrecords.xml", "CollectionDocRecords", this);
    }
    InitControls();
    return hr;
}

void CDocRecordsPage::InitControls() {
    m_dpTopBar = Element(L"dpTopBar");
    m_btnShowPreview = dynamic_cast<CXButton*>(Element(L"btnShowPreview"));
    m_btnShowList = dynamic_cast<CXButton*>(Element(L"btnShowList"));
    m_btnClear = dynamic_cast<CXButton*>(Element(L"btnClear"));
    m_dpSearchBRecFrame = Element(L"dpSearchBRecFrame");
    m_dpSearchBRec = Element(L"dpSearchBRec");
    m_stSearchBRec = dynamic_cast<CXStatic*>(Element(L"stSearchBRec"));
    m_edSearchBRec = dynamic_cast<CXEdit*>(Element(L"edSearchBRec"));
    m_dpContent = Element(L"dpContent");
    m_dpEmptyRec = Element(L"dpEmptyRec");
    m_stERHint = dynamic_cast<CXStatic*>(Element(L"stERHint"));
    m_dpPreview = Element(L"dpPreview");
    m_sfPreview = dynamic_cast<CXScrollFrame*>(Element(L"sfPreview"));
    m_dpList = Element(L"dpList");
    m_sfList = dynamic_cast<CXScrollFrame*>(Element(L"sfList"));
    for (CXButton* b : {m_btnShowPreview.p, m_btnShowList.p, m_btnClear.p}) {
        if (b) {
            b->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    if (m_dpSearchBRec) {
        m_dpSearchBRec->AddEventObserver(kFrameEventLButtonDown, &m_observer);
    }
    if (m_edSearchBRec) {
        m_edSearchBRec->AddEventObserver(kEditEventChange, &m_observer);
        m_edSearchBRec->AddEventObserver(kEditEventKillFocus, &m_observer);
    }
    if (m_stSearchBRec) {
        // Mouse presses pass through the label to dpSearchBRec, whose button event opens the edit
        // box.
        m_stSearchBRec->SetHitTestTransparent();
        // Kept now because UpdateSearchLabel later overwrites the label's colours.
        m_placeholderColor = m_stSearchBRec->NormalColor;
    }
    if (m_sfPreview) {
        m_sfPreview->AddEventObserver(kScrollFrameVScrolled, &m_observer);
        ApplyScrollBarLook(m_sfPreview->GetVScrollBar(), true, Scale());
        m_preview = new CPreviewList();
        m_preview->Init(
            m_sfPreview.p,
            [this](int index, const CCadFileInfoPtr& record, PreviewLItemEventType event) {
                OnPreviewItemEvent(index, record, event);
            },
            [this](const CadFileInfoVector& missing) { RemoveRecords(true, missing); });
        m_preview->SetDockType(kDockTop);
        m_preview->SetMarginType(0);
        m_preview->SetMargin(RECT{0, 0, HomeScaled(this, 24), 0}, false);
        // The width leaves out the same scaled 24 as the right margin: a frame 800 wide gives 776
        // at 100 percent, and a very narrow one gives 0.
        m_preview->SetRect(
            RECT{0, 0, std::max(0, m_sfPreview->GetWidth() - HomeScaled(this, 24)), m_sfPreview->GetHeight()},
            false);
        m_preview->P = HomeScaled(this, 16);
        m_sfPreview->SetContent(m_preview.p);
    }
    if (m_sfList) {
        m_sfList->AddEventObserver(kScrollFrameHScrolled, &m_observer);
        ApplyScrollBarLook(m_sfList->GetHScrollBar(), false, Scale());
        // The table scrolls its rows vertically by itself, so this outer frame moves only
        // sideways.
        m_sfList->VScrollAllowed = FALSE;
        m_table = new CDocFileListFrame();
        m_table->Create(
            m_sfList.p, SIZE{m_sfList->GetWidth(), m_sfList->GetHeight()},
            {L"文档名称", m_recent ? L"阅读时间" : L"收藏时间", L"所在目录", L"大小"},
            [this](int index, const CCadFileInfoPtr& record, DocFileLItemEventType event,
                   const POINT& point) { OnListItemEvent(index, record, event, point); },
            [this](const CadFileInfoVector& missing) { RemoveRecords(true, missing); });
        m_table->SetDockType(kDockTop);
        m_table->SetMarginType(0);
        m_sfList->SetContent(m_table.p);
    }
    if (m_edSearchBRec) {
        m_edSearchBRec->SetVisible(false);
    }
    if (m_stSearchBRec) {
        m_stSearchBRec->SetVisible(true);
    }
    // The pushed button is the page's only memory of the chosen view, and ShowRecords reads it
    // back. The page therefore starts with the preview.
    if (m_btnShowPreview) {
        m_btnShowPreview->SetState(kStatePushed);
    }
    if (m_btnShowList) {
        m_btnShowList->SetState(kStateNormal);
    }
    for (CXFrame* f : {m_dpPreview.p, m_dpList.p}) {
        if (f) {
            f->SetVisible(false);
        }
    }
    // The hint stands in for both views until the first Reload decides what to show.
    if (m_dpEmptyRec) {
        m_dpEmptyRec->SetVisible(true);
    }
}

void CDocRecordsPage::Show() {
    SetVisible(true);
    // Reading again on each showing picks up changes made to the store while the page was hidden.
    Reload();
}

void CDocRecordsPage::Hide() {
    SetVisible(false);
}

std::wstring CDocRecordsPage::SearchText() {
    // Only the recent page can be searched. The favourites page gets an empty text here, which
    // FilterRecords treats as no filter.
    return m_recent && m_edSearchBRec ? m_edSearchBRec->GetText() : std::wstring();
}

void CDocRecordsPage::ReadRecords() {
    m_all.clear();
    TCadFileInfos records;
    if (m_recent) {
        HomeStore().GetBrowseRecords(records);
    } else {
        HomeStore().GetCollectionRecords(records);
    }
    m_all.assign(records.begin(), records.end());
}

// Both views get the records, the hidden one too, so ChooseDisplay can switch by visibility alone.
// They share one vector with the page, so an entry replaced in m_shown is replaced for them as
// well.
void CDocRecordsPage::HandRecords(const std::wstring& search) {
    if (m_preview) {
        m_preview->SetFileList(m_shown, search);
    }
    if (m_sfPreview) {
        m_sfPreview->RequestLayout();
        m_sfPreview->Invalidate();
    }
    if (m_table) {
        m_table->SetRecords(m_shown, search);
    }
    if (m_sfList) {
        m_sfList->RequestLayout();
        m_sfList->Invalidate();
    }
}

void CDocRecordsPage::Reload() {
    // A new vector is made instead of clearing the old one, because the views still hold the old
    // one.
    m_shown = std::make_shared<CadFileInfoVector>();
    ReadRecords();
    const std::wstring search = SearchText();
    m_shown = FilterRecords(m_all, search);
    HandRecords(search);
    // This tests the unfiltered list: an empty store gets its own hint here, while a search
    // without hits gets another in ShowRecords.
    if (m_all.empty()) {
        ShowEmptyHint(m_recent ? L"无最近记录" : L"无收藏记录");
    } else {
        ShowRecords();
    }
}

void CDocRecordsPage::ShowRecords() {
    if (m_shown->empty()) {
        ShowEmptyHint(L"无匹配记录");
        return;
    }
    // Without a pushed preview button the list is shown, and its button is pushed to match.
    const bool preview = m_btnShowPreview && m_btnShowPreview->State == kStatePushed;
    if (!preview && m_btnShowList && m_btnShowList->State != kStatePushed) {
        m_btnShowList->SetState(kStatePushed);
    }
    ShowDisplay(preview);
}

void CDocRecordsPage::ShowDisplay(bool preview) {
    if (m_dpEmptyRec) {
        m_dpEmptyRec->SetVisible(false);
    }
    if (m_dpPreview) {
        m_dpPreview->SetVisible(preview);
    }
    if (m_dpList) {
        m_dpList->SetVisible(!preview);
    }
}

void CDocRecordsPage::ShowEmptyHint(const std::wstring& text) {
    for (CXFrame* f : {m_dpPreview.p, m_dpList.p}) {
        if (f) {
            f->SetVisible(false);
        }
    }
    if (m_stERHint) {
        m_stERHint->SetText(text);
        // The label is fitted to the new text first, so that the parent's layout works with the
        // right size.
        const SIZE size = m_stERHint->GetDesiredSize();
        m_stERHint->SetRect(RECT{0, 0, size.cx, size.cy}, false);
        if (CXFrame* parent = m_stERHint->GetParent()) {
            parent->RequestLayout();
            parent->Invalidate();
        }
    }
    if (m_dpEmptyRec) {
        m_dpEmptyRec->SetVisible(true);
    }
}

void CDocRecordsPage::ChooseDisplay(CXButton* clicked) {
    // Clicking the button of the current view changes nothing.
    if (!clicked || clicked->State == kStatePushed) {
        return;
    }
    const bool preview = clicked == m_btnShowPreview.p;
    CXButton* other = preview ? m_btnShowList.p : m_btnShowPreview.p;
    if (other) {
        other->SetState(kStateNormal);
    }
    clicked->SetState(kStatePushed);
    // With no records the hint stays, but the button states have already changed, so the choice
    // applies once there are records.
    if (m_all.empty()) {
        return;
    }
    if (m_shown->empty()) {
        // Records without any shown ones mean that a search found nothing, which can happen only
        // on the recent page.
        if (m_recent) {
            ShowEmptyHint(L"无匹配记录");
        }
        return;
    }
    ShowDisplay(preview);
}

void CDocRecordsPage::OnSearchTextChanged() {
    // With nothing stored the hint for an empty store stays, rather than the one for no matches.
    if (m_all.empty()) {
        return;
    }
    const std::wstring search = SearchText();
    // Filters the records already read; typing does not go back to the store.
    m_shown = FilterRecords(m_all, search);
    HandRecords(search);
    ShowRecords();
}

void CDocRecordsPage::UpdateSearchLabel() {
    if (!m_edSearchBRec || !m_stSearchBRec) {
        return;
    }
    // While the edit box has the focus it stays visible. The label takes its place once the focus
    // is gone.
    if (m_edSearchBRec->HasFocus()) {
        return;
    }
    const std::wstring text = m_edSearchBRec->GetText();
    // The label shows either the prompt in its own colour or the search text in the colour of the
    // edit box.
    const COLORREF color = text.empty() ? m_placeholderColor : m_edSearchBRec->NormalColor;
    m_stSearchBRec->SetText(text.empty() ? std::wstring(L"搜索最近打开的图纸") : text);
    m_stSearchBRec->SetNormalColor(color);
    // All states get the same colour, so the text does not change when the pointer is over it.
    m_stSearchBRec->SetOnColor(color);
    m_stSearchBRec->SetDownColor(color);
    m_stSearchBRec->SetDisableColor(color);
    m_stSearchBRec->SetVisible(true);
    m_edSearchBRec->SetVisible(false);
}

bool CDocRecordsPage::KeepsThumbnailsOf(const std::wstring& path) {
    // A drawing keeps its pictures while the other page still lists it.
    return m_recent ? HomeStore().IsCollected(path) : HomeStore().IsInBrowseRecords(path);
}

void CDocRecordsPage::ClearRecords() {
    if (m_all.empty()) {
        return;
    }
    const std::wstring title = m_recent ? L"清空最近使用记录" : L"清空收藏记录";
    const std::wstring text = m_recent ? L"确定要清空最近使用记录吗？" : L"确定要清空收藏记录吗？";
    // Any answer other than 1 leaves everything as it was.
    if (HomeConfirm(GetHwnd(), title, text) != 1) {
        return;
    }
    if (m_recent) {
        HomeStore().ClearBrowseRecords();
    } else {
        HomeStore().ClearCollectionRecords();
    }
    // The store is empty by now, so the loop runs over the page's own copy, which must not be
    // cleared before it.
    for (const auto& record : m_all) {
        if (!KeepsThumbnailsOf(record->GetPath())) {
            HomeThumbs().RemoveThumbnails(record->GetPath());
        }
    }
    // Emptied before the edit text is reset, so that a change event from SetText ends at once in
    // OnSearchTextChanged.
    m_all.clear();
    m_shown = std::make_shared<CadFileInfoVector>();
    if (m_edSearchBRec) {
        m_edSearchBRec->SetText(L"");
        UpdateSearchLabel();
    }
    HandRecords(L"");
    ShowEmptyHint(m_recent ? L"无最近记录" : L"无收藏记录");
}

void CDocRecordsPage::ShowContextMenu(POINT screenPoint, const CCadFileInfoPtr& record) {
    // The choice arrives later as an event that carries only the item, so the record it applies to
    // is kept here.
    m_menuRecord = record;
    // The menu object is created and observed once, then filled anew each time it opens.
    if (!m_menu) {
        m_menu = new CXMenuEx();
        CreateSkinMenu(m_menu, 0);
        m_menu->AddEventObserver(kMenuItemChosen, &m_observer);
    }
    m_menu->RemoveAllItems();
    XPtr<CXBrush> line(new CXBrush());
    line->SetColor(RGB(230, 230, 230));
    AddSkinMenuItem(m_menu.p, RECT{4, 6, 4, 0}, L"打开图纸", kMenuOpen, nullptr, 0, L"      ");
    AddSkinMenuItem(m_menu.p, RECT{4, 0, 4, 0}, L"打开文件位置", kMenuShowInFolder, nullptr, 0, L"        ");
    m_menu->AddSeparator(line.p, RECT{4, 4, 5, 4});
    AddSkinMenuItem(m_menu.p, RECT{4, 0, 4, 0}, m_recent ? L"从最近移除 " : L"取消收藏 ", kMenuRemove,
                    nullptr, 0, L"      ");
    SIZE size{};
    m_menu->GetPopupSize(&size);
    // Clears the choice of the previous opening, whose item was removed above.
    m_menu->ChosenItem = nullptr;
    // The popup opens with its top left corner at the point: (100, 200) with a size of 180 by 120
    // gives right 280 and bottom 320.
    RECT popup{screenPoint.x, screenPoint.y, screenPoint.x + size.cx, screenPoint.y + size.cy};
    m_menu->PopupAtPoint(GetHwnd(), &popup, false);
}

void CDocRecordsPage::OnMenuCommand(int command) {
    if (!m_menuRecord) {
        return;
    }
    // The copy holds the record until the command is done, even if a reload drops it from the
    // lists or m_menuRecord changes meanwhile.
    const CCadFileInfoPtr record = m_menuRecord;
    switch (command) {
        case kMenuOpen:
            HomeOpenFile(record->GetPath());
            break;
        case kMenuShowInFolder:
            ShowInExplorer(record->GetPath(), true);
            break;
        case kMenuRemove:
            RemoveRecords(false, CadFileInfoVector{record});
            break;
        default:
            break;
    }
    m_menuRecord.reset();
}

// Takes the records out of this page's store, along with the thumbnails the other page does not
// need. The menu reloads at once. The views report missing files in the middle of a layout, and a
// reload there would replace their rows while they are being placed, so they pass true to have it
// posted.
void CDocRecordsPage::RemoveRecords(bool reloadLater, const CadFileInfoVector& records) {
    for (const auto& record : records) {
        if (m_recent) {
            HomeStore().RemoveBrowseRecord(record);
        } else {
            HomeStore().RemoveCollectionRecord(record);
        }
        if (!KeepsThumbnailsOf(record->GetPath())) {
            HomeThumbs().RemoveThumbnails(record->GetPath());
        }
    }
    if (!reloadLater) {
        Reload();
        return;
    }
    // The posted task may run after the page is gone. The weak pointer has expired by then, and
    // the captured this is not touched.
    std::weak_ptr<int> alive = m_alive;
    PostUITask([this, alive]() {
        if (!alive.expired()) {
            Reload();
        }
    });
}

// Adds or removes a favourite from either page. The favourites page reloads, since a row may have
// to go; the recent page only swaps the record in its lists and keeps its rows.
void CDocRecordsPage::SetFavourite(bool on, int index, const CCadFileInfoPtr& record) {
    const std::wstring path = record->GetPath();
    if (on) {
        HomeStore().AddCollectionRecord(path);
    } else {
        HomeStore().RemoveCollectionRecord(record);
        // Asks the recent list directly. On the recent page KeepsThumbnailsOf would ask about the
        // favourites, from which the drawing has just been removed.
        if (!HomeStore().IsInBrowseRecords(path)) {
            HomeThumbs().RemoveThumbnails(path);
        }
    }
    if (!m_recent) {
        Reload();
        return;
    }
    // A new record with the same id, path and time and the changed flag takes the old one's place,
    // so rows created later from m_shown show the right star.
    auto fresh = std::make_shared<CCadFileInfo>(record->GetID(), record->GetPathUtf8(false),
                                                record->GetTime(), on ? 1 : 0);
    const int shownAt = FindRecordIndex(index, record, *m_shown);
    if (shownAt >= 0) {
        (*m_shown)[shownAt] = fresh;
    }
    // Filtering keeps the order, so lists of equal size have the same positions and the row index
    // fits both. Otherwise -1 forces a search: with 3 of 10 records shown, row 1 may be entry 7 of
    // m_all.
    const int allAt = FindRecordIndex(m_all.size() == m_shown->size() ? index : -1, record, m_all);
    if (allAt >= 0) {
        m_all[allAt] = fresh;
    }
}

void CDocRecordsPage::OnPreviewItemEvent(int index, const CCadFileInfoPtr& record,
                                         PreviewLItemEventType event) {
    switch (event) {
        case PLIE_CLICK:
            HomeOpenFile(record->GetPath());
            break;
        case PLIE_RCLICK: {
            // The preview event carries no position, unlike the table's, so the menu opens at the
            // mouse pointer.
            POINT pt{};
            ::GetCursorPos(&pt);
            ShowContextMenu(pt, record);
            break;
        }
        case PLIE_COLLECT:
            SetFavourite(true, index, record);
            break;
        case PLIE_UNCOLLECT:
            SetFavourite(false, index, record);
            break;
    }
}

void CDocRecordsPage::OnListItemEvent(int index, const CCadFileInfoPtr& record, DocFileLItemEventType event,
                                      const POINT& point) {
    switch (event) {
        case DocItemOpen:
            HomeOpenFile(record->GetPath());
            break;
        case DocItemMore:
            ShowContextMenu(point, record);
            break;
        case DocItemCollect:
            SetFavourite(true, index, record);
            break;
        case DocItemUncollect:
            SetFavourite(false, index, record);
            break;
    }
}

UINT CDocRecordsPage::OnEvent(int id, CXElement* sender, INT_PTR) {
    // A handler may show a dialog or rebuild the page's content, and the page must last until it
    // returns.
    TKeepAlive<CXFrame> keep(this);
    if (id == kButtonClick) {
        if (sender == static_cast<CXElement*>(m_btnShowPreview.p) ||
            sender == static_cast<CXElement*>(m_btnShowList.p)) {
            ChooseDisplay(dynamic_cast<CXButton*>(sender));
        } else if (sender == static_cast<CXElement*>(m_btnClear.p)) {
            ClearRecords();
        }
    } else if (id == kFrameEventLButtonDown && sender == static_cast<CXElement*>(m_dpSearchBRec.p)) {
        if (m_stSearchBRec && m_edSearchBRec) {
            m_stSearchBRec->SetVisible(false);
            // The edit box is made visible before it is given the focus, and its loss of focus
            // later brings the label back.
            m_edSearchBRec->SetVisible(true);
            m_edSearchBRec->SetFocus(true);
        }
    } else if (m_edSearchBRec && sender == static_cast<CXElement*>(m_edSearchBRec.p)) {
        if (id == kEditEventChange) {
            OnSearchTextChanged();
        } else if (id == kEditEventKillFocus) {
            UpdateSearchLabel();
        }
    } else if (id == kScrollFrameVScrolled && sender == static_cast<CXElement*>(m_sfPreview.p) && m_preview) {
        // Scrolling changes which part of the preview is in view, so it is laid out again.
        m_preview->Relayout();
        m_preview->Invalidate();
    } else if (id == kScrollFrameHScrolled && sender == static_cast<CXElement*>(m_sfList.p) && m_table) {
        m_table->Relayout();
    }
    return 0;
}

UINT CDocRecordsPage::OnElementEvent(int id, CXElement* sender, INT_PTR) {
    if (id == kMenuItemChosen && m_menu && sender == static_cast<CXElement*>(m_menu.p)) {
        TKeepAlive<CXFrame> keep(this);
        // Closing the menu without a choice leaves no item, and no command runs.
        if (CXMenuItem2* item = m_menu->GetChosenItem()) {
            OnMenuCommand(item->GetData());
        }
    }
    return 0;
}

void CDocRecordsPage::SetPanelSize(int width, int height) {
    SetRect(RECT{0, 0, width, height}, false);
    int top = 0;
    if (m_dpTopBar) {
        const int h = m_dpTopBar->GetHeight();
        m_dpTopBar->SetRect(RECT{0, 0, width, h}, false);
        const RECT m = m_dpTopBar->GetMargin();
        // The space taken by the bar includes its outer margins: height 56 with 8 above gives 64,
        // which leaves 636 of a 700 high panel.
        top = h + m.top + m.bottom;
    }
    const int content = std::max(0, height - top);
    // The hint and both views are sized even while hidden, so switching between them needs no new
    // sizes.
    for (CXFrame* f : {m_dpContent.p, m_dpEmptyRec.p, m_dpPreview.p, m_dpList.p}) {
        if (f) {
            f->SetRect(RECT{0, 0, width, content}, false);
        }
    }
    // Sizes a scroll frame to the content area less its margins, never below 0, and returns that
    // size for the element inside it.
    auto inner = [&](CXScrollFrame* frame) {
        const RECT m = frame->GetMargin();
        const SIZE size{std::max(0, static_cast<int>(width - m.left - m.right)),
                        std::max(0, static_cast<int>(content - m.top - m.bottom))};
        frame->SetRect(RECT{0, 0, size.cx, size.cy}, false);
        return size;
    };
    if (m_sfPreview && m_preview) {
        const SIZE size = inner(m_sfPreview.p);
        const RECT m = m_preview->GetMargin();
        m_preview->Relayout(std::max(0, static_cast<int>(size.cx - m.left - m.right)),
                            std::max(0, static_cast<int>(size.cy - m.top - m.bottom)));
    }
    if (m_sfList && m_table) {
        m_table->SetSize(inner(m_sfList.p));
    }
    RequestLayout();
}

// ---------------------------------------------------------------------------------------------

CBrowseDocRecords::CBrowseDocRecords() : CDocRecordsPage(true) {
    // The page's address is the key under which the destructor removes this observer. The lambda
    // captures the page, so it must not stay registered longer than the page lives.
    HomeStore().SetObserver(
        this, [this](CadFileMgeEvent event, const std::wstring& path) { OnCadFileMgeEvent(event, path); });
}

CBrowseDocRecords::~CBrowseDocRecords() {
    HomeStore().RemoveObserver(this);
}

HRESULT STDMETHODCALLTYPE CBrowseDocRecords::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CBrowseDocRecords) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CBrowseDocRecords::OnCadFileMgeEvent(CadFileMgeEvent event, const std::wstring& path) {
    if (event != BrowseAdded) {
        return;
    }
    // The path is copied because the timer fires 15 seconds after this call. The task captures
    // only that copy and not the page, so it does not depend on the page still existing.
    auto shared = std::make_shared<std::wstring>(path);
    SetUITimeout(kPrepareDelayMs, [shared]() { PrepareThumbnail(*shared); });
}

void CBrowseDocRecords::PrepareThumbnail(const std::wstring& path) {
    // The drawing may have been taken off the recent list during the delay.
    if (!HomeStore().IsInBrowseRecords(path)) {
        return;
    }
    const TDpiScale* scale = GetDpiScale();
    // The picture itself is not used here, so the callback is empty. The size is scaled: 160 by
    // 100 becomes 240 by 150 at 150 percent.
    HomeThumbs().RequestThumbnail(
        path, scale->ScaleValue(160), scale->ScaleValue(100), [](std::shared_ptr<CQZGpBitmap>) {},
        &kPrepareDelayMs);
}

CCollectionDocRecords::CCollectionDocRecords() : CDocRecordsPage(false) {}

HRESULT STDMETHODCALLTYPE CCollectionDocRecords::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CCollectionDocRecords) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

namespace {
template <class T>
CXElement* CreatePage() {
    return new T();
}
}  // namespace

void RegisterDocRecordPageClasses() {
    // The registered class decides the kind of page, as each default constructor passes its own
    // m_recent value to the base.
    RegisterElementClass("CBrowseDocRecords", &CreatePage<CBrowseDocRecords>);
    RegisterElementClass("CCollectionDocRecords", &CreatePage<CCollectionDocRecords>);
}
