// The dynamic input windows: a small borderless window 20 pixels right of and below the cursor over a
// drawing view, with rows of numeric fields that follow the cursor until the user types a number into
// one; a typed (locked) field then stands for the cursor in the point the tool uses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/ge/GeVector3d.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "view/CadView.h"
#include "ui/core/XDockPanel.h"
#include "ui/windows/XWindow.h"

class ICadViewWndBase;
class OdGeExtents3d;

// What a field reports to its window.
enum class DPIEditEvent : int { Tab = 0, Enter = 1, Escape = 2, Click = 3, Letter = 4 };

// A field's number: locked while it holds a typed number, else it follows the cursor.
struct TDPIEditValue {
    std::int32_t locked = 0;
    double value = 0;
};

class CDPIEdit;
struct TEditWidget {
    std::shared_ptr<TDPIEditValue> value;
    XPtr<CDPIEdit> edit;
};

// The fields of one row, left to right, and the one that has the keyboard.
struct TInputGroup {
    std::vector<std::shared_ptr<TEditWidget>> fields;
    std::uint32_t current = 0;
};

using DPIEditCallback = std::function<void(CDPIEdit*, DPIEditEvent, std::uint64_t)>;

// Private message to the view: a key typed in an input field that only the running tool may see; the
// view does not pass it on to the main window's shortcuts.
inline constexpr UINT kDpiToolOnlyKeyMessage = kViewToolOnlyKey;
// Private message to the view: a mouse move over the input window, routed as a move over the view.
inline constexpr UINT kDpiMouseMoveMessage = kViewForwardedMouseMove;

// One numeric field: a label showing the formatted value, an edit box while the user types, and the
// lock mark while the value is locked.
class CDPIEdit : public CXDockPanel {
public:
    CDPIEdit();
    ~CDPIEdit() override;

    void Init(CXFrame* parent, std::shared_ptr<TDPIEditValue> value, DPIEditCallback callback);
    // Formats the value into both texts, shows the lock mark by the lock, and clears the typed flag.
    void UpdateText();
    void SetEditing(bool on, bool selectAll);
    void SelectAllIfEditing();
    bool IsEditing() const { return m_editing; }

    // What the edit box reports: a key going down (true when it counts as typing) and a character
    // (true when the field consumed it instead of inserting it).
    bool OnEditKeyDown(unsigned key, bool ctrlHeld);
    bool OnEditChar(wchar_t c);
    // A click released over the field: it takes the keyboard and does not bubble to the window.
    void OnClicked();
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

    std::wstring GetEditText();
    void SetEditText(const std::wstring& text);
    const std::wstring& GetDisplayText() const { return m_displayText->GetText(); }
    bool IsLockShown() { return m_lockPanel && m_lockPanel->IsVisible(); }
    const std::shared_ptr<TDPIEditValue>& GetValue() const { return m_value; }

    std::int32_t m_precision = -1;
    std::wstring m_suffix;
    std::int32_t m_typed = 0;
    std::wstring m_lastText;

private:
    UINT OnEditNotify(int id, CXElement* sender, INT_PTR param);
    std::shared_ptr<TDPIEditValue> m_value;
    DPIEditCallback m_callback;
    XPtr<CXDockPanel> m_textPanel;
    XPtr<CXStatic> m_displayText;
    XPtr<CXEdit> m_editBox;
    XPtr<CXDockPanel> m_lockPanel;
    bool m_editing = false;
    TXEventObserverObj<CDPIEdit> m_observer;
};

// The formatted value of a field: general format below 0, fixed decimals without trailing zeros
// above, the integer part at 0.
std::wstring FormatDpiValue(double value, int precision);

// The box typed coordinates stay in: the view's extents about their centre, a hundred times as large.
void ComputeInputClampBox(const OdGePoint3d& minPt, const OdGePoint3d& maxPt, OdGePoint3d& clampMin,
                          OdGePoint3d& clampMax);

