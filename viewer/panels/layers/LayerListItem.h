// One row of the layer manager's list: nine cells under the window's column headers (current marker,
// name, on/off, freeze, lock, colour, linetype, lineweight, plot). Every change goes through the
// drawing's layer cache, which writes it as one undo step and tells everyone; the row updates its own
// cell after its own change and follows changes made elsewhere through its list.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/ColorComboBox.h"
#include "controls/LineStyleComboBox.h"
#include "controls/LineWeightComboBox.h"
#include "controls/QZEditEx.h"
#include "kithost/CadLayerCacheMge.h"
#include "ui/controls/XButton.h"
#include "ui/core/XDockPanel.h"

class CCadLineStyleCacheMge;
class CLayerList;

inline constexpr IID IID_CLayerListItem = np::MakeGuid("7E1C4A58-3B92-4D6F-8A07-C5E2B9D14F63");

enum LayerListItemEventType : int {
    LayerItemSelect = 0,
    LayerItemContextMenu = 1,
};

// The row layout shared by value between the window, the list and every row.
struct TLayerListItemParam {
    HWND owner = nullptr;
    int curLayerWidth = 0;
    int nameWidth = 0;
    int offWidth = 0;
    int frozenWidth = 0;
    int lockedWidth = 0;
    int colorWidth = 0;
    int lineTypeWidth = 0;
    int lineWeightWidth = 0;
    int plotWidth = 0;
    int separatorWidth = 0;
    int lineHeight = 0;
    COLORREF separatorColor = 0xE6E6E6;
    int rowWidth = 0;
    int rowHeight = 0;
    std::shared_ptr<CCadLayerCacheMge> layerCache;
    std::shared_ptr<CCadLineStyleCacheMge> lineStyleCache;
    std::function<void(int, LayerListItemEventType)> callback;
};

// The characters a layer name cannot hold, refused as they are typed.
inline constexpr wchar_t kRefusedLayerNameChars[] = L"<>/\\\":;?,*|=`";
inline constexpr int kMaxLayerNameLength = 255;

// True for layer "0" and "Defpoints" of the cache's drawing (Defpoints looked up, never created).
bool IsPredefinedLayer(const CCadLayerCacheMge& cache, const OdDbObjectId& id);
// The drawing's current layer.
OdDbObjectId CurrentLayerOf(const CCadLayerCacheMge& cache);
// The program's notice box over parent, with the owner window disabled while it shows.
void ShowLayerNotice(HWND parent, HWND owner, const std::wstring& title, const std::wstring& text);

// Makes the record's layer current: refused for a frozen layer; the follow flag is 0 around the cache
// call so that its caller does not follow its own change. True when the layer is now current.
bool MakeLayerCurrent(HWND parent, const std::shared_ptr<TCadLayerCacheData>& record,
                      const TLayerListItemParam& param, int& follow);

class CLayerListItem : public CXDockPanel {
public:
    CLayerListItem();
    ~CLayerListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void Init(CLayerList* list, const TLayerListItemParam& param, int index,
              std::shared_ptr<TCadLayerCacheData> record);
    void SetSelected(bool selected);
    void MakeCurrent();
    void OnLayerCacheEvent(CadLayerCacheMgeEvent event, const OdDbObjectId& id, std::size_t value);
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);
    // A press on a property box selects the row as a press on any other cell does.
    LRESULT OnBoxMessage(CXFrame* sender, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);

    void RenameLayer();
    void OnNameDoubleClick();
    void ToggleOff();
    void ToggleFrozen();
    void ToggleLocked();
    void TogglePlottable();
    void OnColorChanged(const OdCmColor& color);
    void OnLineTypeChanged(OdDbObjectId lineType);
    void OnLineWeightChanged(int lineWeight);

    int Index() const { return m_index; }
    const std::shared_ptr<TCadLayerCacheData>& Record() const { return m_record; }
    bool IsSelected() const { return m_selected; }
    CXFrame* Body() const { return m_body.p; }
    CXButton* Marker() const { return m_marker.p; }
    CQZEditEx* NameField() const { return m_name.p; }
    CXButton* OffButton() const { return m_off.p; }
    CXButton* FrozenButton() const { return m_frozen.p; }
    CXButton* LockedButton() const { return m_locked.p; }
    CXButton* PlotButton() const { return m_plot.p; }
    CColorComboBox* ColorBox() const { return m_color.p; }
    CLineStyleComboBox* LineTypeBox() const { return m_lineType.p; }
    CLineWeightComboBox* LineWeightBox() const { return m_lineWeight.p; }

private:
    void BuildCells();
    XPtr<CXFrame> AddCell(int width);
    XPtr<CXButton> AddStateButton(CXFrame* cell, int kind, int state);
    void ShowState(CXButton* button, int kind, int state);
    void RequestContextMenu();
    void Report(LayerListItemEventType type);
    void Notice(const std::wstring& title, const std::wstring& text);
    bool IsCurrentLayer() const;

    TXEventObserverObj<CLayerListItem> m_observer;
    TXMessageObserverObj<CLayerListItem> m_boxObserver;
    TLayerListItemParam m_param;
    int m_index = -1;
    std::shared_ptr<TCadLayerCacheData> m_record;
    XPtr<CXDockPanel> m_body;
    XPtr<CXButton> m_marker, m_off, m_frozen, m_locked, m_plot;
    XPtr<CQZEditEx> m_name;
    XPtr<CColorComboBox> m_color;
    XPtr<CLineStyleComboBox> m_lineType;
    XPtr<CLineWeightComboBox> m_lineWeight;
    std::vector<XPtr<CXFrame>> m_observed;
    std::vector<XPtr<CXFrame>> m_boxes;
    bool m_selected = false;
    // Set while a rename runs: its box takes the focus from the field, which ends the edit again.
    bool m_renaming = false;
    int m_follow = 1;
};
