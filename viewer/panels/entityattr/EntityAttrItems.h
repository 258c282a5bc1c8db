// The rows of the properties panel's list: one row per field with the field's name and a control that
// shows its value over the selected entities (the value, or "*多种*" when they differ) and writes an
// edit through the field's setter; and the header of each group, which expands and collapses the
// group's rows. Rows report to the panel (activate, deactivate, committed) and never to each other.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ColorComboBox.h"
#include "controls/LayerComboBox.h"
#include "controls/LineStyleComboBox.h"
#include "controls/LineWeightComboBox.h"
#include "controls/QZEditEx.h"
#include "controls/TextStyleComboBox.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/CadLineStyleCacheMge.h"
#include "kithost/CadTextStyleCacheMge.h"
#include "ui/controls/XButton.h"
#include "ui/core/XBrush.h"
#include "ui/core/XDockPanel.h"
#include "viewer/panels/entityattr/EntityAttrBase.h"

inline constexpr IID IID_CCEntityAttrItemBase = np::MakeGuid("B0C4B8A2-B01D-4CC9-A19C-2EF375C1A07A");
inline constexpr IID IID_CCEntityAttrColorItem = np::MakeGuid("044EC1DB-E7DC-4C9B-B8F1-07D8F63B061B");
inline constexpr IID IID_CCEntityAttrLineStyleItem = np::MakeGuid("5ACA5B67-C4E2-442A-B172-B809D355A4EE");
inline constexpr IID IID_CCEntityAttrLineWeightItem = np::MakeGuid("21060268-207D-4C5A-A18D-067E7D272B54");
inline constexpr IID IID_CCEntityAttrLayerItem = np::MakeGuid("548AA00D-F287-4B22-A5B7-007AA97BD5C3");
inline constexpr IID IID_CCEntityAttrTextStyleItem = np::MakeGuid("8269C2BB-13F2-4306-BCA5-264B620DFDD0");
inline constexpr IID IID_CCEntityAttrIntItem = np::MakeGuid("695D1245-7386-4F17-B9F8-4FA0623995E9");
inline constexpr IID IID_CCEntityAttrDoubleItem = np::MakeGuid("3C09E60F-2B7F-4B6D-AB0A-FA6623D23D77");
inline constexpr IID IID_CCEntityAttrStringItem = np::MakeGuid("C46BF513-02C7-4058-82C7-4B63F2929E70");
inline constexpr IID IID_CCEntityAttrGroup = np::MakeGuid("C39783E2-4562-4EE6-A9BC-AE33EEDA4503");

enum CADEntityAttrItemEvent : int {
    kItemActivate = 0,
    kItemDeactivate = 1,
    kItemCommitted = 2,
};

class CCEntityAttrItemBase;
using EntityAttrItemCallback = std::function<void(CCEntityAttrItemBase*, CADEntityAttrItemEvent)>;

// The angle as the angle rows write it: in [0, 360).
double PrepareEntityAttrAngle(double degrees);

class CCEntityAttrItemBase : public CXDockPanel {
public:
    CCEntityAttrItemBase();
    ~CCEntityAttrItemBase() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    virtual void CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) {
        (void)size;
        (void)field;
    }
    virtual void RefreshValue() {}
    // The boxes' dropped look; the edit rows show their editing background instead.
    virtual void SetActive(bool active);

    int Init(CXFrame* parent, SIZE size, int nameWidth, std::shared_ptr<TEntityAttrFieldData> field,
             EntityAttrItemCallback callback);

    const std::shared_ptr<TEntityAttrFieldData>& GetField() const { return m_field; }
    CXDockPanel* GetNamePanel() const { return m_namePanel.p; }
    // The row's control (a box or an edit), null before Init.
    CXFrame* GetControl() const { return m_control.p; }

    // Set and cleared by the panel only.
    int ActiveFlag = 0;

