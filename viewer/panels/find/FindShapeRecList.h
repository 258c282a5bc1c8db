// Shape count records: a name, how many shapes were found and the preview of the sample, kept in
// memory per drawing view for the life of the view; their tables for the drawing and for a
// spreadsheet; and the virtual list of record rows that the records window shows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/XButton.h"
#include "ui/core/XDockPanel.h"
#include "ui/core/XFrame.h"

class CQZGpBitmap;
class ICadViewWndBase;
struct TQZTable;

struct TFindShapeRecord {
    std::shared_ptr<CQZGpBitmap> preview;
    std::wstring name;
    std::int32_t count = 0;
};
using TFindShapeRecordPtr = std::shared_ptr<TFindShapeRecord>;
using TFindShapeRecords = std::vector<TFindShapeRecordPtr>;
using TFindShapeRecordsPtr = std::shared_ptr<TFindShapeRecords>;

// The view's records, made empty on the first call for the view.
TFindShapeRecordsPtr GetShapeRecordList(ICadViewWndBase* view);
// Forgets the view's records (a holder keeps its list alive).
void RemoveShapeRecordList(ICadViewWndBase* view);
// How many views have records in the store.
std::size_t ShapeRecordStoreSize();

// The table of the records: header, one row per record, the summary; null without records. The
// drawing's table is in 12 pt with the body font "DovOvIvo", the spreadsheet's in 10 pt 宋体.
std::shared_ptr<TQZTable> MakeDrawingTable(const TFindShapeRecords& records);
std::shared_ptr<TQZTable> MakeSpreadsheetTable(const TFindShapeRecords& records);
// "共%d种" and "共%d个" of the records.
std::wstring RecordKindsText(const TFindShapeRecords& records);
std::wstring RecordCountText(const TFindShapeRecords& records);

inline constexpr IID IID_CFShapeRecList = np::MakeGuid("62C0E94B-13AF-4D7E-8A25-B9F1063D4C57");
inline constexpr IID IID_CFShapeRecListItem = np::MakeGuid("D7158E3A-4B09-4F6C-9E82-3A6C1F20B9D4");

enum FSRListItemEventType : int {
    FSRItemSelect = 0,
    FSRItemDelete = 1,
};
using FSRListItemEventFn = std::function<void(int index, FSRListItemEventType event)>;

class CFShapeRecList;

class CFShapeRecListItem : public CXDockPanel {
public:
    CFShapeRecListItem();
    ~CFShapeRecListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void Setup(CFShapeRecList* list, int index, TFindShapeRecordPtr record, FSRListItemEventFn fn);
    void SetHighlight(bool on);
    void UpdateHover();
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);

    int RowIndex() const { return m_index; }
    CXButton* BodyButton() const { return m_bodyButton.p; }
    CXButton* DeleteButton() const { return m_deleteButton.p; }
    CXDockPanel* BodyPanel() const { return m_bodyPanel.p; }

private:
    void BuildContent();

    TXEventObserverObj<CFShapeRecListItem> m_observer;
    int m_index = -1;
    TFindShapeRecordPtr m_record;
    FSRListItemEventFn m_fn;
    XPtr<CXDockPanel> m_bodyPanel;
    XPtr<CXButton> m_bodyButton;
    XPtr<CXButton> m_deleteButton;
    bool m_bodyHover = false;
    bool m_buttonHover = false;
};

class CFShapeRecList : public CXFrame {
public:
    CFShapeRecList();
    ~CFShapeRecList() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

    void SetCallback(FSRListItemEventFn fn) { m_fn = std::move(fn); }
    void SetItemSize(SIZE size) { m_itemSize = size; }
    SIZE ItemSize() const { return m_itemSize; }
    void SetRecords(TFindShapeRecordsPtr records) { m_records = std::move(records); }
    const TFindShapeRecordsPtr& Records() const { return m_records; }
    void SetSelectedIndex(int index) { m_selected = index; }
    int SelectedIndex() const { return m_selected; }
    void OnItemEvent(int index, FSRListItemEventType event);
    // A new empty record list, no rows.
    void Reset();
    // Drops every row; the next layout builds the rows in view again.
    void DropRows();
    bool IsItemFullyVisible(int index, int scrollPos);
    CFShapeRecListItem* Row(int index) const;
    const std::map<int, XPtr<CFShapeRecListItem>>& Rows() const { return m_rows; }

private:
    FSRListItemEventFn m_fn;
    SIZE m_itemSize{374, 80};
    TFindShapeRecordsPtr m_records = std::make_shared<TFindShapeRecords>();
    int m_selected = -1;
    std::map<int, XPtr<CFShapeRecListItem>> m_rows;
    int m_perLine = 1;
};
