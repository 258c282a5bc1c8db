/*
 * Builds a four-column table of drawing records and turns hovering and clicks on its rows into
 * callbacks to the owner. The frame creates the title and the list, sets the scaled row size and
 * passes new records down. Setting records only drops the old rows; the layout that follows
 * creates row elements for the part in view. Each row takes its texts from its record once, when
 * it is created. A layout that meets a vanished file reports it and places no rows, so the owner
 * has to supply a new record list.
 */
#include "viewer/panels/records/DocFileList.h"

#include <algorithm>

#include "app/StringHelpers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"
#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "viewer/home/HomeShell.h"
#include "viewer/home/ListRows.h"

namespace {

// A COLORREF holds blue, green and red from the high byte down, so 0x4D433D is red 61, green 67,
// blue 77.
constexpr COLORREF kCaptionColor = 0x4D433D;
constexpr COLORREF kRowColor = 0x584237;
constexpr int kRowWidth = 1008;
constexpr int kRowHeight = 48;

// The title and the rows both take their columns from this table, which keeps captions and cells
// aligned. The second number is a gap before the column, not a position in the row: 48 would
// otherwise lie inside the 320 wide first column.
constexpr TListColumn kColumns[4] = {
    {320, 8, L"文档名称"}, {96, 48, L"阅读时间"}, {209, 48, L"所在目录"}, {64, 48, L"大小"}};

// A slash counts only when the path has no backslash at all. The result is npos for a bare file
// name.
std::size_t LastSeparator(const std::wstring& path) {
    const std::size_t back = path.rfind(L'\\');
    return back != std::wstring::npos ? back : path.rfind(L'/');
}

// Gives 0 when the file cannot be opened or measured, the same value as for an empty file.
std::uint64_t FileSizeOf(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    LARGE_INTEGER size{};
    const bool ok = GetFileSizeEx(file, &size);
    CloseHandle(file);
    return ok ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

template <class T>
CXElement* CreateElement() {
    return new T();
}

}  // namespace

std::wstring RecordFileName(const std::wstring& path) {
    const std::size_t sep = LastSeparator(path);
    // "C:\plans\a.dwg" gives "a.dwg"; a path that ends in a separator gives an empty name.
    return sep == std::wstring::npos ? path : path.substr(sep + 1);
}

std::wstring RecordFolder(const std::wstring& path) {
    const std::size_t sep = LastSeparator(path);
    return sep == std::wstring::npos ? path : path.substr(0, sep);
}

std::wstring HighlightRecordName(const std::wstring& name, const std::wstring& search) {
    // The split is at the last dot, so "plan.v2.dwg" has the stem "plan.v2", and a search for
    // "dwg" marks nothing in it.
    const std::size_t dot = name.rfind(L'.');
    const std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
    const std::wstring ext = dot == std::wstring::npos ? L"" : name.substr(dot);
    return WrapMatchesNoCase(stem, search, L"<font color=\"#8BAE1B\">%s</font>") + ext;
}

// ---------------------------------------------------------------------------------------------
// Row

CDocFileListItem::CDocFileListItem() : m_observer(this, &CDocFileListItem::OnEvent) {}

CDocFileListItem::~CDocFileListItem() = default;

HRESULT STDMETHODCALLTYPE CDocFileListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CDocFileListItem) {
        *object = this;
        // The caller receives a counted reference and has to release it.
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// The list calls this once for each new row. Cells are added here and none are removed, so it is
// not meant for refilling a row.
void CDocFileListItem::SetData(const CCadFileInfoPtr& record, const std::wstring& search) {
    m_record = record;
    m_search = search;
    const int h = HomeScaled(this, kRowHeight);
    const std::wstring& path = record->GetPath();
    const std::wstring name = RecordFileName(path);
    XPtr<CXDockPanel> nameCell = AddListCell(this, kColumns[0].width, h, kColumns[0].left);
    XPtr<CXStatic> nameLabel = AddListLabel(nameCell.p, name, kRowColor, nameCell->GetWidth());
    m_nameText = name;
    // m_nameText holds what the label shows: the plain name without a search, the markup with one.
    if (!search.empty()) {
        m_nameText = HighlightRecordName(name, search);
        nameLabel->Multiline = TRUE;
        nameLabel->SetText(m_nameText);
    }
    m_dateText = FormatRecordDate(record->GetTime());
    m_folderText = RecordFolder(path);
    // The size is read from disk when the row is created, not taken from the record.
    m_sizeText = FormatFileSize(FileSizeOf(path));
    const std::wstring* texts[3] = {&m_dateText, &m_folderText, &m_sizeText};
    // Column 0 is the name, built above, so the loop starts at 1 and texts is read one place
    // lower: column 3 shows texts[2], the size.
    for (int i = 1; i < 4; ++i) {
        XPtr<CXDockPanel> cell = AddListCell(this, kColumns[i].width, h, kColumns[i].left);
        AddListLabel(cell.p, *texts[i - 1], kRowColor, cell->GetWidth());
    }
    const bool collected = record->GetCollected() != 0;
    TRowButtons buttons = AddRowButtons(this, collected, collected, &m_observer);
    m_overlay = buttons.overlay;
    m_star = buttons.star;
    m_more = buttons.more;
}

UINT CDocFileListItem::OnEvent(int id, CXElement* sender, INT_PTR) {
    // The callback may make the owner replace its records, which removes this row. The extra
    // reference keeps the row alive until the handler returns.
    TKeepAlive<CXFrame> keep(this);
    if (bool enter = false; RowHoverEvent(this, id, &enter)) {
        enter ? OnMouseEnter(0, 0, 0, nullptr) : OnMouseLeave(0, 0, 0, nullptr);
        return 0;
    }
    // Without a callback the star is not toggled either, so the picture cannot drift from the
    // owner's data.
    if (id != kButtonClick || !m_callback) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_overlay.p)) {
        m_callback(m_index, m_record, DocItemOpen, POINT{0, 0});
    } else if (sender == static_cast<CXElement*>(m_star.p)) {
        // The star is toggled first, and its new state selects the event: a star that is now on
        // reports DocItemCollect.
        const bool collected = ToggleRowStar(m_star.p);
        m_callback(m_index, m_record, collected ? DocItemCollect : DocItemUncollect, POINT{0, 0});
    } else if (sender == static_cast<CXElement*>(m_more.p)) {
        const RECT r = m_more->GetHostRect();
        POINT pt{r.left, r.top};
        if (HWND hwnd = GetHwnd()) {
            ::ClientToScreen(hwnd, &pt);
        }
        // The point is the button's lower left corner plus a scaled gap of 4. A button from 100 to
        // 124 on the screen gives 128 at 100 percent scale.
        pt.y += (r.bottom - r.top) + HomeScaled(this, 4);
        m_callback(m_index, m_record, DocItemMore, pt);
    }
    return 0;
}

