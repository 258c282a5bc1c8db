// The box that shows the result of a finished area, perimeter or continuous length measurement, copies
// it to the clipboard, and lets the user stop it from being shown again.
#pragma once

#include <string>

#include "app/windows/ShellBox.h"

inline constexpr IID IID_CMeasureResultWnd = np::MakeGuid("E1B06D3C-8F24-4A97-9C51-3D0A7F2E6B18");

class CMeasureResultWnd : public CShellBox {
public:
    CMeasureResultWnd();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_MeasureResultWnd_Cls"; }

    // Runs the box over host (without an owner while host is minimised); 1 after OK, 2 after close.
    static int Show(HWND host, const std::wstring& text);
    // Fills the label, copies the text and runs the modal loop.
    int ShowText(HWND owner, const std::wstring& text);

    CXFrame* GetTextLabel() const { return m_text.p; }

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    XPtr<CXFrame> m_close, m_ok, m_noHint, m_title, m_text;
};
