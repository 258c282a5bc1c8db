/*
 * Offers a fixed table of colours plus one row that asks for a free colour, and keeps the face in
 * step with the owner's colour. Create copies the wanted entries of m_fixed to m_shown and adds
 * one list row for each, so a row index is also an index into m_shown. SetColor stores the owner's
 * colour in m_current and may come before Create; ShowColors selects a matching row or writes to
 * the face directly. OnItemSelected reports a pick to the handler but leaves m_current as it is
 * until the owner calls SetColor.
 */
#include "controls/ColorComboBox.h"

#include <cstdio>

#include "controls/CstmComboBoxList.h"
#include "controls/CustomColorDialog.h"
#include "kithost/KitHelpers.h"
#include "ui/controls/ControlSupport.h"
#include "ui/controls/XStatic.h"

namespace {

COLORREF RgbOf(const OdCmColor& color) {
    std::uint32_t rgb = 0xFFFFFF;
    CmColorToRgb(color, rgb);
    return rgb;
}

std::shared_ptr<CColorComboBox::TColorItem> Item(const OdCmColor& color, const wchar_t* name, CXDraw* swatch) {
    auto item = std::make_shared<CColorComboBox::TColorItem>();
    item->color = color;
    item->name = name;
    item->swatch = swatch;
    return item;
}

// Rebuilds a ByLayer or ByBlock colour from its method alone, the way the fixed entries are built,
// so that the == in ShowColors compares like with like.
OdCmColor Plain(const OdCmColor& color) {
    if (color.isByLayer()) {
        return OdCmColor(OdCmEntityColor::kByLayer);
    }
    if (color.isByBlock()) {
        return OdCmColor(OdCmEntityColor::kByBlock);
    }
    return color;
}

}  // namespace

CColorComboBox::CColorComboBox()
    : LeftPadding(ScaleDpi(9)), SwatchWidth(ScaleDpi(14)), SwatchHeight(ScaleDpi(14)),
      m_byLayerSwatch(MakeSolidBrush(0xFFFFFF)) {
    XPtr<CSDImage> none = LoadSkinPicture(L"\\xui\\color_blsnk.png");
    XPtr<CSDImage> white = LoadSkinPicture(L"\\xui\\ic_bw.png");
    // The order matters: Create treats positions 0 and 1 as the ByLayer/ByBlock pair and position
    // 2 as None. An entry with a null swatch gets a brush of its own colour in the loop below.
    m_fixed = {
        Item(OdCmColor(OdCmEntityColor::kByLayer), L"跟随图层", m_byLayerSwatch.p),
        Item(OdCmColor(OdCmEntityColor::kByBlock), L"跟随图块", MakeSolidBrush(0xFFFFFF).p),
        Item(OdCmColor(OdCmEntityColor::kNone), L"无", none.p),
        Item(OdCmColor::fromACI(1), L"红", nullptr),
        Item(OdCmColor::fromACI(2), L"黄", nullptr),
        Item(OdCmColor::fromACI(3), L"绿", nullptr),
        Item(OdCmColor::fromACI(4), L"青", nullptr),
        Item(OdCmColor::fromACI(5), L"蓝", nullptr),
        Item(OdCmColor::fromACI(6), L"洋红", nullptr),
        Item(OdCmColor::fromACI(7), L"白", white.p),
        Item(OdCmColor::fromACI(9), L"浅灰", nullptr),
        Item(OdCmColor::fromACI(8), L"深灰", nullptr),
    };
    for (auto& item : m_fixed) {
        if (!item->swatch) {
            item->swatch = MakeSolidBrush(RgbOf(item->color)).p;
        }
    }
}

CColorComboBox::~CColorComboBox() = default;

HRESULT CColorComboBox::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CColorComboBox, iid, object) ? S_OK : CCstmComboBoxBase::QueryInterface(iid, object);
}

