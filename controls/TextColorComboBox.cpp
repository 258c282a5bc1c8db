#include "controls/TextColorComboBox.h"

#include "controls/CstmComboBoxList.h"
#include "controls/CustomColorDialog.h"
#include "kithost/KitHelpers.h"
#include "ui/controls/ControlSupport.h"

namespace {

COLORREF RgbOf(const OdCmColor& color) {
    std::uint32_t rgb = 0xFFFFFF;
    CmColorToRgb(color, rgb);
    return rgb;
}

RECT ScaledRect(int x, int y, int w, int h) {
    return RECT{ScaleDpi(x), ScaleDpi(y), ScaleDpi(x) + ScaleDpi(w), ScaleDpi(y) + ScaleDpi(h)};
}

}  // namespace

CTextColorComboBox::CTextColorComboBox()
    : LeftPadding(ScaleDpi(9)), SwatchWidth(ScaleDpi(14)), SwatchHeight(ScaleDpi(14)),
      InitialColor(OdCmEntityColor::kByLayer), m_glyph(ScaledRect(4, 4, 16, 14)), m_bar(ScaledRect(3, 18, 18, 5)),
      m_byLayerSwatch(MakeSolidBrush(0xFFFFFF)) {
    const std::pair<OdCmColor, const wchar_t*> rows[] = {
        {OdCmColor(OdCmEntityColor::kByLayer), L"跟随图层"},
        {OdCmColor::fromACI(1), L"红"},
        {OdCmColor::fromACI(2), L"黄"},
        {OdCmColor::fromACI(3), L"绿"},
        {OdCmColor::fromACI(4), L"青"},
        {OdCmColor::fromACI(5), L"蓝"},
        {OdCmColor::fromACI(6), L"洋红"},
        {OdCmColor::fromACI(7), L"白"},
        {OdCmColor::fromACI(9), L"浅灰"},
        {OdCmColor::fromACI(8), L"深灰"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto item = std::make_shared<TColorItem>();
        item->color = rows[i].first;
        item->name = rows[i].second;
        if (i == 0) {
            item->swatch = m_byLayerSwatch.p;
        } else if (int(i) == m_whiteRow) {
            item->swatch = LoadSkinPicture(L"\\xui\\ic_bw.png").p;
        } else {
            item->swatch = MakeSolidBrush(RgbOf(item->color)).p;
        }
        m_fixed.push_back(item);
    }
}

CTextColorComboBox::~CTextColorComboBox() = default;

HRESULT CTextColorComboBox::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CTextColorComboBox, iid, object) ? S_OK
                                                                  : CCstmComboBoxBase::QueryInterface(iid, object);
}

void CTextColorComboBox::SetGlyphRect(POINT pos, SIZE size) {
    m_glyph = ScaledRect(pos.x, pos.y, size.cx, size.cy);
}

void CTextColorComboBox::SetColorBarRect(POINT pos, SIZE size) {
    m_bar = ScaledRect(pos.x, pos.y, size.cx, size.cy);
}

void CTextColorComboBox::SetByLayerColor(const OdCmColor& color) {
    std::uint32_t rgb = 0;
    if (!CmColorToRgb(color, rgb)) {
        return;
    }
    m_layerColor = std::make_shared<OdCmColor>(color);
    m_byLayerSwatch->SetColor(rgb);
    if (m_built) {
        Invalidate();
    }
    if (m_list && m_list->m_hWnd) {
        m_list->InvalidateRect(nullptr);
    }
}

