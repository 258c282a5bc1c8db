#include "converter/lists/PCDocList.h"

#include <algorithm>
#include <cstdlib>

#include "app/windows/ShellHelpers.h"
#include "converter/lists/VisibleRows.h"
#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"
#include "ui/draw/SDImage.h"

namespace {

// Sizes at 100 %.
constexpr int kRowWidth = 746;
constexpr int kRowHeight = 40;
constexpr int kLeftPartWidth = 620;
constexpr int kCheckImage = 12;
constexpr int kSelectColumn = 10 + kCheckImage + 8;
constexpr int kNameColumn = 460 - kSelectColumn;
constexpr int kStateColumn = 160;
constexpr int kActionArea = 126;

constexpr COLORREF kNameColor = RGB(61, 67, 77);
constexpr COLORREF kWaitingColor = RGB(102, 102, 102);
constexpr COLORREF kDoneColor = RGB(7, 190, 139);
constexpr COLORREF kFailColor = RGB(255, 83, 83);

constexpr int kRowEvents[] = {kDocItemDelete, kDocItemCheck, kDocItemConvert, kDocItemRetry};

template <class T>
CXElement* CreateElement() {
    return new T();
}

void SetLabelColor(CXStatic* label, COLORREF color) {
    label->SetColor(color);
    label->SetNormalColor(color);
    label->SetOnColor(color);
    label->SetDownColor(color);
    label->SetDisableColor(color);
}

XPtr<CXDockPanel> AddPanel(CXFrame* parent, int width, int height, EDockType dock) {
    XPtr<CXDockPanel> panel(new CXDockPanel());
    panel->SetParent(parent);
    panel->SetRect(RECT{0, 0, width, height}, false);
    panel->SetDockType(dock);
    panel->SetMarginType(0);
    return panel;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Row

CPCDocListItem::CPCDocListItem() : m_observer(this, &CPCDocListItem::OnControlEvent) {}

CPCDocListItem::~CPCDocListItem() {
    if (m_ckSelect) {
        m_ckSelect->RemoveEventObserver(kAsyncChangeEvent, &m_observer);
    }
    for (CXButton* b : {m_btnConvert.p, m_btnOpenFolder.p, m_btnRetry.p, m_btnDelete.p}) {
        if (b) {
            b->RemoveEventObserver(kButtonClick, &m_observer);
        }
    }
}

HRESULT STDMETHODCALLTYPE CPCDocListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPCDocListItem) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CDragItem::QueryInterface(iid, object);
}

XPtr<CXDockPanel> CPCDocListItem::AddColumn(CXFrame* parent, int width, int height, EDockType dock) {
    return AddPanel(parent, width, height, dock);
}

void CPCDocListItem::SetLabelColor(CXStatic* label, COLORREF color) {
    ::SetLabelColor(label, color);
}

void CPCDocListItem::StyleLabel(CXStatic* label, COLORREF color) {
    label->SetDockType(kDockLeft);
    label->SetMarginType(2);
    label->TextDraw->Font = new CXFont();
    label->TextDraw->Font->Size = -Scaled(12);
    ::SetLabelColor(label, color);
    label->SetHitTestTransparent();
}

int CPCDocListItem::Scaled(int value) const {
    return Scale() ? Scale()->ScaleValue(value) : value;
}

void CPCDocListItem::Build(const TPCDocFileInfoPtr& file, bool checked) {
    m_fileInfo = file;
    XPtr<CXDockPanel> left = BuildStart(file ? file->strFileName : std::wstring(), checked, kNameColumn);
    BuildEnd(left.p);
    SetState(file ? file->nState : pcds_none);
}

std::wstring CPCDocListItem::OutputPath() const {
    return m_fileInfo ? m_fileInfo->strOutputPath : std::wstring();
}

