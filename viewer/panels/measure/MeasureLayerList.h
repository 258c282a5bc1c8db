// The list of the measure category manager: one row per category (name edited in place, colour swatch,
// eye, current mark, delete button), with row elements only for the rows in view plus one. Every change
// goes through the drawing's layer cache; the rows follow its notifications except while their own
// change runs, and report to the manager through row events.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "controls/QZEditEx.h"
#include "kithost/CadLayerCacheMge.h"
#include "ui/controls/XButton.h"
#include "ui/core/XDockPanel.h"

inline constexpr IID IID_CMeasureLayerList = np::MakeGuid("9A41C7E2-5D08-4B63-A2F1-6E8B03D95C17");
inline constexpr IID IID_CMLayerListItem = np::MakeGuid("C2E85B19-7A34-4F0D-9B6E-15D4A8F07E32");

enum MLListItemEventType : int {
    kMLItemClicked = 0,
    kMLItemMadeCurrent = 1,
    kMLItemColorChanged = 2,
    kMLItemDeleteAsked = 3,
};

struct TMLayerListLayout {
    int nameWidth = 127;
    int colorWidth = 0;
    int offWidth = 0;
    int currentWidth = 0;
    int operateWidth = 0;
    int vSeparatorWidth = 1;
    int hSeparatorHeight = 1;
    COLORREF separatorColor = 0xE6E6E6;
    int rowWidth = 0;
    int rowHeight = 28;
    std::shared_ptr<CCadLayerCacheMge> layerCache;
    std::function<void(int, MLListItemEventType)> onItemEvent;
    // The window rows' boxes are shown over (the manager).
    HWND owner = nullptr;
};

using MeasureLayerRecord = std::shared_ptr<TCadMeasureLayerInfoEx>;

// The characters a category name cannot hold, refused as they are typed.
inline constexpr wchar_t kRefusedCategoryChars[] = L"<>/\\\":;?,*|=`";

class CMeasureLayerList;

class CMLayerListItem : public CXDockPanel {
public:
    CMLayerListItem();
    ~CMLayerListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void Build(CMeasureLayerList* list, const TMLayerListLayout& layout, int index, MeasureLayerRecord record);
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    void RefreshCurrentMark();
    void CommitRename();
    void OnNameDoubleClick();
    void ToggleVisible();
    void ChooseColor();
    void MakeCurrent();
    void OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId& id, std::size_t value);
    void SetSelected(bool selected);

    int Index() const { return m_index; }
    const MeasureLayerRecord& Record() const { return m_record; }
    CQZEditEx* NameField() const { return m_name.p; }
    CXButton* ColorButton() const { return m_colorButton.p; }
    CXButton* EyeButton() const { return m_eye.p; }
    CXButton* CurrentButton() const { return m_current.p; }
    CXButton* DeleteButton() const { return m_delete.p; }
    bool ShowsCurrentMark() const { return m_currentShown; }
    COLORREF SwatchColor() const { return m_swatch; }

private:
    XPtr<CXFrame> AddCell(int width);
    XPtr<CXButton> AddButton(CXFrame* cell);
    void ShowEye(bool off);
    void ShowSwatch(COLORREF color);
    void Report(MLListItemEventType type);
    void Notice(const std::wstring& title, const std::wstring& text);
    bool IsDefault() const;

    TXEventObserverObj<CMLayerListItem> m_observer;
    TMLayerListLayout m_layout;
    int m_index = -1;
    MeasureLayerRecord m_record;
    XPtr<CXDockPanel> m_body;
    XPtr<CQZEditEx> m_name;
    XPtr<CXButton> m_colorButton, m_eye, m_current, m_delete;
    std::vector<std::pair<XPtr<CXFrame>, int>> m_observed;
    bool m_currentShown = false;
    COLORREF m_swatch = 0;
    bool m_renaming = false;
    int m_rowOperation = 1;
};

class CMeasureLayerList : public CXFrame {
public:
    using Records = std::vector<MeasureLayerRecord>;

    CMeasureLayerList();
    ~CMeasureLayerList() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

    // Keeps the manager's callback apart, routes the rows through the list and follows the cache.
    void SetLayout(const TMLayerListLayout& layout);
    void SetItems(const Records& records, int selected);
    void Clear();
    void RemoveAt(int index);
    void Append(const MeasureLayerRecord& record);
    MeasureLayerRecord GetItemData(int index) const;
    void BeginRename(int index);
    void OnItemEvent(int index, MLListItemEventType type);
    void OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId& id, std::size_t value);
    void Select(int index);
    void DropRows();

    CMLayerListItem* BuiltRow(int index) const;
    const std::map<int, XPtr<CMLayerListItem>>& Rows() const { return m_rows; }
    const Records& Items() const { return m_records; }
    int Count() const { return int(m_records.size()); }
    int SelectedIndex() const { return m_selected; }
    TMLayerListLayout& Layout() { return m_layout; }

private:
    XPtr<CMLayerListItem> MakeRow(int index);

    TMLayerListLayout m_layout;
    std::function<void(int, MLListItemEventType)> m_windowCallback;
    Records m_records;
    std::map<OdDbObjectId, MeasureLayerRecord> m_ids;
    int m_selected = -1;
    std::map<int, XPtr<CMLayerListItem>> m_rows;
    bool m_observing = false;
};
