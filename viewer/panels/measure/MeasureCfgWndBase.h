// What the measure, region and circle settings windows share: one window of each kind in the process,
// beside the view 8 px from the host's left and at the offset the view gives below its top; it follows
// the main window, keeps a place the user dragged it to, hands its keys to the view, ignores Alt+F4,
// subscribes to the view's settings hub and carries the measure category row.
#pragma once

#include <memory>

#include "ui/windows/XWindow.h"
#include "view/CadViewWndBase.h"
#include "viewer/panels/measure/MeasureLayerRow.h"

class CMeasureNormalParamMge;
class CVisualizeDevice;
class ICadViewEditor;

class CMeasureCfgWndBase : public CXWindow {
public:
    CMeasureCfgWndBase();
    ~CMeasureCfgWndBase() override;

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    void OnMainFrameMoved(RECT mainRect);
    virtual void OnMeasureParamChanged(int id) = 0;
    // The category chosen in the box.
    void OnMeasureLayerSelected(const OdDbObjectId& id) { m_layerRow.OnSelected(id); }
    // "btnMeasureLayerMge": the manager runs modally while this window is disabled.
    void OpenMeasureLayerMge();

    int GetLeftOffset() const { return m_leftOffset; }
    int GetTopOffset() const { return m_topOffset; }
    CMeasureLayerCbB* GetLayerBox() const { return m_layerRow.Box(); }
    // The named control of the window's skin (no reference kept), or null.
    CXFrame* Control(const wchar_t* name);

protected:
    // Stores what the show operation passes, subscribes to the hub and makes the native window; false
    // when the window has no skin.
    bool Prepare(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                 std::shared_ptr<ICadViewEditor> editor, int topOffset, std::shared_ptr<CMeasureNormalParamMge> hub);
    // Moves the window to the host's corner with that size, shows it on top and starts following.
    void ShowAt(int width, int height);
    // Hidden at once; closed once the click's handling is over.
    void CloseLater();
    // The skin's element under that name, held and observed for the event; null when missing.
    XPtr<CXFrame> Bind(const wchar_t* name, int eventId = -1);
    void BuildLayerRow();
    virtual HRESULT OnCreate() = 0;
    virtual void OnClosed() = 0;
    virtual UINT OnControlEvent(int id, CXElement* sender, INT_PTR param) = 0;
    void UnbindAll();

    UINT DispatchEvent(int id, CXElement* sender, INT_PTR param) { return OnControlEvent(id, sender, param); }

    TXEventObserverObj<CMeasureCfgWndBase> m_observer;
    std::vector<std::pair<XPtr<CXFrame>, int>> m_bound;
    CMeasureLayerRow m_layerRow;
    XPtr<CXFrame> m_close, m_layerPanel, m_layerMge;
    HWND m_host = nullptr;
    int m_leftOffset = 0;
    int m_topOffset = 0;
    ICadViewWndBase* m_view = nullptr;
    std::shared_ptr<CVisualizeDevice> m_device;
    std::shared_ptr<ICadViewEditor> m_editor;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    bool m_following = false;
};

// Checked state 2, unchecked 0, for the framework's check boxes.
void SetCheckState(CXFrame* box, bool checked);
bool IsChecked(CXFrame* box);
// Switch buttons: state 3 for on, 0 for off.
void SetSwitchState(CXFrame* button, bool on);
bool IsSwitchOn(CXFrame* button);