class CDrawParamInputWndBase : public CXWindow {
public:
    CDrawParamInputWndBase();
    ~CDrawParamInputWndBase() override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_DrawParamInputWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    virtual SIZE GetWindowSize();
    virtual void CreateInputFields() {}
    virtual void RefreshFromCursor() {}
    virtual OdGePoint3d GetInputPoint() { return OdGePoint3d(0, 0, 0); }
    virtual double ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) {
        (void)field;
        return typed;
    }
    virtual void OnEditEvent(const std::shared_ptr<TInputGroup>& group, CDPIEdit* field, DPIEditEvent kind,
                             std::uint64_t value) {
        (void)group, (void)field, (void)kind, (void)value;
    }

    void AttachView(ICadViewWndBase* view);
    // Creates the hidden pop-up owned by the view's host window and builds its fields.
    HWND CreatePopup();
    void ShowAtCursor(POINT screen, const OdGePoint3d& world);
    void UpdateAtCursor(POINT screen, const OdGePoint3d& world);
    void HideWhenCursorLeaves();
    void AcceptCurrentEdit();
    OdGePoint3d GetResultPoint();
    void StopHideTimer();

    // Runs a field event now (the fields queue them through the UI task queue).
    void HandleFieldEvent(const std::shared_ptr<TInputGroup>& group, CDPIEdit* field, DPIEditEvent kind,
                          std::uint64_t value);
    // Whether a window of this serial still lives; serials are never reused.
    static bool IsLive(std::uint64_t serial);
    std::uint64_t GetSerial() const { return m_serial; }

    const std::vector<std::shared_ptr<TInputGroup>>& GetGroups() const { return m_groups; }
    std::shared_ptr<TEditWidget> CurrentField() const;
    const OdGePoint3d& GetClampMin() const { return m_clampMin; }
    const OdGePoint3d& GetClampMax() const { return m_clampMax; }
    POINT GetLastScreenPoint() const { return m_lastScreen; }
    bool IsShown() const;

protected:
    std::shared_ptr<TEditWidget> AddInputGroup(CXFrame* parent, std::shared_ptr<TDPIEditValue> value,
                                               std::shared_ptr<TInputGroup>& group);
    std::shared_ptr<TEditWidget> AddInputField(const std::shared_ptr<TInputGroup>& group, CXFrame* parent,
                                               std::shared_ptr<TDPIEditValue> value);
    void CommitEditText(const std::shared_ptr<TEditWidget>& field);
    // Makes another group current and shows its row instead of the current one's.
    void SwitchGroup(std::uint32_t group, CXFrame* showRow, CXFrame* hideRow);
    // A label of the house look in a row.
    XPtr<CXStatic> AddLabel(CXFrame* row, const std::wstring& text, int width, int leftMargin);
    // A field of w x h pixels in a row.
    std::shared_ptr<TEditWidget> AddSizedField(CXFrame* row, const std::shared_ptr<TInputGroup>& group,
                                               std::shared_ptr<TDPIEditValue> value, int width, int height,
                                               int leftMargin);
    // A new group of two fields in a row: caption, field, caption, field (80 x 20 unless the second is
    // given another width); the angle form shows one decimal and the degree sign.
    std::shared_ptr<TInputGroup> AddFieldPair(CXFrame* row, const std::wstring& first, int firstWidth,
                                              std::shared_ptr<TDPIEditValue> firstValue, const std::wstring& second,
                                              int secondWidth, std::shared_ptr<TDPIEditValue> secondValue,
                                              bool secondIsAngle);
    // The frame of the two-mode windows, 57 high: two field rows in the top half (one shown at a time;
    // mode i is group i), a separator, and the option row with a button per mode that does what the
    // mode's letter does.
    void AddTwoModeRows();
    void AddOptionRow(const std::wstring& firstText, const std::wstring& secondText, wchar_t firstLetter,
                      wchar_t secondLetter);
    void SwitchToMode(std::uint32_t mode);
    // A letter typed without Ctrl switches to the mode it names.
    void HandleModeLetter(DPIEditEvent kind, std::uint64_t value);
    struct TModeSwitch {
        XPtr<CXDockPanel> rows[2];
        XPtr<CXStatic> buttons[2];
        wchar_t letters[2] = {0, 0};
    } m_modes;
    // The text width of a label at the window's font, plus 8.
    int MeasureLabel(const std::wstring& text) const;
    XPtr<CXDockPanel> AddRow(int height, COLORREF background);
    // The one row of a one-row window, 28 high, starting with its label.
    XPtr<CXDockPanel> AddLabelledRow(const std::wstring& label, int labelWidth);

    XPtr<CXDockPanel> m_root;
    std::vector<std::shared_ptr<TInputGroup>> m_groups;
    std::uint32_t m_currentGroup = 0;
    ICadViewWndBase* m_view = nullptr;
    OdGePoint3d m_clampMin;
    OdGePoint3d m_clampMax;
    POINT m_lastScreen{INT32_MIN, INT32_MIN};
    OdGePoint3d m_cursor;
    OdGePoint3d m_resultPoint;
    UINT_PTR m_hideTimer = 0;

