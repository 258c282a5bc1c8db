// The list of the reference manager: one row per reference (name, status badge and word, file size,
// type, saved path, the link "修改路径"), built only for the rows the scroll frame shows.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "viewer/panels/xref/XRefData.h"

inline constexpr IID IID_CCXRefList = np::MakeGuid("3F7B2D19-8C4E-4A61-B0D5-6E2A91C47F08");
inline constexpr IID IID_CCXRefListItem = np::MakeGuid("A9E41C73-2B58-4F0D-93C6-1D7E8B05A2F4");

enum CXRefLItemEventType : int {
    XRefItemSelect = 0,
    XRefItemChangePath = 1,
};

struct TXRefListItemParam {
    HWND ownerWindow = nullptr;
    int nameWidth = 0;
    int statusWidth = 0;
    int sizeWidth = 0;
    int typeWidth = 0;
    int pathWidth = 0;
    int operationWidth = 0;
    int dividerWidth = 0;
    int bottomLineHeight = 0;
    COLORREF dividerColor = 0xE6E6E6;
    int rowWidth = 0;
    int rowHeight = 0;
    std::function<void(int, CXRefLItemEventType)> onItemEvent;
};

class CCXRefList;

class CCXRefListItem : public CXDockPanel {
public:
    CCXRefListItem();
    ~CCXRefListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void Create(CCXRefList* list, const TXRefListItemParam& param, int index, std::shared_ptr<TCadXRefData> record);
    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);

    int Index() const { return m_index; }
    const std::shared_ptr<TCadXRefData>& Record() const { return m_record; }
    CXFrame* Content() const { return m_content.p; }
    CXFrame* OperationCell() const { return m_operation.p; }
    CXStatic* Link() const { return m_link.p; }
    // The labels of the cells in order (name, status, size, type, path); null where none was made.
    CXStatic* CellLabel(int cell) const { return cell >= 0 && cell < 5 ? m_labels[cell].p : nullptr; }
    CXFrame* Badge() const { return m_badge.p; }
    const std::wstring& BadgeFile() const { return m_badgeFile; }

private:
    XPtr<CXDockPanel> AddCell(int width, bool divider);
    void BuildCells();

    TXEventObserverObj<CCXRefListItem> m_observer;
    TXRefListItemParam m_param;
    int m_index = 0;
    std::shared_ptr<TCadXRefData> m_record;
    XPtr<CXDockPanel> m_content, m_operation;
    XPtr<CXStatic> m_link;
    XPtr<CXStatic> m_labels[5];
    XPtr<CXFrame> m_badge;
    std::wstring m_badgeFile;
    bool m_selected = false;
};

class CCXRefList : public CXFrame {
public:
    CCXRefList();
    ~CCXRefList() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

    void SetParam(const TXRefListItemParam& param);
    TXRefListItemParam& Param() { return m_param; }
    // Replaces the records, sets the current row and drops every built row.
    void SetData(const CadXRefList& records, int selected);
    void DropRows();
    void OnItemEvent(int index, CXRefLItemEventType type);

    int SelectedIndex() const { return m_selected; }
    void SetSelectedIndex(int index) { m_selected = index; }
    CCXRefListItem* BuiltRow(int index) const;
    const std::map<int, XPtr<CCXRefListItem>>& Rows() const { return m_rows; }
    const CadXRefList& Records() const { return m_records; }

private:
    TXRefListItemParam m_param;
    std::function<void(int, CXRefLItemEventType)> m_ownerCallback;
    CadXRefList m_records;
    int m_selected = -1;
    std::map<int, XPtr<CCXRefListItem>> m_rows;
    int m_itemsPerLine = 1;
};