XPtr<CXDockPanel> CPCDocListItem::BuildStart(const std::wstring& name, bool checked, int nameColumn) {
    const int h = Scaled(kRowHeight);
    SetRect(RECT{0, 0, Scaled(kRowWidth), h}, false);
    SetDesiredSize(SIZE{Scaled(kRowWidth), h});
    XPtr<CXBrush> white(new CXBrush());
    white->SetColor(RGB(255, 255, 255));
    SetBackground(white.p);

    XPtr<CXDockPanel> left = AddPanel(this, Scaled(kLeftPartWidth), h, kDockLeft);

    XPtr<CXDockPanel> selectColumn = AddPanel(left.p, Scaled(kSelectColumn), h, kDockLeft);
    m_ckSelect = new CXCheckBox();
    m_ckSelect->SetParent(selectColumn.p);
    m_ckSelect->SetDockType(kDockLeft);
    m_ckSelect->SetMarginType(2);
    m_ckSelect->SetMargin(RECT{Scaled(8), 0, 0, 0}, false);
    m_ckSelect->SetRect(RECT{0, 0, Scaled(kCheckImage), Scaled(kCheckImage)}, false);
    m_ckSelect->IconRect = RECT{0, 0, Scaled(kCheckImage), Scaled(kCheckImage)};
    if (m_ckSelect->Icon) {
        m_ckSelect->Icon->SetRect(m_ckSelect->IconRect, false);
    }
    // Checked cells at x 48, 60, 72 and unchecked at 0, 12, 24: normal, hover, pressed.
    const int cells[6] = {48, 60, 72, 0, 12, 24};
    for (int i = 0; i < 6; ++i) {
        XPtr<CSDImage> image = SkinImage(L"\\common\\checkbox.png", kDrawStretch);
        RECT cut{cells[i], 0, cells[i] + kCheckImage, kCheckImage};
        image->SetCutRect(cut, true);
        m_ckSelect->Images[i] = image.p;
    }
    m_ckSelect->CheckValue = checked ? kChecked : kUnchecked;
    m_ckSelect->ApplyStateImages();
    m_ckSelect->AddEventObserver(kAsyncChangeEvent, &m_observer);

    XPtr<CXDockPanel> namePanel = AddPanel(left.p, Scaled(nameColumn), h, kDockLeft);
    namePanel->SetHitTestTransparent();
    m_stName = new CXStatic();
    m_stName->SetParent(namePanel.p);
    m_stName->SetDockType(kDockLeft);
    m_stName->SetMarginType(2);
    m_stName->TextDraw->Font = new CXFont();
    m_stName->TextDraw->Font->Size = -Scaled(12);
    SetLabelColor(m_stName.p, kNameColor);
    m_stName->SetHitTestTransparent();
    m_stName->SetText(name);
    const SIZE nameSize = m_stName->GetDesiredSize();
    m_stName->SetRect(RECT{0, 0, std::min<int>(nameSize.cx, namePanel->GetWidth()), nameSize.cy}, false);

    return left;
}

void CPCDocListItem::BuildEnd(CXDockPanel* left) {
    const int h = Scaled(kRowHeight);
    XPtr<CXDockPanel> stateColumn = AddPanel(left, Scaled(kStateColumn), h, kDockLeft);
    stateColumn->SetHitTestTransparent();
    m_stState = new CXStatic();
    m_stState->SetParent(stateColumn.p);
    m_stState->SetDockType(kDockLeft);
    m_stState->SetMarginType(2);
    m_stState->SetMargin(RECT{Scaled(8), 0, 0, 0}, false);
    m_stState->TextDraw->Font = new CXFont();
    m_stState->TextDraw->Font->Size = -Scaled(12);
    m_stState->SetHitTestTransparent();

    m_dpActionArea = AddPanel(this, Scaled(kActionArea), h, kDockLeft);
    m_dpActionBox = AddPanel(m_dpActionArea.p, Scaled(56), Scaled(24), kDockLeft);
    m_dpActionBox->SetMargin(RECT{Scaled(8), Scaled(8), 0, Scaled(8)}, false);
    auto makeButton = [this](CXFrame* parent, int width, const wchar_t* icon, const wchar_t* text,
                             const wchar_t* tip) {
        XPtr<CXButton> b(new CXButton());
        b->SetParent(parent);
        b->SetRect(RECT{0, 0, Scaled(width), Scaled(24)}, false);
        b->SetDockType(kDockLeft);
        b->SetMarginType(0);
        b->SetBkgOn(SkinImage(L"\\common\\hover.png", kDrawNineGrid, RECT{4, 4, 16, 16}).p);
        b->SetBkgDown(SkinImage(L"\\common\\hover.png", kDrawNineGrid, RECT{4, 4, 16, 16}).p);
        XPtr<CSDImage> picture = SkinImage(icon, kDrawNatural);
        b->SetIcoNormal(picture.p);
        b->SetIcoOn(picture.p);
        b->SetIcoDown(picture.p);
        if (*text) {
            // The icon at the left, the verb beside it.
            b->IconDockType = EBoxPlace::Left;
            b->SetIconMargin(RECT{6, 0, 0, 0}, true);
            b->TextDockType = EBoxPlace::Left;
            b->SetTextMargin(RECT{26, 0, 0, 0}, true);
            b->SetTextColorAll(RGB(31, 35, 41));
            b->SetTextSize(-12);
            b->SetTextAll(text);
        }
        b->SetToolTip(tip);
        b->AddEventObserver(kButtonClick, &m_observer);
        return b;
    };
    m_btnConvert =
        makeButton(m_dpActionBox.p, 56, L"\\Converter\\common\\icon_convert.png", L"转换", L"开始转换");
    m_btnOpenFolder =
        makeButton(m_dpActionBox.p, 24, L"\\Converter\\common\\icon_folder.png", L"", L"打开目录");
    m_btnRetry =
        makeButton(m_dpActionBox.p, 56, L"\\Converter\\common\\icon_retry.png", L"重试", L"重试转换");
    for (CXButton* b : {m_btnConvert.p, m_btnOpenFolder.p, m_btnRetry.p}) {
        b->SetVisible(false);
    }
    m_dpActionBox->SetVisible(false);
    m_btnDelete = makeButton(m_dpActionArea.p, 24, L"\\Converter\\common\\icon_close.png", L"", L"删除");
    m_btnDelete->SetDockType(kDockRight);
    m_btnDelete->SetMargin(RECT{0, Scaled(8), Scaled(12), Scaled(8)}, false);
    m_btnDelete->SetEnable(true);
}

