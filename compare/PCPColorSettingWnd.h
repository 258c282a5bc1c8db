// The compare colour settings: the colour of each drawing and of the parts both share, each changed at
// once through the colour dialog below its button; "恢复默认" brings back yellow, red and grey. A modal
// box over the compare main window, created anew each time.
#pragma once

#include "app/windows/ShellBox.h"
#include "ui/controls/XButton.h"

class CPCPCompareViewer;

inline constexpr IID IID_CPCPColorSettingWnd = np::MakeGuid("73077AAF-37B6-4583-AFE2-959A45F3095E");

// A solid 12 x 12 square of the colour (scaled with the UI), centred, as every state of the button's icon.
void SetColorSwatch(CXButton* button, COLORREF color);
// The colour a swatch button shows now (tests), or -1 without a swatch.
long long SwatchColorOf(CXButton* button);

class CPCPColorSettingWnd : public CShellBox {
public:
    CPCPColorSettingWnd();
    ~CPCPColorSettingWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_PCPColorSettingWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Fills the window from the settings and the viewer's drawings and runs it; 2 when closed.
    int ShowModal(HWND owner, CPCPCompareViewer* viewer);

    CXButton* GetColorButton(int which) const;  // 1, 2, or 3 for the same colour
    void OnColorButton(int which);
    void OnRestoreDefaults();

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void ApplyColor(int which, COLORREF color);

    XPtr<CXFrame> m_close, m_restore;
    XPtr<CXButton> m_buttons[3];
    XPtr<CXFrame> m_names[2];
    CPCPCompareViewer* m_viewer = nullptr;
};

// Opens the window over the main window (without an owner while that is minimised).
int ShowColorSettingWnd(HWND owner, CPCPCompareViewer* viewer);
void RegisterColorSettingWndClass();
