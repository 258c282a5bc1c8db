/*
 * Lists the drives and personal folders, then one folder at a time, and lets the user walk, sort,
 * open and delete what is there. Navigate records a step and ShowLocation displays it: the
 * folder's scan comes from CLocalDirectoryMge and is copied at once if finished, or else watched
 * through OnDirectoryData. BuildDisplayList merges folders and files into a vector shared with the
 * list frame, and RefreshList has the rows rebuilt from it. Clicks, menu choices and row events
 * return through OnEvent, OnMenuEvent and OnItemEvent. The skin has to be loaded before
 * InitControls, which ends by opening the root.
 */
#include "viewer/home/LocalDocFiles.h"

#include <algorithm>
#include <map>

#include "app/CadFileMge.h"
#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "app/windows/ShellHelpers.h"
#include "kithost/ThumnailImageMge.h"
#include "platform/core/LogicalCompare.h"
#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "viewer/home/HomeShell.h"

namespace {

// COLORREF keeps blue in the high byte and red in the low one, so 0x4D433D is red 61, green 67,
// blue 77.
constexpr COLORREF kCrumbColor = 0x4D433D;
// By the same byte order this is red 60, green 112, blue 255.
constexpr COLORREF kCrumbHoverColor = 0xFF703C;
// Indexed by sort key minus one, so key 3 reads element 2. The order has to match the cases in
// BuildDisplayList.
const wchar_t* const kSortLabels[4] = {L"名称", L"日期", L"类型", L"大小"};

enum { kMenuOpen = 1, kMenuShowInFolder = 2, kMenuDelete = 3 };

// StrCmpLogicalW compares runs of digits as numbers, so plan2 comes before plan10.
bool LogicalLess(const std::wstring& a, const std::wstring& b) {
    return StrCmpLogicalW(a.c_str(), b.c_str()) < 0;
}

// The sort is stable: names that compare equal stay in the order they came in.
void SortByName(TLocalCadFiles& entries) {
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const TLocalCadFilePtr& a, const TLocalCadFilePtr& b) { return LogicalLess(a->name, b->name); });
}

// The extension leads, so files group by type, and the name behind it orders the files within a
// group.
std::wstring TypeKey(const TLocalCadFile& entry) {
    return GetFileExtension(entry.name, false) + L"(" + GetFileNameFromPath(entry.name, false) + L")";
}

// Files under their number; a number taken already moves up until free, so equal numbers keep the
// order the scan delivered them in and no file is lost.
TLocalCadFiles OrderedByNumber(const TLocalCadFiles& files, std::uint64_t TLocalCadFile::*field) {
    // Files of size 5, 5 and 6, scanned in that order, get the keys 5, 6 and 7: the second finds 5
    // taken and the third finds 6 taken. The map then returns them in rising key order.
    std::map<std::uint64_t, TLocalCadFilePtr> ordered;
    for (const auto& f : files) {
        std::uint64_t key = (*f).*field;
        while (ordered.count(key)) {
            ++key;
        }
        ordered[key] = f;
    }
    TLocalCadFiles out;
    out.reserve(ordered.size());
    for (auto& [key, f] : ordered) {
        out.push_back(f);
    }
    return out;
}

}  // namespace

// The root entries are gathered once, drives first, and copied to the display whenever the root is
// shown.
CLocalDocFiles::CLocalDocFiles() : m_observer(this, &CLocalDocFiles::OnEvent, &CLocalDocFiles::OnMenuEvent) {
    CLocalDirectoryMge::GetLocalDisks(m_roots);
    m_roots.push_back(CLocalDirectoryMge::GetMyDocumentsItem());
    m_roots.push_back(CLocalDirectoryMge::GetMyDesktopItem());
}

// Crumbs and menus are reference counted and may outlive the panel, while m_observer is a member
// of it, so they must forget its address here.
CLocalDocFiles::~CLocalDocFiles() {
    ClearLevel();
    for (auto& crumb : m_crumbs) {
        crumb->RemoveEventObserver(kLabelClick, &m_observer);
    }
    if (m_sortMenu) {
        m_sortMenu->RemoveEventObserver(kMenuItemChosen, &m_observer);
    }
    if (m_itemMenu) {
        m_itemMenu->RemoveEventObserver(kMenuItemChosen, &m_observer);
    }
}

