// The chooser of a measure category's colour: eight preset colours that the skin gives as the brushes of
// its colour buttons, OK and Cancel. A colour comes back only when OK confirms one that differs from the
// category's present colour.
#pragma once

#include <memory>

#include "app/windows/ShellBox.h"

inline constexpr IID IID_CMeasureLayerSelClrWnd = np::MakeGuid("3F6A9D12-84C7-4E0B-B1A5-7C2E9F04D836");

class CMeasureLayerSelClrWnd : public CShellBox {
public:
    CMeasureLayerSelClrWnd();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_MeasureLayerSelClrWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Runs the chooser over parent (without an owner while the parent is minimised); the chosen colour
    // (0x00BBGGRR) after OK on a colour other than present, else empty.
    static std::shared_ptr<COLORREF> Show(HWND parent, COLORREF present);
    int RunModal(HWND owner, COLORREF present);

    COLORREF GetChosenColor() const { return m_chosen; }
    // 1 to 8 for the latched button, 0 for none.
    int GetLatchedButton() const;
    CXFrame* ColorButton(int n) const { return n >= 1 && n <= 8 ? m_colors[n - 1].p : nullptr; }

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void SelectColorButton(int index);

    XPtr<CXFrame> m_close, m_ok, m_cancel;
    XPtr<CXFrame> m_colors[8];
    COLORREF m_chosen = 0;
    int m_latched = -1;
};

// The colour of a preset button: its BkgIcon brush's colour; false when the button has no brush.
bool PresetButtonColor(CXFrame* button, COLORREF& color);
