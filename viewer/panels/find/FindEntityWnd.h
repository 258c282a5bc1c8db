// The find entry window: a small bar at the main window's top-left corner with two tabs, finding text
// (the find-and-replace text window of the view) and finding the references of one block (the view's
// select-shape tool). It searches nothing itself. One at a time in the process.
#pragma once

#include "ui/controls/XButton.h"
#include "view/CadViewWndBase.h"
#include "viewer/panels/QZToolWndBase.h"

inline constexpr IID IID_CFindEntityWnd = np::MakeGuid("5D2B8E41-7C03-4A9F-B6E2-91F4C0D7A358");

class CFindEntityWnd : public CQZToolWndBase {
public:
    CFindEntityWnd();
    ~CFindEntityWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_FindEntityWnd_Cls"; }

    static CFindEntityWnd* Show(HWND owner, ICadViewWndBase* view, int offsetTop);
    static void Close();
    static CFindEntityWnd* Current();
    // The view's again: at its kept place, raised, and the pushed tab's action once more.
    void ShowAgain();

    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    bool IsTextTabPushed() const;
    CXButton* TextTab() const { return m_btnFindText.p; }
    CXButton* ShapeTab() const { return m_btnFindShape.p; }
    CXButton* CloseButton() const { return m_btnClose.p; }

protected:
    HRESULT OnCreateWindow() override;

private:
    void PushTab(bool text);

    TXEventObserverObj<CFindEntityWnd> m_observer;
    XPtr<CXButton> m_btnClose, m_btnFindText, m_btnFindShape;
};

// Installs the find entry window behind the view's window host and registers its element class.
void InstallFindEntityWndHost();