void CPCDocListItem::SetState(int state) {
    if (!m_stState) {
        return;
    }
    CXButton* shown = nullptr;
    switch (state) {
        case pcds_none:
            m_stState->SetText(L"待" + m_strVerb);
            SetLabelColor(m_stState.p, kWaitingColor);
            shown = m_btnConvert.p;
            break;
        case pcds_converting:
            m_stState->SetText(m_strVerb + L"中...");
            SetLabelColor(m_stState.p, kDoneColor);
            m_dpActionBox->SetVisible(false);
            break;
        case pcds_success:
            m_stState->SetText(m_strVerb + L"成功");
            SetLabelColor(m_stState.p, kDoneColor);
            shown = m_btnOpenFolder.p;
            break;
        case pcds_fail:
            m_stState->SetText(m_strVerb + L"失败");
            SetLabelColor(m_stState.p, kFailColor);
            shown = m_btnRetry.p;
            break;
        default:
            break;
    }
    if (shown) {
        m_dpActionBox->SetRect(RECT{0, 0, shown->GetWidth(), shown->GetHeight()}, false);
        for (CXButton* b : {m_btnConvert.p, m_btnOpenFolder.p, m_btnRetry.p}) {
            if (b != shown) {
                b->SetVisible(false);
            }
        }
        shown->SetVisible(true);
        m_dpActionBox->SetVisible(true);
        m_dpActionArea->Relayout();
    }
    const SIZE size = m_stState->GetDesiredSize();
    m_stState->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    if (CXFrame* parent = m_stState->GetParent()) {
        parent->Relayout();
    }
    Invalidate();
}

