/*
 * Builds the rows of two lists, one of documents and one of their backups, and reports clicks on
 * them. Init joins a row to its list, stores its data and calls Build, which lays out the frame
 * before the columns. Button events pass from OnEvent to the derived OnButtonEvent, which selects
 * the row and calls back with its index. A row does not deselect its neighbours; that is left to
 * whoever receives the callback, through SetSelected.
 */
#include "viewer/panels/backup/BackupListRows.h"

#include <cstdio>

#include "app/StringHelpers.h"
#include "controls/CstmComboBoxBase.h"
#include "platform/core/FileSystem.h"
#include "ui/core/DpiScale.h"
#include "ui/draw/XText.h"
#include "viewer/panels/backup/CadDocBackupMge.h"

namespace {

constexpr COLORREF kTextColor = RGB(51, 51, 51);
constexpr COLORREF kHoverColor = RGB(245, 245, 245);
constexpr COLORREF kSelectedColor = RGB(224, 244, 244);

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::wstring FormatBackupTime(std::uint64_t time) {
    const SYSTEMTIME st = SystemTimeOfBackup(time);
    wchar_t text[64];
    std::swprintf(text, 64, L"%04d/%02d/%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    return text;
}

// The size is read from disk once and kept in the item. sizeRead is set before the attempt, so a
// file that cannot be opened stays at 0 and is not tried again. The sharing mode makes the open
// fail while another handle has the file open for writing.
std::int64_t BackupFileSize(CCadDocBackupItem& item) {
    if (!item.sizeRead) {
        item.sizeRead = true;
        item.size = 0;
        HANDLE file = CreateFileW(item.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER size{};
            if (GetFileSizeEx(file, &size)) {
                item.size = size.QuadPart;
            }
            CloseHandle(file);
        }
    }
    return item.size;
}

CBackupListRowBase::CBackupListRowBase() : m_observer(this, &CBackupListRowBase::OnEvent) {}

// The observer dies with the row, so both registrations are undone first; there is no button if
// BuildFrame was never called.
CBackupListRowBase::~CBackupListRowBase() {
    if (m_button) {
        m_button->RemoveEventObserver(kButtonClick, &m_observer);
        m_button->RemoveEventObserver(kButtonDoubleClick, &m_observer);
    }
}

// The whole row is one button filling a panel, and the columns are laid inside the button. Width
// and height are unscaled units. AddColumn uses m_button, so this must run first.
void CBackupListRowBase::BuildFrame(int width, int height) {
    SetDockType(kDockTop);
    SetMarginType(0);
    SetRect(RECT{0, 0, Scaled(width), Scaled(height)}, false);
    m_panel = new CXDockPanel();
    m_panel->SetParent(this);
    m_panel->SetDockType(kDockFill);
    m_panel->SetMarginType(0);
    m_button = new CXButton();
    m_button->SetParent(m_panel.p);
    m_button->SetDockType(kDockFill);
    m_button->SetMarginType(0);
    XPtr<CXBrush> hover = MakeSolidBrush(kHoverColor);
    m_button->Bkg[kStateHover] = hover.p;
    m_button->Bkg[kStatePressed] = hover.p;
    m_button->Bkg[kStatePushed] = MakeSolidBrush(kSelectedColor).p;
    m_button->AddEventObserver(kButtonClick, &m_observer);
    m_button->AddEventObserver(kButtonDoubleClick, &m_observer);
}

// Columns dock to the left, so the order of the calls is their order on screen.
XPtr<CXStatic> CBackupListRowBase::AddColumn(int width, int textLeft, const std::wstring& text) {
    XPtr<CXDockPanel> cell(new CXDockPanel());
    cell->SetParent(m_button.p);
    cell->SetDockType(kDockLeft);
    cell->SetMarginType(0);
    cell->SetRect(RECT{0, 0, Scaled(width), m_button->GetHeight()}, false);
    // The cell and its label let the mouse through, so that a click on the text reaches the
    // button.
    cell->SetHitTestTransparent();
    XPtr<CXStatic> label(new CXStatic());
    label->SetParent(cell.p);
    label->SetDockType(kDockLeft);
    label->SetMarginType(2);
    label->SetMargin(RECT{Scaled(textLeft), 0, 0, 0}, false);
    label->TextDraw->Font = new CXFont();
    label->TextDraw->Font->Size = Scaled(-12);
    // One colour for each of these states keeps the text from changing as the row is hovered or
    // selected.
    for (auto set : {&CXStatic::SetColor, &CXStatic::SetNormalColor, &CXStatic::SetOnColor,
                     &CXStatic::SetDownColor, &CXStatic::SetDisableColor}) {
        (label.p->*set)(kTextColor);
    }
    label->SetText(text);
    label->SetHitTestTransparent();
    // Cut to the column: a long name ends at its edge.
    const SIZE size = label->GetDesiredSize();
    // At 100% scaling a column of 117 with its text at 11 leaves 106 for the label. The lower
    // bound of 0 covers an indent wider than the column.
    const int room = std::max(0, Scaled(width) - Scaled(textLeft));
    label->SetRect(RECT{0, 0, std::min<int>(size.cx, room), size.cy}, false);
    return label;
}

void CBackupListRowBase::SetSelected(bool selected) {
    m_selected = selected;
    if (!m_button) {
        return;
    }
    // Unlocked first, since the lock that holds a selected row pushed would stand in the way of
    // the new state.
    m_button->StateLocked = FALSE;
    m_button->SetState(selected ? kStatePushed : kStateNormal);
    // A selected row stays pushed and ignores the mouse passing over it.
    m_button->StateLocked = selected ? TRUE : FALSE;
    m_button->Invalidate();
}

UINT CBackupListRowBase::OnEvent(int id, CXElement* sender, INT_PTR) {
    if (m_button && sender == static_cast<CXElement*>(static_cast<CXFrame*>(m_button.p))) {
        // The callback may remove this row from its list; the reference keeps it alive until the
        // handler returns.
        TKeepAlive<CXElement> keep(this);
        OnButtonEvent(id);
    }
    return 0;
}

HRESULT STDMETHODCALLTYPE CBMainDocListItem::QueryInterface(REFIID iid, void** object) {
    // A null object pointer goes on to the base along with the other interface ids.
    if (object && iid == IID_CBMainDocListItem) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CBMainDocListItem::Init(CXFrame* list, int index, const std::wstring& text, Callback callback) {
    if (list) {
        list->AddChild(static_cast<CXFrame*>(this));
    }
    m_index = index;
    m_text = text;
    m_callback = std::move(callback);
    Build();
}

void CBMainDocListItem::Build() {
    BuildFrame(158, 32);
    AddColumn(147, 11, m_text);
}

void CBMainDocListItem::OnButtonEvent(int id) {
    // A click on the selected row is dropped, so the receiver is not told twice of the same
    // choice. Double clicks have no meaning in this list.
    if (id != kButtonClick || m_selected) {
        return;
    }
    SetSelected(true);
    if (m_callback) {
        m_callback(m_index, BMDItemSelect);
    }
}

HRESULT STDMETHODCALLTYPE CBBackupDocListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CBBackupDocListItem) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

void CBBackupDocListItem::Init(CXFrame* list, int index, CadDocBackupItemPtr item, Callback callback) {
    if (list) {
        list->AddChild(static_cast<CXFrame*>(this));
    }
    m_index = index;
    m_item = std::move(item);
    m_callback = std::move(callback);
    Build();
}

void CBBackupDocListItem::Build() {
    BuildFrame(362, 32);
    // Without an item the row stays blank, and ColumnText returns empty strings for it.
    if (!m_item) {
        return;
    }
    // The three columns take 117 + 127 + 56 = 300 of the 362 units. Filling the last one may open
    // the file, as the size is read on first use.
    m_columns[0] = AddColumn(117, 11, FileNameOf(m_item->path));
    m_columns[1] = AddColumn(127, 20, FormatBackupTime(m_item->time));
    m_columns[2] = AddColumn(56, 20, FormatFileSize(static_cast<std::uint64_t>(BackupFileSize(*m_item))));
}

std::wstring CBBackupDocListItem::ColumnText(int column) const {
    return column >= 0 && column < 3 && m_columns[column] ? m_columns[column]->GetText() : std::wstring();
}

void CBBackupDocListItem::OnButtonEvent(int id) {
    if (id == kButtonClick) {
        if (m_selected) {
            return;
        }
        SetSelected(true);
        if (m_callback) {
            m_callback(m_index, BBDItemSelect);
        }
    } else if (id == kButtonDoubleClick) {
        // Unlike a single click this also reports a row that is already selected, so an activation
        // follows a selection of the same index.
        SetSelected(true);
        if (m_callback) {
            // The first call may replace or clear m_callback. The copy keeps the function valid
            // for the second call, and the reference held in OnEvent does the same for m_index.
            Callback callback = m_callback;
            callback(m_index, BBDItemSelect);
            callback(m_index, BBDItemActivate);
        }
    }
}
