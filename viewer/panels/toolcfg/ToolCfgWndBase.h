// What the settings windows of the drawing tools share: a borderless pop-up built from its skin at the
// top left of the drawing view, one open window per class, following the main window (and keeping the
// place the user dragged it to), BtnClose hiding it without ending the tool, keys handed on to the view,
// Alt+F4 ignored, and the colour, linetype, lineweight and linetype scale rows of the line tools, which
// write into the tool's record and follow the view's settings hub.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/ColorComboBox.h"
#include "controls/LineStyleComboBox.h"
#include "controls/LineWeightComboBox.h"
#include "controls/QZEditEx.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XStatic.h"
#include "ui/windows/XWindow.h"
#include "view/CadViewWndBase.h"
#include "view/ToolCfgWindows.h"

class CDELineBaseParam;
class CMeasureNormalParamMge;
class CVisualizeDevice;
class ICadViewEditor;

inline constexpr double kMinLineScale = 0.01;
inline constexpr double kMaxLineScale = 10000000.0;

// The automatic linetype scale: five view units over the drawing's LTSCALE (a zero, negative or
// non-finite LTSCALE counts as 1), kept within the scale field's bounds so the field and the drawing
// agree.
double AutoLineScale(double viewUnit, double ltscale);

// The place of a list's text among its count entry names; -1 for a text that is no entry.
int IndexOfName(const std::wstring& text, const wchar_t* const* names, int count);

class CToolCfgWndBase : public CXWindow {
public:
    explicit CToolCfgWndBase(const IID& own);
    ~CToolCfgWndBase() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // The operations a tool reaches through the frame the view hands out.
    void SetNotifyHandler(std::function<void(int)> handler) { m_notify = std::move(handler); }
    virtual void UpdateSegmentTypeChecks() {}
    virtual void ShowConstantWidth() {}
    virtual void ShowStartWidth() {}
    virtual void ShowEndWidth() {}
    // Whether this window is still its class's open one, and closing that one.
    virtual bool IsCurrentOfClass() const = 0;
    virtual void CloseClass() = 0;

    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    void OnFollowMove(RECT host);
    virtual void OnParamChanged(int id);

    const IID& OwnIid() const { return m_own; }
    int GetTopOffset() const { return m_topOffset; }
    int GetLeftOffset() const { return m_leftOffset; }
    CXButton* GetCloseButton() const { return m_close.p; }
    CXStatic* GetTitle() const { return m_title.p; }
    CColorComboBox* GetColorBox() const { return m_colorBox.p; }
    CLineStyleComboBox* GetLinetypeBox() const { return m_linetypeBox.p; }
    CLineWeightComboBox* GetLineWeightBox() const { return m_lineWeightBox.p; }
    CQZEditEx* GetScaleEdit() const { return m_scaleEdit.p; }
    CXButton* GetAutoScaleButton() const { return m_autoScale.p; }
    const std::shared_ptr<CDELineBaseParam>& GetRecord() const { return m_record; }
    bool HasNotifyHandler() const { return bool(m_notify); }

    virtual void OnColorPicked(const OdCmColor& color);
    void OnLinetypePicked(const OdDbObjectId& linetype);
    void OnLineWeightPicked(int lineWeight);

protected:
    virtual const wchar_t* SkinFile() const = 0;
    virtual const char* SkinElement() const = 0;
    // Builds the window's own controls once its skin is loaded.
    virtual void BuildContent() = 0;
    // The window's own controls; true when the event was one of them.
    virtual bool OnOwnControl(int id, CXElement* sender, INT_PTR param) {
        (void)id, (void)sender, (void)param;
        return false;
    }

