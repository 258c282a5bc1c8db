/*
 * Lists measure categories with a colour swatch and keeps one of them selected. Create lays out
 * the cells and BuildItems turns m_entries into rows of the same order, so a row index leads back
 * to an entry's id. Callers may name the current category before Create, which selects it once the
 * rows exist; SetItems later swaps the whole list and selects again.
 */
#include "controls/MeasureLayerCbB.h"

#include "controls/CstmComboBoxList.h"
#include "kithost/KitHelpers.h"
#include "ui/controls/ControlSupport.h"

CMeasureLayerCbB::CMeasureLayerCbB() : Gap(ScaleDpi(8)) {
    m_maxVisibleItems = 12;
}

CMeasureLayerCbB::~CMeasureLayerCbB() = default;

HRESULT CMeasureLayerCbB::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CMeasureLayerCbB, iid, object) ? S_OK : CCstmComboBoxBase::QueryInterface(iid, object);
}

int CMeasureLayerCbB::Create(CXFrame* parent, const MeasureLayerEntries& entries) {
    m_entries = entries;
    const int h = GetHeight();
    const int w = GetWidth();
    const int H = m_listItemHeight;
    const int W = m_listItemWidth;
    const int p = LeftPadding;
    const int x = p + SwatchWidth + Gap;
    auto name = std::make_shared<TCCBTextAttr>();
    name->fontHeight = TextFontHeight;
    name->textColor = TextColor;
    auto list = std::make_shared<CCCBItemTemplate>();
    auto face = std::make_shared<CCCBItemTemplate>();
    // The frame is the swatch grown by one pixel on each side. With a row height of 24 and a
    // swatch height of 12, the swatch starts at 6 and the frame at 5 with height 14.
    m_frameCell = list->AddCell(POINT{p - 1, (H - SwatchHeight) / 2 - 1}, SIZE{SwatchWidth + 2, SwatchHeight + 2}, nullptr);
    face->AddCell(POINT{p - 1, (h - SwatchHeight) / 2 - 1}, SIZE{SwatchWidth + 2, SwatchHeight + 2}, nullptr, m_frameCell);
    m_swatchCell = list->AddCell(POINT{p, (H - SwatchHeight) / 2}, SIZE{SwatchWidth, SwatchHeight}, nullptr);
    face->AddCell(POINT{p, (h - SwatchHeight) / 2}, SIZE{SwatchWidth, SwatchHeight}, nullptr, m_swatchCell);
    m_nameCell = list->AddCell(POINT{x, 0}, SIZE{W - x, H}, name);
    face->AddCell(POINT{x, 0}, SIZE{w - x - ArrowRightMargin - ArrowWidth(), h}, name, m_nameCell);
    CreateFace(parent, face, list);
    BuildItems();
    m_created = true;
    if (!m_current.isNull()) {
        SelectItem(m_current);
    }
    return 0;
}

// Only appends, so SetItems empties the list first. All rows share one black brush for the frame,
// while each gets its own brush for the swatch. The colour starts as white, which remains if the
// conversion writes nothing.
void CMeasureLayerCbB::BuildItems() {
    XPtr<CXBrush> black = MakeSolidBrush(0);
    for (const auto& entry : m_entries) {
        std::uint32_t rgb = 0xFFFFFF;
        CmColorToRgb(entry->color, rgb);
        TCCBItem row;
        row[m_frameCell] = CellData(m_frameCell, black.p);
        row[m_swatchCell] = CellData(m_swatchCell, MakeSolidBrush(rgb).p);
        row[m_nameCell] = CellData(m_nameCell, nullptr, entry->name);
        AddItem(std::move(row));
    }
}

// Compares with the id last given here or to SetItems; an equal id changes nothing.
void CMeasureLayerCbB::SetCurrentLayer(const OdDbObjectId& id) {
    if (id == m_current) {
        return;
    }
    m_current = id;
    if (m_created) {
        SelectItem(id);
    }
}

// Before Create this only stores its arguments. Create then replaces the entries with its own
// argument, but the current id is kept. A null current id selects no row after the rebuild.
void CMeasureLayerCbB::SetItems(const MeasureLayerEntries& entries, const OdDbObjectId& current) {
    m_entries.clear();
    if (!m_created) {
        m_entries = entries;
        m_current = current;
        return;
    }
    ClearItems();
    m_entries = entries;
    m_current = current;
    BuildItems();
    if (!m_current.isNull()) {
        SelectItem(m_current);
    }
}

// An id that matches no entry falls back to row 0.
void CMeasureLayerCbB::SelectItem(const OdDbObjectId& id) {
    int index = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->id == id) {
            index = int(i);
            break;
        }
    }
    SetCurSel(index);
}

bool CMeasureLayerCbB::OnItemSelected(int index) {
    // An empty list has nothing to fall back on: nothing is reported rather than read past it.
    return PickEntry(index, int(m_entries.size()), [this](int i) {
        if (m_handler) {
            m_handler(m_entries[std::size_t(i)]->id);
        }
    });
}
