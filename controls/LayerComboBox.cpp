/*
 * Fills two combo boxes with drawing layers and reports a picked layer by its id. Both describe
 * the cells of the list rows first, then a face whose cells refer to list cells, so that a cell id
 * serves for the row and the face. Rows are added in the order of m_entries, which makes a row
 * index an index into m_entries as well. The names-only box builds cells and rows in Create; the
 * tool-bar box needs SetParent before Create, because SetParent makes the cell ids that the rows
 * are keyed by.
 */
#include "controls/LayerComboBox.h"

#include "controls/ColorComboBox.h"
#include "controls/CstmComboBoxList.h"
#include "kithost/KitHelpers.h"
#include "ui/controls/ControlSupport.h"

namespace {

const wchar_t* const kLightOn = L"\\Viewer\\docframe\\ic_light_on.png";
const wchar_t* const kLightOff = L"\\Viewer\\docframe\\ic_light_off.png";
const wchar_t* const kFreeze = L"\\Viewer\\docframe\\ic_freeze.png";
const wchar_t* const kUnfreeze = L"\\Viewer\\docframe\\ic_unfreeze.png";
const wchar_t* const kLock = L"\\Viewer\\docframe\\icon_lock.png";
const wchar_t* const kUnlock = L"\\Viewer\\docframe\\icon_unlock.png";

std::shared_ptr<TCCBTextAttr> NameAttr(int fontHeight, COLORREF color) {
    auto text = std::make_shared<TCCBTextAttr>();
    text->fontHeight = fontHeight;
    text->textColor = color;
    return text;
}

// Gives -1 for an id that is not in the list, which ShowLayers and SelectLayer turn into row 0.
int IndexOf(const LayerEntries& entries, const OdDbObjectId& id) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->id == id) {
            return int(i);
        }
    }
    return -1;
}

}  // namespace

// Names only.

CLayerComboBox::CLayerComboBox() : LeftPadding(ScaleDpi(8)) {
    m_maxVisibleItems = 12;
}

CLayerComboBox::~CLayerComboBox() = default;

HRESULT CLayerComboBox::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CLayerComboBox, iid, object) ? S_OK : CCstmComboBoxBase::QueryInterface(iid, object);
}

void CLayerComboBox::Create(CXFrame* parent, const LayerEntries& entries) {
    m_entries = entries;
    auto text = NameAttr(FontHeight, TextColor);
    auto list = std::make_shared<CCCBItemTemplate>();
    m_nameCell = list->AddCell(POINT{LeftPadding, 0}, SIZE{m_listItemWidth - LeftPadding, m_listItemHeight}, text);
    auto face = std::make_shared<CCCBItemTemplate>();
    face->AddCell(POINT{LeftPadding, 0},
                  SIZE{GetWidth() - LeftPadding - ArrowRightMargin - ArrowWidth(), GetHeight()}, text, m_nameCell);
    CreateFace(parent, face, list);
    for (const auto& entry : m_entries) {
        TCCBItem row;
        row[m_nameCell] = CellData(m_nameCell, nullptr, entry->name);
        AddItem(std::move(row));
    }
    m_created = true;
    // Layers set before Create were only remembered, as there was no face to show them on.
    if (!m_current.empty()) {
        ShowLayers();
    }
}

void CLayerComboBox::SetLayers(const std::vector<OdDbObjectId>& ids) {
    m_current = ids;
    if (m_created) {
        ShowLayers();
    }
}

// One layer selects its row. Several clear the selection and put a fixed text on the face instead
// of a layer name; no layers leave the box as it is.
void CLayerComboBox::ShowLayers() {
    if (m_current.empty()) {
        return;
    }
    if (m_current.size() == 1) {
        const int index = IndexOf(m_entries, m_current[0]);
        SetCurSel(index < 0 ? 0 : index);
        return;
    }
    ClearSelection();
    ShowOnFace({{m_nameCell, CellData(m_nameCell, nullptr, L"*多种*")}});
}

bool CLayerComboBox::OnItemSelected(int index) {
    // An empty list has nothing to fall back on: nothing is reported rather than read past it.
    return PickEntry(index, int(m_entries.size()), [this](int i) {
        if (m_handler) {
            m_handler(m_entries[std::size_t(i)]->id);
        }
    });
}

// The tool-bar box.

CLayerComboBoxTB::CLayerComboBoxTB() : m_textGap(ScaleDpi(8)) {
    m_maxVisibleItems = 12;
}

CLayerComboBoxTB::~CLayerComboBoxTB() = default;

HRESULT CLayerComboBoxTB::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CLayerComboBoxTB, iid, object) ? S_OK
                                                                : CCstmComboBoxBase::QueryInterface(iid, object);
}

