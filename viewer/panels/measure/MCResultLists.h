// The two result lists of the measure statistics: lengths, and areas with perimeters. A list keeps every
// row record but builds row elements only for the rows in view plus one, reused by row index while the
// user scrolls; a row click is reported to the window with the row's index.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "viewer/panels/measure/MeasureCountData.h"

inline constexpr IID IID_CMCLenList = np::MakeGuid("5B0E7A31-2C64-4D19-8F3A-7D21C6E04B58");
inline constexpr IID IID_CMCAPList = np::MakeGuid("E43C9F08-71B2-4A6D-93E5-0A8F6D27C1B4");
inline constexpr IID IID_CMCLenListItem = np::MakeGuid("2F7D16C4-9A03-4E85-B6C2-58E19A3D70F6");
inline constexpr IID IID_CMCAPListItem = np::MakeGuid("A8C51E37-6B4F-4D02-8E9A-13F7C05B2D69");

enum MCListItemEventType : int { kMCItemClicked = 0 };

struct TMCListLayoutBase {
    int orderWidth = 40;
    int colorWidth = 40;
    int categoryWidth = 80;
    int vSeparatorWidth = 1;
    int hSeparatorHeight = 1;
    COLORREF separatorColor = 0xE6E6E6;
    int rowWidth = 0;
    int rowHeight = 28;
    std::function<void(int, MCListItemEventType)> onItemEvent;
};
struct TMCLenListLayout : TMCListLayoutBase {
    int lengthWidth = 100;
};
struct TMCAPListLayout : TMCListLayoutBase {
    int areaWidth = 80;
    int perimeterWidth = 80;
};

inline constexpr COLORREF kMCSelectedRowColor = RGB(224, 244, 244);

// What a row element shares: the content panel with the selection look, the bottom line and the cells.
class CMCListItemBase : public CXDockPanel {
public:
    CMCListItemBase();
    ~CMCListItemBase() override;

    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    int Index() const { return m_index; }
    CXDockPanel* Content() const { return m_content.p; }
    // The label of the cell at that position among the text cells (number first), or null.
    CXStatic* CellLabel(std::size_t n) const { return n < m_labels.size() ? m_labels[n].p : nullptr; }

protected:
    void BuildFrame(CXFrame* list, const TMCListLayoutBase& layout, int index);
    void AddTextCell(int width, const std::wstring& text, const std::wstring& expText, bool valueCell);
    void AddSeparator();
    UINT OnContentEvent(int id, CXElement* sender, INT_PTR param);

    TXEventObserverObj<CMCListItemBase> m_observer;
    std::function<void(int, MCListItemEventType)> m_onItemEvent;
    int m_index = -1;
    int m_contentHeight = 0;
    int m_vSeparatorWidth = 1;
    COLORREF m_separatorColor = 0xE6E6E6;
    XPtr<CXDockPanel> m_content;
    std::vector<XPtr<CXStatic>> m_labels;
    bool m_selected = false;
};

class CMCLenListItem : public CMCListItemBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    void Init(CXFrame* list, const TMCLenListLayout& layout, int index, MCLenRow data);
    const MCLenRow& Data() const { return m_data; }

private:
    TMCLenListLayout m_layout;
    MCLenRow m_data;
};

class CMCAPListItem : public CMCListItemBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    void Init(CXFrame* list, const TMCAPListLayout& layout, int index, MCAPRow data);
    const MCAPRow& Data() const { return m_data; }

private:
    TMCAPListLayout m_layout;
    MCAPRow m_data;
};

// The list over one row kind: rows in view built on each layout pass, kept by row index.
template <class TItem, class TData, class TLayout>
class CMCResultList : public CXFrame {
public:
    using Rows = std::vector<TData>;

    ~CMCResultList() override { m_cache.clear(); }

    void SetLayout(const TLayout& layout) { m_layout = layout; }
    const TLayout& Layout() const { return m_layout; }
    void SetItems(const Rows& rows);
    void SetSelectedIndex(int index);
    int GetSelectedIndex() const { return m_selected; }
    const Rows& Items() const { return m_rows; }
    const std::map<int, XPtr<TItem>>& Cache() const { return m_cache; }
    TItem* BuiltRow(int index) const {
        auto it = m_cache.find(index);
        return it == m_cache.end() ? nullptr : it->second.p;
    }

    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

protected:
    TLayout m_layout;
    Rows m_rows;
    int m_selected = -1;
    std::map<int, XPtr<TItem>> m_cache;
    int m_itemsPerLine = 1;
};

class CMCLenList : public CMCResultList<CMCLenListItem, MCLenRow, TMCLenListLayout> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
};

class CMCAPList : public CMCResultList<CMCAPListItem, MCAPRow, TMCAPListLayout> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
};

void RegisterMCResultListClasses();