private:
    void CreateWindowFrame();
    void MoveNearCursor(POINT p);
    bool CursorInsideView() const;
    bool CursorInsideWindow() const;
    UINT OnRootClicked(int id, CXElement* sender, INT_PTR param);
    std::shared_ptr<TEditWidget> TakeCurrentField();
    UINT OnOptionClicked(int id, CXElement* sender, INT_PTR param);
    std::uint64_t m_serial = 0;
    TXEventObserverObj<CDrawParamInputWndBase> m_optionObserver{this, &CDrawParamInputWndBase::OnOptionClicked};
};

// Where a cursor at world point w leaves the eye frame of a kit view: both matrices, identity without one.
struct TEyeFrame {
    OdGeMatrix3d worldToEye;
    OdGeMatrix3d eyeToWorld;
};

// The X and Y of a point, each field locked to a typed number or following the cursor.
class CDPICoordinateWnd : public CDrawParamInputWndBase {
public:
    const wchar_t* GetWndClassName() override { return L"QZQJ_DPICoordinateWnd_Cls"; }
    void Init(ICadViewWndBase* view, const std::wstring& label);
    SIZE GetWindowSize() override;
    void CreateInputFields() override;
    void RefreshFromCursor() override;
    OdGePoint3d GetInputPoint() override;
    double ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) override;

    std::shared_ptr<TDPIEditValue> m_x = std::make_shared<TDPIEditValue>();
    std::shared_ptr<TDPIEditValue> m_y = std::make_shared<TDPIEditValue>();
    std::wstring m_label = L"指定点:";
    // X and Y follow the cursor where they are not locked; typed ones stay inside the clamp box.
    static void RefreshXY(const OdGePoint3d& cursor, const std::shared_ptr<TInputGroup>& group);
    static bool ClampXY(const std::shared_ptr<TEditWidget>& field, const std::shared_ptr<TInputGroup>& group,
                        const OdGePoint3d& lo, const OdGePoint3d& hi, double& value);
    int m_labelWidth = 60;
};

// The opposite corner of a rectangle: its size along the screen axes from the first corner ("d"), or
// its X and Y ("c").
class CDPICRectSizeWnd : public CDrawParamInputWndBase {
public:
    const wchar_t* GetWndClassName() override { return L"QZQJ_DPICRectSizeWnd_Cls"; }
    void Init(const OdGePoint3d& firstCorner, ICadViewWndBase* view, const TEyeFrame& eye);
    SIZE GetWindowSize() override;
    void CreateInputFields() override;
    void RefreshFromCursor() override;
    OdGePoint3d GetInputPoint() override;
    double ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) override;
    void OnEditEvent(const std::shared_ptr<TInputGroup>& group, CDPIEdit* field, DPIEditEvent kind,
                     std::uint64_t value) override;
    void SwitchToSizeMode();
    void SwitchToCornerMode();
    bool IsSizeMode() const { return m_currentGroup == m_sizeGroup; }

    TEyeFrame m_eye;
    OdGePoint3d m_firstCorner;
    OdGePoint3d m_firstCornerEye;
    std::shared_ptr<TDPIEditValue> m_length = std::make_shared<TDPIEditValue>();
    std::shared_ptr<TDPIEditValue> m_width = std::make_shared<TDPIEditValue>();
    std::shared_ptr<TDPIEditValue> m_cornerX = std::make_shared<TDPIEditValue>();
    std::shared_ptr<TDPIEditValue> m_cornerY = std::make_shared<TDPIEditValue>();
    const std::uint32_t m_sizeGroup = 0;
    const std::uint32_t m_cornerGroup = 1;
};