// Each icon is s square and follows a gap of g. At 100 percent s is 16, b is 1 and t is 8, so a
// gap of 4 would put the light at 4, freeze at 24, lock at 44, the swatch at 64 and the name at 64
// + 16 + 8 = 88.
HRESULT CLayerComboBoxTB::SetParent(CXElement* parent) {
    const int s = ScaleDpi(16);
    const int b = ScaleDpi(1);
    const int g = m_iconGap;
    const int t = m_textGap;
    const int y = (GetHeight() - s) / 2;
    auto text = NameAttr(m_fontHeight, m_textColor);
    auto list = std::make_shared<CCCBItemTemplate>();
    m_lightCell = list->AddCell(POINT{g, y}, SIZE{s, s}, nullptr);
    m_freezeCell = list->AddCell(POINT{2 * g + s, y}, SIZE{s, s}, nullptr);
    m_lockCell = list->AddCell(POINT{3 * g + 2 * s, y}, SIZE{s, s}, nullptr);
    // The frame cell reaches b pixels beyond the swatch on each side and is added before it, so
    // its black forms a rim around the colour.
    m_frameCell = list->AddCell(POINT{4 * g + 3 * s - b, y - b}, SIZE{s + 2 * b, s + 2 * b}, nullptr);
    m_swatchCell = list->AddCell(POINT{4 * g + 3 * s, y}, SIZE{s, s}, nullptr);
    const int rowNameX = 4 * g + 4 * s + t;
    m_nameCell = list->AddCell(POINT{rowNameX, 0}, SIZE{m_listItemWidth - rowNameX, m_listItemHeight}, text);
    auto face = std::make_shared<CCCBItemTemplate>();
    face->AddCell(POINT{g, y}, SIZE{s, s}, nullptr, m_lightCell);
    // The face has just the light and the name, so its name starts after one icon, and its width
    // leaves out the arrow and its margin.
    const int faceNameX = g + s + t;
    face->AddCell(POINT{faceNameX, 0}, SIZE{GetWidth() - faceNameX - ArrowRightMargin - ArrowWidth(), GetHeight()},
                  text, m_nameCell);
    CreateFace(dynamic_cast<CXFrame*>(parent), face, list);
    return S_OK;
}

void CLayerComboBoxTB::Create(const LayerEntries& entries, const OdDbObjectId& current) {
    // Old rows go first, so that a second call replaces the layers and the positions of rows and
    // entries still agree.
    ClearItems();
    m_entries = entries;
    XPtr<CXBrush> black = MakeSolidBrush(0);
    for (const auto& entry : m_entries) {
        std::uint32_t rgb = 0xFFFFFF;
        CmColorToRgb(entry->color, rgb);
        TCCBItem row;
        row[m_lightCell] = CellData(m_lightCell, LoadSkinPicture(entry->isOff ? kLightOff : kLightOn).p);
        row[m_freezeCell] = CellData(m_freezeCell, LoadSkinPicture(entry->isFrozen ? kFreeze : kUnfreeze).p);
        row[m_lockCell] = CellData(m_lockCell, LoadSkinPicture(entry->isLocked ? kLock : kUnlock).p);
        row[m_frameCell] = CellData(m_frameCell, black.p);
        row[m_swatchCell] = CellData(m_swatchCell, MakeSolidBrush(rgb).p);
        row[m_nameCell] = CellData(m_nameCell, nullptr, entry->name);
        AddItem(std::move(row));
    }
    SelectLayer(current);
}

void CLayerComboBoxTB::ClearLayers() {
    ClearItems();
    m_entries.clear();
    // With no row left to supply the face, it gets the light-on picture and the name 0 directly.
    ShowOnFace({{m_lightCell, CellData(m_lightCell, LoadSkinPicture(kLightOn).p)},
                {m_nameCell, CellData(m_nameCell, nullptr, L"0")}});
}

void CLayerComboBoxTB::SelectLayer(const OdDbObjectId& id) {
    // A null id keeps the current selection.
    if (id.isNull()) {
        return;
    }
    const int index = IndexOf(m_entries, id);
    SetCurSel(index < 0 ? 0 : index);
}

bool CLayerComboBoxTB::OnItemSelected(int index) {
    // An empty list has nothing to fall back on: nothing is reported rather than read past it.
    return PickEntry(index, int(m_entries.size()), [this](int i) {
        if (m_handler) {
            m_handler(m_entries[std::size_t(i)]->id);
        }
    });
}

// The argument which picks the cell: 0 light, 1 freeze, 2 lock. An index out of range, a row
// without that cell and a cell that holds no CSDImage give an empty string.
std::wstring CLayerComboBoxTB::RowIconFile(int row, int which) {
    const unsigned long cells[] = {m_lightCell, m_freezeCell, m_lockCell};
    if (row < 0 || row >= int(Items().size()) || which < 0 || which > 2) {
        return {};
    }
    const auto& item = Items()[std::size_t(row)];
    auto it = item.find(cells[which]);
    auto* image = it == item.end() ? nullptr : dynamic_cast<CSDImage*>(it->second->element.p);
    return image ? image->GetFile() : std::wstring();
}

// Reads the picture from the background of the face's own panel, so it tells what the face has
// rather than what a row holds.
std::wstring CLayerComboBoxTB::FaceIconFile() {
    CXFrame* cell = CellPanel(this, m_lightCell);
    auto* image = cell ? dynamic_cast<CSDImage*>(cell->GetBackground()) : nullptr;
    return image ? image->GetFile() : std::wstring();
}
