/*
 * Fills a linetype list and keeps its closed face in step with the selected linetypes. Create lays
 * out a sample cell and a name cell for both the rows and the face, then adds one row per entry,
 * so a row number is also an index into m_entries. SetLinetype and SetLinetypes may be called
 * before Create: the ids wait in m_current and Create shows them. A user's pick goes back the
 * other way, from row number to entry id to the handler.
 */
#include "controls/LineStyleComboBox.h"

#include <algorithm>

#include "controls/CstmComboBoxList.h"
#include "ui/controls/ControlSupport.h"

const std::wstring& NeutralLinetypeSample() {
    static const std::wstring sample(30, L'_');
    return sample;
}

CLineStyleComboBox::CLineStyleComboBox()
    : m_leftPadding(ScaleDpi(8)), m_faceSampleWidth(ScaleDpi(40)), m_listSampleWidth(ScaleDpi(64)), m_gap(ScaleDpi(8)) {
    m_maxVisibleItems = 12;
}

CLineStyleComboBox::~CLineStyleComboBox() = default;

HRESULT CLineStyleComboBox::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CLineStyleComboBox, iid, object) ? S_OK
                                                                  : CCstmComboBoxBase::QueryInterface(iid, object);
}

void CLineStyleComboBox::SetLinetype(const OdDbObjectId& id) {
    m_current = {id};
    if (m_created) {
        ShowLinetypes();
    }
}

void CLineStyleComboBox::SetLinetypes(const std::vector<OdDbObjectId>& ids) {
    m_current = ids;
    if (m_created) {
        ShowLinetypes();
    }
}

// The paddings, gap and sample widths are read only here, so owners set them, and the size of the
// control, beforehand.
int CLineStyleComboBox::Create(CXFrame* parent, const std::vector<std::shared_ptr<TCadLineStyleCacheData>>& entries,
                               const std::vector<OdDbObjectId>& specialIds) {
    if (&entries != &m_entries) {
        m_entries = entries;
    }
    const int h = GetHeight();
    const int w = GetWidth();
    const int a = ArrowWidth();
    auto sample = std::make_shared<TCCBTextAttr>();
    sample->dockLeft = 0;
    sample->fixedSize = 1;
    auto name = std::make_shared<TCCBTextAttr>();
    name->fontHeight = NameFontHeight;
    name->textColor = NameColor;
    auto list = std::make_shared<CCCBItemTemplate>();
    auto face = std::make_shared<CCCBItemTemplate>();
    m_sampleCell = list->AddCell(POINT{m_leftPadding, 0}, SIZE{m_listSampleWidth, m_listItemHeight}, sample);
    // The face cell takes the id of the list cell, so one CellData key fills the same column in a
    // row and on the face.
    face->AddCell(POINT{m_leftPadding, 0}, SIZE{m_faceSampleWidth, h}, sample, m_sampleCell);
    const int rowNameX = m_leftPadding + m_gap + m_listSampleWidth;
    m_nameCell = list->AddCell(POINT{rowNameX, 0}, SIZE{m_listItemWidth - rowNameX, m_listItemHeight}, name);
    const int faceNameX = m_leftPadding + m_faceSampleWidth + m_gap;
    // The name gets what is left after the sample, the right margin and the drop-down arrow, so a
    // long name does not run under the arrow.
    face->AddCell(POINT{faceNameX, 0}, SIZE{w - faceNameX - ArrowRightMargin - a, h}, name, m_nameCell);
    CreateFace(parent, face, list);
    for (const auto& entry : m_entries) {
        // The caller decides which linetypes are special; they are matched by id, not by name.
        const bool special = std::find(specialIds.begin(), specialIds.end(), entry->id) != specialIds.end();
        TCCBItem row;
        row[m_sampleCell] = CellData(m_sampleCell, nullptr, special ? NeutralLinetypeSample() : entry->description);
        row[m_nameCell] = CellData(m_nameCell, nullptr, entry->name);
        AddItem(std::move(row));
    }
    m_created = true;
    if (!m_current.empty()) {
        ShowLinetypes();
    }
    return 0;
}

// One id selects its row, and an id that matches no entry selects row 0. Two or more ids show the
// mixed text, even when they are equal.
void CLineStyleComboBox::ShowLinetypes() {
    if (m_current.empty()) {
        return;
    }
    if (m_current.size() == 1) {
        int index = 0;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i]->id == m_current[0]) {
                index = int(i);
                break;
            }
        }
        SetCurSel(index);
        return;
    }
    // The row selection goes first, then the face is filled by hand, since no row stands for a
    // mixed state.
    ClearSelection();
    ShowOnFace({{m_sampleCell, CellData(m_sampleCell, nullptr, NeutralLinetypeSample())},
                {m_nameCell, CellData(m_nameCell, nullptr, L"*多种*")}});
}

bool CLineStyleComboBox::OnItemSelected(int index) {
    // An empty list has nothing to fall back on: nothing is reported rather than read past it.
    return PickEntry(index, int(m_entries.size()), [this](int i) {
        if (m_handler) {
            m_handler(m_entries[std::size_t(i)]->id);
        }
    });
}
