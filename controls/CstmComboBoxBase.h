// The common base of the CAD property pickers: a face drawn as a row of cells (swatches, icons,
// texts) with an arrow at its right end, and a drop-down list whose rows are drawn from the same kind
// of cell rows. A derived box lays out the cells with two item templates, fills one map of cell values
// per row and turns a picked row into its value in OnItemSelected.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/XBrush.h"
#include "ui/core/XDockPanel.h"
#include "ui/draw/SDImage.h"

inline constexpr IID IID_CCstmComboBoxBase = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B01");

// The text of a cell that shows one.
struct TCCBTextAttr {
    int fontHeight = -12;
    COLORREF textColor = 0;
    int bold = 0;
    int dockLeft = 1;
    int fixedSize = 0;
    std::wstring fixedText;
};

// One cell of a template: id, place inside the row (pixels, already scaled) and optional text.
struct TCCBDockPanelAttr {
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::shared_ptr<TCCBTextAttr> text;
};

class CCCBItemTemplate {
public:
    // An id below 100 takes the next automatic one (100, 101, ...); 100 or more is kept as passed, so
    // a face cell can share the id of its row cell.
    unsigned long AddCell(POINT pos, SIZE size, std::shared_ptr<TCCBTextAttr> text, unsigned long id = 0);
    // One child panel per cell (placed freely, hit-test transparent), with a "CCB_Text" label when the
    // cell shows a text.
    void BuildCells(CXFrame* panel) const;
    const std::vector<std::shared_ptr<TCCBDockPanelAttr>>& Cells() const { return m_cells; }

private:
    unsigned long m_nextId = 100;
    std::vector<std::shared_ptr<TCCBDockPanelAttr>> m_cells;
};

// The value of one cell in one row: a drawable that becomes its background and a text; a null drawable
// or an empty text leaves that part of the cell as it was.
struct TCCBDockPanelData {
    unsigned long id = 0;
    XPtr<CXDraw> element;
    std::wstring text;
};
using TCCBItem = std::map<unsigned long, std::shared_ptr<TCCBDockPanelData>>;

// A cell value in one line.
std::shared_ptr<TCCBDockPanelData> CellData(unsigned long id, CXDraw* element, const std::wstring& text = {});
// Shows an item on a panel built from a template (the face or a row).
void ApplyCCBItemData(CXFrame* panel, const TCCBItem& item);

class CCstmComboBoxList;

class CCstmComboBoxBase : public CXDockPanel {
public:
    CCstmComboBoxBase();
    ~CCstmComboBoxBase() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    // Asked when the user picks a row; true makes it the current selection.
    virtual bool OnItemSelected(int index);

    void CreateFace(CXFrame* parent, std::shared_ptr<CCCBItemTemplate> face, std::shared_ptr<CCCBItemTemplate> list);

    void SetNormalBkgnd(CXDraw* draw);
    void SetHotBkgnd(CXDraw* draw);
    void SetDroppedBkgnd(CXDraw* draw);
    void SetNormalBkColor(COLORREF color);
    void SetHotBkColor(COLORREF color);
    void SetDroppedBkColor(COLORREF color);
    void SetNormalArrowImage(const std::wstring& path, const RECT* tile = nullptr);
    void SetHotArrowImage(const std::wstring& path, const RECT* tile = nullptr);
    void SetDroppedArrowImage(const std::wstring& path, const RECT* tile = nullptr);
    void SetListBkgnd(CXDraw* draw);
    void SetListBkColor(COLORREF color);
    void SetListHotItemColor(COLORREF color);
    void SetListSelItemColor(COLORREF color);
    static XPtr<CSDImage> LoadArrowFrame(const std::wstring& path, int frameIndex, const RECT* tile);
    // The program's usual look: white face, hover and dropped tints, white list, the drop arrow strip.
    void ApplyDefaultLook();

    void SetListItemSize(SIZE size, bool scale);
    void SetListPadding(RECT padding, bool scale);
    void SetMaxVisibleItems(int count) { m_maxVisibleItems = count; }
    int GetMaxVisibleItems() const { return m_maxVisibleItems; }
    void SetCurSel(int index);
    int GetCurSel() const { return m_curSel; }
    int SetDropped(bool dropped);
    int GetLookState() const { return m_lookState; }
    void ClearItems();
    void AddItem(TCCBItem item) { m_items->push_back(std::move(item)); }
    const std::vector<TCCBItem>& Items() const { return *m_items; }

    // Opens the list (the click of the face).
    void ShowDropDown();
    // The list's selection function.
    void OnListSelect(int index);
    // The drop-down list, or null before the first opening.
    CCstmComboBoxList* DropList() const { return m_list.p; }
    // The width the arrow takes on the face (drawn width of the normal arrow, else of the hot one).
    int ArrowWidth();
    // Face cells of another kind than the list's show a value of their own (several values at once).
    void ShowOnFace(const TCCBItem& item) { ApplyCCBItemData(this, item); }
    // Unselects the face and the open list (several values shown).
    void ClearSelection();
    // The answer of a box over a list of entries: a row inside them is reported and becomes current;
    // an index outside selects and reports the first entry, or reports nothing when there is none.
    bool PickEntry(int index, int count, const std::function<void(int)>& report);

    int ArrowRightMargin = 0;

protected:
    std::shared_ptr<CCCBItemTemplate> m_listTemplate;
    XPtr<CXDraw> m_normalBkgnd, m_hotBkgnd, m_droppedBkgnd;
    XPtr<CSDImage> m_normalArrow, m_hotArrow, m_droppedArrow;
    int m_listItemWidth = 0;
    int m_listItemHeight = 0;
    int m_maxVisibleItems = -1;
    RECT m_listPadding{};
    XPtr<CXDraw> m_listBkgnd;
    XPtr<CXBrush> m_listBkBrush, m_hotItemBrush, m_selItemBrush;
    std::shared_ptr<std::vector<TCCBItem>> m_items;
    int m_curSel = -1;
    XPtr<CXDockPanel> m_arrowPanel;
    XPtr<CCstmComboBoxList> m_list;
    int m_lookState = 0;

private:
    void ApplyLook();
};

// The name cell's text and the swatch colour of a box face or a row built from a template.
std::wstring CellText(CXFrame* panel, unsigned long cellId);
COLORREF CellBrushColor(CXFrame* panel, unsigned long cellId, bool* isBrush = nullptr);
CXFrame* CellPanel(CXFrame* panel, unsigned long cellId);

// Shared look helpers of the boxes and windows.
XPtr<CXBrush> MakeSolidBrush(COLORREF color);
XPtr<CSDImage> LoadSkinPicture(const std::wstring& path, int drawType = kDrawNatural);
// Cell 0, 1 or 2 (normal, hover, pressed) of the framed-field strip "\common\frame.png", nine-part.
XPtr<CSDImage> FrameCellPicture(int index);
// A press in a window whose child edit has the keyboard: the window takes the focus, so the edit's
// focus-loss ends the typing before the press is handled.
void EndEditOnPress(HWND window, UINT msg);
// n scaled by the process's UI scale (MulDiv rounding).
int ScaleDpi(int n);