// One piece of a chain a break runs along: a line segment or a circular arc (centre, radius, start and
// end angles counter-clockwise about +Z). A reversed arc is the same piece of circle travelled the other
// way (clockwise, from its end angle to its start angle), as a polyline's segment with a negative bulge.
struct TChainCurve {
    enum Kind { kLine, kArc, kOther } kind = kLine;
    OdGePoint3d start, end;  // a line's ends
    OdGePoint3d centre;
    double radius = 0, startAngle = 0, endAngle = 0;
    bool reversed = false;
    double Length() const;
    double DistanceTo(const OdGePoint3d& p) const;
    OdGePoint3d StartPoint() const;
    OdGePoint3d EndPoint() const;
};

// The signed length along a chain from the picked point toward the cursor (positive along the chain).
double SignedChainLength(const std::vector<TChainCurve>& chain, std::size_t pickCurve, const OdGePoint3d& pick,
                         const OdGePoint3d& cursor);

// The length of a break along an entity, measured from where it was picked toward the cursor.
class CDPIEntCutOffWnd : public CDrawParamInputWndBase {
public:
    const wchar_t* GetWndClassName() override { return L"QZQJ_DPIEntCutOffWnd_Cls"; }
    void Init(const OdGePoint3d& pick, std::shared_ptr<std::vector<TChainCurve>> curves, ICadViewWndBase* view,
              const std::wstring& label = L"打断长度:");
    SIZE GetWindowSize() override;
    void CreateInputFields() override;
    void RefreshFromCursor() override;
    OdGePoint3d GetInputPoint() override { return m_cursor; }
    double ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) override;
    double GetSignedLength() const { return m_signedLength; }

    OdGePoint3d m_pick;
    std::shared_ptr<std::vector<TChainCurve>> m_curves;
    double m_totalLength = 0;
    std::size_t m_pickCurve = 0;
    std::shared_ptr<TDPIEditValue> m_length = std::make_shared<TDPIEditValue>();
    double m_signedLength = 0;
    std::wstring m_label = L"打断长度:";
    int m_labelWidth = 83;
};

class OdGsView;
// The eye frame of a kit view (identity both ways without one).
TEyeFrame EyeFrameOf(const OdGsView* view);

// A direction typed or followed as an angle on the screen: counter-clockwise from the screen's X axis
// while the cursor is above the base point, clockwise while it is below.
struct TScreenAngle {
    TEyeFrame eye;
    OdGeVector3d direction{1, 0, 0};  // world
    // Follows the cursor c from base b; the angle to show, 0 to 180 degrees.
    double Follow(const OdGePoint3d& b, const OdGePoint3d& c);
    // A typed angle A: the direction it gives (on the cursor's side of the X axis) and the angle to store.
    double Type(double a, bool absoluteFirst);
    // Radians counter-clockwise about the view normal.
    double Radians(double shownDegrees) const;
};

// A point at a length and an angle from a base point.
class CDPICoordinateOffsetWnd : public CDrawParamInputWndBase {
public:
    const wchar_t* GetWndClassName() override { return L"QZQJ_DPICoordinateOffsetWnd_Cls"; }
    void Init(const OdGePoint3d& base, ICadViewWndBase* view, const TEyeFrame& eye, const std::wstring& label);
    SIZE GetWindowSize() override;
    void CreateInputFields() override;
    void RefreshFromCursor() override;
    OdGePoint3d GetInputPoint() override;
    double ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) override;

    OdGePoint3d m_base;
    TScreenAngle m_angleRule;
    std::shared_ptr<TDPIEditValue> m_length = std::make_shared<TDPIEditValue>();
    std::shared_ptr<TDPIEditValue> m_angle = std::make_shared<TDPIEditValue>();
    std::wstring m_label;
    int m_labelWidth = 60;
};