// As COM requires, the pointer handed out carries its own reference, which the caller releases.
// Other interfaces, and a null object, are left to the base class.
HRESULT STDMETHODCALLTYPE CLocalDocFiles::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CLocalDocFiles) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// InitControls finds the controls by name, so the skin must be loaded first. The result is that of
// the base call alone.
HRESULT CLocalDocFiles::SetParent(CXElement* parent) {
    const HRESULT hr = CXDockPanel::SetParent(parent);
    LoadSkinElement(L"\\Viewer\\home\\localdocfiles.xml", "LocalDocFiles", this);
    InitControls();
    return hr;
}

// The reference FindChild gives out is released at once, so the caller gets a borrowed pointer
// that is good only while something else keeps the element alive.
CXFrame* CLocalDocFiles::Element(const wchar_t* name) const {
    CXFrame* out = nullptr;
    if (FAILED(const_cast<CLocalDocFiles*>(this)->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return out;
}

// Null when the name is not found and also when the element is not a button, since dynamic_cast
// passes null through.
CXButton* CLocalDocFiles::Button(const wchar_t* name) const {
    return dynamic_cast<CXButton*>(Element(name));
}

// A control the skin lacks leaves its member null, and the panel works on without it; the null
// checks in the other methods rely on this.
int CLocalDocFiles::InitControls() {
    m_dpTitle = Element(L"dpTitle");
    m_dpToolBar = Element(L"dpToolBar");
    m_dpTBLeft = Element(L"dpTBLeft");
    m_btnBack = Button(L"btnBack");
    m_btnForward = Button(L"btnForward");
    m_btnUp = Button(L"btnUp");
    m_dpTBPathFrame = Element(L"dpTBPathFrame");
    m_dpTBPath = Element(L"dpTBPath");
    m_dpTBRight = Element(L"dpTBRight");
    m_btnSort = Button(L"btnSort");
    m_btnRefresh = Button(L"btnRefresh");
    m_dpContent = Element(L"dpContent");
    m_dpEmptyRec = Element(L"dpEmptyRec");
    m_stERHint = dynamic_cast<CXStatic*>(Element(L"stERHint"));
    m_dpList = Element(L"dpList");
    m_sfList = dynamic_cast<CXScrollFrame*>(Element(L"sfList"));
    for (CXButton* b : {m_btnBack.p, m_btnForward.p, m_btnUp.p, m_btnSort.p, m_btnRefresh.p}) {
        if (b) {
            b->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    if (m_sfList) {
        // The table scrolls up and down inside itself; this frame only scrolls it sideways.
        m_sfList->VScrollAllowed = FALSE;
        ApplyScrollBarLook(m_sfList->GetHScrollBar(), false, Scale());
        m_sfList->AddEventObserver(kScrollFrameHScrolled, &m_observer);
        // The row callback holds a bare this pointer, so it is valid only as long as the panel
        // lives.
        m_listFrame = new CLocalFileListFrame();
        m_listFrame->Create(m_sfList.p, SIZE{m_sfList->GetWidth(), m_sfList->GetHeight()},
                            {L"名称", L"时间", L"类型", L"大小"},
                            [this](int index, const TLocalCadFilePtr& entry, LocFileLItemEventType event,
                                   const POINT& point) { OnItemEvent(index, entry, event, point); });
        m_listFrame->SetDockType(kDockTop);
        m_listFrame->SetMarginType(0);
        m_sfList->SetContent(m_listFrame.p);
    }
    // The key is set before the first navigation because BuildDisplayList reads it from the sort
    // button.
    SetSortKey(1);
    Navigate(kLocalRootLocation);
    return 1;
}

// Asks for a fresh scan on each showing, so that changes made on disk in the meantime appear. At
// the root Reload has no scan and returns.
void CLocalDocFiles::Show() {
    SetVisible(true);
    Reload();
}

void CLocalDocFiles::Hide() {
    SetVisible(false);
}

// Drops everything that belongs to the shown folder. Only an unfinished scan still has this panel
// as observer, because OnDirectoryData signs off when the scan finishes; signing off must come
// before the pointer is reset.
void CLocalDocFiles::ClearLevel() {
    if (m_scan && !m_scan->Finished()) {
        m_scan->RemoveObserver(this);
    }
    m_scan.reset();
    m_folders.clear();
    m_files.clear();
    // Emptied in place, because the list frame holds the same vector.
    m_display->clear();
}

// Registered under this, the key RemoveObserver needs later. The lambda uses the panel directly,
// so the registration must end before the panel does.
void CLocalDocFiles::ObserveScan() {
    m_scan->AddObserver(this, [this](CLocalDirectoty* scan, const TLocalCadFiles& folders,
                                     const TLocalCadFiles& files) { OnDirectoryData(scan, folders, files); });
}

// Takes over a finished scan. Folders are sorted here because their order does not depend on the
// sort key; files are left in scan order for BuildDisplayList.
void CLocalDocFiles::CopyScan(const CLocalDirectoty& scan) {
    m_folders = scan.Data().folders;
    m_files = scan.Data().files;
    SortByName(m_folders);
    BuildDisplayList();
}

// Needed after a change to m_display: existing rows were built from the old entries and do not
// notice that the shared vector changed.
void CLocalDocFiles::RefreshList() {
    if (m_listFrame) {
        m_listFrame->SetFiles(m_display);
    }
    if (m_sfList) {
        m_sfList->RequestLayout();
        m_sfList->Invalidate();
    }
}

// Shows either the list or the empty hint, not both. While a scan runs, an empty list still counts
// as a list, so the hint does not flash up before the first entries arrive.
void CLocalDocFiles::ShowListOrHint(bool loading) {
    const bool list = !m_display->empty() || loading;
    if (m_dpList) {
        m_dpList->SetVisible(list);
    }
    if (m_dpEmptyRec) {
        m_dpEmptyRec->SetVisible(!list);
    }
}

// A new step discards the steps ahead of the current one. With three entries and index 0, the
// history shrinks to one, grows to two and the index becomes 1. On the first call the index is -1
// and nothing is cut.
void CLocalDocFiles::Navigate(const std::wstring& location) {
    if (m_historyIndex + 1 < static_cast<int>(m_history.size())) {
        m_history.resize(static_cast<std::size_t>(m_historyIndex + 1));
    }
    m_history.push_back(location);
    m_historyIndex = static_cast<int>(m_history.size()) - 1;
    ShowLocation(location);
    if (m_btnBack) {
        m_btnBack->SetEnable(m_history.size() >= 2);
    }
    if (m_btnForward) {
        m_btnForward->SetEnable(false);
    }
}

// Displays a location without touching the history, which is why Back and Forward call it
// directly. At the root m_scan stays null, and Reload and NavigateToCrumb use that to recognise
// the root.
void CLocalDocFiles::ShowLocation(const std::wstring& location) {
    ClearLevel();
    const bool root = location == kLocalRootLocation;
    bool loading = false;
    if (root) {
        *m_display = m_roots;
    } else {
        m_scan = CLocalDirectoryMge::GetInstance().GetDirectory(location);
        if (m_scan->Finished()) {
            CopyScan(*m_scan);
        } else {
            ObserveScan();
            loading = true;
        }
    }
    if (m_btnUp) {
        m_btnUp->SetEnable(!root);
    }
    RefreshList();
    ShowListOrHint(loading);
    // The empty string stands for the root and yields the first crumb alone.
    UpdatePathBar(root ? std::wstring() : location);
}

void CLocalDocFiles::OnDirectoryData(CLocalDirectoty* scan, const TLocalCadFiles& folders,
                                     const TLocalCadFiles& files) {
    // A notice from a folder the user has already left must not overwrite the current one.
    if (!m_scan || scan != m_scan.get()) {
        return;
    }
    // Each notice replaces both lists instead of adding to them, so it has to carry all entries
    // found so far.
    m_folders = folders;
    m_files = files;
    SortByName(m_folders);
    BuildDisplayList();
    RefreshList();
    if (scan->Finished()) {
        scan->RemoveObserver(this);
        // The list has been visible since loading began, so only a scan that ends with nothing
        // needs a switch to the hint.
        if (m_display->empty()) {
            ShowListOrHint(false);
        }
    }
}

void CLocalDocFiles::Reload() {
    if (!m_scan) {
        return;
    }
    // The observer leaves the old scan before the pointer is replaced; afterwards the panel could
    // no longer reach it to sign off.
    if (!m_scan->Finished()) {
        m_scan->RemoveObserver(this);
    }
    m_scan = CLocalDirectoryMge::GetInstance().RefreshDirectory(m_scan);
    bool loading = false;
    if (m_scan->Finished()) {
        CopyScan(*m_scan);
        RefreshList();
    } else {
        // The old rows stay on display until the new scan delivers its first entries.
        ObserveScan();
        loading = true;
    }
    ShowListOrHint(loading);
}

// Folders come first, by name, whatever the key; only the files follow the chosen order. Time and
// size run upwards, so the oldest or smallest file leads. Without a sort button the key is 1.
void CLocalDocFiles::BuildDisplayList() {
    TLocalCadFiles files = m_files;
    const int key = m_btnSort ? m_btnSort->GetData() : 1;
    switch (key) {
        case 2:
            files = OrderedByNumber(m_files, &TLocalCadFile::modifyTime);
            break;
        case 3:
            std::stable_sort(files.begin(), files.end(),
                             [](const TLocalCadFilePtr& a, const TLocalCadFilePtr& b) {
                                 return LogicalLess(TypeKey(*a), TypeKey(*b));
                             });
            break;
        case 4:
            files = OrderedByNumber(m_files, &TLocalCadFile::size);
            break;
        default:
            SortByName(files);
            break;
    }
    // The result is moved into the existing vector instead of a new one, so the list frame's
    // pointer stays current.
    TLocalCadFiles display = m_folders;
    display.insert(display.end(), files.begin(), files.end());
    *m_display = std::move(display);
}

// The button's data is the only place the key is kept. A key outside 1 to 4 becomes 1, which also
// keeps the label index within 0 to 3. The list itself changes only when Resort runs.
void CLocalDocFiles::SetSortKey(int key) {
    if (key < 1 || key > 4) {
        key = 1;
    }
    if (m_btnSort) {
        m_btnSort->SetTextAll(FormatW(L"排序：%s", kSortLabels[key - 1]));
        m_btnSort->SetData(key);
        m_btnSort->Invalidate();
    }
}

// The root is skipped because its entries are in m_roots while m_folders and m_files are empty:
// rebuilding there would leave a blank list.
void CLocalDocFiles::Resort() {
    if (m_display->empty() || m_historyIndex < 0 || m_history[m_historyIndex] == kLocalRootLocation) {
        return;
    }
    BuildDisplayList();
    RefreshList();
}

// Rebuilds the crumbs from scratch. C:\A gives three of them with the data 0, 1 and 2, where 0 is
// the root, and two separators in between.
void CLocalDocFiles::UpdatePathBar(const std::wstring& location) {
    for (auto& crumb : m_crumbs) {
        crumb->RemoveEventObserver(kLabelClick, &m_observer);
    }
    m_crumbs.clear();
    if (!m_dpTBPath) {
        return;
    }
    m_dpTBPath->RemoveAllChildren();
    std::vector<std::wstring> texts{L"本电脑"};
    if (!location.empty()) {
        for (auto& piece : SplitString(location, L"\\/")) {
            texts.push_back(piece);
        }
    }
    int total = 0;
    // Makes one text, docked after the previous one, and adds its width to total. Separators pass
    // their normal colour as hover colour, so they do not light up, and they stay out of m_crumbs.
    auto label = [this, &total](const std::wstring& text, COLORREF hover) {
        XPtr<CXStatic> l(new CXStatic());
        l->SetParent(m_dpTBPath.p);
        l->SetDockType(kDockLeft);
        l->SetMarginType(2);
        l->SetColor(kCrumbColor);
        l->SetNormalColor(kCrumbColor);
        l->SetOnColor(hover);
        l->SetDownColor(hover);
        l->SetText(text);
        const SIZE size = l->GetDesiredSize();
        l->SetRect(RECT{0, 0, size.cx, size.cy}, false);
        total += size.cx;
        return l;
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            label(L" > ", kCrumbColor);
        }
        XPtr<CXStatic> crumb = label(texts[i], kCrumbHoverColor);
        crumb->SetData(static_cast<int>(i));
        crumb->AddEventObserver(kLabelClick, &m_observer);
        m_crumbs.push_back(crumb);
    }
    // The panel must have its full width before UpdatePathOffset compares it with the frame.
    m_dpTBPath->SetWidth(total, false);
    UpdatePathOffset();
}

// A path of 420 in a frame of 300 gets a left margin of -120, which pushes its start out of view.
// The frame's own gaps are taken off before comparing.
void CLocalDocFiles::UpdatePathOffset() {
    if (!m_dpTBPath || !m_dpTBPathFrame) {
        return;
    }
    int frame = m_dpTBPathFrame->GetWidth();
    if (auto* dock = dynamic_cast<CXDockPanel*>(m_dpTBPathFrame.p)) {
        frame -= dock->GetGaps().left + dock->GetGaps().right;
    }
    const int total = m_dpTBPath->GetWidth();
    RECT margin = m_dpTBPath->GetMargin();
    // A path longer than its frame shows its end, where the user is.
    margin.left = total > frame ? frame - total : 0;
    m_dpTBPath->SetMargin(margin, false);
    m_dpTBPathFrame->RequestLayout();
    m_dpTBPathFrame->Invalidate();
}

void CLocalDocFiles::NavigateToCrumb(int index) {
    if (!m_scan) {
        return;
    }
    if (index <= 0) {
        Navigate(kLocalRootLocation);
        return;
    }
    // The first pieces of the scanned folder's own spelling (a folder of this system may be written
    // with slashes), so the location finds its cached scan again.
    const std::wstring& path = m_scan->Path();
    int pieces = 0;
    std::size_t end = std::wstring::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const bool separator = path[i] == L'\\' || path[i] == L'/';
        // A piece ends at a character that is no separator and is followed by one or by the end,
        // so doubled or trailing separators add no empty pieces.
        const bool pieceEnds =
            !separator && (i + 1 == path.size() || path[i + 1] == L'\\' || path[i + 1] == L'/');
        if (pieceEnds && ++pieces == index) {
            end = i + 1;
            break;
        }
    }
    // The path has fewer pieces than the index asks for, so the panel stays where it is.
    if (end == std::wstring::npos) {
        return;
    }
    // A string of its own, because Navigate lets go of m_scan while the location is still in use.
    const std::wstring location = path.substr(0, end) + L"\\";
    Navigate(location);
}

UINT CLocalDocFiles::OnEvent(int id, CXElement* sender, INT_PTR) {
    // Holds a reference for the whole call, so the panel survives if a handler drops the last
    // outside one.
    TKeepAlive<CXFrame> keep(this);
    if (id == kButtonClick) {
        if (sender == static_cast<CXElement*>(m_btnBack.p)) {
            // The index moves before the location is shown. Back goes grey at index 0, and Forward
            // is certain to have a target after a step back.
            if (m_historyIndex > 0) {
                --m_historyIndex;
                ShowLocation(m_history[m_historyIndex]);
                m_btnBack->SetEnable(m_historyIndex > 0);
                if (m_btnForward) {
                    m_btnForward->SetEnable(true);
                }
            }
        } else if (sender == static_cast<CXElement*>(m_btnForward.p)) {
            if (m_historyIndex + 1 < static_cast<int>(m_history.size())) {
                ++m_historyIndex;
                ShowLocation(m_history[m_historyIndex]);
                m_btnForward->SetEnable(m_historyIndex + 1 < static_cast<int>(m_history.size()));
                if (m_btnBack) {
                    m_btnBack->SetEnable(true);
                }
            }
        } else if (sender == static_cast<CXElement*>(m_btnUp.p)) {
            // The last crumb is the current folder, so its parent is at size minus 2: with four
            // crumbs, index 2. At the root there is one crumb and nothing happens.
            if (m_crumbs.size() >= 2) {
                NavigateToCrumb(static_cast<int>(m_crumbs.size()) - 2);
            }
        } else if (sender == static_cast<CXElement*>(m_btnSort.p)) {
            ShowSortMenu();
        } else if (sender == static_cast<CXElement*>(m_btnRefresh.p)) {
            Reload();
        }
    } else if (id == kLabelClick) {
        for (auto& crumb : m_crumbs) {
            if (sender == static_cast<CXElement*>(crumb.p)) {
                NavigateToCrumb(crumb->GetData());
                // Navigating rebuilds m_crumbs, so the loop must not go on with its iterators.
                break;
            }
        }
    } else if (id == kScrollFrameHScrolled && m_listFrame) {
        m_listFrame->Relayout();
    }
    return 0;
}

void CLocalDocFiles::ShowSortMenu() {
    if (!m_sortMenu) {
        m_sortMenu = new CXMenuEx();
        CreateSkinMenu(m_sortMenu, 0);
        m_sortMenu->AddEventObserver(kMenuItemChosen, &m_observer);
    }
    // The menu is kept between uses, but its items are made anew so that the tick follows the
    // current key.
    m_sortMenu->RemoveAllItems();
    const int current = m_btnSort ? m_btnSort->GetData() : 1;
    for (int key = 1; key <= 4; ++key) {
        const RECT margin = key == 1 ? RECT{4, 6, 4, 0} : RECT{4, 0, 4, 0};
        AddSkinMenuItem(m_sortMenu.p, margin, kSortLabels[key - 1], key,
                        key == current ? L"\\common\\ic_check.png" : nullptr, 0, L"  ");
    }
    // Clears the previous choice, so that it is not taken for a new one.
    m_sortMenu->ChosenItem = nullptr;
    SIZE size{};
    // Measured after the items are added, since they decide the size.
    m_sortMenu->GetPopupSize(&size);
    RECT r = m_btnSort ? m_btnSort->GetHostRect() : RECT{};
    // Lines up the right edges of menu and button. With the button's right at 900 and a menu 120
    // wide, the left edge is 780.
    POINT pt{r.right - size.cx, r.bottom + HomeScaled(this, 2)};
    if (HWND hwnd = GetHwnd()) {
        ::ClientToScreen(hwnd, &pt);
    }
    RECT popup{pt.x, pt.y, pt.x + size.cx, pt.y + size.cy};
    m_sortMenu->PopupAtPoint(GetHwnd(), &popup, false);
}

// The point is in screen coordinates already, converted by the row that sent it, so it is used as
// it is.
void CLocalDocFiles::ShowItemMenu(const TLocalCadFilePtr& entry, POINT point) {
    // The menu event names only the menu, so the entry it applies to is remembered here. The
    // shared pointer keeps it alive if the list is rebuilt meanwhile.
    m_contextEntry = entry;
    if (!m_itemMenu) {
        m_itemMenu = new CXMenuEx();
        CreateSkinMenu(m_itemMenu, 0);
        m_itemMenu->AddEventObserver(kMenuItemChosen, &m_observer);
    }
    m_itemMenu->RemoveAllItems();
    XPtr<CXBrush> line(new CXBrush());
    line->SetColor(RGB(230, 230, 230));
    AddSkinMenuItem(m_itemMenu.p, RECT{4, 6, 4, 0}, L"打开图纸", kMenuOpen, nullptr, 0, L"      ");
    AddSkinMenuItem(m_itemMenu.p, RECT{4, 0, 4, 0}, L"打开文件位置", kMenuShowInFolder, nullptr, 0,
                    L"        ");
    m_itemMenu->AddSeparator(line.p, RECT{4, 4, 5, 4});
    AddSkinMenuItem(m_itemMenu.p, RECT{4, 0, 4, 0}, L"删除", kMenuDelete, nullptr, 0, L"      ");
    m_itemMenu->ChosenItem = nullptr;
    SIZE size{};
    m_itemMenu->GetPopupSize(&size);
    RECT popup{point.x, point.y, point.x + size.cx, point.y + size.cy};
    m_itemMenu->PopupAtPoint(GetHwnd(), &popup, false);
}

UINT CLocalDocFiles::OnMenuEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kMenuItemChosen) {
        return 0;
    }
    TKeepAlive<CXFrame> keep(this);
    if (sender == static_cast<CXElement*>(m_sortMenu.p)) {
        if (CXMenuItem2* item = m_sortMenu->GetChosenItem()) {
            const int command = item->GetData();
            if (command >= 1 && command <= 4) {
                // The key has to be stored first, because Resort reads it back from the button.
                SetSortKey(command);
                Resort();
            }
        }
    } else if (sender == static_cast<CXElement*>(m_itemMenu.p)) {
        if (CXMenuItem2* item = m_itemMenu->GetChosenItem()) {
            OnMenuCommand(item->GetData());
        }
    }
    return 0;
}