LRESULT CDocFileListItem::OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    HoverRow(TRowButtons{m_overlay, m_star, m_more}, true, true);
    Invalidate();
    return CXDockPanel::OnMouseEnter(msg, wParam, lParam, handled);
}

LRESULT CDocFileListItem::OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    HoverRow(TRowButtons{m_overlay, m_star, m_more}, false, true);
    Invalidate();
    return CXDockPanel::OnMouseLeave(msg, wParam, lParam, handled);
}

// ---------------------------------------------------------------------------------------------
// List

HRESULT STDMETHODCALLTYPE CDocFileList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CDocFileList) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

void CDocFileList::SetRecords(std::shared_ptr<CadFileInfoVector> records, const std::wstring& search) {
    // A null list becomes an empty one, so m_records can be used without a check elsewhere. The
    // vector is shared with the caller, and rows created later see entries the caller has replaced
    // in it.
    m_records = records ? std::move(records) : std::make_shared<CadFileInfoVector>();
    m_search = search;
    RemoveAllChildren();
    // Old rows go even where an index stays in use, because each holds the record and search text
    // it was built with.
    m_rows.clear();
    RequestLayout();
}

HRESULT CDocFileList::Relayout() {
    // The callback for missing files runs the owner's code in the middle of this layout, so the
    // list holds on to itself.
    TKeepAlive<CXFrame> keep(this);
    const int count = static_cast<int>(m_records->size());
    if (count == 0) {
        RemoveAllChildren();
        m_rows.clear();
        return CXFrame::Relayout();
    }
    // The parent's height is the visible part; the list itself is as tall as all its records
    // together.
    const int viewHeight = GetParent() ? GetParent()->GetHeight() : GetHeight();
    // Rounds up and adds one row for a partly scrolled row at the top: a 500 high view with 48
    // high rows gives 11 + 1 = 12.
    const int rows = (viewHeight + m_rowHeight - 1) / m_rowHeight + 1;
    // The top is negative once the list is scrolled. With -100 and 48 high rows the first row in
    // view is 100 / 48 = 2.
    const int first = std::abs(static_cast<int>(GetRect().top)) / m_rowHeight;
    CadFileInfoVector missing;
    for (int i = first; i < count && i < first + rows; ++i) {
        // Only records in view are checked on disk; a vanished file further down is noticed when
        // it is scrolled to.
        if (!PathFileExistsW((*m_records)[i]->GetPath().c_str())) {
            missing.push_back((*m_records)[i]);
        }
    }
    if (!missing.empty()) {
        RemoveAllChildren();
        m_rows.clear();
        if (m_missingCallback) {
            m_missingCallback(missing);
        }
        Invalidate();
        return CXFrame::Relayout();
    }
    PlaceVisibleRows<CDocFileListItem>(this, count, m_rowHeight, m_rows, [this](int i) {
        XPtr<CDocFileListItem> row(new CDocFileListItem());
        AddChild(static_cast<CXFrame*>(row.p));
        row->SetRect(RECT{0, 0, m_rowWidth, m_rowHeight}, false);
        row->Init(i, m_rowCallback);
        row->SetData((*m_records)[i], m_search);
        return row;
    });
    Invalidate();
    return CXFrame::Relayout();
}