protected:
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    // Clicks on the boxes, which open their list without firing the click event.
    LRESULT OnControlMessage(CXFrame* sender, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    void ObserveClicks();
    void Activated();
    virtual void OnOwnControlEvent(int id) { (void)id; }
    void Report(CADEntityAttrItemEvent event);
    // The name and the control of a row that cannot be edited.
    void MakeReadOnly();
    // The row's own interface id, else the base's.
    HRESULT AnswerOwnId(REFIID iid, REFIID own, void** object);
    // A pick of a box: written through the field's setter (when it has one), then committed and
    // deactivated; a pick always counts as committed.
    template <class CB, class V>
    void WritePicked(std::shared_ptr<CB> TEntityAttrFieldData::*member, const V& value) {
        const std::shared_ptr<CB> cb = m_field ? (*m_field).*member : nullptr;
        if (cb && cb->setter) {
            cb->setter(value);
        }
        Report(kItemCommitted);
        Report(kItemDeactivate);
    }

    std::shared_ptr<TEntityAttrFieldData> m_field;
    EntityAttrItemCallback m_callback;
    XPtr<CXDockPanel> m_namePanel;
    XPtr<CXFrame> m_control;
    TXEventObserverObj<CCEntityAttrItemBase> m_observer;
    TXMessageObserver<CCEntityAttrItemBase> m_messageObserver;
};

// The combo rows share their look; each keeps its own box.
class CCEntityAttrColorItem : public CCEntityAttrItemBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    int Init(CXFrame* parent, SIZE size, int nameWidth, std::shared_ptr<TEntityAttrFieldData> field,
             EntityAttrItemCallback callback, std::shared_ptr<OdCmColor> layerColor);
    void CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) override;
    void SetLayerColor(std::shared_ptr<OdCmColor> color);
    void OnColorPicked(const OdCmColor& color);
    CColorComboBox* GetBox() const { return m_box.p; }

private:
    std::shared_ptr<OdCmColor> m_layerColor;
    XPtr<CColorComboBox> m_box;
};

class CCEntityAttrLineStyleItem : public CCEntityAttrItemBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    int Init(CXFrame* parent, SIZE size, int nameWidth, std::shared_ptr<TEntityAttrFieldData> field,
             EntityAttrItemCallback callback, std::shared_ptr<CCadLineStyleCacheMge> cache);
    void CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) override;
    void OnLinetypePicked(const OdDbObjectId& id);
    CLineStyleComboBox* GetBox() const { return m_box.p; }

private:
    std::shared_ptr<CCadLineStyleCacheMge> m_cache;
    XPtr<CLineStyleComboBox> m_box;
};

class CCEntityAttrLineWeightItem : public CCEntityAttrItemBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    int Init(CXFrame* parent, SIZE size, int nameWidth, std::shared_ptr<TEntityAttrFieldData> field,
             EntityAttrItemCallback callback, std::shared_ptr<OdDb::LineWeight> layerLineWeight);
    void CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) override;
    void SetLayerLineWeight(std::shared_ptr<OdDb::LineWeight> lineWeight);
    void OnLineWeightPicked(OdDb::LineWeight lineWeight);
    CLineWeightComboBox* GetBox() const { return m_box.p; }

private:
    std::shared_ptr<OdDb::LineWeight> m_layerLineWeight;
    XPtr<CLineWeightComboBox> m_box;
};

class CCEntityAttrLayerItem : public CCEntityAttrItemBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    int Init(CXFrame* parent, SIZE size, int nameWidth, std::shared_ptr<TEntityAttrFieldData> field,
             EntityAttrItemCallback callback, std::shared_ptr<CCadLayerCacheMge> cache);
    void CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) override;
    void OnLinetypePicked(const OdDbObjectId& id);
    CLayerComboBox* GetBox() const { return m_box.p; }

private:
    std::shared_ptr<CCadLayerCacheMge> m_cache;
    XPtr<CLayerComboBox> m_box;
};

