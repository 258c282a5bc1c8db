#include "converter/lists/PCPdfList.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "app/StringHelpers.h"
#include "app/windows/ShellHelpers.h"
#include "converter/lists/VisibleRows.h"
#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "ui/draw/SDImage.h"

namespace {

// Sizes at 100 %.
constexpr int kSelectColumn = 10 + 12 + 8;
constexpr int kNameColumn = 210 - kSelectColumn;
constexpr int kSizeColumn = 80;
constexpr int kPageCountColumn = 64;
constexpr int kRangeColumn = 148;

constexpr COLORREF kTextColor = RGB(61, 67, 77);
constexpr COLORREF kPageColor = RGB(88, 116, 121);
constexpr COLORREF kDashColor = RGB(168, 168, 168);
constexpr COLORREF kLoadFailColor = RGB(255, 0, 0);

constexpr int kRowEvents[] = {kPdfItemDelete, kPdfItemCheck, kPdfItemConvert, kPdfItemRetry};
constexpr wchar_t kEnter = L'\r';
constexpr wchar_t kBackspace = L'\b';

template <class T>
CXElement* CreateElement() {
    return new T();
}

// The value of the text's leading decimal digits; 0 when it starts with none.
long long LeadingValue(const std::wstring& text) {
    long long v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            break;
        }
        v = std::min<long long>(v * 10 + (c - L'0'), INT_MAX);
    }
    return v;
}

}  // namespace

TPageCommit CommitFirstPageText(const std::wstring& text, int lastPage) {
    if (text.empty()) {
        return {1, true};
    }
    long long v = LeadingValue(text);
    if (v > lastPage) {
        v = lastPage;
    } else if (v <= 0) {
        v = 1;
    }
    return {static_cast<int>(v), std::to_wstring(v) != text};
}

TPageCommit CommitLastPageText(const std::wstring& text, int firstPage, int pageCount) {
    if (text.empty()) {
        return {pageCount, true};
    }
    long long v = LeadingValue(text);
    if (v > pageCount) {
        v = pageCount;
    } else if (v < firstPage) {
        v = firstPage;
    }
    return {static_cast<int>(v), std::to_wstring(v) != text};
}

// ---------------------------------------------------------------------------------------------
// Row

CPCPdfListItem::CPCPdfListItem() {
    m_nEventBase = kPdfItemDelete;
}

CPCPdfListItem::~CPCPdfListItem() {
    for (CXDockPanel* box : {m_dpFromPage.p, m_dpToPage.p}) {
        if (box) {
            box->RemoveEventObserver(kFrameEventLButtonDown, &m_observer);
        }
    }
    for (CXEdit* editor : {m_edFromPage.p, m_edToPage.p}) {
        if (editor) {
            editor->RemoveEventObserver(kEditEventChar, &m_observer);
            editor->RemoveEventObserver(kEditEventKillFocus, &m_observer);
        }
    }
}

HRESULT STDMETHODCALLTYPE CPCPdfListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPCPdfListItem) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CPCDocListItem::QueryInterface(iid, object);
}

std::wstring CPCPdfListItem::OutputPath() const {
    return m_pdfInfo ? m_pdfInfo->extra : std::wstring();
}