void CColorComboBox::SetDisplayColor(const OdCmColor& color) {
    std::uint32_t rgb = 0;
    if (color.isByLayer() || color.isByBlock() || !CmColorToRgb(color, rgb)) {
        return;
    }
    // The ByLayer entry and its row data point to this same brush, so recolouring it changes the
    // swatch wherever it is shown; what remains is to repaint the face and an open list.
    m_byLayerSwatch->SetColor(rgb);
    if (m_created) {
        Invalidate();
        ApplyCCBItemData(this, {});
        for (int i = 0; i < GetChildCount(); ++i) {
            GetChild(i)->Invalidate();
        }
    }
    if (m_list && m_list->m_hWnd) {
        ::InvalidateRect(m_list->m_hWnd, nullptr, TRUE);
        m_list->InvalidateRect(nullptr);
    }
}

void CColorComboBox::SetColor(const OdCmColor& color) {
    m_current = {color};
    if (m_created) {
        ShowColors(m_current);
    }
}

void CColorComboBox::ShowCustomColor(COLORREF rgb, int colorIndex) {
    // With m_curSel at -1, a later SetCurSel for the row that was current is not taken as "no
    // change" and redraws the face.
    ClearSelection();
    wchar_t text[32];
    if (colorIndex == -1) {
        // A COLORREF keeps red in its lowest byte: 0x0000FF gives "(255,0,0)".
        std::swprintf(text, 32, L"(%d,%d,%d)", int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
    } else {
        std::swprintf(text, 32, L"%d", colorIndex);
    }
    TCCBItem face;
    face[m_frameCell] = CellData(m_frameCell, MakeSolidBrush(0).p);
    face[m_swatchCell] = CellData(m_swatchCell, MakeSolidBrush(rgb).p);
    face[m_nameCell] = CellData(m_nameCell, nullptr, text);
    ShowOnFace(face);
}

void CColorComboBox::ShowColors(const std::vector<OdCmColor>& colors) {
    if (colors.empty()) {
        return;
    }
    if (colors.size() == 1) {
        const OdCmColor color = Plain(colors[0]);
        for (std::size_t i = 0; i < m_shown.size(); ++i) {
            if (m_shown[i]->color == color) {
                SetCurSel(int(i));
                return;
            }
        }
        // Index colours without a row show their number, such as "30"; others show their RGB
        // parts. ByLayer and ByBlock come here when Create left out their rows, and then show RGB
        // parts too.
        ShowCustomColor(RgbOf(color), color.isByACI() && !color.isByLayer() && !color.isByBlock() ? color.colorIndex() : -1);
        return;
    }
    ClearSelection();
    TCCBItem face;
    face[m_frameCell] = CellData(m_frameCell, MakeSolidBrush(0).p);
    face[m_swatchCell] = CellData(m_swatchCell, MakeSolidBrush(0xFFFFFF).p);
    face[m_nameCell] = CellData(m_nameCell, nullptr, kSeveralValuesText);
    ShowOnFace(face);
}

// Positions are computed once from the current sizes, so the box size, list item size, paddings
// and arrow images must be set before this call. Rows are appended, so the item list must be empty
// for row numbers to agree with m_shown.
void CColorComboBox::Create(CXFrame* parent, bool withByLayerAndByBlock, bool withNone) {
    const int faceHeight = GetHeight();
    const int faceWidth = GetWidth();
    const int faceSwatchY = (faceHeight - SwatchHeight) / 2;
    const int rowSwatchY = (m_listItemHeight - SwatchHeight) / 2;
    const int nameX = LeftPadding + SwatchWidth + TextGap;
    auto text = std::make_shared<TCCBTextAttr>();
    text->fontHeight = FontHeight;
    text->textColor = TextColor;
    auto list = std::make_shared<CCCBItemTemplate>();
    // The frame cell is one pixel larger than the swatch on each side and is added before it: a
    // swatch of 14 at x 9 gets a frame of 16 at x 8, which leaves a thin black border.
    m_frameCell = list->AddCell(POINT{LeftPadding - 1, rowSwatchY - 1}, SIZE{SwatchWidth + 2, SwatchHeight + 2}, nullptr);
    m_swatchCell = list->AddCell(POINT{LeftPadding, rowSwatchY}, SIZE{SwatchWidth, SwatchHeight}, nullptr);
    m_nameCell = list->AddCell(POINT{nameX, 0}, SIZE{m_listItemWidth - nameX, m_listItemHeight}, text);
    auto face = std::make_shared<CCCBItemTemplate>();
    // The face cells reuse the ids the list template has just given out, so a row's values can be
    // applied to the face unchanged although the positions differ.
    face->AddCell(POINT{LeftPadding - 1, faceSwatchY - 1}, SIZE{SwatchWidth + 2, SwatchHeight + 2}, nullptr, m_frameCell);
    face->AddCell(POINT{LeftPadding, faceSwatchY}, SIZE{SwatchWidth, SwatchHeight}, nullptr, m_swatchCell);
    face->AddCell(POINT{nameX, 0}, SIZE{faceWidth - nameX - ArrowRightMargin - ArrowWidth(), faceHeight}, text,
                  m_nameCell);
    CreateFace(parent, face, list);
    XPtr<CXBrush> black = MakeSolidBrush(0);
    m_shown.clear();
    // With both flags set there are 12 colour rows and the free-colour row is 12; with both clear
    // the loop starts at None, skips it, and leaves 9 rows with the free-colour row at 9.
    for (std::size_t i = withByLayerAndByBlock ? 0 : 2; i < m_fixed.size(); ++i) {
        if (i == 2 && !withNone) {
            continue;
        }
        m_shown.push_back(m_fixed[i]);
        TCCBItem row;
        row[m_frameCell] = CellData(m_frameCell, black.p);
        row[m_swatchCell] = CellData(m_swatchCell, m_fixed[i]->swatch.p);
        row[m_nameCell] = CellData(m_nameCell, nullptr, m_fixed[i]->name);
        AddItem(std::move(row));
    }
    TCCBItem custom;
    custom[m_swatchCell] = CellData(m_swatchCell, LoadSkinPicture(L"\\xui\\ic_color.png").p);
    custom[m_nameCell] = CellData(m_nameCell, nullptr, L"自定义");
    AddItem(std::move(custom));
    m_customRow = int(m_shown.size());
    m_created = true;
    if (!m_current.empty()) {
        ShowColors(m_current);
    }
}

bool CColorComboBox::OnItemSelected(int index) {
    // OnListSelect has already painted the picked row on the face, so a pick that is not taken
    // must be painted over. The row is applied directly because SetCurSel does nothing for the
    // index that is already current.
    auto showCurrentAgain = [this] {
        if (m_curSel >= 0 && m_curSel < int(Items().size())) {
            ApplyCCBItemData(this, Items()[std::size_t(m_curSel)]);
        } else {
            ShowColors(m_current);
        }
    };
    if (index == m_customRow) {
        const RECT face = GetHostRect();
        RECT screen = face;
        HWND host = GetHost() ? GetHost()->GetHwnd() : nullptr;
        if (host) {
            POINT tl{face.left, face.top};
            POINT br{face.right, face.bottom};
            ::ClientToScreen(host, &tl);
            ::ClientToScreen(host, &br);
            screen = RECT{tl.x, tl.y, br.x, br.y};
        }
        COLORREF picked = 0;
        if (!AskCustomColor(host, screen, picked)) {
            showCurrentAgain();
            return false;
        }
        // The face is set before the handler runs, so a SetColor made by the handler has the last
        // word. Returning false keeps the base from making the free-colour row the current
        // selection.
        ShowCustomColor(picked, -1);
        if (m_handler) {
            m_handler(RgbToCmColor(picked));
        }
        return false;
    }
    if (index >= 0 && index < int(m_shown.size())) {
        if (AcceptPick && !AcceptPick(m_shown[std::size_t(index)]->color)) {
            // Without this, a refused pick could stay on the face: if row 3 is current and row 4
            // is refused, ShowColors would call SetCurSel(3), which returns at once because
            // m_curSel is still 3.
            ClearSelection();
            ShowColors(m_current);
            return false;
        }
        if (m_handler) {
            // The handler gets a local copy, so nothing it does to the box can change its argument
            // while it runs.
            const OdCmColor copy = m_shown[std::size_t(index)]->color;
            m_handler(copy);
        }
        return true;
    }
    showCurrentAgain();
    return false;
}

std::wstring CColorComboBox::FaceText() {
    return CellText(this, m_nameCell);
}

COLORREF CColorComboBox::FaceSwatchColor() {
    return CellBrushColor(this, m_swatchCell);
}
