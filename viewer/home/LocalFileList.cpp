/*
 * Draws a table of drives, folders and drawings under a title row, building each row when it is
 * needed. CLocalFileListFrame joins title and list, and its Create must run before SetFiles. The
 * list shares the caller's vector of entries and keeps its rows in a cache by index, so SetFiles
 * has to be called again after the vector changes. A row changes nothing outside itself: it
 * reports clicks, star changes and menu requests with its index and entry through the callback it
 * got from the list.
 */
#include "viewer/home/LocalFileList.h"

#include <algorithm>

#include "app/CadFileMge.h"
#include "app/StringHelpers.h"
#include "app/windows/ShellHelpers.h"
#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "ui/draw/SDImage.h"
#include "viewer/home/HomeShell.h"
#include "viewer/home/ListRows.h"

namespace {

constexpr COLORREF kTitleColor = RGB(61, 67, 77);
constexpr COLORREF kRowColor = RGB(55, 66, 88);
constexpr int kRowWidth = 1008;
constexpr int kRowHeight = 48;

// Width, left offset and title of each column, used for both the title row and the cells so that
// they line up. Widths of 740 and offsets of 128 make 868, within the row width of 1008.
constexpr TListColumn kColumns[4] = {
    {400, 8, L"名称"}, {140, 40, L"时间"}, {120, 40, L"类型"}, {80, 40, L"所在目录"}};

const wchar_t* IconOf(int type) {
    switch (type) {
        case LCFT_DISK:
            return L"\\Viewer\\home\\ic_disk.png";
        case LCFT_DESKTOP:
            return L"\\Viewer\\home\\ic_mydesk.png";
        case LCFT_DOCUMENTS:
            return L"\\Viewer\\home\\ic_myfile.png";
        case LCFT_DRAWING:
            return L"\\Viewer\\home\\icon_file.png";
        // Types without a picture of their own are shown as folders.
        default:
            return L"\\Viewer\\home\\ic_folder.png";
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Row

CLocalFileListItem::CLocalFileListItem() : m_observer(this, &CLocalFileListItem::OnEvent) {}

CLocalFileListItem::~CLocalFileListItem() = default;

HRESULT STDMETHODCALLTYPE CLocalFileListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CLocalFileListItem) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// The members are set before the content is built, so that the buttons made there find a complete
// row when they report.
void CLocalFileListItem::Init(int index, TLocalCadFilePtr entry, LocFileItemCallback callback) {
    m_index = index;
    m_entry = std::move(entry);
    m_callback = std::move(callback);
    BuildContent(m_entry);
}

void CLocalFileListItem::BuildContent(const TLocalCadFilePtr& entry) {
    // A row without an entry stays empty and has no buttons.
    if (!entry) {
        return;
    }
    const int h = HomeScaled(this, kRowHeight);
    const bool drawing = entry->type == LCFT_DRAWING;
    // Name: icon and text.
    XPtr<CXDockPanel> nameCell = AddListCell(this, kColumns[0].width, h, kColumns[0].left);
    XPtr<CSDImage> icon = SkinImage(IconOf(entry->type));
    const SIZE iconSize = icon->GetSize();
    XPtr<CXDockPanel> iconPanel(new CXDockPanel());
    iconPanel->SetParent(nameCell.p);
    iconPanel->SetBackground(icon.p);
    iconPanel->SetRect(RECT{0, 0, iconSize.cx, iconSize.cy}, false);
    iconPanel->SetDockType(kDockLeft);
    iconPanel->SetMarginType(0);
    // Centres the icon: in a row of 48, an icon of 32 gets 8 above and 8 below. If the rest is
    // odd, as with 33, the margin below takes the extra pixel, 7 and 8, so the sum still fits.
    const int top = (h - iconSize.cy) / 2;
    iconPanel->SetMargin(RECT{0, top, 0, h - top - iconSize.cy}, false);
    const int gap = HomeScaled(this, 16);
    // The text gets what icon and gap leave: in a cell 400 wide with an icon of 32 and a gap of
    // 16, that is 352.
    AddListLabel(nameCell.p, entry->name, kRowColor, nameCell->GetWidth() - iconSize.cx - gap, gap);
    // Time, type, size.
    XPtr<CXDockPanel> timeCell = AddListCell(this, kColumns[1].width, h, kColumns[1].left);
    if (drawing) {
        m_timeText = FormatFileTime(entry->modifyTime);
        AddListLabel(timeCell.p, m_timeText, kRowColor, timeCell->GetWidth());
    }
    XPtr<CXDockPanel> typeCell = AddListCell(this, kColumns[2].width, h, kColumns[2].left);
    AddListLabel(typeCell.p, entry->typeName, kRowColor, typeCell->GetWidth());
    XPtr<CXDockPanel> sizeCell = AddListCell(this, kColumns[3].width, h, kColumns[3].left);
    if (drawing) {
        m_sizeText = FormatFileSize(entry->size);
        AddListLabel(sizeCell.p, m_sizeText, kRowColor, sizeCell->GetWidth());
    }
    // Only drawings can be favourites, so the store is not asked about other entries.
    const bool collected = drawing && HomeStore().IsCollected(entry->path);
    TRowButtons buttons = AddRowButtons(this, collected, collected, &m_observer);
    m_overlay = buttons.overlay;
    m_star = buttons.star;
    m_more = buttons.more;
}

// The star flips first and its new state decides which event is sent; the receiver updates the
// store. The tooltip names the next action, so a collected row offers removal.
void CLocalFileListItem::ToggleCollect() {
    const bool collected = ToggleRowStar(m_star.p);
    m_star->SetToolTip(collected ? L"取消收藏" : L"收藏");
    if (m_callback) {
        m_callback(m_index, m_entry, collected ? LFLIE_COLLECT : LFLIE_UNCOLLECT, POINT{0, 0});
    }
}

UINT CLocalFileListItem::OnEvent(int id, CXElement* sender, INT_PTR) {
    // A click on a folder makes the receiver rebuild the list, which removes this row while its
    // handler still runs. The reference keeps the row and its entry valid until the end.
    TKeepAlive<CXFrame> keep(this);
    if (bool enter = false; RowHoverEvent(this, id, &enter)) {
        // The handlers ignore their arguments, so zeros and null will do.
        enter ? OnMouseEnter(0, 0, 0, nullptr) : OnMouseLeave(0, 0, 0, nullptr);
        return 0;
    }
    if (id != kButtonClick) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_overlay.p)) {
        if (m_callback) {
            m_callback(m_index, m_entry, LFLIE_CLICK, POINT{0, 0});
        }
    } else if (sender == static_cast<CXElement*>(m_star.p)) {
        ToggleCollect();
    } else if (sender == static_cast<CXElement*>(m_more.p)) {
        // The menu opens below the button. Only the top left corner is converted to screen
        // coordinates; the height and a small gap are added afterwards, so a button 24 high gives
        // 28 at a scale of 1.
        const RECT r = m_more->GetHostRect();
        POINT pt{r.left, r.top};
        if (HWND hwnd = GetHwnd()) {
            ::ClientToScreen(hwnd, &pt);
        }
        pt.y += (r.bottom - r.top) + HomeScaled(this, 4);
        if (m_callback) {
            m_callback(m_index, m_entry, LFLIE_MORE, pt);
        }
    }
    return 0;
}