void CLocalDocFiles::OnMenuCommand(int command) {
    if (!m_contextEntry) {
        return;
    }
    // The entry is moved to a local and the member cleared before acting, so one opening of the
    // menu leads to one command at most, even if the action opens windows or reloads the list.
    const TLocalCadFilePtr entry = m_contextEntry;
    m_contextEntry.reset();
    switch (command) {
        case kMenuOpen:
            HomeOpenFile(entry->path);
            break;
        case kMenuShowInFolder:
            ShowInExplorer(entry->path, true);
            break;
        case kMenuDelete: {
            const DWORD error = RecycleFiles(entry->path);
            if (error != 0) {
                // The file stays where it was: say so rather than let the reload look like a failure
                // nobody reported.
                LogDebugLine(L"local drawings: moving %ls to the trash failed (%u)", entry->path.c_str(),
                             static_cast<unsigned>(error));
                HomeMessage(GetHwnd(), L"删除",
                            FormatW(L"无法将“%s”移到回收站，文件未删除。", entry->name.c_str()));
            }
            Reload();
            break;
        }
        default:
            break;
    }
}

void CLocalDocFiles::OnItemEvent(int, const TLocalCadFilePtr& entry, LocFileLItemEventType event,
                                 const POINT& point) {
    if (!entry) {
        return;
    }
    switch (event) {
        case LFLIE_CLICK:
            // Drives, documents, desktop and folders all count as places to go to; only drawings
            // are opened.
            if (entry->type == LCFT_DRAWING) {
                HomeOpenFile(entry->path);
            } else {
                Navigate(entry->path);
            }
            break;
        case LFLIE_COLLECT:
            HomeStore().AddCollectionRecord(entry->path);
            break;
        case LFLIE_UNCOLLECT:
            HomeStore().RemoveCollectionRecordByPath(entry->path);
            // The thumbnails go only when the path is in neither the favourites nor the browse
            // records.
            if (!HomeStore().IsInBrowseRecords(entry->path)) {
                HomeThumbs().RemoveThumbnails(entry->path);
            }
            break;
        case LFLIE_MORE:
            ShowItemMenu(entry, point);
            break;
    }
}