XPtr<CXDockPanel> CPCPdfListItem::AddPageBox(CXDockPanel* column, int height, XPtr<CXDockPanel>& box,
                                             XPtr<CXStatic>& text, XPtr<CXEdit>& editor, int page) {
    XPtr<CXDockPanel> frame = AddColumn(column, Scaled(48), Scaled(22), kDockLeft);
    frame->SetMargin(RECT{Scaled(8), Scaled(9), 0, Scaled(9)}, false);
    XPtr<CSDImage> look = SkinImage(L"\\common\\frame.png", kDrawNineGrid, RECT{4, 4, 20, 20});
    RECT cell{0, 0, 24, 24};
    look->SetCutRect(cell, true);
    frame->SetBackground(look.p);
    box = AddColumn(frame.p, Scaled(40), Scaled(height), kDockLeft);
    box->SetMargin(RECT{Scaled(4), Scaled(3), Scaled(4), Scaled(1)}, false);
    box->AddEventObserver(kFrameEventLButtonDown, &m_observer);
    text = new CXStatic();
    text->SetParent(box.p);
    StyleLabel(text.p, kPageColor);
    text->SetMarginType(0);
    text->SetRect(RECT{0, 0, Scaled(40), Scaled(height)}, false);
    text->TextDraw->Format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    text->SetText(FormatW(L"%d", page));
    editor = new CXEdit();
    editor->SetParent(box.p);
    editor->SetDockType(kDockFill);
    editor->SetMarginType(0);
    editor->SetRect(RECT{0, 0, Scaled(40), Scaled(18)}, false);
    editor->SetFontSize(12);
    editor->EditTextColor = kPageColor;
    editor->NormalColor = RGB(255, 255, 255);
    editor->SetText(FormatW(L"%d", page));
    editor->SetVisible(false);
    editor->AddEventObserver(kEditEventChar, &m_observer);
    editor->AddEventObserver(kEditEventKillFocus, &m_observer);
    return frame;
}

void CPCPdfListItem::Build(const TPDFFileInfoPtr& file, bool checked) {
    m_pdfInfo = file;
    const int h = Scaled(40);
    XPtr<CXDockPanel> left = BuildStart(file ? file->name : std::wstring(), checked, kNameColumn);

    XPtr<CXDockPanel> sizeColumn = AddColumn(left.p, Scaled(kSizeColumn), h, kDockLeft);
    sizeColumn->SetHitTestTransparent();
    m_stSize = new CXStatic();
    m_stSize->SetParent(sizeColumn.p);
    StyleLabel(m_stSize.p, kTextColor);
    m_stSize->SetMargin(RECT{Scaled(8), 0, 0, 0}, false);
    m_stSize->SetText(file ? file->sizeText : std::wstring());
    m_stSize->SetRect(RECT{0, 0, m_stSize->GetDesiredSize().cx, m_stSize->GetDesiredSize().cy}, false);

    XPtr<CXDockPanel> countColumn = AddColumn(left.p, Scaled(kPageCountColumn), h, kDockLeft);
    countColumn->SetHitTestTransparent();
    m_stPageCount = new CXStatic();
    m_stPageCount->SetParent(countColumn.p);
    StyleLabel(m_stPageCount.p, kTextColor);
    m_stPageCount->SetMargin(RECT{Scaled(8), 0, 0, 0}, false);
    m_stPageCount->SetText(FormatW(L"%d页", file ? file->pageCount : 0));
    m_stPageCount->SetRect(RECT{0, 0, m_stPageCount->GetDesiredSize().cx, m_stPageCount->GetDesiredSize().cy},
                           false);

    XPtr<CXDockPanel> range = AddColumn(left.p, Scaled(kRangeColumn), h, kDockLeft);
    AddPageBox(range.p, 18, m_dpFromPage, m_stFromPage, m_edFromPage, file ? LoadPageOf(file->firstPage) : 0);
    XPtr<CXDockPanel> dash = AddColumn(range.p, Scaled(8), 1, kDockLeft);
    dash->SetMargin(RECT{Scaled(4), Scaled(20), Scaled(4), Scaled(19)}, false);
    XPtr<CXBrush> grey(new CXBrush());
    grey->SetColor(kDashColor);
    dash->SetBackground(grey.p);
    AddPageBox(range.p, 19, m_dpToPage, m_stToPage, m_edToPage, file ? LoadPageOf(file->lastPage) : 0);

    BuildEnd(left.p);
    SetState(file ? file->status : pcds_loadfail);
}

void CPCPdfListItem::SetState(int state) {
    if (state != pcds_loadfail) {
        CPCDocListItem::SetState(state);
        return;
    }
    if (!m_stState) {
        return;
    }
    m_stState->SetText(L"加载失败");
    SetLabelColor(m_stState.p, kLoadFailColor);
    m_dpActionBox->SetVisible(false);
    const SIZE size = m_stState->GetDesiredSize();
    m_stState->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    if (CXFrame* parent = m_stState->GetParent()) {
        parent->Relayout();
    }
    Invalidate();
}