    // The named element (with the event observed when one is given); null when the skin lacks it.
    XPtr<CXFrame> Bind(const wchar_t* name, int event = -1);
    template <class T>
    XPtr<T> BindAs(const wchar_t* name, int event = -1) {
        return XPtr<T>(dynamic_cast<T*>(Bind(name, event).p));
    }
    void Observe(CXElement* element, int event);
    void Attach(ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                std::shared_ptr<ICadViewEditor> editor, std::shared_ptr<CMeasureNormalParamMge> hub,
                std::shared_ptr<CDELineBaseParam> record);
    // Shadow, square corners and the native window (made once per window).
    bool MakeNative(HWND host);
    void SubscribeHub();
    // Host, offsets (8 px across, scaled) and first place; the size is the skin's less the hidden rows.
    // A window shown without activating leaves the focus where it was.
    void PlaceAndShow(HWND host, int topOffset, int lessHeight, bool activate = true);
    void SetTitleText(const std::wstring& title);
    // The colour, linetype, lineweight and scale rows; the lineweight sample shows sampleLayer's weight.
    void BuildLineRows(bool colorWithByLayerAndByBlock, const OdDbObjectId& sampleLayer);
    static void FitBox(CCstmComboBoxBase* box, CXFrame* panel);
    static void SetUpEdit(CQZEditEx* edit);
    void RefreshLineRow(int id);
    void ApplyAutoLineScale();
    void Notify(int code) {
        if (m_notify) {
            m_notify(code);
        }
    }
    // The height a hidden row takes from the window, its margins included.
    static int RowHeightWithMargins(CXFrame* row);
    static void SetChecked(CXCheckBox* box, bool on);
    static bool IsChecked(CXCheckBox* box) { return box && box->CheckValue == kChecked; }

    TXEventObserverObj<CToolCfgWndBase> m_observer;
    IID m_own;
    XPtr<CXButton> m_close;
    XPtr<CXStatic> m_title;
    XPtr<CXFrame> m_colorPanel, m_linetypePanel, m_lineWeightPanel, m_scalePanel;
    XPtr<CColorComboBox> m_colorBox;
    XPtr<CLineStyleComboBox> m_linetypeBox;
    XPtr<CLineWeightComboBox> m_lineWeightBox;
    XPtr<CQZEditEx> m_scaleEdit;
    XPtr<CXButton> m_autoScale;
    HWND m_host = nullptr;
    int m_topOffset = 0;
    int m_leftOffset = 0;
    ICadViewWndBase* m_view = nullptr;
    std::shared_ptr<CVisualizeDevice> m_device;
    std::shared_ptr<ICadViewEditor> m_editor;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    std::shared_ptr<CDELineBaseParam> m_record;
    std::function<void(int)> m_notify;
    bool m_subscribed = false;
    std::vector<std::pair<XPtr<CXElement>, int>> m_observed;
};

// The frame the view and the tool hold for a settings window: it keeps the window alive while they hold
// it and answers IDrawToolCfgWnd for the window's class id (and the common id).
XPtr<CXFrame> MakeToolCfgWndHandle(CToolCfgWndBase* window);

// One open window per class, held with its handle.
template <class TWnd>
class TToolCfgWndInstance {
public:
    static TWnd* Current() { return WindowRef().p; }
    static CXFrame* Handle() { return HandleRef().p; }
    // Closes the open window and makes the new one current.
    static XPtr<TWnd> Begin() {
        Close();
        XPtr<TWnd> window(new TWnd());
        WindowRef() = window;
        HandleRef() = MakeToolCfgWndHandle(window.p);
        return window;
    }
    static void Close();

private:
    static XPtr<TWnd>& WindowRef() {
        static XPtr<TWnd> window;
        return window;
    }
    static XPtr<CXFrame>& HandleRef() {
        static XPtr<CXFrame> handle;
        return handle;
    }
};

void FinishToolCfgWndClose(CToolCfgWndBase* window);
// Registers the window with the main window's follow list.
void StartToolCfgWndFollow(CToolCfgWndBase* window);

template <class TWnd>
void TToolCfgWndInstance<TWnd>::Close() {
    XPtr<TWnd> window = WindowRef();
    if (!window) {
        return;
    }
    WindowRef() = nullptr;
    HandleRef() = nullptr;
    FinishToolCfgWndClose(window.p);
}