// Hover is handled on the way and the message still goes to the base class, whose result is
// returned.
LRESULT CLocalFileListItem::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam,
                                          BOOL* handled) {
    if (msg == XM_MOUSEENTER) {
        OnMouseEnter(msg, wParam, lParam, handled);
    } else if (msg == XM_MOUSELEAVE) {
        OnMouseLeave(msg, wParam, lParam, handled);
    }
    return CXDockPanel::HandleMessage(target, msg, wParam, lParam, handled);
}

LRESULT CLocalFileListItem::OnMouseEnter(UINT, WPARAM, LPARAM, BOOL*) {
    HoverRow(TRowButtons{m_overlay, m_star, m_more}, true, m_entry && m_entry->type == LCFT_DRAWING);
    Invalidate();
    return 0;
}

LRESULT CLocalFileListItem::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL*) {
    HoverRow(TRowButtons{m_overlay, m_star, m_more}, false, m_entry && m_entry->type == LCFT_DRAWING);
    Invalidate();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// List

CLocalFileList::CLocalFileList() = default;

CLocalFileList::~CLocalFileList() = default;

HRESULT STDMETHODCALLTYPE CLocalFileList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CLocalFileList) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

// The pointer is often the same as before with new contents, so rows and cache are dropped without
// comparing. A cached row would go on showing the entry that used to have its index.
void CLocalFileList::SetFiles(std::shared_ptr<TLocalCadFiles> files) {
    m_files = std::move(files);
    RemoveAllChildren();
    m_cache.clear();
    RequestLayout();
}