class CCEntityAttrTextStyleItem : public CCEntityAttrItemBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    int Init(CXFrame* parent, SIZE size, int nameWidth, std::shared_ptr<TEntityAttrFieldData> field,
             EntityAttrItemCallback callback, std::shared_ptr<CCadTextStyleCacheMge> cache);
    void CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) override;
    void OnLinetypePicked(const OdDbObjectId& id);
    CTextStyleComboBox* GetBox() const { return m_box.p; }

private:
    std::shared_ptr<CCadTextStyleCacheMge> m_cache;
    XPtr<CTextStyleComboBox> m_box;
};

// The edit rows: integer, text and real (also angles in degrees).
class CCEntityAttrEditItemBase : public CCEntityAttrItemBase {
public:
    void SetActive(bool active) override;
    CQZEditEx* GetEdit() const { return m_edit.p; }
    // What the edit's end does: the typed value written when it is one and differs from the entities'.
    virtual void CommitEdit() = 0;

protected:
    void MakeEdit(SIZE size, int kind, bool textMargin);
    void OnOwnControlEvent(int id) override;
    // Shows what the getter reports after a write, unless it is the written value.
    template <class Value, class Same>
    void ShowAfterWrite(const std::vector<Value>& values, const Value& written, Same same,
                        const std::function<void(const Value&)>& show) {
        if (values.size() == 1 && !same(values[0], written)) {
            show(values[0]);
        } else if (values.size() >= 2) {
            m_edit->SetValueText(kSeveralValuesText);
        }
    }

    XPtr<CQZEditEx> m_edit;
};

class CCEntityAttrIntItem : public CCEntityAttrEditItemBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    void CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) override;
    void CommitEdit() override;
};

class CCEntityAttrStringItem : public CCEntityAttrEditItemBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    void CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) override;
    void CommitEdit() override;
};

class CCEntityAttrDoubleItem : public CCEntityAttrEditItemBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    int Init(CXFrame* parent, SIZE size, int nameWidth, std::shared_ptr<TEntityAttrFieldData> field,
             EntityAttrItemCallback callback, int precision, const std::wstring& unit);
    void CreateValueControl(SIZE size, const std::shared_ptr<TEntityAttrFieldData>& field) override;
    void RefreshValue() override;
    void CommitEdit() override;

private:
    int m_precision = -1;
    std::wstring m_unit;
};

// The header of one group: a line, the expand and collapse arrows, the name, a closing line.
class CCEntityAttrGroup : public CXDockPanel {
public:
    CCEntityAttrGroup();
    ~CCEntityAttrGroup() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

    void BuildHeader(SIZE size, const TEntityAttrGroupData& group);
    void SetExpandCallback(std::function<void(int)> callback) { m_expandCallback = std::move(callback); }
    void Expand();
    void Collapse();
    void AddRow(CXFrame* row) { m_rows.emplace_back(row); }
    void AddSeparator(CXFrame* separator) { m_separators.emplace_back(separator); }
    CXButton* GetExpandButton() const { return m_expand.p; }
    CXButton* GetCollapseButton() const { return m_collapse.p; }
    bool IsExpanded() const { return m_collapse && m_collapse->OwnVisible(); }

private:
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);

    TXEventObserverObj<CCEntityAttrGroup> m_observer;
    std::function<void(int)> m_expandCallback;
    XPtr<CXBrush> m_normalBrush;
    XPtr<CXBrush> m_hoverBrush;
    XPtr<CXButton> m_expand;
    XPtr<CXButton> m_collapse;
    std::vector<XPtr<CXFrame>> m_rows;
    std::vector<XPtr<CXFrame>> m_separators;
};

// A 1-pixel line (scaled) in the list's separator colour.
XPtr<CXDockPanel> MakeEntityAttrLine(CXFrame* parent, int width, int height, EDockType dock);