// An end point, as a length and an angle from the start point ("p") or as X and Y ("c").
class CDPIEndPointWnd : public CDPICoordinateOffsetWnd {
public:
    const wchar_t* GetWndClassName() override { return L"QZQJ_DPIEndPointWnd_Cls"; }
    // mode 0 opens the length and angle, 1 the X and Y.
    void Init(const OdGePoint3d& start, ICadViewWndBase* view, const TEyeFrame& eye, const std::wstring& polarLabel,
              const std::wstring& coordinateLabel, int mode);
    SIZE GetWindowSize() override;
    void CreateInputFields() override;
    void RefreshFromCursor() override;
    OdGePoint3d GetInputPoint() override;
    double ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) override;
    void OnEditEvent(const std::shared_ptr<TInputGroup>& group, CDPIEdit* field, DPIEditEvent kind,
                     std::uint64_t value) override;
    void SwitchToPolarMode();
    void SwitchToCoordinateMode();
    bool IsPolarMode() const { return m_currentGroup == 0; }

    std::shared_ptr<TDPIEditValue> m_x = std::make_shared<TDPIEditValue>();
    std::shared_ptr<TDPIEditValue> m_y = std::make_shared<TDPIEditValue>();
    std::wstring m_coordinateLabel;
    int m_coordinateLabelWidth = 60;
    int m_mode = 0;
};

// A length from a base point along the cursor's direction.
class CDPILengthWnd : public CDrawParamInputWndBase {
public:
    const wchar_t* GetWndClassName() override { return L"QZQJ_DPILengthWnd_Cls"; }
    void Init(const OdGePoint3d& base, ICadViewWndBase* view, const std::wstring& label = L"指定圆的半径:");
    SIZE GetWindowSize() override;
    void CreateInputFields() override;
    void RefreshFromCursor() override;
    OdGePoint3d GetInputPoint() override;
    double ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) override;

    OdGePoint3d m_base;
    std::shared_ptr<TDPIEditValue> m_length = std::make_shared<TDPIEditValue>();
    std::wstring m_label = L"指定圆的半径:";
    int m_labelWidth = 83;
};

// A rotation angle about a base point.
class CDPIAngleWnd : public CDrawParamInputWndBase {
public:
    const wchar_t* GetWndClassName() override { return L"QZQJ_DPIAngleWnd_Cls"; }
    void Init(const OdGePoint3d& base, ICadViewWndBase* view, const TEyeFrame& eye,
              const std::wstring& label = L"指定旋转角度:");
    SIZE GetWindowSize() override;
    void CreateInputFields() override;
    void RefreshFromCursor() override;
    OdGePoint3d GetInputPoint() override;
    double ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) override;
    double GetAngleRadians() const { return m_angleRule.Radians(m_angle->value); }
    OdGeVector3d GetRotationAxis() const { return m_angleRule.eye.eyeToWorld * OdGeVector3d(0, 0, 1); }

    OdGePoint3d m_base;
    TScreenAngle m_angleRule;
    std::shared_ptr<TDPIEditValue> m_angle = std::make_shared<TDPIEditValue>();
    std::wstring m_label = L"指定旋转角度:";
    int m_labelWidth = 83;
};

// The scale factor: the cursor's distance from the base point over the distance from the base point
// to a frame a hundredth larger than the selection, along the same ray.
class CDPIScaleRatioWnd : public CDrawParamInputWndBase {
public:
    const wchar_t* GetWndClassName() override { return L"QZQJ_DPIScaleRatioWnd_Cls"; }
    void Init(const OdGePoint3d& base, double width, double height, ICadViewWndBase* view, const TEyeFrame& eye);
    SIZE GetWindowSize() override;
    void CreateInputFields() override;
    void RefreshFromCursor() override;
    OdGePoint3d GetInputPoint() override;
    double ClampValue(const std::shared_ptr<TEditWidget>& field, double typed) override;
    double GetFactor() const { return m_factor->value; }

    TEyeFrame m_eye;
    OdGePoint3d m_baseEye;
    double m_halfWidth = 0, m_halfHeight = 0;
    std::shared_ptr<TDPIEditValue> m_factor = std::make_shared<TDPIEditValue>(TDPIEditValue{0, 1.0});
    OdGePoint3d m_result;
};

// Registers the input windows' class names with the skin's class factory.
void RegisterInputWindowClasses();
