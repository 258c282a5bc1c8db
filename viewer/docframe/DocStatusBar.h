// The switches below the drawings that apply to every open drawing: background colour, lineweights,
// grid and grid snap. The bar owns the display status, loads it from the viewer settings, writes every
// change back and tells the document frame.
#pragma once

#include <functional>
#include <memory>

#include "kithost/CadViewDeviceHost.h"
#include "ui/controls/XButton.h"
#include "ui/core/XDockPanel.h"

enum DocStatusChangeEvent : int {
    DocStatusGrid = 0,
    DocStatusGridSnap = 1,
    DocStatusLineWeight = 2,
    DocStatusBackground = 3,
};

inline constexpr IID IID_CDocStatusBar = np::MakeGuid("9C1E5F02-6B3A-4D7E-A418-2F5C7B9E0D63");

class CDocStatusBar : public CXDockPanel {
public:
    using StatusCallback = std::function<void(DocStatusChangeEvent, std::shared_ptr<CDocStatus>)>;

    CDocStatusBar();
    ~CDocStatusBar() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void SetStatusCallback(StatusCallback callback) { m_callback = std::move(callback); }
    int BindControls();
    void ShowLineWeight();
    std::shared_ptr<CDocStatus> GetStatus() const { return m_status; }

    void ToggleLineWeight();
    void ToggleGrid();
    void ToggleGridSnap();
    void ChooseBackgroundColor();
    // The colour dialog, replaceable for tests: true with the chosen colour, false when cancelled.
    static void SetColorChooser(std::function<bool(HWND owner, COLORREF& color)> chooser);

    XPtr<CXButton> BtnBkgClr, BtnLineWeight, BtnGrid, BtnGridSnap;

private:
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    void NotifyStatusChange(DocStatusChangeEvent event);
    static void SetButton(CXButton* button, bool pushed, const wchar_t* tip);

    StatusCallback m_callback;
    std::shared_ptr<CDocStatus> m_status;
    TXEventObserverObj<CDocStatusBar> m_observer;
};