HRESULT CLocalFileList::Relayout() {
    TKeepAlive<CXFrame> keep(this);
    // The owner can empty the shared vector without calling SetFiles, so leftover rows are removed
    // here too.
    if (!m_files || m_files->empty()) {
        if (GetChildCount() > 0) {
            RemoveAllChildren();
        }
        m_cache.clear();
        return CXFrame::Relayout();
    }
    // The count is read afresh on each layout because the shared vector may have changed. The
    // lambda runs for an index that has no cached row yet.
    PlaceVisibleRows<CLocalFileListItem>(this, static_cast<int>(m_files->size()), m_itemSize.cy, m_cache,
                                         [this](int i) {
                                             XPtr<CLocalFileListItem> row(new CLocalFileListItem());
                                             // The row joins the tree and gets its size before
                                             // Init, which asks for the scale and builds the
                                             // cells.
                                             AddChild(static_cast<CXFrame*>(row.p));
                                             row->SetRect(RECT{0, 0, m_itemSize.cx, m_itemSize.cy}, false);
                                             row->Init(i, (*m_files)[i], m_callback);
                                             return row;
                                         });
    return CXFrame::Relayout();
}

// The height covers all files and not just the rows that exist, so the scroll range is right from
// the start. Rows are rounded up: ten files at three per row give (10 + 2) / 3 = 4. m_perRow must
// be at least 1.
SIZE CLocalFileList::GetDesiredSize() {
    const int count = m_files ? static_cast<int>(m_files->size()) : 0;
    const int rows = (count + m_perRow - 1) / m_perRow;
    return SIZE{GetWidth(), rows * m_itemSize.cy};
}

// ---------------------------------------------------------------------------------------------
// Title

HRESULT STDMETHODCALLTYPE CLocalFileListTitle::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CLocalFileListTitle) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CLocalFileListTitle::Create(CXFrame* owner, const std::vector<std::wstring>& titles) {
    BuildTitleRow(this, owner, kColumns, titles, kTitleColor);
}

// ---------------------------------------------------------------------------------------------
// Frame

HRESULT STDMETHODCALLTYPE CLocalFileListFrame::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CLocalFileListFrame) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// The parent is set first, so that the scale can be taken from the surroundings. The callback and
// row size must reach the list before any files do, because rows take both when they are made.
void CLocalFileListFrame::Create(CXFrame* parent, SIZE size, const std::vector<std::wstring>& titles,
                                 LocFileItemCallback callback) {
    SetParent(parent);
    m_title = new CLocalFileListTitle();
    m_title->Create(this, titles);
    m_list = new CLocalFileList();
    m_list->SetCallback(std::move(callback));
    m_list->SetItemSize(SIZE{HomeScaled(this, kRowWidth), HomeScaled(this, kRowHeight)});
    BuildTable(m_title.p, m_list.p, size);
}

void CLocalFileListFrame::SetFiles(std::shared_ptr<TLocalCadFiles> files) {
    m_list->SetFiles(std::move(files));
    // The height the list asks for follows the number of files, so the scroll area is laid out
    // again.
    m_scroll->RequestLayout();
}

namespace {
// One factory per class, in the plain function form that RegisterElementClass takes.
template <class T>
CXElement* CreateElement() {
    return new T();
}
}  // namespace

// Has to run before one of these classes is requested by name.
void RegisterLocalFileListClasses() {
    RegisterElementClass("CLocalFileList", &CreateElement<CLocalFileList>);
    RegisterElementClass("CLocalFileListFrame", &CreateElement<CLocalFileListFrame>);
    RegisterElementClass("CLocalFileListTitle", &CreateElement<CLocalFileListTitle>);
    RegisterElementClass("CLocalFileListItem", &CreateElement<CLocalFileListItem>);
}