// Lays out the panel from the outside in. With a height of 600 and bars that take 60 and 40 with
// their margins, 500 remain for the content; sizes that would be negative become 0.
void CLocalDocFiles::SetPanelSize(int width, int height) {
    SetRect(RECT{0, 0, width, height}, false);
    int used = 0;
    for (CXFrame* bar : {m_dpTitle.p, m_dpToolBar.p}) {
        if (bar) {
            bar->SetRect(RECT{0, 0, width, bar->GetHeight()}, false);
            const RECT m = bar->GetMargin();
            used += bar->GetHeight() + m.top + m.bottom;
        }
    }
    if (m_dpTBPathFrame && m_dpToolBar) {
        const RECT m = m_dpTBPathFrame->GetMargin();
        // Width including side margins, or 0 for a missing group, so the path box gets whatever
        // the two groups leave over.
        auto outer = [](CXFrame* f) {
            return f ? f->GetWidth() + f->GetMargin().left + f->GetMargin().right : 0;
        };
        // The box keeps the height of its skin, centred in the tool bar.
        m_dpTBPathFrame->SetRect(RECT{0, 0,
                                      std::max(0, width - outer(m_dpTBLeft.p) - outer(m_dpTBRight.p) -
                                                      static_cast<int>(m.left + m.right)),
                                      m_dpTBPathFrame->GetHeight()},
                                 false);
        // Whether the path overflows depends on the new frame width, so the offset is worked out
        // again.
        UpdatePathOffset();
    }
    const int content = std::max(0, height - used);
    for (CXFrame* f : {m_dpContent.p, m_dpEmptyRec.p, m_dpList.p}) {
        if (f) {
            f->SetRect(RECT{0, 0, width, content}, false);
        }
    }
    if (m_sfList) {
        const RECT m = m_sfList->GetMargin();
        // RECT members are LONG on Windows, and std::max needs both arguments to be of one type,
        // hence the cast.
        const int w = std::max(0, static_cast<int>(width - m.left - m.right));
        const int h = std::max(0, static_cast<int>(content - m.top - m.bottom));
        m_sfList->SetRect(RECT{0, 0, w, h}, false);
        if (m_listFrame) {
            m_listFrame->SetSize(SIZE{w, h});
        }
    }
    RequestLayout();
}

namespace {
CXElement* CreateLocalDocFiles() {
    return new CLocalDocFiles();
}
}  // namespace

// Makes the panel available by class name; this has to run before anything asks for it by that
// name.
void RegisterLocalDocFilesClass() {
    RegisterElementClass("CLocalDocFiles", &CreateLocalDocFiles);
}
