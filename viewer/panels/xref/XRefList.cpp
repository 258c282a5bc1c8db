#include "viewer/panels/xref/XRefList.h"

#include <algorithm>
#include <cstdlib>

#include "app/windows/ShellHelpers.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XBrush.h"
#include "viewer/panels/xref/XRefHelpers.h"
#include "viewer/panels/xref/XRefWindowSupport.h"

namespace {

constexpr COLORREF kSelectedRow = RGB(224, 244, 244);
constexpr COLORREF kRowText = RGB(51, 51, 51);

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

}  // namespace

CCXRefListItem::CCXRefListItem() : m_observer(this, &CCXRefListItem::OnEvent) {}

CCXRefListItem::~CCXRefListItem() {
    if (m_content) {
        m_content->RemoveEventObserver(kFrameEventClick, &m_observer);
    }
    if (m_operation) {
        m_operation->RemoveEventObserver(kFrameEventClick, &m_observer);
    }
    if (m_link) {
        m_link->RemoveEventObserver(kLabelClick, &m_observer);
    }
}

HRESULT STDMETHODCALLTYPE CCXRefListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CCXRefListItem) {
        *object = static_cast<CXFrame*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

XPtr<CXDockPanel> CCXRefListItem::AddCell(int width, bool divider) {
    const int h = m_param.rowHeight;
    if (divider) {
        XPtr<CXDockPanel> line = MakeXRefPanel(m_param.dividerWidth, h, kDockLeft, long(m_param.dividerColor));
        line->SetHitTestTransparent();
        m_content->AddChild(static_cast<CXFrame*>(line.p));
    }
    XPtr<CXDockPanel> cell = MakeXRefPanel(width, h, kDockLeft);
    m_content->AddChild(static_cast<CXFrame*>(cell.p));
    return cell;
}

void CCXRefListItem::BuildCells() {
    const int a = Scaled(8);
    const int font = Scaled(-12);
    const TCadXRefData empty;
    const TCadXRefData& r = m_record ? *m_record : empty;
    auto label = [&](CXDockPanel* cell, const std::wstring& text, int maxWidth) {
        XPtr<CXStatic> made = MakeXRefLabel(text, kDockLeft, font, kRowText, false, std::max(0, maxWidth));
        made->SetMargin(RECT{a, 0, a, 0}, false);
        made->SetHitTestTransparent();
        cell->AddChild(static_cast<CXFrame*>(made.p));
        return made;
    };
    XPtr<CXDockPanel> name = AddCell(m_param.nameWidth, false);
    name->SetHitTestTransparent();
    m_labels[0] = label(name.p, r.name, m_param.nameWidth - 2 * a);

    XPtr<CXDockPanel> status = AddCell(m_param.statusWidth, true);
    status->SetHitTestTransparent();
    m_badgeFile = XRefStatusBadge(r.status);
    XPtr<CSDImage> picture = SkinImage(m_badgeFile.c_str());
    const SIZE badgeSize = picture ? picture->GetSize() : SIZE{Scaled(16), Scaled(16)};
    XPtr<CXDockPanel> badge = MakeXRefPanel(badgeSize.cx, badgeSize.cy, kDockLeft);
    badge->SetMarginType(2);
    badge->SetMargin(RECT{a, 0, 0, 0}, false);
    badge->SetBackground(picture.p);
    badge->SetHitTestTransparent();
    status->AddChild(static_cast<CXFrame*>(badge.p));
    m_badge = XPtr<CXFrame>(badge.p);
    m_labels[1] = label(status.p, XRefStatusWord(r.status), m_param.statusWidth - 3 * a - badgeSize.cx);

    XPtr<CXDockPanel> size = AddCell(m_param.sizeWidth, true);
    size->SetHitTestTransparent();
    if (r.fileSize != 0) {
        m_labels[2] = label(size.p, XRefSizeText(r.fileSize), m_param.sizeWidth - 2 * a);
    }
    XPtr<CXDockPanel> type = AddCell(m_param.typeWidth, true);
    type->SetHitTestTransparent();
    m_labels[3] = label(type.p, r.isAttach ? L"附着" : L"覆盖", m_param.typeWidth - 2 * a);
    XPtr<CXDockPanel> path = AddCell(m_param.pathWidth, true);
    path->SetHitTestTransparent();
    m_labels[4] = label(path.p, r.path, m_param.pathWidth - 2 * a);

    m_operation = AddCell(m_param.operationWidth, true);
    m_operation->AddEventObserver(kFrameEventClick, &m_observer);
    m_link = MakeXRefLabel(L"修改路径", kDockLeft, font, RGB(0, 164, 125), true, 0);
    m_link->SetMargin(RECT{a, 0, a, 0}, false);
    m_link->SetCursorType(1);
    m_link->AddEventObserver(kLabelClick, &m_observer);
    m_operation->AddChild(static_cast<CXFrame*>(m_link.p));
}

void CCXRefListItem::Create(CCXRefList* list, const TXRefListItemParam& param, int index,
                            std::shared_ptr<TCadXRefData> record) {
    if (list) {
        list->AddChild(static_cast<CXFrame*>(this));
    }
    m_param = param;
    m_index = index;
    m_record = std::move(record);
    SetDockType(kDockAbsolute2);
    SetMarginType(0);
    SetRect(RECT{0, 0, m_param.rowWidth, m_param.rowHeight}, false);
    m_param.rowHeight = std::max(0, m_param.rowHeight - m_param.bottomLineHeight);
    m_content = MakeXRefPanel(m_param.rowWidth, m_param.rowHeight, kDockTop);
    m_content->AddEventObserver(kFrameEventClick, &m_observer);
    AddChild(static_cast<CXFrame*>(m_content.p));
    XPtr<CXDockPanel> bottom = MakeXRefPanel(m_param.rowWidth, m_param.bottomLineHeight, kDockTop,
                                             long(m_param.dividerColor));
    AddChild(static_cast<CXFrame*>(bottom.p));
    BuildCells();
}

void CCXRefListItem::SetSelected(bool selected) {
    m_selected = selected;
    if (!m_content) {
        return;
    }
    if (selected) {
        XPtr<CXBrush> brush(new CXBrush());
        brush->SetColor(kSelectedRow);
        m_content->SetBackground(brush.p);
    } else {
        m_content->SetBackground(nullptr);
    }
    m_content->Invalidate();
}

UINT CCXRefListItem::OnEvent(int id, CXElement* sender, INT_PTR) {
    if (!m_param.onItemEvent) {
        return 0;
    }
    if (id == kFrameEventClick && (sender == static_cast<CXElement*>(static_cast<CXFrame*>(m_content.p)) ||
                                   sender == static_cast<CXElement*>(static_cast<CXFrame*>(m_operation.p)))) {
        m_param.onItemEvent(m_index, XRefItemSelect);
    } else if (id == kLabelClick && sender == static_cast<CXElement*>(static_cast<CXFrame*>(m_link.p))) {
        m_param.onItemEvent(m_index, XRefItemChangePath);
    }
    return 0;
}

CCXRefList::CCXRefList() = default;

CCXRefList::~CCXRefList() {
    m_rows.clear();
}

HRESULT STDMETHODCALLTYPE CCXRefList::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CCXRefList) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

