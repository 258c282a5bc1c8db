// The compare launch window: the user picks two of the open drawings, the colour each is drawn in by
// the comparer, and whether earlier compare windows may stay open. The colours and the check box are
// stored the moment they change; the caller reads the two choices after OK.
#pragma once

#include <string>
#include <vector>

#include "app/windows/ShellBox.h"
#include "controls/XComboBox.h"

inline constexpr IID IID_CCadCmpSelFileWnd = np::MakeGuid("5B0E7C2A-93D4-4F1B-A6E8-2D71C4F09B36");

class CXCheckBox;

class CCadCmpSelFileWnd : public CShellBox {
public:
    CCadCmpSelFileWnd();
    ~CCadCmpSelFileWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_CadCmpSelFileWnd_Cls"; }

    // Fills the window and runs it; 1 for OK, 2 for cancel, the close button, Esc or Alt+F4.
    int ShowModal(HWND owner, const std::vector<std::wstring>& paths, const std::vector<std::wstring>& labels,
                  unsigned first, unsigned second);

    unsigned GetFirstSelection() const { return m_first; }
    unsigned GetSecondSelection() const { return m_second; }
    const std::vector<std::wstring>& GetDisplayTexts() const { return m_texts; }
    CXComboBox* GetList(int which) const { return m_lists[which == 1 ? 1 : 0].p; }
    CXButton* GetColorButton(int which) const { return m_colorButtons[which == 1 ? 1 : 0].p; }
    void OnCad1Color() { OnCadColor(0); }
    void OnCad2Color() { OnCadColor(1); }

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void OnCadColor(int which);
    void ShowSwatch(int which, COLORREF colour);

    XPtr<CXFrame> m_close, m_ok, m_cancel;
    XPtr<CXFrame> m_panels[2];
    XPtr<CXComboBox> m_lists[2];
    XPtr<CXButton> m_colorButtons[2];
    XPtr<CXCheckBox> m_allowMore;
    std::vector<std::wstring> m_texts;
    unsigned m_first = 0;
    unsigned m_second = 0;
};