void CPCPdfListItem::BeginEdit(bool firstPage) {
    CXEdit* editor = firstPage ? m_edFromPage.p : m_edToPage.p;
    CXStatic* text = firstPage ? m_stFromPage.p : m_stToPage.p;
    if (!editor || editor->HasFocus()) {
        return;
    }
    text->SetVisible(false);
    editor->SetVisible(true);
    if (CXFrame* box = editor->GetParent()) {
        box->Relayout();
    }
    editor->SetFocus(true);
    // The press again, on the editor now, so that the caret lands where the user clicked.
    if (HWND hwnd = editor->m_hWnd) {
        POINT pt{};
        ::GetCursorPos(&pt);
        ::ScreenToClient(hwnd, &pt);
        ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    }
}

void CPCPdfListItem::Commit(bool firstPage) {
    CXEdit* editor = firstPage ? m_edFromPage.p : m_edToPage.p;
    CXStatic* text = firstPage ? m_stFromPage.p : m_stToPage.p;
    CXDockPanel* box = firstPage ? m_dpFromPage.p : m_dpToPage.p;
    if (!editor || !m_pdfInfo) {
        return;
    }
    if (!editor->HasFocus()) {
        text->SetVisible(true);
        editor->SetVisible(false);
    }
    const std::wstring typed = editor->GetText();
    const TPageCommit commit =
        firstPage ? CommitFirstPageText(typed, LoadPageOf(m_pdfInfo->lastPage))
                  : CommitLastPageText(typed, LoadPageOf(m_pdfInfo->firstPage), m_pdfInfo->pageCount);
    if (commit.corrected) {
        editor->SetText(FormatW(L"%d", commit.page));
    }
    text->SetText(FormatW(L"%d", commit.page));
    const SIZE wanted = text->GetDesiredSize();
    if (wanted.cx > box->GetWidth()) {
        box->SetRect(RECT{0, 0, wanted.cx, box->GetHeight()}, false);
        text->SetRect(RECT{0, 0, wanted.cx, text->GetHeight()}, false);
    }
    StorePageOf(firstPage ? m_pdfInfo->firstPage : m_pdfInfo->lastPage, commit.page);
    Relayout();
    Invalidate();
}

void CPCPdfListItem::CommitFromPage() {
    Commit(true);
}

void CPCPdfListItem::CommitToPage() {
    Commit(false);
}