HRESULT CTextColorComboBox::SetParent(CXElement* parent) {
    const int rowSwatchY = (m_listItemHeight - SwatchHeight) / 2;
    const int nameX = LeftPadding + SwatchWidth + TextGap;
    auto text = std::make_shared<TCCBTextAttr>();
    text->fontHeight = FontHeight;
    text->textColor = TextColor;
    auto list = std::make_shared<CCCBItemTemplate>();
    m_frameCell = list->AddCell(POINT{LeftPadding - 1, rowSwatchY - 1}, SIZE{SwatchWidth + 2, SwatchHeight + 2}, nullptr);
    m_swatchCell = list->AddCell(POINT{LeftPadding, rowSwatchY}, SIZE{SwatchWidth, SwatchHeight}, nullptr);
    m_nameCell = list->AddCell(POINT{nameX, 0}, SIZE{m_listItemWidth - nameX, m_listItemHeight}, text);
    auto face = std::make_shared<CCCBItemTemplate>();
    const int barW = m_bar.right - m_bar.left;
    const int barH = m_bar.bottom - m_bar.top;
    face->AddCell(POINT{m_bar.left, m_bar.top}, SIZE{barW, barH}, nullptr, m_frameCell);
    face->AddCell(POINT{m_bar.left + 1, m_bar.top + 1}, SIZE{barW - 2, barH - 2}, nullptr, m_swatchCell);
    auto letter = std::make_shared<TCCBTextAttr>();
    letter->fontHeight = FontHeight;
    letter->textColor = 0;
    letter->fixedText = L"A";
    face->AddCell(POINT{m_glyph.left, m_glyph.top}, SIZE{m_glyph.right - m_glyph.left, m_glyph.bottom - m_glyph.top},
                  letter, m_nameCell + 1);
    CreateFace(dynamic_cast<CXFrame*>(parent), face, list);
    XPtr<CXBrush> black = MakeSolidBrush(0);
    for (const auto& item : m_fixed) {
        TCCBItem row;
        row[m_frameCell] = CellData(m_frameCell, black.p);
        row[m_swatchCell] = CellData(m_swatchCell, item->swatch.p);
        row[m_nameCell] = CellData(m_nameCell, nullptr, item->name);
        AddItem(std::move(row));
    }
    TCCBItem custom;
    custom[m_swatchCell] = CellData(m_swatchCell, LoadSkinPicture(L"\\xui\\ic_color.png").p);
    custom[m_nameCell] = CellData(m_nameCell, nullptr, L"自定义");
    AddItem(std::move(custom));
    m_customRow = int(m_fixed.size());
    m_built = true;
    SetColor(InitialColor);
    return S_OK;
}

void CTextColorComboBox::ShowColorBar(COLORREF rgb, bool clearSelection) {
    if (clearSelection) {
        ClearSelection();
    }
    TCCBItem face;
    face[m_frameCell] = CellData(m_frameCell, MakeSolidBrush(0).p);
    face[m_swatchCell] = CellData(m_swatchCell, MakeSolidBrush(rgb).p);
    ShowOnFace(face);
}

void CTextColorComboBox::SetColor(const OdCmColor& input) {
    OdCmColor color = input;
    if (color.isByLayer()) {
        color = OdCmColor(OdCmEntityColor::kByLayer);
    } else if (color.isByBlock()) {
        color = OdCmColor(OdCmEntityColor::kByBlock);
    }
    for (std::size_t i = 0; i < m_fixed.size(); ++i) {
        if (m_fixed[i]->color == color) {
            if (m_curSel == int(i)) {
                m_curSel = -1;  // show the row again: the bar may have shown another colour since
            }
            SetCurSel(int(i));
            if (int(i) == m_whiteRow) {
                ShowColorBar(0xFFFFFF, false);
            }
            return;
        }
    }
    ShowColorBar(RgbOf(color), true);
}

OdCmColor CTextColorComboBox::FindColorByRgb(COLORREF rgb, bool tryByLayer) const {
    std::uint32_t layerRgb = 0;
    if (tryByLayer && m_layerColor && CmColorToRgb(*m_layerColor, layerRgb) && layerRgb == rgb) {
        return m_fixed[0]->color;
    }
    for (std::size_t i = 1; i < m_fixed.size(); ++i) {
        if (RgbOf(m_fixed[i]->color) == rgb) {
            return m_fixed[i]->color;
        }
    }
    return RgbToCmColor(rgb);
}

bool CTextColorComboBox::OnItemSelected(int index) {
    auto showCurrentAgain = [this] {
        if (m_curSel >= 0 && m_curSel < int(Items().size())) {
            ApplyCCBItemData(this, Items()[std::size_t(m_curSel)]);
            if (m_curSel == m_whiteRow) {
                ShowColorBar(0xFFFFFF, false);
            }
        }
    };
    if (index == m_customRow) {
        const RECT face = GetHostRect();
        HWND host = GetHost() ? GetHost()->GetHwnd() : nullptr;
        POINT tl{face.left, face.top}, br{face.right, face.bottom};
        if (host) {
            ::ClientToScreen(host, &tl);
            ::ClientToScreen(host, &br);
        }
        COLORREF picked = 0;
        if (!AskCustomColor(host, RECT{tl.x, tl.y, br.x, br.y}, picked)) {
            showCurrentAgain();
            return false;
        }
        ShowColorBar(picked, true);
        if (m_handler) {
            m_handler(RgbToCmColor(picked));
        }
        return false;
    }
    if (index == m_whiteRow) {
        ShowColorBar(0xFFFFFF, false);
    }
    if (index >= 0 && index < int(m_fixed.size())) {
        if (m_handler) {
            const OdCmColor copy = m_fixed[std::size_t(index)]->color;
            m_handler(copy);
        }
        return true;
    }
    showCurrentAgain();
    return false;
}