SIZE CDocFileList::GetDesiredSize() {
    // The height covers all records, not just the existing row elements: 100 records at 48 make
    // 4800, which the scroll frame can scroll over.
    return SIZE{GetWidth(), static_cast<int>(m_records->size()) * m_rowHeight};
}

// ---------------------------------------------------------------------------------------------
// Title and frame

HRESULT STDMETHODCALLTYPE CDocFileListTitle::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CDocFileListTitle) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CDocFileListTitle::Build(CXFrame* frame, const std::vector<std::wstring>& captions) {
    BuildTitleRow(this, frame, kColumns, captions, kCaptionColor);
}

HRESULT STDMETHODCALLTYPE CDocFileListFrame::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CDocFileListFrame) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CDocFileListFrame::Create(CXFrame* parent, SIZE size, const std::vector<std::wstring>& captions,
                               DocFileItemCallback rows, MissingFilesCallback missing) {
    SetParent(parent);
    m_title = new CDocFileListTitle();
    m_title->Build(this, captions);
    m_list = new CDocFileList();
    m_list->SetCallbacks(std::move(rows), std::move(missing));
    // The scaled size replaces the defaults before the table is put together; at 150 percent a row
    // is 1512 by 72.
    m_list->m_rowWidth = HomeScaled(this, kRowWidth);
    m_list->m_rowHeight = HomeScaled(this, kRowHeight);
    BuildTable(m_title.p, m_list.p, size);
}

void CDocFileListFrame::SetRecords(std::shared_ptr<CadFileInfoVector> records, const std::wstring& search) {
    m_list->SetRecords(std::move(records), search);
    // The list's height follows the number of records, so the scroll frame around it needs a new
    // layout too.
    m_scroll->RequestLayout();
}

void RegisterDocFileListClasses() {
    // Each class is registered under its own C++ name, with a factory that uses its default
    // constructor.
    RegisterElementClass("CDocFileListFrame", &CreateElement<CDocFileListFrame>);
    RegisterElementClass("CDocFileList", &CreateElement<CDocFileList>);
    RegisterElementClass("CDocFileListTitle", &CreateElement<CDocFileListTitle>);
    RegisterElementClass("CDocFileListItem", &CreateElement<CDocFileListItem>);
}
