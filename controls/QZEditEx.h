// The value field: shows its value as a label and turns into a text box when clicked, then back,
// reporting the new value. It holds an integer, a real number or a text, with optional bounds, a number
// of decimals, a hint shown when empty and a unit suffix; it filters typed characters by kind and
// refuses a committed text that is not a number of its kind.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"

inline constexpr IID IID_CQZEditEx = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B0C");

// Events of the field (sender the field).
inline constexpr int kEditExCommit = 501;
inline constexpr int kEditExTextChanged = 502;

class CQZEditEx : public CXDockPanel {
public:
    enum Kind { kInteger = 0, kReal = 1, kText = 2 };

    CQZEditEx();
    ~CQZEditEx() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    HRESULT SetRect(RECT rect, bool scale) override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    HRESULT SetCursorType(int type) override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

    int Create(CXFrame* parent, int kind);
    void SetNormalBkColor(COLORREF color);
    void SetHotBkColor(COLORREF color);
    void SetFocusBkColor(COLORREF color);
    void SetFocusLook(bool focus);
    void SetHintTextColor(COLORREF color);
    void SetText(const std::wstring& text);
    void SetStringValue(const std::wstring& text);
    void SetIntValue(int value);
    void SetIntRange(std::shared_ptr<int> minimum, std::shared_ptr<int> maximum);
    void SetRealValue(double value);
    void SetRealRange(std::shared_ptr<double> minimum, std::shared_ptr<double> maximum);
    void SetValueText(const std::wstring& text);
    void SetPadding(RECT padding) {
        Padding = RECT{ScaleOf(padding.left), ScaleOf(padding.top), ScaleOf(padding.right), ScaleOf(padding.bottom)};
    }
    void BeginEdit();
    void UpdateDisplay();
    void Commit();
    UINT OnEditEvent(int id, CXElement* sender, INT_PTR param);

    CXStatic* Label() const { return m_label.p; }
    CXEdit* Edit() const { return m_edit.p; }
    bool IsEditing() const { return m_edit && m_edit->IsVisible(); }

    int ValueKind = kText;
    COLORREF TextColor = 0x333333;
    COLORREF HintColor = 0x999999;
    int FontHeight = -12;
    RECT Padding{};
    XPtr<CXDraw> NormalBkgnd, HotBkgnd, EditingBkgnd;
    int EnterEndsEditing = 0;
    int EditOnDoubleClick = 0;
    int Editable = 1;
    int ToolTipShowsValue = 0;
    int Centred = 0;
    std::wstring HintText;
    std::wstring Suffix;
    std::wstring ShownEditText;
    int ChangedByUser = 0;
    std::wstring TextValue;
    std::shared_ptr<int> IntValue, IntMin, IntMax;
    std::shared_ptr<double> RealValue;
    int Decimals = -1;
    std::shared_ptr<double> RealMin, RealMax;

private:
    static int ScaleOf(int v);
    void ShowLabel(const std::wstring& text, COLORREF color);
    void StartEditing(bool postPress);
    void ApplyLookState();

    TXEventObserverObj<CQZEditEx> m_observer;
    XPtr<CXStatic> m_label;
    XPtr<CXEdit> m_edit;
    int m_lookState = 0;
};

// The real number as the field shows it with a number of decimals (-1 general, 0 integer, n fixed with
// trailing zeros removed).
std::wstring FormatRealValue(double value, int decimals);
// Whole-text conversions: false for a text that is not entirely one number of the kind.
bool ParseWholeInt(const std::wstring& text, int& value);
bool ParseWholeReal(const std::wstring& text, double& value);
