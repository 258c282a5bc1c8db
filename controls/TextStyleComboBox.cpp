#include "controls/TextStyleComboBox.h"

#include "controls/CstmComboBoxList.h"
#include "ui/controls/ControlSupport.h"

CTextStyleComboBox::CTextStyleComboBox() : LeftPadding(ScaleDpi(8)) {
    m_maxVisibleItems = 12;
}

CTextStyleComboBox::~CTextStyleComboBox() = default;

HRESULT CTextStyleComboBox::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CTextStyleComboBox, iid, object) ? S_OK
                                                                  : CCstmComboBoxBase::QueryInterface(iid, object);
}

int CTextStyleComboBox::Create(CXFrame* parent, const std::vector<std::shared_ptr<TCadTextStyleCacheData>>& entries) {
    m_entries = entries;
    auto name = std::make_shared<TCCBTextAttr>();
    name->fontHeight = TextFontHeight;
    name->textColor = TextColor;
    auto list = std::make_shared<CCCBItemTemplate>();
    auto face = std::make_shared<CCCBItemTemplate>();
    m_nameCell = list->AddCell(POINT{LeftPadding, 0}, SIZE{m_listItemWidth - LeftPadding, m_listItemHeight}, name);
    face->AddCell(POINT{LeftPadding, 0}, SIZE{GetWidth() - LeftPadding - ArrowRightMargin - ArrowWidth(), GetHeight()},
                  name, m_nameCell);
    CreateFace(parent, face, list);
    for (const auto& entry : m_entries) {
        TCCBItem row;
        row[m_nameCell] = CellData(m_nameCell, nullptr, entry->name);
        AddItem(std::move(row));
    }
    m_created = true;
    if (!m_current.empty()) {
        ShowTextStyles();
    }
    return 0;
}

void CTextStyleComboBox::SetTextStyles(const std::vector<OdDbObjectId>& ids) {
    m_current = ids;
    if (m_created) {
        ShowTextStyles();
    }
}

void CTextStyleComboBox::ShowTextStyles() {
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
    ClearSelection();
    ShowOnFace({{m_nameCell, CellData(m_nameCell, nullptr, L"*多种*")}});
}

bool CTextStyleComboBox::OnItemSelected(int index) {
    // An empty list has nothing to fall back on: nothing is reported rather than read past it.
    return PickEntry(index, int(m_entries.size()), [this](int i) {
        if (m_handler) {
            m_handler(m_entries[std::size_t(i)]->id);
        }
    });
}