UINT CPCDocListItem::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (!sender) {
        return 0;
    }
    TKeepAlive<CXFrame> keep(this);
    if (sender == static_cast<CXElement*>(m_ckSelect.p) && id == kAsyncChangeEvent) {
        FireEvent(m_nEventBase + 1, reinterpret_cast<INT_PTR>(this));
    } else if (id != kButtonClick) {
        return 0;
    } else if (sender == static_cast<CXElement*>(m_btnDelete.p)) {
        FireEvent(m_nEventBase, reinterpret_cast<INT_PTR>(this));
    } else if (sender == static_cast<CXElement*>(m_btnConvert.p)) {
        FireEvent(m_nEventBase + 2, reinterpret_cast<INT_PTR>(this));
    } else if (sender == static_cast<CXElement*>(m_btnRetry.p)) {
        FireEvent(m_nEventBase + 3, reinterpret_cast<INT_PTR>(this));
    } else if (sender == static_cast<CXElement*>(m_btnOpenFolder.p)) {
        if (const std::wstring path = OutputPath(); !path.empty()) {
            ShowInExplorer(path, true);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// List

CPCDocList::CPCDocList()
    : m_selected(std::make_shared<TPCDocSelection>()), m_observer(this, &CPCDocList::OnItemEvent) {}

CPCDocList::~CPCDocList() {
    DropAllRows();
}

HRESULT STDMETHODCALLTYPE CPCDocList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPCDocList) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

void CPCDocList::Create(CXScrollFrame* scroll, const std::wstring& verb) {
    if (scroll) {
        scroll->AddChild(static_cast<CXFrame*>(this));
    }
    m_strVerb = verb;
    const TDpiScale* scale = Scale();
    m_nRowWidth = scale ? scale->ScaleValue(kRowWidth) : kRowWidth;
    m_nRowHeight = scale ? scale->ScaleValue(kRowHeight) : kRowHeight;
}

void CPCDocList::SetFiles(const TPCDocFileVector& files, TPCDocSelectionPtr selected) {
    m_files = files;
    if (selected) {
        m_selected = std::move(selected);
    }
    DropAllRows();
    RemoveAllChildren();
}

CPCDocListItem* CPCDocList::GetVisibleItem(int index) const {
    auto it = m_rows.find(index);
    return it == m_rows.end() ? nullptr : it->second.p;
}

void CPCDocList::DropRow(CPCDocListItem* row) {
    for (int id : kRowEvents) {
        row->RemoveEventObserver(id, &m_observer);
    }
}

void CPCDocList::DropAllRows() {
    for (auto& [index, row] : m_rows) {
        DropRow(row.p);
    }
    m_rows.clear();
}

HRESULT CPCDocList::Relayout() {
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
            XPtr<CPCDocListItem> row = new CPCDocListItem();
            AddChild(static_cast<CXFrame*>(row.p));
            row->m_nIndex = i;
            row->m_strVerb = m_strVerb;
            row->Build(m_files[i], m_selected->count(m_files[i].get()) > 0);
            for (int id : kRowEvents) {
                row->AddEventObserver(id, &m_observer);
            }
            return row;
        },
        [this](std::map<int, XPtr<CPCDocListItem>>&) { DropAllRows(); });
    Invalidate();
    return CXFrame::Relayout();
}

SIZE CPCDocList::GetDesiredSize() {
    return SIZE{GetWidth(), m_files.empty() ? 0 : static_cast<int>(m_files.size()) * m_nRowHeight};
}

CPCDocListItem* CPCDocList::RowOf(CXElement* sender) const {
    for (const auto& [index, row] : m_rows) {
        if (static_cast<CXElement*>(row.p) == sender) {
            return row.p;
        }
    }
    return nullptr;
}

UINT CPCDocList::OnItemEvent(int id, CXElement* sender, INT_PTR) {
    CPCDocListItem* row = RowOf(sender);
    if (!row) {
        return 0;
    }
    TKeepAlive<CXFrame> keep(this);
    XPtr<CPCDocListItem> rowAlive(row);
    const int i = row->m_nIndex;
    const bool inside = i >= 0 && i < static_cast<int>(m_files.size());
    if (!inside) {
        return 0;
    }
    switch (id) {
        case kDocItemDelete: {
            m_files.erase(m_files.begin() + i);
            DropAllRows();
            RemoveAllChildren();
            RequestLayout();
            Invalidate();
            if (m_fnAction) {
                m_fnAction(i, pcdle_delete);
            }
            break;
        }
        case kDocItemCheck: {
            TPCDocFileInfo* key = m_files[i].get();
            if (row->m_ckSelect && row->m_ckSelect->CheckValue == kChecked) {
                m_selected->emplace(key, m_files[i]);
            } else {
                m_selected->erase(key);
            }
            if (m_fnAction) {
                m_fnAction(i, pcdle_selchanged);
            }
            break;
        }
        case kDocItemConvert:
            if (m_fnAction) {
                m_fnAction(i, pcdle_convert);
            }
            break;
        case kDocItemRetry:
            if (m_fnAction) {
                m_fnAction(i, pcdle_retry);
            }
            break;
        default:
            break;
    }
    return 0;
}

void RegisterPCDocListClasses() {
    RegisterElementClass("CPCDocList", &CreateElement<CPCDocList>);
    RegisterElementClass("CPCDocListItem", &CreateElement<CPCDocListItem>);
}