void CCXRefList::SetParam(const TXRefListItemParam& param) {
    m_param = param;
    m_ownerCallback = param.onItemEvent;
    m_param.onItemEvent = [this](int index, CXRefLItemEventType type) { OnItemEvent(index, type); };
}

void CCXRefList::SetData(const CadXRefList& records, int selected) {
    m_records = records;
    m_selected = selected;
    DropRows();
}

void CCXRefList::DropRows() {
    if (GetChildCount() > 0) {
        RemoveAllChildren();
    }
    m_rows.clear();
    RequestLayout();
}

void CCXRefList::OnItemEvent(int index, CXRefLItemEventType type) {
    if (m_ownerCallback) {
        m_ownerCallback(index, type);
    }
}

CCXRefListItem* CCXRefList::BuiltRow(int index) const {
    auto it = m_rows.find(index);
    return it == m_rows.end() ? nullptr : it->second.p;
}

HRESULT CCXRefList::Relayout() {
    TKeepAlive<CXFrame> keep(this);
    const int n = int(m_records.size());
    if (n == 0) {
        if (GetChildCount() > 0) {
            RemoveAllChildren();
        }
        m_rows.clear();
        return CXFrame::Relayout();
    }
    const int r = std::max(1, m_param.rowHeight);
    const int viewHeight = GetParent() ? GetParent()->GetHeight() : GetHeight();
    const int d = XRefRowsInView(viewHeight, r) * m_itemsPerLine;
    int first = 0;
    int y = 0;
    XRefFirstRow(n, d, r, int(GetRect().top), first, y);
    if (GetChildCount() > 0) {
        RemoveAllChildren();
    }
    std::map<int, XPtr<CCXRefListItem>> kept;
    // One row a line: each row below the one before, from the first line in view.
    for (int i = first; i < n && i < first + d; ++i) {
        XPtr<CCXRefListItem> row;
        if (auto it = m_rows.find(i); it != m_rows.end()) {
            row = it->second;
            m_rows.erase(it);
            AddChild(static_cast<CXFrame*>(row.p));
        } else {
            row = new CCXRefListItem();
            row->Create(this, m_param, i, m_records[std::size_t(i)]);
            if (i == m_selected) {
                row->SetSelected(true);
            }
        }
        const int h = row->GetHeight();
        row->SetRect(RECT{0, y, row->GetWidth(), y + h}, false);
        y += h;
        kept[i] = row;
    }
    m_rows.swap(kept);
    kept.clear();
    Invalidate();
    return CXFrame::Relayout();
}

SIZE CCXRefList::GetDesiredSize() {
    const int n = int(m_records.size());
    const int lines = (n + m_itemsPerLine - 1) / m_itemsPerLine;
    return SIZE{GetWidth(), lines * m_param.rowHeight};
}