UINT CPCPdfListItem::OnControlEvent(int id, CXElement* sender, INT_PTR param) {
    if (!sender) {
        return 0;
    }
    TKeepAlive<CXFrame> keep(this);
    const bool fromBox = sender == static_cast<CXElement*>(m_dpFromPage.p);
    if (id == kFrameEventLButtonDown && (fromBox || sender == static_cast<CXElement*>(m_dpToPage.p))) {
        BeginEdit(fromBox);
        return 0;
    }
    const bool fromEditor = sender == static_cast<CXElement*>(m_edFromPage.p);
    if (!fromEditor && sender != static_cast<CXElement*>(m_edToPage.p)) {
        return CPCDocListItem::OnControlEvent(id, sender, param);
    }
    if (id == kEditEventKillFocus) {
        Commit(fromEditor);
    } else if (id == kEditEventChar && param) {
        auto* ch = reinterpret_cast<TXEditChar*>(param);
        if (!ch->Char || (::GetKeyState(VK_CONTROL) & 0x8000) != 0) {
            return 0;
        }
        const auto c = static_cast<wchar_t>(*ch->Char);
        if (c == kEnter) {
            ch->Handled = TRUE;
            Commit(fromEditor);
        } else if (!((c >= L'0' && c <= L'9') || c == kBackspace)) {
            ch->Handled = TRUE;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// List

CPCPdfList::CPCPdfList()
    : m_selected(std::make_shared<TPDFSelection>()), m_observer(this, &CPCPdfList::OnItemEvent) {}

CPCPdfList::~CPCPdfList() {
    DropAllRows();
}

HRESULT STDMETHODCALLTYPE CPCPdfList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPCPdfList) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

void CPCPdfList::Create(CXScrollFrame* scroll, const std::wstring& verb) {
    if (scroll) {
        scroll->AddChild(static_cast<CXFrame*>(this));
    }
    m_strVerb = verb;
    const TDpiScale* scale = Scale();
    m_nRowWidth = scale ? scale->ScaleValue(746) : 746;
    m_nRowHeight = scale ? scale->ScaleValue(40) : 40;
}

void CPCPdfList::SetFiles(const TPDFFileVector& files, TPDFSelectionPtr selected) {
    m_files = files;
    if (selected) {
        m_selected = std::move(selected);
    }
    DropAllRows();
    RemoveAllChildren();
}

CPCPdfListItem* CPCPdfList::GetVisibleItem(int index) const {
    auto it = m_rows.find(index);
    return it == m_rows.end() ? nullptr : it->second.p;
}

void CPCPdfList::DropAllRows() {
    for (auto& [index, row] : m_rows) {
        for (int id : kRowEvents) {
            row->RemoveEventObserver(id, &m_observer);
        }
    }
    m_rows.clear();
}

HRESULT CPCPdfList::Relayout() {
    TKeepAlive<CXFrame> keep(this);
    if (m_files.empty()) {
        if (GetChildCount() > 0) {
            RemoveAllChildren();
        }
        DropAllRows();
        return CXFrame::Relayout();
    }
    LayOutVisibleRows(
        this, m_rows, static_cast<int>(m_files.size()), m_nRowWidth, m_nRowHeight,
        [this](int i) {
            XPtr<CPCPdfListItem> row = new CPCPdfListItem();
            AddChild(static_cast<CXFrame*>(row.p));
            row->m_nIndex = i;
            row->m_strVerb = m_strVerb;
            row->Build(m_files[i], m_selected->count(m_files[i].get()) > 0);
            for (int id : kRowEvents) {
                row->AddEventObserver(id, &m_observer);
            }
            return row;
        },
        [this](std::map<int, XPtr<CPCPdfListItem>>&) { DropAllRows(); });
    Invalidate();
    return CXFrame::Relayout();
}

SIZE CPCPdfList::GetDesiredSize() {
    return SIZE{GetWidth(), static_cast<int>(m_files.size()) * m_nRowHeight};
}

UINT CPCPdfList::OnItemEvent(int id, CXElement* sender, INT_PTR) {
    CPCPdfListItem* row = nullptr;
    for (const auto& [index, r] : m_rows) {
        if (static_cast<CXElement*>(r.p) == sender) {
            row = r.p;
        }
    }
    if (!row) {
        return 0;
    }
    TKeepAlive<CXFrame> keep(this);
    XPtr<CPCPdfListItem> rowAlive(row);
    const int i = row->m_nIndex;
    if (i < 0 || i >= static_cast<int>(m_files.size())) {
        return 0;
    }
    PCPdfListItemEvent action = pcple_selchanged;
    switch (id) {
        case kPdfItemDelete:
            m_files.erase(m_files.begin() + i);
            DropAllRows();
            RemoveAllChildren();
            RequestLayout();
            Invalidate();
            action = pcple_delete;
            break;
        case kPdfItemCheck:
            if (row->m_ckSelect && row->m_ckSelect->CheckValue == kChecked) {
                m_selected->emplace(m_files[i].get(), m_files[i]);
            } else {
                m_selected->erase(m_files[i].get());
            }
            action = pcple_selchanged;
            break;
        case kPdfItemConvert:
            action = pcple_convert;
            break;
        case kPdfItemRetry:
            action = pcple_retry;
            break;
        default:
            return 0;
    }
    if (m_fnAction) {
        m_fnAction(i, action);
    }
    return 0;
}

void RegisterPCPdfListClasses() {
    RegisterElementClass("CPCPdfList", &CreateElement<CPCPdfList>);
    RegisterElementClass("CPCPdfListItem", &CreateElement<CPCPdfListItem>);
}
